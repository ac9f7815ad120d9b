// Functional blocks against the standard profiles of the installed type library: the FB table,
// the member bindings and the per-NV membership records the output writers read, the checks of
// member lines, mandatory members and CP members, and the "::" references.
#include <gtest/gtest.h>

#include <string>

#include "modcomp/sema/fblocks.h"
#include "modcomp/sema/network_variables.h"
#include "modcomp/sema/properties.h"
#include "modcomp/sema/scope_references.h"
#include "modcomp/tests/declaration_fixture.h"

namespace modcomp_test {
namespace {

// Looks the name up among the functional block symbols, so another object that shares the spelling
// is not returned in its place.
SymbolEntry* BlockSymbol(const char* name) {
  return FindSymbolOfClass(FindName(name), SYM_FBLOCK);
}
FbSpecNode* Block(const char* name) {
  return FbSpecOf(BlockSymbol(name));
}

/// The FB table: "index:name", blank-separated.
std::string FbTable() {
  std::string text;
  // The table has one slot per block index, so a block array fills several consecutive slots with
  // its one name. An empty slot prints as "?" so that a gap shows in the comparison instead of
  // crashing it.
  for (uint16_t i = 0; i < gState.codegen.fbCount; ++i) {
    const SymbolEntry* s = gState.codegen.fbTable[i];
    text += (text.empty() ? "" : " ") + std::to_string(i) + ":" + (s ? NameOf(s->nameId) : "?");
  }
  return text;
}
/// The membership records of the NV indexes that implement a member:
/// "nv>fb#member name", "u" after the number for a user-level member.
std::string Memberships() {
  std::string text;
  for (uint16_t v = 0; v < gState.codegen.nvCount; ++v) {
    // The records are indexed by global NV index, in which each element of an NV array counts.
    // Member number 0 marks an NV that implements no member, and such an NV is left out of the
    // text.
    const FbMembership& m = gState.codegen.fbMembers[v];
    if (!m.memberNumber)
      continue;
    text += (text.empty() ? "" : " ") + std::to_string(v) + ">" + std::to_string(m.fbIndex) + "#" +
            std::to_string(m.memberNumber) + (m.userLevel ? "u " : " ") + NameOf(m.memberNameId);
  }
  return text;
}
/// A block's NV members: "name#number@nv" ("@-" unimplemented), "*" for an
/// implementation-specific one.
std::string NvMembers(const char* block) {
  std::string text;
  const FbSpecNode* spec = Block(block);
  // A name without a block specification gives an empty text, so a failed declaration appears as a
  // string mismatch.
  for (const TreeNode* n = spec ? spec->profileNvMembers : nullptr; n; n = n->next) {
    auto* m = static_cast<const ProfileNvNode*>(n);
    // A member that no NV implements carries the marker kMemberNotImplemented instead of an index,
    // which is why it is compared before the number is printed.
    text += (text.empty() ? "" : " ") + NameOf(m->nameId) + "#" + std::to_string(m->memberNumber) +
            (m->flags & PNV_IMPL_SPECIFIC ? "*" : "") + "@" +
            (m->nvIndex == kMemberNotImplemented ? "-" : std::to_string(m->nvIndex));
  }
  return text;
}
/// A block's member lines: "nv[index]>member", "(n)" for an implementation-specific one.
std::string Bindings(const char* block) {
  std::string text;
  const FbSpecNode* spec = Block(block);
  for (const TreeNode* n = spec ? spec->memberBindings : nullptr; n; n = n->next) {
    auto* b = static_cast<const FbMemberBindingNode*>(n);
    // A binding refers to its NV through a CpRecordNode, of which the target symbol and the
    // optional index expression are read here.
    auto* ref = static_cast<const CpRecordNode*>(b->nvRef);
    text += (text.empty() ? "" : " ") + (ref->target ? NameOf(ref->target->nameId) : "?");
    // The index is printed as the member line gives it. For a block array it is the element that
    // the first block takes, not one index per block.
    if (ref->indexExpr)
      text += "[" + std::to_string(ConstantValueOf(ref->indexExpr)) + "]";
    text += ">" + NameOf(b->memberNameId);
    // Number 0 means a plain "implements" line; an implementation_specific line carries the number
    // given in its parentheses.
    if (b->implSpecificNumber)
      text += "(" + std::to_string(b->implSpecificNumber) + ")";
  }
  return text;
}
// Returns 0xFFFF when the NV or its bind information is absent. With every bit set, an expectation
// that a flag is clear then fails instead of passing by accident.
uint16_t ConnFlags(const char* nv) {
  NvSpecNode* spec = NvSpecOf(FindSymbolOfClass(FindName(nv), SYM_NV));
  auto* bind = spec ? static_cast<const BindInfoNode*>(spec->bindInfo) : nullptr;
  return bind ? bind->connFlags : 0xFFFF;
}

class FbTest : public SemaTest {};

// The expected numbers follow from the order of declaration. The NV indexes are nvoTemp 0,
// nvoCount 1 to 3, nviAct 4, nvoFeedback 5 and nviExtra 6. The blocks take tempSensor 0, sensors 1
// to 3 and valve 4. Inserting a declaration shifts the numbers after it and with them the strings
// in the tests that use this text.
const char kDevice[] = R"(network output SNVT_temperature nvoTemp;
network output SNVT_count nvoCount[3];
network input SNVT_count nviAct;
network output SNVT_count nvoFeedback;
network input SNVT_count nviExtra;
network input cp SCPT_override_behaviour nciBehaviour;
fblock SFPT_temperature_sensor { nvoTemp implements nvoTemperature; } tempSensor
    external_name("Temp");
fblock SFPT_sensor { nvoCount[0] implements nvoValue; } sensors[3];
void dir(unsigned short index, signed short command);
fblock SFPT_actuator {
  nviAct implements nviValue;
  nvoFeedback implements nvoFeedback;
  nviExtra implementation_specific(128) nviSpare;
  director dir;
} valve fb_properties { nciBehaviour };
)";

TEST_F(FbTest, ABlockTakesAnIndexPerElementAndItsMembersTheirNvElements) {
  ASSERT_TRUE(Compile(kDevice)) << CapturedText();
  ExpectDiagnostics("");
  // The three elements of sensors take indexes 1, 2 and 3, so valve, although the third
  // declaration, has index 4.
  EXPECT_EQ(FbTable(), "0:tempSensor 1:sensors 2:sensors 3:sensors 4:valve");
  // Counts declarations, not indexes: three blocks are declared while the table holds five
  // entries.
  EXPECT_EQ(gState.codegen.fbDeclarationCount, 3);
  EXPECT_EQ(BlockSymbol("sensors")->data.fblock.firstIndex, 1);
  // Block element k takes the NV element k places after the one named in the member line:
  // sensors[2] has block index 3 and takes nvoCount[2], which is NV 3. The configuration NV
  // nciBehaviour implements no member and has no entry here. Number 128 carries "u" because an
  // implementation-specific member counts as user-level.
  EXPECT_EQ(Memberships(), "0>0#1 nvoTemperature 1>1#1 nvoValue 2>2#1 nvoValue 3>3#1 nvoValue "
                           "4>4#1 nviValue 5>4#2 nvoFeedback 6>4#128u nviSpare");
  // There is one binding per member line, even though the block array makes three memberships out
  // of it.
  EXPECT_EQ(Bindings("sensors"), "nvoCount[0]>nvoValue");
  EXPECT_EQ(Bindings("valve"), "nviAct>nviValue nvoFeedback>nvoFeedback nviExtra>nviSpare(128)");
  // The implementation-specific member stands ahead of the profile's own members in the list, so
  // this string checks the order as well as the indexes.
  EXPECT_EQ(NvMembers("valve"), "nviSpare#128*@6 nviValue#1@4 nvoFeedback#2@5");
  // For a block array the member keeps the NV index of the first element, 1; the other elements
  // appear in the membership records.
  EXPECT_EQ(NvMembers("sensors"), "nvoValue#1@1");
  // The elements of an NV array that implements a member are bound one by one.
  EXPECT_EQ(ConnFlags("nvoCount") & (BIND_ELEMENTS_BOUND | BIND_FB_MEMBER_ARRAY),
            BIND_ELEMENTS_BOUND | BIND_FB_MEMBER_ARRAY);
  // nvoTemp is a single NV, so implementing a member must not mark it as a member array.
  EXPECT_EQ(ConnFlags("nvoTemp") & BIND_FB_MEMBER_ARRAY, 0);
  FbSpecNode* temp = Block("tempSensor");
  EXPECT_STREQ(temp->externalName, "Temp");
  EXPECT_EQ(temp->profileKey, 4);
  // The director is kept as the function's symbol itself, so the comparison is one of pointers,
  // not of names.
  EXPECT_EQ(Block("valve")->director, FindSymbolOfClass(FindName("dir"), SYM_FUNCTION));
}

// The NVs the cases bind: outputs and inputs of SNVT_count, a four-element output array.
const char kNvs[] = "network output SNVT_count nvo, nvoA[4]; network input SNVT_count nvi;\n";

std::string WithNvs(const char* text) {
  return std::string(kNvs) + text;
}

// A controller with its two mandatory NV members; its mandatory property nciSetpoints must be
// reset_required, its optional nciGain an array of 1 to 4.
std::string Controller(const char* properties) {
  // The properties go between the block's name and the semicolon. This fixes the columns the cases
  // expect: the name c is at column 79, a first property at 97, and one that follows "nciSet, " at
  // 105.
  return std::string(kNvs) +
         "fblock SFPT_controller { nvi implements nviInput; nvo implements "
         "nvoOutput; } c" +
         properties + ";";
}

TEST_F(FbTest, AnArrayPropertyNamesTheElementsItAllows) {
  // The family has five elements where the profile's property takes at most four, so the block is
  // reported, yet Compile still returns true.
  ASSERT_TRUE(Compile("network input cp cp_info(reset_required) SCPT_setpoints nciSet;\n"
                      "SCPT_gain cp_family cpGain[5];\n" +
                      Controller(" fb_properties { nciSet, cpGain }")))
      << CapturedText();
  // The strings given to ExpectDiagnostics hold levels, numbers and positions but no wording, so
  // the message text has to be searched for in the captured output.
  EXPECT_NE(CapturedText().find("too many elements: 4 to 4 are allowed"), std::string::npos)
      << CapturedText();
}

TEST_F(FbTest, ABlockPropertyWithoutAValueTakesTheProfileDefault) {
  ASSERT_TRUE(Compile(kDevice)) << CapturedText();
  // The property list is checked for presence and for its node kind before the cast, because a
  // static_cast to the wrong node type would read unrelated fields.
  const TreeNode* list = Block("valve")->propertyList;
  ASSERT_TRUE(list && list->kind == NK_CP_RECORD);
  auto* record = static_cast<const CpRecordNode*>(list);
  EXPECT_EQ(NameOf(record->target->nameId), "nciBehaviour");
  // nciBehaviour is declared in kDevice without an initialiser. The flag records that its value
  // came from the profile, and the value itself is compared next.
  EXPECT_EQ(record->profileInitFlag, 1u);
  EXPECT_EQ(DescribeInitialiser(record->initValue), "[01]");
}

// Three tables of cases run through this one class: members, CP members and scoped references.
// Each case is a program text with the diagnostics it must give, in order.
class FbDiagnosticsTest : public FbTest, public ::testing::WithParamInterface<DeclarationCase> {};

TEST_P(FbDiagnosticsTest, ReportsTheBlocksDiagnostics) {
  // Compile has to return true even for the cases that expect errors; what distinguishes them is
  // the list of diagnostics alone.
  ASSERT_TRUE(Compile(GetParam().text)) << CapturedText();
  ExpectDiagnostics(GetParam().diagnostics);
}

// A diagnostic reads level:number@line:column, with columns from 1, and an empty string means that
// the text is accepted silently. The array cases turn on the range needed: fb[3] from nvoA[1]
// takes elements 1 to 3 of 0 to 3 and fits, while from nvoA[2] it would need element 4. In the
// case of the full table, the 254 blocks of "many" are accepted with one report of the missing
// mandatory member, and the next block is refused with 426 before its members are checked.
const DeclarationCase kMemberCases[] = {
    {"ArrayOverAnUnindexedNvArray",
     WithNvs("fblock SFPT_sensor { nvoA implements nvoValue; } fb[3];"), "2:446@2:22"},
    {"ArrayOverAnIndexedNvArray",
     WithNvs("fblock SFPT_sensor { nvoA[1] implements nvoValue; } fb[3];"), ""},
    {"ArrayBeyondTheNvArray", WithNvs("fblock SFPT_sensor { nvoA[2] implements nvoValue; } fb[3];"),
     "2:448@2:22"},
    {"ArrayOverASingleNv", WithNvs("fblock SFPT_sensor { nvo implements nvoValue; } fb[2];"),
     "2:450@2:22"},
    {"TwoBlocksOfOneNv",
     WithNvs("fblock SFPT_sensor { nvo implements nvoValue; } a;\n"
             "fblock SFPT_sensor { nvo implements nvoValue; } b;"),
     "2:436@3:22"},
    {"OutputForAnInputMember", WithNvs("fblock SFPT_actuator { nvo implements nviValue; } a;"),
     "2:440@2:24"},
    {"InputForAnOutputMember", WithNvs("fblock SFPT_sensor { nvi implements nvoValue; } a;"),
     "2:441@2:22"},
    {"UnknownMember", WithNvs("fblock SFPT_sensor { nvo implements nvoNothing; } a;"),
     "2:438@2:22"},
    {"MemberImplementedTwice",
     WithNvs("fblock SFPT_sensor { nvo implements nvoValue; nvoA[0] implements nvoValue; } a;"),
     "2:437@2:47"},
    {"AVariableForAMember", "int v;\nfblock SFPT_sensor { v implements nvoValue; } a;",
     "2:434@2:22"},
    {"AnUndeclaredNameForAMember", "fblock SFPT_sensor { nope implements nvoValue; } a;",
     "2:434@1:22"},
    {"AConfigNvForAMember",
     "network input config SNVT_count nci;\nfblock SFPT_actuator { nci implements nviValue; } a;",
     "2:435@2:24"},
    {"AConfigurationNvForAMember",
     "network input cp SCPT_max_send_time nci;\n"
     "fblock SFPT_actuator { nci implements nviValue; } a;",
     "2:433@2:24"},
    {"ATypeOtherThanTheMembers",
     WithNvs("fblock SFPT_temperature_sensor { nvo implements nvoTemperature; } t;"), "2:498@2:34"},
    {"TheMembersType",
     "network output SNVT_temperature t;\n"
     "fblock SFPT_temperature_sensor { t implements nvoTemperature; } s;",
     ""},
    {"APolledMemberOfAPlainNv",
     "network output SNVT_address a;\n"
     "fblock SFPT_node_object { a implements nvoFileDirectory; } n;",
     "2:493@2:27"},
    {"AnAcknowledgedMemberOfAnNvWithoutTheService",
     "network output SNVT_alarm_report a;\n"
     "fblock SFPT_node_object { a implements nvoAlarm; } n;",
     "2:494@2:27"},
    {"AnAcknowledgedMemberOfAnUnacknowledgedNv",
     "network output SNVT_alarm_report bind_info(unackd) a;\n"
     "fblock SFPT_node_object { a implements nvoAlarm; } n;",
     "2:494@2:27"},
    {"AMandatoryMemberMissing", WithNvs("fblock SFPT_actuator { nvo implements nvoFeedback; } a;"),
     "2:439@2:54"},
    {"ImplementationSpecificNumberOfAStandardMember",
     WithNvs(
         "fblock SFPT_sensor { nvo implements nvoValue; nvi implementation_specific(1) x; } a;"),
     ""},
    {"ImplementationSpecificNameOfAMember",
     WithNvs("fblock SFPT_sensor { nvo implements nvoValue; nvi implementation_specific(9) "
             "nvoValue; } a;"),
     "2:474@2:47"},
    {"ProfileNotFound", "fblock SFPT_nothing { } a;", "2:431@1:25"},
    {"ObsoleteProfile",
     "network output SNVT_switch_state s;\n"
     "fblock SFPT_switch_legacy { s implements nvoSwitch; } a;",
     "1:432@2:55"},
    {"OneBlockMoreThanTheModeHolds",
     "fblock SFPT_sensor { } many[254];\nfblock SFPT_sensor { } one;", "2:439@1:24 2:426@2:24"},
    {"NameTakenTwice",
     WithNvs("fblock SFPT_sensor { nvo implements nvoValue; } a;\n"
             "fblock SFPT_sensor { nvoA[0] implements nvoValue; } a;"),
     "2:314@3:53"},
};
// The prefix Members keeps these tests apart from the other instantiations of the same class,
// which GoogleTest requires to have distinct prefixes.
INSTANTIATE_TEST_SUITE_P(Members, FbDiagnosticsTest, ::testing::ValuesIn(kMemberCases), CaseName);

const DeclarationCase kCpMemberCases[] = {
    {"MandatoryBlockPropertyMissing", Controller(""), "2:513@2:79"},
    {"MandatoryBlockPropertyNotResetRequired",
     "network input cp SCPT_setpoints nciSet;\n" + Controller(" fb_properties { nciSet }"),
     "2:512@3:97"},
    {"AnUndeclaredBlockProperty", Controller(" fb_properties { nope }"), "2:471@2:97 2:513@2:79"},
    {"MandatoryBlockProperty",
     "network input cp cp_info(reset_required) SCPT_setpoints nciSet;\n" +
         Controller(" fb_properties { nciSet }"),
     ""},
    {"AScalarForAnArrayProperty",
     "network input cp cp_info(reset_required) SCPT_setpoints nciSet;\n"
     "network input cp SCPT_gain nciGain;\n" +
         Controller(" fb_properties { nciSet, nciGain }"),
     "2:536@4:105"},
    {"AnArrayBeyondTheMostElements",
     "network input cp cp_info(reset_required) SCPT_setpoints nciSet;\n"
     "SCPT_gain cp_family cpGain[5];\n" +
         Controller(" fb_properties { nciSet, cpGain }"),
     "2:531@4:105"},
    {"AnArrayWithinTheElements",
     "network input cp cp_info(reset_required) SCPT_setpoints nciSet;\n"
     "SCPT_gain cp_family cpGain[4];\n" +
         Controller(" fb_properties { nciSet, cpGain }"),
     ""},
    {"AnArrayForAScalarProperty",
     "network input cp cp_info(reset_required) SCPT_setpoints nciSet;\n"
     "SCPT_control_mode cp_family cpMode[2];\n" +
         Controller(" fb_properties { nciSet, cpMode }"),
     "2:528@4:105"},
    {"ObjectDisabledAndOffline",
     "network input cp cp_info(reset_required, object_disabled, offline) SCPT_setpoints nciSet;\n" +
         Controller(" fb_properties { nciSet }"),
     "1:598@3:97"},
    {"AMemberPropertyNotDeviceSpecific",
     "network input cp SCPT_offset nciOffset;\n"
     "network output SNVT_temperature nvoT nv_properties { nciOffset };\n"
     "fblock SFPT_temperature_sensor { nvoT implements nvoTemperature; } t;",
     "2:508@2:54"},
    {"SeveralMessagesAtOneProperty",
     "network input cp cp_info(object_disabled, offline) SCPT_setpoints nciSet;\n" +
         Controller(" fb_properties { nciSet }"),
     "2:512@3:97 1:598@3:97"},
    {"AConstMemberPropertyNotConst",
     "network input cp SCPT_device_major_version nciMaj;\n"
     "network input SNVT_object_request nviReq; network output SNVT_object_status nvoSts;\n"
     "fblock SFPT_node_object { nviReq implements nviRequest; nvoSts implements nvoStatus; } n\n"
     "    fb_properties { nciMaj };",
     "2:507@4:21"},
};
// Uses the same test body as the member cases, so a rule that differs only in its text and
// diagnostics needs just a new row in the table.
INSTANTIATE_TEST_SUITE_P(CpMembers, FbDiagnosticsTest, ::testing::ValuesIn(kCpMemberCases),
                         CaseName);

// ---- on the tests' own type library

class OwnProfileTest : public DeclarationTest,
                       public ::testing::WithParamInterface<DeclarationCase> {};

TEST_P(OwnProfileTest, ReportsTheCpMembersDiagnostics) {
  ASSERT_TRUE(Compile(GetParam().text)) << CapturedText();
  ExpectDiagnostics(GetParam().diagnostics);
}

std::string MemberProps(const char* families, const char* properties) {
  return std::string(families) + "\nnetwork output SNVT_count nvoM" + properties +
         ";\nfblock SFPT_member_props { nvoM implements nvoMain; } b";
}

// The rows other than the first supply lev, so the mandatory member property is satisfied and
// error 516 cannot mix with the element count under test. The count errors differ by shape: three
// elements where two are wanted give 531, a single value gives 529, and an array of one for two to
// four gives 530. They point at the block's property, column 73.
const DeclarationCase kOwnProfileCases[] = {
    {"MandatoryPropertyOfAMember", MemberProps("", "") + ";", "2:516@3:55"},
    {"MandatoryPropertyOfAMemberGiven",
     MemberProps("SCPT_level cp_family lev;", " nv_properties { lev }") + ";", ""},
    {"ExactlyTwoOfThree",
     MemberProps("SCPT_level cp_family lev; SCPT_word cp_family w[3];", " nv_properties { lev }") +
         " fb_properties { w };",
     "2:531@3:73"},
    {"ExactlyTwoOfOne",
     MemberProps("SCPT_level cp_family lev; SCPT_word cp_family w;", " nv_properties { lev }") +
         " fb_properties { w };",
     "2:529@3:73"},
    {"TwoToFourOfOne",
     MemberProps("SCPT_level cp_family lev; SCPT_count cp_family c[1];", " nv_properties { lev }") +
         " fb_properties { c };",
     "2:530@3:73"},
};
INSTANTIATE_TEST_SUITE_P(OwnProfile, OwnProfileTest, ::testing::ValuesIn(kOwnProfileCases),
                         CaseName);

/// A device of the user profiles of the tests' library, which complete the standard ones.
class UserProfileTest : public DeclarationTest {
protected:
  // The program id is stored in the shared codegen state while the names are declared. ASSERT_TRUE
  // returns from this void hook alone, so an unreadable id is recorded as a failure here.
  void DeclareNames() override {
    ASSERT_TRUE(ParseProgramIdText("9F:FF:FF:22:00:00:00:00", gState.codegen.programId));
  }
};

// Block b implements the user's nvoMain, and its record carries "u". Block c asks for number 1,
// which the user-level member already holds, and is refused with 468. In the standard profile
// SFPT_sensor the same request is accepted, because a standard member's number does not block an
// implementation-specific one.
TEST_F(UserProfileTest, AMemberOfTheUserLevelHidesTheStandardOneAndItsNumber) {
  ASSERT_TRUE(Compile("network output SNVT_count nvoM, nvoQ;\n"
                      "fblock UFPT_member_props { nvoM implements nvoMain; } b;\n"
                      "fblock UFPT_member_props { nvoQ implementation_specific(1) q; } c;\n"))
      << CapturedText();
  // The standard property member applies to the standard nvoMain, which the user's hides.
  ExpectDiagnostics("2:514@2:55 2:468@3:28");
  // nvoQ, NV 1, has no record: the refused line must leave no membership behind.
  EXPECT_EQ(Memberships(), "0>0#1u nvoMain");
}

// ---- the "::" references

const char kScoped[] = R"(network input SNVT_count nviOne;
network output SNVT_count nvoA[4];
network output changeable_type SNVT_count nvoC;
stimer t1, t2;
void dir(unsigned short index, signed short command);
fblock SFPT_sensor { nvoA[0] implements nvoValue; director dir; } fb[4];
fblock SFPT_actuator { nviOne implements nviValue; } one;
)";

