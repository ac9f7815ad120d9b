// Loading the micro-server database: the XML files through XPath with their conversions and
// required nodes, and the servers listed from the headers of the folder's interface files.
#include "builder/project/micro_server_db.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fnmatch.h>
#include <memory>
#include <vector>

#include "builder/project/text_rules.h"
#include "devdata/filename.h"
#include "devdata/kestrix_typ.h"
#include "devdata/std_xcvr.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/system_error.h"
#include "platform/text_file.h"

namespace MicroServerDb {

/// The nodes of a list element: its children, the default's selection and what names it.
struct ListSchema {
  const char* childTag;         // the list's records
  const char* defaultQuery;     // selects the default record among them
  const char* defaultAttribute; // the list element's attribute that names the default
  const char* keyNode;          // the record's node that the default names
  bool defaultRequired;         // a missing default fails the list
};

namespace {

constexpr unsigned kCannotLoadWithError = 162; // "Cannot load %s: %s (%s)"
constexpr unsigned kCannotLoad = 164;          // "Cannot load %s: %s"
constexpr unsigned kConversion = 180;          // a text that is not of its type
constexpr unsigned kMissingNode = 181;         // a required node is missing
constexpr unsigned kMissingDefault = 182;      // the default names no record of the list
constexpr unsigned kListingFailed = 183;       // a server cannot be listed from its file
constexpr unsigned kNameRefused = 184;         // a server name that leads out of the folder

// The four lists as their elements hold them. Note the capital D of the multipliers' default.
const ListSchema kServerList = {"MicroServer", "MicroServer[Name=../@default]", "default", "Name",
                                true};
const ListSchema kTransceiverList = {"Transceiver", "Transceiver[Name=../@default]", "default",
                                     "Name", true};
const ListSchema kClockList = {"Clock", "Clock[Value=../@default]", "default", "Value", true};
const ListSchema kMultiplierList = {"Multiplier", "Multiplier[@Value=../@Default]", "Default",
                                    "@Value", false};

/// The clock sub-code of a header that gives none.
constexpr int kNoClockSub = 10000000;

/// The XML file being loaded on this thread, for the messages of the records' loads.
thread_local const char* loadingFile = "";

class LoadingFile {
public:
  explicit LoadingFile(const char* path) : previous(loadingFile) { loadingFile = path; }
  ~LoadingFile() { loadingFile = previous; }
  LoadingFile(const LoadingFile&) = delete;
  LoadingFile& operator=(const LoadingFile&) = delete;

private:
  const char* previous;
};

template <class... Args> std::string Message(unsigned id, Args... args) {
  return plat::FormatDynamic(nxThisModule().LoadString(id), args...);
}

void AppendText(pugi::xml_node node, std::string& out) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      out += child.value();
    else if (child.type() == pugi::node_element)
      AppendText(child, out);
  }
}

/// A node's text as the parser gives it: an attribute's value, or all the text below an
/// element.
std::string NodeText(const pugi::xpath_node& n) {
  if (n.attribute())
    return n.attribute().value();
  std::string text;
  AppendText(n.node(), text);
  return text;
}

/// The element's path with the position among its namesakes where it has any, such as
/// /MicroServerDb/MicroServers/MicroServer[2]/Transceivers.
std::string ElementPath(pugi::xml_node node) {
  std::string path;
  for (; node && node.type() == pugi::node_element; node = node.parent()) {
    std::string step = node.name();
    int position = 1, count = 0;
    for (pugi::xml_node sibling : node.parent().children(node.name())) {
      ++count;
      if (sibling == node)
        position = count;
    }
    if (count > 1)
      step += plat::Format("[%d]", position);
    path = "/" + step + path;
  }
  return path.empty() ? std::string("the document") : path;
}

void ReportMissing(pugi::xml_node at, const char* node, std::string& errors) {
  AppendError(errors, Message(kMissingNode, loadingFile, ElementPath(at).c_str(), node));
}

