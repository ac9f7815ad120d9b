// The generated files of each device, with the framework's sources the build copies beside
// them, compile as a device application would under gcc and clang, in C89 with every warning
// an error and in C99, and the application runs: the stack or the micro server learns the
// device, persistent data comes back, and each file lies in the window where the directory
// says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "builder/tests/codegen_support.h"
#include "platform/text_file.h"

extern char** environ;

namespace {

using codegen_test::Device;

struct Outcome {
  int exit = -1;
  std::string output;
};

/// Runs a program with its arguments, its standard output and error going to `log`.
Outcome RunProgram(const std::vector<std::string>& args, const std::string& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  Outcome outcome;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
      outcome.exit = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  plat::ReadFileText(log, outcome.output);
  return outcome;
}

struct Build {
  const char* device; // fixture in data/codegen
  int framework;      // 1 Brevik, 2 Tarvo
};

void PrintTo(const Build& build, std::ostream* out) {
  *out << build.device << (build.framework == 1 ? " for Brevik" : " for Tarvo");
}

std::string NameOf(const ::testing::TestParamInfo<Build>& info) {
  return std::string(info.param.device) + (info.param.framework == 1 ? "_Brevik" : "_Tarvo");
}

class GeneratedCode : public ::testing::TestWithParam<Build> {};

TEST_P(GeneratedCode, CompilesWithTheFrameworkAndRuns) {
  const Build& build = GetParam();
  const bool brevik = build.framework == 1;
  Device d(build.device, build.framework,
           brevik ? codegen_test::kBrevikBuild : codegen_test::kTarvoBuild);
  d.preferences.SetUseVerboseComments(true);
  ASSERT_TRUE(d.Generate());

  std::vector<std::string> sources;
  for (const auto& entry : std::filesystem::directory_iterator(d.output.Path("")))
    if (entry.path().extension() == ".c")
      sources.push_back(entry.path().string());
  ASSERT_EQ(sources.size(), 2u) << "the device source and the framework's";
  sources.push_back(
      builder_test::DataPath(brevik ? "codegen/harness_brevik.c" : "codegen/harness_tarvo.c"));
  const std::string program = d.output.Path("device");
  const std::string log = d.output.Path("log.txt");
  for (const char* compiler : {"gcc", "clang"}) {
    for (const char* standard : {"-std=c89", "-std=c99"}) {
      std::vector<std::string> args = {compiler,  standard, "-pedantic",       "-Wall", "-Wextra",
                                       "-Werror", "-I",     d.output.Path(""), "-o",    program};
      args.push_back(d.generator->hasWriteableFile ? "-DHAS_RW_FILE=1" : "-DHAS_RW_FILE=0");
      args.push_back(d.generator->hasReadOnlyFile ? "-DHAS_RO_FILE=1" : "-DHAS_RO_FILE=0");
      args.insert(args.end(), sources.begin(), sources.end());
      const Outcome compiled = RunProgram(args, log);
      ASSERT_EQ(compiled.exit, 0) << compiler << " " << standard << ":\n" << compiled.output;
      EXPECT_EQ(compiled.output, "") << compiler << " " << standard;
      const Outcome ran = RunProgram({program}, log);
      EXPECT_EQ(ran.exit, 0) << compiler << " " << standard << ": " << ran.output;
      EXPECT_EQ(ran.output, "ok\n");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, GeneratedCode,
                         ::testing::Values(Build{"model_a", 1}, Build{"model_a", 2},
                                           Build{"all_kinds", 1}, Build{"all_kinds", 2},
                                           Build{"cp_dmf", 1}, Build{"cp_dmf", 2},
                                           Build{"cp_ro", 1}, Build{"cp_ro", 2}, Build{"cp_ftp", 1},
                                           Build{"cp_ftp", 2}, Build{"no_nvs", 1},
                                           Build{"no_nvs", 2}),
                         NameOf);

} // namespace
