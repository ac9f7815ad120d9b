// The program-ID data and the user-interface data documents.
#include "devdata/spid_data.h"

#include <gtest/gtest.h>

#include "devdata/nexora_ui.h"
#include "devdata/tests/test_support.h"

namespace {

using devdata_test::ReadFile;
using devdata_test::TempFolder;

TEST(SpidData, DeviceClassNumbersParseMajorAndMinor) {
  TempFolder tmp;
  std::string path = tmp.Write(
      "spidData.xml",
      "<SPIDData><DeviceClasses><DeviceClass Name='Dot' Number='3.4'/>"
      "<DeviceClass Name='Plain' Number='5'/><DeviceClass Name='Odd' Number='6.x'/>"
      "<DeviceClass Name='Junk' Number='x'/></DeviceClasses>"
      "<ManufacturerIDs><ManufacturerID Name='M' Number='03'/></ManufacturerIDs>"
      "<DeviceSubClasses/><ChannelTypes><ChannelType Name='TP/FT-10' Number='4'/></ChannelTypes>"
      "</SPIDData>");
  CSpidData2 doc;
  // The result is 0 although DeviceSubClasses is empty, so a zero does not promise that every
  // collection has items.
  ASSERT_EQ(doc.LoadFromFile(path.c_str()), 0);
  // "3.4" gives 3 and 4, and "5" gets minor 0. A part that is not a number also becomes 0: "6.x"
  // is 6 and 0, and "x" is found as 0 and 0.
  struct Case {
    int major, minor;
    const char* name;
  } cases[] = {{3, 4, "Dot"}, {5, 0, "Plain"}, {6, 0, "Odd"}, {0, 0, "Junk"}};
  for (const Case& c : cases) {
    CGVDeviceClass2* found = doc.oDeviceClasses2.FindByNumber(c.major, c.minor);
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ(found->oName, c.name);
  }
  // Both numbers must match; a minor of 0 is no wildcard for class 3.4.
  EXPECT_EQ(doc.oDeviceClasses2.FindByNumber(3, 0), nullptr);
  // Pair numbers compare as text.
  EXPECT_NE(doc.oManufacturerIDs2.FindByNumber("03"), nullptr);
  EXPECT_EQ(doc.oManufacturerIDs2.FindByNumber("3"), nullptr);
  EXPECT_EQ(doc.oChannelTypes2.Find("TP/FT-10")->oNumber, "4");
  // The items of the file went to oDeviceClasses2; the older collection beside it stays empty.
  EXPECT_EQ(doc.oDeviceClasses.Count(), 0);

  // An added class is found by its number only after a save and a load.
  CGVDeviceClass2* added = doc.oDeviceClasses2.Add("New", 9);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->oNumber, "9");
  EXPECT_EQ(doc.oDeviceClasses2.Find("New"), added);
  EXPECT_EQ(doc.oDeviceClasses2.FindByNumber(9, 0), nullptr);
  // The name alone decides about a duplicate: a new number does not help.
  EXPECT_EQ(doc.oDeviceClasses2.Add("New", 10), nullptr);
  ASSERT_EQ(doc.SaveToFile((tmp / "saved.xml").c_str()), 0);
  CSpidData2 back;
  ASSERT_EQ(back.LoadFromFile((tmp / "saved.xml").c_str()), 0);
  EXPECT_EQ(back.oDeviceClasses2.FindByNumber(9, 0)->oName, "New");
  // The number is written back as the original text, with its minor part.
  EXPECT_NE(ReadFile(tmp / "saved.xml").find("<DeviceClass Name=\"Dot\" Number=\"3.4\""),
            std::string::npos);
  // The copy is searched without a load of its own, so the parsed major and minor numbers must
  // have been copied too.
  CSpidData2 copy(back);
  EXPECT_EQ(copy.oDeviceClasses2.FindByNumber(3, 4)->oName, "Dot");
}

TEST(SpidData, PairsAndHexPairs) {
  CXMLPair a("n", "1"), b("n", "1"), c("m", "1");
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  // The values are equal, so the order comes from the names: "m" sorts before "n".
  EXPECT_TRUE(c < a);
  CXMLNameHexPairs hex;
  hex.setTags("List", "Entry", "Name");
  // 171 is 10 * 16 + 11, stored as text with upper-case digits. The search compares that text, so
  // "0xab" finds nothing.
  EXPECT_EQ(hex.Add("x", 171)->oNumber, "0xAB");
  EXPECT_NE(hex.FindByNumber("0xAB"), nullptr);
  EXPECT_EQ(hex.FindByNumber("0xab"), nullptr);
  // The arguments are the tag of the item itself, then those of its name and its number.
  CGVDeviceClass tagged("Custom", "Label", "Code");
  EXPECT_EQ(tagged.GetTag(), "Custom");
  EXPECT_EQ(tagged.oName.GetTag(), "Label");
  EXPECT_EQ(CGVDeviceClass().GetTag(), "Unassigned");
}

TEST(NexoraUI, MissingClockSpeedsAndRepeatedLoads) {
  TempFolder tmp;
  std::string bare = tmp.Write("a.xml", "<NexoraUI><UIInfo/></NexoraUI>");
  CNexoraUI doc;
  EXPECT_EQ(doc.LoadFromFile(bare.c_str()), XML_ELEMENT_NOT_FOUND);
  // The missing element leaves the field at its default.
  EXPECT_EQ(doc.oUIInfo.oClockSpeeds, "Unassigned");
  std::string full = tmp.Write("b.xml", "<NexoraUI><UIInfo><ClockSpeeds>5;10</ClockSpeeds>"
                                        "</UIInfo></NexoraUI>");
  EXPECT_EQ(doc.LoadFromFile(full.c_str()), 0);
  // The second load into the same object must replace the first one's data and not add to it.
  EXPECT_EQ(doc.LoadFromFile(full.c_str()), 0);
  ASSERT_EQ(doc.SaveToFile((tmp / "c.xml").c_str()), 0);
  std::string saved = ReadFile(tmp / "c.xml");
  // The first and the last occurrence are the same, so the repeated load did not produce a second
  // UIInfo.
  EXPECT_EQ(saved.find("<UIInfo>"), saved.rfind("<UIInfo>"));
  EXPECT_NE(saved.find("<ClockSpeeds>5;10</ClockSpeeds>"), std::string::npos);
}

} // namespace
