// The tables through which the framework finds the device's variables and tags: the index
// enumerations, the message-tag table, and the network-variable table in both forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/tests/codegen_support.h"
#include "platform/strings.h"

namespace {

using codegen_test::Device;

/// The list's lines from the first that begins with `first` up to and including the first
/// after it that begins with `last`.
std::vector<std::string> Section(const StringList& lines, const std::string& first,
                                 const std::string& last) {
  // An empty result doubles as the sign that the section has not begun. Without a line that begins
  // with `first` it stays empty; without a closing line it runs to the end of the list.
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (out.empty() && line.rfind(first, 0) != 0)
      continue;
    out.push_back(line);
    // The size check keeps the opening line from closing the section when it begins with `last` as
    // well.
    if (out.size() > 1 && line.rfind(last, 0) == 0)
      break;
  }
  return out;
}

/// An NV record of a version 2002 file with its flags given by name.
struct Nv {
  // Fields keep this order because designated initializers have to follow the declaration; a test
  // names the ones it needs and leaves the others at their defaults.
  const char* name;
  const char* type = "$unsigned_char";
  unsigned key = 0; // 0: one of its own
  const char* sd = "";
  int output = 0, service = 0, persistent = 0, polled = 0, sync = 0, changeable = 0, priority = 0,
      authenticated = 0, cp = 0, authCfg = 0, prioCfg = 0, svcCfg = 0, maxRate = 0, meanRate = 0;
};

std::string Records(const std::vector<Nv>& nvs) {
  std::string text;
  int index = 0;
  for (const Nv& nv : nvs) {
    // The arguments follow the record's field order, not that of the struct: persistence and
    // priority come before the direction. A variable with key 0 gets its index plus 100, so the
    // third record gets 102 and shares a key with no other defaulted one. Variables that are to
    // form an array are given the same key explicitly.
    text += plat::Format(
        "NV %d %s %s 0 %d 0 %d %d %d %d %d %d changeable:%d cp:%d \"%s\" key:%u inheriting:0 "
        "auth-cfg:%d prio-cfg:%d svc-cfg:%d max-rate:%d mean-rate:%d\n",
        index, nv.name, nv.type, nv.persistent, nv.priority, nv.output, nv.service,
        nv.authenticated, nv.polled, nv.sync, nv.changeable, nv.cp, nv.sd,
        nv.key ? nv.key : static_cast<unsigned>(index + 100), nv.authCfg, nv.prioCfg, nv.svcCfg,
        nv.maxRate, nv.meanRate);
    ++index;
  }
  return text;
}

TEST(IndexEnums, NumberTheVariablesAndTagsInTheirOrder) {
  Device d("model_a", 2);
  // The constructor that reads the fixture files does not attach the generator, so it is done here
  // before a writer is called directly.
  d.Attach();
  ASSERT_TRUE(d.generator->WriteIndexEnums(d.generator->deviceHeader));
  // The first letter of a name is capitalised behind the enumeration's prefix, so nviA becomes
  // VynNvIndexNviA. The count comes last and equals the number of entries, here 2 after the
  // indexes 0 and 1. One variable, nvoB, is persistent.
  EXPECT_EQ(Device::Text(d.generator->deviceHeader),
            "\n/*\n *  Enumeration: VynNvIndex\n */\ntypedef VYN_ENUM_BEGIN(VynNvIndex)\n{\n"
            "    VynNvIndexNviA = 0,\n    VynNvIndexNvoB = 1,\n    VynNvCount = 2\n"
            "} VYN_ENUM_END(VynNvIndex);\n\n#define VYN_PERSISTENT_NVS  1\n"
            "\n/*\n *  Enumeration: VynMtIndex\n */\ntypedef VYN_ENUM_BEGIN(VynMtIndex)\n{\n"
            "    VynMtIndexTagX = 0,\n    VynMtCount = 1\n} VYN_ENUM_END(VynMtIndex);\n\n");

  Device e(2);
  // "~" cannot stand in a C identifier and turns into two underscores: "nviA~1" gives NviA__1.
  e.Read(Records({{.name = "nviA~1"}, {.name = "lower"}}));
  ASSERT_TRUE(e.generator->WriteIndexEnums(e.generator->deviceHeader));
  // An element of the list may itself hold line feeds, which is why some expected entries span
  // several lines of the file.
  EXPECT_EQ(Section(e.generator->deviceHeader, "    VynNvIndex", "    VynMtCount"),
            (std::vector<std::string>{
                "    VynNvIndexNviA__1 = 0,", "    VynNvIndexLower = 1,", "    VynNvCount = 2",
                "} VYN_ENUM_END(VynNvIndex);", "", "#define VYN_PERSISTENT_NVS  0",
                "\n/*\n *  Enumeration: VynMtIndex", " */\ntypedef VYN_ENUM_BEGIN(VynMtIndex)\n{",
                "    VynMtCount = 0"}))
      << "without tags the enumeration holds only the count";
}

