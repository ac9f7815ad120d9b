/*
 * Tests the client class that loads a service library by name and forwards calls through that
 * library's table of entries. The services here are small test libraries: a working one, two whose
 * table is unusable and one whose table leaves entries out. Collect gathers a service's messages
 * in gMessages, which is shared by the whole file, so a test that reads it clears it first. Thrown
 * turns an expected exception into a value whose code and text can be compared. The client keeps a
 * lock from a successful Init until Unlock or Execute, and much of the order of calls follows from
 * that.
 */
#include "cmdengine/cmx_client.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cmdengine/cmx_exception.h"

namespace {

std::vector<std::pair<int, std::string>> gMessages;
void Collect(int level, const char* text) {
  gMessages.emplace_back(level, text);
}

// Returns a copy, so the exception can be examined after its handler has ended. When nothing is
// thrown the failure is recorded without stopping the test, and the default exception lets the
// caller's comparisons go on. An exception of another type is not caught here.
template <typename F> CCmxException Thrown(F&& f) {
  try {
    f();
  } catch (CCmxException& e) {
    return e;
  }
  ADD_FAILURE() << "no CCmxException";
  return CCmxException();
}

TEST(CmxClient, RunsAServiceThroughItsTable) {
  CCmxClient client;
  ASSERT_TRUE(client.Attach("cmxtest_ok"));
  EXPECT_EQ(client.Init("/root", Collect, ""), CMX_OK);
  EXPECT_EQ(client.Init("/root", Collect, ""), CMX_LOCKED) << "a second Init without Unlock";
  client.Unlock();
  EXPECT_EQ(client.Init("/root", Collect, ""), CMX_OK) << "open again after Unlock";
  // 1001 is 1000 plus the flag as the service saw it, so the answer shows both that true arrived
  // and that the service's own code comes back unchanged.
  EXPECT_EQ(client.SetOptionFlag(0, true), 1001);
  EXPECT_EQ(client.SetOptionString(1, "text"), CMX_OK);
  EXPECT_EQ(client.SetOptionString(1, ""), CMX_INVALID_VALUE);
  EXPECT_EQ(client.SetOptionNumber(0, 5), CMX_UNAVAILABLE) << "the base answers 7";
  // Cleared here so that the single message expected below can come from Execute alone.
  gMessages.clear();
  char a[] = "one", b[] = "two";
  char* arguments[] = {a, b};
  // The service answers with the argument count and repeats the root given to Init, so code 2 and
  // the message together prove that the root, the count and both words arrived.
  CmxResult r = client.Execute(2, arguments);
  EXPECT_EQ(r.code, 2);
  ASSERT_EQ(gMessages.size(), 1u);
  EXPECT_EQ(gMessages[0],
            std::make_pair(int(CMX_MSG_COMPLETE), std::string("ran in /root with 2 one two")));
  // No Unlock precedes this call, so its success shows that Execute gave up the lock. It takes the
  // lock anew, which is why the next Init is refused.
  EXPECT_EQ(client.Init("/root", Collect, ""), CMX_OK) << "Execute leaves the service unlocked";
  EXPECT_EQ(client.Init("/root", Collect, "other"), CMX_LOCKED);
  client.Unlock();
  EXPECT_EQ(client.Init("/root", Collect, "other"), CMX_UNAVAILABLE)
      << "a secondary name reaches the service";
  client.Unlock();
}

TEST(CmxClient, EveryNonZeroFlagValueArrivesAsTrue) {
  // Through the raw entry, as a caller that is no CCmxClient passes it: the entry must turn
  // every word but 0 into true, whichever bits it holds.
  CCmxClient client("cmxtest_ok");
  ASSERT_TRUE(client.IsAttached());
  // The table points into the loaded library, so it is valid only while client or lib keeps the
  // library loaded; both last until the end of the test.
  plat::DynamicLibrary lib;
  ASSERT_TRUE(lib.Open(client.GetLibraryPath(), nullptr));
  auto* table = static_cast<const CmxInterfaceTable*>(lib.FindOwnSymbol("CmxInterface"));
  ASSERT_NE(table, nullptr);
  // The values catch different ways of narrowing an int to a flag: 2 a comparison with 1, 0x100 a
  // cut to the low byte, which is 0, and INT_MIN a word in which only the top bit is set.
  const struct {
    int value;
    int answer; // 1000 + the flag the service saw
  } cases[] = {{0, 1000}, {1, 1001}, {2, 1001}, {-1, 1001}, {0x100, 1001}, {INT_MIN, 1001}};
  for (const auto& c : cases)
    EXPECT_EQ(table->SetOptionFlag(0, c.value), c.answer) << c.value;
}

TEST(CmxClient, HelpTextIsCopiedAndGivenBack) {
  CCmxClient client("cmxtest_ok");
  std::string text = "unchanged";
  EXPECT_EQ(client.GetHelpText(0, 1, text), CMX_OK);
  EXPECT_EQ(text, "<file> \tInclude a command file");
  const CmxCommandInfo* info = nullptr;
  ASSERT_EQ(client.GetCommand(1, &info), CMX_OK);
  EXPECT_STREQ(info->longName, "string");
  // The preset text shows that a refused request leaves the caller's string alone.
  std::string none = "unchanged";
  EXPECT_NE(client.GetHelpText(1, 0, none), CMX_OK) << "a command without help";
  EXPECT_EQ(none, "unchanged");
  EXPECT_EQ(client.GetCommand(7, &info), CMX_INVALID_COMMAND);
}

TEST(CmxClient, RefusesLibrariesWithoutAUsableTable) {
  // Both libraries can be loaded but offer no table the client accepts. Attach then answers false
  // instead of throwing, and loaded and attached become two different states.
  for (const char* name : {"cmxtest_v0", "cmxtest_notable"}) {
    SCOPED_TRACE(name);
    CCmxClient client;
    EXPECT_FALSE(client.Attach(name));
    EXPECT_TRUE(client.IsLoaded());
    EXPECT_FALSE(client.IsAttached());
    CCmxException e = Thrown([&] { client.Init("/r", Collect, ""); });
    EXPECT_EQ(e.GetCode(), 9);
    EXPECT_EQ(e.GetMessage(), "Primary service is not attached");
    EXPECT_TRUE(client.Attach("cmxtest_ok")) << "another name may still succeed";
  }
}

TEST(CmxClient, LeftOutEntriesAnswerFeatureUnavailable) {
  CCmxClient client("cmxtest_partial");
  ASSERT_TRUE(client.IsAttached());
  ASSERT_EQ(client.Init("/r", Collect, ""), CMX_OK);
  EXPECT_EQ(client.SetOptionFlag(0, true), CMX_UNAVAILABLE);
  EXPECT_EQ(client.SetOptionString(0, "x"), CMX_UNAVAILABLE);
  EXPECT_EQ(client.SetOptionNumber(0, 1), CMX_UNAVAILABLE);
  EXPECT_EQ(client.Execute(0, nullptr).code, CMX_UNAVAILABLE);
  const CmxCommandInfo* info = nullptr;
  EXPECT_EQ(client.GetCommand(0, &info), CMX_UNAVAILABLE);
  EXPECT_EQ(info, nullptr);
  std::string text = "unchanged";
  EXPECT_EQ(client.GetHelpText(0, 1, text), CMX_UNAVAILABLE);
  EXPECT_EQ(text, "unchanged");
  EXPECT_NO_THROW(client.Cancel());
  EXPECT_NO_THROW(client.Unlock());
}

TEST(CmxClient, MissingLibraryThrowsCodeTwoOnOneLine) {
  CCmxClient client;
  CCmxException e = Thrown([&] { client.Attach("no_such_service"); });
  EXPECT_EQ(e.GetCode(), 2);
  // A result of 0 from rfind with start 0 means the text begins with this prefix. What follows it
  // is the system's own reason, so the test asks only that there is one.
  EXPECT_EQ(e.GetMessage().rfind("Fail to load service DLL 'no_such_service': ", 0), 0u);
  EXPECT_GT(e.GetMessage().size(),
            std::string("Fail to load service DLL 'no_such_service': ").size());
  EXPECT_EQ(e.GetMessage().find_first_of("\r\n\t"), std::string::npos);
}

TEST(CmxClient, MisuseThrowsTheSpecifiedCodes) {
  CCmxClient attached("cmxtest_ok");
  CCmxException twice = Thrown([&] { attached.Attach("cmxtest_ok"); });
  EXPECT_EQ(twice.GetCode(), 9);
  EXPECT_EQ(twice.GetMessage(), "Multiple attempts to attach the same client");

  CCmxClient none;
  // The texts are compared exactly, and they differ: SetOptionFlag reports with a capital S, the
  // other entries with code 8 use a small one. Init stands apart with code 9 and its own text.
  struct Case {
    const char* what;
    std::function<void()> call;
    int32_t code;
    const char* message;
  } cases[] = {
      {"Init", [&] { none.Init("", Collect, ""); }, 9, "Primary service is not attached"},
      {"SetOptionFlag", [&] { none.SetOptionFlag(0, true); }, 8, "Service is not initialized"},
      {"SetOptionString", [&] { none.SetOptionString(0, "x"); }, 8, "service is not initialized"},
      {"SetOptionNumber", [&] { none.SetOptionNumber(0, 1); }, 8, "service is not initialized"},
      {"Execute", [&] { none.Execute(0, nullptr); }, 8, "service is not initialized"},
      {"GetCommand", [&] { none.GetCommand(0, nullptr); }, 8, "service is not initialized"},
      {"GetHelpText",
       [&] {
         std::string s;
         none.GetHelpText(0, 0, s);
       },
       8, "service is not initialized"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCmxException e = Thrown(c.call);
    EXPECT_EQ(e.GetCode(), c.code);
    EXPECT_EQ(e.GetMessage(), c.message);
  }
  EXPECT_NO_THROW(none.Cancel());
  EXPECT_NO_THROW(none.Unlock());
}

TEST(CmxClient, CopyOutlivesItsSource) {
  auto source = std::make_unique<CCmxClient>("cmxtest_ok");
  // The copy needs its own hold on the library: if it only borrowed the source's, the reset below
  // would unload the code that Init is about to call.
  CCmxClient copy(*source);
  EXPECT_TRUE(copy.IsAttached());
  EXPECT_EQ(copy.GetLibraryPath(), source->GetLibraryPath());
  source.reset();
  EXPECT_EQ(copy.Init("/r", Collect, ""), CMX_OK);
  copy.Unlock();
  CCmxClient empty;
  CCmxClient emptyCopy(empty);
  EXPECT_FALSE(emptyCopy.IsLoaded());
}

TEST(CmxClient, DetachReleasesTheLibrary) {
  CCmxClient client("cmxtest_ok");
  client.Detach();
  EXPECT_FALSE(client.IsLoaded());
  EXPECT_FALSE(client.IsAttached());
  EXPECT_TRUE(client.Attach("cmxtest_ok")) << "attach again after Detach";
}

} // namespace
