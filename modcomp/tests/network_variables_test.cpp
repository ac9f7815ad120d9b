// Network variables: each rule of their declaration with its diagnostic, in the build's own
// interface mode and in a chip mode, and the NV table, indexes, bind information, counters and
// texts a model's declarations leave for the output writers.
#include <gtest/gtest.h>

#include "modcomp/tests/declaration_fixture.h"

namespace modcomp_test {
namespace {

// Compiles network-variable declarations and checks what they report and what they leave behind
// for the output writers. The table-driven cases compare diagnostics; the single tests follow an
// NV from its symbol to its NvSpec, bind information, initialiser and slots in
// gState.codegen.nvTable. Several tests share the model kEveryKind, so a declaration added to it
// shifts indexes and counters expected elsewhere. Chip-mode tests set the mode and then call
// InitCodegenState before they compile.
class NvDiagnosticsTest : public DeclarationTest,
                          public ::testing::WithParamInterface<DeclarationCase> {};

TEST_P(NvDiagnosticsTest, ReportsTheDeclarationsDiagnostics) {
  // Compile gives true even for rows that expect errors, so this guards the run itself and the
  // diagnostics are judged on the next line.
  ASSERT_TRUE(Compile(GetParam().text)) << CapturedText();
  ExpectDiagnostics(GetParam().diagnostics);
}

// Lets one table serve both builds: 300 elements exceed what the Brevik mode holds and give 92
// there, but are accepted by the Tarvo build.
constexpr bool kBrevikBuild = MDC_TARGET_LETTER == 'S';

// Expected findings are written as level:number@line:column, 1 for a warning and 2 for an error,
// in the order of report. Thus "2:315@1:19" is error 315 at the name that follows the 18
// characters of "network input int ". Size rows sit one past their limit: 229 bytes for the error,
// 32 for the warning.
const DeclarationCase kNvCases[] = {
    {"PlainInputAndOutput", "network input int nviA;\nnetwork output long nvoB = 5;", ""},
    {"PolledInputInAnInterfaceMode", "network input polled int nviP;", ""},
    {"OutputDeclaredConfig", "network output config int nvoCfg;", "2:149@1:27"},
    {"ConfigInput", "network input config int nciCfg;", ""},
    {"BindAndNonbind", "network output bind_info(bind, nonbind) int nvoX;", "2:54@1:32"},
    {"AuthenticatedUnacknowledged", "network output bind_info(authenticated, unackd) int nvoY;",
     "2:216@1:53"},
    {"NonbindNv", "network input bind_info(nonbind) int nviZ;", "2:88@1:38"},
    {"ServiceOnAnInput", "network input bind_info(ackd) int nviW;", "1:89@1:35"},
    {"NameOfSeventeen", "network input int nviAbcdefghijklmn;", "2:315@1:19"},
    {"LargerThan228Bytes", "struct big { char b[229]; };\nnetwork input struct big nviBig;",
     "2:90@2:26"},
    {"LargerThan31Bytes", "struct b32 { char b[32]; };\nnetwork input struct b32 nvi32;",
     "1:573@2:26"},
    {"ValueWithAPointer", "struct ps { char *p; };\nnetwork input struct ps nvp;", "2:96@2:25"},
    {"StaticNv", "static network input int sn;", "2:142@1:26"},
    {"UninitWithoutEeprom", "network input uninit int un;\nnetwork input eeprom uninit int ue;",
     "2:357@1:26"},
    {"ArrayWithoutCount", "network input int na[];", "2:86@1:19"},
    {"ArrayBeyondTheLimit", "network input int nl[4097];", "2:92@1:19"},
    {"ArrayOf300", "network input int n300[300];", kBrevikBuild ? "2:92@1:19" : ""},
    {"PointerToNv", "network input int *np;", "2:145@1:20"},
    {"NvOfArrays", "typedef int tri[3];\nnetwork input tri nva[2];", "2:145@2:19"},
    {"PropertyListOnAVariable", "SCPT_plain cp_family cpA;\nint v nv_properties { cpA };",
     "2:417@2:5"},
    {"SecondPropertyList",
     "SCPT_plain cp_family cpA;\nnetwork input int n nv_properties { cpA } nv_properties { cpA };",
     "2:418@2:57"},
    {"PropertyListOnAConfigNv",
     "SCPT_plain cp_family cpA;\nnetwork input config int n nv_properties { cpA };", "2:410@2:26"},
    {"PropertyListOnAConfigurationNv",
     "SCPT_plain cp_family cpA;\nnetwork input cp SCPT_count n nv_properties { cpA };",
     "2:409@2:29"},
    {"ConfigurationNvOutput", "network output cp SCPT_count nco;", "2:419@1:30"},
    {"ConfigurationNvDeclaredConfig", "network input config cp SCPT_count nci;",
     "1:599@1:36 2:142@1:36"},
    {"ConstConfigurationNv", "network input const cp SCPT_count nci;", "1:599@1:35"},
    {"InheritingConfigurationNvWithAValue", "network input cp SCPT_inherit nci = 1;", "2:472@1:37"},
    {"ConfigurationNvOfNoLibraryType", "network input cp int nci;", "2:477@1:22"},
    {"FamilyWithNetwork", "network input cp_family SCPT_count nci;", "2:145@1:15 1:147@1:36"},
    {"ObsoleteNvType", "network input SNVT_count_old no;", "1:554@1:15"},
    {"ObsoleteCpType", "network input cp SCPT_plain_old nci;", "1:555@1:18"},
    {"InheritingTypeForAPlainNv", "network input SCPT_inherit np;", "2:460@1:28"},
    {"PolledConfigurationNv", "network input polled cp SCPT_count nci;", "1:53@1:36"},
    {"ConfigNvOfAFunctionType", "typedef int F(void);\nnetwork input config F nf;", "2:83@2:24"},
    {"NvRedeclared", "network input int dup;\nint dup;", "2:314@2:5"},
    {"NvNameHiddenByNothing", "network input int x;\nstruct x { int a; };\nvoid f(void) { int x; }",
     "2:314@3:20"},
};
INSTANTIATE_TEST_SUITE_P(NetworkVariables, NvDiagnosticsTest, ::testing::ValuesIn(kNvCases),
                         CaseName);

TEST_F(DeclarationTest, AStandardProgramIdAsksForLibraryTypesAndRefusesConfig) {
  gState.codegen.standardProgramId = true;
  ASSERT_TRUE(Compile("network input SNVT_count nt;\nnetwork input int ni;\n"
                      "network input config SNVT_count nc;\nnetwork input cp SCPT_plain np;"));
  ExpectDiagnostics("1:479@2:19 2:454@3:33 1:478@4:29 1:479@4:29");
}

TEST_F(DeclarationTest, AChipModeHasNoPolledInputsAndSmallerNvs) {
  gState.session.mode = MODE_N;
  // Follows the change of mode so that the codegen state is set up with MODE_N in force.
  InitCodegenState();
  ASSERT_TRUE(Compile("network input polled int nviP;\nstruct b32 { char b[32]; };\n"
                      "network input struct b32 nvi32;"));
  // The 32-byte NV is an error here, whereas the interface modes only warn with 573.
  ExpectDiagnostics("1:53@1:1 2:90@3:26");
  // The polled mark is dropped along with warning 53, so later stages see an ordinary input.
  EXPECT_EQ(NvSpecOf(Nv("nviP"))->directionFlags, NV_INPUT);
}

TEST_F(DeclarationTest, PragmasOfTheChipModesStopTheIndexes) {
  gState.session.mode = MODE_N;
  InitCodegenState();
  // Set after InitCodegenState, which could otherwise overwrite it.
  gState.codegen.microInterface = 1;
  ASSERT_TRUE(Compile("network input int a;"));
  ExpectDiagnostics("2:93@1:19");
  // Begins the second model without the first one's diagnostic, so that 245 is checked alone.
  Restart();
  gState.codegen.nodeFlags |= NODE_NV_PROCESSING_OFF;
  ASSERT_TRUE(Compile("network input int b;"));
  ExpectDiagnostics("2:245@1:19");
  // The symbol is still declared after the error, and kNoNvIndex marks that it owns no slot; code
  // that indexes nvTable has to test for it.
  EXPECT_EQ(Nv("b")->data.nv.firstIndex, kNoNvIndex);
  EXPECT_EQ(gState.codegen.nvCount, 0);
}

// A size error leaves the NV in the table, so that later NVs keep their numbers; an index error
// leaves it out. For nvc both apply, but only 92 is reported.
TEST_F(DeclarationTest, ASizeErrorStillTakesItsIndexesAndAnIndexErrorReplacesIt) {
  ASSERT_TRUE(Compile("struct big { char b[229]; };\nnetwork input struct big nvb;\n"
                      "network input struct big nvc[4096];"));
  ExpectDiagnostics("2:90@2:26 2:92@3:26");
  EXPECT_EQ(Nv("nvb")->data.nv.firstIndex, 0);
  EXPECT_EQ(gState.codegen.nvTable[0], Nv("nvb"));
  // After nvb has taken one index, 4096 more would make 4097, a count that is refused for a single
  // array too.
  EXPECT_EQ(Nv("nvc")->data.nv.firstIndex, kNoNvIndex);
  EXPECT_EQ(gState.codegen.nvCount, 1);
}

// Both limits of a byte are crossed at once: 300 + 1 elements must read 301, not 45, and a size of
// 300 must read 255, not 44.
TEST_F(DeclarationTest, TheCountersHoldMoreThanAByte) {
  // 300 input elements and a value of 300 bytes: the element counters count on past 255, and the
  // largest size, a byte, stays at its top instead of wrapping.
  if (kBrevikBuild)
    GTEST_SKIP() << "the Brevik mode holds 254 NV elements at the most";
  ASSERT_TRUE(Compile("network input int a[300];\nstruct w { char b[300]; };\n"
                      "network input struct w big;"));
  // The oversized NV is reported, yet it still enters both counters checked below.
  ExpectDiagnostics("2:90@3:24");
  EXPECT_EQ(gState.codegen.inputNvElements, 301);
  EXPECT_EQ(gState.codegen.largestNvSize, 255);
}

// The name has 17 characters, one fault that is found only after the index is taken, so the NV
// stays in slot 0.
TEST_F(DeclarationTest, ALongNameIsRefusedAfterItsIndexes) {
  ASSERT_TRUE(Compile("network input int nviAbcdefghijklmn;"));
  EXPECT_EQ(Nv("nviAbcdefghijklmn")->data.nv.firstIndex, 0);
  EXPECT_EQ(gState.codegen.nvCount, 1);
}

/// The model of the table tests: an NV of each kind.
constexpr const char* kEveryKind =
    "network input int nviA;\n"
    "network output long nvoB = 5;\n"
    "network input int nviArr[4];\n"
    "typedef int tri[3];\n"
    "network input tri nviTri;\n"
    "network output sync changeable_type sd_string(\"temp\" \"@1\") "
    "bind_info(unackd_rpt(nonconfig),"
    " priority(config), rate_est(29), max_rate_est(30), expand_array_info) long nvoS[2];\n"
    "network input cp SCPT_count nciC[2] = { 1, 2 };\n"
    "network input config int nciCfg;\n"
    "network input polled const int nviP;\n";

// Indexes run on without gaps in the order of declaration, one for each element, and the slots of
// an array all point to the same symbol.
TEST_F(DeclarationTest, EachNvTakesItsIndexesInTheTable) {
  ASSERT_TRUE(Compile(kEveryKind));
  ExpectDiagnostics("");
  const CodegenState& cg = gState.codegen;
  const struct {
    const char* name;
    uint16_t first;
    // Each first index is the previous one plus its count: nviArr starts at 2 with 4 elements, so
    // nviTri starts at 6. Its 3 elements come from the typedef alone.
    uint16_t count;
  } expected[] = {{"nviA", 0, 1}, {"nvoB", 1, 1},  {"nviArr", 2, 4},  {"nviTri", 6, 3},
                  {"nvoS", 9, 2}, {"nciC", 11, 2}, {"nciCfg", 13, 1}, {"nviP", 14, 1}};
  for (const auto& e : expected) {
    SymbolEntry* nv = Nv(e.name);
    ASSERT_NE(nv, nullptr) << e.name;
    EXPECT_EQ(nv->data.nv.firstIndex, e.first) << e.name;
    EXPECT_EQ(NvElementCount(nv), e.count) << e.name;
    for (uint16_t i = 0; i < e.count; ++i)
      EXPECT_EQ(cg.nvTable[e.first + i], nv) << e.name << " element " << i;
  }
  EXPECT_EQ(cg.nvCount, 15);
  // Counts declarations, not elements: eight NVs share the 15 indexes.
  EXPECT_EQ(cg.nvDeclarationCount, 8);
  EXPECT_EQ(cg.nvTable[15], nullptr);
  // The terms are nviA, nviArr, nviTri, nciC, nciCfg and nviP, which makes 12; the outputs nvoB
  // and nvoS are left out.
  EXPECT_EQ(cg.inputNvElements, 1 + 4 + 3 + 2 + 1 + 1);
  // Only nciCfg, declared with config, counts here; the two elements of the configuration NV nciC
  // do not.
  EXPECT_EQ(cg.inputConfigNvElements, 1);
  // The size is that of one element: nviArr has four bytes in all, but the largest value is a long
  // of 2.
  EXPECT_EQ(cg.largestNvSize, 2);
  EXPECT_EQ(cg.largestOutputNvSize, 2);
  EXPECT_EQ(cg.changeableTypeNv, 1);
  // Each element has its own copy of its NV's self-documentation.
  ASSERT_NE(cg.nvSdStrings[9], nullptr);
  // The two pieces of sd_string are joined into one text.
  EXPECT_STREQ(cg.nvSdStrings[9], "temp@1");
  EXPECT_STREQ(cg.nvSdStrings[10], "temp@1");
  // Equal text at different addresses, so changing or releasing one element's string leaves the
  // other intact.
  EXPECT_NE(cg.nvSdStrings[9], cg.nvSdStrings[10]);
  EXPECT_EQ(cg.nvSdStrings[1], nullptr);
  // Every declarator has an NvSpec of its own; an array typedef's NV holds its elements.
  EXPECT_NE(NvSpecOf(Nv("nviA")), NvSpecOf(Nv("nviArr")));
  EXPECT_EQ(DescribeType(NvSpecOf(Nv("nviTri"))->valueType), "int");
  // The config class makes the value const although the model does not say so.
  EXPECT_EQ(DescribeType(NvSpecOf(Nv("nciCfg"))->valueType), "const int");
}

TEST_F(DeclarationTest, EachNvRecordsItsSpecifiersAndStorage) {
  ASSERT_TRUE(Compile(kEveryKind));
  NvSpecNode* nvoS = NvSpecOf(Nv("nvoS"));
  EXPECT_EQ(nvoS->directionFlags, NV_OUTPUT | NV_SYNC);
  EXPECT_EQ(nvoS->changeableType, 1u);
  EXPECT_EQ(NvSpecOf(Nv("nviP"))->directionFlags, NV_INPUT | NV_POLLED);
  EXPECT_EQ(Nv("nviA")->data.nv.storage, STORAGE_FILE_DEFAULT);
  EXPECT_EQ(Nv("nviP")->data.nv.storage, STORAGE_FILE_DEFAULT | STORAGE_CONST | STORAGE_RAM)
      << "a const input lies in RAM";
  // Compare nciC below: config brings the CONFIG and CONST bits, while a configuration NV gets
  // EEPROM without either of them.
  EXPECT_EQ(Nv("nciCfg")->data.nv.storage,
            STORAGE_FILE_DEFAULT | STORAGE_CONFIG | STORAGE_EEPROM | STORAGE_CONST);
  EXPECT_EQ(Nv("nciC")->data.nv.storage, STORAGE_FILE_DEFAULT | STORAGE_EEPROM);
  EXPECT_EQ(Nv("nvoB")->data.nv.sizeWord, 2);
  // The interface modes keep a copy of the initialiser for the outputs.
  EXPECT_EQ(DescribeInitialiser(Nv("nvoB")->data.nv.initialiser), "#5/4");
  EXPECT_EQ(Nv("nviA")->data.nv.initialiser, nullptr);
  // A configuration NV keeps its memory word and has no storage of its own yet.
  EXPECT_EQ(PlacedInitialiser("nciC"), "unplaced");
  EXPECT_EQ(PlacedInitialiser("nvoB"), "#5/4");
  EXPECT_EQ(PlacedInitialiser("nciCfg"), "none");
}

// Array initialisers become a byte image with the high byte first: 0x0102 gives 01 02 and 3 gives
// 00 03. A string shorter than its array is filled up with zeros.
TEST_F(DeclarationTest, AnNvArrayIsPlacedWithTheImageOfItsElements) {
  ASSERT_TRUE(Compile("network output long nvoW[2] = { 0x0102, 3 };\n"
                      "network output char nvoT[4] = \"ab\";"));
  ExpectDiagnostics("");
  EXPECT_EQ(PlacedInitialiser("nvoW"), "[01 02 00 03]");
  EXPECT_EQ(DescribeInitialiser(Nv("nvoW")->data.nv.initialiser), "[01 02 00 03]");
  EXPECT_EQ(PlacedInitialiser("nvoT"), "[61 62 00 00]");
}

TEST_F(DeclarationTest, AConfigurationNvHasItsOwnPropertySpecifier) {
  ASSERT_TRUE(Compile(kEveryKind));
  NvSpecNode* spec = NvSpecOf(Nv("nciC"));
  // The cast below needs a node to read, so a missing specifier ends the test here.
  ASSERT_NE(spec->cpSpec, nullptr);
  auto* cp = static_cast<CpSpecNode*>(spec->cpSpec);
  EXPECT_EQ(cp->cpFlags, CP_CONFIG_PROP);
  // The flags tell that the type comes from the library, that it names an NV type, and that this
  // declaration gave its own value.
  EXPECT_EQ(cp->cpTypeFlags, CPT_LIBRARY | CPT_NAMES_NV_TYPE | CPT_OWN_INITIAL_VALUE);
  EXPECT_EQ(cp->typeIndex, 60);
  EXPECT_EQ(cp->refTypeIndex, 8);
  EXPECT_EQ(DescribeType(cp->valueType), "ulong") << "one element";
  EXPECT_EQ(cp->valueSize, 2);
  EXPECT_EQ(cp->declFlags, STORAGE_FILE_DEFAULT | STORAGE_EEPROM);
  // The type describes one element but the value covers the whole array: 1 and 2 in two bytes
  // each.
  EXPECT_EQ(DescribeInitialiser(cp->defaultValue), "[00 01 00 02]");
  // The NV takes the NV type the CP type names.
  EXPECT_EQ(spec->typeIndex, 8);
  // Index and name differ in origin: the index is that of the NV type, while the name remains that
  // of the CP type.
  EXPECT_EQ(spec->typeNameId, FindName("SCPT_count"));
}

// Prints flags as four hex digits so that a failed comparison shows the bits. A 16-bit value needs
// at most four digits and the terminator, which fit the buffer.
std::string Bits(uint16_t value) {
  char text[8];
  snprintf(text, sizeof text, "%04x", value);
  return text;
}

TEST_F(DeclarationTest, EachNvHasItsBindInformation) {
  ASSERT_TRUE(Compile(kEveryKind));
  // An input without bind_info has none of it; an output without authentication is
  // authenticated by configuration (configurability 2, not "not configurable").
  EXPECT_EQ(Bits(BindOf("nviA")->connFlags), "0000");
  EXPECT_EQ(Bits(BindOf("nvoB")->connFlags), Bits(BIND_AUTH_GIVEN | 2 << kAuthCfgShift));
  // Reads the field back through its mask and shift, which ties the literal 2 above to CFG_CONFIG.
  EXPECT_EQ(ConfigurabilityOf(BindOf("nvoB")->connFlags, BIND_AUTH_CFG_MASK, kAuthCfgShift),
            CFG_CONFIG);
  BindInfoNode* s = BindOf("nvoS");
  // nvoS names its service and its configurability but no authentication, so the default
  // authentication bits appear beside them, just as for nvoB.
  EXPECT_EQ(Bits(s->connFlags),
            Bits(BIND_EXPAND_ARRAY_INFO | BIND_SERVICE_GIVEN | SERVICE_UNACKD_RPT << kServiceShift |
                 CFG_NONCONFIG << kServiceCfgShift | BIND_AUTH_GIVEN | 2 << kAuthCfgShift));
  EXPECT_EQ(Bits(s->prioFlags), Bits(PRIO_GIVEN | PRIO_PRIORITY | CFG_CONFIG << kPriorityCfgShift |
                                     PRIO_RATE_EST | PRIO_MAX_RATE_EST));
  // The estimates are stored encoded, not as written: 29 becomes 52 and 30 becomes 53.
  EXPECT_EQ(s->rateEst, 52);
  EXPECT_EQ(s->maxRateEst, 53);
  // A configuration-NV array's elements are bound one by one.
  EXPECT_EQ(Bits(BindOf("nciC")->connFlags), Bits(BIND_ELEMENTS_BOUND | BIND_CONFIG_NV_ARRAY));
}

// Each property of the list becomes one record, chained in the order written. The global keyword
// changes only what the record applies to, and a value given in the list is stored in the record
// itself.
TEST_F(DeclarationTest, AnNvPropertyListGoesToThePropertyPass) {
  ASSERT_TRUE(Compile("SCPT_plain cp_family cpA;\nSCPT_word cp_family cpB;\n"
                      "network input int n nv_properties { cpA, global cpB = 3 };"));
  ExpectDiagnostics("");
  TreeNode* records = Nv("n")->data.nv.properties;
  ASSERT_NE(records, nullptr);
  // Two records are required before the casts, as the second is read through next.
  ASSERT_NE(records->next, nullptr);
  auto* a = static_cast<CpRecordNode*>(records);
  auto* b = static_cast<CpRecordNode*>(records->next);
  EXPECT_EQ(a->kind, NK_CP_RECORD);
  // The record points to the family's own symbol, so it must be looked up as SYM_CP_FAMILY.
  EXPECT_EQ(a->target, Symbol("cpA", SYM_CP_FAMILY));
  EXPECT_EQ(a->appliesTo, CP_ON_NV);
  EXPECT_EQ(b->appliesTo, CP_ON_NV_GLOBAL);
  EXPECT_EQ(DescribeInitialiser(b->initValue), "#3/5") << "converted to the family's type";
}

} // namespace
} // namespace modcomp_test