/// The text of a node the schema requires; a missing one is reported.
bool RequiredText(pugi::xml_node at, const char* query, std::string& out, std::string& errors) {
  pugi::xpath_node n = at.select_node(query);
  if (!n) {
    ReportMissing(at, query, errors);
    return false;
  }
  out = NodeText(n);
  return true;
}

/// Converts a present optional node while everything so far succeeded; a present node after a
/// failure only keeps the result false.
bool OptionalUnsigned(pugi::xml_node at, const char* query, const char* name, int& out, int* second,
                      bool ok, std::string& errors) {
  pugi::xpath_node n = at.select_node(query);
  if (!n)
    return ok;
  return ok && ParseUnsigned(NodeText(n).c_str(), name, out, second, errors);
}

bool OptionalDouble(pugi::xml_node at, const char* query, const char* name, double& out, bool ok,
                    std::string& errors) {
  pugi::xpath_node n = at.select_node(query);
  if (!n)
    return ok;
  return ok && ParseDouble(NodeText(n).c_str(), name, out, errors);
}

void OptionalText(pugi::xml_node at, const char* query, std::string& out) {
  if (pugi::xpath_node n = at.select_node(query))
    out = plat::Trim(NodeText(n));
}

/// Line ends and tabs become blanks, and runs of blanks one blank.
std::string NormalizeDescription(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
  for (size_t at; (at = text.find("  ")) != std::string::npos;)
    text.erase(at, 1);
  return text;
}

/// Up to `count` decimal numbers at the start of a line, each after optional white space, as
/// the C library scans them; a value beyond the int range gives the nearest limit.
std::vector<int> ScanNumbers(const char* line, size_t count) {
  std::vector<int> numbers;
  for (const char* p = line; numbers.size() < count;) {
    char* end = nullptr;
    long long value = std::strtoll(p, &end, 10);
    if (end == p)
      break;
    numbers.push_back(static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX)));
    p = end;
  }
  return numbers;
}

/// The absolute path of a server's interface file; false when the name is absolute or the
/// file would lie outside the micro-server folder.
bool InterfaceFilePath(const char* name, std::string& path) {
  const std::string server = name ? name : "";
  return !server.empty() && GetServerFolderPath(server + ".xif", path);
}

std::string AbsoluteName(const char* text) {
  CFilename absolute;
  CFilename(text).GetAbsolute(absolute, nullptr);
  return absolute;
}

} // namespace

// ---- The folder

std::string GetServerFolder() {
  CFilename folder;
  CFilename(CMicroServerDb::kFolder).GetAbsolute(folder, nullptr);
  return plat::AbsolutePath(folder);
}

bool GetServerFolderPath(const std::string& name, std::string& path) {
  CFilename file;
  file = name;
  if (file.empty() || file.IsAbsolute())
    return false;
  CFilename(plat::Format("%s/%s", CMicroServerDb::kFolder, file.c_str()))
      .GetAbsolute(file, nullptr);
  const std::string root = GetServerFolder() + "/";
  std::string full = plat::AbsolutePath(file);
  if (full.compare(0, root.size(), root) != 0)
    return false;
  path = full;
  return true;
}

// ---- Conversions and messages

void AppendError(std::string& errors, const std::string& message) {
  if (!errors.empty())
    errors += "\r\n";
  errors += message;
}

bool ParseUnsigned(const char* text, const char* name, int& out, int* second, std::string& errors) {
  if (text && *text) {
    unsigned value;
    const char* end = ScanUInt32(text, 0, value);
    if (end != text && !*end) {
      out = static_cast<int>(value);
      return true;
    }
    if (end != text && *end == '.' && second) {
      out = static_cast<int>(value);
      return ParseUnsigned(end + 1, name, *second, nullptr, errors);
    }
  }
  AppendError(errors, Message(kConversion, name, text ? text : "", "unsigned int"));
  return false;
}

bool ParseDouble(const char* text, const char* name, double& out, std::string& errors) {
  if (ParseDecimal(text, out))
    return true;
  AppendError(errors, Message(kConversion, name, text ? text : "", "double float"));
  return false;
}

