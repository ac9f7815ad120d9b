// The code-generator state: defaults and per-mode limits, the buffer encodings, the node's
// resources with their checks, the node-configuration bytes and the print routines.
#include "modcomp/codegen.h"

#include <stdio.h>

#include "modcomp/tests/phase_fixture.h"
#include "modcomp/tests/reported.h"

namespace modcomp_test {
namespace {

// Drives the code generator through the global gState. A test puts a mode in place with Init,
// changes fields of gState.codegen or declares symbols, calls the routine under test, and compares
// the fields, packed bytes, text or reported messages it leaves. Init has to come before the
// fields are set, because it returns them to their defaults. It does not touch the symbol table,
// so a loop whose cases declare names calls FreshScopes between them.
class CodegenTest : public PhaseTest {
protected:
  // A test that never calls Init runs with the MODE_F defaults set here.
  void SetUp() override {
    PhaseTest::SetUp();
    FreshScopes();
    Init(MODE_F);
  }
  /// An empty symbol table with the model's file scope open.
  void FreshScopes() {
    // The old scopes go first, so that a name marked as referenced by an earlier case is not found
    // by the next.
    FreeAllScopes();
    OpenFileScope();
    PushScope(nullptr);
  }
  // The mode is stored before the call because InitCodegenState chooses the limits from it.
  void Init(uint32_t mode) {
    gState.session.mode = mode;
    InitCodegenState();
  }
  // Both steps are needed: ComputeNodeResources does not count a name that is declared without
  // SYM_REFERENCED. The bit is added to the class word, so what DeclareSymbol put there stays.
  void Reference(const char* name, uint16_t symbolClass) {
    DeclareSymbol(nullptr, InternName(name), symbolClass)->classWord |= SYM_REFERENCED;
  }
  // Returns the whole output from its first byte and leaves the stream at its end. C asks for a
  // flush or a positioning call between writing and reading one stream.
  std::string ReadAsm() {
    fflush(asmFile);
    rewind(asmFile);
    std::string text;
    // An int keeps EOF apart from a byte of 0xFF.
    for (int c; (c = fgetc(asmFile)) != EOF;)
      text += static_cast<char>(c);
    return text;
  }
  void TearDown() override {
    // Null in a test that opens no output.
    if (asmFile)
      fclose(asmFile);
    PhaseTest::TearDown();
  }
  // Owned by the fixture and closed in TearDown; gState.codegen.asmFile only borrows it.
  FILE* asmFile = nullptr;
};

TEST_F(CodegenTest, TakesTheLimitsOfTheDecidingMode) {
  struct Case {
    uint32_t mode;
    uint16_t nv, alias, fb;
    uint32_t codeSize;
    uint16_t tags, bindable;
  };
  // The last four rows set two mode bits and must repeat the row of the one that decides: E over
  // F, L over S, S over F, and F over N. For example MODE_N | MODE_F gives 4096 network variables
  // as F does, not the 254 of N.
  const Case cases[] = {
      {MODE_E, 32, 32, 254, 12288, 15, 15},
      {MODE_L, 4, 4, 4, 0, 15, 15},
      {MODE_S, 254, 127, 254, 0, 15, 15},
      {MODE_F, 4096, 4096, 254, 0, 4096, 254},
      {MODE_N, 254, 127, 254, 0, 15, 15},
      {MODE_E | MODE_F, 32, 32, 254, 12288, 15, 15},
      {MODE_L | MODE_S, 4, 4, 4, 0, 15, 15},
      {MODE_S | MODE_F, 254, 127, 254, 0, 15, 15},
      {MODE_N | MODE_F, 4096, 4096, 254, 0, 4096, 254},
  };
  for (const Case& c : cases) {
    Init(c.mode);
    const CodegenState& cg = gState.codegen;
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    EXPECT_EQ(cg.nvMaximum, c.nv);
    EXPECT_EQ(cg.aliasMaximum, c.alias);
    EXPECT_EQ(cg.fbMaximum, c.fb);
    EXPECT_EQ(cg.codeSizeLimit, c.codeSize);
    EXPECT_EQ(cg.msgTagCapacity, c.tags);
    EXPECT_EQ(cg.bindableTagLimit, c.bindable);
    // The same in each mode, so it has no column in the table.
    EXPECT_EQ(cg.addressTableSize, 15);
  }
}

TEST_F(CodegenTest, StartsFromTheDefaults) {
  CodegenState& cg = gState.codegen;
  // Two fields are made dirty, one of them far into an array, to show that Init clears old values
  // and does not merely rely on a zeroed start.
  cg.eepromLocked = 1;
  cg.polledByProgram[4095] = 1;
  Init(MODE_N);
  for (int word = 0; word < kCodegenOptionCount; ++word) {
    // The ranges are tested first: words 0 to 4 and from 13 up start at 255. A word from 5 to 12
    // starts at 0, or at 1 if it is CG_NULL_STMTS_ON.
    int32_t expected = (word <= 4 || word >= 13) ? 255 : word == CG_NULL_STMTS_ON ? 1 : 0;
    EXPECT_EQ(cg.*kCodegenWords[word], expected) << "codegen word " << word;
  }
  // Addresses are compared because many words start with equal values, so an entry naming the
  // wrong field could pass the loop above.
  EXPECT_EQ(&(cg.*kCodegenWords[CG_OPTIMIZATION_OFF]), &cg.optimizerOff);
  EXPECT_EQ(&(cg.*kCodegenWords[CG_EXPAND_STMTS_ON]), &cg.expandStatements);
  EXPECT_EQ(cg.eepromLocked, 0);
  EXPECT_EQ(cg.polledByProgram[4095], 0);
  EXPECT_EQ(cg.nodeFlags, 0x53);
  EXPECT_EQ(cg.multipleModuleInit, 1);
  EXPECT_EQ(cg.transactionByAddress, 255);
  EXPECT_EQ(cg.explicitAddressingOff, 1);
  EXPECT_EQ(cg.ioClockCode, 4);
  // 65535 here and 255 in the byte fields mean that no value was given, since 0 is a count a model
  // may ask for. ComputeNodeResources later replaces the 255 of the table, domain and transaction
  // counts.
  EXPECT_EQ(cg.aliasCount, 65535);
  for (uint8_t value :
       {cg.addressTableCount, cg.domainCount, cg.receiveTransCount, cg.proxyRouteEntries})
    EXPECT_EQ(value, 255);
  for (int k = 0; k < kBufferKinds; ++k) {
    EXPECT_EQ(cg.bufferSize[k], 255) << k;
    EXPECT_EQ(cg.bufferCount[k], 255) << k;
  }
  EXPECT_EQ(cg.bankIndexLock, 1);
  // Set before Init, which reads it to choose the bank index lock.
  gState.names.plainC = true;
  Init(MODE_N);
  EXPECT_EQ(cg.bankIndexLock, 0);
}

// An encoder writes the smallest code whose value holds the request and returns true when that
// value is not the one asked for.
TEST_F(CodegenTest, EncodesBufferCountsAndSizes) {
  using Encoder = bool (*)(unsigned, uint8_t*);
  struct Case {
    Encoder encode;
    const char* name;
    unsigned request;
    uint8_t code;
    bool rounded;
  };
  // Size 34 is exactly code 8, while 35 goes up to code 9, which is 42 bytes, and counts as
  // rounded. A count of 200 is above 191, the largest, so it gets code 15 and true: a rounded
  // result can also be less than the request. Priority counts have a code 0 for no buffers, where
  // an ordinary count of 0 becomes code 2, one buffer.
  const Case cases[] = {
      {EncodeBufferCount, "count", 2, 3, false},
      {EncodeBufferCount, "count", 4, 5, true},
      {EncodeBufferCount, "count", 0, 2, true}, // the codes start at 2
      {EncodeBufferCount, "count", 1, 2, false},
      {EncodeBufferCount, "count", 127, 14, false},
      {EncodeBufferCount, "count", 128, 15, true},
      {EncodeBufferCount, "count", 191, 15, false},
      {EncodeBufferCount, "count", 200, 15, true},
      {EncodePriorityBufferCount, "priority", 0, 0, false},
      {EncodePriorityBufferCount, "priority", 47, 11, false},
      {EncodePriorityBufferCount, "priority", 48, 12, true},
      {EncodePriorityBufferCount, "priority", 63, 12, false},
      {EncodeBufferSize, "size", 34, 8, false},
      {EncodeBufferSize, "size", 35, 9, true},
      {EncodeBufferSize, "size", 20, 2, false},
      {EncodeBufferSize, "size", 146, 14, false},
      {EncodeBufferSize, "size", 147, 15, true},
      {EncodeBufferSize, "size", 210, 15, false},
  };
  for (const Case& c : cases) {
    // No case expects 99, so an encoder that leaves the code unwritten fails.
    uint8_t code = 99;
    bool rounded = c.encode(c.request, &code);
    EXPECT_EQ(code, c.code) << c.name << " " << c.request;
    EXPECT_EQ(rounded, c.rounded) << c.name << " " << c.request;
  }
}

TEST_F(CodegenTest, TakesTheProgramIdFromTheBaseName) {
  struct Case {
    const char* baseName;
    uint8_t id[8];
  };
  // The ID is eight bytes, cut or filled with zeros: "thermostat" loses its last two letters and
  // "abc" gains five zero bytes.
  const Case cases[] = {
      {"thermostat", {'t', 'h', 'e', 'r', 'm', 'o', 's', 't'}},
      {"abc", {'a', 'b', 'c', 0, 0, 0, 0, 0}},
      {"\xC1xyz", {0x41, 'x', 'y', 'z', 0, 0, 0, 0}}, // bit 7 of the first byte cleared
  };
  for (const Case& c : cases) {
    Init(MODE_F);
    strcpy(gState.names.baseName, c.baseName);
    ComputeNodeResources();
    // Compared as bytes, because an ID of eight letters has no terminating null.
    EXPECT_EQ(memcmp(gState.codegen.programId, c.id, 8), 0) << c.baseName;
  }
  // A program ID given by option or pragma stays.
  Init(MODE_F);
  const uint8_t given[8] = {0x80, 1, 2, 3, 4, 5, 6, 7};
  memcpy(gState.codegen.programId, given, 8);
  // Without this flag ComputeNodeResources would write the base name over the bytes just copied.
  gState.codegen.programIdSet = true;
  ComputeNodeResources();
  EXPECT_EQ(memcmp(gState.codegen.programId, given, 8), 0);
}

TEST_F(CodegenTest, SettlesTransactionsTablesAndDomains) {
  struct Case {
    uint8_t inputs, configInputs;
    int debugKernel;
    uint8_t directReceive; // node flag 0x08
    uint8_t receiveTrans;
  };
  // The transaction counts agree with two plus one for each input that is not a configuration
  // input: 3 - 1 + 2 = 4 and 8 + 2 = 10. 20 + 2 is cut to 16. The debug kernel adds one, 0 + 2 + 1
  // = 3, and direct receive raises a smaller result to 8.
  const Case cases[] = {
      {3, 1, 0, 0, 4}, {20, 0, 0, 0, 16}, {0, 0, 0, 0, 2},
      {0, 0, 1, 0, 3}, {0, 0, 0, 1, 8},   {8, 0, 0, 1, 10},
  };
  for (const Case& c : cases) {
    Init(MODE_F);
    CodegenState& cg = gState.codegen;
    cg.inputNvElements = c.inputs;
    cg.inputConfigNvElements = c.configInputs;
    cg.debugKernel = c.debugKernel;
    if (c.directReceive)
      cg.nodeFlags |= NODE_DIRECT_MSG_RECEIVE;
    // The computation reads the node flags as well as writing them, so direct receive is set
    // before it.
    ComputeNodeResources();
    EXPECT_EQ(cg.receiveTransCount, c.receiveTrans) << int(c.inputs) << " inputs";
    EXPECT_EQ(cg.addressTableCount, 15);
    EXPECT_EQ(cg.domainCount, 2);
    EXPECT_EQ(cg.nodeFlags & NODE_TWO_DOMAINS, NODE_TWO_DOMAINS);
  }
  // Given values stay; one domain clears the two-domain flag.
  Init(MODE_F);
  CodegenState& cg = gState.codegen;
  cg.receiveTransCount = 5;
  cg.addressTableCount = 3;
  cg.domainCount = 1;
  // 30 inputs would give 16 transactions if the count of 5 were not kept.
  cg.inputNvElements = 30;
  ComputeNodeResources();
  EXPECT_EQ(cg.receiveTransCount, 5);
  EXPECT_EQ(cg.addressTableCount, 3);
  EXPECT_EQ(cg.nodeFlags & NODE_TWO_DOMAINS, 0);
}

TEST_F(CodegenTest, SizesTheBuffersFromWhatTheModelUses) {
  struct Case {
    const char* title;
    uint8_t largestNv, largestOutputNv;
    bool explicitAddressing, messages;
    uint8_t sizes[kBufferKinds]; // codes after the computation
  };
  // The notes on the rows give the bytes needed, the buffer size that holds them and, in brackets,
  // its code. The sizes stand in the order of the buffer kinds.
  const Case cases[] = {
      // 22 -> 22 (4), 20 -> 20 (2), as app out, 66 (11), 42 (9), as net out
      {"defaults", 0, 0, false, false, {4, 2, 2, 11, 9, 9}},
      // 31 + 7 = 38 -> 42 (9); 20 + 7 = 27 -> 30 (7); 31 + 22 = 53 -> 66 (11)
      {"large network variables", 31, 20, false, false, {9, 7, 7, 11, 11, 11}},
      // 22 + 11 = 33 -> 34 (8); 20 + 11 = 31 -> 34 (8)
      {"explicit addressing", 0, 0, true, false, {8, 8, 8, 11, 9, 9}},
      // 50 each side, 61 -> 66 on the network side
      {"messages", 0, 0, false, true, {10, 10, 10, 11, 11, 11}},
  };
  for (const Case& c : cases) {
    Init(MODE_F);
    CodegenState& cg = gState.codegen;
    cg.largestNvSize = c.largestNv;
    cg.largestOutputNvSize = c.largestOutputNv;
    if (c.explicitAddressing)
      Reference("nv_in_addr", SYM_VARIABLE);
    cg.messagesReceived = cg.messagesSent = cg.networkMessagesSent = c.messages;
    ComputeNodeResources();
    for (int k = 0; k < kBufferKinds; ++k)
      EXPECT_EQ(cg.bufferSize[k], c.sizes[k]) << c.title << ", kind " << k;
    for (int k = 0; k < kBufferKinds; ++k)
      EXPECT_EQ(cg.bufferCount[k], 3) << c.title << ", kind " << k; // two buffers
    EXPECT_TRUE(ReportedMessages().empty()) << c.title;
    // Without this the reference to nv_in_addr would live on and add explicit addressing to the
    // row for messages.
    FreshScopes();
  }
}

TEST_F(CodegenTest, RaisesPragmaCodesUnlessFixed) {
  struct Case {
    uint8_t given;
    bool fixed;
    uint8_t result;
  };
  // The application input buffer needs code 4 (22 bytes).
  const Case cases[] = {{255, false, 4}, {2, false, 4}, {10, false, 10}, {2, true, 2}};
  // 255 takes the computed code, 2 is raised to it, and 10 is already enough and stays. Once
  // fixed, 2 stays although it is too small.
  for (const Case& c : cases) {
    Init(MODE_F);
    CodegenState& cg = gState.codegen;
    cg.bufferSize[BUF_APP_IN] = c.given;
    cg.sizeFixed[BUF_APP_IN] = c.fixed;
    cg.bufferCount[BUF_APP_IN] = c.given;
    cg.countFixed[BUF_APP_IN] = c.fixed;
    ComputeNodeResources();
    EXPECT_EQ(cg.bufferSize[BUF_APP_IN], c.result) << int(c.given) << " fixed " << c.fixed;
    // The count needs only code 3, two buffers, so an unfixed 2 rises to 3 here while the size
    // rises to 4.
    EXPECT_EQ(cg.bufferCount[BUF_APP_IN], c.fixed ? c.given : c.given == 10 ? 10 : 3);
  }
}

TEST_F(CodegenTest, ReportsResourceConflicts) {
  struct Case {
    const char* title;
    uint32_t mode;
    // Runs after Init, so it changes a fresh state. The lambdas capture nothing and therefore
    // convert to a plain function pointer.
    void (*arrange)(CodegenState& cg);
    std::vector<Reported> messages;
  };
  const Case cases[] = {
      {"no alias count in a chip mode", MODE_N, [](CodegenState&) {}, {{456, 'E'}}},
      {"no alias count in an interface mode", MODE_F, [](CodegenState&) {}, {}},
      {"alias routines with no aliases",
       MODE_F,
       [](CodegenState& cg) {
         cg.aliasCount = 0;
         DeclareSymbol(nullptr, InternName("update_alias"), SYM_FUNCTION)->classWord |=
             SYM_REFERENCED;
       },
       {{339, 'E'}}},
      {"alias routines declared but not used",
       MODE_F,
       [](CodegenState& cg) {
         cg.aliasCount = 0;
         DeclareSymbol(nullptr, InternName("access_alias"), SYM_FUNCTION);
       },
       {}},
      {"changeable type with a standard program ID",
       MODE_F,
       [](CodegenState& cg) {
         // Byte 5 of the ID is left at 0 here; the next case sets its bit 7 and expects no
         // message.
         cg.changeableTypeNv = 1;
         cg.programIdSet = true;
         cg.programId[0] = 0x90;
       },
       {{470, 'E'}}},
      {"changeable type, standard ID with bit 7 of byte 5",
       MODE_F,
       [](CodegenState& cg) {
         cg.changeableTypeNv = 1;
         cg.programIdSet = true;
         cg.programId[0] = 0x80;
         cg.programId[5] = 0x80;
       },
       {}},
      {"priority count 0 against the other side",
       MODE_F,
       [](CodegenState& cg) { cg.bufferCount[BUF_NET_OUT_PRIORITY] = 0; },
       {{214, 'E'}}},
      {"application priority count 0",
       MODE_F,
       [](CodegenState& cg) {
         cg.bufferCount[BUF_APP_OUT_PRIORITY] = 0;
         cg.countFixed[BUF_APP_OUT_PRIORITY] = 1;
       },
       {{214, 'E'}}},
      {"application priority count 0 under router rules",
       MODE_F,
       [](CodegenState& cg) {
         cg.bufferCount[BUF_APP_OUT_PRIORITY] = 0;
         cg.countFixed[BUF_APP_OUT_PRIORITY] = 1;
         cg.routerRules = 1;
       },
       {}},
      {"debug kernel with two input buffers",
       MODE_F,
       [](CodegenState& cg) {
         cg.debugKernel = 1;
         // Code 3 stands for two buffers, and the fixed flag keeps the computation from changing
         // it.
         cg.bufferCount[BUF_APP_IN] = 3;
         cg.countFixed[BUF_APP_IN] = 1;
       },
       {{347, 'E'}}},
  };
  for (const Case& c : cases) {
    Init(c.mode);
    // Set before arrange, so that a case's own alias count of 0 replaces it. The MODE_N case has
    // to go without a count to be given error 456.
    gState.codegen.aliasCount = 5;
    if (c.mode == MODE_N)
      gState.codegen.aliasCount = kNotGiven16;
    c.arrange(gState.codegen);
    // Cleared after arrange, so that the comparison sees just what ComputeNodeResources reports.
    CapturedPieces().clear();
    ResetErrorPosition();
    ComputeNodeResources();
    EXPECT_EQ(ReportedMessages(), c.messages) << c.title << ": " << Describe(ReportedMessages());
    // Drops update_alias, whose reference would otherwise count in the cases that follow.
    FreshScopes();
  }
}

TEST_F(CodegenTest, NotesTheSystemRoutinesTheModelUses) {
  Init(MODE_F);
  gState.codegen.aliasCount = 100;
  Reference("set_eeprom_lock", SYM_FUNCTION);
  Reference("set_lvi", SYM_FUNCTION);
  Reference("read_only_data_2", SYM_VARIABLE);
  ComputeNodeResources();
  const CodegenState& cg = gState.codegen;
  EXPECT_EQ(cg.eepromLockUsed, 1);
  EXPECT_EQ(cg.lowVoltageUsed, 1);
  EXPECT_EQ(cg.readOnlyDataVersion, 2); // the alias count is above 62
  EXPECT_EQ(cg.nodeFlags & NODE_EXPLICIT_ADDRESSING, 0);
  EXPECT_EQ(cg.explicitAddressUsed, 0);

  // The three names are still referenced, as Init leaves the symbols alone. Only the alias count
  // differs, 10 in place of 100, and that brings the version down to 1.
  Init(MODE_F);
  gState.codegen.aliasCount = 10;
  ComputeNodeResources();
  EXPECT_EQ(gState.codegen.readOnlyDataVersion, 1); // read_only_data_2 alone
  EXPECT_EQ(gState.codegen.eepromLockUsed, 1);
}

TEST_F(CodegenTest, PacksTheNodeConfigurationBytes) {
  Init(MODE_N);
  CodegenState& cg = gState.codegen;
  cg.nodeFlags = 0x73;
  cg.ioChangesCount = 2;
  cg.addressTableCount = 15;
  cg.receiveTransCount = 4;
  cg.timerCount = 3;
  const uint8_t sizes[kBufferKinds] = {9, 8, 8, 11, 9, 9};
  // Six different values, so that two counts packed in each other's place would show.
  const uint8_t counts[kBufferKinds] = {3, 4, 2, 5, 6, 1};
  memcpy(cg.bufferSize, sizes, sizeof sizes);
  memcpy(cg.bufferCount, counts, sizeof counts);
  uint8_t bytes[8];
  PackNodeConfigBytes(bytes);
  // After the flags, each byte holds two values of four bits. 0xF2 is 15 addresses and 2 I/O
  // changes. In 0x33 the 4 receive transactions are stored less one, beside the 3 timers. 0x89 and
  // 0x9B hold buffer sizes, the latter 9 over 11. The counts follow by kind: 0x12 has kinds 5 and
  // 2, 0x43 kinds 1 and 0, 0x65 kinds 4 and 3.
  const uint8_t expected[8] = {0x73, 0xF2, 0x33, 0x89, 0x9B, 0x12, 0x43, 0x65};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
  EXPECT_TRUE(ReportedMessages().empty());

  struct Case {
    bool explicitAddressing;
    uint8_t appIn, appOut;
    bool warned;
  };
  // With explicit addressing both application buffers need at least code 8; without it the input
  // needs 4 and the output 2. One code less on either side gives the warning, and equality does
  // not.
  const Case cases[] = {{true, 8, 8, false},  {true, 7, 8, true},  {true, 8, 7, true},
                        {false, 4, 2, false}, {false, 3, 2, true}, {false, 4, 1, true}};
  for (const Case& c : cases) {
    CapturedPieces().clear();
    // The two values differ in bit 0x20 alone, the explicit addressing flag.
    cg.nodeFlags = c.explicitAddressing ? 0x73 : 0x53;
    cg.bufferSize[BUF_APP_IN] = c.appIn;
    cg.bufferSize[BUF_APP_OUT] = c.appOut;
    PackNodeConfigBytes(bytes);
    EXPECT_EQ(ReportedMessages(), (c.warned ? Messages{{233, 'W'}} : Messages{}))
        << c.explicitAddressing << " " << int(c.appIn) << " " << int(c.appOut);
  }
}

TEST_F(CodegenTest, PrintsHexInTheOutputStyle) {
  struct Case {
    bool interfaceStyle;
    unsigned value;
    const char* text;
  };
  // The assembler style puts a 0 before a leading letter, so that the number does not read as a
  // name, and keeps the low 16 bits: 0x1ABCD becomes 0ABCD. The interface style pads to two digits
  // and adds nothing before a letter.
  const Case cases[] = {{false, 0xFF, "0FF"},      {false, 0x1F, "1F"}, {false, 5, "5"},
                        {false, 0x1ABCD, "0ABCD"}, {true, 5, "05"},     {true, 0xA, "0A"},
                        {true, 0xFF, "FF"},        {true, 0x123, "123"}};
  for (const Case& c : cases) {
    gState.codegen.interfaceHexStyle = c.interfaceStyle;
    char buffer[8];
    EXPECT_STREQ(FormatHex(c.value, buffer), c.text) << c.value;
  }
}

TEST_F(CodegenTest, WritesAndPatchesTheAssemblyOutput) {
  asmFile = tmpfile();
  ASSERT_NE(asmFile, nullptr);
  gState.codegen.asmFile = asmFile;
  AsmPuts2("\tAPEXP\t", "main");
  // Leaves the line open, so that AsmCommaHex can add a further value to it; the newline is
  // written separately.
  AsmDataByte(0xAB);
  AsmCommaHex(7);
  AsmPutc('\n');
  // The offset where the next line begins, kept for the patch.
  long placeholder = ftell(asmFile);
  AsmPrintf("\tDATA.B\t%s\n", "00");
  AsmPrintf("%s", ""); // nothing
  AsmPutsHex("end ", 0x10);
  // The tab, the six characters of DATA.B and the second tab make 8, so the patch lands on the 00.
  // It must then return to the end of the file, or the "!" would be written over the following
  // text.
  AsmPatchHexByte(placeholder + 8, 0x3C);
  AsmPuts("!");
  EXPECT_EQ(ReadAsm(), "\tAPEXP\tmain\n\tDATA.B\t0AB,7\n\tDATA.B\t3C\nend 10!");
  fseek(asmFile, 0, SEEK_END);
  // Replaces the first tab and inserts nothing, so the rest of the text keeps its place.
  AsmPatchText(0, "#");
  AsmPuts("?");
  EXPECT_EQ(ReadAsm(), "#APEXP\tmain\n\tDATA.B\t0AB,7\n\tDATA.B\t3C\nend 10!?");

  // Also stops gState from pointing at the file that TearDown closes.
  gState.codegen.asmFile = nullptr; // no output file: nothing happens
  AsmPuts("lost");
  AsmPatchHexByte(0, 1);
}

} // namespace
} // namespace modcomp_test
