// Built-in functions, system variables and message objects: their argument checks, the routines
// and trees they become, and what they record for the node's resources and the NV tables.
#include <gtest/gtest.h>

#include "modcomp/sema/builtins.h"
#include "modcomp/tests/sema_fixture.h"

namespace modcomp_test {
namespace {

// Checks the built-ins in three ways. Snippet tables compile calls and compare the diagnostics and
// the text of the trees they become; effect tests compile a call, or make it directly, and then
// read the marks left in gState.codegen and gState.builtins; and one test runs the whole compiler
// on a model file. Marks stay in the shared state, so a test that compiles several calls in turn
// restarts between them. Diagnostics read level:message@line:column, and a call's text names the
// routine first and then its arguments.
class BuiltinTest : public SnippetTest {};

// A rejected call has no tree in the expected list: in AbsIsAnOperator, max with three arguments
// draws message 136 at column 9, and the list holds just the tree of abs(i).
TEST_P(BuiltinTest, BuildsTheBuiltInAndReportsItsErrors) {
  Check();
}

/// Network variables with indexes 0-9 (pad), 10-13 (arr) and 14 (nin), a non-bindable tag, I/O
/// objects on IO_6 (an input) and IO_0 (an output) and a touch object on IO_2.
const std::string kNames =
    "network output int pad[10];\nnetwork output int arr[4];\nnetwork input int nin;\n"
    "bind_info(nonbind) msg_tag quiet;\nIO_6 input bit btn;\nIO_0 output bit lamp;\n"
    "IO_2 touch tch;\n";

/// The statements in a body after the names: they stand on line 9.
std::string Uses(const std::string& statements) {
  return kNames + Body(statements);
}

// NVs appear as indexes in declaration order: arr starts at 10, so propagate(arr[2]) passes 12,
// and propagate(arr) passes 3, one less than its length, and then 10. The touch object on IO_2
// appears as 1 << 2 = 4. sleep accepts pins 4 to 7: IO_5 gives 0x60 = 96 and btn on IO_6 gives
// 0xa0 = 160, while IO_3 and lamp on IO_0 draw message 139. For plain memory, a memcpy count of
// 300 selects _memcpy16, 5 selects _memcpy, and 0 or a variable selects _memcpy8.
const SnippetCase kBuiltins[] = {
    {"AbsIsAnOperator", Body("abs(i); max(1, 2, 3);"), "2:136@2:9", {"(140 i)"}},
    {"BytesOfAWord",
     Body("high_byte(l); low_byte(l); swap_bytes(l); make_long(c, c);"),
     "",
     {"(76 l)", "(77 l)", "(73 l)", "(0 c c)"}},
    // The message data goes block by block; other copies by the count's size.
    {"Memcpy",
     Body("memcpy(msg_out.data, bp, 5); memcpy(&msg_out.data[2], bp, 5);\n"
          "memcpy(bp, msg_in.data, c); memcpy(bp, kcp, 300); memcpy(bp, kcp, 5);\n"
          "memcpy(bp, kcp, sizeof(s)); memcpy(bp, kcp, 0); memcpy(bp, kcp, c);"),
     "",
     {"(call _msg_data_blockset #5/3 bp #0/3)", "(call _msg_data_blockset #5/3 bp #2/3)",
      "(call _msg_data_blockget c bp #0/3)", "(call _memcpy16 bp kcp #300/5)",
      "(call _memcpy bp kcp #5/3)", "(call _memcpy bp kcp #6/3)", "(call _memcpy8 bp kcp #0/3)",
      "(call _memcpy8 bp kcp c)"}},
    {"Memset",
     Body("memset(bp, 0, 300); memset(bp, 0, 5); memset(bp, 0, c);"),
     "",
     {"(call _memset16 bp #0/3 #300/5)", "(call _memset bp #0/3 #5/3)",
      "(call _memset8 bp #0/3 c)"}},
    {"PollAndPropagate",
     Uses("propagate(); poll(); propagate(arr); propagate(arr[2]); poll(nin); propagate(arr[i]);"),
     "",
     {"(call _nv_update_request_all)", "(call _nv_poll_all)",
      "(call _nv_array_update_request #3/3 #10/3)", "(call _nv_update_request #12/3)",
      "(call _nv_poll #14/3)", "(call _nv_update_request (95#10 i))"}},
    {"PollOfAnOutputAndPropagateOfAnInput",
     Uses("poll(arr); propagate(nin); poll(c); propagate(nin, nin);"),
     "2:137@9:1 2:340@9:12 2:137@9:28 2:136@9:37",
     {}},
    // Pins 4 to 7 add 0x20, 0x60, 0xa0 and 0xe0 to the flags.
    {"Sleep",
     Uses("sleep(1); sleep(0, IO_5); sleep(0, btn); sleep(0, IO_3); sleep(0, lamp); sleep(0, c);"),
     "2:139@9:42 2:139@9:58 2:138@9:74",
     {"(call _sleep #1/3)", "(call _sleep #96/3)", "(call _sleep #160/3)"}},
    {"MessageFieldsWrittenAndRead",
     Body("msg_out.data[3] = c; msg_out.code = 1; msg_out.tag = tag; c = msg_in.len;\n"
          "msg_in.code = 5; msg_out.code += 1; msg_out.data = 1; msg_in.bogus;"),
     "2:66@3:1 2:36@3:18 2:37@3:37 2:140@3:55",
     {"(call _msg_data_set #3/3 c)", "(call _msg_code_set #1/3)", "(call _msg_tag_set tag)",
      "(=2 c kind10)"}},
    {"AddressFields",
     Body("c = msg_in.addr.source.node; msg_out.dest_addr.retries = 3; c = resp_in.addr.member;"),
     "",
     {"(=2 c (. kind10 +3))", "(=2 (. kind10 +2) #3/3)", "(=2 c (. kind10 +4))"}},
    {"BoundTestsAndIndexes",
     Uses("is_bound(arr[1]); is_bound(nin); nv_table_index(arr[1]); addr_table_index(tag);\n"
          "is_bound(quiet); is_bound(arr); nv_table_index(c); addr_table_index(c);"),
     "2:134@10:1 2:135@10:18 2:77@10:33 2:69@10:52",
     {"(call _bound_nv #11/3)", "(call _bound_nv #14/3)", "#11/2", "#0/0"}},
    {"SystemValues",
     Body("c = get_fblock_count(); c = get_nv_count(); c = input_is_new; c = msg_tag_index;\n"
          "c = nv_array_index; charge_pump_enable(c);"),
     "",
     {"(=2 c (inline210#0))", "(=2 c (inline211#0))", "(=2 c (inline33#11))",
      "(=2 c (inline209#0))", "(=2 c (inline208#0))", "(inline64#65525)"}},
    {"BankIndexOfAFileVariable",
     Body("c = bank_index(i); c = bank_index(av);"),
     "2:269@2:24",
     {"(=2 c kind7)"}},
    {"TouchCalls",
     Uses("touch_reset(tch); touch_bit(tch, 1); touch_next(btn, c);"),
     "2:153@9:38",
     {"(call _touch_reset #4/3)", "(call _touch_bit #4/3 #1/3)"}},
    {"CapabilitiesOfTheObject",
     Uses("io_in_ready(btn); io_preserve_input(btn); sci_abort(lamp); io_set_baud(btn, 3);"),
     "2:153@9:1 2:153@9:19 2:153@9:43 2:153@9:60",
     {}},
};

/// Objects of the models with built-ins of their own: an edgelog on one timer/counter, an sci
/// with two stop bits, a dualslope input on T/C 2 and a period input; the statements stand on
/// line 6.
std::string ModelUses(const std::string& statements) {
  return "IO_5 input edgelog single_tc ed;\nIO_8 sci twostopbits baud(3) uart;\n"
         "IO_4 input dualslope ded ds;\nIO_7 input period per; unsigned char buf[4];\n" +
         Body(statements);
}

// One built-in becomes a different routine by the model of its object: io_in_request is
// _dualslope_start for ds and _io_sci_set_buffer_in for uart. The sci setting is worked out at
// compile time, 0x13c + 2 = 318. In the error case, baud code 10 draws message 535, a missing
// argument 136 and an object of the wrong model 153.
const SnippetCase kModelBuiltins[] = {
    // The sci setting of code 4 at the default clock is 0x13c; two stop bits add 2.
    {"OwnRoutinesOfTheModels",
     ModelUses("io_edgelog_single_preload(ed, 300); io_set_baud(uart, 4); io_in_request(ds, 5);\n"
               "io_in_request(uart, buf); io_out_request(uart, buf); io_in_ready(uart);\n"
               "sci_abort(uart); io_preserve_input(per);"),
     "",
     {"(call edgelog_setup_single #64/3 #300/5)", "(call _io_sci_baud #318/5)",
      "(call _dualslope_start #1/3 #5/5)", "(call _io_sci_set_buffer_in &buf)",
      "(call _io_sci_set_buffer_out &buf)", "(call _io_scispi_input_ready)",
      "(call _io_scispi_abort)", "(call _io_abort_clear #0/3)"}},
    {"ModelBuiltInErrors",
     ModelUses("io_set_baud(uart, 10); io_in_request(ds); io_edgelog_single_preload(uart, 1);"),
     "2:535@6:1 2:136@6:24 2:153@6:43",
     {}},
};
// The lambda makes the case's name part of the test name, so GoogleTest requires it to be unique
// in its table and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Models, BuiltinTest, ::testing::ValuesIn(kModelBuiltins),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Builtins, BuiltinTest, ::testing::ValuesIn(kBuiltins),
                         [](const auto& info) { return std::string(info.param.name); });

class BuiltinEffectTest : public PreludeTest {};

TEST_F(BuiltinEffectTest, PollAndPropagateMarkEveryElementTheyName) {
  // Without an index the whole array is meant: arr sets the marks 10 to 13 and nin sets 14. The
  // loop covers 0 to 15 so that a stray mark on pad, or just past the last NV, would also be seen.
  ASSERT_TRUE(Compile(Uses("propagate(arr); poll(nin);")));
  ExpectDiagnostics("");
  const CodegenState& cg = gState.codegen;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(cg.propagatedByProgram[i], i >= 10 && i <= 13) << i;
    EXPECT_EQ(cg.polledByProgram[i], i == 14) << i;
  }
}

