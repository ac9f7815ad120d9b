// The leaf values: defaults, typed reads, the modified flag, loads and saves.
#include "devdata/xml_persistent.h"

#include <gtest/gtest.h>

#include <sstream>

#include "devdata/dxv_exception.h"

namespace {

int ReadInt(const CXMLPersistent& v) {
  return static_cast<int>(v);
}

TEST(XMLPersistent, InitGivesTagDefaultAndFlag) {
  CXMLElement e;
  EXPECT_EQ(e, "Unassigned");
  EXPECT_EQ(e.GetTag(), "Undefined");
  // For this class an int default of 0 leaves "Unassigned" and a clear flag, while 5 is written as
  // text and sets the flag.
  e.Init("Cpu", 0);
  EXPECT_EQ(e, "Unassigned");
  EXPECT_FALSE(e.GetModified());
  EXPECT_THROW(ReadInt(e), CDXVException);
  e.Init("Cpu", 5);
  EXPECT_EQ(e, "5");
  EXPECT_TRUE(e.GetModified());
  CXMLAttribute a;
  a.Init("Display", "1/2");
  EXPECT_EQ(a, "1/2");
  EXPECT_FALSE(a.GetModified());
  // The cast selects the text overload; a null tag and a null default both become "Unassigned".
  a.Init(nullptr, static_cast<const char*>(nullptr));
  EXPECT_EQ(a.GetTag(), "Unassigned");
  EXPECT_EQ(a, "Unassigned");
}

TEST(XMLPersistent, IntegerReadDetectsTheBaseAndRejectsLeftoverText) {
  // The prefix picks the base, so "010" is octal 8. Leading blanks are skipped, and empty text
  // reads as 0.
  struct Case {
    const char* text;
    int value;
  } good[] = {{"0x1F", 31}, {"0X1f", 31}, {"010", 8}, {" 12", 12}, {"", 0}, {"-7", -7}, {"+3", 3}};
  for (const Case& c : good) {
    CXMLElement e;
    e.Init("Cpu", c.text);
    EXPECT_EQ(ReadInt(e), c.value) << c.text;
  }
  // The whole text must be used up: "12 " fails on its trailing blank, "5MHz" on its unit. A lone
  // blank throws, although empty text does not.
  for (const char* text : {"12 ", "abc", "Unassigned", "1/2", "0x", "5MHz", " "}) {
    CXMLElement e;
    e.Init("Cpu", text);
    EXPECT_THROW(ReadInt(e), CDXVException) << text;
    // A failed read changes neither the text nor the flag.
    EXPECT_EQ(e, text);
    EXPECT_FALSE(e.GetModified());
  }
}

TEST(XMLPersistent, BoolAttributeReadsTrueAndFalseInAnyCase) {
  CXMLBoolAttribute b;
  b.Init("Flag", true);
  EXPECT_EQ(b, "TRUE");
  EXPECT_TRUE(!b); // the same truth value, not its negation
  b = false;
  EXPECT_EQ(b, "FALSE");
  EXPECT_EQ(static_cast<int>(b), 0);
  b = "true";
  EXPECT_EQ(static_cast<int>(b), 1);
  // Assignment takes the text as it comes; the check falls at the read, for both operators.
  b = "Yes";
  EXPECT_THROW((void)static_cast<int>(b), CDXVException);
  EXPECT_THROW((void)!b, CDXVException);
}

TEST(XMLPersistent, HexElementWritesPrefixedUpperCaseDigits) {
  CXMLHexElement h;
  EXPECT_EQ(h, "0xFFFF");
  struct Case {
    int value;
    const char* text;
  } numbers[] = {{0, "0x0"}, {255, "0xFF"}, {-1, "0xFFFFFFFF"}};
  // A number is written without padding, and -1 as its 32-bit pattern.
  for (const Case& c : numbers) {
    h = c.value;
    EXPECT_EQ(h, c.text);
  }
  // The text "0" gains the prefix, whereas "FF" below is stored as given.
  h = "0";
  EXPECT_EQ(h, "0x0");
  h = "FF"; // accepted after the debugger message
  EXPECT_EQ(h, "FF");
  // Zero counts as a value here, unlike in CXMLElement, where the int default 0 leaves
  // "Unassigned".
  h.Init("Flags", 0);
  EXPECT_EQ(h, "0x0");
  h = "0x1F";
  EXPECT_EQ(ReadInt(h), 31);
}

TEST(XMLPersistent, ModifiedFlagFollowsChangedValuesOnly) {
  CXMLAttribute a;
  a.Init("Name", "x");
  a = "y";
  EXPECT_TRUE(a.GetModified());
  // Clearing the flag first shows that assigning an equal text does not set it again.
  a.PutModified(0);
  a = "y";
  EXPECT_FALSE(a.GetModified());
  a = 7;
  EXPECT_EQ(a, "7");
  EXPECT_TRUE(a.GetModified());
  a = "Y"; // texts compare case-sensitively
  a.PutModified(0);
  a = "y";
  EXPECT_TRUE(a.GetModified());
}

// Assignment always brings the value, but takes the tag over only when the source's tag is not
// empty.
TEST(XMLPersistent, CopyKeepsOwnTagWhenTheSourceHasNone) {
  CXMLElement named, unnamed;
  named.Init("Mine", "a");
  unnamed.Init("", "b");
  named = unnamed;
  EXPECT_EQ(named.GetTag(), "Mine");
  EXPECT_EQ(named, "b");
  EXPECT_TRUE(named.GetModified());
  CXMLElement other;
  other.Init("Theirs", "c");
  named = other;
  EXPECT_EQ(named.GetTag(), "Theirs");
}

TEST(XMLPersistent, LoadsFromAttributesAndNestedElements) {
  pugi::xml_document doc;
  // "v" lies two levels below "r", which shows that an element load searches descendants; the
  // attribute is read from "r" itself.
  ASSERT_TRUE(doc.load_string("<r a=\"1\"><x><v>deep</v></x><h>0x00a1</h></r>"));
  pugi::xml_node r = doc.document_element();
  CXMLAttribute a, missing;
  a.Init("a", "0");
  missing.Init("b", "keep");
  EXPECT_EQ(a.Load(r), 0);
  EXPECT_EQ(a, "1");
  EXPECT_FALSE(a.GetModified());
  EXPECT_EQ(missing.Load(r), XML_ATTRIBUTE_NOT_FOUND);
  EXPECT_EQ(missing, "keep");
  CXMLElement v, none;
  v.Init("v", "");
  none.Init("w", "keep");
  EXPECT_EQ(v.Load(r), 0);
  EXPECT_EQ(v, "deep");
  EXPECT_EQ(none.Load(r), XML_ELEMENT_NOT_FOUND);
  EXPECT_EQ(none, "keep");
  CXMLHexElement h;
  h.Init("h", 0);
  // Init is followed by a clear, so the flag found set after Load was set by Load. The text keeps
  // its zeros and lower case.
  h.PutModified(0);
  EXPECT_EQ(h.Load(r), 0);
  EXPECT_EQ(h, "0x00a1");
  EXPECT_TRUE(h.GetModified());
}

TEST(XMLPersistent, SavesElementsOnIndentedLinesAndAttributesInPlace) {
  pugi::xml_document doc;
  pugi::xml_node r = doc.append_child("r");
  CXMLElement e;
  e.Init("Cpu", "12");
  CXMLAttribute a;
  a.Init("Name", "n");
  // An attribute's Save returns the element it wrote to; an element's Save returns the new child.
  EXPECT_EQ(a.Save(r, 1), r);
  pugi::xml_node saved = e.Save(r, 1);
  EXPECT_STREQ(saved.name(), "Cpu");
  std::ostringstream out;
  // Raw format adds no white space of its own, so the break and tabs come from Save: depth 1 gives
  // two tabs.
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
  EXPECT_EQ(out.str(), "<r Name=\"n\">\n\t\t<Cpu>12</Cpu></r>");
}

} // namespace
