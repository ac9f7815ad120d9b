// The code-generator state: the device being compiled, its node configuration, its limits, the
// buffer encodings, the node's resources and the print routines of the assembly-style output.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include "modcomp/interface/tables.h"

struct SymbolEntry;

constexpr int kCodegenOptionCount = 19; // words of pragma codegen
constexpr int kBufferKinds = 6;         // buffer kinds, see BufferKind
constexpr int kMaxNvIndex = 4096;       // entries of the per-NV tables
constexpr int kMaxMsgTags = 4096;       // slots of the message-tag table
constexpr int kMaxFbIndex = 254;        // entries of the functional-block table
constexpr int kImageExtensionCount = 4; // system image extensions
constexpr uint8_t kNotGiven8 = 255;     // an 8-bit setting not given
constexpr uint16_t kNotGiven16 = 65535; // a 16-bit setting not given

/// Indices of the codegen option words, in the order of the pragma's keyword table.
enum CodegenOption {
  CG_NOSIOFAR = 0,
  CG_NOSHIFTOPT = 1,
  CG_NO16BITSTKFN = 2,
  CG_NOFASTCOMPARE = 3,
  CG_NOPTROPT = 4,
  CG_OPTIMIZATION_OFF = 5,
  CG_EXPAND_STMTS_ON = 6,
  CG_EXPAND_STMTS_3 = 7,
  CG_EXPERIMENTAL_COMPRESSION = 8,
  CG_NULL_STMTS_ON = 9,
  CG_READ_ONLY_CPS_IN_DATA = 10,
  CG_CP_TEMPLATE_IN_DATA = 11,
  CG_CP_VALUE_FILES_UNINIT = 12,
  CG_EXTERNAL_CP_TEMPLATE = 13,
  CG_CP_FAMILY_SPACE_OPT = 14,
  CG_NO_CP_TEMPLATE_COMPRESSION = 15,
  CG_CP_TEMPLATE_OFFCHIP = 16,
  CG_CP_VALUE_FILES_OFFCHIP = 17,
  CG_USE_I2C_VERSION_1 = 18
};

/// Buffer kinds, the index of the size and count codes.
enum BufferKind {
  BUF_APP_IN = 0,
  BUF_APP_OUT = 1,
  BUF_APP_OUT_PRIORITY = 2,
  BUF_NET_IN = 3,
  BUF_NET_OUT = 4,
  BUF_NET_OUT_PRIORITY = 5
};

/// System image extensions, the index of their words.
enum ImageExtension {
  EXT_PHASE = 0,
  EXT_INVERTED_PHASE = 1,
  EXT_NV_LENGTH_OVERRIDE = 2,
  EXT_FUTURE = 3
};

/// Bits of the node flags byte.
enum NodeFlag : uint8_t {
  NODE_DIRECT_MSG_RECEIVE = 0x08,
  NODE_SCHEDULER_RESET = 0x10, // cleared by pragma scheduler_reset
  NODE_EXPLICIT_ADDRESSING = 0x20,
  NODE_TWO_DOMAINS = 0x40, // cleared when the node has one domain
  NODE_NV_PROCESSING_OFF = 0x80
};

/// Bits of the NV update events a model uses; an event naming a whole NV array sets them
/// shifted into the high nibble (kArrayEventShift).
enum NvEventBit : uint8_t {
  NV_EVENT_FAILS = 0x01,
  NV_EVENT_SUCCEEDS = 0x02,
  NV_EVENT_COMPLETES = 0x04,
  NV_EVENT_OCCURS = 0x08
};
constexpr int kArrayEventShift = 4;

/// Bits of the message events a tag is used with (the tag's symbol flags).
enum MsgEventBit : uint8_t {
  MSG_EVENT_FAILS = 0x01,
  MSG_EVENT_SUCCEEDS = 0x02,
  MSG_EVENT_COMPLETES = 0x04
};

/// What one NV index implements of a functional block: written once per NV element by the
/// block's declaration (sema/fblocks.h), read by the output writers. A record whose
/// memberNumber is 0 belongs to no block.
struct FbMembership {
  uint16_t fbIndex;      // the FB index of the block element the NV element belongs to
  uint16_t memberNumber; // the profile's member number, or the implementation-specific number
  uint32_t userLevel;    // the member is of the profile's user-defined level or is
                         // implementation-specific (written "#" in the self-documentation)
  uint16_t memberNameId; // the member's name
};

/// The record of the device being compiled; InitCodegenState clears and sets it up.
struct CodegenState {
  // 1. Assembly output: the current assembly-style output file (the .ns file in chip modes,
  // borrowed by the .kxt writer for the self-identification record).
  FILE* asmFile;
  bool interfaceHexStyle; // AsmPrintHex pads single digits instead of leading letters