TEST(MtTable, TellsForEachTagWhetherItOnlyAllowsExplicitAddressing) {
  Device d(1);
  // The last field of a tag record is inverted in the table: 1 gives FALSE, where implicit
  // addressing is allowed, and 0 gives TRUE.
  d.Read("MT 0 a 1\nMT 1 b 0\n");
  ASSERT_TRUE(d.generator->WriteMtTable(d.generator->deviceSource));
  // The last row has no comma, and an extra blank keeps its remark in line with the one above.
  EXPECT_EQ(Device::Text(d.generator->deviceSource),
            "\n/*\n * Constant: mtTable\n */\nstatic const VynMtDescription mtTable[] =\n{\n"
            "    FALSE,     /* tag allows for implicit addressing */\n"
            "    TRUE      /* tag only allows for explicit addressing */\n"
            "}; /* end of MT table */\n\n");

  Device none(1);
  none.Read("");
  ASSERT_TRUE(none.generator->WriteMtTable(none.generator->deviceSource));
  EXPECT_TRUE(none.generator->deviceSource.IsEmpty()) << "a device without tags has no table";
  // The type definition is written even when there is no table for it to describe.
  ASSERT_TRUE(none.generator->WriteMtTableType(none.generator->deviceHeader));
  EXPECT_EQ(
      Device::Text(none.generator->deviceHeader),
      "\n/*\n *  Message Tag Table Type Definition\n */\ntypedef VynBool VynMtDescription;\n");
}

TEST(BrevikNvTable, DescribesEachVariableInPaddedColumns) {
  Device d("model_a", 1);
  d.Attach();
  ASSERT_TRUE(d.generator->WriteBrevikNvTable(d.generator->deviceSource));
  // A variable without flags gets a plain 0; otherwise the masks are joined with "+". The comma
  // after the name and the size belongs to the padded column, so the next column starts at the
  // same place in each row.
  EXPECT_EQ(Section(d.generator->deviceSource, "static const", "}; /* end of Nv table */"),
            (std::vector<std::string>{"static const VynNvDescription nvTable[] =",
                                      "{ /*          name  declared size                flags */",
                                      "   { (NVPTR)&nviA, (VynByte)sizeof(kxuChar),     0 },",
                                      "   { (NVPTR)&nvoB, (VynByte)sizeof(MyStruct),    "
                                      "VYN_NVDESC_OUTPUT_MASK+VYN_NVDESC_PERSISTENT_MASK }",
                                      "}; /* end of Nv table */"}));
  // The helper macro stands ahead of the table that uses it, and the line feed at its end leaves a
  // blank line after it in the file.
  EXPECT_EQ(d.generator->deviceSource.GetAt(2),
            "#define NVPTR  volatile void* const    /* helper for following table */\n");
}

TEST(BrevikNvTable, GivesEachArrayElementARowAndEveryFlagItsMask) {
  Device d(1);
  // The shared key 7 makes the three B records elements of one array. Their suffixes count from 1
  // but C indexes from 0, so "B~1" is addressed as B[0]. "all" sets the five flags that have a
  // mask in this table.
  d.Read(Records(
      {{.name = "B~1", .key = 7},
       {.name = "B~2", .key = 7},
       {.name = "B~3", .key = 7},
       {.name = "all", .output = 1, .persistent = 1, .polled = 1, .sync = 1, .changeable = 1}}));
  ASSERT_TRUE(d.generator->WriteBrevikNvTable(d.generator->deviceSource));
  // Names "B[0]" ... and "all", 4 long at most: 5; kxuChar 7 and one digit: 7 + 1 + 21.
  EXPECT_EQ(
      Section(d.generator->deviceSource, "{ /*", "}; /* end"),
      (std::vector<std::string>{
          "{ /*          name  declared size                  flags */",
          "   { (NVPTR)&B[0], (VynByte)sizeof(kxuChar),       0 },",
          "   { (NVPTR)&B[1], (VynByte)sizeof(kxuChar),       0 },",
          "   { (NVPTR)&B[2], (VynByte)sizeof(kxuChar),       0 },",
          "   { (NVPTR)&all,  (VynByte)sizeof(kxuChar),       "
          "VYN_NVDESC_OUTPUT_MASK+VYN_NVDESC_PERSISTENT_MASK+VYN_NVDESC_POLLED_MASK+VYN_NVDESC_"
          "SYNC_MASK+VYN_NVDESC_CHANGEABLE_MASK }",
          "}; /* end of Nv table */"}));

  // A device without variables gets nothing from this writer, not even the helper macro.
  Device none(1);
  none.Read("");
  ASSERT_TRUE(none.generator->WriteBrevikNvTable(none.generator->deviceSource));
  EXPECT_TRUE(none.generator->deviceSource.IsEmpty());
}

