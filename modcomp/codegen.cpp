// The code-generator state: defaults, the per-mode limits, the buffer encodings, the node's
// resources and the print routines of the assembly-style output.
#include "modcomp/codegen.h"

#include <stdarg.h>
#include <string.h>

#include "modcomp/stages.h"
#include "modcomp/state.h"

namespace {

/// Limits by deciding mode; the mode bits are tested in this order and N alone takes the last.
struct ModeLimits {
  uint32_t mode;
  uint16_t nvMaximum, aliasMaximum, fbMaximum;
  uint32_t codeSizeLimit;
  uint16_t msgTagCapacity, bindableTagLimit;
};
// SetCodegenDefaults takes the first row whose bit is set in the session mode, so a mode with both
// MODE_E and MODE_L gets the MODE_E limits. The row with mode 0 matches unconditionally and must
// stay last.
const ModeLimits kModeLimits[] = {{MODE_E, 32, 32, 254, 12288, 15, 15},
                                  {MODE_L, 4, 4, 4, 0, 15, 15},
                                  {MODE_S, 254, 127, 254, 0, 15, 15},
                                  {MODE_F, 4096, 4096, 254, 0, 4096, 254},
                                  {0, 254, 127, 254, 0, 15, 15}};

/// Codegen words that start at 255 (not given): 0-4 and 13-18.
bool StartsNotGiven(int word) {
  // Both tests rest on the numeric order of the CG_ constants, which is also the order of
  // kCodegenWords; a word inserted in between shifts which ones start as not given.
  return word <= CG_NOPTROPT || word >= CG_EXTERNAL_CP_TEMPLATE;
}

constexpr unsigned kExplicitAddressBytes = 11; // extra buffer bytes with explicit addressing
constexpr uint8_t kMaxReceiveTransactions = 16;
constexpr uint8_t kDefaultDomains = 2;
constexpr unsigned kAsmLineBuffer = 250; // AsmPrintf's buffer, terminator included

// A symbol that is declared but not referenced counts as absent here.
bool Referenced(const char* name, uint16_t symbolClass) {
  const SymbolEntry* symbol = LookupSymbol(name, symbolClass);
  return symbol && (symbol->classWord & SYM_REFERENCED);
}

void RaiseAtLeast(uint8_t* value, uint8_t minimum) {
  if (*value < minimum)
    *value = minimum;
}

void TakeProgramIdFromBaseName(CodegenState& cg) {
  memset(cg.programId, 0, sizeof cg.programId);
  const char* base = gState.names.baseName;
  for (size_t i = 0; i < sizeof cg.programId && base[i]; ++i)
    cg.programId[i] = static_cast<uint8_t>(base[i]);
  // With the top bit cleared, the high nibble is at most 7, so an ID taken from the name never
  // meets the 8-or-9 test in ComputeNodeResources.
  cg.programId[0] &= 0x7F;
}

// Has to run before the buffers are settled: the explicit-addressing flag set here adds 11 bytes
// to the application buffer sizes.
void NoteSystemRoutines(CodegenState& cg) {
  if (Referenced("nv_in_addr", SYM_VARIABLE)) {
    cg.nodeFlags |= NODE_EXPLICIT_ADDRESSING;
    cg.explicitAddressUsed = 1;
  } else {
    // Without nv_in_addr, any nonzero feature or extension word still sets the node flag, but
    // explicitAddressUsed stays as it was.
    bool extension = cg.featureWord != 0;
    for (int32_t word : cg.imageExtensions)
      extension = extension || word != 0;
    if (extension)
      cg.nodeFlags |= NODE_EXPLICIT_ADDRESSING;
  }
  if (Referenced("set_eeprom_lock", SYM_FUNCTION))
    cg.eepromLockUsed = 1;
  for (const char* name : {"cvdd_lvi_enable", "reset_stretch_disable", "set_lvi"})
    if (Referenced(name, SYM_FUNCTION))
      cg.lowVoltageUsed = 1;
  if (Referenced("read_only_data_2", SYM_VARIABLE))
    RaiseAtLeast(&cg.readOnlyDataVersion, 1);
  if (Referenced("read_only_data_3", SYM_VARIABLE))
    RaiseAtLeast(&cg.readOnlyDataVersion, 2);
  if (cg.directMemoryFiles || cg.nvCount > 62 || cg.aliasCount > 62)
    RaiseAtLeast(&cg.readOnlyDataVersion, 2);
}

// The two errors exclude each other: 456 is for an alias count that was not given, 339 for a count
// of zero in a model that references an alias routine. update_alias is looked up only if
// access_alias is not referenced.
void CheckAliases(const CodegenState& cg) {
  const SymbolEntry* routine = LookupSymbol("access_alias", SYM_FUNCTION);
  if (!routine || !(routine->classWord & SYM_REFERENCED))
    routine = LookupSymbol("update_alias", SYM_FUNCTION);
  if (!gState.names.plainC && cg.aliasCount == kNotGiven16 && !InInterfaceMode())
    ReportError(456, nullptr);
  else if (routine && (routine->classWord & SYM_REFERENCED) && cg.aliasCount == 0)
    ReportError(339, nullptr);
}

/// The buffer size each kind needs, from what the model uses.
unsigned RequiredBufferSize(const CodegenState& cg, int kind) {
  // For example, with explicit addressing, no messages and a largest variable of 31 bytes, the
  // input buffer starts at 22 + 11 = 33 and grows to 31 + 11 + 7 = 49, which encodes as code 10,
  // 50 bytes.
  unsigned a = (cg.nodeFlags & NODE_EXPLICIT_ADDRESSING) ? kExplicitAddressBytes : 0;
  unsigned size = 0;
  switch (kind) {
  case BUF_APP_IN:
    size = cg.messagesReceived ? 50 + a : 22 + a;
    if (!cg.messagesReceived && size < cg.largestNvSize + a + 7)
      size = cg.largestNvSize + a + 7;
    break;
  case BUF_APP_OUT:
    size = cg.messagesSent ? 50 + a : 20 + a;
    if (!cg.messagesSent && size < cg.largestOutputNvSize + a + 7)
      size = cg.largestOutputNvSize + a + 7;
    break;
  case BUF_APP_OUT_PRIORITY:
    // Takes over the size of the non-priority kind, which must therefore have the lower index and
    // be settled first. An unsettled 255 would be masked to 15 and read as 210 bytes.
    size = kBufferSizeTable[cg.bufferSize[BUF_APP_OUT] & 0x0F];
    break;
  case BUF_NET_IN:
    size = 66;
    break;
  case BUF_NET_OUT:
    size = cg.networkMessagesSent ? 61 : 42;
    // Variables of up to 20 bytes fit the basic 42; one of 21 bytes needs 43 and so moves up to
    // the 50-byte code.
    if (!cg.networkMessagesSent && size < cg.largestNvSize + 22u)
      size = cg.largestNvSize + 22u;
    break;
  case BUF_NET_OUT_PRIORITY:
    size = kBufferSizeTable[cg.bufferSize[BUF_NET_OUT] & 0x0F];
    break;
  }
  return size;
}

/// A code given by pragma and not fixed is only ever raised.
void RaiseCode(uint8_t* stored, uint8_t code) {
  // Not given is 255, above every real code, so it needs its own test; the comparison alone would
  // leave it in place.
  if (*stored == kNotGiven8 || *stored < code)
    *stored = code;
}

// Settles sizes first, then counts. An entry is left alone only if it is both given and fixed; one
// given but not fixed can still rise. The encoders' results are ignored because rounding up to the
// next table entry is acceptable here.
void SettleBuffers(CodegenState& cg) {
  for (int k = 0; k < kBufferKinds; ++k) {
    if (cg.bufferSize[k] != kNotGiven8 && cg.sizeFixed[k])
      continue;
    uint8_t code;
    EncodeBufferSize(RequiredBufferSize(cg, k), &code);
    RaiseCode(&cg.bufferSize[k], code);
  }
  for (int k = 0; k < kBufferKinds; ++k) {
    if (cg.bufferCount[k] != kNotGiven8 && cg.countFixed[k])
      continue;
    unsigned request = k == BUF_APP_IN && cg.debugKernel ? 3 : 2;
    // A code of 0 can only have been set explicitly: not given is 255, and the codes chosen below
    // start at 2.
    if (k == BUF_APP_OUT_PRIORITY && cg.bufferCount[BUF_NET_OUT_PRIORITY] == 0)
      ReportError(214, nullptr);
    if (k == BUF_NET_OUT_PRIORITY && cg.bufferCount[BUF_APP_OUT_PRIORITY] == 0 && !cg.routerRules)
      ReportError(214, nullptr);
    uint8_t code;
    EncodeBufferCount(request, &code);
    RaiseCode(&cg.bufferCount[k], code);
  }
  // Catches a fixed count that the loop skipped: code 3 means 2 buffers and is reported, while the
  // request for 3 made above yields code 4.
  if (cg.debugKernel && kBufferCountTable[cg.bufferCount[BUF_APP_IN] & 0x0F] < 3)
    ReportError(347, nullptr);
}

void SettleTransactionsAndTables(CodegenState& cg) {
  if (cg.receiveTransCount == kNotGiven8) {
    uint8_t count = (cg.nodeFlags & NODE_DIRECT_MSG_RECEIVE) ? 8 : 2;
    if (cg.debugKernel)
      RaiseAtLeast(&count, 3);
    // Configuration variables do not count. Nine input elements with three of them configuration
    // need 9 - 3 + 2 = 8 transactions; twenty others would need 22 and are capped at 16, the most
    // that PackNodeConfigBytes can fit in a nibble as count minus one.
    int needed = cg.inputNvElements - cg.inputConfigNvElements + 2;
    if (count < needed)
      count =
          static_cast<uint8_t>(needed < kMaxReceiveTransactions ? needed : kMaxReceiveTransactions);
    cg.receiveTransCount = count;
  }
  if (cg.addressTableCount == kNotGiven8)
    cg.addressTableCount = cg.addressTableSize;
  if (cg.domainCount == kNotGiven8)
    cg.domainCount = kDefaultDomains;
  if (cg.domainCount == 1)
    cg.nodeFlags &= static_cast<uint8_t>(~NODE_TWO_DOMAINS);
}

} // namespace