  // 2. Code-generation options: the words of pragma codegen in table order (kCodegenWords);
  // words 5 and 6 double as the optimizer-off and expand-statements switches of the options.
  int32_t nosiofar;
  int32_t noshiftopt;
  int32_t no16bitstkfn;
  int32_t nofastcompare;
  int32_t noptropt;
  int32_t optimizerOff;     // 5: optimization_off; also option optimization
  int32_t expandStatements; // 6: expand_stmts_on; also option expandstatements
  int32_t expandStatements3;
  int32_t experimentalCompression;
  int32_t nullStatementsOn; // 9: starts at 1
  int32_t readOnlyCpsInData;
  int32_t cpTemplateInData;
  int32_t cpValueFilesUninit;
  int32_t externalCpTemplate;
  int32_t cpFamilySpaceOptimization; // 14: also pragma optimization; read by the CP list pass
  int32_t noCpTemplateCompression;   // 15: likewise
  int32_t cpTemplateOffchip;
  int32_t cpValueFilesOffchip;
  int32_t useI2cVersion1;
  int32_t optimizationByOption;   // option optimization was given
  int32_t optimizationLevel;      // pragma optimization, 0 to 5
  int32_t optimizationPragmaSet;  // pragma optimization was given
  int32_t optimizerSwitches[3];   // level 0 or 2; level above 2; level above 4
  int32_t codegenOptimizationSet; // a codegen optimization keyword was used
  int32_t codegenWarned476;       // warning 476 was given for keyword 5 or 6

  // 3. Node option flags, 0 = off.
  int32_t debugKernel;
  int32_t eepromLocked;
  int32_t idempotentDuplicates;
  int32_t microInterface;
  int32_t multiTasking;
  int32_t multipleModuleInit; // default 1
  int32_t specialEepromData;
  int32_t selfIdInEeprom;
  int32_t selfIdInRam;
  int32_t transactionByAddress; // default 255 = not given
  int32_t unknownExtensionWarning;
  int32_t imageExtensions[kImageExtensionCount]; // ImageExtension
  int32_t featureWord;                           // pragma feature
  int32_t changeableTypeNv;                      // some NV has a changeable type
  int32_t nvLengthUsed;                          // "::nv_len" calls the length routine
  int32_t nvLengthUndeclared;                    // and error 492 said it is not declared
  int32_t eepromLockUsed;
  int32_t lowVoltageUsed;
  int32_t explicitAddressingOff; // default 1
  int32_t explicitAddressUsed;   // nv_in_addr was referenced
  int32_t bankIndexLock;         // while set pragma bank_index is refused
  int32_t messagesReceived;
  int32_t messagesSent;
  int32_t networkMessagesSent;
  int32_t runUnconfigured;
  int32_t routerRules;
  int32_t directMemoryFiles; // pragma enable_dmf
  int32_t disableSnvtSi;
  int32_t allBuffersOffchip;
  int32_t multipleBaud;
  int32_t ramTestOff;
  int32_t skipRamTestExceptPowerUp;
  int32_t readWriteProtect;
  int32_t allowDuplicateEvents;
  int32_t customMac;
  int32_t preemptSafeTask; // some when clause is preempt_safe
  int32_t deadlockInfinite;
  int32_t sdNvNames;       // pragma enable_sd_nv_names
  int32_t namesCompatible; // pragma names_compatible
  int32_t bankIndex;       // pragma bank_index
  int32_t bankIndexSet;
  uint16_t eepromBase;    // pragma set_eeprom_base; default 65535 = not given
  uint8_t ioClockCode;    // default 4 (10 MHz)
  int32_t ioClockFlag;    // default 1; cleared when pragma specify_io_clock gave the clock
  int32_t generatingInit; // the start-up code of initialised variables is being built
  int32_t bothClockEdges; // some option gave clockedge(+-)

  // 4. Counters.
  uint8_t bindableTags;
  uint16_t nonBindableTags;
  uint16_t nvCount;            // the next free NV index: every array element counts
  uint16_t nvDeclarationCount; // NV declarators that took indexes
  uint16_t fbCount;            // the next free FB index: every block element counts
  uint16_t fbDeclarationCount; // fblock declarations that took indexes
  uint16_t whenTaskCount;
  // 16 bits, not 8: a Tarvo device may have 4096 input elements, and the receive transactions
  // are computed from their difference.
  uint16_t inputNvElements;
  uint16_t inputConfigNvElements; // those declared config
  uint8_t largestNvSize;
  uint8_t largestOutputNvSize;
  uint8_t timerCount;
  uint8_t ioChangesCount; // I/O objects given an io_changes slot
  int32_t nvCountSet;     // pragma set_netvar_count