class BuiltinWithoutNvTest : public PreludeTest, public ::testing::WithParamInterface<bool> {};

// A call without an argument names no NV, so a flag for its kind records it. Both flags are
// compared, which makes a mark under the wrong kind fail too.
TEST_P(BuiltinWithoutNvTest, MarksItsOwnKindForTheTables) {
  bool poll = GetParam();
  ASSERT_TRUE(Compile(Uses(poll ? "poll();" : "propagate();")));
  ExpectDiagnostics("");
  EXPECT_EQ(gState.codegen.tables.pollWithoutArgument, poll);
  EXPECT_EQ(gState.codegen.tables.propagateWithoutArgument, !poll);
}
INSTANTIATE_TEST_SUITE_P(PollAndPropagate, BuiltinWithoutNvTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Poll" : "Propagate"; });

TEST_F(BuiltinEffectTest, MessageBuiltInsRecordTheNodesMessageUse) {
  struct Case {
    const char* call;
    int received, sent, networkSent;
    bool directReceive;
  };
  // The rows are not symmetrical: msg_send sets messagesReceived as well as both sent counts, and
  // resp_send sets networkMessagesSent but not messagesSent. Of these calls just msg_receive sets
  // the direct-receive flag, and msg_free leaves all four values clear.
  const Case cases[] = {
      {"msg_receive();", 1, 0, 0, true},   {"msg_send();", 1, 1, 1, false},
      {"resp_receive();", 1, 0, 0, false}, {"resp_send();", 1, 0, 1, false},
      {"msg_free();", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    // The expected values are those of one call, so the counts left by the row before must be
    // cleared.
    Restart();
    ASSERT_TRUE(Compile(Body(c.call)));
    ExpectDiagnostics("");
    const CodegenState& cg = gState.codegen;
    EXPECT_EQ(cg.messagesReceived, c.received) << c.call;
    EXPECT_EQ(cg.messagesSent, c.sent) << c.call;
    EXPECT_EQ(cg.networkMessagesSent, c.networkSent) << c.call;
    EXPECT_EQ((cg.nodeFlags & NODE_DIRECT_MSG_RECEIVE) != 0, c.directReceive) << c.call;
  }
}

TEST_F(BuiltinEffectTest, MessageFieldsRecordWhatTheyRead) {
  // One field of the incoming message is read and one of the outgoing address is written, and the
  // marks of both are checked together. No response is touched, so responseAddressRead must stay
  // false.
  ASSERT_TRUE(Compile(Body("c = msg_in.duplicate; msg_out.dest_addr.domain = 0;")));
  ExpectDiagnostics("");
  const BuiltinState& b = gState.builtins;
  EXPECT_TRUE(b.duplicateDetection);
  EXPECT_TRUE(b.receiveTransactionRead);
  EXPECT_TRUE(b.msgAddressUsed);
  EXPECT_FALSE(b.responseAddressRead);
  EXPECT_TRUE(gState.codegen.nodeFlags & NODE_EXPLICIT_ADDRESSING);
}

TEST_F(BuiltinEffectTest, TheLengthFunctionOfTheOverrideExtension) {
  ASSERT_TRUE(Compile("int x;"));
  // The extension is switched on after the compile, straight in the state that MakeBuiltinCall
  // reads, because the snippet does not ask for it.
  gState.codegen.imageExtensions[EXT_NV_LENGTH_OVERRIDE] = 1;
  SourcePosition at{1, 1, 1};
  TreeNode* call = MakeBuiltinCall(BI_NV_LENGTH, &at, NewList(MakeIntConstant(&at, 0, 3)));
  EXPECT_EQ(DescribeTree(call), "(call get_current_nv_length #3/3)");
  EXPECT_TRUE(gState.builtins.lengthFunctionUsed);
  FreeTree(&call);
  // Inside the override's own body the length cannot be asked for.
  gState.symbols.overrideScopeId = 2;
  // A refusal is a null result together with message 545; both are compared, since null alone
  // would not tell why the call was refused.
  EXPECT_EQ(MakeBuiltinCall(BI_NV_LENGTH, &at, NewList(MakeIntConstant(&at, 0, 3))), nullptr);
  ExpectDiagnostics("2:545@1:1");
}

TEST_F(BuiltinEffectTest, TheExtensionsAreRefusedInPlainC) {
  ASSERT_TRUE(Compile("int x;"));
  // Set after the compile, so that it governs just the two calls made below. poll gives null and
  // message 218, while abs still gives a tree and adds no message, which leaves one diagnostic in
  // all.
  gState.names.plainC = true;
  SourcePosition at{1, 1, 1};
  EXPECT_EQ(MakeBuiltinCall(BI_POLL, &at, nullptr), nullptr);
  TreeNode* abs = MakeBuiltinCall(BI_ABS, &at, NewList(MakeIntConstant(&at, 0, 3)));
  EXPECT_NE(abs, nullptr) << "abs is plain C";
  FreeTree(&abs);
  ExpectDiagnostics("2:218@1:1");
}

// An assignment to the length function's call sets the length.
TEST_F(BuiltinEffectTest, AssigningTheLengthSetsIt) {
  ASSERT_TRUE(Compile("int x;"));
  SourcePosition at{1, 1, 1};
  TreeNode* length = MakeBuiltinCall(BI_NV_LENGTH, &at, NewList(MakeIntConstant(&at, 0, 3)));
  // The call that reads the length becomes one that sets it: the index 3 stays the first argument
  // and the assigned 5 follows. length is not used after this line, and set is the one tree freed.
  TreeNode* set = MakeAssignment(OP_ASSIGN, length, MakeIntConstant(&at, 0, 5));
  EXPECT_EQ(DescribeTree(set), "(call set_nv_length #3/3 #5/3)");
  ExpectDiagnostics("");
  FreeTree(&set);
}

} // namespace
} // namespace modcomp_test

