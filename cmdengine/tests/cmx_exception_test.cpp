/*
 * Checks the one-line text an exception renders: the message, the code's standard text in
 * parentheses, and a tag with the number. An exception made without a code drops both the
 * parentheses and the number, so "plain" gives "plain [CMX]".
 */
#include "cmdengine/cmx_exception.h"

#include <gtest/gtest.h>

namespace {

TEST(CmxException, RendersCodeTextOriginAndCode) {
  EXPECT_EQ(CCmxException(8, "service is not initialized").GetText(),
            "service is not initialized (Client not initialized) [CMX#8]");
  EXPECT_EQ(CCmxException("plain").GetText(), "plain [CMX]");
  EXPECT_EQ(CCmxException().GetText(), "uninitialized [CMX]");
  // 99 and -1 have no text of their own, so both fall back to the unspecified one while the tag
  // keeps the number as given.
  EXPECT_EQ(CCmxException("m", 99).GetText(), "m (Unspecified CMX error) [CMX#99]");
  EXPECT_EQ(CCmxException(-1, "%s", "m").GetText(), "m (Unspecified CMX error) [CMX#-1]");
}

TEST(CmxException, CodeTexts) {
  struct Case {
    int32_t code;
    const char* text;
  } cases[] = {{0, ""},
               {1, "Service is locked"},
               {7, "Feature not available"},
               {9, "The requested action can not be performed in the current context"},
               {12, "File I/O error"},
               {13, "Unspecified CMX error"}};
  for (const Case& c : cases)
    EXPECT_STREQ(CCmxException::GetCodeText(c.code), c.text);
}

TEST(CmxException, LoadsItsTextFromTheConstructingDeliverable) {
  // String 5 of this test's own string table is the format that 4 and "file" fill in.
  CCmxException e(12, CCmxException::StringId{5}, 4, "file");
  EXPECT_EQ(e.GetText(), "value 4 in file (File I/O error) [CMX#12]");
  EXPECT_EQ(CCmxException(CCmxException::StringId{5}, 1, "x").GetText(), "value 1 in x [CMX]");
}

} // namespace
