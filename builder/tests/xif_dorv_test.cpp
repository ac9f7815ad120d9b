// A Dorv device's interface: its fixed rows, the counts of the model, and what the capability
// bits let through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/model/xif_file.h"
#include "builder/project/preferences.h"
#include "builder/tests/test_support.h"

namespace {

using builder_test::Bytes;
using builder_test::Cells;
using builder_test::DataPath;
using builder_test::kInterfaceFile;
using builder_test::Numbers;
using builder_test::RecordingConsole;

class Dorv : public ::testing::Test {
protected:
  // Cell 3 is filled before the creation, and its 5 is the fourth number of the first row expected
  // below.
  Dorv() { bif.rows[0][3].Set(5); }
  std::vector<int> Row1(unsigned capabilities, int nvCount, int bindableTags) {
    // A non-fatal check, since the fatal ones return without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(bif.CreateForDorv(bf2, &preferences, nvCount, bindableTags, capabilities));
    return Cells(bif.rows[0]);
  }

  // The console comes before both files because they are given its address when they are
  // constructed.
  RecordingConsole console;
  CPreferences preferences;
  CXifFile bif{&console, DataPath("model_a.bif").c_str(), kInterfaceFile};
  CXifFile bf2{&console, DataPath("model_b.bf2").c_str(), kInterfaceFile};
};

TEST_F(Dorv, WritesTheFixedRowsWithTheModelsCounts) {
  // The model's counts appear at two places in this row: the 5 variables in cell 22 and the 3
  // bindable tags in cell 34.
  EXPECT_EQ(Row1(0x2, 5, 3), Numbers("2 15 1 5 15 4 4 2 2 4 4 0 0 0 0 3 0 16 0 1 1 64 5 0 1 3 193 "
                                     "0 0 0 0 0 2 15 3 0 0 0 0 2 1 0 0"));
  EXPECT_EQ(bif.major, 4);
  EXPECT_EQ(bif.minor, 402);
  EXPECT_EQ(Cells(bif.rows[1]), Numbers("128 5 128 0 0 0 0 15 5 8 0 10 10000000 1"));
  EXPECT_EQ(Cells(bif.rows[2]), Numbers("1 7 1 1 4 4 4 15 200 0"));
  EXPECT_EQ(Cells(bif.rows[3]), Numbers("78125 0 0 0 0 0 164 0 0 0 0 0"));
  EXPECT_EQ(Cells(bif.rows[4]), Numbers("90 0 240 0 0 0 40 40 0 5 8 5 12 14 15"));
  EXPECT_EQ(console.Take().back().second, "External interface data created (ok)");
}

// With bit 0x2, cell 2 is 1 and cell 4 holds the number of tags but at least 15, so 3 tags give 15
// and 20 give 20. Without the bit both are 0. Cell 34 carries the plain count either way.
TEST_F(Dorv, CarriesMessageTagsOnlyWithTheirBit) {
  const struct {
    unsigned capabilities;
    int bindable, cell2, cell4, cell34;
  } cases[] = {{0x2, 3, 1, 15, 3}, {0x2, 20, 1, 20, 20}, {0x0, 3, 0, 0, 3}, {0x1, 20, 0, 0, 20}};
  for (const auto& c : cases) {
    std::vector<int> row = Row1(c.capabilities, 5, c.bindable);
    // Fatal, because the indexes below go up to 34 and Cells returns a shorter list if a cell is
    // unset.
    ASSERT_EQ(row.size(), 43u);
    EXPECT_EQ(row[2], c.cell2) << c.capabilities << " " << c.bindable;
    EXPECT_EQ(row[4], c.cell4) << c.capabilities << " " << c.bindable;
    EXPECT_EQ(row[34], c.cell34) << c.capabilities << " " << c.bindable;
  }
}

// Cell 22 holds the count: 6000 is cut to 4096, and 4095 passes unchanged.
TEST_F(Dorv, CountsAtMost4096NetworkVariables) {
  EXPECT_EQ(Row1(0, 6000, 0)[22], 4096);
  EXPECT_EQ(Row1(0, 4095, 0)[22], 4095);
}

TEST_F(Dorv, CarriesFileRecordsOnlyWithTheirBitAndValueBytesAlways) {
  Row1(0x0, 5, 0);
  EXPECT_EQ(bif.fileRecords.GetCount(), 0);
  EXPECT_EQ(Bytes(bif.nvvalBytes), (std::vector<int>{0x00, 0x0A}));
  // The second creation on the same model replaces the value bytes. If it appended them, the final
  // comparison would find the pair twice.
  Row1(0x1, 5, 0);
  EXPECT_EQ(bif.fileRecords.GetCount(), 3);
  // Created on its own second file, the model keeps what it has.
  bif.nvvalBytes.AddTail(1);
  // Source and target are one object here, so clearing the target before copying would lose the
  // data. The three records stay even though bit 0x1 is not given.
  ASSERT_TRUE(bif.CreateForDorv(bif, &preferences, 5, 0, 0x0));
  EXPECT_EQ(bif.fileRecords.GetCount(), 3);
  EXPECT_EQ(Bytes(bif.nvvalBytes), (std::vector<int>{0x00, 0x0A, 0x01}));
}

} // namespace