namespace modcomp_test {
namespace {

class InterfaceCompileTest : public SemaTest {};

// The application code of a model is analysed in the interface modes, leaving its marks for the
// interface outputs, and then dropped with one warning.
TEST_F(InterfaceCompileTest, ApplicationCodeIsAnalysedThenDropped) {
  plat_test::ScratchFolder folder;
  std::string model = folder.Write("dev.kx", "network output int nvoLevel;\n"
                                             "network input int nviSet;\n"
                                             "mtimer repeating tick = 100;\n"
                                             "msg_tag report;\n"
                                             "IO_4 input bit button;\n"
                                             "IO_0 output bit lamp;\n"
                                             "when (nv_update_occurs(nviSet)) {\n"
                                             "  nvoLevel = nviSet;\n"
                                             "  propagate(nvoLevel);\n"
                                             "}\n"
                                             "when (timer_expires(tick)) {\n"
                                             "  io_out(lamp, io_in(button));\n"
                                             "  poll(nviSet);\n"
                                             "  msg_out.tag = report;\n"
                                             "  msg_out.code = 1;\n"
                                             "  msg_send();\n"
                                             "}\n");
  // Set before the compile, so that the base name, and with it the output stem, lies in the
  // scratch folder.
  ASSERT_EQ(MdcSetOptionString(OPT_BASENAME, folder.Path("dev").c_str()), 0);
  // Dropping the application code is a level 1 message, so the compiler still returns 0.
  EXPECT_EQ(KestrixCCompiler(model.c_str()), 0) << CapturedText();
  EXPECT_EQ(DiagnosticText(), "1:453@1:1") << CapturedText();
  const CodegenState& cg = gState.codegen;
  // Indexes follow the order of declaration: nvoLevel is 0 and nviSet is 1. The marks come from
  // analysing the two when bodies and outlast the dropping of their code; the single msg_send
  // gives both counts of 1.
  EXPECT_EQ(cg.propagatedByProgram[0], 1);
  EXPECT_EQ(cg.polledByProgram[1], 1);
  EXPECT_EQ(cg.messagesSent, 1);
  EXPECT_EQ(cg.networkMessagesSent, 1);
}

} // namespace
} // namespace modcomp_test
