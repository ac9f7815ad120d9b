/*
 * Checks who answers a message box: without a hook it is the default button, with the text going
 * to standard error behind its caption, and with a hook it is the hook's return value.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBox, DefaultAnswersWithTheDefaultButton) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(plat::MessageBox("text", "caption", plat::MB_YESNO), plat::IDYES);
  EXPECT_EQ(plat::MessageBox("t", "", plat::MB_YESNO | plat::MB_DEFBUTTON2), plat::IDNO);
  EXPECT_EQ(plat::MessageBox("t", "", plat::MB_OKCANCEL), plat::IDOK);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("caption: text"), std::string::npos);
}

TEST(MessageBox, InstalledHookAnswers) {
  std::string seen;
  plat::SetMessageBoxHook([&](const std::string& text, const std::string&, unsigned) {
    seen = text;
    return plat::IDCANCEL;
  });
  EXPECT_EQ(plat::MessageBox("question", "", plat::MB_OKCANCEL), plat::IDCANCEL);
  EXPECT_EQ(seen, "question");
  // The hook refers to the local seen, so it must be taken out before this test returns.
  plat::SetMessageBoxHook({});
}

} // namespace
