// Pragmas: the table's modes, each argument form with its errors, the buffer rules, the
// codegen and optimization pragmas, and what the pragmas leave in the compile's state.
#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>
#include <set>

#include "modcomp/tests/token_fixture.h"

namespace modcomp_test {
namespace {

struct PragmaCase {
  const char* name;
  uint32_t mode;
  const char* source;
  const char* messages;
  int level;
};
void PrintTo(const PragmaCase& c, std::ostream* out) {
  *out << c.name;
}

// TokenTest is a plain fixture that the TEST_F tests below use directly, so the parameter access
// (GetParam) is mixed in here rather than built into it.
class PragmaTest : public TokenTest, public ::testing::WithParamInterface<PragmaCase> {};

TEST_P(PragmaTest, GivesItsMessages) {
  const PragmaCase& c = GetParam();
  SetMode(c.mode);
  TokenRun run = Read(std::string(c.source) + "\nz\n");
  EXPECT_EQ(run.messages, c.messages) << CapturedText();
  EXPECT_EQ(run.worstLevel, c.level);
  // After a severe message the tokens are not compared. The row AssemblyFileNotFound, at level 4,
  // is such a case: its message and level are checked, but not whether z was still read.
  if (c.level < MSG_SEVERE) {
    EXPECT_EQ(Compact(run), "32:z") << "a pragma line gives no tokens";
  }
}

const PragmaCase kPragmas[] = {
    {"ChipPragmaInInterfaceMode", MODE_F, "#pragma num_addr_table_entries 5", "454", 2},
    {"EveryModePragmaInInterfaceMode", MODE_F, "#pragma warnings_off", "", 0},
    {"ChipPragmaInChipMode", MODE_N, "#pragma num_addr_table_entries 5", "", 0},
    {"PragmaOfModeNInModeE", MODE_E, "#pragma netvar_processing_off", "454", 2},
    {"UnknownPragmaIsOneWarning", MODE_F, "#pragma bogus x, \"y\" 3", "12", 1},
    {"NothingAfterPragma", MODE_F, "#pragma", "18", 1},
    {"NoWordAfterPragma", MODE_F, "#pragma 5", "18", 2},
    {"HiddenInTheModel", MODE_F, "#pragma hidden", "219", 1},
    {"ExtraTokens", MODE_F, "#pragma fyi_on extra", "19", 3},
    {"IdStringOfNineCharacters", MODE_F, "#pragma set_id_string \"123456789\"", "14", 2},
    {"IdStringTwice", MODE_F, "#pragma set_id_string \"a\"\n#pragma set_id_string \"b\"", "15", 2},
    {"StdProgIdBelow80", MODE_F, "#pragma set_std_prog_id 7F:00:00:00:00:00:00:01", "14", 2},
    {"StdProgIdMalformed", MODE_F, "#pragma set_std_prog_id 80:00:00", "14", 2},
    {"StringExpected", MODE_F, "#pragma set_node_sd_string 5", "18", 2},
    {"GuidelineVersionNotNumbers", MODE_F, "#pragma set_guidelines_version \"abc\"", "604", 1},
    {"WarningNumberOrWord", MODE_F, "#pragma disable_warning 42\n#pragma enable_warning all", "",
     0},
    {"WarningSwitchNeedsNumberOrWord", MODE_F, "#pragma enable_warning \"x\"", "18", 2},
    {"IgnoreNotUsedOfUnknownName", MODE_F, "#pragma ignore_notused nothing", "552", 1},
    {"IgnoreNotUsedOfMacro", MODE_F, "#define M 1\n#pragma ignore_notused M", "553", 2},
    {"CodegenKeywordOfChipModes", MODE_F, "#pragma codegen nosiofar", "454", 2},
    {"CodegenOptimizationKeyword", MODE_F, "#pragma codegen cp_family_space_optimization", "589",
     1},
    {"CodegenKeywordTwice", MODE_F,
     "#pragma codegen no_cp_template_compression\n#pragma codegen no_cp_template_compression",
     "589 15", 2},
    {"CodegenUnknownKeyword", MODE_N, "#pragma codegen fast", "14", 2},
    {"CodegenOffForm", MODE_N, "#pragma codegen expand_stmts_on\n#pragma codegen expand_stmts_off",
     "476", 1},
    {"OptimizationOutOfRange", MODE_F, "#pragma optimization 6", "14", 2},
    {"OptimizationByName", MODE_F, "#pragma optimization standard", "", 0},
    {"OptimizationAfterCodegenKeyword", MODE_F,
     "#pragma codegen cp_family_space_optimization\n#pragma optimization 3", "589 588", 1},
    {"BufferSizeNotExact", MODE_N, "#pragma app_buf_in_size 51", "14", 2},
    {"BufferSizeWrongWord", MODE_N, "#pragma app_buf_in_count 5, most", "14", 2},
    {"BufferFinalThenAnother", MODE_N,
     "#pragma app_buf_in_size 50, minimum\n#pragma app_buf_in_size 66\n#pragma app_buf_in_size 50",
     "591", 2},
    {"BufferMinimumAboveFinal", MODE_N,
     "#pragma net_buf_out_count 7\n#pragma net_buf_out_count 11, minimum", "592", 2},
    {"BufferFinalBelowMinimum", MODE_N,
     "#pragma net_buf_in_size 66, minimum\n#pragma net_buf_in_size 50", "593", 2},
    {"SmallApplicationBuffer", MODE_N, "#pragma app_buf_out_size 21", "233", 1},
    {"PriorityZeroOnOneSide", MODE_N,
     "#pragma app_buf_out_priority_count 0\n#pragma net_buf_out_priority_count 2", "214", 2},
    {"PriorityZeroUnderRouterRules", MODE_N,
     "#pragma router_rules\n#pragma app_buf_out_priority_count 0\n"
     "#pragma net_buf_out_priority_count 2",
     "", 0},
    {"OnceNumberTwice", MODE_N, "#pragma receive_trans_count 4\n#pragma receive_trans_count 4",
     "15", 2},
    {"NumberOutOfRange", MODE_N, "#pragma receive_trans_count 17", "14", 2},
    {"DomainsOnceBetweenTwoPragmas", MODE_N, "#pragma one_domain\n#pragma num_domain_entries 2",
     "15", 2},
    {"ExplicitAddressingNeedsMicroInterface", MODE_N, "#pragma explicit_addressing_on", "12", 1},
    {"NetvarCountWithMicroInterface", MODE_N,
     "#pragma micro_interface\n#pragma set_netvar_count 10", "", 0},
    {"MicroInterfaceAfterNetvarCount", MODE_N,
     "#pragma micro_interface\n#pragma set_netvar_count 10\n#pragma micro_interface", "13", 2},
    {"SelfIdInBothMemories", MODE_N, "#pragma snvt_si_eecode\n#pragma snvt_si_ramcode", "252", 2},
    {"SkipRamTestAfterRamTestOff", MODE_N,
     "#pragma ram_test_off\n#pragma skip_ram_test_except_on_power_up", "525", 2},
    {"RamTestOffAfterSkip", MODE_N,
     "#pragma skip_ram_test_except_on_power_up\n#pragma ram_test_off", "526", 2},
    {"PhaseAndInvertedPhase", MODE_N,
     "#pragma system_image_extensions phase\n#pragma system_image_extensions inverted_phase", "524",
     2},
    {"UnknownDebugSwitch", MODE_N, "#pragma debug verbose", "14", 2},
    {"UnknownIoClock", MODE_N, "#pragma specify_io_clock \"40 MHz\"", "14", 2},
    {"FeatureIdentifier", MODE_N, "#pragma feature nexora_feature_1", "", 0},
    {"OtherFeature", MODE_N, "#pragma feature something", "14", 2},
    {"MultiTaskingNeedsTheOption", MODE_N, "#pragma multi_tasking", "12", 1},
    {"AssemblyFileNotFound", MODE_N, "#pragma include_assembly_file \"absent.ns\"", "33", 4},
    {"AssemblyFileMalformedName", MODE_N, "#pragma include_assembly_file absent", "18", 3},
    {"EmptyLibraryName", MODE_N, "#pragma library \"\"", "18", 2},
};
// The lambda puts the row's name into the test's name in place of an index, so a case can be
// picked by filter and keeps its name when rows are added. GoogleTest requires these names to be
// unique within the suite and made of plain letters and digits.
INSTANTIATE_TEST_SUITE_P(Pragmas, PragmaTest, ::testing::ValuesIn(kPragmas),
                         [](const auto& info) { return std::string(info.param.name); });

using PragmaFileTest = SourceCaseTest;

TEST_P(PragmaFileTest, GivesItsTokensAndMessages) {
  CheckFixture();
}

// Model files of the lexer's test data.
const SourceCase kPragmaFiles[] = {
    {"WarningNumbersOutsideTheTableAreIgnored", "pragma_unknown_warning_numbers.kx",
     "57:int 32:a 2:;", "", 0},
    {"StdProgIdNeedsItsSeparators", "pragma_std_prog_id_without_separators.kx", "57:int 32:a 2:;",
     "14 14", 2},
};
INSTANTIATE_TEST_SUITE_P(Pragmas, PragmaFileTest, ::testing::ValuesIn(kPragmaFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TokenTest, BufferSettingKeepsTheLargerCodeAndFinalFixesIt) {
  SetMode(MODE_N);
  Read("#pragma app_buf_in_size 50, minimum\n#pragma app_buf_in_size 66\n"
       "#pragma app_buf_in_count 5\n");
  const CodegenState& cg = gState.codegen;
  // The state holds a code, an index into the table of permitted sizes, so the number written in
  // the source is compared through the table and not with the field itself.
  EXPECT_EQ(kBufferSizeTable[cg.bufferSize[BUF_APP_IN]], 66);
  EXPECT_TRUE(cg.sizeFixed[BUF_APP_IN]);
  EXPECT_EQ(kBufferCountTable[cg.bufferCount[BUF_APP_IN]], 5);
  EXPECT_TRUE(cg.countGiven[BUF_APP_IN]);
  EXPECT_EQ(cg.bufferSize[BUF_APP_OUT], kNotGiven8);
}

TEST_F(TokenTest, ProgramIdPragmasSetTheIdAndItsKind) {
  TokenRun run = Read("#pragma set_std_prog_id 80:00:01:02:03:04:05:0F\n");
  EXPECT_EQ(run.messages, "");
  // The reference is bound to the global state, so after the Restart below it shows the values of
  // the second run and need not be taken again.
  const CodegenState& cg = gState.codegen;
  EXPECT_EQ(std::vector<uint8_t>(cg.programId, cg.programId + 8),
            (std::vector<uint8_t>{0x80, 0, 1, 2, 3, 4, 5, 0x0F}));
  EXPECT_TRUE(cg.programIdSet);
  EXPECT_TRUE(cg.standardProgramId);
  Restart();
  Read("#pragma set_id_string \"AB\"\n");
  // A string shorter than eight characters fills the id from the front and leaves zeros behind it:
  // "AB" gives 'A', 'B' and six zero bytes.
  EXPECT_EQ(std::vector<uint8_t>(cg.programId, cg.programId + 8),
            (std::vector<uint8_t>{'A', 'B', 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(cg.standardProgramId);
}

TEST_F(TokenTest, ProgramIdOfTheOptionStays) {
  ASSERT_EQ(MdcSetOptionString(OPT_PROGRAMID, "90:00:00:00:00:00:00:01"), 0);
  memcpy(gState.codegen.programId, gState.session.programId, 8); // as the pipeline takes it
  TokenRun run = Read("#pragma set_id_string \"AB\"\n"
                      "#pragma set_std_prog_id 90:00:00:00:00:00:00:01\n"
                      "#pragma set_std_prog_id 90:00:00:00:00:00:00:02\n");
  EXPECT_EQ(run.messages, "343 343");
  EXPECT_EQ(run.worstLevel, MSG_ERROR);
  EXPECT_EQ(gState.codegen.programId[7], 1);
}

TEST_F(TokenTest, DisabledWarningIsSilentBelowErrorLevel) {
  Read("#pragma fyi_on\n#pragma disable_warning 42\n");
  // Whatever Read reported is dropped here, so the checks below see only the messages that are
  // reported directly.
  CapturedPieces().clear();
  ReportMessage(MSG_FYI, 42, nullptr);
  ReportMessage(MSG_WARNING, 42, nullptr);
  EXPECT_EQ(MessageNumbers(CapturedText()), "");
  // Number 43 at the same low level does appear, so the silence above comes from disabling 42 and
  // not from the level. Reported as an error, 42 appears as well: disabling a number does not hide
  // errors.
  ReportMessage(MSG_FYI, 43, nullptr);
  ReportMessage(MSG_ERROR, 42, nullptr);
  EXPECT_EQ(MessageNumbers(CapturedText()), "43 42");
}

TEST_F(TokenTest, WarningsOffSilencesEveryWarningUntilWarningsOn) {
  Read("#pragma warnings_off\n#undef A\n");
  EXPECT_EQ(MessageNumbers(CapturedText()), "");
  Restart();
  // Enabling a single number works even while warnings are off as a whole. Both #undef lines name
  // no macro, and each gives its own 256.
  TokenRun run = Read("#pragma warnings_off\n#pragma enable_warning 256\n#undef A\n#undef B\n");
  EXPECT_EQ(run.messages, "256 256");
}

TEST_F(TokenTest, OptimizationPragmaAgainstTheOptionWarnsAndKeepsTheOption) {
  MdcSetOptionFlag(OPT_OPTIMIZATION, 0);
  TokenRun run = Read("#pragma optimization 3\n");
  EXPECT_EQ(run.messages, "590");
  EXPECT_TRUE(gState.codegen.optimizerOff);
  EXPECT_FALSE(gState.codegen.optimizationPragmaSet);
  Restart();
  Read("#pragma optimization all\n");
  const CodegenState& cg = gState.codegen;
  EXPECT_EQ(cg.optimizationLevel, 5);
  EXPECT_FALSE(cg.optimizerOff);
  EXPECT_EQ(std::vector<int>(cg.optimizerSwitches, cg.optimizerSwitches + 3),
            (std::vector<int>{0, 1, 1}));
}

TEST_F(TokenTest, ChipPragmasSetTheNodeConfiguration) {
  SetMode(MODE_N);
  // The clock text has blanks around it and none before "MHz", and still matches an entry of the
  // table. The "\\" in the library name is one backslash in the model.
  TokenRun run = Read("#pragma specify_io_clock \" 6.5536MHz \"\n#pragma micro_interface\n"
                      "#pragma netvar_processing_off\n#pragma num_alias_table_entries 300\n"
                      "#pragma library \"lib\\one\"\n#pragma set_eeprom_base 0xF000\n");
  EXPECT_EQ(run.messages, "");
  const CodegenState& cg = gState.codegen;
  EXPECT_EQ(cg.ioClockCode, 3);
  EXPECT_EQ(cg.nodeFlags & (NODE_DIRECT_MSG_RECEIVE | NODE_NV_PROCESSING_OFF),
            NODE_DIRECT_MSG_RECEIVE | NODE_NV_PROCESSING_OFF);
  EXPECT_EQ(cg.nvMaximum, 4096);
  EXPECT_EQ(cg.aliasCount, 300);
  EXPECT_EQ(cg.eepromBase, 0xF000);
  ASSERT_EQ(gState.pragmas.libraryCount, 1);
  EXPECT_STREQ(gState.pragmas.libraries[0], "lib\\one") << "library names are read raw";
}

TEST_F(TokenTest, NineteenthLibraryIs571) {
  SetMode(MODE_N);
  std::string source;
  for (int i = 0; i < 19; ++i)
    source += "#pragma library \"l" + std::to_string(i) + "\"\n";
  TokenRun run = Read(source);
  EXPECT_EQ(run.messages, "571");
  EXPECT_EQ(gState.pragmas.libraryCount, kMaxLibraries);
}

TEST_F(TokenTest, TableNamesAreUniqueAndTheInterfaceModesHaveTheirOwn) {
  std::set<std::string> names;
  std::vector<std::string> everyMode;
  for (const PragmaEntry& p : kPragmaTable) {
    // Inserting into the set reports false for a name it already holds, so a duplicate fails here
    // and is shown by name.
    EXPECT_TRUE(names.insert(p.name).second) << p.name;
    if (p.modes & MODE_INTERFACE)
      everyMode.push_back(p.name);
  }
  std::vector<std::string> expected = {"enable_sd_nv_names",
                                       "set_id_string",
                                       "set_node_sd_string",
                                       "set_std_prog_id",
                                       "fyi_off",
                                       "fyi_on",
                                       "warnings_off",
                                       "warnings_on",
                                       "disable_warning",
                                       "enable_warning",
                                       "ignore_notused",
                                       "hidden",
                                       "no_hidden",
                                       "relaxed_casting_off",
                                       "relaxed_casting_on",
                                       "codegen",
                                       "set_guidelines_version",
                                       "optimization"};
  EXPECT_EQ(everyMode, expected);
}

// Blanks are dropped from both texts before they are compared, and so a text of blanks equals an
// empty one. Everything else counts, including upper and lower case and the decimal point.
TEST_F(TokenTest, EqualIgnoringSpaceSkipsEveryBlank) {
  EXPECT_TRUE(EqualIgnoringSpace(" 2.5\tMHz ", "2.5 MHz"));
  EXPECT_TRUE(EqualIgnoringSpace("", "  "));
  EXPECT_FALSE(EqualIgnoringSpace("2.5 MHz", "2.5 MHZ"));
  EXPECT_FALSE(EqualIgnoringSpace("25 MHz", "2.5 MHz"));
}

/// An installation whose system header declares under pragma hidden.
class HiddenTest : public TokenTest {
protected:
  // Builds a second installation in the test's folder and opens the session again on it. The state
  // left by the base SetUp has to be reset before MdcInit is called with the new root.
  void SetUp() override {
    TokenTest::SetUp();
    root_ = folder_.Path("root");
    std::filesystem::create_directories(root_ + "/KestrixC/Include");
    std::filesystem::create_directories(root_ + "/KestrixC/str");
    std::filesystem::copy(std::string(BuildRoot()) + "/KestrixC/str", root_ + "/KestrixC/str",
                          std::filesystem::copy_options::recursive);
    // The same name is declared once under hidden and once after no_hidden, so a single read shows
    // both treatments. RESERVED_M is also used inside the header, where it must expand.
    folder_.Write("root/KestrixC/Include/corvane.h",
                  "#pragma hidden\n#define RESERVED_M 1\nint input_value_, other_;\n"
                  "RESERVED_M\n#pragma no_hidden\nint input_value_;\n");
    // This header is read ahead of every model too. It is left empty so that it adds no tokens to
    // the expected text.
    folder_.Write("root/KestrixC/Include/modnvlen.h", "");
    InstallTypeLibrary(root_ + "/Types");
    ResetCompilerState();
    ASSERT_EQ(MdcInit(root_.c_str(), Capture), 1) << CapturedText();
  }
  std::string root_;
};

TEST_F(HiddenTest, NamesOfTheHiddenHeaderAreReservedForTheModel) {
  // The tokens of the system headers are wanted here, since half of what is tested happens inside
  // the header.
  keepSystemHeaders_ = true;
  TokenRun run = Read("RESERVED_M\n#undef RESERVED_M\n#define RESERVED_M 2\n");
  // In the header the macro expands and the built-in aliases lose their '_' while hidden is on.
  EXPECT_EQ(Compact(run), "57:int 32:input_value 5:, 32:other_ 2:; 30:1=1 57:int "
                          "32:input_value_ 2:; 32:RESERVED_M");
  // One message for each line of the model: using the name, undefining it and defining it anew.
  // The use still gives its word, as the last token above shows.
  EXPECT_EQ(run.messages, "307 307 307") << CapturedText();
  EXPECT_EQ(run.worstLevel, MSG_ERROR);
  EXPECT_FALSE(gState.symbols.hiddenInForce);
}

} // namespace
} // namespace modcomp_test
