// The dependency-file document: its lists, the tolerant reader and the writer of the format.
#include "buildtrack/dependency_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "buildtrack/dependency_exception.h"
#include "buildtrack/detail/format.h"
#include "platform/date_text.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/system_error.h"

namespace {

// Room that an emptied list keeps, so that a typical document grows without reallocating.
constexpr size_t kSwitchRoom = 32;
constexpr size_t kParameterRoom = 24;
constexpr size_t kInputRoom = 24;
constexpr size_t kOutputRoom = 12;

/// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

private:
  int fd_;
};

// The time of the "Created" line, with English names whatever the locale.
std::string CreatedText(std::time_t when) {
  return plat::FormatTime("%A, %B %d, %Y, %H:%M:%S", when);
}

// The version of the format this reader knows, compared as a number: 1 and below.
bool IsKnownVersion(const std::string& text) {
  size_t dot = text.find('.');
  std::string whole = text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
  auto digits = [](const std::string& s) {
    return s.find_first_not_of("0123456789") == std::string::npos;
  };
  if (whole.empty() || !digits(whole) || !digits(fraction))
    return false;
  if (dot != std::string::npos && fraction.empty())
    return false;
  whole.erase(0, whole.find_first_not_of('0'));
  if (whole.empty())
    return true;
  return whole == "1" && fraction.find_first_not_of('0') == std::string::npos;
}

[[noreturn]] void BadIndex(int index, const char* section) {
  plat::SetLastError(plat::ERROR_INVALID_DATA);
  throw CDependencyException(plat::ERROR_INVALID_DATA, BTR_BAD_INDEX, buildtrack::IDS_BAD_INDEX,
                             index, section);
}

template <class T> void Empty(std::vector<T>& list, size_t room) {
  list.clear();
  list.reserve(room);
}

template <class T> T Entry(const std::vector<T>& list, int index, const char* section) {
  if (index < 0 || static_cast<size_t>(index) >= list.size())
    BadIndex(index, section);
  return list[static_cast<size_t>(index)];
}

} // namespace

CDependencyFile::CDependencyFile() {
  ClearSwitches();
  ClearParameters();
  ClearInFiles();
  ClearOutFiles();
}

CDependencyFile::CDependencyFile(const char* path, bool noRead) : CDependencyFile() {
  m_filename = plat::ToPosixPath(path ? path : "");
  m_writeOnDestroy = noRead;
  if (!noRead)
    Read(path);
}

CDependencyFile::CDependencyFile(const CDependencyFile&) : CDependencyFile() {}

CDependencyFile& CDependencyFile::operator=(const CDependencyFile&) = default;

CDependencyFile::~CDependencyFile() {
  if (!m_writeOnDestroy || !m_modified || m_filename.empty())
    return;
  try {
    Write(m_filename.c_str());
  } catch (...) {
    // A destructor has no one to tell; the file stays as the failed write left it.
  }
}

void CDependencyFile::SetProvider(const char* provider) {
  m_provider = provider ? provider : "";
  m_modified = true;
}

CKVPair CDependencyFile::GetSwitch(int index) const {
  return Entry(m_switches, index, "Switches");
}

CKVPair CDependencyFile::GetParameter(int index) const {
  return Entry(m_parameters, index, "Parameters");
}

CDepFileRecord CDependencyFile::GetInfile(int index) const {
  return Entry(m_inputs, index, "InFiles");
}

CDepFileRecord CDependencyFile::GetOutfile(int index) const {
  return Entry(m_outputs, index, "OutFiles");
}

void CDependencyFile::AddRecord(std::vector<CDepFileRecord>& list, const CDepFileRecord& record,
                                bool& modified) {
  // The same file reached twice is one dependency; a namesake in another folder is another.
  for (const CDepFileRecord& known : list)
    if (known.GetFullname() == record.GetFullname())
      return;
  list.push_back(record);
  modified = true;
}

void CDependencyFile::AddInFile(const CDepFileRecord& record) {
  AddRecord(m_inputs, record, m_modified);
}

void CDependencyFile::AddOutFile(const CDepFileRecord& record) {
  AddRecord(m_outputs, record, m_modified);
}

void CDependencyFile::AddPair(std::vector<CKVPair>& list, const CKVPair& pair, bool append,
                              bool& modified) {
  if (!append) {
    std::string key = pair.GetKey();
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->GetKey() == key) {
        list.erase(it);
        break;
      }
    }
  }
  list.push_back(pair);
  modified = true;
}