// Indexed by codegen option number, so the order must match the CG_ constants.
int32_t CodegenState::*const kCodegenWords[kCodegenOptionCount] = {
    &CodegenState::nosiofar,
    &CodegenState::noshiftopt,
    &CodegenState::no16bitstkfn,
    &CodegenState::nofastcompare,
    &CodegenState::noptropt,
    &CodegenState::optimizerOff,
    &CodegenState::expandStatements,
    &CodegenState::expandStatements3,
    &CodegenState::experimentalCompression,
    &CodegenState::nullStatementsOn,
    &CodegenState::readOnlyCpsInData,
    &CodegenState::cpTemplateInData,
    &CodegenState::cpValueFilesUninit,
    &CodegenState::externalCpTemplate,
    &CodegenState::cpFamilySpaceOptimization,
    &CodegenState::noCpTemplateCompression,
    &CodegenState::cpTemplateOffchip,
    &CodegenState::cpValueFilesOffchip,
    &CodegenState::useI2cVersion1};

// Both tables map a four-bit code to a value and must stay in ascending order, since
// FindCodeAtLeast stops at the first entry that is large enough.
const uint16_t kBufferCountTable[16] = {0, 0, 1, 2, 3, 5, 7, 11, 15, 23, 31, 47, 63, 95, 127, 191};
const uint16_t kBufferSizeTable[16] = {0,  0,  20, 21, 22, 24,  26,  30,
                                       34, 42, 50, 66, 82, 114, 146, 210};

