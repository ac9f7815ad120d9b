// Configuration properties placed on their owners: the declaration of property families, the
// device, NV and block property lists, shared and per-element records and the CP indexes.
//
// What the declarations leave for the output writers, all in layer memory for the compile:
// - the families: every CpSpec declared by cp_family (or a bare cp), in declaration order,
//   from PropertyState::firstFamily through CpSpecNode::nextFamily; a family symbol (class 15)
//   holds its CpSpec as its type;
// - the device list: the records of device_properties, in order, from
//   PropertyState::firstDeviceProperty through TreeNode::next (appliesTo 3, ownerIndex 0);
// - an NV's list: NV symbol data.nv.properties through TreeNode::next, the listed records first,
//   then the per-element copies ordered by ownerIndex (appliesTo 4, 5 or 6); a block's list is
//   FbSpecNode::propertyList in the same form (appliesTo 7, 8 or 9);
// - every record that is not merged into another is chained to its CpSpec (firstRecord, then
//   nextInFamily) in attachment order; a family record holds its CP index (0x8000 + n) there,
//   a merged record (mergedFlag) the index of the record it shares (sharedWith), which lists its
//   sharers from firstSharer through their own firstSharer words;
// - a record with an error stays in its NV's or block's list, placed as far as it got; one that
//   names no property (kind 25) keeps appliesTo 0-2 as parsed, and one that AttachCpRecord
//   refused (421) is chained to no CpSpec. The device list keeps only the records it took.
#pragma once
#include <stdint.h>

#include "modcomp/sema/tree.h"

constexpr uint16_t kCpIndexBase = 0x8000; // CP indexes are this plus a running number
constexpr uint16_t kMaxCpNumber = 32767;  // the running number stays here (message 236)
constexpr uint16_t kMaxCpValueSize = 65500;

/// Placements after the placement steps (CpRecordNode::appliesTo).
enum CpOwnerPlacement : uint32_t {
  CP_ON_DEVICE = 3,
  CP_ON_NV = 4,
  CP_ON_NV_STATIC = 5,
  CP_ON_NV_GLOBAL = 6,
  CP_ON_BLOCK = 7,
  CP_ON_BLOCK_STATIC = 8,
  CP_ON_BLOCK_GLOBAL = 9
};

/// The property lists of one compile.
struct PropertyState {
  CpSpecNode* firstFamily;           // the families in declaration order
  CpSpecNode* lastFamily;            //
  CpRecordNode* firstDeviceProperty; // the device's records in order
  CpRecordNode* lastDeviceProperty;  //
  uint16_t cpNumber;                 // the running number of the last CP index given
  bool cpNumberExhausted;            // message 236 was reported
};

/// The declarator step of a property family (class 15, declared in the symbol): its array,
/// storage and initial value, and the agreement of a second declaration with the first
/// (errors 142, 145, 401, 472, 556, 557).
void DeclareCpFamily(SymbolEntry* symbol, DeclaratorNode* declarator, uint16_t memory);

/// Places the records of a device_properties list (taken over) on the device.
void ProcessDevicePropertyList(TreeNode* list);
/// Places the records of an NV's list (the chain, taken over) and stores them in the symbol.
void ProcessNvPropertyList(NvSpecNode* spec, SymbolEntry* nv, TreeNode* records);
/// Places the records of the block's fb_properties on the block, whose first FB index is
/// given; the block's profile has been looked up.
void ProcessFbPropertyList(FbSpecNode* spec, uint16_t firstFbIndex);

/// Gives a record that is not merged its CP index (families) and chains it to its CpSpec;
/// false after error 421 (a configuration-NV element used twice), which it leaves to the caller.
bool AttachCpRecord(CpRecordNode* record);
/// Copies `count` - 1 records of `record` for the owner's further elements into the chain at
/// *out, ordered by owner index; each copy owns copies of what the record owns.
void ExpandPerElement(TreeNode** out, CpRecordNode* record, uint16_t count, bool advance);
/// The profile default of a block's CP member for the record and the copies after it in its
/// list, when neither the record nor its declaration gave a value of its own.
void ApplyProfileDefault(CpRecordNode* record, const ProfileCpNode* member);
