// The Brevik interface merge: the .bif completed cell by cell from the micro server's file, the
// standard transceiver, the communication parameters and the server's symbols, and its refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/codegen/ansi_c.h"
#include "builder/common/symbol_table.h"
#include "builder/model/xif_file.h"
#include "builder/project/preferences.h"
#include "builder/project/std_transceiver.h"
#include "builder/tests/project_support.h"
#include "builder/tests/test_support.h"
#include "platform/tests/scratch_folder.h"

namespace {

using builder_test::Bytes;
using builder_test::Cells;
using builder_test::DataPath;
using builder_test::kInterfaceFile;
using builder_test::RecordingConsole;
using builder_test::ScopedMacro;
using builder_test::ThrownText;

constexpr unsigned kServerFile = 22; // string 22, "Brevik Micro Server attributes"

/// Symbols with the mask and both network-management words.
constexpr const char* kAllSymbols = "C000 _const_mask\nC002 _nm_version\nC005 _nm_capabilities\n";

/// 16 communication parameter bytes, 16 to 31.
ByteList CommParameters(int count = 16) {
  ByteList bytes;
  for (int i = 0; i < count; ++i)
    bytes.AddTail(static_cast<uint8_t>(16 + i));
  return bytes;
}

/// A merge of the model A .bif with a server file, on the test transceivers, with the "Distinct"
/// transceiver whose every field has its own number.
class Merge : public ::testing::Test {
protected:
  explicit Merge(const char* serverFile = "brevik/server_4402.xif")
      : server(&console, DataPath(serverFile).c_str(), kServerFile) {
    preferences.SetTransceiver("Distinct");
    generator.SetCommParameters(CommParameters());
    SetSymbols(kAllSymbols);
  }
  void SetSymbols(const std::string& text) {
    symbolPath = folder.Write("server" + std::to_string(++symbolFiles) + ".sym", text);
    symbols.Read(symbolPath.c_str());
  }
  bool Run(int clockCode = 6, int nvCount = 2) {
    return bif.Merge(&generator, server, bf2, &preferences, &transceiver, clockCode, nvCount,
                     &symbols);
  }

