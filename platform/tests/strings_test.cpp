/*
 * Checks the text helpers: formatting a result of over a thousand characters, comparing without
 * regard to ASCII case, and trimming blanks or a given set of characters.
 */
#include "platform/strings.h"

#include <gtest/gtest.h>

namespace {

TEST(Strings, FormatsLongTexts) {
  std::string big(1000, 'x');
  EXPECT_EQ(plat::Format("%s-%d", big.c_str(), 7), big + "-7");
}

TEST(Strings, ComparesWithoutRegardToAsciiCase) {
  EXPECT_EQ(plat::CompareNoCase("Help", "hELP"), 0);
  EXPECT_LT(plat::CompareNoCase("abc", "ABD"), 0);
  EXPECT_GT(plat::CompareNoCase("abcd", "ABC"), 0);
  EXPECT_FALSE(plat::EqualsNoCase("abc", "abcd"));
}

TEST(Strings, Trims) {
  EXPECT_EQ(plat::Trim("  a b \t\r\n"), "a b");
  EXPECT_EQ(plat::Trim("   "), "");
  EXPECT_EQ(plat::TrimLeft("==:x", "=:"), "x");
}

} // namespace