void InitCodegenState() {
  memset(&gState.codegen, 0, sizeof gState.codegen); // also selects the assembly hex style
  SetCodegenDefaults();
}

// Reads the session mode and the plain C setting, so both must be in place before the call. Fields
// not assigned here keep their values; InitCodegenState clears them beforehand.
void SetCodegenDefaults() {
  CodegenState& cg = gState.codegen;
  for (int word = 0; word < kCodegenOptionCount; ++word)
    if (StartsNotGiven(word))
      cg.*kCodegenWords[word] = kNotGiven8;
  cg.nullStatementsOn = 1;
  cg.multipleModuleInit = 1;
  cg.transactionByAddress = kNotGiven8;
  cg.explicitAddressingOff = 1;
  cg.ioClockCode = 4;
  cg.ioClockFlag = 1;
  cg.eepromBase = kNotGiven16;
  cg.addressTableCount = kNotGiven8;
  cg.domainCount = kNotGiven8;
  cg.receiveTransCount = kNotGiven8;
  cg.proxyRouteEntries = kNotGiven8;
  cg.nodeFlags = 0x53;
  memset(cg.bufferSize, kNotGiven8, sizeof cg.bufferSize);
  memset(cg.bufferCount, kNotGiven8, sizeof cg.bufferCount);
  cg.aliasCount = kNotGiven16;
  cg.bankIndexLock = gState.names.plainC ? 0 : 1;
  cg.msgTagCapacity = 15;
  cg.bindableTagLimit = 15;
  cg.addressTableSize = 15;
  for (const ModeLimits& row : kModeLimits) {
    if (row.mode && !(gState.session.mode & row.mode))
      continue;
    cg.nvMaximum = row.nvMaximum;
    cg.aliasMaximum = row.aliasMaximum;
    cg.fbMaximum = row.fbMaximum;
    cg.codeSizeLimit = row.codeSizeLimit;
    cg.msgTagCapacity = row.msgTagCapacity;
    cg.bindableTagLimit = row.bindableTagLimit;
    break;
  }
}

