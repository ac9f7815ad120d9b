// The three command tables: their rows in the engine's order, the rows' descriptors, and the
// rules of a command set that the engine holds every service to.
#include "builder/service/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A row with id -1 ends each table and is not part of the result. A table without it would be read
// past its end.
std::vector<int> Ids(const CCommands::Row* table) {
  std::vector<int> ids;
  for (const CCommands::Row* row = table; row->id != -1; ++row)
    ids.push_back(row->id);
  return ids;
}

TEST(Commands, EachBuildListsItsRowsInTheEnginesOrder) {
  // The ids are not in numeric order, and comparing vectors checks the position as well as the
  // presence of each row: 1 follows 5 here, and 39 stands between 41 and 42.
  EXPECT_EQ(Ids(CCommands::kTarvoTable),
            (std::vector<int>{2,  3,  4,  5,  1,  6,  7,  8,  9,  10, 11, 12, 20, 21, 22, 26,
                              27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 40, 41, 39, 42}));
  EXPECT_EQ(Ids(CCommands::kBrevikTable),
            (std::vector<int>{2,  3,  4,  5,  0,  1,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                              15, 16, 17, 18, 19, 24, 25, 20, 21, 22, 23, 40, 41, 39, 42}));
  EXPECT_EQ(Ids(CCommands::kQuendelTable), (std::vector<int>{2, 3, 4, 5, 7, 8, 9, 10, 11, 22}));
}

TEST(Commands, RowsCarryTheirLetterNameFlagsSetterTypeAndHelp) {
  // Letter 0 marks an option that has only a long name. Id 6 appears for two tables because the
  // same clock option has a different help text in each, 149 and 12.
  const struct {
    const CCommands::Row* table;
    int id;
    CmxCommandInfo info;
  } cases[] = {
      {CCommands::kTarvoTable,
       2,
       {'i', "pid", CMX_CMD_REQUIRED, CMX_SET_STRING, CMX_TYPE_STRING, 8}},
      {CCommands::kTarvoTable,
       5,
       {0, "language", CMX_CMD_HIDDEN, CMX_SET_STRING, CMX_TYPE_STRING, 11}},
      {CCommands::kTarvoTable,
       6,
       {'c', "clock", CMX_CMD_REQUIRED, CMX_SET_STRING, CMX_TYPE_STRING, 149}},
      {CCommands::kBrevikTable,
       6,
       {'c', "clock", CMX_CMD_REQUIRED, CMX_SET_STRING, CMX_TYPE_STRING, 12}},
      {CCommands::kTarvoTable,
       7,
       {'V', "verbosecomments", CMX_CMD_MULTIPLE, CMX_SET_FLAG, CMX_TYPE_BOOL, 13}},
      {CCommands::kTarvoTable,
       8,
       {'v', "verbose", CMX_CMD_MULTIPLE, CMX_SET_NUMBER, CMX_TYPE_NUMBER, 15}},
      {CCommands::kTarvoTable,
       28,
       {'B', "buffer", CMX_CMD_MULTIPLE, CMX_SET_STRING, CMX_TYPE_STRING, 130}},
      {CCommands::kTarvoTable,
       38,
       {0, "bufferspace", CMX_CMD_HIDDEN, CMX_SET_NUMBER, CMX_TYPE_NUMBER, 152}},
      {CCommands::kTarvoTable,
       41,
       {'S', "scheme", CMX_CMD_HIDDEN, CMX_SET_STRING, CMX_TYPE_NUMBER, 90}},
      {CCommands::kBrevikTable,
       0,
       {'s', "server", CMX_CMD_REQUIRED, CMX_SET_STRING, CMX_TYPE_STRING, 6}},
      {CCommands::kBrevikTable, 24, {0, "utilityapi", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 148}},
      {CCommands::kQuendelTable,
       22,
       {'w', "framework", CMX_CMD_HIDDEN, CMX_SET_STRING, CMX_TYPE_STRING, 116}},
  };
  for (const auto& c : cases) {
    // The command set is a temporary that is gone after this statement, while the row is used
    // below. Find must therefore return a pointer into the table itself and not into the set.
    const CCommands::Row* row = CCommands(c.table).Find(c.id);
    ASSERT_NE(row, nullptr) << c.id;
    EXPECT_EQ(row->info.shortName, c.info.shortName) << c.id;
    // The names are compared by their characters, since equal literals in two places need not
    // share an address.
    EXPECT_STREQ(row->info.longName, c.info.longName);
    EXPECT_EQ(row->info.flags, c.info.flags) << c.info.longName;
    EXPECT_EQ(row->info.setter, c.info.setter) << c.info.longName;
    EXPECT_EQ(row->info.valueType, c.info.valueType) << c.info.longName;
    EXPECT_EQ(row->info.helpTextId, c.info.helpTextId) << c.info.longName;
  }
  EXPECT_EQ(CCommands(CCommands::kQuendelTable).Find(39), nullptr);
  // The closing row has the id -1, so a search that tested the id before the end would wrongly
  // return it.
  EXPECT_EQ(CCommands(CCommands::kTarvoTable).Find(-1), nullptr);
}

TEST(Commands, EveryTableKeepsTheEnginesRules) {
  for (const CCommands::Row* table :
       {CCommands::kTarvoTable, CCommands::kBrevikTable, CCommands::kQuendelTable}) {
    // The list starts afresh for each table: a long name must be unique within one table but may
    // recur in another, as clock does.
    std::vector<std::string> names;
    for (const CCommands::Row* row = table; row->id != -1; ++row) {
      const CmxCommandInfo& c = row->info;
      ASSERT_NE(c.longName, nullptr) << row->id;
      // An option may be secret or required, but not both at once.
      EXPECT_FALSE((c.flags & CMX_CMD_SECRET) && (c.flags & CMX_CMD_REQUIRED)) << c.longName;
      EXPECT_EQ(c.flags & CMX_CMD_UNNAMED, 0u) << c.longName;
      if (c.valueType == CMX_TYPE_BOOL) {
        EXPECT_EQ(c.setter, CMX_SET_FLAG) << c.longName;
      }
      if (c.valueType == CMX_TYPE_STRING) {
        EXPECT_EQ(c.setter, CMX_SET_STRING) << c.longName;
      }
      // A number may be set through a number or through a string, as the scheme option with id 41
      // is, so only the flag setter is ruled out here.
      if (c.valueType == CMX_TYPE_NUMBER) {
        EXPECT_NE(c.setter, CMX_SET_FLAG) << c.longName;
      }
      // Comparing with the names gathered so far covers each pair once, because the current name
      // is added only afterwards.
      for (const std::string& n : names)
        EXPECT_NE(n, c.longName);
      names.push_back(c.longName);
    }
  }
}

TEST(Commands, CountsTheTablesInUse) {
  // Other command sets may be alive when the test starts, so the counts are checked relative to
  // this value.
  const int before = CCommands::GetInstanceCount();
  {
    // The copy must be counted like the original: both add one here and both take one away at the
    // end of the block. The copy also sees the same 32 rows, without the closing one.
    CCommands a(CCommands::kTarvoTable), b(a);
    EXPECT_EQ(CCommands::GetInstanceCount(), before + 2);
    EXPECT_EQ(b.GetCount(), 32);
  }
  EXPECT_EQ(CCommands::GetInstanceCount(), before);
  EXPECT_EQ(CCommands(CCommands::kBrevikTable).GetCount(), 30);
  EXPECT_EQ(CCommands(CCommands::kQuendelTable).GetCount(), 10);
}

} // namespace
