// Outside programs: exit codes, start failures, arguments passed without a shell, streams on
// /dev/null, and a program that outlives its bound ended with what it started.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/process.h"
#include "platform/system_error.h"
#include "platform/tests/scratch_folder.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// Whether the process has ended: gone, or a zombie left for whoever reaps orphans here.
bool ProcessGone(const std::string& pidText) {
  const pid_t pid = static_cast<pid_t>(std::stol(pidText));
  if (kill(pid, 0) != 0 && errno == ESRCH)
    return true;
  // The state follows the command name in parentheses.
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && stat.compare(close, 3, ") Z") == 0;
}

TEST(Process, GivesTheProgramsExitCode) {
  plat::ProcessResult r = plat::RunProcess("/bin/sh", {"-c", "exit 3"}, 10000);
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 3);
}

TEST(Process, AStartThatFailsGivesTheSystemsCode) {
  plat_test::ScratchFolder folder;
  const std::string plain = folder.Write("not-a-program", "data\n");
  struct Case {
    std::string program;
    uint32_t code;
  } cases[] = {{folder.Path("missing"), plat::ERROR_FILE_NOT_FOUND},
               {plain, plat::ERROR_ACCESS_DENIED}};
  for (const Case& c : cases) {
    plat::ProcessResult r = plat::RunProcess(c.program, {}, 10000);
    EXPECT_FALSE(r.started) << c.program;
    EXPECT_EQ(r.startError, c.code) << c.program;
  }
}

TEST(Process, PassesEachArgumentAsItStandsWithoutAShell) {
  plat_test::ScratchFolder folder;
  const std::string out = folder.Path("out.txt");
  const std::string tricky = "a \"b\" $HOME; `x` > y";
  plat::ProcessResult r =
      plat::RunProcess("/bin/sh", {"-c", "printf '%s' \"$1\" > \"$2\"", "sh", tricky, out}, 10000);
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(out), tricky);
  EXPECT_FALSE(std::ifstream(folder.Path("y")).good());
}

TEST(Process, StandardInputIsEmpty) {
  // cat would wait for ever on a terminal or a pipe nobody writes to.
  plat::ProcessResult r = plat::RunProcess("/bin/cat", {}, 10000);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
}

TEST(Process, AProgramPastTheBoundIsEndedWithWhatItStarted) {
  plat_test::ScratchFolder folder;
  const std::string pids = folder.Path("pids");
  const std::string script =
      "echo $$ > '" + pids + ".self'; sleep 30 & echo $! > '" + pids + ".child'; wait";
  const auto start = std::chrono::steady_clock::now();
  plat::ProcessResult r = plat::RunProcess("/bin/sh", {"-c", script}, 300);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.exitCode, 128 + SIGTERM);
  EXPECT_LT(took, std::chrono::seconds(10));
  const std::string self = ReadFile(pids + ".self"), child = ReadFile(pids + ".child");
  ASSERT_FALSE(self.empty());
  ASSERT_FALSE(child.empty());
  EXPECT_TRUE(ProcessGone(self));
  // The background child ends with its group; give the signal a moment to arrive.
  for (int i = 0; i < 200 && !ProcessGone(child); ++i)
    usleep(10000);
  EXPECT_TRUE(ProcessGone(child));
}

TEST(Process, AProgramThatIgnoresTheTerminateRequestIsKilled) {
  plat::ProcessResult r = plat::RunProcess("/bin/sh", {"-c", "trap '' TERM; sleep 30"}, 200);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.exitCode, 128 + SIGKILL);
}

} // namespace
