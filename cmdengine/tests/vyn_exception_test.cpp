/*
 * Checks how an exception's message, origin and code become one line of text, and how that line
 * reaches a buffer, a message box and a catch by the base class. A small subclass opens the
 * protected setters, so a test can fill an exception directly or from a string table. The last
 * test instead takes an exception thrown by another library.
 */
#include "cmdengine/vyn_exception.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/message_box.h"
#include "platform/module.h"

extern "C" void VynThrowerRaise();

namespace {

// The three constructors leave the message unset, store it as given, or format it from a string
// table.
class TestException : public CVynException {
public:
  explicit TestException(int origin) : CVynException(origin) {}
  TestException(int origin, int32_t code, std::string message) : CVynException(origin) {
    SetMessageText(std::move(message));
    SetCode(code);
  }
  TestException(int32_t code, unsigned id, int value, const char* where) : CVynException(13) {
    // SetMessage loads from the current module's strings, so this module has to be the current one
    // during the call.
    plat::ModuleScope scope(nxThisModule());
    SetMessage(code, id, value, where);
  }
};

TEST(VynException, RendersMessageOriginAndCode) {
  struct Case {
    int origin;
    int32_t code;
    const char* text;
  } cases[] = {
      {13, 6, "bad thing [CMX#6]"}, {13, 0, "bad thing [CMX]"}, {16, -3, "bad thing [BTR#-3]"},
      {20, 1, "bad thing [OXQ#1]"}, {-1, 0, "bad thing [OXQ]"}, {0, 0, "bad thing [WRT]"},
      {19, 0, "bad thing [YZN]"},
  };
  for (const Case& c : cases) {
    // Origin 20 is the first past the table, and -1 becomes a huge unsigned number; both fall back
    // to OXQ.
    EXPECT_EQ(TestException(c.origin, c.code, "bad thing").GetText(), c.text);
  }
  EXPECT_STREQ(CVynException::GetOriginName(static_cast<unsigned>(-1)), "OXQ");
}

TEST(VynException, UnsetMessageRendersUninitialized) {
  EXPECT_EQ(TestException(3).GetText(), "uninitialized [DXV]");
}

TEST(VynException, PercentSignInMessageIsShownUnchanged) {
  EXPECT_EQ(TestException(13, 0, "100% done %s %d").GetText(), "100% done %s %d [CMX]");
}

TEST(VynException, SetMessageFormatsTheCurrentModulesString) {
  TestException e(12, 5, 3, "here");
  EXPECT_EQ(e.GetText(), "value 3 in here [CMX#12]");
  EXPECT_EQ(e.GetOrigin(), 13);
  EXPECT_EQ(e.GetCode(), 12);
}

TEST(VynException, GetErrorMessageCutsToTheBuffer) {
  TestException e(13, 0, std::string(300, 'a'));
  char buffer[256];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_TRUE(e.GetErrorMessage(buffer, 255));
  // Of the 255 bytes allowed, one goes to the terminator, which leaves 254 characters of the 300.
  EXPECT_EQ(std::strlen(buffer), 254u);
  EXPECT_EQ(std::string(buffer), std::string(254, 'a'));
  buffer[0] = 'z';
  EXPECT_TRUE(e.GetErrorMessage(buffer, 0));
  EXPECT_EQ(buffer[0], 'z') << "a size of 0 writes nothing";
}

TEST(VynException, ReportErrorShowsTheTextInABoxOfTheGivenStyle) {
  std::string shown;
  unsigned style = 0;
  plat::SetMessageBoxHook([&](const std::string& text, const std::string&, unsigned s) {
    shown = text;
    style = s;
    // IDNO is handed back so that the check below can tell that ReportError returns the box's
    // answer.
    return plat::IDNO;
  });
  TestException e(13, 6, "disk full");
  EXPECT_EQ(e.ReportError(plat::MB_YESNO | plat::MB_ICONERROR, 77), plat::IDNO);
  EXPECT_EQ(shown, "disk full [CMX#6]");
  EXPECT_EQ(style, unsigned(plat::MB_YESNO | plat::MB_ICONERROR));
  // The hook refers to this test's locals, so it must be removed before they go out of scope.
  plat::SetMessageBoxHook({});
}

TEST(VynException, RaisedInAnotherLibraryIsCaughtWholeByTheClassLibraryBase) {
  // The library raises it: its caller catches it by the base, and finds the system's exception
  // behind it, neither cut down to the base nor foreign to this program.
  try {
    VynThrowerRaise();
    FAIL() << "no exception";
  } catch (CException& e) {
    // The cast succeeds only if the whole object arrived and both libraries agree on its type
    // information.
    auto* raised = dynamic_cast<CVynException*>(&e);
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->GetOrigin(), CVynException::kOriginCMX);
    EXPECT_EQ(raised->GetCode(), 12);
    EXPECT_STREQ(e.what(), "raised in a library (File I/O error) [CMX#12]");
  }
}

} // namespace
