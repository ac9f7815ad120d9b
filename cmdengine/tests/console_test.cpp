// The console: the lines its pieces make, the severity words, message tags, the delayed flush
// on the adding thread, and the build log.
#include "cmdengine/console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/module.h"
#include "platform/text_file.h"
#include "platform/thread_queue.h"

namespace {

using Line = std::pair<int, std::string>;

// Guards the captured lines and the thread id, because a console may flush on a worker thread
// while the test looks at them from the main one.
std::mutex gMutex;
std::vector<Line> gLines;
uint64_t gLastThread = 0;

// The sink handed to the consoles. It is a plain function without a context argument, so what it
// receives goes into globals, along with the thread that did the flush.
void Collect(int level, const char* text) {
  std::lock_guard<std::mutex> lock(gMutex);
  gLines.emplace_back(level, text);
  gLastThread = plat::CurrentThreadId();
}

// Returns what has arrived and empties the list, so successive calls see separate batches. The
// clear is needed because a moved-from vector is not guaranteed to be empty.
std::vector<Line> Take() {
  std::lock_guard<std::mutex> lock(gMutex);
  std::vector<Line> out = std::move(gLines);
  gLines.clear();
  return out;
}

class Console : public ::testing::Test {
protected:
  // Drops lines that an earlier test left in the shared list.
  void SetUp() override { Take(); }
};

struct Piece {
  int level;
  const char* text;
};

struct LinesCase {
  const char* name;
  std::vector<Piece> pieces;
  std::vector<Line> atOnce;  // lines out before anything else happens
  std::vector<Line> atClose; // lines the destructor's flush adds
};

// A piece of higher severity first flushes the pending text at its old level; a lower one joins
// the line, which keeps the higher level. The severity word is put in front unless the text
// already has it in some letter case. Tabs fill to the next multiple of eight: "abc" gets five
// blanks, and "12345678", already on a stop, gets eight. A tag with up to three digits completes
// the line at once and adds 0x80 to its level, so 0 arrives as 128.
TEST_F(Console, AssemblesLinesFromPieces) {
  const LinesCase cases[] = {
      {"word already there, pieces merge",
       {{2, "error   "}, {0, "model.kx"}, {0, " 12(  3):"}, {0, "\n"}},
       {{2, "error   model.kx 12(  3):"}},
       {}},
      {"higher severity flushes first",
       {{0, "Compiling"}, {2, "Bad value\n"}},
       {{0, "Compiling"}, {2, "Error: Bad value"}},
       {}},
      {"pending severity stays for a lower piece",
       {{2, "Bad "}, {0, "thing\n"}},
       {{2, "Error: Bad thing"}},
       {}},
      {"tab after three", {{0, "abc\tx\n"}}, {{0, "abc     x"}}, {}},
      {"tab on a stop", {{0, "12345678\tx\n"}}, {{0, "12345678        x"}}, {}},
      {"tab at line start", {{0, "ab\n\tx\n"}}, {{0, "ab"}, {0, "        x"}}, {}},
      {"empty piece", {{0, ""}}, {{0, " "}}, {}},
      {"word in another case", {{1, "Disk warning\n"}}, {{1, "Disk warning"}}, {}},
      {"fatal word", {{3, "disk full\r"}}, {{3, "Fatal problem: disk full"}}, {}},
      {"tag flushes at once", {{0, "text [MDC#45]"}}, {{128, "text [MDC#45]"}}, {}},
      {"no digits is a tag too", {{0, "see [X#]"}}, {{128, "see [X#]"}}, {}},
      {"four digits are no tag", {{0, "text [CMX#4001]"}}, {}, {{0, "text [CMX#4001]"}}},
      {"letter in the number", {{0, "[X#1a]"}}, {}, {{0, "[X#1a]"}}},
      {"no bracket", {{0, "#12]"}}, {}, {{0, "#12]"}}},
      {"a later bracket starts the tag", {{0, "a [b [MDC#12]"}}, {{128, "a [b [MDC#12]"}}, {}},
      {"a tag after one that failed", {{0, "[X#1a] #2 [Y#3]"}}, {{128, "[X#1a] #2 [Y#3]"}}, {}},
      {"a tag only in a line before a break",
       {{0, "a [X#1]\nb c"}},
       {{128, "a [X#1]"}},
       {{0, "b c"}}},
      {"complete level", {{0x80, "done"}}, {{0x80, "done"}}, {}},
      {"lines after a break keep the level",
       {{2, "first\nsecond\n"}, {0x82, "a\nb"}},
       {{2, "Error: first"}, {2, "Error: second"}, {0x82, "Error: a"}, {0x82, "Error: b"}},
       {}},
      {"a break at the end leaves no level behind",
       {{2, "bad\n\n"}, {0, "info\n"}},
       {{2, "Error: bad"}, {0, "info"}},
       {}},
  };
  for (const auto& c : cases) {
    {
      // The inner block ends the console between the two Take calls, which separates lines sent at
      // once from those its destructor flushes.
      CConsole console(Collect);
      for (const auto& p : c.pieces)
        console.Add(p.level, p.text);
      EXPECT_EQ(Take(), c.atOnce) << c.name;
    }
    EXPECT_EQ(Take(), c.atClose) << c.name;
  }
}

// The piece has no line break, no tag and no 0x80 in its level, so just the switched-off buffering
// can send it. The level stays 0.
TEST_F(Console, WithoutBufferingFlushesAtOnce) {
  CConsole console(Collect);
  console.Buffering(false);
  console.Add(0, "part");
  EXPECT_EQ(Take(), (std::vector<Line>{{0, "part"}}));
}

// Pumps the calling thread's queue until a line arrives or a bound passes.
std::vector<Line> PumpUntilLine(std::chrono::milliseconds bound) {
  auto end = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < end) {
    plat::PumpMessages();
    {
      // The lock covers the look at the list and nothing more. Pumping may flush into Collect, and
      // Take locks the same mutex; std::mutex is not recursive, so holding it across either would
      // deadlock.
      std::lock_guard<std::mutex> lock(gMutex);
      if (!gLines.empty())
        break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return Take();
}

// Sixteen ticks of 16 ms make 256 ms of quiet. The first wait of 120 ms stays below that, so
// nothing may come out. Had the second piece not restarted the count, the line would be due about
// 136 ms after it, and the check against the rearmed time would fail.
TEST_F(Console, FlushesAPartialLineAfterSixteenQuietTicks) {
  CConsole console(Collect);
  auto start = std::chrono::steady_clock::now();
  console.Add(0, "Comp");
  plat::PumpMessages();
  EXPECT_TRUE(Take().empty());
  // A piece before the quiet time is over joins the same line and starts the count again.
  EXPECT_TRUE(PumpUntilLine(std::chrono::milliseconds(120)).empty());
  console.Add(0, "iling");
  auto rearmed = std::chrono::steady_clock::now();
  EXPECT_EQ(PumpUntilLine(std::chrono::seconds(10)), (std::vector<Line>{{0, "Compiling"}}));
  auto now = std::chrono::steady_clock::now();
  EXPECT_GE(now - rearmed, std::chrono::milliseconds(16 * 16));
  EXPECT_GE(now - start, std::chrono::milliseconds(120 + 16 * 16));
}

// The delayed flush depends on the adding thread pumping its queue, so the worker has to add and
// pump itself. Joining it before the checks makes its results readable here without a lock.
TEST_F(Console, TimerRunsOnTheThreadThatAddsText) {
  CConsole console(Collect); // made on this thread, fed by another
  uint64_t worker = 0;
  std::vector<Line> seen;
  std::thread t([&] {
    worker = plat::CurrentThreadId();
    console.Add(0, "from the worker");
    seen = PumpUntilLine(std::chrono::seconds(10));
  });
  t.join();
  EXPECT_EQ(seen, (std::vector<Line>{{0, "from the worker"}}));
  EXPECT_EQ(gLastThread, worker) << "flushed on the worker, inside its own pumping";
  console.Add(0, "again");
  EXPECT_EQ(PumpUntilLine(std::chrono::seconds(10)), (std::vector<Line>{{0, "again"}}))
      << "the timer follows the console back to this thread";
  EXPECT_EQ(gLastThread, plat::CurrentThreadId());
}

TEST_F(Console, HandedToAThreadWhileTheOldOneStillPumps) {
  CConsole console(Collect);
  std::atomic<bool> stop{false};
  std::atomic<bool> flushed{false};
  std::thread worker([&] {
    console.Add(0, "from the worker");
    // The worker keeps reading its queue, as a thread with a message loop does, so its timer
    // still fires after the console has moved on to the main thread.
    while (!stop) {
      // Pumps before taking the lock, because the timer's flush calls Collect, which locks the
      // same mutex.
      plat::PumpMessages();
      std::lock_guard<std::mutex> lock(gMutex);
      if (!gLines.empty())
        flushed = true;
    }
  });
  // Waits until the worker's line is out, so that the main thread starts on an empty line and the
  // two texts cannot mix.
  while (!flushed)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(Take(), (std::vector<Line>{{0, "from the worker"}}));
  // The pieces come about 1 ms apart, far less than the 256 ms of quiet a flush needs, so they
  // should gather into one line of fifty. A leftover timer on the worker that still acted on this
  // console could cut the line or deliver it from the wrong thread.
  for (int i = 0; i < 50; ++i) {
    console.Add(0, "x");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(PumpUntilLine(std::chrono::seconds(10)), (std::vector<Line>{{0, std::string(50, 'x')}}))
      << "the line stays whole, flushed on this thread";
  // Set after the check, so the worker goes on pumping the whole time the main thread's line is
  // pending.
  stop = true;
  worker.join();
}

// Constructors and destructors on both threads write the shared pConsole. With 500 rounds each
// they overlap often, and a destroyed console left in the pointer would show up as a value other
// than null at the end.
TEST_F(Console, ConsolesMadeOnTwoThreadsAtOnceLeaveNoneRegistered) {
  auto churn = [] {
    for (int i = 0; i < 500; ++i) {
      CConsole console;
      console.Add(0x80, "");
    }
  };
  std::thread a(churn), b(churn);
  a.join();
  b.join();
  EXPECT_EQ(CConsole::pConsole, nullptr);
}

// The newest console is the registered one, and its destruction sets the pointer to null without
// going back to the older one. The first console still flushes afterwards, so its timer must not
// rely on that pointer.
TEST_F(Console, AnotherConsoleGoingAwayKeepsTheDelayedFlush) {
  CConsole first(Collect);
  {
    CConsole second(Collect);
    EXPECT_EQ(CConsole::pConsole, &second);
  }
  EXPECT_EQ(CConsole::pConsole, nullptr);
  first.Add(0, "still flushed");
  EXPECT_EQ(PumpUntilLine(std::chrono::seconds(10)), (std::vector<Line>{{0, "still flushed"}}));
  auto third = std::make_unique<CConsole>(Collect);
  {
    CConsole fourth(Collect);
    // Destroys the older console while a newer one is registered. A destructor that cleared the
    // pointer without comparing it first would unregister the fourth.
    third.reset();
    EXPECT_EQ(CConsole::pConsole, &fourth) << "a console that is not registered leaves it";
  }
}

// The process id in the folder name keeps test runs that go on at the same time out of each
// other's logs.
std::string TempPath(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / ("cmx_console_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// A file that cannot be opened gives an empty list, which the callers' size assertion catches
// before they index into it.
std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> lines;
  plat::LineReader reader;
  if (!reader.Open(path))
    return lines;
  std::string line;
  while (reader.ReadLine(line))
    lines.push_back(line);
  return lines;
}

TEST_F(Console, WritesTheBuildLogWithItsHeader) {
  std::string path = TempPath("build.log");
  {
    // The log is read after this block, once the console is gone and has finished with the file.
    // Advise comes before the pieces, because text added earlier would not be in the log.
    CConsole console;
    console.Advise(path.c_str());
    console.Add(0, "a\n");
    console.Add(2, "b\n");
  }
  auto lines = FileLines(path);
  // Three header lines, the last of them blank, and the two added ones.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Build log " + path);
  EXPECT_TRUE(std::regex_match(
      lines[1], std::regex("Created (Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), "
                           "(January|February|March|April|May|June|July|August|September|"
                           "October|November|December) [0-9]{2}, [0-9]{4}, at "
                           "[0-9]{2}:[0-9]{2}:[0-9]{2}")))
      << lines[1];
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "a");
  EXPECT_EQ(lines[4], "Error: b");
  std::string raw;
  ASSERT_TRUE(plat::ReadFileText(path, raw));
  EXPECT_EQ(raw.find('\r'), std::string::npos) << "lines end with LF";
}

// The failed open is reported through the console itself, at level 1 with 0x80 added. That bit is
// what sends it at once: the number in its tag has four digits and would not flush the line. The
// console stays usable afterwards.
TEST_F(Console, ReportsALogItCannotOpen) {
  CConsole console(Collect);
  console.Advise("/nonexistent-folder/build.log");
  EXPECT_EQ(Take(), (std::vector<Line>{
                        {0x81, "Warning: Can't open or write to build log file "
                               "/nonexistent-folder/build.log. An existing build log file in "
                               "this location might be out-of-date as a result of this failure "
                               "[CMX#4001]"}}));
  console.Add(0x80, "goes on");
  EXPECT_EQ(Take(), (std::vector<Line>{{0x80, "goes on"}}));
}

// A line added while logging is suspended is dropped from the log, not held back for later.
// Resuming appends to the same file without a second header, hence three header lines plus two.
TEST_F(Console, SuspendedLoggingKeepsWhatWasWritten) {
  std::string path = TempPath("suspend.log");
  {
    CConsole console;
    console.Advise(path.c_str());
    console.Add(0x80, "before");
    console.SuspendLogging();
    console.Add(0x80, "while suspended");
    console.ResumeLogging();
    console.Add(0x80, "after");
  }
  auto lines = FileLines(path);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "before");
  EXPECT_EQ(lines[4], "after");
}

TEST_F(Console, FormatsFromTheCallersStringTable) {
  // Must be in place before the calls that pass a string number, since 5u is looked up in the
  // current module's table.
  plat::ModuleScope scope(nxThisModule()); // as inside the caller's own entry
  CConsole console(Collect);
  console.printf(0x80, 5u, 3, "x");
  console.printf(0x81, "%s and %d", "text", 4);
  console.verbose(0, "shown %d", 1);
  console.trace(0, "hidden");
  // The first flag turns verbose output off and the second turns trace on, the reverse of the
  // state a new console starts in. So the verbose call after this gives no line and the trace call
  // does. Both kinds go out as complete lines: level 1 arrives as 0x81.
  console.Advise(false, true);
  console.verbose(0, 5u, 1, "y");
  console.trace(1, 5u, 2, "z");
  EXPECT_EQ(Take(), (std::vector<Line>{{0x80, "value 3 in x"},
                                       {0x81, "Warning: text and 4"},
                                       {0x80, "shown 1"},
                                       {0x81, "Warning: value 2 in z"}}));
}

} // namespace
