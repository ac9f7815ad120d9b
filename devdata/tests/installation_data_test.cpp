// The installation's data files: each loads with result 0 through its macro, passes xmllint,
// and saves to a file that loads to the same values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "devdata/kestrix_typ.h"
#include "devdata/macro_string.h"
#include "devdata/nexora_ui.h"
#include "devdata/spid_data.h"
#include "devdata/std_xcvr.h"
#include "devdata/tests/test_support.h"
#include "platform/installation.h"
#include "platform/paths.h"

namespace {

using devdata_test::ReadFile;
using devdata_test::TempFolder;

// Checks that the file is well-formed, not that it follows a schema. The messages of xmllint are
// discarded, and the result is also false when the program cannot be run.
bool XmlLintAccepts(const std::string& path) {
  std::string command = std::string(NEXORA_XMLLINT) + " --noout '" + path + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

class InstallationData : public ::testing::Test {
protected:
  // Reset before as well as after, so that a test does not depend on what ran earlier in the same
  // process.
  void SetUp() override { devdata_test::ResetMacros(); }
  void TearDown() override { devdata_test::ResetMacros(); }

  /// Loads the document through its macro, saves it, loads the copy and saves that: both
  /// saved texts must be the same, and xmllint must accept the installed and the saved file.
  template <class Document> void RoundTrip(Document& loaded, const char* macro, const char* file) {
    EXPECT_TRUE(XmlLintAccepts(std::string(NEXORA_INSTALLED_TYPES) + "/" + file)) << file;
    // A failed ASSERT leaves only RoundTrip; the calling test goes on with whatever the document
    // then holds.
    ASSERT_EQ(loaded.LoadFromFile(macro), 0) << macro;
    std::string first = tmp_ / (std::string("first-") + file);
    std::string second = tmp_ / (std::string("second-") + file);
    ASSERT_EQ(loaded.SaveToFile(first.c_str()), 0);
    EXPECT_TRUE(XmlLintAccepts(first)) << first;
    // A fresh object, so that nothing held by the first document can hide a value that the file
    // lost.
    Document again;
    ASSERT_EQ(again.LoadFromFile(first.c_str()), 0);
    ASSERT_EQ(again.SaveToFile(second.c_str()), 0);
    // Two saved files are compared, not the installed one with its copy, since the installed file
    // may be laid out differently from what SaveToFile writes.
    EXPECT_EQ(ReadFile(first), ReadFile(second));
    // Saving and loading must keep the creation date and not put in a new one.
    EXPECT_EQ(again.oContents.oCreationDate, loaded.oContents.oCreationDate);
  }

  TempFolder tmp_;
};

TEST_F(InstallationData, TransceiverDocument) {
  CStdXcvr3 doc;
  RoundTrip(doc, "$StdXcvrTyp$", "StdXcvr.xml");
  EXPECT_EQ(doc.oContents.oFileDescription, "Standard Transceivers file");
  EXPECT_EQ(doc.oContents.oFormat, "1");
  EXPECT_EQ(doc.oContents.oContent, "1");
  // The id and the channel number are separate: PL-20A and PL-20A-LOW share channel 15 but have
  // the ids 20 and 21.
  struct Named {
    const char* name;
    int channel;
    int id;
  } named[] = {{"TP/FT-10", 4, 7},    {"PL-20A", 15, 20},     {"PL-20A-LOW", 15, 21},
               {"PL-20C", 16, 8},     {"PL-20C-LOW", 16, 18}, {"PL-20N", 17, 9},
               {"PL-20N-LOW", 17, 19}};
  for (const Named& n : named) {
    CTransceiver3* x = doc.oTransceivers3.Find(n.name);
    ASSERT_NE(x, nullptr) << n.name;
    EXPECT_EQ(static_cast<int>(x->oChannelTypeNumber), n.channel) << n.name;
    // FindByID returns the first match, so getting the same object back also shows that no earlier
    // transceiver uses this id.
    EXPECT_EQ(doc.oTransceivers3.FindByID(n.id), x) << n.name;
    // Every value the builders read is a plain decimal number.
    for (const CXMLElement* e :
         {&x->oTiming.oRcv_start_delay, &x->oTiming.oPacket_qual, &x->oChannel.oComm_rate,
          &x->oChannel.oMin_clockID, &x->oChannel.oAvg_pkt_size, &x->oModeSpec2.oChan_bit_rate,
          &x->oModeSpec2.oAllow_node_override})
      EXPECT_EQ(e->find_first_not_of("0123456789"), std::string::npos) << n.name << *e;
    // Only oModeSpec2 is stored in a version 3 document; oModeSpec has to follow it after a load.
    EXPECT_EQ(x->oModeSpec.oChan_bit_rate, x->oModeSpec2.oChan_bit_rate);
    // The digits are held in upper case, so an "0x" left in place would show up as an "X".
    EXPECT_EQ(x->oModeSpec2.oXcvr_gp_data.find('X'), std::string::npos);
  }
}

TEST_F(InstallationData, ChipModelDocumentWithItsSupplement) {
  CKestrixTyp4 doc;
  RoundTrip(doc, "$StdKestrixTyp$", "Kestrix.xml");
  // RoundTrip checks only the main file, so the supplement is checked here.
  EXPECT_TRUE(XmlLintAccepts(std::string(NEXORA_INSTALLED_TYPES) + "/Kestrix-1.xml"));
  EXPECT_EQ(doc.oContents.oMajorVersion, "1");
  EXPECT_EQ(doc.oContents.oMinorVersion, "1");
  ASSERT_NE(doc.oKestrixModels4.FindByName("KX 7900"), nullptr); // from the supplement
  EXPECT_EQ(doc.oKestrixModels4.FindByName("KX 7900")->Family(), 7900);
  // A model number need not be unique, as the supplement can bring a model with the same one. The
  // loop stops at the first match, which makes the order of loading visible.
  CKestrixModel4* first36 = nullptr;
  for (int i = 0; i < doc.oKestrixModels4.Count() && !first36; ++i)
    if (static_cast<int>(doc.oKestrixModels4[i]->oModelNum) == 36)
      first36 = doc.oKestrixModels4[i];
  ASSERT_NE(first36, nullptr);
  EXPECT_EQ(first36->oName, "KX 7702"); // the standard model comes before the supplement's
  // Follows the path from a model to its clock settings: the model gives the number of a scheme,
  // and the scheme turns the displayed clock and multiplier into their encodings.
  CClockingScheme* scheme = doc.oClockingSchemes.Find(first36->ClockingScheme());
  ASSERT_NE(scheme, nullptr);
  CClock* clock = nullptr;
  CMultiplier* multiplier = nullptr;
  EXPECT_TRUE(scheme->FindByDisplay("20 MHz", "1/2", &clock, &multiplier));
  EXPECT_EQ(clock->oEncoding, "6");
  EXPECT_EQ(multiplier->Cpu(), 6);
  // A search for an absent number passes every scheme and converts its Id, so a null result
  // without an exception also shows that every Id is numeric.
  EXPECT_EQ(doc.oClockingSchemes.Find(9), nullptr); // supplements add models only

  // Each memory type holds the values of its own tags, as the installed file gives them.
  CKestrixModel4* model = doc.oKestrixModels4.FindByName("KX 7704");
  ASSERT_NE(model, nullptr);
  CNVMemoryTypes& types = model->NVMemoryTypes();
  ASSERT_EQ(types.Count(), 2);
  // The values differ between the two types wherever possible, so a member filled from the wrong
  // tag is noticed. For Flash the driver is 2 although its key is 1.
  const struct {
    const char *key, *name, *sectors;
    bool writeTime;
    const char *description, *symbol;
    int driver;
  } expected[] = {{"0", "EEPROM", "0", true, "On-chip EEPROM", "NV_EEPROM", 0},
                  {"1", "Flash", "512;4096", false, "On-chip flash", "NV_FLASH", 2}};
  for (int i = 0; i < 2; ++i) {
    const CNVMemoryType* t = types[i];
    const auto& e = expected[i];
    EXPECT_EQ(t->Key(), e.key);
    // The index serves as the expected key: the two types stand in the order of their keys 0 and
    // 1.
    EXPECT_EQ(t->DriverKey(), i);
    EXPECT_STREQ(t->Name(), e.name);
    EXPECT_EQ(t->oFlashSectorSizes, e.sectors);
    EXPECT_EQ(static_cast<bool>(t->oEEWriteTimeRequired), e.writeTime) << e.name;
    EXPECT_STREQ(t->Description(), e.description);
    EXPECT_STREQ(t->Symbol(), e.symbol);
    EXPECT_EQ(t->FlashDriverID(), e.driver);
  }
}

TEST_F(InstallationData, ProgramIdDocument) {
  CSpidData2 doc;
  RoundTrip(doc, "$StdSpidData$", "spidData.xml");
  EXPECT_GT(doc.oManufacturerIDs2.Count(), 0);
  // A device class is found by two numbers, a channel type below by its text. Channel type 4 has
  // the same name as the transceiver with channel 4 in the transceiver document.
  EXPECT_EQ(doc.oDeviceClasses2.FindByNumber(3, 4)->oName, "Lamp actuator");
  EXPECT_EQ(doc.oChannelTypes2.FindByNumber("4")->oName, "TP/FT-10");
  EXPECT_EQ(doc.oDeviceClasses.Count(), 0); // the version 1 lists stay empty
}

TEST_F(InstallationData, UserInterfaceDocument) {
  CNexoraUI doc;
  RoundTrip(doc, "$StdNexoraUI$", "NexoraUI.xml");
  // The speeds are one text with semicolons between them, so their order and spelling count as
  // well.
  EXPECT_EQ(doc.oUIInfo.oClockSpeeds, "5 MHz;6.5536 MHz;10 MHz;20 MHz;40 MHz");
  EXPECT_EQ(doc.oContents.oFormat, "1");
}

/// The macro table as the tests may read it.
struct MacroTable : CMacroString {
  using CMacroString::GetMacroName;
};

TEST_F(InstallationData, EveryMacroNamesAFolderOrFileOfTheBuiltInstallation) {
  MacroTable table; // fills the table from the build's own machine hive
  // With an empty table the loop below would check nothing and the test would pass.
  ASSERT_GT(MacroTable::GetMacroCount(), 0);
  for (int i = 0; i < MacroTable::GetMacroCount(); ++i) {
    std::string name = MacroTable::GetMacroName(i);
    // The user's own template folder lies outside any installation.
    if (name == "$USERHWTFOLDER$")
      continue;
    std::string path;
    // Stops the test at the first macro that does not expand, since the checks after it need the
    // path.
    ASSERT_TRUE(CMacroString(name.c_str()).Explode(path)) << name;
    // A test for "starts with": rfind with position 0 can match only at the start of the text, so
    // the path must lie under the installation root.
    EXPECT_EQ(path.rfind(plat::DefaultNexoraRoot(), 0), 0u) << name << " names " << path;
    EXPECT_TRUE(std::filesystem::exists(path)) << name << " names " << path;
    // A macro that names a file has to end in ".xml"; everything else must be a folder.
    if (plat::Extension(path) != ".xml") {
      EXPECT_TRUE(std::filesystem::is_directory(path)) << name << " names " << path;
    }
  }
}

// The documents are built but never loaded, so the header values checked here are the ones their
// constructors set.
TEST(NewDocuments, CarryTheirOwnHeaders) {
  struct Case {
    // The base class pointer lets one loop check four document types. The documents are declared
    // before the table and outlive it.
    CXMLTopLevelFolder* doc;
    const char* root;
    const char* major;
    const char* minor;
    const char* format;
    const char* content;
    const char* description;
  };
  CStdXcvr3 xcvr;
  CKestrixTyp4 chips;
  CSpidData2 spid;
  CNexoraUI ui;
  const Case cases[] = {
      {&xcvr, "StdXcvr", "0", "0", "1", "1", "Standard Transceivers file"},
      {&chips, "KestrixTyp", "1", "1", "1", "1", "Empty File Description"},
      {&spid, "SPIDData", "0", "0", "0", "0", "Empty File Description"},
      {&ui, "NexoraUI", "0", "0", "1", "1", "Empty File Description"},
  };
  TempFolder tmp;
  for (const Case& c : cases) {
    const CXMLContents& h = c.doc->oContents;
    EXPECT_EQ(c.doc->GetTag(), c.root);
    EXPECT_EQ(h.oMajorVersion, c.major) << c.root;
    EXPECT_EQ(h.oMinorVersion, c.minor) << c.root;
    EXPECT_EQ(h.oFormat, c.format) << c.root;
    EXPECT_EQ(h.oContent, c.content) << c.root;
    EXPECT_EQ(h.oFileDescription, c.description) << c.root;
    EXPECT_EQ(h.oUpgradeStatus, "0") << c.root;
    // A new document counts as modified although nothing has been changed in it yet.
    EXPECT_TRUE(c.doc->GetModified()) << c.root;
    // Saved and read back as a plain document of the same root, the header stays.
    std::string path = tmp / (std::string(c.root) + ".xml");
    ASSERT_EQ(c.doc->SaveToFile(path.c_str()), 0);
    EXPECT_TRUE(XmlLintAccepts(path));
    std::string text = ReadFile(path);
    // Fixes the line break, the tab and the order of the attributes. The text ends at the opening
    // quote of CreationDate, because the date itself differs from run to run.
    EXPECT_NE(text.find(std::string("<") + c.root + ">\n\t<Contents MajorVersion=\"" + c.major +
                        "\" MinorVersion=\"" + c.minor + "\" CreationDate=\""),
              std::string::npos)
        << text;
  }
}

TEST_F(InstallationData, LinkCompatibilityComesFromTheChipModels) {
  // Compatibility holds in both directions: 37 with 38 and 38 with 37. The number 99 is compatible
  // with 36 in neither sense of a default, it yields false, while two equal numbers yield true.
  struct Case {
    int a, b;
    bool compatible;
  } cases[] = {{36, 37, true},  {36, 38, true},  {37, 38, true},  {38, 37, true},
               {36, 24, false}, {24, 36, false}, {99, 36, false}, {5, 5, true}};
  for (const Case& c : cases)
    EXPECT_EQ(isLinkCompatible(c.a, c.b), c.compatible) << c.a << c.b;
}

} // namespace