TEST_F(FbTest, TheScopedFormsGiveIndexesAndCalls) {
  std::string text = std::string(kScoped) +
                     "void f(void) {\n"
                     "  fb[2]::global_index; one::global_index; nvoA[3]::global_index;\n"
                     "  t2::global_index; nvoC::nv_len;\n"
                     "  fb[1]::director(5); one::director(1);\n"
                     "}\n";
  ASSERT_TRUE(Compile(text)) << CapturedText();
  // The block "one" has no director, so the call through it is refused at its own position.
  ExpectDiagnostics("2:428@11:23");
  std::vector<std::string> trees;
  // The statements are collected in source order. A refused reference leaves none, so seven
  // references give six trees.
  for (const Statement& st : statements_)
    trees.push_back(st.tree);
  // An index is the owner's first index plus the element: fb[2] is 0 + 2, nvoA[3] is 1 + 3 = 4,
  // and the single block is 4 as well. The director call passes the block's own index first and
  // the written argument second.
  EXPECT_EQ(trees, (std::vector<std::string>{"#2/3", "#4/2", "#4/2", "#1/0",
                                             "(call get_nv_length #5/3)", "(call dir #1/3 #5/2)"}));
  // The single nv_len reference in the text must be noted in the codegen state.
  EXPECT_EQ(gState.codegen.nvLengthUsed, 1);
}

