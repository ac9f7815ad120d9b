// I/O objects: declarations of each model family with their pin rules and option errors, the
// shared chip resources, the calls of the objects' routines and the initialisation sequence.
#include <gtest/gtest.h>

#include "modcomp/interface/netobjects.h"
#include "modcomp/sema/io_objects.h"
#include "modcomp/tests/sema_fixture.h"

namespace modcomp_test {
namespace {

/// Each case's model compiles with no names declared beforehand.
using IoSnippetTest = SnippetCheck<SemaTest>;

// The empty derived class gives the declaration cases a suite name of their own. Google Test pairs
// TEST_P with INSTANTIATE_TEST_SUITE_P by that name, so this table does not also run through the
// call test below.
class IoDeclarationTest : public IoSnippetTest {};

TEST_P(IoDeclarationTest, ChecksTheObjectAgainstItsModel) {
  Check();
}

// Each row holds a test name, the model source, the expected diagnostics and the expected trees,
// which stay empty here. The part after the @ is line and column: of nibbles 15 and 16 only the
// second is refused, so 130 stands at 2:1. Most errors stand at the start of the declaration, an
// option error at the option itself: "invert" begins in column 17. A row with several declarations
// also shows that parsing goes on after a refusal, and it pins the order of the messages.
const SnippetCase kDeclarations[] = {
    // Directions.
    {"BidirectionalModelWithADirection", "IO_8 input i2c x;", "2:113@1:1", {}},
    {"InputModelAsOutput", "IO_4 output leveldetect x;", "2:100@1:1", {}},
    {"OutputModelAsInput", "IO_0 input frequency x;", "2:99@1:1", {}},
    {"TwoWayModelWithoutDirection", "IO_0 bit x;", "2:101@1:1", {}},
    // Initial values.
    {"InitialValueOfABit", "IO_0 output bit b = 2;", "2:131@1:1", {}},
    {"InitialValuesOfANibble",
     "IO_0 output nibble n = 15;\nIO_1 output nibble m = 16;",
     "2:130@2:1",
     {}},
    {"InitialValueOfAByte", "IO_0 output byte b = 256;", "2:129@1:1", {}},
    {"InitialValueNotAllowed", "IO_4 input leveldetect d = 1;", "2:128@1:1", {}},
    {"InitialValueNotConstant", "int v;\nIO_0 output bit b = v;", "2:187@2:21", {}},
    // The pin rules, one model of each.
    {"PinRules",
     "IO_5 output nibble a;\nIO_1 input byte b;\nIO_8 input leveldetect c;\n"
     "IO_2 output frequency d;\nIO_3 input period e;\nIO_5 input quadrature f;\n"
     "IO_5 input edgelog g;\nIO_8 output serial h;\nIO_9 input serial i;\n"
     "IO_7 output bitshift j;\nIO_7 input wiegand k;\nIO_4 i2c l;\nIO_0 touch output_pin(IO_8) m;",
     "2:102@1:1 2:103@2:1 2:104@3:1 2:105@4:1 2:106@5:1 2:107@6:1 2:111@7:1 2:108@8:1 "
     "2:110@9:1 2:109@10:1 2:342@11:1 2:540@12:1 2:541@13:1",
     {}},
    // A bitshift on IO_11 passes the pin rule but not the row's pins.
    {"BitshiftOnIo11", "IO_11 output bitshift j;", "2:122@1:1", {}},
    // Timer/counter choices.
    {"PulsecountOnIo4NeedsMuxOrDed", "IO_4 input pulsecount pc;", "2:114@1:1", {}},
    {"PulsecountOnIo4WithMux", "IO_4 input pulsecount mux pc;", "", {}},
    {"DedIsOnlyForIo4", "IO_5 input period ded p;", "2:115@1:1", {}},
    {"PeriodInputsShareTc1ButAQuadratureDoesNot",
     "IO_5 input period p1;\nIO_7 input period p2;\nIO_6 input quadrature q1;\n"
     "IO_4 input quadrature q2;",
     "2:123@3:1",
     {}},
    {"ThreeTimerCounterOutputs",
     "IO_0 output frequency f;\nIO_1 output pulsewidth w;\nIO_1 output oneshot o;",
     "2:123@3:1",
     {}},
    {"ABitOutputOnTheTc1Pin", "IO_0 output bit b;\nIO_0 output frequency f;", "2:123@2:1", {}},
    {"AByteOutputOnTheTc1Pin", "IO_0 output byte b;\nIO_0 output frequency f;", "1:335@2:1", {}},
    {"PulsecountOutputWithClockZero", "IO_0 output pulsecount clock(0) p;", "1:67@1:1", {}},
    // The serial hardware.
    {"KestrixwireAndMagcardConflict",
     "IO_8 kestrixwire master select(IO_3) w;\nIO_8 input magcard m;",
     "2:123@2:1",
     {}},
    {"MagcardsShareTheSerialHardware", "IO_8 input magcard a;\nIO_8 input magtrack1 b;", "", {}},
    {"I2cVariantsShareTheSerialHardware",
     "IO_8 i2c a;\nIO_8 i2c __fast b;\nIO_8 i2c use_stop_condition c;",
     "",
     {}},
    // The bus.
    {"AParallelBusTakesTheOtherPins",
     "IO_0 parallel slave p;\nIO_11 output bit b;\nIO_4 input bit c;",
     "2:123@3:1",
     {}},
    {"OneParallelObjectTakesBothBusSlots",
     "IO_0 parallel master p;\nIO_0 parallel slave q;",
     "2:123@2:1",
     {}},
    {"AParallelBusNeedsAChoice", "IO_0 parallel p;", "2:121@1:1", {}},
    // Pin options.
    {"SyncPins",
     "IO_0 output edgedivide e1;\nIO_0 output edgedivide sync(IO_2) e2;\n"
     "IO_1 output edgedivide sync(IO_5) e3;",
     "2:116@1:1 2:117@2:1 2:118@3:1",
     {}},
    {"KestrixwireOptions",
     "IO_8 kestrixwire w1;\nIO_8 kestrixwire master w2;\nIO_8 kestrixwire master select(IO_9) w3;\n"
     "IO_8 kestrixwire master select(IO_3) timeout(IO_2) w4;\nIO_8 kestrixwire slave select(IO_3) "
     "w5;\n"
     "IO_8 kestrixwire slave timeout(IO_9) w6;\nIO_8 kestrixwire slave baud(1000) w7;",
     "2:226@1:1 2:119@2:1 2:120@3:1 2:186@4:1 2:227@5:1 2:228@6:1 2:229@7:1",
     {}},
    {"SpiOptions",
     "IO_8 spi master select(IO_6) s1;\nIO_8 spi slave clock(2) s2;\n"
     "IO_8 spi master clockedge(+-) s3;",
     "2:534@1:1 2:126@2:1 2:533@3:1",
     {}},
    {"StretchedTriacWithoutFrequency", "IO_0 output stretchedtriac sync(IO_4) t;", "2:595@1:1", {}},
    {"TriacWithoutLevelOrPulse", "IO_0 output triac sync(IO_4) t;", "1:254@1:1", {}},
    // Option errors, at the option.
    {"OptionsTheModelRefuses",
     "IO_0 output bit invert a;\nIO_4 input pulsecount mux mux b;\nIO_1 output frequency clock(8) "
     "c;\n"
     "IO_8 output bitshift numbits(0) d;",
     "2:126@1:17 2:127@2:27 2:124@3:23 2:125@4:22",
     {}},
    {"BaudValues",
     "IO_8 input serial baud(9600) a;\nIO_8 sci baud(12) b;\nIO_8 input serial baud(1200) "
     "baud(2400) c;",
     "2:80@1:19 2:535@2:10 2:127@3:30",
     {}},
    // Each refusal ends the parse.
    {"FastAndSlow", "IO_8 i2c __fast __slow a;", "3:602@1:17", {}},
    {"FastTwice", "IO_8 i2c __fast __fast b;", "3:601@1:17", {}},
    {"ParityWithTwoStopBits", "IO_8 sci twostopbits __parity(odd) s;", "2:597@1:22", {}},
    {"LevelTriac", "IO_0 output triac sync(IO_4) level t;", "2:594@1:30", {}},
};

// The row's name becomes the end of the test name, so it must be unique in its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Declarations, IoDeclarationTest, ::testing::ValuesIn(kDeclarations),
                         [](const auto& info) { return std::string(info.param.name); });

// A separate suite from the declaration cases, because each row here also compares the trees of
// its calls.
class IoCallTest : public IoSnippetTest {};

TEST_P(IoCallTest, CallsTheRoutinesTheAllocationChose) {
  Check();
}

/// The objects the call snippets use.
const std::string kObjects =
    "IO_4 input bit in4;\nIO_0 output bit out0;\nIO_4 output bit out4;\nIO_9 output bit out9;\n"
    "IO_5 input period mux per;\nIO_6 input pulsecount pc;\nIO_1 output frequency fq;\n"
    "IO_2 output bitshift clockedge(-) bsm;\nIO_3 input bitshift bsi;\nIO_8 i2c ic;\n";

/// The model of the objects with the statements in a body: they stand on line 13.
std::string Calls(const std::string& statements) {
  return kObjects + "unsigned char buf[4];\n" + Body(statements);
}

// Output routines take a mask counted from the first pin of their group: out0 gives 1 << 0 = 1,
// out4 gives 1 << (4 - 3) = 2 and out9 gives 1 << (9 - 8) = 2. The period input on IO_5 gives 1 <<
// 6 = 64, so a select of 2 makes 66 and a select without argument leaves 64; with buf[0] the
// combination stays in the tree as operations. In CallErrors each bad call is reported at its own
// column, so one error does not hide the next.
const SnippetCase kCalls[] = {
    {"InOfABitInput", Calls("io_in(in4);"), "", {"(call _bit_input #4/3)"}},
    // Bit outputs below IO_8 drive with the low routine, IO_3 to IO_5 with the second one.
    {"OutOfBitOutputs",
     Calls("io_out(out0, 1); io_out(out4, 1); io_out(out9, 0);"),
     "",
     {"(call _bit_output_lo1 #1/3 #1/3)", "(call _bit_output_lo2 #2/3 #1/3)",
      "(call _bit_output_hi #2/3 #0/3)"}},
    {"DirectionOfABitOutput",
     Calls("io_set_direction(out9);"),
     "",
     {"(call _io_direction_hi #2/3 #1/3)"}},
    // Edge 2 ("-") passes the bit count as it is; edge 1, the default, adds 128 to the declared
    // count of 16.
    {"BitshiftCounts",
     Calls("io_out(bsm, 5, 8); io_in(bsi);"),
     "",
     {"(call _bitshift_output #2/3 #5/5 #8/3)", "(call _bitshift_input #3/3 #144/3)"}},
    // The argument replaces the input of the first byte's low bits.
    {"SelectOfAPeriodInput",
     Calls("io_select(per, 2); io_select(per); io_select(per, buf[0]);"),
     "",
     {"(call _select_input_fn #66/3 #137/3)", "(call _select_input_fn #64/3 #137/3)",
      "(call _select_input_fn (106#64 (101#7 @buf)) #137/3)"}},
    {"SelectWithAnArgumentTheModelRefuses", Calls("io_select(pc, 2);"), "2:208@13:1", {}},
    {"ClockOfAT2Output", Calls("io_set_clock(fq, 3);"), "", {"(call _io_set_clock #131/3)"}},
    {"ClockWithoutAValue", Calls("io_set_clock(fq);"), "2:136@13:1", {}},
    {"ChangeInitTakesTheNextSlot",
     Calls("io_change_init(in4);"),
     "",
     {"(call _io_change_init #0/3 (225 (call _bit_input #4/3)))"}},
    {"I2cReadAndWrite",
     Calls("io_in(ic, buf, 0x50, 2); io_out(ic, buf, 0x50, 2);"),
     "",
     {"(call _i2cs_read8 &buf #80/3 #2/3)", "(call _i2cs_write8 &buf #80/3 #2/3)"}},
    {"CallErrors",
     Calls("io_in(); io_in(buf); io_out(in4, 1); io_out(out0);"),
     "2:151@13:1 2:152@13:10 2:153@13:22 2:169@13:38",
     {}},
};

INSTANTIATE_TEST_SUITE_P(Calls, IoCallTest, ::testing::ValuesIn(kCalls),
                         [](const auto& info) { return std::string(info.param.name); });

// These tests look at what a whole compile leaves in gState.io, so they use the plain fixture and
// write out their own steps instead of sharing a table.
class IoSequenceTest : public SemaTest {
protected:
  /// The initialisation calls after the compile, as trees, in the order they run.
  std::vector<std::string> InitCalls() {
    // This makes InitCalls more than a reader: it completes the sequence and can report
    // diagnostics. Call it after Compile, and check the compile's own diagnostics before it. The
    // tests read ConfigBytes only after it.
    AddIoInitCalls();
    std::vector<std::string> calls;
    // The cast is unchecked and relies on the list holding nothing but expression statements.
    for (const TreeNode* s = gState.io.initHead; s; s = s->next)
      calls.push_back(DescribeTree(static_cast<const ExprStatementNode*>(s)->expression));
    return calls;
  }
  // Copies the four bytes into ints, so that one comparison covers them all and a failure prints
  // them as numbers.
  std::vector<int> ConfigBytes() const {
    return {gState.io.configBytes[0], gState.io.configBytes[1], gState.io.configBytes[2],
            gState.io.configBytes[3]};
  }
};

TEST_F(IoSequenceTest, ADeviceWithoutObjectsHasOnlyThePullUp) {
  ASSERT_TRUE(Compile("int x;"));
  ASSERT_EQ(InitCalls(), std::vector<std::string>{});
  EXPECT_EQ(ConfigBytes(), (std::vector<int>{0, 0, 0, 0x04}));
}

// The value of IO_11 is written before the call that sets its direction, whose mask is 1 << (11 -
// 8) = 8. The bit on IO_2 needs no call, because its direction and start level are in the
// configuration bytes: 0x02 + 0x04 = 0x06 for the outputs, and 0x04 in the third byte for the high
// level.
TEST_F(IoSequenceTest, TheInitialisationCallsRunInTheReverseOrderOfTheirSteps) {
  ASSERT_TRUE(Compile("IO_1 output frequency f;\nIO_5 input period p;\nIO_2 output bit b = 1;\n"
                      "IO_11 output bit x = 1;"));
  ExpectDiagnostics("");
  std::vector<std::string> calls = InitCalls();
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "(call _bit_output_ext #1/3 #1/3)",
                       "(call _io_direction_hi #8/3 #1/3)",
                       "(call _init_timer_counter2 #1/3 #129/3)",
                       "(call _init_timer_counter1 #0/3 #137/3)",
                   }));
  // IO_1 and IO_2 are outputs and IO_2 starts high; T/C 2 drives its pin and T/C 1 reads IO_5
  // (bits 6-7: 1).
  EXPECT_EQ(ConfigBytes(), (std::vector<int>{0x06, 0x00, 0x04, 0x04 | 0x20 | 0x40}));
}

