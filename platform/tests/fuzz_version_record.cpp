// Fuzz target: the version reader on arbitrary file contents, which must never read outside
// the file nor crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/version_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A file of its own for each input, removed at once: the fuzzer may end without running
  // exit handlers.
  static const std::string pattern =
      (std::filesystem::temp_directory_path() / "nxfuzzverXXXXXX").string();
  std::string name = pattern;
  char* path = name.data();
  int fd = mkstemp(path);
  if (fd < 0)
    std::abort();
  for (size_t done = 0; done < size;) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0)
      std::abort();
    done += static_cast<size_t>(n);
  }
  close(fd);
  std::optional<plat::VersionInfo> info = plat::ReadVersionInfo(path);
  unlink(path);
  if (info && info->productName.size() > sizeof(plat::VersionRecord::productName))
    std::abort();
  return 0;
}