TEST(PadColumn, LeftJustifiesInExactlyTheWidthWithTheCommaInTheFirstBlank) {
  // The comma takes the place of the first padding blank and so needs room: "abcde" fills a width
  // of 5 and goes without it, and longer text is cut to the width. A caller that needs the comma
  // must therefore make the column at least one wider than its longest text, as 4 + 1 = 5 does for
  // the names above.
  EXPECT_EQ(AnsiC::PadColumn("ab", 5, true), "ab,  ");
  EXPECT_EQ(AnsiC::PadColumn("ab", 5, false), "ab   ");
  EXPECT_EQ(AnsiC::PadColumn("abcde", 5, true), "abcde");
  EXPECT_EQ(AnsiC::PadColumn("abcdefg", 5, true), "abcde");
  EXPECT_EQ(AnsiC::PadColumn("ab", 3, true), "ab,");
}

/// The flag expression and attribute word of the Tarvo row of a single variable.
std::string TarvoFlags(const Nv& nv) {
  Device d(2);
  d.Read(Records({nv}));
  EXPECT_TRUE(d.generator->WriteTarvoNvTable(d.generator->deviceSource));
  // The rows are indented and open with two braces, which sets them apart from the macros and the
  // table's head; the closing line is taken along, hence two elements.
  std::vector<std::string> rows = Section(d.generator->deviceSource, "    {{", "};");
  EXPECT_EQ(rows.size(), 2u) << "one row, then the table's end";
  // The check above does not stop the function, so an empty result must not be indexed.
  if (rows.empty())
    return "";
  // The flags stand between the third and the fourth comma after "VERSION".
  const std::string& row = rows[0];
  // Two zeros come before the flags, as in "(VynByte)sizeof(kxuChar),    0, 0, VYN_NV_NONE". The
  // first follows several blanks and does not match, so the search meets the second, and adding 5
  // skips the match itself. This relies on the row having a 0 there.
  size_t at = row.find(", 0, ") + 5;
  // The quoted variable name follows the flags, so the first comma with a quote after it ends
  // them.
  size_t end = row.find(", \"", at);
  // The attribute word follows the last "}, ". The row's closing brace stays attached, which is
  // why the expected texts end in "}".
  return row.substr(at, end - at) + " | " + row.substr(row.rfind("}, ") + 3);
}

