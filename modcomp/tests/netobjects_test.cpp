// The network-object tables from model snippets: the tag slots and their interface numbers,
// the event pass's findings on NVs, tags and when clauses, the address-table size and the
// when-task records of the chip modes. Built for both interface builds.
#include <gtest/gtest.h>

#include "modcomp/interface/netobjects.h"
#include "modcomp/interface/tables.h"
#include "modcomp/sema/message_tags.h"
#include "modcomp/tests/declaration_fixture.h"

namespace modcomp_test {
namespace {

// Compiles short model snippets, runs the event pass on them and checks the diagnostics and the
// compiler state they leave. The table-driven cases compare findings only, while the single tests
// read tag slots, the address-table size and when-task records straight from gState.codegen. Tests
// of a chip mode set gState.session.mode before compiling, because the interface modes record no
// when tasks. Restart separates two models compiled within one test.
class NetObjectTest : public DeclarationTest {
protected:
  /// Compiles the model and runs the event pass as the pipeline does after the parse.
  bool CompileAndPass(const std::string& text) {
    if (!Compile(text))
      return false;
    // An error of the parse skips the pass but still gives true, so a test has to compare the
    // diagnostics to notice that the pass did not run.
    if (gState.diag.worstLevel < MSG_ERROR)
      BuildEventTable();
    return true;
  }
};

/// Snippets of the event pass with the findings they must give in the interface modes.
const DeclarationCase kEventPassCases[] = {
    {"ChangeableTypeWithoutMemberLosesItsMark", "network output changeable_type int nvoX;",
     "1:488@1:1"},
    {"ChangeableMemberWithoutTypeProperty",
     "network output changeable_type int nvoV;\n"
     "fblock SFPT_props { nvoV implements nvoValue; } fb;",
     "2:489@1:1"},
    {"ChangeableMemberWithTypeProperty",
     "cp_family SCPT_nv_type famT;\n"
     "network output changeable_type int nvoV nv_properties { famT };\n"
     "fblock SFPT_props { nvoV implements nvoValue; } fb;",
     ""},
    {"ChangeableArrayWithSomeElementsMembers",
     "network output changeable_type int nvoA[2];\n"
     "fblock SFPT_props { nvoA[1] implements nvoValue; } fb;",
     "1:519@1:1 2:489@1:1"},
    {"FailsWithoutSucceedsOnAnUnpolledOutput",
     "network output int a;\nnetwork output int b;\n"
     "when (nv_update_fails(a)) {}\nwhen (nv_update_succeeds(b)) {}",
     "2:319@1:1 2:321@2:1 1:453@1:1"},
    {"FailsAndSucceedsTogetherAreSound",
     "network output int a;\nwhen (nv_update_fails(a)) {}\nwhen (nv_update_succeeds(a)) {}",
     "1:453@1:1"},
    {"CompletesCoversBoth",
     "network output int a;\nwhen (nv_update_fails(a)) {}\nwhen (nv_update_completes(a)) {}",
     "1:453@1:1"},
    {"APolledOutputIsNotChecked", "network output polled int a;\nwhen (nv_update_succeeds(a)) {}",
     "1:453@1:1"},
    {"AnArrayElementNamesItsNumber", "network output int a[3];\nwhen (nv_update_succeeds(a[1])) {}",
     "2:322@1:1 1:453@1:1"},
    {"TagFailsWithoutSucceeds", "msg_tag t;\nwhen (msg_fails(t)) {}", "2:323@1:1 1:453@1:1"},
    {"TagSucceedsWithoutFails", "msg_tag t;\nwhen (msg_succeeds(t)) {}", "2:324@1:1 1:453@1:1"},
    {"TagCompletesCoversBoth", "msg_tag t;\nwhen (msg_fails(t)) {}\nwhen (msg_completes(t)) {}",
     "1:453@1:1"},
    {"UntaggedCompletesCoversEveryTag",
     "msg_tag t;\nwhen (msg_fails(t)) {}\nwhen (msg_completes) {}", "1:453@1:1"},
};

// Runs in the build's own interface mode, where when clauses are checked for matching success and
// failure events but leave no task records.
class EventPassTest : public NetObjectTest,
                      public ::testing::WithParamInterface<DeclarationCase> {};

TEST_P(EventPassTest, ReportsItsFindings) {
  ASSERT_TRUE(CompileAndPass(GetParam().text));
  // The parser only sets a flag for constructs the mode ignores, so the warning is raised here,
  // after the pass. That is why 453 stands last in the expected text, as in "2:323@1:1 1:453@1:1"
  // for a tag with msg_fails alone; rows without a when clause expect no 453.
  if (gState.parser.ignoredConstruct)
    ReportWarning(453, nullptr); // as the pipeline does at the end of the compile
  // Messages without a position show the model's first line.
  ExpectDiagnostics(GetParam().diagnostics);
}

INSTANTIATE_TEST_SUITE_P(Snippets, EventPassTest, ::testing::ValuesIn(kEventPassCases), CaseName);

// Two models are needed: in the first the only changeable NV loses its mark and the device-wide
// value must fall to 0; in the second another NV keeps its mark and must hold that value at 1.
TEST_F(NetObjectTest, AnNvThatLostItsChangeableMarkNoLongerMakesTheDeviceChangeable) {
  ASSERT_TRUE(CompileAndPass("network output changeable_type int nvoX;"));
  EXPECT_EQ(NvSpecOf(Nv("nvoX"))->changeableType, 0u);
  EXPECT_EQ(gState.codegen.changeableTypeNv, 0);
  // Without a fresh start the 488 of the first model would still be among the diagnostics compared
  // below.
  Restart();
  ASSERT_TRUE(CompileAndPass("network input changeable_type cp SCPT_count nciT;\n"
                             "network output changeable_type int nvoX;"));
  ExpectDiagnostics("1:488@2:1");
  EXPECT_EQ(NvSpecOf(Nv("nciT"))->changeableType, 1u) << "a configuration NV keeps its mark";
  EXPECT_EQ(gState.codegen.changeableTypeNv, 1);
}

// Bindable tags fill the table from slot 0 upwards and nonbindable ones from the last slot
// downwards. Declaring n0 before b0 shows that the slot depends on the kind of tag, not on the
// order in the model alone.
TEST_F(NetObjectTest, ANonBindableTagTakesTheTopSlotAndIsNumberedAfterTheBindableOnes) {
  ASSERT_TRUE(CompileAndPass("msg_tag bind_info(nonbind) n0;\nmsg_tag b0, b1;\n"
                             "msg_tag bind_info(nonbind) n1;"));
  ExpectDiagnostics("");
  const CodegenState& cg = gState.codegen;
  // With a capacity of 15 the top slot is 14, so n0 lies in 14 and n1 in 13; with 4096 they lie in
  // 4095 and 4094.
  uint16_t top = static_cast<uint16_t>(cg.msgTagCapacity - 1);
  EXPECT_EQ(cg.msgTagCapacity, MDC_TARGET_LETTER == 'S' ? 15 : 4096);
  ASSERT_NE(cg.msgTagTable[top], nullptr);
  EXPECT_EQ(NameOf(cg.msgTagTable[top]->nameId), "n0");
  EXPECT_EQ(NameOf(cg.msgTagTable[top - 1]->nameId), "n1");
  EXPECT_EQ(NameOf(cg.msgTagTable[0]->nameId), "b0");
  EXPECT_EQ(NameOf(cg.msgTagTable[1]->nameId), "b1");
  EXPECT_EQ(InterfaceTagNumber(cg.msgTagTable[0]), 0);
  EXPECT_EQ(InterfaceTagNumber(cg.msgTagTable[1]), 1);
  // The interface number closes the gap between the two ends: two bindable tags plus the distance
  // from the top slot gives 2 + 0 for n0 and 2 + 1 for n1.
  EXPECT_EQ(InterfaceTagNumber(cg.msgTagTable[top]), 2);
  EXPECT_EQ(InterfaceTagNumber(cg.msgTagTable[top - 1]), 3);
}

TEST_F(NetObjectTest, TheAddressTableHoldsTheBindableTagsAndOneForUnpolledOutputs) {
  ASSERT_TRUE(CompileAndPass("msg_tag a, b, c;\nnetwork output int nvo;"));
  ExpectDiagnostics("");
  // Three bindable tags and one entry for the unpolled output make a need of 4, which does not
  // shrink the default of 15.
  EXPECT_EQ(gState.codegen.addressTableCount, 15) << "the default covers the need of 4";
}

TEST_F(NetObjectTest, AGivenAddressTableBelowTheNeedIsRaised) {
  gState.session.mode = MODE_N;
  ASSERT_TRUE(CompileAndPass("#pragma num_addr_table_entries 2\nmsg_tag a, b, c;\n"
                             "network output int nvo;"));
  ExpectDiagnostics("1:325@1:1");
  EXPECT_EQ(gState.codegen.addressTableCount, 4);
}

TEST_F(NetObjectTest, ADefaultAddressTableBelowTheNeedTakesTheNeed) {
  if (MDC_TARGET_LETTER == 'S')
    GTEST_SKIP() << "the Brevik build holds 15 bindable tags";
  std::string text = "msg_tag";
  // The first name follows a blank and the later ones a comma, which builds "msg_tag t0, t1" and
  // so on up to t19; the semicolon is added at the compile.
  for (int i = 0; i < 20; ++i)
    text += (i ? ", t" : " t") + std::to_string(i);
  ASSERT_TRUE(CompileAndPass(text + ";"));
  ExpectDiagnostics("");
  EXPECT_EQ(gState.codegen.addressTableCount, 20);
}

/// When tasks of the chip modes with the findings of their clauses.
const DeclarationCase kWhenCases[] = {
    {"TwoWinkTasks", "when (wink) {}\nwhen (wink) {}", "2:154@2:1"},
    {"PriorityClauseOnASpecialEvent", "priority when (reset) {}", "1:155@1:1"},
    {"GeneralOccursThenSpecificOverlaps",
     "network input int a;\nwhen (nv_update_occurs) {}\nwhen (nv_update_occurs(a)) {}",
     "1:175@3:1"},
    {"SpecificOccursThenGeneralIsSound",
     "network input int a;\nwhen (nv_update_occurs(a)) {}\nwhen (nv_update_occurs) {}", ""},
    {"GeneralCompletesAfterGeneralFailsDuplicates", "when (msg_fails) {}\nwhen (msg_completes) {}",
     "2:176@2:1"},
    {"DuplicateEventsAllowedByPragma",
     "#pragma allow_duplicate_events\nwhen (msg_fails) {}\nwhen (msg_completes) {}", "1:176@3:1"},
    {"SameTimerTwice", "mtimer t;\nwhen (timer_expires(t)) {}\nwhen (timer_expires(t)) {}",
     "2:176@3:1"},
    {"SameElementTwice",
     "network input int a[3];\nwhen (nv_update_occurs(a[1])) {}\n"
     "when (nv_update_occurs(a[1])) {}",
     "2:176@3:1"},
    {"TagSucceedsAfterTagCompletes",
     "msg_tag t;\nwhen (msg_completes(t)) {}\nwhen (msg_succeeds(t)) {}", "2:176@3:1 1:177@1:1"},
    {"SpecificCompletesAfterGeneralFailsHalfOverlaps",
     "msg_tag t;\nwhen (msg_fails) {}\nwhen (msg_completes(t)) {}", "1:275@3:1"},
    {"SpecificArrivalWithoutGeneral", "when (msg_arrives(3)) {}", "2:268@1:1"},
    {"SpecificArrivalWithGeneral", "when (msg_arrives(3)) {}\nwhen (msg_arrives) {}", ""},
    {"ElementInsideAnEarlierRangeOverlaps",
     "network input int a, b, c;\nwhen (nv_update_occurs(a .. c)) {}\n"
     "when (nv_update_occurs(b)) {}",
     "1:175@3:1"},
    {"RangeOverAnEarlierElementConflicts",
     "network input int a, b, c;\nwhen (nv_update_occurs(b)) {}\n"
     "when (nv_update_occurs(a .. c)) {}",
     "1:177@1:1"},
};

// Overlapping and duplicate clauses are found only where when tasks are recorded, hence a fixture
// apart from EventPassTest.
class WhenTaskTest : public NetObjectTest, public ::testing::WithParamInterface<DeclarationCase> {};

TEST_P(WhenTaskTest, ReportsItsFindings) {
  // Has to precede the compile, since clauses are recorded or ignored while the model is
  // processed. No 453 is raised here, and the rows expect none.
  gState.session.mode = MODE_N;
  ASSERT_TRUE(CompileAndPass(GetParam().text));
  ExpectDiagnostics(GetParam().diagnostics);
}

INSTANTIATE_TEST_SUITE_P(Snippets, WhenTaskTest, ::testing::ValuesIn(kWhenCases), CaseName);

// One task with two special clauses must be entered once. Both events keep their clause, but the
// wink entry has no task of its own.
TEST_F(NetObjectTest, AWinkTaskThatAlsoResetsIsTheResetTaskOnly) {
  gState.session.mode = MODE_N;
  ASSERT_TRUE(CompileAndPass("when (wink) when (reset) {}\nwhen (timer_expires) {}"));
  ExpectDiagnostics("");
  const NetObjectTables& t = gState.codegen.tables;
  EXPECT_EQ(t.specialEvents[SPECIAL_WINK].task, nullptr);
  EXPECT_NE(t.specialEvents[SPECIAL_RESET].clause, nullptr);
  EXPECT_NE(t.specialEvents[SPECIAL_WINK].clause, nullptr);
  // The low byte of a clause's word holds the event number and the high byte, read further down,
  // the task number.
  EXPECT_EQ(t.specialEvents[SPECIAL_RESET].clause->word & 0xFF, SPECIAL_RESET);
  // Stops the test before head is dereferenced if the list is empty.
  ASSERT_EQ(t.plainTasks.count, 1);
  EXPECT_EQ(t.plainTasks.head->word >> 8, 1u) << "the ordinary task is task 1";
  // Only the timer task counts; the reset task is reached through specialEvents and takes no
  // number from the ordinary tasks.
  EXPECT_EQ(gState.codegen.whenTaskCount, 1);
}

// Keeps the fixture's own mode and uses one special and one priority clause, so that each kind of
// record would show if it were made.
TEST_F(NetObjectTest, TheInterfaceModesRecordNoWhenTask) {
  ASSERT_TRUE(CompileAndPass("when (wink) {}\npriority when (timer_expires) {}"));
  const NetObjectTables& t = gState.codegen.tables;
  EXPECT_EQ(t.plainTasks.count + t.priorityTasks.count, 0);
  EXPECT_EQ(t.specialEvents[SPECIAL_WINK].clause, nullptr);
}

} // namespace
} // namespace modcomp_test