// Both declarations compile without a message, as the rates are compared only when the
// initialisation calls are built. The empty check before InitCalls pins that moment.
TEST_F(IoSequenceTest, DifferentBaudRatesAreRefusedAtTheEnd) {
  ASSERT_TRUE(Compile("IO_8 input serial baud(1200) a;\nIO_10 output serial baud(2400) b;"));
  ExpectDiagnostics("");
  InitCalls();
  ExpectDiagnostics("2:231@1:1"); // without a position: at the model's start
}

// The flag must be set before the compile, which already builds the tree of the io_out call. That
// tree is a comma expression, so the baud rate is set just before the output runs.
TEST_F(IoSequenceTest, WithMultipleBaudRatesEachCallSetsItsOwn) {
  gState.codegen.multipleBaud = 1;
  ASSERT_TRUE(
      Compile(std::string("IO_8 input serial baud(1200) a;\nIO_10 output serial baud(2400) b;\n") +
              "unsigned char buf[2];\n" + Body("io_out(b, buf, 2);")));
  ExpectDiagnostics("");
  ASSERT_EQ(statements_.size(), 1u);
  EXPECT_EQ(statements_[0].tree, "(, (call _init_baud #0/3) (call _serial_output &buf #2/3))");
  EXPECT_TRUE(gState.io.usage.baudCallMade);
  EXPECT_EQ(InitCalls(), std::vector<std::string>{}) << "no baud set at start";
}

