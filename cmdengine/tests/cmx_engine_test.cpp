// The engine driven through CCmxClient as the wizard and the builders drive it: sessions on a
// test builder and compiler, options by entry, command line and command file, nested sessions,
// help, scripts, the internal mode and every failure with the engine's own texts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "cmdengine/cmx_client.h"
#include "cmdengine/cmx_exception.h"
#include "platform/message_box.h"
#include "platform/text_file.h"

namespace {

using Line = std::pair<int, std::string>;
// Filled in order of arrival and not guarded by a lock. Some runs write it from another thread, so
// the tests read it only after the run's future has been collected.
std::vector<Line> gLines;

void Collect(int level, const char* text) {
  gLines.emplace_back(level, text);
}

// A file that cannot be opened gives an empty list, the same as an empty file, so callers check
// the size before they take lines by index.
std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> lines;
  plat::LineReader reader;
  if (reader.Open(path))
    for (std::string l; reader.ReadLine(l);)
      lines.push_back(l);
  return lines;
}

constexpr int kInfo = 128, kWarn = 129, kErr = 130;

// Each test gets a client and a folder of its own, but the engine library makes one engine object
// for the whole process. Whatever a session leaves behind in it can therefore reach the next test,
// above all a lock that was not released.
class Engine : public ::testing::Test {
protected:
  void SetUp() override {
    gLines.clear();
    engine_.Unlock(); // as the wizard does, in case an earlier caller left a session open
    // The process id and the test name keep test programs that run side by side out of each
    // other's folders. An earlier process may have had the same id, so leftovers are removed
    // before the folder is made.
    folder_ = std::filesystem::temp_directory_path() /
              ("cmx_engine_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Returns the code of Init, 0 for an open session. The session stays locked until Execute or
  // Unlock, so a test that opens twice needs one of them in between. The cmxtest_cmdset library
  // takes the root as the name of the command set it should offer.
  int Open(const std::string& secondary, const std::string& root = "/root") {
    return engine_.Init(root, Collect, secondary);
  }
  // The words are taken by value because argv points into their own writable buffers, which must
  // last until Execute returns. The closing null pointer is not counted: two words give a count of
  // 2 and an array of three pointers.
  CmxResult Run(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (auto& w : words)
      argv.push_back(w.data());
    argv.push_back(nullptr);
    return engine_.Execute(static_cast<int>(words.size()), argv.data());
  }
  /// Run on a thread of its own: when it still waits after a while (on a FIFO that no one
  /// writes), the FIFO gets a writer and an end, so that the test fails instead of hanging.
  CmxResult RunWithin(std::vector<std::string> words, const std::string& fifo) {
    // The task refers to the words of this call, which is sound because run.get() below waits for
    // it before they go away.
    auto run = std::async(std::launch::async, [&] { return Run(words); });
    if (run.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
      ADD_FAILURE() << "Execute waits on " << fifo;
      // Opening a FIFO for writing without blocking succeeds only while a reader has it open, so
      // the rescue cannot hang itself. Closing the descriptor at once gives the waiting reader its
      // end of file.
      int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0)
        ::close(fd);
    }
    return run.get();
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::string Write(const std::string& name, const std::string& text) const {
    // Binary mode keeps \r\n as written, which the command file tests rely on. The temporary
    // stream ends with this statement, so the file is flushed and closed before its path is handed
    // out.
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  /// The lines at one level, in order.
  static std::vector<std::string> At(int level) {
    std::vector<std::string> out;
    for (const auto& [l, t] : gLines)
      if (l == level)
        out.push_back(t);
    return out;
  }
  /// What the builder said it received, or "" when it did not run.
  static std::string BuilderGot() {
    // A builder that ran without options reports the bare "builder got:", so that text and the
    // empty result mean different things: it ran with nothing, or it did not run.
    for (const auto& [l, t] : gLines)
      if (t.rfind("builder got:", 0) == 0)
        return t;
    return "";
  }

  CCmxClient engine_{"cmdengine"};
  std::filesystem::path folder_;
};

// Runs on a thread of its own and ends the test program when the run does not come back, so that
// a deadlock or an endless loop fails the test instead of hanging it.
CmxResult RunOrEnd(const std::function<CmxResult()>& run) {
  auto future = std::async(std::launch::async, run);
  if (future.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
    ADD_FAILURE() << "the run does not come back";
    // The process has to end here: the destructor of a future from std::async waits for its task,
    // so returning would hang on the very run that does not come back. _Exit writes out no
    // buffers, hence the flush before it, without which the failure message could be lost.
    std::fflush(nullptr);
    std::_Exit(1);
  }
  return future.get();
}

TEST_F(Engine, AttachesTheBuilderAndListsItsCommands) {
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  const CmxCommandInfo* info = nullptr;
  // Ids below 0 belong to the engine and ids from 0 up to the secondary service. -3 is the
  // engine's help command, while 42 is passed on to the builder.
  ASSERT_EQ(engine_.GetCommand(-3, &info), 0);
  EXPECT_EQ(info->shortName, '?');
  EXPECT_STREQ(info->longName, "help");
  ASSERT_EQ(engine_.GetCommand(42, &info), 0);
  EXPECT_STREQ(info->longName, "option42");
  EXPECT_EQ(engine_.GetCommand(-14, &info), 5) << "negative ids are the engine's own";
  std::string help;
  ASSERT_EQ(engine_.GetHelpText(-1, 1, help), 0);
  EXPECT_EQ(help, "<file> \tInclude a command file");

  EXPECT_EQ(Run({}).code, 0);
  // The engine's own commands and the builder's are merged into one list, ordered by the name
  // shown first without regard to case: D stands before defloc although it is a capital. A command
  // with a short name leads with it and gives the long one in brackets. The percent sign in the
  // description must come through as it is, which it would not if the text were used as a format.
  const std::vector<std::string> usage = {
      "Nexora Test Builder, version 4.00.11, build 3",
      "Copyright (C) 2026 Test builders",
      "",
      "\nUsage:  [optional command(s)] argument",
      " ",
      "Builds a test device from its project.",
      "Second line of the description, 100% plain.",
      " ",
      "Available commands are:",
      " ",
      "-? <cmd> \tDisplay usage hint for command <cmd> (--help)",
      "-@ <file> \tInclude a command file (--file)",
      "--code No help available",
      "-D <v5> \tHelp of builder command 5 (--define)",
      "--defloc <dir> \tLocation of an optional default command file",
      "--level <v3> \tHelp of builder command 2",
      "--mask <v4> \tHelp of builder command 3",
      "--mkscript <s> \tGenerate command script in <s>",
      "--model <v6> \tHelp of builder command 6",
      "--nodefaults  \tDisable processing of default command files",
      "-p <v2> \tHelp of builder command 1 (--project)",
      "--silent  \tSuppress banner message display",
      "-v <v1> \tHelp of builder command 0 (--verbose)",
      "--warning <t> \tDisplay <t> as a warning",
      "--which <srv> \tDisplay info about service <srv>",
  };
  // An empty command line is a request for usage and counts as a success, so the list is compared
  // in full and in order.
  EXPECT_EQ(At(kInfo), usage);
  EXPECT_EQ(gLines.size(), usage.size()) << "every line complete, none at another level";
  EXPECT_EQ(BuilderGot(), "") << "usage does not run the builder";
}

TEST_F(Engine, RoutesOptionsFromEntriesCommandLineAndCommandFile) {
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  EXPECT_EQ(engine_.SetOptionFlag(0, true), 0);
  EXPECT_EQ(engine_.SetOptionString(1, "demo.prj"), 0);
  EXPECT_EQ(engine_.SetOptionNumber(2, 5), 0);
  // The file holds a comment line, Windows line ends, an equals sign between blanks and a value
  // after a plain blank, all of which the parser has to cut correctly.
  std::string file = Write("opts.cmx", "; options\r\n--mask = 1F\r\n-D B\r\n");
  CmxResult r = Run({"--define=A", "-@", file, "--code", "2a", "/abs/path.kx"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.data1, 0);
  EXPECT_EQ(r.data2, 0);
  // The order shows when each option arrived: 0, 1 and 2 through the entries, then A from the
  // command line, then the file's two lines at the place where -@ stands, then 2a. The mask is
  // read as hexadecimal, so 1F becomes 31. The path is an argument and not an option, so it is not
  // in the list.
  EXPECT_EQ(BuilderGot(), "builder got: 0=yes 1=demo.prj 2=5 5=A 3=31 5=B 4=2a");
  EXPECT_TRUE(At(kErr).empty());
}

TEST_F(Engine, ReadsTheDefaultCommandFile) {
  // The default file is looked up by the secondary's name with .def as its extension, so
  // cmxfake_builder.dll also leads to cmxfake_builder.def. Its options come after those of the
  // command line, which is how a --nodefaults there can still keep it from being read.
  const struct {
    const char* secondary;
    std::vector<std::string> words;
    const char* got;
  } cases[] = {
      {"cmxfake_builder", {"-v"}, "builder got: 0=yes 1=from.def"},
      {"cmxfake_builder.dll", {"-v"}, "builder got: 0=yes 1=from.def"},
      {"cmxfake_builder", {"-v", "--nodefaults"}, "builder got: 0=yes"},
  };
  Write("cmxfake_builder.def", "--project=from.def\n");
  for (const auto& c : cases) {
    gLines.clear();
    ASSERT_EQ(Open(c.secondary), 0);
    // Entry -11 sets the folder in which the default file is looked up. It has to be set again for
    // every session, since settings end with the session.
    EXPECT_EQ(engine_.SetOptionString(-11, folder_.string().c_str()), 0);
    EXPECT_EQ(Run(c.words).code, 0);
    EXPECT_EQ(BuilderGot(), c.got) << c.secondary;
  }
}

TEST_F(Engine, ReportsRefusedCommandsWithTheEnginesTexts) {
  // The answer option makes the test builder return the given number for that very command. The
  // rows cover codes with a text of their own, 100 and 999 as codes of the service, 9 and -3 as
  // codes the engine does not know, and 1000, from which an answer is no longer a failure.
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {1, "service is locked"},
      {2, "service not found"},
      {3, "secondary service is locked"},
      {4, "secondary service failed to initialize"},
      {5, "invalid command, or malformed parameter."},
      {6, "invalid value"},
      {7, "feature unavailable"},
      {8, "initialization sequence violation"},
      {14, "unspecified error"},
      {100, "service-specific error code"},
      {999, "service-specific error code"},
      {9, "unknown error code"},
      {-3, "unknown error code"},
      {1000, nullptr},
  };
  for (const auto& c : cases) {
    gLines.clear();
    ASSERT_EQ(Open("cmxfake_builder"), 0);
    CmxResult r = Run({"--answer=" + std::to_string(c.code)});
    if (!c.text) {
      EXPECT_TRUE(At(kErr).empty());
      EXPECT_NE(BuilderGot(), "") << "a code from 1000 up is no failure";
      continue;
    }
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(At(kErr), (std::vector<std::string>{
                            "Error: Fail to perform command 'answer': " + std::string(c.text) +
                            " [CMX#" + std::to_string(c.code) + "]"}));
    EXPECT_EQ(BuilderGot(), "") << "a refused command keeps the builder from running";
  }
}

TEST_F(Engine, ReportsSyntaxErrorsAndSkipsTheCommand) {
  // Positions count tokens, not words: --nosuch=1 yields the option as 1 and its value as 2, and
  // since the option is unknown, its value is reported as well. In the row with maybe, -v is 1,
  // maybe is 2 and, read again, 3, so --project is 4. Joined on as -v=maybe, the word can only be
  // the option's value and is malformed. 99999999999 consists of digits alone but does not fit in
  // 32 bits.
  const struct {
    std::vector<std::string> words;
    std::vector<std::string> errors;
    const char* got; // "" when the builder must not run
    // A command that is skipped for its syntax does not fail the run, so most rows keep 0. The
    // unreadable word sets 10.
    int code = 0;
  } cases[] = {
      {{"--nosuch=1", "-v"},
       {"\"--nosuch\" (Command line, position 1): Unknown command. [CMX#10]",
        "\"1\" (Command line, position 2): Error: Unexpected parameter. [CMX#10]"},
       "builder got: 0=yes"},
      {{"--level=abc"},
       {"\"--level\" (Command line, position 1): Error: Malformed parameter: abc [CMX#10]"},
       "builder got:"},
      {{"--level=99999999999"},
       {"\"--level\" (Command line, position 1): Error: Malformed parameter: 99999999999 "
        "[CMX#10]"},
       "builder got:"},
      {{"-v=maybe"},
       {"\"-v\" (Command line, position 1): Error: Malformed parameter: maybe [CMX#10]"},
       "builder got:"},
      // A word that is no Boolean is read again, with a new number, as a word of its own.
      {{"-v", "maybe", "--project"},
       {"\"--project\" (Command line, position 4): Error: Parameter missing. [CMX#10]"},
       "builder got: 0=yes"},
      // A number or a hexadecimal number as the last word has no value to take.
      {{"--level"},
       {"\"--level\" (Command line, position 1): Error: Parameter missing. [CMX#10]"},
       "builder got:"},
      {{"--mask"},
       {"\"--mask\" (Command line, position 1): Error: Parameter missing. [CMX#10]"},
       "builder got:"},
      {{"*", "?x"},
       {"\"*\" (Command line, position 1): Error: Malformed argument. [CMX#10]"},
       "builder got:"},
      // A word the tokenizer cannot read stops the run, and the caller learns it failed.
      {{"--project=p", "-", "-v"},
       {"Error: Command not understood: - (Syntax error) [CMX#10]"},
       "",
       10},
  };
  for (const auto& c : cases) {
    gLines.clear();
    ASSERT_EQ(Open("cmxfake_builder"), 0);
    EXPECT_EQ(Run(c.words).code, c.code) << c.words[0];
    EXPECT_EQ(At(kErr), c.errors) << c.words[0];
    EXPECT_EQ(BuilderGot(), c.got) << c.words[0];
  }
}

TEST_F(Engine, CommandFilesThatCannotBeReadOrIncludeThemselves) {
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  std::string missing = Path("missing.cmx");
  EXPECT_EQ(Run({"-@", missing, "-v"}).code, 12) << "the builder did not run: no success";
  // The whole list is compared, so this also shows that the file error is reported once, with
  // nothing after it at this level.
  EXPECT_EQ(At(kErr), (std::vector<std::string>{"Error: Can't attach to command file " + missing +
                                                " (File I/O error) [CMX#12]"}));
  EXPECT_EQ(At(kInfo).back(), "\nTry using '/?' or '/? <cmd>' for help.\n");
  EXPECT_EQ(BuilderGot(), "");

  // The same file under another spelling is still the same file.
  std::string self = Write("self.cmx", "--project=x\n-@ " + folder_.string() + "/./self.cmx\n");
  Write("outer.cmx", "-@ " + self + "\n-@ " + folder_.string() + "//self.cmx\n-v\n");
  gLines.clear();
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  EXPECT_EQ(Run({"--file=" + Path("outer.cmx")}).code, 0);
  EXPECT_EQ(At(kWarn),
            (std::vector<std::string>{"Warning: Skipping " + folder_.string() +
                                          "/./self.cmx to avoid endless recursion [CMX#4003]",
                                      "Warning: Skipping " + folder_.string() +
                                          "//self.cmx to avoid endless recursion [CMX#4003]"}));
  // The project appears once although self.cmx is named three times in all, and -v after the
  // skipped include is still read: skipping a file is a warning, not an error.
  EXPECT_EQ(BuilderGot(), "builder got: 1=x 0=yes");
}

TEST_F(Engine, ReadsOnlyRegularFilesAsCommandFiles) {
  std::string fifo = Path("pipe.cmx");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The second line is about 100,000 characters long. The -v before it is a valid command, so the
  // test can tell that an error in a later line stops the whole run.
  std::string longLine = Write("long.cmx", "-v\n--project=" + std::string(100000, 'p') + "\n");
  const struct {
    std::string path;
    const char* why;
  } cases[] = {
      {folder_.string(), "a folder"},
      {fifo, "a FIFO, which would wait for a writer"},
      {"/dev/zero", "a device, which never ends a line"},
  };
  for (const auto& c : cases) {
    gLines.clear();
    ASSERT_EQ(Open("cmxfake_builder"), 0);
    // The -v behind the file would let the builder run if the error were only reported and passed
    // over; code 12 and the empty builder line show that it ends the run.
    EXPECT_EQ(RunWithin({"-@", c.path, "-v"}, fifo).code, 12) << c.why;
    EXPECT_EQ(At(kErr), (std::vector<std::string>{"Error: Can't attach to command file " + c.path +
                                                  " (File I/O error) [CMX#12]"}))
        << c.why;
    EXPECT_EQ(BuilderGot(), "") << c.why;
  }
  gLines.clear();
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  EXPECT_EQ(Run({"-@", longLine}).code, 12);
  EXPECT_EQ(At(kErr), (std::vector<std::string>{"Error: Line 2 of command file " + longLine +
                                                " is too long (File I/O error) [CMX#12]"}));
  EXPECT_EQ(BuilderGot(), "") << "the lines before it were read, and the run is stopped";

  // A default command file that is no regular file is left out, as a missing one is.
  ASSERT_EQ(::rename(fifo.c_str(), Path("cmxfake_builder.def").c_str()), 0);
  gLines.clear();
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  EXPECT_EQ(engine_.SetOptionString(-11, folder_.string().c_str()), 0);
  // The FIFO now bears the name of the default file, so a rescue has to open it under that path.
  // Unlike a file named with -@, it causes no error, and the run goes on with -v alone.
  EXPECT_EQ(RunWithin({"-v"}, Path("cmxfake_builder.def")).code, 0);
  EXPECT_EQ(BuilderGot(), "builder got: 0=yes");
}

TEST_F(Engine, CommandFilesNestSixteenDeep) {
  // Each file names a define and includes the next; the seventeenth is skipped.
  std::string expected = "builder got:";
  // Seventeen files are written, f0 to f16, each setting its own number before it includes the
  // next. Only f0 to f15 are read, so the expected list ends with 5=15.
  for (int i = 0; i <= 16; ++i) {
    Write("f" + std::to_string(i) + ".cmx",
          "-D " + std::to_string(i) + "\n-@ " + Path("f" + std::to_string(i + 1) + ".cmx") + "\n");
    if (i < 16)
      expected += " 5=" + std::to_string(i);
  }
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  EXPECT_EQ(Run({"-@", Path("f0.cmx")}).code, 0);
  EXPECT_EQ(At(kWarn), (std::vector<std::string>{"Warning: Skipping " + Path("f16.cmx") +
                                                 " to avoid endless recursion [CMX#4003]"}));
  // f17.cmx does not exist. If f16 were read, its include would show up here as a file error.
  EXPECT_TRUE(At(kErr).empty());
  EXPECT_EQ(BuilderGot(), expected);
}

TEST_F(Engine, LibrariesThatDoNotServe) {
  // A library that cannot be loaded gives 8 from Init, while one that loads without a usable table
  // gives 4 further down.
  EXPECT_EQ(Open("cmxno_such_service"), 8);
  ASSERT_EQ(At(kErr).size(), 1u);
  EXPECT_EQ(At(kErr)[0].rfind("Fail to load service DLL 'cmxno_such_service': ", 0), 0u);
  // The middle of the message is the system's own reason and is not compared, only the text around
  // it and that it holds no line break.
  EXPECT_NE(At(kErr)[0].find(" (Service not found) [CMX#2]"), std::string::npos);
  EXPECT_EQ(At(kErr)[0].find('\n'), std::string::npos);
  // The session keeps a client that never attached: an option sent through it is refused with
  // the client's report, and a run through it fails instead of passing for a run.
  gLines.clear();
  EXPECT_EQ(engine_.SetOptionString(1, "p"), 5);
  EXPECT_EQ(At(kErr), (std::vector<std::string>{
                          "service is not initialized (Client not initialized) [CMX#8]"}));
  EXPECT_EQ(Run({"-v"}).code, 8);
  EXPECT_EQ(Open("cmxfake_builder"), 0) << "Execute unlocked the session";
  // The Init just above succeeded and holds the lock, so it must be released before the next
  // failing Init can be tried.
  engine_.Unlock();
  ASSERT_EQ(Open("cmxno_such_service"), 8);
  // 1 is the code for a locked service: a failed Init keeps the lock just as a successful one
  // does, and the caller has to release it.
  EXPECT_EQ(Open("cmxfake_builder"), 1) << "the failed session stays locked";
  for (const char* name : {"cmxtest_notable", "cmxtest_v0"}) {
    engine_.Unlock();
    EXPECT_EQ(Open(name), 4) << name;
  }
  // The counted failure of the first session decides nothing in the next one.
  engine_.Unlock();
  gLines.clear();
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  EXPECT_EQ(Run({"-v"}).code, 0);
  EXPECT_EQ(BuilderGot(), "builder got: 0=yes");
}

TEST_F(Engine, SessionSettingsDoNotSurviveIntoTheNext) {
  // Entry-set help, unlock and nodefaults in a session closed without Execute.
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  EXPECT_EQ(engine_.SetOptionFlag(-5, true), 0);
  EXPECT_EQ(engine_.SetOptionString(-3, "file"), 0);
  EXPECT_EQ(engine_.SetOptionFlag(-6, true), 0);
  engine_.Unlock();
  // The file is written after the first session has closed, so only the second one can read it.
  Write("cmxfake_builder.def", "--project=def\n");
  gLines.clear();
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  EXPECT_EQ(engine_.SetOptionString(-11, folder_.string().c_str()), 0);
  EXPECT_EQ(Run({"-v"}).code, 0);
  // One line rules out the leftovers: a surviving unlock would have kept the builder from running,
  // and a surviving nodefaults would have left out 1=def.
  EXPECT_EQ(BuilderGot(), "builder got: 0=yes 1=def");
}

TEST_F(Engine, ChecksTheCommandSetOfTheSecondary) {
  // The root chooses which faulty set the library offers. The texts are compared exactly, so a
  // change of wording in the engine has to be made here too.
  const struct {
    const char* root;
    const char* error;
  } cases[] = {
      {"noname", "Error: Command without name"},
      {"secretrequired", "Error: Not supported: secret but required commands"},
      {"boolsetter", "Error: Boolean commands must use SetOptionFlag()"},
      {"stringsetter", "Error: String commands must use SetOptionString()\""},
      {"numbersetter", "Error: Numerical commands must use SetOptionString() or SetOptionNumber()"},
      {"twounnamed", "Error: Too many unnamed commands"},
  };
  for (const auto& c : cases) {
    gLines.clear();
    // Init answers 0 even for a faulty set. The caller learns of it from the run, which returns
    // 11.
    ASSERT_EQ(Open("cmxtest_cmdset", c.root), 0);
    CmxResult r = Run({"-a"});
    EXPECT_EQ(r.code, 11) << c.root;
    EXPECT_EQ(At(kErr),
              (std::vector<std::string>{std::string(c.error) + " (Bad command set) [CMX#11]"}))
        << c.root;
  }
  gLines.clear();
  // The same words with a sound set pass, so the refusals above come from the sets and not from
  // -a.
  ASSERT_EQ(Open("cmxtest_cmdset", "sound"), 0);
  EXPECT_EQ(Run({"-a"}).code, 0);
  EXPECT_TRUE(At(kErr).empty());
}

TEST_F(Engine, ChecksAssignmentsBeforeTheRun) {
  // The number in the message counts assignments from command words only. --project=a -p b gives
  // 2; a project set through the entry and then --project=b gives 1, and is still refused because
  // the entry's value was there first. The last row shows what is allowed: define may be repeated,
  // and an entry-set project with no second value is fine.
  const struct {
    const char* secondary;
    std::vector<std::string> words;
    bool entrySet; // the project set once through the entry first
    std::vector<std::string> errors;
    int code; // the code Execute returns
  } cases[] = {
      {"cmxfake_compiler",
       {"m.kx"},
       false,
       {"Error: Required but missing: -b (Bad command set) [CMX#11]"},
       11},
      // A required command whose value is missing was not given.
      {"cmxfake_compiler",
       {"--basename", "--define=X", "m.kx"},
       false,
       {"\"--basename\" (Command line, position 1): Error: Parameter missing. [CMX#10]",
        "Error: Required but missing: -b (Bad command set) [CMX#11]"},
       11},
      {"cmxfake_builder",
       {"--project=a", "-p", "b"},
       false,
       {"Error: Multiple (2) assignments to command : -p are not permitted (Bad command set) "
        "[CMX#11]"},
       11},
      {"cmxfake_builder",
       {"--project=b"},
       true,
       {"Error: Multiple (1) assignments to command : -p are not permitted (Bad command set) "
        "[CMX#11]"},
       11},
      {"cmxfake_builder", {"--level=1", "--define=a", "--define=b"}, true, {}, 0},
  };
  for (const auto& c : cases) {
    gLines.clear();
    ASSERT_EQ(Open(c.secondary), 0);
    // The entry call has to come between Init and Execute, since the value belongs to the open
    // session.
    if (c.entrySet) {
      EXPECT_EQ(engine_.SetOptionString(1, "a"), 0);
    }
    EXPECT_EQ(Run(c.words).code, c.code) << c.words[0];
    EXPECT_EQ(At(kErr), c.errors) << c.words[0];
  }
  // A required command set only through the entry passes.
  gLines.clear();
  ASSERT_EQ(Open("cmxfake_compiler"), 0);
  EXPECT_EQ(engine_.SetOptionString(1, "dev"), 0);
  EXPECT_EQ(Run({"m.kx"}).code, 0);
  EXPECT_TRUE(At(kErr).empty());
}

TEST_F(Engine, RefusesAnInitFromInsideItsCommandProbing) {
  // Before the refusal the new session (or the run) unloaded the library whose GetCommand was
  // running.
  EXPECT_EQ(Open("cmxtest_cmdset", "reenter"), 0);
  std::string answer;
  // The test library keeps the codes of its two requests and hands them out as the help text of
  // command 0, which is how they get to the test.
  EXPECT_EQ(engine_.GetHelpText(0, 1, answer), 0);
  EXPECT_EQ(answer, "9 9") << "both requests come in the wrong context";
  EXPECT_EQ(Run({"-a"}).code, 0) << "the first session goes on";
}

TEST_F(Engine, CapsTheCommandsOfASecondaryThatAnswersEveryId) {
  // Init itself does the probing, so a missing limit would hang right here; hence the helper that
  // ends the program. It expects a CmxResult, so the code of Init is wrapped in one with two
  // unused zeros.
  int code = RunOrEnd([&] { return CmxResult{Open("cmxtest_cmdset", "endless"), 0, 0}; }).code;
  EXPECT_EQ(code, 0);
  EXPECT_EQ(At(kErr), (std::vector<std::string>{"Error: Service cmxtest_cmdset answers for more "
                                                "than 1024 commands (Bad command set) [CMX#11]"}));
  EXPECT_EQ(Run({"-a"}).code, 11) << "a session with a counted error does not run";
}

TEST_F(Engine, NestedSessionFromInsideTheSecondary) {
  std::string script = Path("run.cmx");
  // With a model, the builder opens a session on the compiler through the same engine while its
  // own Execute is still running. The base name is the model's file name without folder and
  // extension: /work/m/dev.kx gives dev. In the second row the compiler reports an error, and the
  // outer run returns 100.
  const struct {
    const char* model;
    int code;
    std::vector<Line> tail; // the lines from the builder's summary on
  } cases[] = {
      {"/work/m/dev.kx",
       0,
       {{kInfo, "builder got: 6=/work/m/dev.kx 5=X"},
        {kInfo, "compiler got: ignorecwd=no basename=dev define=_TARVO define=_MODEL_FILE "
                "define=X include=include source=/work/m/dev.kx"},
        {kInfo, "builder: done"}}},
      {"bad.kx",
       100,
       {{kInfo, "builder got: 6=bad.kx 5=X"},
        {kErr, "bad.kx(1): error: no such thing [MDC#12]"},
        {kInfo, "compiler got: ignorecwd=no basename=bad define=_TARVO define=_MODEL_FILE "
                "define=X include=include source=bad.kx"},
        {kInfo, "builder: failed"}}},
  };
  for (const auto& c : cases) {
    gLines.clear();
    ASSERT_EQ(Open("cmxfake_builder"), 0);
    // Entry -9 names the script in which the engine records the commands of the session.
    EXPECT_EQ(engine_.SetOptionString(-9, script.c_str()), 0);
    CmxResult r = Run({std::string("--model=") + c.model, "-D", "X"});
    EXPECT_EQ(r.code, c.code) << c.model;
    // The whole list is compared, so the nested session adds no line other than the compiler's
    // own, and the order shows that it ran inside the builder.
    EXPECT_EQ(gLines, c.tail) << c.model;
    // The outer session went on after the nested one and wrote its own script.
    std::vector<std::string> lines = FileLines(script);
    ASSERT_GE(lines.size(), 3u);
    // The first three lines are the heading with the time of creation, which differs from run to
    // run.
    lines.erase(lines.begin(), lines.begin() + 3);
    // -D is recorded under its long name. If the run failed, the script ends with a warning
    // command, so that a later replay tells its user that the script may be wrong.
    std::vector<std::string> expected = {std::string("--model=") + c.model, "--define=X"};
    if (c.code == 100)
      expected.push_back("--warning \"The service cmxfake_builder was run on a possibly "
                         "incorrect build script " +
                         script + " [CMX#4002]\"");
    EXPECT_EQ(lines, expected) << c.model;
  }
  // This session is left open on purpose of nothing further: the Unlock in SetUp releases it
  // before the next test.
  EXPECT_EQ(Open("cmxfake_builder"), 0) << "the engine is free again";
}

TEST_F(Engine, ScriptReplayedAsACommandFileGivesTheSameOptions) {
  std::string script = Path("replay.cmx");
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  EXPECT_EQ(engine_.SetOptionFlag(0, true), 0);
  // A hexadecimal value is recorded in hexadecimal, so that it reads back as the same number.
  EXPECT_EQ(engine_.SetOptionNumber(3, -2), 0);
  EXPECT_EQ(engine_.SetOptionFlag(-12, true), 0);
  EXPECT_EQ(engine_.SetOptionFlag(-8, true), 0) << "console is neither counted nor recorded";
  EXPECT_EQ(engine_.SetOptionFlag(-7, true), 0) << "secret: set, but not recorded";
  EXPECT_EQ(
      Run({"--mkscript=" + script, "--level=-0", "-D", "A B", "--code=2a", "--define=C"}).code, 0);
  std::string first = BuilderGot();
  EXPECT_EQ(first, "builder got: 0=yes 3=-2 2=0 5=A B 4=2a 5=C");
  // The builder's line comes first although console mode is on, which would otherwise put the
  // banner before it.
  EXPECT_EQ(gLines.front().second, first) << "silent: no banner in console mode";

  std::vector<std::string> lines = FileLines(script);
  // Two heading lines, an empty one and seven commands make ten. --mkscript, console and the
  // secret command are among those given but not among those recorded.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0],
            "; Corvane CMX Command File \"" + script + "\" for service \"cmxfake_builder\"");
  // The time cannot be known in advance, so only its form is checked: weekday, month, two-digit
  // day, year and time of day.
  EXPECT_TRUE(std::regex_match(lines[1], std::regex("; Created [A-Z][a-z]+day, [A-Z][a-z]+ "
                                                    "[0-9]{2}, [0-9]{4}, [0-9]{2}:[0-9]{2}:"
                                                    "[0-9]{2}")))
      << lines[1];
  // The commands stand in the order in which they were given, entries first. -0 is written back as
  // the number 0, and A B needs no quotes because a command file holds one command per line.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
            (std::vector<std::string>{"", "--verbose=yes", "--mask=0xFFFFFFFE", "--silent=yes",
                                      "--level=0", "--define=A B", "--code=2a", "--define=C"}));

  gLines.clear();
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  // The replay runs in a new session with nothing set through the entries, so an equal result can
  // only come from the script.
  EXPECT_EQ(Run({"-@", script}).code, 0);
  EXPECT_EQ(BuilderGot(), first);
}

TEST_F(Engine, PrintsHelpForOneCommand) {
  // A command can be asked for by its long name, by its short name as in --help=?, or joined on as
  // in /?console. Console can be looked up although the general list does not show it. An unknown
  // name gives a warning at the information level and then the general usage, whose first line
  // also shows required commands and puts an optional argument in brackets.
  const struct {
    const char* secondary;
    std::vector<std::string> words;
    std::vector<std::string> after; // the lines after the banner's three
    size_t count;                   // how many of them to compare
  } cases[] = {
      {"cmxfake_builder", {"/?", "file"}, {"-@ <file> \tInclude a command file (--file)"}, 1},
      {"cmxfake_builder",
       {"--help=?"},
       {"-? <cmd> \tDisplay usage hint for command <cmd> (--help)"},
       1},
      {"cmxfake_builder", {"/?console"}, {"--console No help available"}, 1},
      {"cmxfake_builder",
       {"/?", "strict"},
       {"Warning: No help available for unknown command",
        "\nUsage:  [optional command(s)] argument"},
       2},
      {"cmxfake_compiler", {"/?"}, {"\nUsage:  -b=... [optional command(s)] argument"}, 1},
      {"cmxtest_cmdset", {"/?"}, {"\nUsage:  [optional command(s)] [argument]"}, 1},
  };
  for (const auto& c : cases) {
    gLines.clear();
    ASSERT_EQ(Open(c.secondary), 0);
    EXPECT_EQ(Run(c.words).code, 0);
    std::vector<std::string> info = At(kInfo);
    // Besides its own check, this guards the iterator arithmetic below: three banner lines plus
    // the lines to compare must exist.
    ASSERT_GE(info.size(), 3 + c.count) << c.words[0];
    EXPECT_EQ(info[2], "") << "the banner ends with an empty line";
    EXPECT_EQ(std::vector<std::string>(info.begin() + 3, info.begin() + 3 + c.count), c.after)
        << c.words[0];
  }
  // No version record: the banner fails, is reported, and no help follows.
  gLines.clear();
  ASSERT_EQ(Open("cmxtest_ok"), 0);
  Run({"/?"});
  // The text calls itself a warning but arrives at the error level, and it must be looked for
  // there.
  EXPECT_EQ(At(kErr), (std::vector<std::string>{"Warning: Service cmxtest_ok has invalid "
                                                "VERSIONINFO resource. (File I/O error) "
                                                "[CMX#12]"}));
  EXPECT_TRUE(At(kInfo).empty());
}

TEST_F(Engine, InternalModeNeedsTheInstallationsCode) {
  std::string hive = Write("machine.reg", "Windows Registry Editor Version 5.00\n\n"
                                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora\\Command "
                                          "Engine]\n\"Internal Access Code\"=\"T3ST9CODE\"\n");
  std::string empty = Write("empty.reg", "Windows Registry Editor Version 5.00\n");
  // The code is compared with regard to case, so the same letters in lower case do not open the
  // mode. With no code stored, neither of the two codes tried does.
  const struct {
    const char* hive;
    const char* code;
    bool on;
  } cases[] = {
      {"machine.reg", "T3ST9CODE", true},
      {"machine.reg", "t3st9code", false},
      {"empty.reg", "", false},
      {"empty.reg", "K7X2M9Q4P", false},
  };
  std::string script = Path("internal.cmx");
  // The installation's own hive comes back afterwards, for the tests that run after this one.
  const char* installed = std::getenv("NEXORA_MACHINE_HIVE");
  // Copied at once, because the setenv calls in the loop may invalidate the pointer that getenv
  // returned. Afterwards that pointer is only tested for null.
  const std::string restore = installed ? installed : "";
  for (const auto& c : cases) {
    setenv("NEXORA_MACHINE_HIVE", Path(c.hive).c_str(), 1);
    gLines.clear();
    ASSERT_EQ(Open("cmxfake_builder"), 0);
    // nostop is a command that exists in the internal mode alone, and --answer=6 causes an error
    // that would otherwise keep the builder from running. The mode thus shows twice: nostop is
    // known, and the builder runs in spite of the error.
    Run({"--mkscript=" + script, std::string("--pwd=") + c.code, "--nostop", "--answer=6"});
    bool unknown = false;
    for (const std::string& e : At(kErr))
      unknown = unknown || (e.rfind("\"--nostop\" (Command line, position ", 0) == 0 &&
                            e.find("): Unknown command. [CMX#10]") != std::string::npos);
    EXPECT_EQ(unknown, !c.on) << c.code;
    EXPECT_EQ(BuilderGot() != "", c.on) << "nostop runs the builder despite the error";
    std::string text;
    ASSERT_TRUE(plat::ReadFileText(script, text));
    EXPECT_EQ(text.find("pwd"), std::string::npos) << "the access code is never recorded";
    EXPECT_EQ(text.find("T3ST9CODE"), std::string::npos);
    // The code must not leak through the messages either, for instance in an echo of the command
    // line.
    for (const auto& [level, line] : gLines)
      EXPECT_EQ(line.find("T3ST9CODE"), std::string::npos) << line;
    EXPECT_EQ(text.find("--nostop=yes") != std::string::npos, c.on);
  }
  // A variable that was not set before is removed again rather than set to an empty text, which
  // would be a different state.
  if (installed)
    setenv("NEXORA_MACHINE_HIVE", restore.c_str(), 1);
  else
    unsetenv("NEXORA_MACHINE_HIVE");
}

TEST_F(Engine, WhichWarningUnlockAndConsole) {
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  Run({"--which=cmxfake_compiler", "--warning=mind the gap"});
  std::vector<std::string> info = At(kInfo);
  ASSERT_GE(info.size(), 1u);
  // The folder depends on the installation, so only the file name and the form of the line are
  // fixed.
  EXPECT_TRUE(std::regex_match(info[0], std::regex("cmxfake_compiler: /.*/libcmxfake_compiler\\.so "
                                                   "\\(#1\\)\n")))
      << info[0];
  EXPECT_EQ(At(kErr), (std::vector<std::string>{})) << "which never fails";
  EXPECT_EQ(At(kWarn), (std::vector<std::string>{"Warning: mind the gap [CMX#4004]"}));
  gLines.clear();
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  Run({"--which=cmxtest_notable", "-v"});
  // Only the first line of this run, the answer about cmxtest_notable, is kept. The list is not
  // cleared before the next run, whose first line then follows directly, so the two answers stand
  // side by side as the first two lines.
  gLines.erase(gLines.begin() + 1, gLines.end());
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  Run({"--which=cmxno_such", "-v"});
  info = At(kInfo);
  ASSERT_GE(info.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(info.begin(), info.begin() + 2),
            (std::vector<std::string>{"Not a CMX service: cmxtest_notable\n",
                                      "No such service: cmxno_such\n"}));

  // unlock: the builder is unlocked instead of run.
  gLines.clear();
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  // 1000 is no failure, as the table of codes above shows, so it is the unlock and not a refused
  // command that keeps the builder from running.
  EXPECT_EQ(Run({"--unlock", "--answer=1000"}).code, 0);
  EXPECT_EQ(BuilderGot(), "");

  // console: the banner before the run, and on the first error the banner and the hint.
  gLines.clear();
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  EXPECT_EQ(engine_.SetOptionFlag(-8, true), 0);
  Run({"-v"});
  ASSERT_GE(gLines.size(), 4u);
  EXPECT_EQ(gLines[0], Line(kInfo, "Nexora Test Builder, version 4.00.11, build 3"));
  // The banner takes the first three lines, so the builder's line is the fourth.
  EXPECT_EQ(gLines[3], Line(kInfo, "builder got: 0=yes"));
  gLines.clear();
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  EXPECT_EQ(engine_.SetOptionFlag(-8, true), 0);
  Run({"-@", Path("none.cmx")});
  EXPECT_EQ(gLines.front(), Line(kInfo, "Nexora Test Builder, version 4.00.11, build 3"));
  EXPECT_EQ(gLines.back(), Line(kInfo, "\nTry using '/?' or '/? <cmd>' for help.\n"));
}

TEST_F(Engine, CancelReachesOnlyASecondaryThatIsRunning) {
  std::vector<std::string> boxes;
  // The hook takes the place of the message box, which would otherwise wait for a user. It refers
  // to the local list, so it has to be removed before the test ends.
  plat::SetMessageBoxHook([&](const std::string& text, const std::string&, unsigned) {
    boxes.push_back(text);
    return plat::IDOK;
  });
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  engine_.Cancel();
  EXPECT_TRUE(boxes.empty()) << "nothing runs before Execute";
  // The cancel option makes the builder ask for cancellation during its own run, the one moment at
  // which a request is passed on to it. The box appears exactly once.
  EXPECT_EQ(Run({"--cancel"}).code, 0);
  EXPECT_EQ(BuilderGot(), "builder got: 10=yes");
  EXPECT_EQ(boxes, (std::vector<std::string>{"Cancellation is not supported."}));
  boxes.clear();
  engine_.Cancel();
  EXPECT_TRUE(boxes.empty()) << "nothing runs after Execute";
  plat::SetMessageBoxHook({});
}

TEST_F(Engine, CancelThatTheSecondaryPassesBackEndsThere) {
  plat::SetMessageBoxHook(
      [](const std::string&, const std::string&, unsigned) { return plat::IDOK; });
  ASSERT_EQ(Open("cmxfake_builder"), 0);
  // With relay the builder sends the request back to the engine that delivered it. If the engine
  // passed it on again, the two would call each other without end, so the run is bounded by the
  // helper.
  CmxResult r = RunOrEnd([&] { return Run({"--cancel", "--relay"}); });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(BuilderGot(), "builder got: 10=yes 11=yes");
  plat::SetMessageBoxHook({});
}

TEST_F(Engine, CancelFromAnotherThreadReachesTheRunningSecondary) {
  for (bool relay : {false, true}) {
    gLines.clear();
    ASSERT_EQ(Open("cmxfake_builder"), 0);
    std::atomic<bool> done{false};
    // The thread starts before the run, so its first requests may find nothing running and must
    // have no effect. It repeats them every millisecond because it cannot know when the builder
    // has started, and the builder waits until one arrives.
    std::thread canceller([&] {
      while (!done) {
        engine_.Cancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    std::vector<std::string> words = {"--wait"};
    if (relay)
      words.push_back("--relay");
    CmxResult r = RunOrEnd([&] { return Run(words); });
    // The flag is set only after the run has returned, and the thread is joined before the lines
    // are read, so no request is still under way while they are compared.
    done = true;
    canceller.join();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(At(kInfo).back(), "builder: done");
    // The place of this line is not fixed, because the request comes from another thread at a
    // moment that varies, so it is searched for.
    EXPECT_NE(std::find(gLines.begin(), gLines.end(), Line(kInfo, "builder: cancelled")),
              gLines.end())
        << (relay ? "relayed" : "plain");
  }
}

} // namespace
