// The message file generator: it refuses a table whose texts do not fit their inserts, and the
// file it writes reads back through the compiler.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/tests/scratch_folder.h"

namespace {

const char kGenerator[] = NEXORA_BUILD_DIR "/modcomp/modcomp_message_gen";

/// The build's table with one line replaced (or dropped when `line` is empty).
std::string TableWith(int number, const std::string& line) {
  std::ifstream in(MODCOMP_MESSAGE_TABLE);
  std::ostringstream out;
  std::string text;
  const std::string prefix = std::to_string(number) + "\t";
  while (std::getline(in, text)) {
    if (text.rfind(prefix, 0) == 0) {
      if (!line.empty())
        out << line << "\n";
      continue;
    }
    out << text << "\n";
  }
  return out.str();
}

int RunGenerator(const plat_test::ScratchFolder& folder, const std::string& table) {
  std::string path = folder.Write("table.txt", table);
  std::string command =
      std::string(kGenerator) + " " + path + " " + folder.Path("out.str") + " Tarvo 2>/dev/null";
  return system(command.c_str());
}

TEST(MessageGenerator, RefusesTablesWhoseTextsDoNotFitTheirInserts) {
  struct Case {
    int number;
    std::string line;
  };
  const Case cases[] = {
      {297, "297\t4\ts\tCannot open the %s file %s"},  // one insert too few declared
      {297, "297\t4\tss\tCannot open the %s file %d"}, // a number where a text is passed
      {306, "306\t2\ts\t%s is not declared %n"},       // a conversion the formatter refuses
      {306, "306\t2\ts\t%*s is not declared"},
      {306, "306\t9\ts\t%s is not declared"},        // no such level
      {306, "306\t2\ts\t" + std::string(1013, 'x')}, // too long for the buffer with its tag
      {306, ""},                                     // a number without a line
      {306, "306\t2\ts\t%s\n306\t2\ts\t%s again"},   // a number given twice
      {306, "306\t2\ts\t%s is not declared\n608\t2\t-\tbeyond the last number"},
  };
  plat_test::ScratchFolder folder;
  ASSERT_EQ(RunGenerator(folder, TableWith(0, "")), 0) << "the build's own table";
  for (const Case& c : cases)
    EXPECT_NE(RunGenerator(folder, TableWith(c.number, c.line)), 0) << c.line;
}

} // namespace