void CDependencyFile::CheckKey(const CKVPair& pair) {
  // The reader splits a line at its first '=' or ':', takes '[' for a head and ';' or '#' for
  // a comment: a key holding any of them would come back as something else.
  std::string key = pair.GetKey();
  if (!key.empty() && key.find_first_of("=:[];#\r\n") == std::string::npos)
    return;
  plat::SetLastError(plat::ERROR_INVALID_DATA);
  throw CDependencyException(plat::ERROR_INVALID_DATA, BTR_BAD_KEY, buildtrack::IDS_BAD_KEY,
                             key.c_str());
}

void CDependencyFile::AddSwitch(const CKVPair& pair, bool append) {
  CheckKey(pair);
  AddPair(m_switches, pair, append, m_modified);
}

void CDependencyFile::AddParameter(const CKVPair& pair) {
  CheckKey(pair);
  AddPair(m_parameters, pair, false, m_modified);
}

bool CDependencyFile::FindPair(const std::vector<CKVPair>& list, const std::string& key,
                               CKVPair* out) {
  for (const CKVPair& pair : list) {
    if (pair.GetKey() != key)
      continue;
    if (out)
      *out = pair;
    return true;
  }
  return false;
}

bool CDependencyFile::IsSwitchAvailable(const std::string& key, CKVPair* out) const {
  return FindPair(m_switches, key, out);
}

bool CDependencyFile::IsSwitchAvailable(int key, CKVPair* out) const {
  return FindPair(m_switches, plat::Format("%d", key), out);
}

bool CDependencyFile::IsParameterAvailable(const std::string& key, CKVPair* out) const {
  return FindPair(m_parameters, key, out);
}

bool CDependencyFile::IsParameterAvailable(int key, CKVPair* out) const {
  return FindPair(m_parameters, plat::Format("%d", key), out);
}

void CDependencyFile::ClearSwitches() {
  Empty(m_switches, kSwitchRoom);
}

void CDependencyFile::ClearParameters() {
  Empty(m_parameters, kParameterRoom);
}

void CDependencyFile::ClearInFiles() {
  Empty(m_inputs, kInputRoom);
}

void CDependencyFile::ClearOutFiles() {
  Empty(m_outputs, kOutputRoom);
}

CDependencyFile::tSectionType CDependencyFile::IdentifySection(const std::string& name) {
  if (plat::EqualsNoCase(name, "Global"))
    return kGlobal;
  if (name.rfind("Input_", 0) == 0)
    return kInputRecord;
  if (name.rfind("Output_", 0) == 0)
    return kOutputRecord;
  if (plat::EqualsNoCase(name, "Switches"))
    return kSwitches;
  if (plat::EqualsNoCase(name, "Parameters"))
    return kParameters;
  return kOther;
}

bool CDependencyFile::ReadGlobal(const std::string& line) {
  CKVPair clause(line, false);
  std::string key = clause.GetKey();
  if (plat::EqualsNoCase(key, "Provider"))
    SetProvider(clause.GetValue().c_str());
  if (plat::EqualsNoCase(key, "Version"))
    return IsKnownVersion(clause.GetValue());
  // The counts are not checked against the sections found.
  return true;
}

void CDependencyFile::ReadRecord(buildtrack::CArchive& archive, std::vector<CDepFileRecord>& list) {
  std::string line, name;
  while (archive.ReadString(line)) {
    if (IsComment(line, true))
      continue;
    archive.UnreadString(line);
    if (!IsSectionHead(line, name))
      AddRecord(list, CDepFileRecord(archive), m_modified);
    return;
  }
}

void CDependencyFile::ReadLines(buildtrack::CArchive& archive, bool& versionRejected) {
  tSectionType section = kOther; // lines before the first head are skipped
  Funnelled([&] {
    std::string line;
    std::string name;
    while (archive.ReadString(line)) {
      if (IsComment(line, true))
        continue;
      if (IsSectionHead(line, name)) {
        section = IdentifySection(name);
        if (section == kInputRecord)
          ReadRecord(archive, m_inputs);
        if (section == kOutputRecord)
          ReadRecord(archive, m_outputs);
        continue;
      }
      // Whatever key the reader takes the writer writes back the same, so it is not checked.
      switch (section) {
      case kGlobal:
        if (!ReadGlobal(line)) {
          versionRejected = true;
          return;
        }
        break;
      case kSwitches:
        AddPair(m_switches, CKVPair(line, false), true, m_modified);
        break;
      case kParameters:
        AddPair(m_parameters, CKVPair(line, false), false, m_modified);
        break;
      // A record section holds one record: the lines after its sixth key are ignored, as the
      // record ignores a key it has taken already.
      case kInputRecord:
      case kOutputRecord:
      case kOther:
        break;
      }
    }
  });
}