std::string GetSystemErrorText(unsigned code) {
  std::string text = plat::SystemErrorText(code);
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
    text.replace(at, 2, " ");
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

// ---- Records

bool CImage::Load(pugi::xml_node node, std::string& errors) {
  if (!node)
    return false;
  bool ok = RequiredText(node, "@clock", placeholder, errors);
  pattern.clear();
  AppendText(node, pattern);
  return ok;
}

bool CClockMultiplier::Load(pugi::xml_node node, std::string& errors) {
  if (!node)
    return false;
  bool ok = OptionalDouble(node, "@Value", "@Value", Value, true, errors);
  OptionalText(node, "Display", Display);
  OptionalText(node, "Encoding", Encoding);
  ok = OptionalUnsigned(node, "Cpu", "Cpu", Cpu, nullptr, ok, errors);
  return OptionalUnsigned(node, "Mac", "Mac", Mac, nullptr, ok, errors);
}

bool CClockRate::Load(pugi::xml_node node, std::string& errors) {
  if (!node)
    return false;
  int dropped = 0;
  bool ok = OptionalUnsigned(node, "@encoded", "@encoded", encoding, &dropped, true, errors);
  ok = OptionalDouble(node, "@factor", "@factor", factor, ok, errors);
  OptionalText(node, "Value", Value);
  if (pugi::xpath_node n = node.select_node("Multipliers"))
    ok = ok && multipliers.Load(n.node(), errors);
  return ok;
}

bool CTransceiver::Load(pugi::xml_node node, std::string& errors) {
  if (!node)
    return false;
  std::string text;
  bool ok = RequiredText(node, "@channel", text, errors) &&
            ParseUnsigned(text.c_str(), "@channel", channel, nullptr, errors);
  ok = ok && RequiredText(node, "@std", text, errors) &&
       ParseUnsigned(text.c_str(), "@std", stdId, nullptr, errors);
  if (pugi::xpath_node n = node.select_node("ClockRates"))
    ok = ok && clockRates.Load(n.node(), errors);
  if (RequiredText(node, "Name", text, errors))
    Name = plat::Trim(text);
  else
    ok = false;
  return ok;
}

bool CMicroServer::Load(pugi::xml_node node, std::string& errors) {
  if (!node)
    return false;
  bool ok = RequiredText(node, "Name", Name, errors);
  std::string description;
  if (RequiredText(node, "Description", description, errors))
    Description = NormalizeDescription(description);
  else
    ok = false;
  pugi::xpath_node imageNode = node.select_node("Image");
  if (!imageNode)
    ReportMissing(node, "Image", errors);
  if (imageNode && image.Load(imageNode.node(), errors)) {
    pugi::xpath_node list = node.select_node("Transceivers");
    if (!list)
      ReportMissing(node, "Transceivers", errors);
    ok = list && transceivers.Load(list.node(), errors) && ok;
  } else {
    ok = false;
  }
  ok = OptionalUnsigned(node, "Family", "Family", Family, nullptr, ok, errors);
  ok = OptionalUnsigned(node, "CapacityModel", "CapacityModel", CapacityModel, nullptr, ok, errors);
  ok = OptionalUnsigned(node, "ClockingScheme", "ClockingScheme", ClockingScheme, nullptr, ok,
                        errors);
  return OptionalUnsigned(node, "Algorithm", "Algorithm", Algorithm, nullptr, ok, errors);
}

// ---- Lists

template <class Record>
template <class Less>
bool CRecordList<Record>::LoadList(pugi::xml_node node, const ListSchema& schema, Less less,
                                   std::string& errors) {
  if (!node)
    return false;
  bool ok = true;
  for (const pugi::xpath_node& child : node.select_nodes(schema.childTag)) {
    Record record;
    if (record.Load(child.node(), errors))
      list.push_back(record);
    else
      ok = false;
  }
  if (ok)
    list.sort(less);

  pugi::xpath_node selected = node.select_node(schema.defaultQuery);
  if (!selected) {
    if (!schema.defaultRequired)
      return ok;
    pugi::xml_attribute named = node.attribute(schema.defaultAttribute);
    if (!named)
      ReportMissing(node, plat::Format("@%s", schema.defaultAttribute).c_str(), errors);
    else
      AppendError(errors, Message(kMissingDefault, loadingFile, ElementPath(node).c_str(),
                                  named.value(), schema.childTag, schema.keyNode));
    return false;
  }
  // The default is one of the records above, whose problems are reported already. It is
  // loaded in place: a second file's default adds to the first's.
  std::string reported;
  bool loaded = defaultRecord.Load(selected.node(), reported);
  if (schema.defaultRequired) {
    if (loaded)
      hasDefault = true;
  } else {
    hasDefault = loaded;
  }
  return ok && loaded;
}

bool CClockMultipliers::Load(pugi::xml_node node, std::string& errors) {
  auto byValue = [](const CClockMultiplier& a, const CClockMultiplier& b) {
    return a.GetValue() < b.GetValue();
  };
  return LoadList(node, kMultiplierList, byValue, errors);
}

bool CClockRates::Load(pugi::xml_node node, std::string& errors) {
  auto byFrequency = [](const CClockRate& a, const CClockRate& b) {
    return a.GetFrequency() < b.GetFrequency();
  };
  return LoadList(node, kClockList, byFrequency, errors);
}

bool CTransceivers::Load(pugi::xml_node node, std::string& errors) {
  auto byName = [](const CTransceiver& a, const CTransceiver& b) { return a < b; };
  return LoadList(node, kTransceiverList, byName, errors);
}

bool CMicroServers::Load(pugi::xml_node node, std::string& errors) {
  auto byName = [](const CMicroServer& a, const CMicroServer& b) { return a < b; };
  return LoadList(node, kServerList, byName, errors);
}

// ---- Servers of interface files

bool CMicroServers::ReadInterfaceHeader(const char* interfaceFile, int& model, int& clock,
                                        int& clockSub, int& transceiverId) {
  std::string path;
  if (!InterfaceFilePath(interfaceFile, path))
    return false;
  path = plat::FindFileAnyCase(path);
  if (path.empty())
    return false;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r"), std::fclose);
  if (!file)
    return false;
  // Lines are read into a buffer of 256 bytes: a longer line counts as several.
  char line[256];
  for (int i = 0; i < 6; ++i)
    if (!std::fgets(line, sizeof line, file.get()))
      return false;
  if (!std::fgets(line, sizeof line, file.get()))
    return false;
  clockSub = kNoClockSub;
  std::vector<int> numbers = ScanNumbers(line, 13);
  if (numbers.size() < 2)
    return false;
  model = numbers[0];
  clock = numbers[1];
  if (numbers.size() == 13)
    clockSub = numbers[12];
  if (!std::fgets(line, sizeof line, file.get()))
    return false;
  numbers = ScanNumbers(line, 2);
  if (numbers.size() < 2 || numbers[0] != 1)
    return false;
  transceiverId = numbers[1];
  return true;
}

bool CMicroServers::AddServer(const char* name, std::string& errors) {
  std::string path;
  if (!InterfaceFilePath(name, path)) {
    AppendError(errors, Message(kNameRefused, name ? name : "", GetServerFolder().c_str()));
    return false;
  }
  if (FindByImage(name) != end())
    return true;
  int model = 0, clock = 0, clockSub = 0, transceiverId = 0;
  if (ReadInterfaceHeader(name, model, clock, clockSub, transceiverId)) {
    CStdXcvr3 transceivers;
    CTransceiver3* standard = nullptr;
    if (transceivers.LoadFromFile("$StdXcvrTyp$") == 0)
      standard = transceivers.oTransceivers3.FindByID(transceiverId);
    CKestrixTyp4 chips;
    if (standard && chips.LoadFromFile("$StdKestrixTyp$") == 0) {
      // Every model number is read, and the first model of the number is taken.
      CKestrixModel4* chip = nullptr;
      for (int i = chips.oKestrixModels4.Count() - 1; i >= 0; --i)
        if (static_cast<int>(chips.oKestrixModels4[i]->oModelNum) == model)
          chip = chips.oKestrixModels4[i];
      CClockingScheme* scheme =
          chip ? chips.oClockingSchemes.Find(chip->ClockingScheme()) : nullptr;
      if (scheme) {
        list.push_back(CMicroServer::Described(name, *chip, *standard, *scheme, clock, clockSub));
        return true;
      }
    }
  }
  list.push_back(CMicroServer::Generic(name));
  return true;
}

bool CMicroServers::AddServers(const char* pattern, std::string& errors) {
  std::string folder = plat::DirName(pattern);
  std::string glob = plat::BaseName(pattern);
  std::vector<std::string> names;
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(folder, failed)) {
    std::string file = entry.path().filename().string();
    if (entry.is_regular_file(failed) && fnmatch(glob.c_str(), file.c_str(), FNM_CASEFOLD) == 0)
      names.push_back(file);
  }
  std::sort(names.begin(), names.end());
  bool ok = true;
  for (const std::string& file : names) {
    // The server's name is the file's name up to its first point.
    std::string name = CFilename(file).GetName();
    try {
      ok = AddServer(name.c_str(), errors) && ok;
    } catch (const std::exception& e) {
      AppendError(errors, Message(kListingFailed, name.c_str(), e.what()));
      ok = false;
    }
  }
  SortByName();
  return ok;
}

