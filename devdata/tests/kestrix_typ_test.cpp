// The chip-model document: supplements, typed getters, the model keys and link compatibility.
#include "devdata/kestrix_typ.h"

#include <gtest/gtest.h>

#include "devdata/dxv_exception.h"
#include "devdata/tests/test_support.h"

namespace {

using devdata_test::TempFolder;

// Builds a whole document from name and body pairs. The bodies go in as raw XML, so each must be
// well formed on its own, and extra lands between the models and the clocking schemes. The fixed
// scheme with Id 1 matters: an empty last collection would turn the load result from 0 into
// XML_COLLECTION_EMPTY.
std::string Models(std::initializer_list<std::pair<const char*, const char*>> models,
                   const char* extra = "") {
  std::string xml = "<KestrixTyp><KestrixModels>";
  for (auto [name, body] : models)
    xml += std::string("<KestrixModel Name='") + name + "'>" + body + "</KestrixModel>";
  return xml + "</KestrixModels>" + extra +
         "<ClockingSchemes><ClockingScheme Id='1'/></ClockingSchemes></KestrixTyp>";
}

// Keeps the document's order, so one comparison checks both which models were merged and where
// they were put.
std::vector<std::string> Names(const CKestrixTyp4& doc) {
  std::vector<std::string> names;
  for (int i = 0; i < doc.oKestrixModels4.Count(); ++i)
    names.push_back(doc.oKestrixModels4[i]->oName);
  return names;
}

TEST(KestrixTyp, MergesNumberedSupplementsUpToTheFirstMissing) {
  TempFolder tmp;
  std::string main =
      tmp.Write("Kestrix.xml",
                Models({{"A", "<Key>KA</Key><ModelNum>1</ModelNum>"}, {"B", "<Key>KB</Key>"}}));
  // C joins although it shares ModelNum 1 with A, so model numbers need not be unique. The refused
  // "KA" does not end the supplement: D after it is still merged.
  tmp.Write("Kestrix-1.xml", Models({{"C", "<Key>KC</Key><ModelNum>1</ModelNum>"},
                                     {"KA", "<Key>other</Key>"}, // its name is A's key
                                     {"D", "<Key>KD</Key>"}}));
  // There is no Kestrix-2.xml, so the count ends there and E stays out.
  tmp.Write("Kestrix-3.xml", Models({{"E", "<Key>KE</Key>"}}));
  // A supplement has supplements of its own: F comes from Kestrix-1-1.xml and follows D, the last
  // model of Kestrix-1.xml.
  tmp.Write("Kestrix-1-1.xml", Models({{"F", "<Key>KF</Key>"}}));
  CKestrixTyp4 doc;
  EXPECT_EQ(doc.LoadFromFile(main.c_str()), 0);
  EXPECT_EQ(Names(doc), (std::vector<std::string>{"A", "B", "C", "D", "F"}));
  // Merged models count as a change, because the document in memory now holds more than its main
  // file.
  EXPECT_TRUE(doc.GetModified());
  EXPECT_EQ(doc.oKestrixModels4.Find("KC")->oModelNum, "1");
  // An upper-case extension looks for the supplements with the lower-case one.
  std::string upper = tmp.Write("Chips.XML", Models({{"A", "<Key>KA</Key>"}}));
  tmp.Write("Chips-1.xml", Models({{"Z", "<Key>KZ</Key>"}}));
  CKestrixTyp4 other;
  EXPECT_EQ(other.LoadFromFile(upper.c_str()), 0);
  EXPECT_EQ(Names(other), (std::vector<std::string>{"A", "Z"}));
}

TEST(KestrixTyp, FailingMainFileStopsAndFailingSupplementAddsNothing) {
  TempFolder tmp;
  CKestrixTyp4 doc;
  EXPECT_EQ(doc.LoadFromFile((tmp / "none.xml").c_str()), XML_E_FILE_NOT_FOUND);
  std::string main = tmp.Write("K.xml", Models({{"A", "<Key>KA</Key>"}}));
  tmp.Write("K-1.xml", "<KestrixTyp><broken");
  EXPECT_EQ(doc.LoadFromFile(main.c_str()), XML_E_PARSE); // the last supplement's result
  // A failure code does not mean an empty document here: the model of the main file stays loaded.
  EXPECT_EQ(Names(doc), (std::vector<std::string>{"A"}));
  // An empty ClockingSchemes collection is the document's last member.
  std::string empty = tmp.Write("E.xml", "<KestrixTyp><KestrixModels><KestrixModel Name='A'/>"
                                         "</KestrixModels><ClockingSchemes/></KestrixTyp>");
  EXPECT_EQ(doc.LoadFromFile(empty.c_str()), XML_COLLECTION_EMPTY);
}

TEST(KestrixModel4, TypedGettersReadBaseZeroNumbers) {
  CKestrixModel4 model;
  // Nothing was loaded, so these numbers are read from the default texts of the fields.
  EXPECT_EQ(model.InstructionSet(), 1);
  EXPECT_EQ(model.ClockingScheme(), 1);
  EXPECT_EQ(model.Family(), 7700);
  EXPECT_THROW(model.CapacityModel(), CDXVException); // "Unassigned"
  struct Case {
    const char* text;
    // The prefix picks the base as in C: 0x1E24 is 4096 + 3584 + 32 + 4 = 7716, and 017 is octal,
    // 8 + 7 = 15. An empty text reads as 0 instead of throwing.
    int family;
  } cases[] = {{"0x1E24", 7716}, {"017", 15}, {"", 0}, {"7900", 7900}};
  for (const Case& c : cases) {
    model.oFamily = c.text;
    EXPECT_EQ(model.Family(), c.family) << c.text;
  }
  // One trailing letter refuses the whole text; the leading 77 is not taken as a result. The
  // message quotes the offending text, which is why the exception is caught and not just expected.
  model.oFamily = "77a";
  try {
    model.Family();
    FAIL();
  } catch (CDXVException& e) {
    EXPECT_EQ(e.GetText(), "Unexpected non-numeric value found in XML data (77a) [DXV#101]");
  }
  model.oCapacityModel = "2";
  EXPECT_EQ(model.CapacityModel(), CKestrixModel4::capacityModel{2});
  CNVMemoryType nv("3", "Flash");
  EXPECT_EQ(nv.DriverKey(), 3);
  EXPECT_EQ(nv.oFlashSectorSizes, "0");
  EXPECT_EQ(nv.oEEWriteTimeRequired, "FALSE");
  EXPECT_EQ(nv.FlashDriverID(), 0);
  EXPECT_EQ(model.NVMemoryTypes().Add("3", "Flash")->oName, "Flash");
  // The first argument repeats the "3" added just before, and the result is null, so a caller has
  // to test the pointer before using it.
  EXPECT_EQ(model.NVMemoryTypes().Add("3"), nullptr);
}

TEST(KestrixModels, AddRefusesNamesEqualToAKey) {
  CKestrixModels4 models;
  CKestrixModel4* a = models.Add("A");
  ASSERT_NE(a, nullptr);
  // The key is set after the model was added, and the next Add already respects it: the comparison
  // uses the keys as they are at that moment.
  a->oKey = "KA";
  EXPECT_EQ(models.Add("KA"), nullptr);
  EXPECT_NE(models.Add("A"), nullptr); // the duplicate test looks at keys, not names
  EXPECT_EQ(models.Add(""), nullptr);
  // Two models are named "A" by now; the search by name returns the earlier one.
  EXPECT_EQ(models.FindByName("A"), a);
  EXPECT_EQ(models.Find("KA"), a);
  EXPECT_EQ(models.FindByName("a"), nullptr);
}

// isLinkCompatible takes only two numbers and finds the document itself, so the fixture steers it
// through the registry: the chip file goes to Types/Kestrix.xml below the temporary folder, and a
// machine hive names that folder as the root.
class LinkCompatible : public ::testing::Test {
protected:
  void Use(const std::string& links) {
    tmp_.Write("Types/Kestrix.xml", Models({{"A", "<Key>KA</Key>"}}, links.c_str()));
    devdata_test::UseHives(tmp_,
                           "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\"
                           "Nexora]\n\"Nexora Path\"=\"" +
                               tmp_.Path().string() + "\"\n",
                           "");
  }
  // The hive variables and the macro table belong to the whole process, so they must be put back
  // before another test runs.
  void TearDown() override { devdata_test::ResetMacros(); }
  TempFolder tmp_;
};

TEST_F(LinkCompatible, ListIsSplitWithoutTrimming) {
  // The list splits at semicolon, comma and line end into "2", " 3", "4" and "5". The blank stays
  // in " 3", so the pair 1 and 3 does not match.
  Use("<LinkCompatibleModels><LinkCompatibleModel Name='1'><LinkCompatibleList>2; 3,4\n5"
      "</LinkCompatibleList></LinkCompatibleModel></LinkCompatibleModels>");
  // The relation has a direction: 1 lists 2, but 2 has no entry and so does not accept 1. Equal
  // numbers are compatible without an entry, as 9 and 9 show.
  struct Case {
    int a, b;
    bool compatible;
  } cases[] = {{1, 2, true},  {1, 3, false}, {1, 4, true}, {1, 5, true},
               {2, 1, false}, {1, 6, false}, {9, 9, true}};
  for (const Case& c : cases)
    EXPECT_EQ(isLinkCompatible(c.a, c.b), c.compatible) << c.a << c.b;
}

TEST_F(LinkCompatible, MissingDocumentIsNotCompatible) {
  // Points the root at a folder without a document. Different numbers are then refused, while
  // equal ones still pass.
  devdata_test::UseHives(tmp_,
                         "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\"
                         "Nexora]\n\"Nexora Path\"=\"/nonexistent\"\n",
                         "");
  EXPECT_FALSE(isLinkCompatible(1, 2));
  EXPECT_TRUE(isLinkCompatible(2, 2));
}

} // namespace
