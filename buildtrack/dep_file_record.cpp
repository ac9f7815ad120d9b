// File records: taken from the file system, read from and written to a dependency file.
#include "buildtrack/dep_file_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>

#include "buildtrack/dependency_exception.h"
#include "buildtrack/detail/format.h"
#include "buildtrack/kv_pair.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/system_error.h"

namespace {

// Seconds from 1 January 1601 to 1 January 1970, and file-time units per second.
constexpr int64_t kEpochDifference = 11644473600;
constexpr int64_t kUnitsPerSecond = 10000000;

buildtrack::FILETIME FileTimeOf(const struct timespec& when) {
  int64_t seconds = when.tv_sec + kEpochDifference;
  uint64_t units = 0;
  if (seconds > 0 && seconds < INT64_MAX / kUnitsPerSecond)
    units = static_cast<uint64_t>(seconds * kUnitsPerSecond + when.tv_nsec / 100);
  buildtrack::FILETIME time;
  time.dwLowDateTime = static_cast<uint32_t>(units);
  time.dwHighDateTime = static_cast<uint32_t>(units >> 32);
  return time;
}

[[noreturn]] void CannotReference(const char* path) {
  uint32_t error = plat::GetLastError();
  throw CDependencyException(error, BTR_FILE_NOT_REFERENCED, buildtrack::IDS_FILE_NOT_REFERENCED,
                             path);
}

// A size as far as 64 bits go. A negative size is how a 32-bit signed print showed a size of
// 2 GiB or more, so those read back as the size they stand for.
bool ParseSize(const std::string& text, uint64_t& out) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(start, &end, 0);
  if (end == start || errno == ERANGE)
    return false;
  if (value < INT32_MIN)
    return false;
  out =
      value < 0 ? static_cast<uint64_t>(value + (INT64_C(1) << 32)) : static_cast<uint64_t>(value);
  return true;
}

// One half of a file time, written as 32-bit hexadecimal: a number as a whole, so that a
// half written without its "0x" is not taken for the decimal digits in front of its letters.
bool ParseTimeHalf(const std::string& text, uint32_t& out) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
    return false;
  char* end = nullptr;
  errno = 0;
  unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (*end != '\0' || errno == ERANGE || value > UINT32_MAX)
    return false;
  out = static_cast<uint32_t>(value);
  return true;
}

} // namespace

CDepFileRecord::CDepFileRecord(const char* path, DepFileType type) {
  std::string posix = plat::ToPosixPath(path ? path : "");
  // Opened without waiting, so that a pipe without a writer cannot hold the caller.
  int fd = ::open(posix.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    plat::SetLastErrorFromErrno();
    CannotReference(path ? path : "");
  }
  try {
    InitFromFile(fd, posix, type);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

CDepFileRecord::CDepFileRecord(int fd, const char* path, DepFileType type) {
  InitFromFile(fd, path ? path : "", type);
}

CDepFileRecord::~CDepFileRecord() = default;

void CDepFileRecord::InitFromFile(int fd, const std::string& path, DepFileType type) {
  struct stat status;
  if (::fstat(fd, &status) != 0) {
    plat::SetLastErrorFromErrno();
    CannotReference(path.c_str());
  }
  // Only a regular file has a size and a time worth recording.
  if (!S_ISREG(status.st_mode)) {
    plat::SetLastError(plat::ERROR_ACCESS_DENIED);
    CannotReference(path.c_str());
  }
  m_lastWrite = FileTimeOf(status.st_mtim);
  m_size = static_cast<uint64_t>(status.st_size);
  m_basename = plat::BaseName(path);
  m_fullname = plat::AbsolutePath(path);
  m_type = type;
}

CDepFileRecord::CDepFileRecord(buildtrack::CArchive& archive) {
  enum { kSize, kType, kBasename, kFullname, kHigh, kLow, kKeys };
  bool taken[kKeys] = {};
  int count = 0;
  auto take = [&](int key, const std::string& name, const std::string& wanted) {
    return !taken[key] && plat::EqualsNoCase(name, wanted);
  };
  bool endedQuietly = Funnelled([&] {
    std::string line, name;
    while (count < kKeys && archive.ReadString(line)) {
      if (IsComment(line, true))
        continue;
      // The next head ends the record, complete or not, and is left for the file's reader.
      std::string head = line;
      if (IsSectionHead(head, name)) {
        archive.UnreadString(line);
        plat::SetLastError(plat::ERROR_INVALID_DATA);
        throw CDependencyException(plat::ERROR_INVALID_DATA, BTR_MALFORMED_RECORD,
                                   buildtrack::IDS_MALFORMED_RECORD, line.c_str(),
                                   archive.GetFileName().c_str());
      }
      CKVPair clause(line, false);
      std::string key = clause.GetKey();
      std::string value = clause.GetValue();
      int matched = -1;
      bool usable = true;
      if (take(kSize, key, "Size")) {
        matched = kSize;
        usable = ParseSize(value, m_size);
      } else if (take(kType, key, "Type")) {
        matched = kType;
        long type = 0;
        CKVPair::IsNumber(value, type);
        m_type = static_cast<DepFileType>(type);
      } else if (take(kBasename, key, "Basename")) {
        matched = kBasename;
        m_basename = value;
        usable = !value.empty();
      } else if (take(kFullname, key, "Fullname")) {
        matched = kFullname;
        m_fullname = value;
        usable = !value.empty();
      } else if (take(kHigh, key, "TimestampHigh")) {
        matched = kHigh;
        usable = ParseTimeHalf(value, m_lastWrite.dwHighDateTime);
      } else if (take(kLow, key, "TimestampLow")) {
        matched = kLow;
        usable = ParseTimeHalf(value, m_lastWrite.dwLowDateTime);
      }
      if (!usable) {
        plat::SetLastError(plat::ERROR_INVALID_DATA);
        throw CDependencyException(plat::ERROR_INVALID_DATA, BTR_MALFORMED_RECORD,
                                   buildtrack::IDS_MALFORMED_RECORD, line.c_str(),
                                   archive.GetFileName().c_str());
      }
      if (matched >= 0) {
        taken[matched] = true;
        ++count;
      }
    }
  });
  if (count < kKeys && !endedQuietly) {
    plat::SetLastError(plat::ERROR_INVALID_DATA);
    throw CDependencyException(plat::ERROR_INVALID_DATA, BTR_MALFORMED_RECORD,
                               buildtrack::IDS_UNEXPECTED_END, archive.GetFileName().c_str());
  }
}

void CDepFileRecord::Write(buildtrack::CArchive& archive) const {
  Printf(archive, "Basename=%s\r\n", m_basename.c_str());
  Printf(archive, "Fullname=%s\r\n", m_fullname.c_str());
  Printf(archive, "Type=%d\r\n", static_cast<int>(m_type));
  Printf(archive, "Size=%" PRIu64 "\r\n", m_size);
  Printf(archive, "TimestampHigh=0x%" PRIx32 "\r\n", m_lastWrite.dwHighDateTime);
  Printf(archive, "TimestampLow=0x%" PRIx32 "\r\n", m_lastWrite.dwLowDateTime);
}