// The fast object only draws a warning, so the compile still succeeds. The read then calls
// _i2c_read, where the default choice for IO_8 is _i2cs_read8.
TEST_F(IoSequenceTest, TheFirstVersionOfI2cUsesItsOwnRoutines) {
  gState.codegen.useI2cVersion1 = 1;
  ASSERT_TRUE(Compile("IO_8 i2c a;\nIO_8 i2c __fast b;\n" + Body("io_in(a, 0, 1, 2);")));
  ExpectDiagnostics("1:603@2:1");
  ASSERT_EQ(statements_.size(), 1u);
  EXPECT_EQ(statements_[0].tree, "(call _i2c_read #0/6 #1/3 #2/3)");
}

// The routine's name ends in the pin's 0, where a plain object on IO_8 gets _i2cs_read8.
TEST_F(IoSequenceTest, AnI2cObjectOnIo0TakesTheModelOfThatPin) {
  ASSERT_TRUE(Compile("IO_0 i2c use_stop_condition a;\n" + Body("io_in(a, 0, 1, 2, 1);")));
  ExpectDiagnostics("");
  ASSERT_EQ(statements_.size(), 1u);
  // The stop condition, the fourth argument, goes first.
  EXPECT_EQ(statements_[0].tree, "(call _i2cs_read_opt0 #1/3 #0/6 #1/3 #2/3)");
}

