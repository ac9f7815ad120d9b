// When clauses and their events from model snippets: each event's diagnostics and the call of
// its firmware test, the clause flags, the usage records the node's tables read, and the tasks
// the interface modes check and drop. Built for both interface builds.
#include <gtest/gtest.h>

#include "modcomp/sema/events.h"
#include "modcomp/sema/io_objects.h"
#include "modcomp/tests/reported.h"
#include "modcomp/tests/sema_fixture.h"

namespace modcomp_test {
namespace {

/// The names the event models use, declared as their declarations will declare them:
///   network variables nviA (index 4), nviB (5), nviC (6), nvoOut (7, an output), arr (an input
///   array of 4 from 8), nvoArr (an output array of 2 from 12), nvi255 (255);
///   I/O objects button (a bit input on IO_4), lamp (a bit output), edges (an edgelog input),
///   pulses (a pulsecount input on IO_5), detector (a leveldetect input on IO_6);
///   x, an unsigned char variable.
class EventTest : public SnippetTest {
protected:
  // The indexes run without a gap from 4 to 13, so a range between two names spans whatever lies
  // between them. nviA .. nviC covers 4 to 6, and nviC .. arr runs from 6, over the output at 7,
  // to the array's last element at 11.
  void DeclareNames() override {
    Nv("nviA", 4, false);
    Nv("nviB", 5, false);
    Nv("nviC", 6, false);
    // An output may have completion events but no nv_update_occurs, which is refused with error 76
    // both for nvoOut alone and for nviB .. nvoOut, a range that ends on it.
    Nv("nvoOut", 7, true);
    // arr[1] has to come out as index 8 + 1 = 9. arr[4] is one past the end, which gives error 86
    // and leaves the array's first index, 8, in the tree.
    Nv("arr", 8, false, 4);
    Nv("nvoArr", 12, true, 2);
    Nv("nvi255", 255, false);
    // 300 does not fit a byte. The expected call passes #300/5, so the index must stay a word all
    // the way; cut to eight bits it would be 300 - 256 = 44.
    Nv("nvi300", 300, false);
    Io("button", 4, IO_DIR_INPUT, 1, "_bit_input");
    // Without a routine the object gets no input call. No case needs one, since an event on an
    // output is refused with error 71 and its tree has no operands.
    Io("lamp", 0, IO_DIR_OUTPUT, 1, nullptr);
    Io("edges", 4, IO_DIR_INPUT, 20, "_edgelog_input");
    Io("pulses", 5, IO_DIR_INPUT, 14, "_period_input");
    // The detector takes io_changes with "to" but not with "by" (error 72), while pulses takes
    // "by" but not "to" (error 73).
    Io("detector", 6, IO_DIR_INPUT, 4, "_leveldetect_input");
    // x is no timer, network variable or I/O object, so the error cases name it where an event
    // needs one of these. It also serves as a value that is not constant, as in io_changes(pulses)
    // by x.
    Variable("x", Basic(PT_UCHAR));
    // Read while the names are declared, so a test has to set extraButtons_ before it calls
    // Compile.
    for (int i = 0; i < extraButtons_; ++i)
      Io(("b" + std::to_string(i)).c_str(), 4, IO_DIR_INPUT, 1, "_bit_input");
  }
  /// A network variable with its NV table entries.
  static void Nv(const char* name, uint16_t index, bool output, uint16_t count = 0) {
    SymbolEntry* nv = NetworkVariable(name, Basic(PT_SLONG), output, count);
    nv->data.nv.firstIndex = index;
    // Each element has its own table entry, and all entries of an array point to the one symbol:
    // arr fills 8 to 11. A count of 0 means a variable that is no array, which still takes one
    // entry.
    for (uint16_t i = 0; i < (count ? count : 1); ++i)
      gState.codegen.nvTable[index + i] = nv;
  }
  /// An I/O object whose input call is the routine with the pin as its one byte.
  static IoObjectDeclNode* Io(const char* name, uint32_t pin, uint32_t direction, uint32_t model,
                              const char* routine) {
    auto* o = static_cast<IoObjectDeclNode*>(NewNode(NK_IO_OBJECT, sizeof(IoObjectDeclNode)));
    o->nameId = InternName(name);
    o->pin = pin;
    o->direction = direction;
    o->model = model;
    // Slots are numbered from 0, so a zeroed field would read as the first slot. This marker says
    // that no event has given the object a slot yet.
    o->ioChangeSlot = kNoIoChangeSlot;
    if (routine) {
      o->inputCall = static_cast<IoCallRecord*>(MemAllocZero(sizeof(IoCallRecord)));
      o->inputCall->routine = routine;
      // The byte appears as the routine's argument in the expected trees: pulses on pin 5 gives
      // (call _period_input #5/3).
      o->inputCall->byteCount = 1;
      o->inputCall->bytes[0] = static_cast<uint8_t>(pin);
    }
    DeclareSymbol(nullptr, o->nameId, SYM_IO_OBJECT)->node = o;
    return o;
  }
  // The name must already be declared as an I/O object, because the symbol found is dereferenced
  // at once. Reading the object after Compile shows the slot that the events gave it.
  static const IoObjectDeclNode* Object(const char* name) {
    return static_cast<const IoObjectDeclNode*>(
        FindSymbolOfClass(FindName(name), SYM_IO_OBJECT)->node);
  }
  // Tags come from the model text and not from DeclareNames, so they can be looked up only after
  // the Compile that declares them.
  static SymbolEntry* Tag(const char* name) {
    return FindSymbolOfClass(FindName(name), SYM_MSG_TAG);
  }