bool CDependencyFile::Read(const char* path) {
  if (!path)
    return false;
  std::string name = plat::ToPosixPath(path);
  Descriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) {
    plat::SetLastErrorFromErrno();
    return false;
  }
  struct stat status;
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    plat::SetLastError(plat::ERROR_ACCESS_DENIED);
    return false;
  }
  m_existsAlready = true;
  // The file is read into a document of its own, so that a read that fails leaves this one as
  // it was.
  CDependencyFile read;
  buildtrack::CArchive archive(file.get(), buildtrack::CArchive::load, name);
  bool versionRejected = false;
  read.ReadLines(archive, versionRejected);
  if (versionRejected)
    return false;
  m_filename = name;
  m_provider = std::move(read.m_provider);
  m_switches = std::move(read.m_switches);
  m_parameters = std::move(read.m_parameters);
  m_inputs = std::move(read.m_inputs);
  m_outputs = std::move(read.m_outputs);
  m_modified = m_modified || read.m_modified;
  return true;
}

bool CDependencyFile::HoldsLineBreak(const std::string& path) const {
  auto breaks = [](const std::string& text) { return text.find('\n') != std::string::npos; };
  if (breaks(path) || breaks(m_provider))
    return true;
  for (const auto* list : {&m_inputs, &m_outputs})
    for (const CDepFileRecord& record : *list)
      if (breaks(record.GetBasename()) || breaks(record.GetFullname()))
        return true;
  for (const auto* list : {&m_switches, &m_parameters})
    for (const CKVPair& pair : *list)
      if (breaks(pair.GetKey()) || breaks(pair.GetValue()))
        return true;
  return false;
}

void CDependencyFile::WriteText(buildtrack::CArchive& archive, const std::string& path) const {
  std::time_t now = m_clock ? m_clock() : std::time(nullptr);
  Printf(archive, "; Corvane Dependency File - do not edit.\r\n");
  Printf(archive, "; %s\r\n", path.c_str());
  Printf(archive, "; Created %s\r\n", CreatedText(now).c_str());
  Printf(archive, "\r\n[Global]\r\n");
  Printf(archive, "Provider=%s\r\n", m_provider.c_str());
  Printf(archive, "Version=1\r\n");
  Printf(archive, "Inputs=%d\r\n", GetInfileCount());
  Printf(archive, "Outputs=%d\r\n", GetOutfileCount());
  Printf(archive, "Switches=%d\r\n", GetSwitchCount());
  Printf(archive, "Parameters=%d\r\n", GetParameterCount());
  for (size_t i = 0; i < m_inputs.size(); ++i) {
    Printf(archive, "\r\n[Input_%zu]\r\n", i + 1);
    m_inputs[i].Write(archive);
  }
  for (size_t i = 0; i < m_outputs.size(); ++i) {
    Printf(archive, "\r\n[Output_%zu]\r\n", i + 1);
    m_outputs[i].Write(archive);
  }
  Printf(archive, "\r\n[Switches]\r\n");
  for (const CKVPair& pair : m_switches)
    Printf(archive, "%s=%s\r\n", pair.GetKey().c_str(), pair.GetValue().c_str());
  Printf(archive, "\r\n[Parameters]\r\n");
  for (const CKVPair& pair : m_parameters)
    Printf(archive, "%s=%s\r\n", pair.GetKey().c_str(), pair.GetValue().c_str());
}

bool CDependencyFile::Write(const char* path) {
  if (!path)
    return false;
  m_filename = path;
  // A line break inside a text would end its line and let the rest pass for lines of the
  // format (a forged record, say); such a document is not written, and a file already there
  // stays as it is.
  if (HoldsLineBreak(path)) {
    plat::SetLastError(plat::ERROR_INVALID_DATA);
    return false;
  }
  Descriptor file(::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666));
  if (file.get() < 0) {
    plat::SetLastErrorFromErrno();
    return false;
  }
  // Opened without waiting for a pipe's reader; the writes themselves may wait.
  ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
  buildtrack::CArchive archive(file.get(), buildtrack::CArchive::store, path);
  Funnelled([&] {
    WriteText(archive, path);
    archive.Close();
    // The file system may report a lost write only when the file is closed.
    if (::close(file.release()) != 0)
      throw buildtrack::CFileException(buildtrack::CFileException::generic,
                                       plat::SetLastErrorFromErrno(), path);
  });
  m_modified = false;
  return true;
}