TEST_F(FbTest, TheScopedPropertiesAreTheRecordsOfTheirOwners) {
  ASSERT_TRUE(Compile("SCPT_max_send_time cp_family cpMax;\n"
                      "SCPT_poll_interval cp_family cpPoll;\n"
                      "network output SNVT_count nvoX;\n"
                      "network output SNVT_temperature nvoT nv_properties { cpMax };\n"
                      "device_properties { cpPoll }\n"
                      "fblock SFPT_temperature_sensor { nvoT implements nvoTemperature; } ts;\n"
                      "void f(void) { ::cpPoll; nvoT::cpMax; ts::nciMaxSendTime; nvoX::cpMax; }\n"))
      << CapturedText();
  // The block's member property is that of the NV that implements the member.
  ExpectDiagnostics("2:422@7:59");
  std::vector<std::string> trees;
  for (const Statement& st : statements_)
    trees.push_back(st.tree + ":" + st.type);
  // nvoT::cpMax and ts::nciMaxSendTime give the same record, cpMax@1: the block's property is
  // found through its member, although it is asked for under the profile's name. nvoX has no
  // cpMax, so its reference yields no tree.
  EXPECT_EQ(trees,
            (std::vector<std::string>{"%cpPoll@0:ulong", "%cpMax@1:ulong", "%cpMax@1:ulong"}));
}