  int extraButtons_ = 0; // bit inputs b0, b1, ...

  // Collects the events of the whole compile in source order, across tasks, so three tasks of one
  // clause each give three entries.
  std::vector<std::string> ClauseEvents() const {
    std::vector<std::string> events;
    for (const Clause& c : clauses_)
      events.push_back(c.event);
    return events;
  }
};

/// A task of one when clause on the event, on line 2 after the declarations of line 1.
std::string When(const std::string& declarations, const std::string& event) {
  return declarations + "\nwhen (" + event + ") { }";
}

class EventSnippetTest : public EventTest {};

TEST_P(EventSnippetTest, ReportsItsDiagnosticsAndCallsItsTest) {
  const SnippetCase& c = GetParam();
  // Compile returns true for the cases with expected errors too. It only says that the model was
  // parsed, and the diagnostics have to be compared separately.
  ASSERT_TRUE(Compile(c.text)) << CapturedText();
  ExpectDiagnostics(c.diagnostics);
  // Comparing whole vectors also checks the number of clauses, so a clause lost or made twice
  // fails here.
  EXPECT_EQ(ClauseEvents(), c.trees);
}

// A range or a whole array calls the array routine with the last index less the first, then the
// first: nviA .. nviC gives 6 - 4 = 2 and 4, nviC .. arr gives 11 - 6 = 5 and 6. A refused event
// still yields a tree, with 0, a first index or no operand in place of the wrong one. Error 240 is
// for a node event inside a larger expression; it is found in the branch of a conditional but not
// in its test.
const SnippetCase kEvents[] = {
    {"TimerExpires", When("mtimer s, t;", "timer_expires(t)"), "", {"(ev118 _timer_expires #1/3)"}},
    {"AnyTimerExpires", When("", "timer_expires"), "", {"(ev118 _timer_expires_any)"}},
    {"TimerExpiresOfNoTimer",
     When("", "timer_expires(x)"),
     "2:78@2:7",
     {"(ev118 _timer_expires #0/3)"}},
    {"MessageCodeArrives", When("", "msg_arrives(3)"), "", {"(ev105 _msg_code_arrives #3/3)"}},
    {"MessageArrives", When("", "msg_arrives"), "", {"(ev105 _msg_arrives)"}},
    {"MessageCodeOf128",
     When("", "msg_arrives(200)"),
     "2:68@2:19",
     {"(ev105 _msg_code_arrives #0/3)"}},
    {"MessageCodeNotConstant",
     When("", "msg_arrives(x)"),
     "2:187@2:19",
     {"(ev105 _msg_code_arrives #0/3)"}},
    {"AnyMessageCompletes", When("", "msg_completes"), "", {"(ev106 _msg_completes #15/3)"}},
    {"TagCompletes",
     When("msg_tag a, b;", "msg_completes(b)"),
     "",
     {"(ev106 _msg_completes #1/3)"}},
    {"NonBindableTagFails",
     When("bind_info(nonbind) msg_tag a, b, c;", "msg_fails(c)"),
     "",
     {"(ev107 _msg_fails (inline216#2))"}},
    {"SucceedsOfNoTag", When("", "msg_succeeds(5)"), "2:69@2:20", {"(ev108 _msg_succeeds #0/3)"}},
    {"ResponseArrives", When("msg_tag a;", "resp_arrives(a)"), "", {"(ev117 _resp_arrives #0/3)"}},
    {"NvRange",
     When("", "nv_update_occurs(nviA .. nviC)"),
     "",
     {"(call _nv_array_update_occurs #2/5 #4/5)"}},
    {"NvRangeOverAnArray",
     When("", "nv_update_completes(nviC .. arr)"),
     "",
     {"(call _nv_array_update_completes #5/5 #6/5)"}},
    {"NvElement", When("", "nv_update_occurs(arr[1])"), "", {"(ev111 _nv_update_occurs #9/5)"}},
    {"NvElementBeyondTheArray",
     When("", "nv_update_occurs(arr[4])"),
     "2:86@2:7",
     {"(ev111 _nv_update_occurs #8/5)"}},
    {"NvIndexOnANonArray",
     When("", "nv_update_completes(nviA[0])"),
     "2:86@2:7",
     {"(ev109 _nv_update_completes #4/5)"}},
    {"NvWholeArray",
     When("", "nv_update_fails(arr)"),
     "",
     {"(call _nv_array_update_fails #3/5 #8/5)"}},
    {"AnyNv", When("", "nv_update_occurs"), "", {"(ev111 _nv_update_occurs (225 (inline224#0)))"}},
    {"BothFormsOfAnEventInOneCompileCallTheirOwnRoutines",
     "when (nv_update_occurs(nviA)) { }\nwhen (nv_update_occurs(arr)) { }\n"
     "when (nv_update_occurs(nviB)) { }",
     "",
     {"(ev111 _nv_update_occurs #4/5)", "(call _nv_array_update_occurs #3/5 #8/5)",
      "(ev111 _nv_update_occurs #5/5)"}},
    {"NvNamed255",
     When("", "nv_update_succeeds(nvi255)"),
     "",
     {"(ev112 _nv_update_succeeds #255/5)"}},
    {"NvIndexAboveAByte",
     When("", "nv_update_succeeds(nvi300)"),
     "",
     {"(ev112 _nv_update_succeeds #300/5)"}},
    {"OccursOfAnOutput",
     When("", "nv_update_occurs(nvoOut)"),
     "2:76@2:7",
     {"(ev111 _nv_update_occurs #7/5)"}},
    {"OccursOverARangeWithAnOutput",
     When("", "nv_update_occurs(nviB .. nvoOut)"),
     "2:76@2:7",
     {"(ev111 _nv_update_occurs #5/5)"}},
    {"CompletesOfAnOutput",
     When("", "nv_update_completes(nvoArr)"),
     "",
     {"(call _nv_array_update_completes #1/5 #12/5)"}},
    {"NvEventOfNoNv",
     When("", "nv_update_occurs(x)"),
     "2:77@2:7",
     {"(ev111 _nv_update_occurs (225 (inline224#0)))"}},
    {"NvRangeToNoNv",
     When("", "nv_update_occurs(nviA .. x)"),
     "2:77@2:7",
     {"(ev111 _nv_update_occurs (225 (inline224#0)))"}},
    {"Reset", "when (reset) { }", "", {"(ev116)"}},
    {"NodeEvents",
     "when (online) { }\nwhen (offline) { }\nwhen (wink) { }\nwhen (flush_completes) { }",
     "",
     {"(ev114 _online)", "(ev113 _offline)", "(ev115 _wink)", "(ev100 _flush_completes)"}},
    {"WinkWithAnotherCondition", When("", "wink && x"), "2:240@2:7", {"(245 (ev115 _wink) x)"}},
    {"NotOffline", When("", "!offline"), "2:240@2:8", {"(174 (ev113 _offline))"}},
    {"OnlineInAConditional",
     When("", "x ? online : 0"),
     "2:240@2:11",
     {"(? x (ev114 _online) #0/3)"}},
    {"TheTestOfAConditionalIsNotSearched",
     When("", "wink ? x : 0"),
     "",
     {"(? (ev115 _wink) x #0/3)"}},
    {"IoChangesTo",
     When("", "io_changes(button) to 3"),
     "",
     {"(ev103 _io_changes_to #0/3 (225 (call _bit_input #4/3)) #3/5)"}},
    {"IoChangesByAVariable",
     When("", "io_changes(pulses) by x"),
     "",
     {"(call _io_changes_by #0/3 (call _period_input #5/3) (225 x))"}},
    {"IoChanges",
     When("", "io_changes(button)"),
     "",
     {"(ev101 _io_changes #0/3 (225 (call _bit_input #4/3)))"}},
    {"IoUpdateOccurs",
     When("", "io_update_occurs(pulses)"),
     "",
     {"(ev104 _io_update_occurs (call _period_input #5/3))"}},
    {"IoChangesOfNoObject", When("", "io_changes(x)"), "2:70@2:7", {"(ev101 _io_changes)"}},
    {"IoChangesToOfNoObject", When("", "io_changes(x) to 1"), "2:70@2:7", {"(ev101)"}},
    {"IoChangesToOfNoObjectInAnExpression",
     When("", "(io_changes(x) to 1) + 1"),
     "2:70@2:8",
     {"(98 (ev101) #1/0)"}},
    {"IoChangesOfAnOutput", When("", "io_changes(lamp)"), "2:71@2:7", {"(ev101 _io_changes)"}},
    {"IoChangesNotOfTheModel", When("", "io_changes(edges)"), "2:28@2:7", {"(ev101 _io_changes)"}},
    {"IoUpdateNotOfTheModel",
     When("", "io_update_occurs(button)"),
     "2:74@2:7",
     {"(ev104 _io_update_occurs)"}},
    {"IoChangesByNotOfTheModel",
     When("", "io_changes(detector) by 2"),
     "2:72@2:7",
     {"(ev102 _io_changes_by #0/3 (225 (call _leveldetect_input #6/3)) #2/5)"}},
    {"IoChangesToNotOfTheModel",
     When("", "io_changes(pulses) to 2"),
     "2:73@2:7",
     {"(ev103 _io_changes_to #0/3 (call _period_input #5/3) #2/5)"}},
    {"IoBothEvents",
     "when (io_update_occurs(pulses)) { }\nwhen (io_changes(pulses)) { }",
     "2:308@2:7",
     {"(ev104 _io_update_occurs (call _period_input #5/3))",
      "(ev101 _io_changes #254/3 (call _period_input #5/3))"}},
};

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Events, EventSnippetTest, ::testing::ValuesIn(kEvents),
                         [](const auto& info) { return std::string(info.param.name); });

// The first three clauses share one task, which shows that priority and preempt_safe belong to the
// clause they precede and do not carry over to the next one.
TEST_F(EventTest, ClausesTakeTheirKindAndFlag) {
  ASSERT_TRUE(Compile("priority when (timer_expires) preempt_safe when (msg_arrives)\n"
                      "  when (nv_update_occurs(arr)) { }\nwhen (nv_update_occurs(arr[2])) { }"));
  ExpectDiagnostics("");
  // Stops the test here if a clause is missing, as the lines below index the vector.
  ASSERT_EQ(clauses_.size(), 4u);
  EXPECT_EQ(clauses_[0].kind, NK_WHEN_PRIORITY);
  EXPECT_EQ(clauses_[0].flag, 0u);
  EXPECT_EQ(clauses_[1].kind, NK_WHEN);
  EXPECT_EQ(clauses_[1].flag, 1u) << "preempt_safe";
  // This clause has no preempt_safe of its own; the array event alone sets the same flag.
  EXPECT_EQ(clauses_[2].flag, 1u) << "an event on a whole NV array";
  EXPECT_EQ(clauses_[3].flag, 0u) << "an event on one element";
  // Unlike the clause flag, this is one mark for the whole compile, set as soon as one clause is
  // preempt_safe.
  EXPECT_EQ(gState.codegen.preemptSafeTask, 1);
}

// Each named variable, tag and object has one event only, so a wrong bit in a record can be traced
// to a single clause.
TEST_F(EventTest, RecordsWhatTheEventsUse) {
  ASSERT_TRUE(Compile("msg_tag a, b, c;\nbind_info(nonbind) msg_tag n;\n"
                      "when (nv_update_occurs(nviA)) when (nv_update_fails(arr)) { }\n"
                      "when (nv_update_succeeds(nviB .. nviC)) when (nv_update_completes) { }\n"
                      "when (msg_completes(a)) when (msg_fails(b)) when (msg_succeeds(n)) { }\n"
                      "when (msg_fails) when (resp_arrives(c)) when (io_changes(button)) { }\n"
                      "when (io_changes(detector) to 1) when (io_update_occurs(pulses)) { }"));
  ExpectDiagnostics("");
  const CodegenState& cg = gState.codegen;
  EXPECT_EQ(cg.nvUpdateEvents[4], NV_EVENT_OCCURS);
  // An event on a whole array is recorded for each of its elements, 8 to 11, and shifted, which
  // keeps it apart from the same event on a single variable.
  for (int i = 8; i < 12; ++i)
    EXPECT_EQ(cg.nvUpdateEvents[i], NV_EVENT_FAILS << kArrayEventShift) << i;
  // A range marks each variable in it with the unshifted bit, although its call goes to the array
  // routine.
  EXPECT_EQ(cg.nvUpdateEvents[5], NV_EVENT_SUCCEEDS);
  EXPECT_EQ(cg.nvUpdateEvents[6], NV_EVENT_SUCCEEDS);
  // Index 7 lies between the range and the array, so a loop that runs one too far on either side
  // shows here.
  EXPECT_EQ(cg.nvUpdateEvents[7], 0);
  // An event that names no variable is kept in this one field. It is not spread over the table,
  // where nviA above holds its own bit alone.
  EXPECT_EQ(cg.anyNvUpdateEvents, NV_EVENT_COMPLETES);
  EXPECT_TRUE(cg.nvCompletionEventsUsed);
  // The mask keeps the message event bits and leaves the rest of the flags word out of the
  // comparison.
  EXPECT_EQ(Tag("a")->data.numbered.flags & 7, MSG_EVENT_COMPLETES);
  EXPECT_EQ(Tag("b")->data.numbered.flags & 7, MSG_EVENT_FAILS);
  EXPECT_EQ(Tag("n")->data.numbered.flags & 7, MSG_EVENT_SUCCEEDS);
  EXPECT_EQ(Tag("c")->data.numbered.flags & 7, 0) << "a response is no message event";
  EXPECT_EQ(cg.untaggedMsgEvents, MSG_EVENT_FAILS);
  EXPECT_EQ(cg.messagesReceived, 1) << "resp_arrives";
  EXPECT_TRUE(cg.nodeFlags & NODE_DIRECT_MSG_RECEIVE);
  // Three objects have I/O events but only two are counted: pulses has an update event, which gets
  // the fixed kIoUpdateSlot and uses up no numbered slot.
  EXPECT_EQ(cg.ioChangesCount, 2);
  EXPECT_EQ(Object("button")->ioChangeSlot, 0);
  EXPECT_EQ(Object("detector")->ioChangeSlot, 1);
  EXPECT_EQ(Object("pulses")->ioChangeSlot, kIoUpdateSlot);
  for (const char* name : {"nviA", "arr", "nviB", "nviC", "button", "a", "c"})
    EXPECT_TRUE(NameAt(FindName(name))->newest->classWord & SYM_REFERENCED) << name;
}

// The counterpart of the test above: a declared tag, declared network variables and a timer event
// must leave these records at zero.
TEST_F(EventTest, WithoutEventsNothingIsRecorded) {
  ASSERT_TRUE(Compile("msg_tag a;\nwhen (timer_expires) { }"));
  ExpectDiagnostics("");
  const CodegenState& cg = gState.codegen;
  EXPECT_FALSE(cg.nvCompletionEventsUsed);
  EXPECT_EQ(cg.anyNvUpdateEvents | cg.untaggedMsgEvents | cg.nvUpdateEvents[4], 0);
  EXPECT_EQ(cg.messagesReceived, 0);
  EXPECT_FALSE(cg.nodeFlags & NODE_DIRECT_MSG_RECEIVE);
  EXPECT_EQ(cg.preemptSafeTask, 0);
}

// Slots 0 to 14 go to b0 to b14 in clause order, so b15 is the first object to find none left.
TEST_F(EventTest, TheSixteenthObjectWithIoChangesHasNoSlot) {
  extraButtons_ = 16;
  std::string text;
  for (int i = 0; i < 16; ++i)
    text += "when (io_changes(b" + std::to_string(i) + ")) { }\n";
  text += "when (io_changes(b3)) { }\n";
  ASSERT_TRUE(Compile(text));
  ExpectDiagnostics("2:75@16:7");
  EXPECT_EQ(Object("b14")->ioChangeSlot, 14);
  EXPECT_EQ(Object("b15")->ioChangeSlot, kNoIoChangeSlot);
  EXPECT_EQ(Object("b3")->ioChangeSlot, 3) << "a second event keeps the slot";
}

#if MDC_TARGET_LETTER == 'F' // the Tarvo build holds 254 bindable tags and 4096 in all
TEST_F(EventTest, TagsNumberedAbove63PassTheirOwnNumber) {
  // Numbers beyond the event word's six bits.
  std::string text = "msg_tag b0";
  // Makes b0 to b69. Numbers start at 0 in declaration order, so b69 has number 69.
  for (int i = 1; i < 70; ++i)
    text += ", b" + std::to_string(i);
  // Non-bindable tags are numbered from 0 again, which makes n65 number 65. The trees tell the two
  // kinds apart by form: b1 is #1/3, n1 is (inline216#1).
  text += ";\nbind_info(nonbind) msg_tag n0";
  for (int i = 1; i < 66; ++i)
    text += ", n" + std::to_string(i);
  ASSERT_TRUE(Compile(text + ";\nwhen (msg_completes(b69)) when (msg_fails(n65))\n"
                             "  when (msg_succeeds(b1)) when (resp_arrives(n1)) { }"));
  ExpectDiagnostics("");
  EXPECT_EQ(ClauseEvents(), (std::vector<std::string>{"(ev106 _msg_completes #69/3)",
                                                      "(ev107 _msg_fails (inline216#65))",
                                                      "(ev108 _msg_succeeds #1/3)",
                                                      "(ev117 _resp_arrives (inline216#1))"}));
}
#endif

TEST_F(EventTest, AnInterfaceCompileChecksATaskAndDropsIt) {
  plat_test::ScratchFolder folder;
  std::string model = folder.Write("dev.kx", "msg_tag a;\nmtimer t;\n"
                                             "when (msg_completes(a)) preempt_safe when (wink) {\n"
                                             "  undeclared = 1;\n}\n");
  ASSERT_EQ(MdcSetOptionString(OPT_BASENAME, folder.Path("dev").c_str()), 0);
  KestrixCCompiler(model.c_str());
  // The body's error is reported; the task is not made, and the end of the compile says so.
  EXPECT_EQ(Describe(ReportedMessages()), "E306 W453 ") << CapturedText();
  EXPECT_NE(CapturedText().find("DEV.KX    4(  3)"), std::string::npos) << CapturedText();
  EXPECT_EQ(gState.codegen.whenTaskCount, 0);
  // The clauses were parsed before the task was dropped, so what they record for the compile stays
  // although no task is counted.
  EXPECT_EQ(gState.codegen.preemptSafeTask, 1);
}

} // namespace
} // namespace modcomp_test
