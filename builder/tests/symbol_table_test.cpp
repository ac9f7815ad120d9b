// The micro server's symbol table: comments, whole-name lookups, values and the file cache.
#include "builder/common/symbol_table.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/tests/scratch_folder.h"

namespace {

// "_a" and "_ab" are both in the file, and "A" is only the start of "AB", so a lookup that matched
// prefixes would return a wrong value or a false hit. The refused lines are "12G4" for a digit
// that is not hexadecimal, "-1" for its sign and "0040" for having no name.
TEST(SymbolTable, FindsASymbolByItsWholeName) {
  plat_test::ScratchFolder folder;
  std::string path = folder.Write("server.sym", "# firmware symbols\n"
                                                "   ; a comment after blanks\n"
                                                "\n"
                                                "0010 _ab\n"
                                                "\t0020   _a  \r\n"
                                                "0x00C0 _const_mask\n"
                                                "00AB AB\n"
                                                "12G4 _bad\n"
                                                "-1 _signed\n"
                                                "0040\n");
  CSymbolTable table;
  ASSERT_TRUE(table.Read(path.c_str()));
  const struct {
    const char* symbol;
    bool found;
    unsigned value;
  } cases[] = {
      {"_a", true, 0x20},    {"_ab", true, 0x10},    {"_const_mask", true, 0xC0},
      {"AB", true, 0xAB},    {"A", false, 7},        {"_bad", false, 7},
      {"_signed", false, 7}, {"firmware", false, 7}, {"a comment", false, 7},
      {"", false, 7},
  };
  for (const auto& c : cases) {
    // No symbol in the file has the value 7, so finding 7 afterwards proves that a failed lookup
    // leaves the caller's variable as it was.
    unsigned value = 7;
    EXPECT_EQ(table.GetValue(c.symbol, value), c.found) << c.symbol;
    EXPECT_EQ(value, c.value) << c.symbol;
  }
}

TEST(SymbolTable, ReadsAFileOnceAndRetriesAMissingOne) {
  plat_test::ScratchFolder folder;
  std::string path = folder.Write("s.sym", "0001 _one\n");
  CSymbolTable table(path.c_str());
  unsigned value = 0;
  ASSERT_TRUE(table.GetValue("_one", value));
  // The new contents would give 2. The lookup by path below still gives 1, because the table
  // already holds this path.
  folder.Write("s.sym", "0002 _one\n");
  ASSERT_TRUE(table.GetValue(path.c_str(), "_one", value));
  EXPECT_EQ(value, 1u) << "the same file is not read again";

  std::string missing = folder.Path("missing.sym");
  EXPECT_FALSE(table.Read(missing.c_str()));
  EXPECT_FALSE(table.GetValue("_one", value)) << "a failed read empties the table";
  EXPECT_FALSE(table.Read(missing.c_str())) << "a missing file is not remembered";
  // This path has failed twice by now. The next lookup gets 3 only if it tries the file again.
  folder.Write("missing.sym", "0003 _three\n");
  EXPECT_TRUE(table.GetValue(missing.c_str(), "_three", value));
  EXPECT_EQ(value, 3u);

  // The copy is asked without a path, so it must have received the symbols themselves.
  CSymbolTable copy = table;
  EXPECT_TRUE(copy.GetValue("_three", value));
}

} // namespace
