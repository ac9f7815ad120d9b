// The attribute nodes of declarations: rate estimates, bind information, the I/O options, the
// property specifiers and records, and the parts of a functional block, from model snippets and
// from their makers called directly.
#include <gtest/gtest.h>

#include <math.h>

#include "modcomp/sema/fblocks.h"
#include "modcomp/tests/declaration_fixture.h"
#include "modcomp/tests/reported.h"

namespace modcomp_test {
namespace {

// Checks attributes of declarations in two ways: tables of model snippets are compiled and their
// diagnostics compared as text, and node makers are called directly and the fields they fill are
// read back. In the tables an expectation reads level:message@line:column, several are separated
// by spaces, and an empty string means the snippet must compile in silence. Results are read from
// gState, which is process-wide, so helpers that compile more than once in a test call Restart
// first. Tests that call makers set up by hand what a parse would have left, such as a profile
// member's NV.
class AttributeDiagnosticsTest : public DeclarationTest,
                                 public ::testing::WithParamInterface<DeclarationCase> {
protected:
  // The names added here are shared by every table of this suite. They are entered outside the
  // snippet's text, so they do not shift the lines and columns the cases expect.
  void DeclareNames() override {
    DeclarationTest::DeclareNames();
    // The flag is on just around hid_fn, so that this name is entered as hidden and the
    // HiddenDirector case gets message 307 for it. Left on, it would still be in force for nvoV
    // and for the names of the snippet.
    gState.symbols.hiddenInForce = true;
    Declare("hid_fn", SYM_FUNCTION, Fn(Basic(PT_VOID), {Basic(PT_USHORT), Basic(PT_SSHORT)}));
    gState.symbols.hiddenInForce = false;
    // What the blocks' profile needs: its mandatory output member.
    NetworkVariable("nvoV", Basic(PT_SSHORT), true);
  }
};

TEST_P(AttributeDiagnosticsTest, ReportsTheAttributesDiagnostics) {
  // Compile must return true even for a snippet with errors, so its result does not tell whether
  // the model is correct; the diagnostics do. A false result ends the case before the comparison
  // and prints the captured text.
  ASSERT_TRUE(Compile(GetParam().text)) << CapturedText();
  ExpectDiagnostics(GetParam().diagnostics);
}

// A conflict is placed at the second of the two options: in BindAndNonbind, nonbind starts at
// column 25, after the 18 characters up to the parenthesis and the 6 of the first option.
// TwoServices shows that a space alone may separate options. 20000 lies above the last rate of the
// table and is reported at its own column, 32, while 18780, the last rate itself, passes.
const DeclarationCase kBindCases[] = {
    {"BindAndNonbind", "typedef bind_info(bind, nonbind) b;", "2:54@1:25"},
    {"TwoServices", "typedef bind_info(ackd unackd) b;", "2:54@1:24"},
    {"TwoRates", "typedef bind_info(rate_est(4), rate_est(5)) b;", "2:54@1:32"},
    {"RateNotConstant", "int r;\ntypedef bind_info(rate_est(r)) b;", "2:187@2:28"},
    {"RateAboveTheTable", "typedef bind_info(max_rate_est(20000)) b;", "2:220@1:32"},
    {"TheTopRate", "typedef bind_info(max_rate_est(18780)) b;", ""},
};
// The four tables run through the one TEST_P above; the prefix given here keeps their test names
// apart, so a case name has to be unique within its own table only.
INSTANTIATE_TEST_SUITE_P(BindInfo, AttributeDiagnosticsTest, ::testing::ValuesIn(kBindCases),
                         CaseName);

// Each timing value is checked on its own against 1 to 256: 257 is reported at column 19 and 0 at
// column 24, while 5 draws nothing. The frequency 71 is one above the 70 that
// FrequencyGivesItsDivisor accepts.
const DeclarationCase kIoOptionCases[] = {
    {"TimingOutOfRange", "IO_0 touch timing(257, 0, 5) t;", "2:542@1:19 2:542@1:24"},
    {"FrequencyOutOfRange", "IO_0 output stretchedtriac sync(IO_4) frequency(71) t;", "2:596@1:49"},
    {"AModelOtherThanFrequencyWithAValue", "IO_0 output triac sync(IO_4) pulse bit(50) t;",
     "2:126@1:36"},
    {"UnknownParity", "IO_8 sci __parity(strange) s;", "3:302@1:10"},
    {"KnownParities", "IO_8 sci __parity(odd) s;\nIO_8 sci __parity(none) t;", ""},
};
INSTANTIATE_TEST_SUITE_P(IoOptions, AttributeDiagnosticsTest, ::testing::ValuesIn(kIoOptionCases),
                         CaseName);

// A repeated cp_info flag is a level 1 message, unlike the level 2 of a repeated bind_info option.
// A bad index is reported at its own column, 23, whether the property cannot be indexed (408), the
// index is past the end (345; two elements allow 0 and 1) or it is not constant (187). For an
// undeclared name the message stands at the name, column 21, and its index draws none.
const DeclarationCase kPropertyCases[] = {
    {"CpInfoFlagGivenTwice", "SCPT_plain cp_family cp_info(offline, offline) x;", "1:559@1:39"},
    {"UndeclaredProperty", "device_properties { nope };", "2:402@1:21"},
    {"NvWithoutPropertySpecifier", "network input int n;\ndevice_properties { n };", "2:403@2:21"},
    {"IndexOnAFamily", "SCPT_plain cp_family f;\ndevice_properties { f[0] };", "2:408@2:23"},
    {"IndexOnASingleNv", "network input cp SCPT_count c;\ndevice_properties { c[0] };",
     "2:408@2:23"},
    {"IndexBeyondTheArray", "network input cp SCPT_count c[2];\ndevice_properties { c[2] };",
     "2:345@2:23"},
    {"IndexNotConstant", "int i;\nnetwork input cp SCPT_count c[2];\ndevice_properties { c[i] };",
     "2:187@3:23"},
    {"IndexOfAnUndeclaredName", "device_properties { nope[1] };", "2:402@1:21"},
};
INSTANTIATE_TEST_SUITE_P(Properties, AttributeDiagnosticsTest, ::testing::ValuesIn(kPropertyCases),
                         CaseName);

// Limits are tested from both sides: an external name of 16 characters passes and one of 17 fails,
// and implementation_specific takes 1 to 4095, so 0 and 4096 fail. Scope 7 is an error at the
// scope, column 75, but a missing language file or string is a level 1 message at the index,
// column 79. hid_fn has two parameters like an accepted director, so HiddenDirector reports 307
// alone.
const DeclarationCase kBlockCases[] = {
    {"BlockArrayOfZero", "fblock SFPT_props { nvoV implements nvoValue; } fb[0];", "2:49@1:52"},
    {"ExternalNameOf17",
     "fblock SFPT_props { nvoV implements nvoValue; } fb external_name(\"abcdefghijklmnopq\");",
     "2:444@1:66"},
    {"ExternalNameOf16",
     "fblock SFPT_props { nvoV implements nvoValue; } fb external_name(\"abcdefghijklmnop\");", ""},
    {"ExternalNameStartingWithADigit",
     "fblock SFPT_props { nvoV implements nvoValue; } fb external_name(\"1bad\");", "2:444@1:66"},
    {"ExternalNameWithASemicolon",
     "fblock SFPT_props { nvoV implements nvoValue; } fb external_name(\"a;b\");", "2:444@1:66"},
    {"ExternalNameWithAControlCharacter",
     "fblock SFPT_props { nvoV implements nvoValue; } fb external_name(\"a\\tb\");", "2:444@1:66"},
    {"ResourceScopeOf7",
     "fblock SFPT_props { nvoV implements nvoValue; } fb external_resource_name(7 : 3);",
     "2:423@1:75"},
    {"ResourceScopeWithoutLanguageFile",
     "fblock SFPT_props { nvoV implements nvoValue; } fb external_resource_name(1 : 3);",
     "1:504@1:79"},
    {"ResourceStringMissing",
     "fblock SFPT_props { nvoV implements nvoValue; } fb external_resource_name(3 : 9);",
     "1:505@1:79"},
    {"ResourceString",
     "fblock SFPT_props { nvoV implements nvoValue; } fb external_resource_name(3 : 2);", ""},
    {"ResourceNameFound",
     "fblock SFPT_props { nvoV implements nvoValue; } fb external_resource_name(\"Valve\");", ""},
    {"ResourceNameNotFound",
     "fblock SFPT_props { nvoV implements nvoValue; } fb external_resource_name(\"Valves\");",
     "2:480@1:75"},
    {"DirectorNotAFunction",
     "int d;\nfblock SFPT_props { nvoV implements nvoValue; director d; } fb;", "2:425@2:56"},
    {"DirectorOfOneParameter",
     "void d(unsigned c);\nfblock SFPT_props { nvoV implements nvoValue; director d; } fb;",
     "2:424@2:56"},
    {"DirectorOfTheDirectorType",
     "void d(unsigned c, int i);\nfblock SFPT_props { nvoV implements nvoValue; director d; } fb;",
     ""},
    {"HiddenDirector", "fblock SFPT_props { nvoV implements nvoValue; director hid_fn; } fb;",
     "2:307@1:56"},
    {"ImplementationSpecificZero",
     "network output int nvo;\nfblock SFPT_props { nvoV implements nvoValue; nvo "
     "implementation_specific(0) m; } fb;",
     "2:467@2:75"},
    {"ImplementationSpecificAbove4095",
     "network output int nvo;\nfblock SFPT_props { nvoV implements nvoValue; nvo "
     "implementation_specific(4096) m; } fb;",
     "2:467@2:75"},
    {"ImplementationSpecific4095",
     "network output int nvo;\nfblock SFPT_props { nvoV implements nvoValue; nvo "
     "implementation_specific(4095) m; } fb;",
     ""},
    {"MemberOfAnUndeclaredNv", "fblock SFPT_props { nope implements nvoValue; } fb;", "2:434@1:21"},
};
INSTANTIATE_TEST_SUITE_P(FunctionalBlocks, AttributeDiagnosticsTest,
                         ::testing::ValuesIn(kBlockCases), CaseName);

// ---- the rate estimates

TEST(RateEstimates, FollowTheirFormulaFromCode40) {
  EXPECT_EQ(kRateEstimates[0].code, 0);
  EXPECT_EQ(kRateEstimates[0].rate, 0);
  // The loop starts at entry 10 because from there index and code rise together by one; between
  // entry 0 (code 0) and entry 10 (code 40) codes are skipped. The rate doubles every 8 codes:
  // code 48 gives 20, and the last one, code 127, gives 10 * 2^(87/8), rounded to 18780.
  for (int i = 10; i < kRateEstimateCount; ++i) {
    int code = 40 + (i - 10);
    EXPECT_EQ(kRateEstimates[i].code, code);
    EXPECT_EQ(kRateEstimates[i].rate, lround(10 * pow(2.0, (code - 40) / 8.0))) << code;
  }
  EXPECT_EQ(kRateEstimates[kRateEstimateCount - 1].rate, 18780);
}

class RateTest : public DeclarationTest {
protected:
  /// The code that rate_est of the value gives the bind information a typedef names.
  int Code(int value) {
    // Every call declares the typedef b again, so the state of the call before must be dropped
    // first.
    Restart();
    std::string text = "typedef bind_info(rate_est(" + std::to_string(value) + ")) b;";
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and cannot
    // stand in a function that returns one.
    EXPECT_TRUE(Compile(text));
    auto* info = BindOfTypedef("b");
    // Code 0 is a real result, the one for rate_est(0), so a missing node or an unset rate flag is
    // told apart by -1, which no case expects.
    return info && (info->prioFlags & PRIO_RATE_EST) ? info->rateEst : -1;
  }
};

// The last three cases try the rule at the top of the table, where rates lie far apart: codes 126
// and 127 stand for 17222 and 18780, with the midpoint at 18001, so 18000 goes down to 126 and
// 18100 up to 127.
TEST_F(RateTest, TakesTheNearestRateOfTheTable) {
  // 29 is nearer 28 than 31; 25 lies halfway between 24 and 26 and takes the higher.
  const int cases[][2] = {{29, 52}, {30, 53}, {25, 51},     {0, 0},       {1, 13},     {9, 39},
                          {10, 40}, {11, 41}, {18780, 127}, {18000, 126}, {18100, 127}};
  for (const auto& c : cases)
    EXPECT_EQ(Code(c[0]), c[1]) << "rate_est(" << c[0] << ")";
}

// ---- bind information

/// The BindInfo a bind_info list gives, named by a typedef: the list alone, without the rules
/// of the objects that take it.
class BindTest : public DeclarationTest {
protected:
  // Silence is checked in here, so callers need only compare bits. A list that is meant to draw a
  // message has to be compiled without this helper, as AnOptionGivenTwiceKeepsTheFirst does.
  BindInfoNode* BindOf(const std::string& options) {
    Restart();
    EXPECT_TRUE(Compile("typedef bind_info(" + options + ") b;"));
    ExpectDiagnostics("");
    return BindOfTypedef("b");
  }
};

// Whole flag words are compared, so a stray bit fails as well as a missing one. The service is a
// code in a bit field: ackd is 0, unackd_rpt 1 and unackd 2. ackd therefore shows as
// BIND_SERVICE_GIVEN alone, and that bit is what tells it from no service at all. Configurability
// is 2 for config, 1 for nonconfig and 0 when left out.
TEST_F(BindTest, EachOptionSetsItsBits) {
  const struct {
    const char* options;
    uint16_t conn;
    uint16_t prio;
  } cases[] = {
      {"bind", BIND_CHOICE_GIVEN, 0},
      {"nonbind", BIND_CHOICE_GIVEN | BIND_NONBIND, 0},
      {"expand_array_info", BIND_EXPAND_ARRAY_INFO, 0},
      {"offline", BIND_OFFLINE, 0},
      {"ackd", BIND_SERVICE_GIVEN, 0},
      {"unackd_rpt(config)", BIND_SERVICE_GIVEN | 1 << kServiceShift | 2 << kServiceCfgShift, 0},
      {"unackd(nonconfig)", BIND_SERVICE_GIVEN | 2 << kServiceShift | 1 << kServiceCfgShift, 0},
      {"authenticated(nonconfig)", BIND_AUTH_GIVEN | BIND_AUTHENTICATED | 1 << kAuthCfgShift, 0},
      {"auth", BIND_AUTH_GIVEN | BIND_AUTHENTICATED, 0},
      {"nonauthenticated", BIND_AUTH_GIVEN, 0},
      // priority(config) with nonauth: priority given and on, configurability 2 in bits 2-3;
      // authentication given and off.
      {"priority(config), nonauth", BIND_AUTH_GIVEN, PRIO_GIVEN | PRIO_PRIORITY | 2 << 2},
      {"nonpriority(nonconfig)", 0, PRIO_GIVEN | 1 << 2},
      {"rate_est(4) max_rate_est(5)", 0, PRIO_RATE_EST | PRIO_MAX_RATE_EST},
  };
  for (const auto& c : cases) {
    BindInfoNode* info = BindOf(c.options);
    ASSERT_NE(info, nullptr) << c.options;
    EXPECT_EQ(info->connFlags, c.conn) << c.options;
    EXPECT_EQ(info->prioFlags, c.prio) << c.options;
  }
}

TEST_F(BindTest, AnOptionGivenTwiceKeepsTheFirst) {
  ASSERT_TRUE(Compile("typedef bind_info(unackd, ackd(nonconfig)) b;"));
  ExpectDiagnostics("2:54@1:27");
  // The service code is still the 2 of unackd, and no configurability bits appear: the rejected
  // ackd(nonconfig) is dropped whole, not just its service.
  EXPECT_EQ(BindOfTypedef("b")->connFlags, BIND_SERVICE_GIVEN | 2 << kServiceShift);
}

// ---- the I/O options, made directly

class OptionTest : public PhaseTest {
protected:
  // The tests on this fixture compile no source, so the basic types are made here, after the base
  // class's set-up.
  void SetUp() override {
    PhaseTest::SetUp();
    CreateBasicTypes();
  }
  static TreeNode* Constant(uint32_t value) { return MakeIntConstant(nullptr, 0, value); }
};

// 256 is the highest value the range allows and is stored as 0. That stored 0 is unambiguous,
// because a written 0 is rejected with message 542.
TEST_F(OptionTest, TimingStores256AsZero) {
  auto* t = static_cast<TimingOptionNode*>(
      MakeTimingOption(nullptr, Constant(256), Constant(1), Constant(5)));
  EXPECT_EQ(t->kind, OPT_KIND_TIMING);
  EXPECT_EQ(t->values[0], 0);
  EXPECT_EQ(t->values[1], 1);
  EXPECT_EQ(t->values[2], 5);
  EXPECT_TRUE(ReportedMessages().empty());
}

TEST_F(OptionTest, FrequencyGivesItsDivisor) {
  // Four of the divisors are 9600 divided by the frequency and cut to a whole number, such as 9600
  // / 70 = 137. For 50 the expected value is 193 where that division gives 192, so a plain
  // division would not pass.
  const uint32_t cases[][2] = {{50, 193}, {60, 160}, {40, 240}, {48, 200}, {70, 137}};
  for (const auto& c : cases) {
    auto* f = static_cast<FrequencyOptionNode*>(MakeFrequencyOption(nullptr, 6, Constant(c[0])));
    EXPECT_EQ(f->frequency, c[0]);
    EXPECT_EQ(f->divisor, c[1]) << c[0];
  }
  EXPECT_TRUE(ReportedMessages().empty());
}

// Parity is kept as bits and not as a running number: even is 16 (0x10) and odd is 48 (0x30),
// which is even's bit plus 0x20. The speed and the pin number are stored as given.
TEST_F(OptionTest, ValueOptionsKeepTheirValues) {
  EXPECT_EQ(static_cast<OptionNode*>(MakeParityOption(nullptr, InternName("even")))->value, 16u);
  EXPECT_EQ(static_cast<OptionNode*>(MakeParityOption(nullptr, InternName("odd")))->value, 48u);
  EXPECT_EQ(static_cast<OptionNode*>(MakeSpeedOption(nullptr, 4))->value, 4u);
  EXPECT_EQ(static_cast<OptionNode*>(MakePinOption(OPT_KIND_SELECT, nullptr, 11))->value, 11u);
  EXPECT_EQ(gState.codegen.bothClockEdges, 0);
  // Value 2 must come before 3 to show that it does not set the flag by itself. The flag lies in
  // the shared codegen state, not in the option's node, which is why the returned nodes are
  // ignored here.
  MakeClockEdgeOption(nullptr, 2);
  EXPECT_EQ(gState.codegen.bothClockEdges, 0);
  MakeClockEdgeOption(nullptr, 3);
  EXPECT_EQ(gState.codegen.bothClockEdges, 1) << "both edges are used somewhere";
}

TEST_F(OptionTest, TheSciBaudTableIsByClockAndCode) {
  // The clock setting is the first index and the baud code the second. An entry with two different
  // indexes such as [1][3] shows a swap of the two, which [0][0] could not.
  EXPECT_EQ(kSciBaudSettings[1][3], 0x027c); // baud(3) under I/O clock setting 1
  EXPECT_EQ(kSciBaudSettings[0][0], 0x280c);
  EXPECT_EQ(kSciBaudSettings[4][9], 0x0001);
}

// ---- property specifiers and records

TEST_F(DeclarationTest, CpInfoFlagsAndTheRangeTextReachTheSpecifier) {
  // Flags may be separated by a space or a comma, and adjacent strings in range_mod_string are
  // joined into one text. CP_FAMILY comes from the cp_family keyword and not from the cp_info
  // list.
  ASSERT_TRUE(
      Compile("SCPT_plain cp_family cp_info(device_specific reset_required, manufacturing_only)"
              " range_mod_string(\"1:\" \"5\") x;"));
  ExpectDiagnostics("");
  auto* spec = static_cast<CpSpecNode*>(Symbol("x", SYM_CP_FAMILY)->type);
  EXPECT_EQ(spec->cpFlags,
            CP_FAMILY | CP_DEVICE_SPECIFIC | CP_RESET_REQUIRED | CP_MANUFACTURING_ONLY);
  EXPECT_STREQ(spec->rangeModString, "1:5");
}

TEST_F(DeclarationTest, APropertyRecordKeepsItsIndexValueAndRange) {
  // The record refers to the nodes of c itself: target, nvSpec and cpSpec are compared as
  // pointers, so equal copies would fail. The index and the initial value stay expressions,
  // described with their value before the slash, 1 for c[1] and 7 for the initialiser.
  ASSERT_TRUE(
      Compile("network input cp SCPT_count c[3];\n"
              "network input int n nv_properties { static c[1] range_mod_string(\"r\") = 7 };"));
  ExpectDiagnostics("");
  auto* record = static_cast<CpRecordNode*>(Nv("n")->data.nv.properties);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->kind, NK_CP_RECORD);
  EXPECT_EQ(record->appliesTo, CP_ON_NV) << "static on a single NV is a plain property";
  EXPECT_EQ(record->target, Nv("c"));
  EXPECT_EQ(record->nvSpec, NvSpecOf(Nv("c")));
  EXPECT_EQ(record->cpSpec, NvSpecOf(Nv("c"))->cpSpec);
  EXPECT_EQ(DescribeInitialiser(record->indexExpr), "#1/0");
  EXPECT_EQ(DescribeInitialiser(record->initValue), "#7/5");
  EXPECT_STREQ(record->rangeModString, "r");
  EXPECT_NE(Nv("c")->classWord & SYM_REFERENCED, 0) << "the property is marked referenced";
}

TEST_F(DeclarationTest, TheFirstPropertySpecifierFixesTheLayoutOfPropertyArrays) {
  // The first compile has level 3 at a and 0 at b, the second the default at a and 3 at b. In both
  // the flag follows a, so one layout holds for the whole compile. Restart between them clears the
  // layout that the first compile fixed.
  ASSERT_TRUE(Compile("#pragma optimization 3\nSCPT_plain cp_family a;\n#pragma optimization 0\n"
                      "SCPT_plain cp_family b;"));
  EXPECT_TRUE(gState.decls.cpLayoutFixed);
  EXPECT_TRUE(gState.decls.cpLayoutOptimized) << "the level in force at the first";
  Restart();
  ASSERT_TRUE(Compile("SCPT_plain cp_family a;\n#pragma optimization 3\nSCPT_plain cp_family b;"));
  EXPECT_FALSE(gState.decls.cpLayoutOptimized) << "the default layout, fixed before the pragma";
}

/// The guidelines rule of warning 606, on a family of the standard type 25.
class GuidelinesTest : public DeclarationTest {
protected:
  // Builds the family by hand and makes one instance of it under the given guidelines version, or
  // under the default for null. The result is true just when the one message is warning 606, so
  // false covers silence and also any other set of messages.
  bool Warns(const char* version) {
    Restart();
    EXPECT_TRUE(Compile(""));
    gState.codegen.guidelineVersion = version ? PoolStrDup(version) : nullptr;
    SymbolEntry* family = DeclareSymbol(nullptr, InternName("f25"), SYM_CP_FAMILY);
    auto* spec = static_cast<CpSpecNode*>(MakeCpSpec(2, nullptr));
    spec->cpTypeFlags = CPT_LIBRARY;
    spec->typeIndex = 25;
    family->type = spec;
    // Drops what the set-up may have reported, so that the comparison sees the messages of the
    // next line alone.
    CapturedPieces().clear();
    MakePropertyInstance(nullptr, MakePropertyRef(nullptr, family->nameId, nullptr), CP_PLAIN);
    return ReportedMessages() == Messages{{606, 'W'}};
  }
};

// The rows stand on both sides of each change of the rule: 3.3 and 3.4, 3.9 and 4.0, 4.9 and 5.0.
// The null row shows that the default version warns too.
TEST_F(GuidelinesTest, WarnsFor34To39AndAbove4) {
  // As the rule stands: 4.x keeps the type; 3.4 to 3.9 and 5 and above replace it.
  const struct {
    const char* version;
    bool warns;
  } cases[] = {{nullptr, true}, {"3.4", true},  {"3.9", true},  {"5.0", true},
               {"3.3", false},  {"4.0", false}, {"4.9", false}, {"2.9", false}};
  for (const auto& c : cases)
    EXPECT_EQ(Warns(c.version), c.warns) << (c.version ? c.version : "the default");
}

TEST_F(DeclarationTest, ABlocksPropertyIsItsProfileMemberOrACpOfTheBlock) {
  // nvo carries the property word and has two elements, so the checks below can tell both which NV
  // a property was found on and which element it belongs to.
  ASSERT_TRUE(Compile("SCPT_word cp_family word;\nSCPT_plain cp_family fam;\n"
                      "network input int plain;\n"
                      "network output int nvo[2] nv_properties { word };"));
  ExpectDiagnostics("");
  auto* block = static_cast<FbSpecNode*>(MakeFbDeclarator(nullptr, InternName("fb"), nullptr));
  SetFbProfileName(block, InternName("SFPT_props"));
  ASSERT_EQ(LookupFunctionalProfile(block), 0);
  // The block's second element of nvo implements the member the CP member applies to, as the
  // block's declaration records it.
  auto* value = static_cast<ProfileNvNode*>(block->profileNvMembers);
  ASSERT_NE(value, nullptr);
  uint16_t first = Nv("nvo")->data.nv.firstIndex;
  // No block declaration is parsed here, so the binding is written by hand. The second element of
  // nvo has the index first + 1, and the record must give back the array's symbol, that index, and
  // the element number (first + 1) - first = 1.
  value->nvIndex = static_cast<uint16_t>(first + 1);
  auto* byProfile =
      static_cast<CpRecordNode*>(MakePropertyRef(nullptr, InternName("nciWord"), block));
  EXPECT_EQ(byProfile->target, Nv("nvo"));
  EXPECT_EQ(byProfile->memberNvIndex, first + 1);
  EXPECT_EQ(byProfile->memberElement, 1);
  EXPECT_EQ(byProfile->cpSpec, Symbol("word", SYM_CP_FAMILY)->type)
      << "the property of the member's type on that NV";
  auto* family = static_cast<CpRecordNode*>(MakePropertyRef(nullptr, FindName("fam"), block));
  EXPECT_EQ(family->target, Symbol("fam", SYM_CP_FAMILY));
  CapturedPieces().clear();
  // A block's property must be a property: an NV without one, or no name, is message 471; so
  // is a member of the block itself, which no NV implements.
  MakePropertyRef(nullptr, FindName("plain"), block);
  MakePropertyRef(nullptr, InternName("nothing"), block);
  MakePropertyRef(nullptr, InternName("nciPlain"), block);
  EXPECT_EQ(ReportedMessages(), (Messages{{471, 'E'}, {471, 'E'}, {471, 'E'}}));
}

// ---- functional blocks, made directly

TEST_F(DeclarationTest, TheBlocksPartsReachItsSpecifier) {
  // The director and the NV are declared by a compiled snippet because the makers below are given
  // names that must already have symbols.
  ASSERT_TRUE(Compile("void d(unsigned c, int i);\nnetwork output int nvo;"));
  SourcePosition at{1, 1, 1};
  auto* block = static_cast<FbSpecNode*>(
      MakeFbDeclarator(&at, InternName("fb"), MakeIntConstant(nullptr, 0, 3)));
  EXPECT_EQ(block->arrayCount, 3);
  EXPECT_EQ(block->fbFlags, FB_ARRAY);
  SetFbProfileName(block, InternName("SFPT_x"));
  SetFbDirector(block, FindName("d"), &at);
  EXPECT_EQ(block->director, Symbol("d", SYM_FUNCTION));
  EXPECT_NE(Symbol("d", SYM_FUNCTION)->classWord & SYM_REFERENCED, 0);
  SetExternalName(block, MakeStringLiteral(&at, "Lamp", 4));
  EXPECT_STREQ(block->externalName, "Lamp");
  // The name alone fills both numbers: Valve is string 2 of scope 3, the pair that the
  // ResourceString case accepts. The flag is added beside FB_ARRAY and does not replace it.
  SetExternalResourceName(block, MakeStringLiteral(&at, "Valve", 5));
  EXPECT_EQ(block->fbFlags, FB_ARRAY | FB_EXTERNAL_RESOURCE_NAME);
  EXPECT_EQ(block->resourceScope, 3);
  EXPECT_EQ(block->resourceIndex, 2u);
  ListNode* members =
      NewList(MakeFbMember(MakePropertyRef(&at, FindName("nvo"), nullptr), InternName("nvoValue")));
  AppendToList(members, MakeFbImplSpecific(MakePropertyRef(&at, FindName("nvo"), nullptr),
                                           MakeIntConstant(nullptr, 0, 300), InternName("own")));
  // The bindings keep the order of the list. The number 0 marks a member of the profile and cannot
  // be mistaken for an implementation-specific one, since declarations accept 1 to 4095; the
  // member with 300 is the one counted in implSpecificMembers.
  AttachFbMembers(block, members);
  auto* first = static_cast<FbMemberBindingNode*>(block->memberBindings);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(NameOf(first->memberNameId), "nvoValue");
  EXPECT_EQ(first->implSpecificNumber, 0);
  EXPECT_EQ(static_cast<CpRecordNode*>(first->nvRef)->target, Nv("nvo"));
  auto* second = static_cast<FbMemberBindingNode*>(first->next);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->implSpecificNumber, 300);
  EXPECT_EQ(gState.decls.implSpecificMembers, 1) << "the implementation-specific members counted";
  EXPECT_EQ(DiagnosticText(), "");
}

} // namespace
} // namespace modcomp_test
