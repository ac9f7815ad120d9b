// Fuzz target of the dependency-file reader: any bytes are either refused with the library's
// exception or read into a document that writes and reads back alike.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "buildtrack/dependency_exception.h"
#include "buildtrack/dependency_file.h"

namespace {

// A memory file, named by its /proc path.
struct MemoryFile {
  MemoryFile() : fd(memfd_create("kxdep", 0)), path("/proc/self/fd/" + std::to_string(fd)) {}
  int fd;
  std::string path;
};

bool Same(const CDependencyFile& a, const CDependencyFile& b) {
  if (a.GetProvider() != b.GetProvider() || a.GetInfileCount() != b.GetInfileCount() ||
      a.GetOutfileCount() != b.GetOutfileCount() || a.GetSwitchCount() != b.GetSwitchCount() ||
      a.GetParameterCount() != b.GetParameterCount())
    return false;
  for (int i = 0; i < a.GetInfileCount(); ++i)
    if (!(a.GetInfile(i) == b.GetInfile(i)) || a.GetInfile(i).GetType() != b.GetInfile(i).GetType())
      return false;
  for (int i = 0; i < a.GetOutfileCount(); ++i)
    if (!(a.GetOutfile(i) == b.GetOutfile(i)))
      return false;
  for (int i = 0; i < a.GetSwitchCount(); ++i)
    if (!(a.GetSwitch(i) == b.GetSwitch(i)))
      return false;
  for (int i = 0; i < a.GetParameterCount(); ++i)
    if (!(a.GetParameter(i) == b.GetParameter(i)))
      return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const MemoryFile input;
  static const MemoryFile output;
  if (ftruncate(input.fd, 0) != 0 || pwrite(input.fd, data, size, 0) != static_cast<ssize_t>(size))
    abort();
  CDependencyFile doc;
  try {
    if (!doc.Read(input.path.c_str()))
      return 0;
  } catch (CDependencyException&) {
    return 0;
  }
  // Texts are written as C strings, so a NUL byte ends them.
  if (std::memchr(data, 0, size))
    return 0;
  CDependencyFile back;
  try {
    doc.SetClock([] { return std::time_t(0); });
    if (!doc.Write(output.path.c_str()) || !back.Read(output.path.c_str()))
      abort();
  } catch (CDependencyException&) {
    abort();
  }
  if (!Same(doc, back))
    abort();
  return 0;
}
