// CDXVException: its constructor forms and its text from devdata's own table.
#include "devdata/dxv_exception.h"

#include <gtest/gtest.h>

#include "devdata/xml_persistent.h"
#include "platform/module.h"

namespace {

TEST(DXVException, TypedReadRaisesDevdatasOwnText) {
  // The test program has its own string 101 and makes its module current: the text must still
  // come from devdata's table.
  plat::ModuleScope guard(nxThisModule());
  CXMLElement cpu;
  cpu.Init("Cpu", "abc");
  try {
    (void)static_cast<int>(cpu);
    FAIL() << "no exception";
  } catch (CVynException& e) {
    EXPECT_EQ(e.GetCode(), 101);
    EXPECT_EQ(e.GetOrigin(), 3);
    EXPECT_EQ(e.GetText(), "Unexpected non-numeric value found in XML data (Error accessing XML "
                           "tag: Cpu Value: 'abc') [DXV#101]");
  }
}

TEST(DXVException, RendersEveryConstructorForm) {
  struct Case {
    CDXVException e;
    const char* text;
  } cases[] = {
      {CDXVException(), "uninitialized [DXV]"},
      {CDXVException(5u), "uninitialized [DXV#5]"},
      {CDXVException(132u, "maybe"), "Unrecognized boolean constant 'maybe' [DXV#132]"},
      {CDXVException(7u, 132u, "maybe"), "Unrecognized boolean constant 'maybe' [DXV#7]"},
      {CDXVException(124u), "uninitialized [DXV#124]"},
      {CDXVException(9u, 999u), " [DXV#9]"},
  };
  for (Case& c : cases)
    EXPECT_EQ(c.e.GetText(), c.text);
  EXPECT_STREQ(CDXVException(124u, 124u).what(), "File not found [DXV#124]");
}

} // namespace
