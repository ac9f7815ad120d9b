// The main of the automation tests, which starts each run again on a session bus of its own.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "progbench/tests/calculator_support.h"

namespace {

bool ListsOnly(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
      return true;
  return false;
}

/// Runs the program again under dbus-run-session, with a fresh data folder (where registration
/// writes the service file that the bus activates) and a machine hive naming the test
/// installation, all of which the servers the bus starts inherit.
int RunUnderOwnBus(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "nxbusXXXXXX").string();
  if (!mkdtemp(pattern.data()))
    return 1;
  const std::filesystem::path folder = pattern;
  std::filesystem::create_directories(folder / "data");
  std::ofstream(folder / "machine.reg") << "Windows Registry Editor Version 5.00\n\n"
                                        << progbench_test::TestHive();
  setenv("PROGBENCH_TEST_BUS", folder.c_str(), 1);
  setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  setenv("NEXORA_MACHINE_HIVE", (folder / "machine.reg").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);

  std::vector<char*> command = {const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
  for (int i = 0; i < argc; ++i)
    command.push_back(argv[i]);
  command.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    execvp(command[0], command.data());
    _exit(127);
  }
  int status = 1;
  if (child < 0 || waitpid(child, &status, 0) != child)
    status = 1 << 8;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char** argv) {
  if (!std::getenv("PROGBENCH_TEST_BUS") && !ListsOnly(argc, argv))
    return RunUnderOwnBus(argc, argv);
  return uic_test::RunQtTests(argc, argv);
}
