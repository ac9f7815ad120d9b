// The transceiver document: lookups, the user's transceivers and the mode data form.
#include "devdata/std_xcvr.h"

#include <gtest/gtest.h>

#include "devdata/dxv_exception.h"
#include "devdata/tests/test_support.h"

namespace {

using devdata_test::ReadFile;
using devdata_test::TempFolder;

// The bodies go in as raw XML. A name may be empty, which one test uses to have an item refused.
std::string Xcvrs(std::initializer_list<std::pair<const char*, const char*>> items) {
  std::string xml = "<StdXcvr><Transceivers>";
  for (auto [name, body] : items)
    xml += std::string("<Transceiver Name='") + name + "'>" + body + "</Transceiver>";
  return xml + "</Transceivers></StdXcvr>";
}

std::vector<std::string> Names(const CStdXcvr3& doc) {
  std::vector<std::string> names;
  for (int i = 0; i < doc.oTransceivers3.Count(); ++i)
    names.push_back(doc.oTransceivers3[i]->oName);
  return names;
}

TEST(StdXcvr, FindsByCaseSensitiveNameAndFirstId) {
  TempFolder tmp;
  // The ids read as 7, 7 again in hexadecimal, a text that is no number, and 9. Their order in the
  // file is what the searches below depend on.
  std::string path = tmp.Write("StdXcvr.xml", Xcvrs({{"TP/FT-10", "<std_id>7</std_id>"},
                                                     {"Twin", "<std_id>0x7</std_id>"},
                                                     {"Bad", "<std_id>seven</std_id>"},
                                                     {"Late", "<std_id>9</std_id>"}}));
  CStdXcvr3 doc;
  ASSERT_EQ(doc.LoadFromFile(path.c_str()), 0);
  // The search reads the ids in order and stops at the first match, so it returns before it meets
  // "Twin" or the unreadable "seven".
  EXPECT_EQ(doc.oTransceivers3.FindByID(7)->oName, "TP/FT-10");
  EXPECT_EQ(doc.oTransceivers3.Find("tp/ft-10"), nullptr);
  EXPECT_THROW(doc.oTransceivers3.FindByID(9), CDXVException); // "seven" comes first
  EXPECT_EQ(doc.oTransceivers3.Add("Twin"), nullptr);
  EXPECT_EQ(doc.oTransceivers3.Add(""), nullptr);
}

TEST(StdXcvr, UserTransceiversJoinWhenNameAndIdAreNew) {
  TempFolder tmp;
  std::string path = tmp.Write("Types/StdXcvr.xml",
                               Xcvrs({{"A", "<std_id>1</std_id>"}, {"B", "<std_id>2</std_id>"}}));
  // The user file sits beside the standard one under a fixed name. "A" is turned down although its
  // id 5 is new, and "Clash" although its name is new; the other two are appended in their order.
  tmp.Write("Types/UserXcvr.xml",
            Xcvrs({{"A", "<std_id>5</std_id>"},     // name present
                   {"Clash", "<std_id>2</std_id>"}, // id present
                   {"Mine", "<std_id>6</std_id><Channel><comm_rate>99</comm_rate></Channel>"},
                   {"Yours", "<std_id>7</std_id>"}}));
  CStdXcvr3 doc;
  EXPECT_EQ(doc.LoadFromFile(path.c_str()), 0);
  EXPECT_EQ(Names(doc), (std::vector<std::string>{"A", "B", "Mine", "Yours"}));
  // The joined transceiver brings its nested folders along, not just its name and id.
  EXPECT_EQ(doc.oTransceivers3.Find("Mine")->oChannel.oComm_rate, "99");
  // The standard entry wins: its id remains 1 and is not replaced by the user's 5.
  EXPECT_EQ(doc.oTransceivers3.Find("A")->oStd_id, "1");
  EXPECT_TRUE(doc.GetModified());
  // The user file alone, loaded by its own name, merges nothing into itself.
  CStdXcvr3 user;
  // All four entries are there, including the two that a merge into the standard file turned down.
  EXPECT_EQ(user.LoadFromFile((tmp / "Types/UserXcvr.xml").c_str()), 0);
  EXPECT_EQ(user.oTransceivers3.Count(), 4);
  // Without the standard file the user's transceivers load alone with success.
  std::filesystem::remove(path);
  CStdXcvr3 onlyUser;
  // The user file is still in place, so the result is 0 and not XML_E_FILE_NOT_FOUND. A caller
  // cannot conclude from success that the standard file exists.
  EXPECT_EQ(onlyUser.LoadFromFile(path.c_str()), 0);
  EXPECT_EQ(onlyUser.oTransceivers3.Count(), 4);
  // A malformed user file: its failure, with the standard transceivers loaded.
  tmp.Write("Types/StdXcvr.xml", Xcvrs({{"A", "<std_id>1</std_id>"}}));
  // The root element is never closed, so the user file fails to parse while the standard file,
  // written again just above, is fine.
  tmp.Write("Types/UserXcvr.xml", "<StdXcvr><Transceivers>");
  CStdXcvr3 broken;
  EXPECT_EQ(broken.LoadFromFile(path.c_str()), XML_E_PARSE);
  EXPECT_EQ(Names(broken), (std::vector<std::string>{"A"}));
}

TEST(StdXcvr, UserFileIsFoundAndKnownInAnyLetterCase) {
  TempFolder tmp;
  std::string path = tmp.Write("StdXcvr.xml", Xcvrs({{"A", "<std_id>1</std_id>"}}));
  // The name differs from "UserXcvr.xml" in every part that has letter case. It has to be found
  // beside the standard file, and also be recognised when it is the file being loaded.
  std::string user = tmp.Write("USERXCVR.XML", Xcvrs({{"U", "<std_id>2</std_id>"}}));
  CStdXcvr3 doc;
  EXPECT_EQ(doc.LoadFromFile(path.c_str()), 0);
  EXPECT_EQ(Names(doc), (std::vector<std::string>{"A", "U"}));
  CStdXcvr3 alone;
  EXPECT_EQ(alone.LoadFromFile(user.c_str()), 0);
  EXPECT_EQ(Names(alone), (std::vector<std::string>{"U"}));
}

TEST(StdXcvr, DefaultsAndTheGeneralPurposeDataForm) {
  TempFolder tmp;
  // The same value once with and once without the 0x prefix. Both are kept in memory as "00A1",
  // without prefix and in upper case.
  std::string path = tmp.Write(
      "x.xml", Xcvrs({{"Hex", "<std_id>1</std_id><ModeSpec><xcvr_gp_data>0x00a1</xcvr_gp_data>"
                              "<chan_bit_rate>5400</chan_bit_rate></ModeSpec>"},
                      {"Bare", "<std_id>2</std_id><ModeSpec><xcvr_gp_data>00a1</xcvr_gp_data>"
                               "<standard_threshold>FALSE</standard_threshold></ModeSpec>"}}));
  CStdXcvr3 doc;
  ASSERT_EQ(doc.LoadFromFile(path.c_str()), 0);
  CTransceiver3* hex = doc.oTransceivers3.Find("Hex");
  EXPECT_EQ(hex->oModeSpec2.oXcvr_gp_data, "00A1");
  // One ModeSpec element fills both mode specifications of the transceiver, the older and the
  // newer one.
  EXPECT_EQ(hex->oModeSpec.oXcvr_gp_data, "00A1");
  EXPECT_EQ(hex->oModeSpec.oChan_bit_rate, "5400");
  // The file has no Channel for this transceiver, so the flags show their default, as do the
  // fields checked next.
  EXPECT_EQ(hex->oChannel.oFlags, "0xFFFF");
  EXPECT_EQ(hex->oModeSpec2.oStandard_threshold, "TRUE");
  EXPECT_EQ(hex->oUsesKestrixComPort, "TRUE");
  EXPECT_EQ(hex->oChannelTypeNumber, "0");
  EXPECT_EQ(doc.oTransceivers3.Find("Bare")->oModeSpec2.oXcvr_gp_data, "00A1");
  EXPECT_EQ(doc.oTransceivers3.Find("Bare")->oModeSpec2.oStandard_threshold, "FALSE");
  ASSERT_EQ(doc.SaveToFile((tmp / "saved.xml").c_str()), 0);
  std::string saved = ReadFile(tmp / "saved.xml");
  // The prefix comes back on saving, also for the entry that was read without it.
  EXPECT_NE(saved.find("<xcvr_gp_data>0x00A1</xcvr_gp_data>"), std::string::npos);
  // Only the version 3 mode specification is written: one per transceiver.
  size_t modeSpecs = 0;
  // Counts the opening tags by searching on from one character after the last hit. Two
  // transceivers must give 2; writing both specifications of each would give 4.
  for (size_t at = saved.find("<ModeSpec>"); at != std::string::npos;
       at = saved.find("<ModeSpec>", at + 1))
    ++modeSpecs;
  EXPECT_EQ(modeSpecs, 2u);
  // Saving must not change the object: the prefix is put into the file only.
  EXPECT_EQ(hex->oModeSpec2.oXcvr_gp_data, "00A1"); // memory keeps no prefix
  CStdXcvr3 back;
  ASSERT_EQ(back.LoadFromFile((tmp / "saved.xml").c_str()), 0);
  // The older specification is not in the file as such, yet it is filled again from the one
  // element on loading.
  EXPECT_EQ(back.oTransceivers3.Find("Hex")->oModeSpec.oChan_bit_rate, "5400");
  EXPECT_EQ(back.oTransceivers3.Find("Hex")->oModeSpec2.oXcvr_gp_data, "00A1");
  // The copy must carry both specifications, since either may be read.
  CTransceiver3 copy(*back.oTransceivers3.Find("Bare"));
  EXPECT_EQ(copy.oModeSpec.oXcvr_gp_data, "00A1");
  EXPECT_EQ(copy.oModeSpec2.oStandard_threshold, "FALSE");
}

TEST(StdXcvr, EmptyCollectionIsThePositiveEmptyResult) {
  TempFolder tmp;
  std::string path = tmp.Write("x.xml", "<StdXcvr><Transceivers/></StdXcvr>");
  CStdXcvr3 doc;
  // The file is well formed and has the element, so this result tells "nothing in it" apart from a
  // failure.
  EXPECT_EQ(doc.LoadFromFile(path.c_str()), XML_COLLECTION_EMPTY);
  // An entry with an empty name cannot be kept, which is reported as a refused item and not as an
  // empty collection.
  std::string unnamed = tmp.Write("y.xml", Xcvrs({{"", ""}}));
  EXPECT_EQ(doc.LoadFromFile(unnamed.c_str()), XML_E_ITEM_REFUSED);
}

} // namespace