/// A compile in the chip mode N, whose pragmas the I/O objects interact with.
class IoChipModeTest : public IoSequenceTest {
protected:
  // Uses the fixture's hook to choose the mode instead of declaring names. The mode is assigned
  // first so that InitCodegenState already runs with it.
  void DeclareNames() override {
    gState.session.mode = MODE_N;
    InitCodegenState();
  }
};

TEST_F(IoChipModeTest, ThePullUpPragmasSetTheControlFlags) {
  ASSERT_TRUE(Compile("#pragma enable_io_pullups\n#pragma disable_servpin_pullup\n"));
  ExpectDiagnostics("");
  InitCalls();
  EXPECT_EQ(ConfigBytes(), (std::vector<int>{0, 0, 0, 0x08}));
}

TEST_F(IoChipModeTest, TheIoClockMustBeChosenBeforeAnyObject) {
  ASSERT_TRUE(Compile("IO_0 output bit b;\n#pragma specify_io_clock \"5 MHz\"\n"));
  ExpectDiagnostics("2:537@2:9");
}

// The event pass warns of a chosen I/O clock that no declaration reads.
struct IoClockCase {
  const char* name;
  const char* object;
  // Empty when the object reads the clock and no warning is due.
  const char* diagnostics;
};
// The chip mode fixture has no parameter of its own, so the interface is mixed in beside it to
// supply GetParam.
class IoClockTest : public IoChipModeTest, public ::testing::WithParamInterface<IoClockCase> {};

