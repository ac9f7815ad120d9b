// The builder's console: lines by kind, the tag rule, the gates and the queue drain; and the
// builders' exception.
#include "builder/service/builder_console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "builder/project/kaw_exception.h"
#include "platform/thread_queue.h"

namespace {

using Line = std::pair<int, std::string>;
// Advise takes a plain function without a context argument, so the lines have to land in a global.
// The fixture's constructor empties it before each test, and loops over cases empty it again.
std::vector<Line> gLines;

void Collect(int level, const char* text) {
  gLines.emplace_back(level, text);
}

class BuilderConsole : public ::testing::Test {
protected:
  BuilderConsole() {
    gLines.clear();
    console.Advise(Collect);
  }
  CBuilderConsole console;
};

TEST_F(BuilderConsole, WritesEachKindAsOneLineAtItsLevel) {
  // Level 2 opens both gates, so the verbose and trace lines below are produced.
  console.SetVerbosity(2);
  console.error(21, "Cannot generate XFB file %s, failure code %d", "out.xfb", 3);
  console.warning(4001, "odd line %d", 7);
  console.info(8001, "hint");
  // A tag is added for a positive code only: 0 here and -2 below give lines without one.
  console.error(0, "no code");
  console.warning(-2, "negative code");
  console.verbose("verbose %s", "line");
  console.trace("trace %d", 1);
  console.info(8005, 47u, "a.kxt"); // a format of the builder's table
  // Info, verbose and trace lines share level 128; warnings come at 129 and errors at 130, and
  // these two also get a word in front.
  const std::vector<Line> expected = {
      {130, "Error: Cannot generate XFB file out.xfb, failure code 3 [WZF#21]"},
      {129, "Warning: odd line 7 [WZF#4001]"},
      {128, "hint [WZF#8001]"},
      {130, "Error: no code"},
      {129, "Warning: negative code"},
      {128, "verbose line"},
      {128, "trace 1"},
      {128, "Read file a.kxt [WZF#8005]"},
  };
  EXPECT_EQ(gLines, expected);
}

TEST_F(BuilderConsole, KeepsATagTheTextAlreadyCarries) {
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"model.kx 12: bad value [MDC#123]", "Error: model.kx 12: bad value [MDC#123]"},
      {"see [note] #3", "Error: see [note] #3 [WZF#7]"},     // '#' after the last ']'
      {"odd ] # [ order", "Error: odd ] # [ order [WZF#7]"}, // '[' after '#'
  };
  for (const auto& c : cases) {
    gLines.clear();
    // The text goes in through %s, so the search for a tag is tested on the formatted line. Code 7
    // makes an added tag easy to tell from a carried one: "[MDC#123]" has its '#' between the
    // brackets and suppresses [WZF#7], the other two do not.
    console.error(7, "%s", c.text);
    ASSERT_EQ(gLines.size(), 1u) << c.text;
    EXPECT_EQ(gLines[0].second, c.line);
  }
}

TEST_F(BuilderConsole, GatesVerboseAndTraceLinesBySetVerbosity) {
  const struct {
    int verbosity;
    size_t lines; // of one verbose and one trace message
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {-1, 2}};
  for (const auto& c : cases) {
    // Starting from 2 makes a refused value visible: after 3 or -1 both lines still appear,
    // whereas 1 lets only the verbose line through.
    console.SetVerbosity(2);
    console.SetVerbosity(c.verbosity); // 3 and -1 leave the gates as they were
    gLines.clear();
    console.verbose("v");
    console.trace(47u, "t");
    EXPECT_EQ(gLines.size(), c.lines) << c.verbosity;
  }
}

TEST_F(BuilderConsole, DrainsTheThreadsQueueAfterEachLine) {
  int fired = 0;
  // The sleep lets the timer fall due, but its callback is expected to run only when the console
  // drains the queue after a line.
  uint32_t timer = plat::SetThreadTimer(1, [&](uint32_t) { ++fired; });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(plat::PostThreadMessage(plat::CurrentThreadId(), 0x401));
  console.info(8001, "a line");
  EXPECT_EQ(fired, 1);
  plat::ThreadMessage left;
  EXPECT_FALSE(plat::PeekMessage(left)) << "the posted message was taken off the queue";

  // A gated message that is not produced leaves the queue alone.
  ASSERT_TRUE(plat::PostThreadMessage(plat::CurrentThreadId(), 0x402));
  console.SetVerbosity(0);
  console.verbose("not shown");
  ASSERT_TRUE(plat::PeekMessage(left));
  EXPECT_EQ(left.message, 0x402u);
  // The callback refers to the local counter, so the timer must be gone before the test returns.
  plat::KillThreadTimer(timer);
}

// The number in the tag is not the second constructor argument: 84 gives BVK#63, 5 gives BVK#4 and
// 33 gives BVK#12. A default exception has a tag without a number, yet reports the same origin 18.
TEST(KawException, RendersItsTextWithTheBuildersTag) {
  const struct {
    CKawException e;
    const char* text;
  } cases[] = {
      {CKawException(), "uninitialized [BVK]"},
      {CKawException(kawMalformedUnsigned, 84, "Family", "x7"),
       "Malformed data in 'Family': 'x7' is not a well-formatted unsigned integer [BVK#63]"},
      {CKawException(kawUninitialized, 5), "An uninitialized property has been queried [BVK#4]"},
      // The 32-bit result code prints as eight digits.
      {CKawException(kawXcvrDatabase, 33, 0x80040005u),
       "Cannot access standard transceiver database (stdxcvr.xml), result code 80040005 "
       "[BVK#12]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.e.GetText(), c.text);
    EXPECT_EQ(c.e.GetOrigin(), 18);
  }
}

} // namespace
