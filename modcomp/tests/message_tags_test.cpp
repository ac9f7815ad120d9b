// Message tags and timers from model snippets: their diagnostics, the tags' slots and numbers,
// the timers' codes, numbers and start statements, and the names they keep from being hidden.
// Built for both interface builds, whose message-tag capacities differ.
#include <gtest/gtest.h>

#include "modcomp/sema/attributes.h"
#include "modcomp/sema/message_tags.h"
#include "modcomp/tests/sema_fixture.h"

namespace modcomp_test {
namespace {

/// Declarations of `count` names "<prefix>0" ... in one statement of `keyword`.
std::string Names(const std::string& keyword, const std::string& prefix, int count) {
  std::string text = keyword + " ";
  // The separator goes before every name but the first, so the columns the tests expect can be
  // worked out: sixteen timers "m0" to "m15" after "mtimer " put m15 at column 73, which is where
  // SixteenthTimer expects its first diagnostic.
  for (int i = 0; i < count; ++i)
    text += (i ? ", " : "") + prefix + std::to_string(i);
  return text + ";";
}

// Serves both as the keyword passed to Names and, on its own, as the start of a single
// declaration. Its length counts in expected columns: a name after it and one space starts at
// column 28.
constexpr const char* kNonBind = "bind_info(nonbind) msg_tag";

class TagTest : public SnippetTest {
protected:
  // Adds nothing, because the tests count slots and timer numbers from zero and a tag or timer
  // declared here would shift them.
  void DeclareNames() override {}
  // The class is part of the lookup because one name can also belong to a structure, union or
  // enumeration, as the models in kProtectedNames show.
  static SymbolEntry* Tag(const char* name) {
    return FindSymbolOfClass(FindName(name), SYM_MSG_TAG);
  }
  static SymbolEntry* Timer(const char* name) {
    return FindSymbolOfClass(FindName(name), SYM_TIMER);
  }
};

TEST_P(TagTest, ReportsItsDiagnostics) {
  Check();
}

// The declaration errors of a tag are level 3, which ends the parse: one to a model.
const SnippetCase kTagCases[] = {
    {"BindableAndNonBindable",
     "msg_tag t1;\nbind_info(nonbind) msg_tag t2;\nbind_info(bind) msg_tag t3;\n"
     "bind_info(nonbind rate_est(30), max_rate_est(40)) msg_tag t4;",
     "",
     {}},
    {"Offline", "bind_info(offline) msg_tag t;", "3:84@1:28", {}},
    {"ExpandArrayInfo", "bind_info(expand_array_info) msg_tag t;", "3:5@1:38", {}},
    {"AcknowledgedService", "bind_info(ackd) msg_tag t;", "3:85@1:25", {}},
    {"UnacknowledgedService", "bind_info(unackd) msg_tag t;", "3:85@1:27", {}},
    {"Authenticated", "bind_info(authenticated) msg_tag t;", "3:85@1:34", {}},
    {"NotAuthenticated", "bind_info(nonauth) msg_tag t;", "3:85@1:28", {}},
    {"Priority", "bind_info(priority) msg_tag t;", "3:85@1:29", {}},
    {"NonPriority", "bind_info(nonpriority) msg_tag t;", "3:85@1:32", {}},
    {"OfflineBeforeAService", "bind_info(ackd, offline) msg_tag t;", "3:84@1:34", {}},
    {"NameOf16Characters", "msg_tag abcdefghijklmnop;", "", {}},
    {"NameOf17Characters", "msg_tag abcdefghijklmnopq;\nmsg_tag b;", "2:316@1:9", {}},
    {"TagDeclaredTwice", "msg_tag t;\nmsg_tag t;", "2:314@2:9", {}},
    {"TimerCodesAndValues",
     "mtimer m = 1;\nstimer s;\nmtimer repeating r;\nstimer repeating rs = 5;",
     "",
     {}},
    {"SixteenthTimer", Names("mtimer", "m", 16) + "\nmtimer late;", "2:97@1:73 2:97@2:8", {}},
    {"TimerValueInBraces", "mtimer a = { 5 };\nmtimer b = { 5, 6 };", "2:224@2:12", {}},
    {"TimerValueNotAssignable", "mtimer a = \"text\";", "2:200@1:8", {}},
};

// The case's own name becomes the test's name, so it must be unique in the table and hold only
// characters googletest accepts there, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(MessageTags, TagTest, ::testing::ValuesIn(kTagCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Gives the tests without a parameter a suite of their own that still has Tag and Timer. They call
// Compile and ExpectDiagnostics themselves, since there is no case for Check to read.
class TagTableTest : public TagTest {};

TEST_F(TagTableTest, BindableTagsFillFromTheBottomAndNonBindableOnesFromTheTop) {
  ASSERT_TRUE(Compile("msg_tag a;\nbind_info(nonbind) msg_tag b;\nbind_info(bind) msg_tag c;\n"
                      "bind_info(nonbind) msg_tag d;\nmsg_tag e;"));
  ExpectDiagnostics("");
  const CodegenState& cg = gState.codegen;
  // The last slot, where the first non-bindable tag goes: 14 with a capacity of 15, 4095 with
  // 4096.
  uint16_t top = cg.msgTagCapacity - 1;
  EXPECT_EQ(cg.msgTagCapacity, MDC_TARGET_LETTER == 'S' ? 15 : 4096);
  EXPECT_EQ(cg.bindableTags, 3);
  EXPECT_EQ(cg.nonBindableTags, 2);
  const struct {
    const char* name;
    int slot;
    bool nonBindable;
    int number;
  } kSlots[] = {{"a", 0, false, 0},
                {"c", 1, false, 1},
                {"e", 2, false, 2},
                {"b", top, true, 0},
                {"d", top - 1, true, 1}};
  // Each kind is numbered from zero in its own declaration order. The number equals the slot for a
  // bindable tag and the distance from the top for a non-bindable one: e, declared fifth, is
  // number 2, and d in slot top - 1 is number 1.
  for (const auto& s : kSlots) {
    SymbolEntry* tag = Tag(s.name);
    ASSERT_NE(tag, nullptr) << s.name;
    EXPECT_EQ(cg.msgTagTable[s.slot], tag) << s.name;
    EXPECT_EQ(IsNonBindableTag(tag), s.nonBindable) << s.name;
    EXPECT_EQ(TagNumber(tag), s.number) << s.name;
    ASSERT_NE(TagBindInfo(tag), nullptr) << s.name;
  }
  // The slots next to both runs must be empty, which shows that neither kind took more slots than
  // its count says.
  EXPECT_EQ(cg.msgTagTable[3], nullptr);
  EXPECT_EQ(cg.msgTagTable[top - 2], nullptr);
  EXPECT_EQ(TagBindInfo(Tag("b"))->connFlags, BIND_CHOICE_GIVEN | BIND_NONBIND);
}

TEST_F(TagTableTest, ATagWithoutBindInformationGetsAnEmptyOneOfItsOwn) {
  ASSERT_TRUE(Compile("msg_tag a;\nbind_info(nonbind) msg_tag b;\nmsg_tag c;"));
  ExpectDiagnostics("");
  const BindInfoNode* a = TagBindInfo(Tag("a"));
  ASSERT_NE(a, nullptr);
  // Joining the two flag words with OR checks in one comparison that both are zero.
  EXPECT_EQ(a->connFlags | a->prioFlags, 0);
  // The nodes must be distinct; with a shared one, a change to the information of one tag would
  // show in the other.
  EXPECT_NE(a, TagBindInfo(Tag("c")));
}

TEST_F(TagTableTest, ATagWithAnAttributeErrorStillTakesASlot) {
  // Compile returns true even though a level 3 diagnostic is reported, so this assertion alone
  // does not show that a model has no errors.
  ASSERT_TRUE(Compile("msg_tag a;\nbind_info(nonbind, offline) msg_tag b;"));
  ExpectDiagnostics("3:84@2:37");
  // Although nonbind was given, the tag with the error is counted as bindable and sits in slot 1,
  // next to a.
  EXPECT_EQ(gState.codegen.bindableTags, 2);
  EXPECT_EQ(gState.codegen.msgTagTable[1], Tag("b"));
}

TEST_F(TagTableTest, TheCapacityOfTheBuildBoundsTheTags) {
  // Fifteen tags fill the Brevik build; the Tarvo build holds 4096, of which 254 bindable.
  std::string fifteen = Names("msg_tag", "b", 8) + "\n" + Names(kNonBind, "n", 7);
  ASSERT_TRUE(Compile(fifteen + "\n" + kNonBind + " late;"));
  if (MDC_TARGET_LETTER == 'S') {
    ExpectDiagnostics("3:87@3:28");
    EXPECT_EQ(gState.codegen.nonBindableTags, 7);
    // Eight bindable tags end at slot 7 and seven non-bindable ones reach down to 14 - 6 = 8, so
    // the two runs meet with no slot between them.
    EXPECT_EQ(gState.codegen.msgTagTable[7], Tag("b7")) << "the table is full";
    EXPECT_EQ(gState.codegen.msgTagTable[8], Tag("n6"));
  } else {
    ExpectDiagnostics("");
    EXPECT_EQ(gState.codegen.nonBindableTags, 8);
    // The eighth non-bindable tag has number 7 and so lies seven slots below the top.
    EXPECT_EQ(gState.codegen.msgTagTable[4095 - 7], Tag("late"));
  }
}

#if MDC_TARGET_LETTER == 'F' // in the Brevik build the capacity is reached first
TEST_F(TagTableTest, TheBindableLimitIsTheNumberOfBindableTags) {
  // The non-bindable n comes after the 254th bindable tag and is still accepted, so only late
  // exceeds the limit, although the table has plenty of free slots.
  ASSERT_TRUE(Compile(Names("msg_tag", "b", 254) + "\n" + kNonBind + " n;\nmsg_tag late;"));
  ExpectDiagnostics("3:87@3:9");
  const CodegenState& cg = gState.codegen;
  EXPECT_EQ(cg.bindableTags, 254);
  EXPECT_EQ(cg.msgTagTable[253], Tag("b253"));
  EXPECT_EQ(cg.msgTagTable[254], nullptr);
  EXPECT_EQ(cg.msgTagTable[4095], Tag("n"));
}
#endif

TEST_F(TagTableTest, ARunOfModeSKeepsTheLimitsOfTheBuild) {
  // The limits are settled when the session starts; the mode option comes after it.
  ASSERT_EQ(MdcSetOptionString(OPT_MODE, MDC_TARGET_LETTER == 'S' ? "Fs" : "Sf"), 0);
  // Sixteen tags are one more than the smaller capacity of 15, so the outcome tells which build's
  // limit applies. Column 74 is b15, the first tag without a slot.
  ASSERT_TRUE(Compile(Names("msg_tag", "b", 16)));
  if (MDC_TARGET_LETTER == 'S') {
    ExpectDiagnostics("3:87@1:74");
  } else {
    ExpectDiagnostics("");
    EXPECT_EQ(gState.codegen.bindableTags, 16);
  }
}

TEST_F(TagTableTest, NoTagUnderTheMicroInterfacePragma) {
  gState.session.mode = MODE_N;
  ASSERT_TRUE(Compile("#pragma micro_interface\nmsg_tag t;"));
  ExpectDiagnostics("3:239@2:9");
  // Unlike a tag with an attribute error, a tag refused here takes no slot.
  EXPECT_EQ(gState.codegen.bindableTags, 0);
}

TEST_F(TagTableTest, TimersTakeTheirCodeAndNumberAndStartWithTheirValue) {
  ASSERT_TRUE(
      Compile("mtimer m = 1;\nstimer s;\nmtimer repeating r;\nstimer repeating rs = 5, t = 2;"));
  ExpectDiagnostics("");
  const struct {
    const char* name;
    uintptr_t code;
    uint16_t number;
  } kTimers[] = {{"m", 1, 0}, {"s", 2, 1}, {"r", 3, 2}, {"rs", 4, 3}, {"t", 4, 4}};
  // The code depends on the unit and on repeating, so rs and t, from one declaration, share code
  // 4. The number counts all timers together in declaration order.
  for (const auto& t : kTimers) {
    const SymbolEntry* timer = Timer(t.name);
    ASSERT_NE(timer, nullptr) << t.name;
    EXPECT_EQ(timer->timerCode, t.code) << t.name;
    EXPECT_EQ(TimerNumber(timer), t.number) << t.name;
    EXPECT_FALSE(timer->classWord & SYM_REFERENCED) << t.name << ": the start is no use";
  }
  EXPECT_EQ(gState.codegen.timerCount, 5);
  // The starts in declaration order, at the end of the initialisation code.
  std::vector<std::string> starts;
  for (const TreeNode* s = gState.io.initHead; s; s = s->next) {
    // The kind is asserted before the cast below, which does no check of its own.
    ASSERT_EQ(s->kind, NK_EXPR_STATEMENT);
    starts.push_back(DescribeTree(static_cast<const ExprStatementNode*>(s)->expression));
  }
  // Only timers with an initial value are started, so s and r are absent.
  EXPECT_EQ(starts, (std::vector<std::string>{"(=2 m #1/5)", "(=2 rs #5/5)", "(=2 t #2/5)"}));
}

TEST_F(TagTableTest, TheSixteenthTimerHasNoNumber) {
  ASSERT_TRUE(Compile(Names("stimer", "s", 15) + "\nstimer late = 9;"));
  ExpectDiagnostics("2:97@2:8");
  EXPECT_EQ(gState.codegen.timerCount, 15);
  // Fifteen timers use the numbers 0 to 14, so this is the last one available.
  EXPECT_EQ(TimerNumber(Timer("s14")), 14);
  // The timer beyond the limit still gets its symbol and its code; it lacks only a number and a
  // start.
  EXPECT_EQ(Timer("late")->timerCode, 2u);
  EXPECT_EQ(gState.io.initHead, nullptr) << "a timer without number is not started";
}

// A name of a message tag, timer or network variable cannot be hidden, whatever was declared
// with the name in between; a system header's names cannot be declared again.
const SnippetCase kProtectedNames[] = {
    {"LocalAfterATagAndAStructure",
     "msg_tag x;\nstruct x { int a; };\nvoid f(void) { int x; }",
     "2:314@3:20",
     {}},
    {"LocalAfterATimerAndAnEnumeration",
     "mtimer x;\nenum x { A };\nvoid f(void) { long x; }",
     "2:314@3:21",
     {}},
    {"TypedefAfterATagAndAUnion",
     "msg_tag x;\nunion x { int a; };\nvoid f(void) { typedef int x; }",
     "2:314@3:28",
     {}},
    {"TagNamedAsASystemRoutine", "msg_tag interrupt_control;", "2:314@1:9", {}},
    {"TimerNamedAsAStructureOfTheSystemHeader", "mtimer resp_in_addr;", "2:314@1:8", {}},
    {"TagNamedAsAHiddenSystemRoutine", "msg_tag _msg_arrives;", "2:307@1:9", {}},
    {"TimerNamedAsAHiddenSystemRoutine", "mtimer _timer_expires;", "2:307@1:8", {}},
};

// A class of its own keeps this table apart from kTagCases: an instantiation on TagTest would run
// these models under ReportsItsDiagnostics.
class ProtectedNameTest : public TagTest {};

TEST_P(ProtectedNameTest, IsNotHidden) {
  Check();
}

// The prefix MessageTags can be used again because the fixture's name is also part of the full
// test name.
INSTANTIATE_TEST_SUITE_P(MessageTags, ProtectedNameTest, ::testing::ValuesIn(kProtectedNames),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace modcomp_test