// The list of nvoA names nciArr[0] as the starting element, and owner element k takes the element
// k places further on. A single property of a single owner is the plain variable, without an
// offset.
TEST_F(FbTest, AScopedPropertyOfAConfigurationNvIsThatNvOrItsElementForTheOwner) {
  ASSERT_TRUE(Compile("network input cp SCPT_max_send_time nciOne, nciArr[3];\n"
                      "network output SNVT_count nvoX nv_properties { nciOne };\n"
                      "network output SNVT_count nvoA[3] nv_properties { nciArr[0] };\n"
                      "void f(void) { nvoX::nciOne; nvoA[2]::nciArr; }\n"))
      << CapturedText();
  ExpectDiagnostics("");
  std::vector<std::string> trees;
  for (const Statement& st : statements_)
    trees.push_back(st.tree + ":" + st.type);
  // The element the owner's element takes: element 2 of the array, 4 bytes in (an NV
  // element keeps its NvSpec as its type).
  EXPECT_EQ(trees, (std::vector<std::string>{"nciOne:ulong", "@nciArr+4:kind39"}));
}

// The owner starts at column 16 in these texts, after "void f(void) { ", and errors are reported
// there and not at the word behind "::". The block array has elements 0 to 3, so fb[4] is the
// first index beyond it. An NV of fixed type is refused for nv_len with 491, while a timer, which
// is no NV, gets 427.
const DeclarationCase kScopedCases[] = {
    {"BlockArrayWithoutIndex", std::string(kScoped) + "void f(void) { fb::global_index; }",
     "2:447@8:16"},
    {"SingleBlockWithIndex", std::string(kScoped) + "void f(void) { one[0]::global_index; }",
     "2:204@8:16"},
    {"BlockIndexBeyondTheArray", std::string(kScoped) + "void f(void) { fb[4]::global_index; }",
     "2:345@8:16"},
    {"NoObjectOfTheName", "int v;\nvoid f(void) { v::global_index; }", "2:427@2:16"},
    {"DirectorOfANonBlock", std::string(kScoped) + "void f(void) { nvoC::director(1); }",
     "2:427@8:16"},
    {"DirectorWithTwoArguments", std::string(kScoped) + "void f(void) { fb[0]::director(1, 2); }",
     "2:429@8:16"},
    {"DirectorWithoutArgument", std::string(kScoped) + "void f(void) { fb[0]::director(); }",
     "2:429@8:16"},
    {"LengthOfAFixedType", std::string(kScoped) + "void f(void) { nvoA[1]::nv_len; }",
     "2:491@8:16"},
    {"LengthOfATimer", std::string(kScoped) + "void f(void) { t1::nv_len; }", "2:427@8:16"},
};
// The scoped cases run on FbTest's fixture, as the blocks of kScoped come from the standard
// profiles.
INSTANTIATE_TEST_SUITE_P(Scoped, FbDiagnosticsTest, ::testing::ValuesIn(kScopedCases), CaseName);