TEST_P(IoClockTest, AChosenClockIsWarnedOfUnlessAnObjectUsesIt) {
  ASSERT_TRUE(
      Compile(std::string("#pragma specify_io_clock \"5 MHz\"\n") + GetParam().object + "\n"));
  BuildEventTable();
  ExpectDiagnostics(GetParam().diagnostics);
}
const IoClockCase kIoClockCases[] = {{"Unused", "IO_0 output bit b;", "1:600@1:1"},
                                     {"ReadByAnSciBaudRate", "IO_8 sci baud(3) s;", ""}};
INSTANTIATE_TEST_SUITE_P(Pragma, IoClockTest, ::testing::ValuesIn(kIoClockCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IoChipModeTest, MultipleBaudRatesMustBeAllowedBeforeTheFirstCall) {
  ASSERT_TRUE(Compile("IO_8 input serial baud(1200) s;\nunsigned char buf[2];\n" +
                      Body("io_in(s, buf, 2);") + "#pragma enable_multiple_baud\n"));
  ExpectDiagnostics("2:230@6:9");
}

// Each allocation gives its own values: a later one leaves the records an earlier caller holds.
TEST_F(IoSequenceTest, AnEarlierAllocationKeepsItsRecords) {
  // The allocator is called directly below, so this small compile first brings the compiler's
  // state up without claiming any I/O resource.
  ASSERT_TRUE(Compile("int x;"));
  // The braces zero the fields that are not assigned below.
  IoRequest first{};
  first.model = 17; // period
  first.direction = IO_DIR_INPUT;
  first.pin = 5;
  first.muxDed = 1;
  // With 255 the low bits of the auxiliary byte come out as 0, while the second request's clock of
  // 3 appears there as 3.
  first.clock = 255;
  first.pinOption = kNoPin;
  first.baudCode = 0xffff;
  IoAllocation a = AllocateIoResources(first, nullptr);
  // A copy in which only pin and clock change, so any difference between the two results comes
  // from these. Two period inputs may share the timer/counter, so both allocations must succeed.
  IoRequest second = first;
  second.pin = 7;
  second.clock = 3;
  IoAllocation b = AllocateIoResources(second, nullptr);
  ASSERT_EQ(a.call.status, IO_OK);
  ASSERT_EQ(b.call.status, IO_OK);
  ASSERT_TRUE(a.hasAuxiliary && b.hasAuxiliary);
  // The first result is read only after the second allocation; done earlier, the check could not
  // notice a record shared between them.
  EXPECT_EQ(a.call.bytes[0], 1 << 6); // the input pin from IO_4 on, in the top bits
  EXPECT_EQ(a.auxiliary.bytes[0], (1 << 6) + 0);
  // IO_7 is the fourth pin counted from IO_4, so its index is 3 and the byte is 192 + 3 = 195,
  // against 64 for the first request.
  EXPECT_EQ(b.auxiliary.bytes[0], (3 << 6) + 3);
}

} // namespace
} // namespace modcomp_test
