// CDepFileRecord, one input or output file of a dependency file: its names, size, last-write
// time and a type that the caller chooses.
#pragma once
#include <cstdint>
#include <string>

#include "buildtrack/dependency_tool.h"

namespace buildtrack {
/// A file time: 100-nanosecond units since 1 January 1601, UTC, in two halves.
struct FILETIME {
  uint32_t dwLowDateTime = 0;
  uint32_t dwHighDateTime = 0;
};
} // namespace buildtrack

/// The role of a file, stored unchanged; the model compiler passes these three.
enum DepFileType : int { DEP_SOURCE_FILE = 0, DEP_SYSTEM_HEADER = 1, DEP_INCLUDE_FILE = 2 };

class BUILDTRACK_API CDepFileRecord : public CDependencyTool {
public:
  CDepFileRecord() = default;
  /// The record of an existing file, taken now; a file that cannot be opened sets the thread's
  /// last error and raises CDependencyException (code 5).
  CDepFileRecord(const char* path, DepFileType type);
  /// The record of a file that the caller holds open as `fd`, named `path`.
  CDepFileRecord(int fd, const char* path, DepFileType type);
  /// Reads one record of a dependency file: the six keys in any order, with comments and other
  /// keys between them.
  explicit CDepFileRecord(buildtrack::CArchive& archive);
  CDepFileRecord(const CDepFileRecord&) = default;
  CDepFileRecord& operator=(const CDepFileRecord&) = default;
  ~CDepFileRecord() override;

  /// Writes the six record lines.
  void Write(buildtrack::CArchive& archive) const;

  const buildtrack::FILETIME& GetLastWriteTime() const { return m_lastWrite; }
  uint64_t GetSize() const { return m_size; }
  const std::string& GetBasename() const { return m_basename; }
  const std::string& GetFullname() const { return m_fullname; }
  DepFileType GetType() const { return m_type; }

  /// Equal sizes, times and names; the type is not compared.
  friend bool operator==(const CDepFileRecord& a, const CDepFileRecord& b) {
    return a.m_size == b.m_size && a.m_lastWrite.dwHighDateTime == b.m_lastWrite.dwHighDateTime &&
           a.m_lastWrite.dwLowDateTime == b.m_lastWrite.dwLowDateTime &&
           a.m_basename == b.m_basename && a.m_fullname == b.m_fullname;
  }

private:
  void InitFromFile(int fd, const std::string& path, DepFileType type);

  buildtrack::FILETIME m_lastWrite;
  uint64_t m_size = 0;    // the whole size; never cut to 32 bits
  std::string m_basename; // name and extension, without folder
  std::string m_fullname; // the absolute path
  DepFileType m_type = DEP_SOURCE_FILE;
};