/// References to properties placed by hand, as the placement of the property lists leaves
/// them: a family of one-byte values on the device, on an NV and per element of an NV array.
class PropertyRefTest : public FbTest {
protected:
  // The families are declared but listed by no owner, so they start without records and each test
  // places its own. nvo is NV 0 and nvoA takes 1 to 3.
  void SetUp() override {
    FbTest::SetUp();
    ASSERT_TRUE(Compile("network output SNVT_count nvo, nvoA[3];\n"
                        "SCPT_max_send_time cp_family cpFam;\n"
                        "const SCPT_max_send_time cp_family cpConst;\n"))
        << CapturedText();
    at_ = SourcePosition{1, 9, 1}; // file, column, line
  }
  static SymbolEntry* Nv(const char* name) { return FindSymbolOfClass(FindName(name), SYM_NV); }
  /// A record of the family placed on the owner index.
  static CpRecordNode* Place(const char* family, uint32_t placement, uint16_t owner,
                             bool constFamily = false) {
    // The placement value says what kind of owner the index means: the tests use 3 for the device
    // and 4 for an NV, whose index is its first global one.
    SymbolEntry* f = FindSymbolOfClass(FindName(family), SYM_CP_FAMILY);
    auto* spec = static_cast<CpSpecNode*>(f->type);
    auto* record = NewNodeT<CpRecordNode>(NK_CP_RECORD);
    record->cpSpec = spec;
    record->target = f;
    record->appliesTo = placement;
    // An NV array gets one record, under its first index; the elements are told apart by offset
    // and not by further records.
    record->ownerIndex = owner;
    // As the family's declaration leaves its storage word.
    spec->declFlags = static_cast<uint16_t>(0x860 | (constFamily ? STORAGE_CONST : 0));
    // Walks the address of each link, not the node, so that the first record and later ones are
    // appended by the same assignment. New records go to the end, which keeps them in the order of
    // placement.
    CpRecordNode** link = &spec->firstRecord;
    while (*link)
      link = &(*link)->nextInFamily;
    *link = record;
    return record;
  }
  // A negative index means no index at all. Index 0 therefore builds a real index expression,
  // which the test of an indexed single NV depends on.
  TreeNode* Owner(const char* nv, int index = -1) {
    TreeNode* id = MakeIdentifierExpr(&at_, FindName(nv), false);
    return index < 0 ? id : MakeIndex(id, MakeIntConstant(&at_, 0, index));
  }
  // Clears the captured messages and the last error position before each reference, since all of
  // them are made at the same at_. ExpectDiagnostics afterwards sees the messages of the latest
  // reference, so expected errors have to be checked before the next call.
  TreeNode* Ref(TreeNode* owner, const char* family) {
    CapturedPieces().clear();
    ResetErrorPosition();
    return MakePropertyRef(owner, &at_, FindName(family));
  }
  /// A reference: "cp(family)" for the record as an object, with its attribute flags, or the
  /// tree of an element.
  static std::string Describe(const TreeNode* n) {
    if (!n)
      return "null";
    if (n->kind == NK_PROPERTY_REF) {
      auto* r = static_cast<const PropertyRefNode*>(n);
      auto* record = static_cast<const CpRecordNode*>(r->property);
      // Read-only is tested first and wins if both attributes are set; a reference with neither
      // attribute gets no suffix.
      std::string flags = r->attribute & ATTR_READ_ONLY    ? " ro"
                          : r->attribute & ATTR_ASSIGNABLE ? " rw"
                                                           : "";
      return "cp(" + NameOf(record->target->nameId) + " " + DescribeType(r->type) + flags + ")";
    }
    // Operators are printed by number and their operands described recursively, so a reference
    // nested inside pointer arithmetic is still shown in this notation.
    if (n->kind == NK_UNARY) {
      auto* u = static_cast<const UnaryNode*>(n);
      return "(" + std::to_string(u->op) + " " + Describe(u->operand) + ")";
    }
    if (n->kind == NK_BINARY) {
      auto* b = static_cast<const BinaryNode*>(n);
      return "(" + std::to_string(b->op) + " " + Describe(b->left) + " " + Describe(b->right) + ")";
    }
    return DescribeTree(n);
  }
  SourcePosition at_{};
};