  ScopedMacro documents{"$StdXcvrTyp$", DataPath("msdb/StdXcvr.xml")};
  plat_test::ScratchFolder folder;
  RecordingConsole console;
  CPreferences preferences;
  CXifFile server;
  CXifFile bif{&console, DataPath("model_a.bif").c_str(), kInterfaceFile};
  CXifFile bf2{&console, DataPath("model_b.bf2").c_str(), kInterfaceFile};
  AnsiC generator{AnsiCBuild{"Brevik", false}};
  CStdTransceiver transceiver{&console, &preferences, &server};
  CSymbolTable symbols;
  std::string symbolPath;
  int symbolFiles = 0;
};

TEST_F(Merge, FillsEveryCellByItsRule) {
  ASSERT_TRUE(Run(6, 2));
  EXPECT_EQ(bif.major, 4);
  EXPECT_EQ(bif.minor, 2);
  // Row 1 of the .bif: 2 15 0 2 1 3 * * * * 3 11 9 2 4 2 0 2 0 * *; the server's cells are
  // 100 + their number.
  EXPECT_EQ(
      Cells(bif.rows[0]),
      (std::vector<int>{2,   101, 0,   2,   1,   105, 106, 107, 108, 109, 110, 111, 112, 113, 114,
                        6,   0,   117, 118, 119, 120, 121, 2,   123, 124, 125, 126, 127, 128, 129,
                        130, 131, 2,   101, 1,   135, 136, 137, 138, 2,   5,   141, 0}));
  // Row 2: the server's data with the build's clock code, the input clock and cell 13.
  EXPECT_EQ(Cells(bif.rows[1]), (std::vector<int>{200, 6, 202, 203, 204, 205, 206, 207, 208, 209,
                                                  210, 211, 10000000, 213}));
  // Rows 3 to 5: the Distinct transceiver (fields 101 to 125, mode 1: communication type 5)
  // and the parameter bytes 9 to 15 and 2 to 6.
  EXPECT_EQ(Cells(bif.rows[2]), (std::vector<int>{1, 41, 1, 5, 113, 114, 115, 116, 111, 112}));
  EXPECT_EQ(Cells(bif.rows[3]),
            (std::vector<int>{121, 122, 123, 124, 125, 25, 26, 27, 28, 29, 30, 31}));
  EXPECT_EQ(Cells(bif.rows[4]),
            (std::vector<int>{101, 102, 103, 104, 105, 106, 107, 108, 1, 6, 18, 19, 20, 21, 22}));
  // The file records and value bytes are the .bf2's.
  ASSERT_EQ(bif.fileRecords.GetCount(), 3);
  EXPECT_EQ(bif.fileRecords.GetAt(0).name.Get(), "template");
  EXPECT_EQ(Bytes(bif.nvvalBytes), (std::vector<int>{0x00, 0x0A}));
  EXPECT_EQ(console.Take().back().second, "Sucessfully merged external interface data.");
}

TEST_F(Merge, WritesTheAlternateInputClockForTheAlternateFactor) {
  preferences.SetClockFactor(1.31072);
  ASSERT_TRUE(Run(4));
  EXPECT_EQ(bif.rows[1][12].Get(), 13107200);
  EXPECT_EQ(bif.rows[1][1].Get(), 4);
  EXPECT_EQ(bif.rows[4][9].Get(), 4);
}

TEST_F(Merge, TakesTheNetworkManagementWordsFromTheSymbolsWhenAllThreeAreThere) {
  const struct {
    const char* symbols;
    int version, capabilities;
  } cases[] = {
      {kAllSymbols, 2, 5},
      // Without the capabilities the version keeps the mask's bits.
      {"C000 _const_mask\nC002 _nm_version\n", 0xC002, 0},
      // Without the mask nothing more is looked up.
      {"C002 _nm_version\nC005 _nm_capabilities\n", 1, 0},
      {"", 1, 0},
  };
  for (const auto& c : cases) {
    SetSymbols(c.symbols);
    ASSERT_TRUE(Run());
    EXPECT_EQ(bif.rows[0][39].Get(), c.version) << c.symbols;
    EXPECT_EQ(bif.rows[0][40].Get(), c.capabilities) << c.symbols;
  }
}

class MergeWithOlderServer : public Merge {
protected:
  MergeWithOlderServer() : Merge("brevik/server_41.xif") {
    // The server's own transceiver declaration, which a file of this version lacks.
    server.rows[2][0].Set(1);
    server.rows[2][1].Set(41);
  }
};

TEST_F(MergeWithOlderServer, KeepsTheBifsCellsAndGivesDefaultsWhereTheServerHasNone) {
  bif.rows[0][25].Set(77);       // read from the .bif: kept
  bif.rows[0][26].SetDefault(5); // a default only: replaced
  ASSERT_TRUE(Run());
  EXPECT_EQ(bif.minor, 402);
  std::vector<int> cells = Cells(bif.rows[0]);
  ASSERT_EQ(cells.size(), 43u);
  EXPECT_EQ(std::vector<int>(cells.begin() + 23, cells.end()),
            (std::vector<int>{0, 0, 77, 0, 0, 0, 0, 0, 0, 2, 101, 1, 0, 0, 0, 0, 2, 5, 0, 0}));
  // The server's row 2 has no cell 13.
  EXPECT_EQ(bif.rows[1][13].Get(), 0);
}

TEST_F(Merge, IntoItsOwnSecondFileKeepsItsRecords) {
  bif.fileRecords.AddTail(CXifFile::CFileRecord());
  bif.nvvalBytes.AddTail(7);
  ASSERT_TRUE(bif.Merge(&generator, server, bif, &preferences, &transceiver, 6, 2, &symbols));
  EXPECT_EQ(bif.fileRecords.GetCount(), 1);
  EXPECT_EQ(Bytes(bif.nvvalBytes), std::vector<int>{7});
}

TEST_F(Merge, RefusesWhatItCannotMerge) {
  // The parameters are checked first, then the target, then the server's cells.
  CXifFile notABif(&console, DataPath("model_a_tarvo.xif").c_str(), kInterfaceFile);
  generator.SetCommParameters(CommParameters(15));
  EXPECT_EQ(ThrownText([&] {
              notABif.Merge(&generator, server, bf2, &preferences, &transceiver, 6, 2, &symbols);
            }),
            "Malformed communication parameter data. Make sure your stdxcvr.xml file is "
            "up-to-date and valid. [BVK#37]");
  generator.SetCommParameters(CommParameters());
  EXPECT_EQ(ThrownText([&] {
              notABif.Merge(&generator, server, bf2, &preferences, &transceiver, 6, 2, &symbols);
            }),
            "External interface files can only be merged into a BIF file. The specified merge "
            "target " +
                DataPath("model_a_tarvo.xif") + " is not recognized as a BIF file. [BVK#18]");
  CXifFile shortServer;
  shortServer.rows[0][1].Set(15);
  EXPECT_EQ(ThrownText([&] {
              bif.Merge(&generator, shortServer, bf2, &preferences, &transceiver, 6, 2, &symbols);
            }),
            "An uninitialized property has been queried [BVK#4]");
}

} // namespace