// ---- The database

CMicroServerDb::CMicroServerDb() = default;
CMicroServerDb::~CMicroServerDb() = default;

bool CMicroServerDb::LoadFile(const char* path, std::string& errors) {
  LoadingFile loading(path);
  std::string text;
  errno = 0;
  if (!plat::ReadFileText(path, text)) {
    uint32_t code = plat::SetLastErrorFromErrno(errno ? errno : EIO);
    errors = Message(kCannotLoadWithError, path, "The file cannot be read",
                     GetSystemErrorText(code).c_str());
    return false;
  }
  pugi::xml_document document;
  pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
  if (parsed.status == pugi::status_out_of_memory)
    throw std::bad_alloc();
  if (!parsed) {
    // The position of the fault, as a line and a column of the file.
    size_t offset = std::min<size_t>(static_cast<size_t>(parsed.offset), text.size());
    size_t lineStart = offset == 0 ? std::string::npos : text.rfind('\n', offset - 1);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    long line = static_cast<long>(std::count(text.begin(), text.begin() + lineStart, '\n')) + 1;
    long column = static_cast<long>(offset - lineStart) + 1;
    std::string reason =
        plat::Format("%s (line %ld, column %ld)", parsed.description(), line, column);
    errors = Message(kCannotLoad, path, reason.c_str());
    return false;
  }
  pugi::xpath_node list = document.select_node("/MicroServerDb/MicroServers");
  if (!list) {
    ReportMissing(document.document_element(), "/MicroServerDb/MicroServers", errors);
    return false;
  }
  return servers.Load(list.node(), errors);
}

bool CMicroServerDb::Load(std::string& errors) {
  auto file = [](const char* name) {
    std::string path = AbsoluteName(plat::Format("%s/%s", kFolder, name).c_str());
    std::string found = plat::FindFileAnyCase(path);
    return found.empty() ? path : found;
  };
  std::string path = file("StdServers.xml");
  // Nothing escapes to the build: a fault of the data or of memory is a reason to report.
  try {
    if (!LoadFile(path.c_str(), errors))
      return false;
    path = file("UserServers.xml");
    if (plat::FileExists(path) && !LoadFile(path.c_str(), errors))
      return false;
    path = AbsoluteName(plat::Format("%s/*.xif", kFolder).c_str());
    return servers.AddServers(path.c_str(), errors);
  } catch (const std::exception& e) {
    AppendError(errors, Message(kCannotLoad, path.c_str(), e.what()));
    return false;
  }
}

bool CMicroServerDb::AddServer(const char* interfaceFile, std::string& errors) {
  try {
    return servers.AddServer(interfaceFile, errors);
  } catch (const std::exception& e) {
    AppendError(errors, Message(kListingFailed, interfaceFile ? interfaceFile : "", e.what()));
    return false;
  }
}

} // namespace MicroServerDb
