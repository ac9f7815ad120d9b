// The DOM helpers and the number conversions.
#include "devdata/xml_node.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a freshly parsed tree, since some of them write to it and would disturb the
// others.
class XmlNodeTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A failed parse here is fatal, so the test body does not run on an empty tree.
    ASSERT_TRUE(doc_.load_string("<r><a><b>deep</b></a><b>second</b><c/><m>1<n>2</n>3</m>"
                                 "<d e=\"\" f=\"v\"/></r>"));
    root_ = doc_.document_element();
  }
  pugi::xml_document doc_;
  // A handle into doc_, valid as long as doc_ keeps its tree.
  pugi::xml_node root_;
};

TEST_F(XmlNodeTest, ElementValueIsTheFirstMatchAtAnyDepthWithAllDescendantText) {
  std::string out = "stale";
  // Document order decides: the "b" nested in "a" comes before the direct child "second".
  EXPECT_TRUE(getElementValue(root_, "b", out));
  EXPECT_EQ(out, "deep");
  // The text around and inside "n" is joined in order: 1, 2 and 3 give "123".
  EXPECT_TRUE(getElementValue(root_, "m", out));
  EXPECT_EQ(out, "123");
  EXPECT_TRUE(getElementValue(root_, "c", out));
  EXPECT_EQ(out, "");
  out = "stale";
  EXPECT_FALSE(getElementValue(root_, "zz", out));
  EXPECT_EQ(out, "");
  // The search stays below the given element; "c" is empty, although "b" exists elsewhere.
  EXPECT_FALSE(getElementValue(root_.child("c"), "b", out));
  EXPECT_EQ(getElementByName(root_, "n").parent(), root_.child("m"));
  // The starting element itself is not a candidate.
  EXPECT_FALSE(getElementByName(root_, "r"));
}

TEST_F(XmlNodeTest, AttributePresentButEmptyDiffersFromMissing) {
  pugi::xml_node d = getElementByName(root_, "d");
  std::string out = "stale";
  EXPECT_TRUE(getAttributeValue(d, "e", out));
  EXPECT_EQ(out, "");
  out = "stale";
  EXPECT_FALSE(getAttributeValue(d, "g", out));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(setAttributeValue(d, "f", "w"));
  // Setting a missing attribute creates it.
  EXPECT_TRUE(setAttributeValue(d, "g", "new"));
  EXPECT_STREQ(d.attribute("f").value(), "w");
  EXPECT_STREQ(d.attribute("g").value(), "new");
}

TEST_F(XmlNodeTest, SetElementValueReplacesTheWholeText) {
  EXPECT_TRUE(setElementValue(root_, "m", "x"));
  std::string out;
  getElementValue(root_, "m", out);
  EXPECT_EQ(out, "x");
  EXPECT_FALSE(setElementValue(root_, "zz", "x"));
}

TEST_F(XmlNodeTest, InsertTabsAppendsOneLineBreakAndTabs) {
  pugi::xml_node c = root_.child("c");
  insertTabs(c, 2);
  insertTabs(c, 0);
  appendNewline(c);
  std::vector<std::string> texts;
  for (pugi::xml_node n : c.children()) {
    EXPECT_EQ(n.type(), pugi::node_pcdata);
    texts.push_back(n.value());
  }
  // Successive calls leave separate text nodes instead of merging them, and zero tabs still gives
  // the line break.
  EXPECT_EQ(texts, (std::vector<std::string>{"\n\t\t", "\n", "\n"}));
}

TEST(XmlConversions, ConvertBetweenDecimalAndHexadecimal) {
  EXPECT_EQ(IntToCString(-12), "-12");
  EXPECT_EQ(IntToHexStr(255), "0xFF");
  // Negative numbers show their 32-bit two's complement pattern.
  EXPECT_EQ(IntToHexStr(-1), "0xFFFFFFFF");
  // Two digits are the minimum width, not a limit: 5 is padded, 300 keeps its three digits.
  EXPECT_EQ(IntToHexStrNoX(5), "05");
  EXPECT_EQ(IntToHexStrNoX(300), "12C");
  EXPECT_EQ(HexStrToIntStr("FF"), "255");
  EXPECT_EQ(HexStrToIntStr("0xff"), "255");
  // Text without a leading hexadecimal digit converts to zero instead of failing.
  EXPECT_EQ(HexStrToIntStr("zz"), "0");
  EXPECT_EQ(IntStrToHexStr("255"), "0xFF");
  EXPECT_EQ(IntStrToHexStr("x"), "0x0");
}

} // namespace