// The order matters: the program ID must exist before its nibble is tested, and the node flags
// must be complete before buffers and transactions are derived from them. PackNodeConfigBytes
// relies on the settled values.
void ComputeNodeResources() {
  CodegenState& cg = gState.codegen;
  if (!cg.programIdSet)
    TakeProgramIdFromBaseName(cg);
  NoteSystemRoutines(cg);
  CheckAliases(cg);
  int nibble = cg.programId[0] >> 4;
  if (cg.changeableTypeNv && (nibble == 8 || nibble == 9) && !(cg.programId[5] & 0x80))
    ReportError(470, nullptr);
  SettleBuffers(cg);
  SettleTransactionsAndTables(cg);
}

// Finds the lowest code from first to limit whose entry covers the request, and returns true if
// that entry is not an exact match. A request for 4 buffers gives code 5, meaning 5 buffers, and
// true. The entry at limit is not compared, so larger requests end there too.
bool FindCodeAtLeast(const uint16_t table[16], uint8_t* code, uint8_t first, uint8_t limit,
                     unsigned requested) {
  uint8_t c = first;
  while (c < limit && table[c] < requested)
    ++c;
  *code = c;
  return table[c] != requested;
}

bool EncodeBufferCount(unsigned requested, uint8_t* code) {
  // Starting at code 2 means that a request for 0 yields one buffer and reports a mismatch.
  return FindCodeAtLeast(kBufferCountTable, code, 2, 15, requested);
}

bool EncodePriorityBufferCount(unsigned requested, uint8_t* code) {
  // Priority buffers may be absent, so the search starts at code 0; it ends at code 12, which is
  // 63 buffers.
  return FindCodeAtLeast(kBufferCountTable, code, 0, 12, requested);
}

bool EncodeBufferSize(unsigned requested, uint8_t* code) {
  return FindCodeAtLeast(kBufferSizeTable, code, 2, 15, requested);
}

