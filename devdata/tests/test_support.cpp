// Shared pieces of devdata's tests.
#include "devdata/tests/test_support.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "devdata/macro_string.h"

namespace fs = std::filesystem;

namespace devdata_test {

// The process id keeps test programs that run side by side apart, and the counter does the same
// for several folders within one process.
TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  path_ = fs::temp_directory_path() /
          ("nexora-devdata-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  // A process that ended early may have left a folder behind under an id that is now in use again.
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  // Taking the error code keeps remove_all from throwing, which in a destructor would end the
  // program.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& text) const {
  fs::path file = path_ / name;
  fs::create_directories(file.parent_path());
  // The unnamed stream closes at the end of this statement, so the text is in the file before its
  // path is returned. Binary mode keeps the bytes as given.
  std::ofstream(file, std::ios::binary) << text;
  return file.string();
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void UseHives(const TempFolder& folder, const std::string& machine, const std::string& user) {
  std::string m = folder / "machine.reg", u = folder / "user.reg";
  // A test may call this repeatedly with one folder; removing the old files first makes an empty
  // text really mean that there is no hive.
  fs::remove(m);
  fs::remove(u);
  if (!machine.empty())
    folder.Write("machine.reg", machine);
  if (!user.empty())
    folder.Write("user.reg", user);
  setenv("NEXORA_MACHINE_HIVE", m.c_str(), 1);
  setenv("NEXORA_USER_HIVE", u.c_str(), 1);
  CMacroString::oMacros().clear();
}

void ResetMacros() {
  setenv("NEXORA_MACHINE_HIVE", NEXORA_BUILD_DIR "/etc/nexora/machine.reg", 1);
  setenv("NEXORA_USER_HIVE", NEXORA_BUILD_DIR "/no-such-user.reg", 1);
  CMacroString::oMacros().clear();
}

} // namespace devdata_test