  // 5. Node configuration.
  uint8_t nodeFlags;         // default 0x53, NodeFlag
  uint8_t addressTableCount; // 255 = not given
  uint8_t domainCount;
  uint8_t receiveTransCount;
  uint8_t proxyRouteEntries;
  uint16_t aliasCount;               // 65535 = not given
  uint8_t bufferSize[kBufferKinds];  // size codes, 255 = not given
  uint8_t bufferCount[kBufferKinds]; // count codes, 255 = not given
  int32_t countGiven[kBufferKinds];  // count given by pragma
  int32_t sizeFixed[kBufferKinds];   // size fixed by pragma (final)
  int32_t countFixed[kBufferKinds];  // count fixed by pragma (final)
  uint8_t readOnlyDataVersion;

  // 6. Limits.
  uint16_t nvMaximum;
  uint16_t aliasMaximum;
  uint16_t fbMaximum;
  uint32_t codeSizeLimit; // 0 = none
  uint32_t codeSize;      // generated code size
  uint16_t msgTagCapacity;
  uint16_t bindableTagLimit;
  uint8_t addressTableSize; // default address-table size

  // 7. The network objects' tables, indexed by NV index unless said; the block table and the
  // event lists belong to the network-object tables pass.
  SymbolEntry* nvTable[kMaxNvIndex]; // the NV of each index; an array's elements share one
  int32_t polledByProgram[kMaxNvIndex];
  int32_t propagatedByProgram[kMaxNvIndex];
  /// The message tags: bindable ones from slot 0 up, non-bindable ones from the last slot of
  /// the mode's capacity down.
  SymbolEntry* msgTagTable[kMaxMsgTags];
  /// The functional block of each FB index; an array's elements share one symbol, which holds
  /// its FbSpec and first index (sema/fblocks.h).
  SymbolEntry* fbTable[kMaxFbIndex];
  FbMembership fbMembers[kMaxNvIndex]; // by NV index
  // What the when-clause events use, for the event pass and the node's resources.
  uint8_t nvUpdateEvents[kMaxNvIndex]; // NvEventBit per NV index
  uint8_t anyNvUpdateEvents;           // NvEventBit of the events that name no NV
  bool nvCompletionEventsUsed;         // nv_update_completes or nv_update_succeeds is used
  uint8_t untaggedMsgEvents;           // MsgEventBit of the events that name no tag
  NetObjectTables tables;              // blocks, membership, CP list, when tasks, SI data

  // 8. Identity and documentation (texts in layer memory).
  uint8_t programId[8];
  bool programIdSet;
  bool standardProgramId; // its first nibble is 8 or 9
  char* nodeSdString;
  char* guidelineVersion;
  char* nvSdStrings[kMaxNvIndex]; // each element's own copy of its NV's sd_string text
};

/// The codegen option words in the order of the keyword table.
extern int32_t CodegenState::*const kCodegenWords[kCodegenOptionCount];

/// Count codes 0-15 to buffer counts, and size codes 0-15 to sizes in bytes.
extern const uint16_t kBufferCountTable[16];
extern const uint16_t kBufferSizeTable[16];

/// Clears the record and sets the defaults and the limits of the current mode.
void InitCodegenState();
/// Sets the defaults and the limits of the current mode in a record that is cleared already.
void SetCodegenDefaults();
/// Settles the node's resources after the declaration and table passes.
void ComputeNodeResources();
/// The first code from `first` (below `limit`) whose value is at least `requested`; true when
/// the value at the result is not exactly the request.
bool FindCodeAtLeast(const uint16_t table[16], uint8_t* code, uint8_t first, uint8_t limit,
                     unsigned requested);
bool EncodeBufferCount(unsigned requested, uint8_t* code);
bool EncodePriorityBufferCount(unsigned requested, uint8_t* code);
bool EncodeBufferSize(unsigned requested, uint8_t* code);
/// The eight node-configuration bytes of the application image; warning 233 for small
/// application buffers.
void PackNodeConfigBytes(uint8_t out[8]);

// Print routines to the assembly output file; write errors are ignored.
void AsmPutc(int c);
void AsmPuts(const char* text);
void AsmPuts2(const char* first, const char* second);
void AsmPrintHex(unsigned value);
void AsmPutsHex(const char* text, unsigned value);
void AsmDataByte(unsigned value);
void AsmCommaHex(unsigned value);
void AsmPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void AsmPatchHexByte(long position, unsigned value);
void AsmPatchText(long position, const char* text);
/// The text AsmPrintHex writes, in the current style.
const char* FormatHex(unsigned value, char buffer[8]);