TEST(TarvoNvTable, BuildsTheFlagExpressionInItsOrder) {
  // The three configuration flags are treated as a group. All three set give DEFAULT with service
  // 0, but UNRESTRICTED plus the service with service 2; a partial set is spelled out flag by
  // flag. Persistence does not enter the expression but sets the mask in the attribute word, and a
  // configuration property gets that mask even when its record is not marked persistent.
  const struct {
    Nv nv;
    const char* flags;
  } cases[] = {
      {{.name = "in"}, "VYN_NV_NONE | VYN_NV_NONE}"},
      {{.name = "out", .output = 1, .authCfg = 1, .prioCfg = 1, .svcCfg = 1},
       "VYN_NV_IS_OUTPUT+DEFAULT | VYN_NV_NONE}"},
      {{.name = "u", .service = 2, .authCfg = 1, .prioCfg = 1, .svcCfg = 1},
       "UNRESTRICTED+VYN_NV_UNACKD | VYN_NV_NONE}"},
      {{.name = "r", .service = 1, .prioCfg = 1, .svcCfg = 1},
       "VYN_NV_SERVICE_CONFIG+VYN_NV_PRIORITY_CONFIG+VYN_NV_UNACKD_RPT | VYN_NV_NONE}"},
      {{.name = "a", .authCfg = 1}, "VYN_NV_AUTH_CONFIG | VYN_NV_NONE}"},
      {{.name = "all",
        .output = 1,
        .service = 2,
        .persistent = 1,
        .polled = 1,
        .sync = 1,
        .changeable = 1,
        .priority = 1,
        .authenticated = 1,
        .cp = 1},
       "VYN_NV_IS_OUTPUT+VYN_NV_UNACKD+VYN_NV_AUTHENTICATED+VYN_NV_PRIORITY+VYN_NV_CHANGEABLE+"
       "VYN_NV_SYNC+VYN_NV_POLLED+VYN_NV_CONFIG_CLASS | WZF_NVDESC_PERSISTENT_MASK}"},
      {{.name = "cfg", .cp = 1}, "VYN_NV_CONFIG_CLASS | WZF_NVDESC_PERSISTENT_MASK}"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TarvoFlags(c.nv), c.flags) << c.nv.name;
}

TEST(TarvoNvTable, WritesEachVariablesDefinition) {
  Device d("model_a", 2);
  d.Attach();
  ASSERT_TRUE(d.generator->WriteTarvoNvTable(d.generator->deviceSource));
  // The last row has no comma behind it. The missing self-documentation of nviA becomes NULL,
  // while nvoB passes its text in quotes.
  EXPECT_EQ(Section(d.generator->deviceSource, "static const", "};"),
            (std::vector<std::string>{
                "static const WzfNvDefinition nvTable[] = {",
                "    {{VERSION, (NVPTR)&nviA,(VynByte)sizeof(kxuChar),    0, 0, VYN_NV_NONE, "
                "\"nviA\", NULL, RATE_UNKNOWN}, VYN_NV_NONE},",
                "    {{VERSION, (NVPTR)&nvoB,(VynByte)sizeof(MyStruct),   0, 0, "
                "VYN_NV_IS_OUTPUT+DEFAULT, \"nvoB\", \"temp\", 5, VYN_NV_RATE_UNKNOWN}, "
                "WZF_NVDESC_PERSISTENT_MASK}",
                "};"}));
  EXPECT_EQ(d.generator->deviceSource.GetAt(4),
            "#define VERSION      VYN_NV_DEFINITION_CURRENT_VERSION           /* abbreviaion for "
            "TARVO NV definition format version   */");
}

TEST(TarvoNvTable, NamesArrayElementsAndRatesAndTheStandardType) {
  Device d(2);
  // The B records vary in their rates and self-documentation; the records after them vary in how
  // their type leads to a standard type index. The type lines follow the variables that name them.
  d.Read(Records({{.name = "B~1", .type = "SNVT_temp", .key = 7, .maxRate = 5, .meanRate = 2},
                  {.name = "B~2", .type = "SNVT_temp", .key = 7, .meanRate = 2},
                  {.name = "B~3", .type = "SNVT_temp", .key = 7, .sd = "q\\x22"},
                  {.name = "c", .type = "SCPT_delay", .cp = 1},
                  {.name = "s", .type = "SCPT_delay"},
                  {.name = "n", .type = "NoScope"}}) +
         "TYPE SNVT_temp 1 0 0 1 0 * scope:0 type-idx:39 ref-snvt-idx:0\n"
         "TYPE SCPT_delay 2 0 0 0 0 * scope:0 type-idx:96 ref-snvt-idx:87\n"
         "TYPE NoScope 2 0 0 0 0 *\n");
  ASSERT_TRUE(d.generator->WriteTarvoNvTable(d.generator->deviceSource));
  std::vector<std::string> rows = Section(d.generator->deviceSource, "    {{", "};");
  // Six rows and the closing line; an ASSERT, because the rows are indexed below.
  ASSERT_EQ(rows.size(), 7u);
  // SNVT_temp gives its own index, 39. SCPT_delay gives the index it refers to, 87, for the
  // configuration property "c" but 0 for the ordinary variable "s", and a type without a scope
  // gives 0. If one rate is known, both are written, with the unknown one named; if neither is, a
  // single RATE_UNKNOWN stands for the pair.
  const struct {
    const char* name;
    const char* index;
    const char* rest;
  } expected[] = {
      {"\"B_1\"", " 39, ", "NULL, 5, 2}"},
      {"\"B_2\"", " 39, ", "NULL, VYN_NV_RATE_UNKNOWN, 2}"},
      {"\"B_3\"", " 39, ", "\"q\\x22\", RATE_UNKNOWN}"},
      {"\"c\"", " 87, ", "NULL, RATE_UNKNOWN}"},
      {"\"s\"", "  0, ", "NULL, RATE_UNKNOWN}"},
      {"\"n\"", "  0, ", "NULL, RATE_UNKNOWN}"},
  };
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NE(rows[i].find(expected[i].name), std::string::npos) << rows[i];
    EXPECT_NE(rows[i].find(expected[i].index), std::string::npos) << rows[i];
    EXPECT_NE(rows[i].find(expected[i].rest), std::string::npos) << rows[i];
  }
  // The address uses the C index, B[0], although the name string of the same row is "B_1".
  EXPECT_NE(rows[0].find("(NVPTR)&B[0],"), std::string::npos) << rows[0];
}

TEST(TarvoNvTable, OfADeviceWithoutVariablesHasNoRowsAndNoTable) {
  Device d(2);
  d.Read("");
  ASSERT_TRUE(d.generator->WriteTarvoNvTable(d.generator->deviceSource));
  // Unlike the Brevik writer, this one leaves lines behind for a device without variables, so the
  // test looks for the absence of the table itself.
  for (const std::string& line : d.generator->deviceSource)
    EXPECT_EQ(line.find("nvTable[]"), std::string::npos) << line;
  // The remark that replaces the table is the last element but one.
  EXPECT_EQ(d.generator->deviceSource.GetAt(d.generator->deviceSource.GetCount() - 2),
            "/* The device has no static network variables, and so no table of them. */");
}

} // namespace