void PackNodeConfigBytes(uint8_t out[8]) {
  const CodegenState& cg = gState.codegen;
  // The low part is not masked, so a value above 15 would carry into the high nibble.
  auto pack = [](unsigned high, unsigned low) { return static_cast<uint8_t>(high * 16 + low); };
  out[0] = cg.nodeFlags;
  out[1] = pack(cg.addressTableCount, cg.ioChangesCount);
  out[2] = pack(cg.timerCount, static_cast<uint8_t>(cg.receiveTransCount - 1));
  // Stored as count minus one so that 16 transactions fit in a nibble: 3 timers and 8 transactions
  // give 0x37.
  out[3] = pack(cg.bufferSize[BUF_APP_OUT], cg.bufferSize[BUF_APP_IN] & 0x0F);
  out[4] = pack(cg.bufferSize[BUF_NET_OUT], cg.bufferSize[BUF_NET_IN] & 0x0F);
  out[5] = pack(cg.bufferCount[BUF_NET_OUT_PRIORITY], cg.bufferCount[BUF_APP_OUT_PRIORITY]);
  out[6] = pack(cg.bufferCount[BUF_APP_OUT], cg.bufferCount[BUF_APP_IN]);
  out[7] = pack(cg.bufferCount[BUF_NET_OUT], cg.bufferCount[BUF_NET_IN]);
  bool explicitAddressing = (cg.nodeFlags & NODE_EXPLICIT_ADDRESSING) != 0;
  // Compares codes, not bytes: 8 is 34 bytes, 4 is 22 and 2 is 20. The sizes SettleBuffers
  // computes reach these codes, so after it the warning concerns fixed smaller ones.
  if (cg.bufferSize[BUF_APP_OUT] < (explicitAddressing ? 8 : 2) ||
      cg.bufferSize[BUF_APP_IN] < (explicitAddressing ? 8 : 4))
    ReportWarning(233, nullptr);
}

// ---- print routines

const char* FormatHex(unsigned value, char buffer[8]) {
  char digits[8];
  snprintf(digits, sizeof digits, "%X", value & 0xFFFF);
  // Interface style pads a single digit, so 0xA becomes 0A. Assembly style puts a zero before a
  // leading letter, so 0xFF becomes 0FF and the number starts with a digit.
  bool pad = gState.codegen.interfaceHexStyle ? digits[1] == 0 : digits[0] > '9';
  snprintf(buffer, 8, "%s%s", pad ? "0" : "", digits);
  return buffer;
}

void AsmPutc(int c) {
  // With no assembly file open, output is dropped, so callers need not test for one.
  if (FILE* fp = gState.codegen.asmFile)
    fputc(c, fp);
}

void AsmPuts(const char* text) {
  if (FILE* fp = gState.codegen.asmFile; fp && text)
    fputs(text, fp);
}

void AsmPuts2(const char* first, const char* second) {
  AsmPuts(first);
  AsmPuts(second);
}

void AsmPrintHex(unsigned value) {
  char buffer[8];
  AsmPuts(FormatHex(value, buffer));
}

void AsmPutsHex(const char* text, unsigned value) {
  AsmPuts(text);
  AsmPrintHex(value);
}

void AsmDataByte(unsigned value) {
  // The line break comes first, leaving the line open for AsmCommaHex to append more values.
  AsmPutsHex("\n\tDATA.B\t", value);
}

void AsmCommaHex(unsigned value) {
  AsmPutsHex(",", value);
}

void AsmPrintf(const char* format, ...) {
  char buffer[kAsmLineBuffer];
  va_list args;
  va_start(args, format);
  // Text beyond 249 characters is cut off.
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (buffer[0])
    AsmPuts(buffer);
}

// Overwrites characters already written and inserts nothing, so the text must be exactly as long
// as the placeholder at that position.
void AsmPatchText(long position, const char* text) {
  FILE* fp = gState.codegen.asmFile;
  if (!fp || !text)
    return;
  if (fseek(fp, position, SEEK_SET) == 0)
    fputs(text, fp);
  // Returns to the end even if the first seek failed, so that later output is appended.
  fseek(fp, 0, SEEK_END);
}

void AsmPatchHexByte(long position, unsigned value) {
  char digits[3];
  // Always two digits, unlike FormatHex, so the patch has a fixed width: 5 becomes 05 and 0x1A5
  // becomes A5.
  snprintf(digits, sizeof digits, "%02X", value & 0xFF);
  AsmPatchText(position, digits);
}
