// The network-object tables as the output writers read them: the functional blocks with the
// per-NV membership records, the CP list, the when-task lists and the self-identification data.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

class OutputText;
struct CpRecordNode;
struct FbSpecNode;
struct SymbolEntry;
struct TreeNode;
struct WhenNode;

// Where the rest lives (modcomp/codegen.h, CodegenState): nvTable, nvCount, msgTagTable,
// bindableTags, nonBindableTags, the blocks fbTable, fbCount and fbDeclarationCount, the
// per-NV membership records fbMembers (whose userLevel is the "#" of an NV's string; the
// blocks' declarations fill them, sema/fblocks.h, which also has FbSpecOf), the node string
// nodeSdString and the per-NV strings nvSdStrings. After BuildSelfDocStrings these hold the built
// texts: the node string with its
// "&3.4@..." head, each FB member's string with its "@fb|member" prefix, each configuration
// NV's string with its CP reference in front. NvSpecNode::changeableType is cleared by the
// event pass for an NV that lost its changeable mark.

constexpr int kSdTextSize = 1024; // a self-documentation text and its terminator

/// Placement of a CP record after the placement pass (CpRecordNode::appliesTo).
enum CpAppliesTo : uint32_t {
  CP_APPLIES_DEVICE = 3,
  CP_APPLIES_NV = 4,
  CP_APPLIES_NV_STATIC = 5,
  CP_APPLIES_NV_GLOBAL = 6,
  CP_APPLIES_FB = 7,
  CP_APPLIES_FB_STATIC = 8,
  CP_APPLIES_FB_GLOBAL = 9
};

/// One entry of the CP list, in list order.
struct CpListEntry {
  CpRecordNode* record;
  /// The record's documentation reference, layer memory; null for a configuration NV's record
  /// (its reference went into the NV's string) and for a record whose reference was merged
  /// into an earlier one's.
  char* reference;
};

/// When clauses of one kind, in source order, chained through their next fields (chip modes).
/// A clause's word holds its task's special-event code (low byte) and, for an ordinary task,
/// the task number (from bit 8).
struct WhenTaskList {
  WhenNode* head;
  WhenNode* tail;
  uint16_t count;
};

/// Special-event codes of a when task.
enum SpecialEventCode : uint8_t {
  SPECIAL_NONE = 0,
  SPECIAL_WINK = 1,
  SPECIAL_RESET = 2,
  SPECIAL_OFFLINE = 3,
  SPECIAL_ONLINE = 4
};

/// The clause that names a special event and the task body that handles it.
struct SpecialEventSlot {
  WhenNode* clause;
  TreeNode* task;
};

/// Where a byte of the self-identification data starts a record: in both styles, or only in the
/// assembly style (whose texts start one every 8 bytes, not 16).
constexpr uint8_t kSiRecordStart = 1;
constexpr uint8_t kSiAsmRecordStart = 2;

/// The self-identification structure, built once per compile (BuildSiData).
struct SiData {
  bool built;
  bool longForm;         // version byte 1
  uint16_t nvCount;      // the NVs it lists: declarations plus elements listed individually
  uint32_t length;       // bytes, also the value of the first two
  uint8_t* bytes;        // layer memory
  uint8_t* recordStarts; // per byte: kSiRecordStart, kSiAsmRecordStart or 0
};

/// The tables pass's part of CodegenState (CodegenState::tables).
struct NetObjectTables {
  bool implSpecificMembers; // some FB member is bound as implementation-specific

  // The CP list, in the order of BuildCpList: the entries, and the same records chained
  // through CpRecordNode::nextInList from head to tail.
  CpListEntry* cpList; // layer memory, cpListCount entries
  uint16_t cpListCount;
  uint16_t cpListCapacity;
  CpRecordNode* cpListHead;
  CpRecordNode* cpListTail;

  WhenTaskList priorityTasks;        // kind 98
  WhenTaskList plainTasks;           // kind 99
  SpecialEventSlot specialEvents[5]; // by SpecialEventCode; slot 0 unused

  SiData si;

  // Usage the built-in calls and the I/O declarations record for the event pass.
  bool pollWithoutArgument;      // poll() was called without an NV
  bool propagateWithoutArgument; // propagate() was called without an NV
  bool ioClockUsed;              // a declaration depends on the I/O clock
};

/// The FB index of a block's first element.
uint16_t FbFirstIndex(const SymbolEntry* block);
/// The NV indexes a CP record applies to: the marked NV indexes below `limit`, each once, in
/// ascending order, and *count the number of marks (an index marked twice counts twice, and so
/// does one at or past the limit).
void CollectCpNvs(const CpRecordNode* record, uint16_t* count, uint16_t limit,
                  std::vector<uint16_t>* indexes);
/// The documentation reference of a listed record, or null (see CpListEntry).
const char* CpReferenceOf(const CpRecordNode* record);
/// A tag's number in the interface files: a bindable tag's own, a non-bindable tag's after
/// all bindable ones.
uint16_t InterfaceTagNumber(const SymbolEntry* tag);
/// True when the NV at the index counts as polled in the interface data (SI flag 0x20).
bool IsPolledForInterface(uint16_t nvIndex);
/// Rewrites the FB references of an NV array element's string in place (`text` holds at least
/// kSdTextSize bytes); 0, or 1 when the result would not fit (the text is left unchanged).
int ExpandElementRefs(char* text, unsigned element);
/// The self-identification data, built on the first call of the compile.
const SiData* BuildSiData();
/// The elements after the first of each NV array that get descriptors of their own.
uint16_t CountSiArrayEntries();
/// The data in interface style: "SISD " records of upper-case hexadecimal bytes separated by
/// blanks, one record a line, without a line end after the last.
std::string FormatSiRecords(const SiData* data);
/// FormatSiRecords, appended to `out`.
void AppendSiRecords(OutputText& out, const SiData* data);
/// The data in the assembly style of the chip modes: "DATA.B" lines, the length counting the
/// alias lines that stand for the alias byte.
std::string FormatSiAssembly(const SiData* data);
/// The name of an NV element listed with its own descriptor: "_%d" with element + 1 in the
/// long form, "[%d]" with the element otherwise, appended to `name`.
void AppendElementSuffix(std::string* name, unsigned element, bool longForm);