// Two records of cpFam are placed, and the owner selects between them: a null owner means the
// device. The const family on the same NV gives a read-only object, the other an assignable one.
TEST_F(PropertyRefTest, AnOwnersRecordIsTheObjectOfItsType) {
  Place("cpFam", 3, 0);
  Place("cpFam", 4, Nv("nvo")->data.nv.firstIndex);
  Place("cpConst", 4, Nv("nvo")->data.nv.firstIndex, true);
  EXPECT_EQ(Describe(Ref(nullptr, "cpFam")), "cp(cpFam ulong rw)");
  EXPECT_EQ(Describe(Ref(Owner("nvo"), "cpFam")), "cp(cpFam ulong rw)");
  EXPECT_EQ(Describe(Ref(Owner("nvo"), "cpConst")), "cp(cpConst ulong ro)");
  ExpectDiagnostics("");
}

TEST_F(PropertyRefTest, AnElementOfAnArrayOwnerLiesAtTheOwnersStride) {
  CpRecordNode* record = Place("cpFam", 4, Nv("nvoA")->data.nv.firstIndex);
  (void)record;
  // The stride is set by hand because no property list was processed. It covers all family values
  // of one owner element, not just the 2 bytes of cpFam, so element 2 lies at 2 * 6 = 12.
  Nv("nvoA")->data.nv.cpSize = 6; // the owner's family values: 2 of cpFam and 4 of others
  // *(const ulong *)((uchar *)&value + 2 * 6), folded to the object 12 bytes into the value.
  TreeNode* element = Ref(Owner("nvoA", 2), "cpFam");
  EXPECT_EQ(Describe(element), "@cpFam+12");
  // The arithmetic goes through a byte pointer, so the type is checked separately to see that the
  // element is a ulong again.
  EXPECT_EQ(DescribeType(TypeOf(element)), "ulong");
  ExpectDiagnostics("");
}

// nvoA has no record in any of its calls, yet without an index it gives 449 and not 422: the index
// is checked before the records are searched. An index on the single nvo is refused too, although
// nvo has a record.
TEST_F(PropertyRefTest, AnOwnerWithoutARecordOrWithTheWrongIndexIsRefused) {
  Place("cpFam", 4, Nv("nvo")->data.nv.firstIndex);
  EXPECT_EQ(Ref(Owner("nvoA", 1), "cpFam"), nullptr);
  ExpectDiagnostics("2:422@1:9");
  EXPECT_EQ(Ref(Owner("nvoA"), "cpFam"), nullptr);
  ExpectDiagnostics("2:449@1:9");
  EXPECT_EQ(Ref(Owner("nvo", 0), "cpFam"), nullptr);
  ExpectDiagnostics("2:203@1:9");
}

} // namespace
} // namespace modcomp_test
