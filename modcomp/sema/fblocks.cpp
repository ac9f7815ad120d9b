// Functional blocks: the FbSpec and its parts, checked as they are parsed, and the whole block
// declared against its profile when its declaration ends.
#include "modcomp/sema/fblocks.h"

#include "modcomp/sema/attributes.h"
#include "modcomp/sema/network_variables.h"
#include "modcomp/sema/properties.h"
#include "modcomp/sema/property_lists.h"
#include "modcomp/sema/string_pool.h"
#include "modcomp/sema/symbols.h"
#include "modcomp/sema/types.h"
#include "modcomp/sema/typing.h"
#include "modcomp/state.h"

namespace {

// Upper bound that MakeFbImplSpecific enforces. The lower bound is 1, because a zero number in a
// binding marks an ordinary profile member in BindMember.
constexpr uint16_t kMaxImplSpecific = 4095;

// The setters below take a plain TypeNode and go through this check, so a null node or one of
// another kind is handed back unchanged, while the trees passed along with it are still freed.
FbSpecNode* AsBlock(TypeNode* node) {
  return node && node->kind == NK_FB_SPEC ? static_cast<FbSpecNode*>(node) : nullptr;
}

/// The joined text of a literal; null for anything else.
char* LiteralText(TreeNode* literal, uint16_t* length) {
  *length = 0;
  // The length is already 0 here, so a caller that ignores the null result still reads a defined
  // value. Otherwise the joined text belongs to the caller, who frees it or stores it in the
  // block.
  if (!literal || literal->kind != NK_STRING)
    return nullptr;
  return JoinStringParts(static_cast<StringLiteralNode*>(literal), length);
}

// Takes an unsigned char so that bytes from 128 up pass the lower bound; as a negative signed char
// they would fail it.
bool IsExternalNameCharacter(unsigned char c) {
  return c >= 32 && c != 127 && c != '[' && c != ']' && c != ',' && c != ';';
}

/// An implementation-specific member number, read by its value class; 0 when the class gives
/// none.
uint16_t MemberNumber(const TreeNode* constant) {
  uint16_t value = ConstantValueOf(constant);
  // The sign test depends on the width of the class: 200 as a signed byte is negative and gives 0,
  // while 200 as an unsigned byte stays 200. The 0 then falls below the minimum in
  // MakeFbImplSpecific and is refused there.
  switch (ClassOf(constant)) {
  case VC_ZERO_ONE:
  case VC_S8:
    return value < 128 ? value : 0;
  case VC_U8:
    return value & 0xFF;
  case VC_S16:
    return value & 0x8000 ? 0 : value;
  case VC_U16:
    return value;
  default:
    return 0;
  }
}

/// The element count of an array size; 0 after an error.
uint16_t BlockCount(TreeNode* size) {
  if (!RequireConstant(size))
    return 0;
  uint16_t value = ConstantValueOf(size);
  uint8_t c = ClassOf(size);
  // The sign bit counts only for the signed classes: 0x80 is negative as a signed byte but is a
  // count of 128 as an unsigned byte.
  bool negative =
      ((c == VC_S8 || c == VC_ZERO_ONE) && (value & 0x80)) || (c == VC_S16 && (value & 0x8000));
  if (value == 0 || negative) {
    ReportError(49, &size->position);
    return 0;
  }
  return c == VC_U8 ? static_cast<uint16_t>(value & 0xFF) : value;
}

/// The items of the list, taken out of it, in the block's chain.
TypeNode* AttachChain(TypeNode* node, TreeNode* FbSpecNode::*field, TreeNode* list) {
  // The pointer to member lets one routine serve both the property list and the member bindings.
  FbSpecNode* block = AsBlock(node);
  // A tree that is not a list is taken as the chain itself, so a single item needs no wrapper.
  TreeNode* chain = list && list->kind == NK_LIST ? TakeListItems(list) : list;
  if (!block) {
    // With no block to own it, the chain has to be released here.
    FreeTree(&chain);
    return node;
  }
  // A second attachment replaces the first, so the old chain is freed before its pointer is
  // overwritten.
  FreeTree(&(block->*field));
  block->*field = chain;
  return node;
}

} // namespace

TypeNode* MakeFbDeclarator(const SourcePosition* position, uint16_t nameId, TreeNode* size) {
  auto* block = static_cast<FbSpecNode*>(NewTypeNode(NK_FB_SPEC, sizeof(FbSpecNode)));
  SetPosition(block, position);
  block->fbNameId = nameId;
  // Stands until SetFbProfileName supplies the profile.
  block->profileNameId = kNoName;
  if (size) {
    // A refused size gives 0 and leaves FB_ARRAY unset, so parsing goes on with a single block and
    // DeclareFunctionalBlock uses a count of 1.
    if (uint16_t count = BlockCount(size)) {
      block->arrayCount = count;
      block->fbFlags |= FB_ARRAY;
    }
    FreeTree(&size);
  }
  return block;
}

TypeNode* SetFbProfileName(TypeNode* node, uint16_t profileNameId) {
  if (FbSpecNode* block = AsBlock(node))
    block->profileNameId = profileNameId;
  return node;
}

TypeNode* AttachFbProperties(TypeNode* node, TreeNode* list) {
  return AttachChain(node, &FbSpecNode::propertyList, list);
}

TypeNode* AttachFbMembers(TypeNode* node, TreeNode* list) {
  return AttachChain(node, &FbSpecNode::memberBindings, list);
}

TypeNode* SetFbDirector(TypeNode* node, uint16_t nameId, const SourcePosition* position) {
  FbSpecNode* block = AsBlock(node);
  if (!block)
    return node;
  SymbolEntry* function = FindSymbolOfClass(nameId, SYM_FUNCTION);
  // The tests run from existence to visibility to type, and the first failure is the one reported.
  // After a failure the block's director is left as it was.
  if (!function || !function->type || function->type->kind != NK_FUNCTION_TYPE) {
    ReportError(425, position);
  } else if (function->classWord & SYM_HIDDEN) {
    ReportMessageArgs(MSG_ERROR, 307, position, NameText(nameId));
  } else if (!TypesCompatible(function->type, gState.types.directorFunction, false)) {
    ReportError(424, position);
  } else {
    block->director = function;
    // Naming the function here counts as a use of it, even if no call appears in the code.
    function->classWord |= SYM_REFERENCED;
  }
  return node;
}

TreeNode* MakeFbMemberRef(const SourcePosition* position, uint16_t nameId, TreeNode* index) {
  // An unknown name is not reported here. The record keeps a null target, which BindMember turns
  // into error 434 when the block is declared.
  auto* record = NewNodeT<CpRecordNode>(NK_CP_UNRESOLVED);
  SetPosition(record, position);
  NameEntry* name = NameAt(nameId);
  // The entry an identifier would see; whether it is an NV is the block's check.
  for (SymbolEntry* e = name ? name->newest : nullptr; e && !record->target; e = e->older) {
    uint16_t c = SymbolClassOf(e);
    // Entries of other classes are stepped over, so the search goes on to older entries of the
    // same name. It stops at the first match because the loop condition tests the target.
    if ((c >= SYM_IO_OBJECT && c <= SYM_ENUM_CONSTANT) || c == SYM_FBLOCK || c == SYM_CP_FAMILY)
      record->target = e;
  }
  if (record->target) {
    record->nvSpec = NvSpecOf(record->target);
    record->target->classWord |= SYM_REFERENCED;
  }
  // An accepted index passes to the record, and clearing the local keeps the FreeTree below from
  // releasing it. A refused index is freed, and the reference stays unindexed.
  if (index && RequireConstant(index)) {
    record->indexExpr = index;
    index = nullptr;
  }
  FreeTree(&index);
  return record;
}

TreeNode* MakeFbMember(TreeNode* reference, uint16_t memberNameId) {
  auto* binding = NewNodeT<FbMemberBindingNode>(NK_FB_MEMBER_BINDING);
  // The binding takes the position of the reference, so the errors BindMember gives for the line
  // point there.
  CopyPosition(binding, reference);
  binding->memberNameId = memberNameId;
  binding->nvRef = reference;
  return binding;
}

TreeNode* MakeFbImplSpecific(TreeNode* reference, TreeNode* number, uint16_t memberNameId) {
  auto* binding = static_cast<FbMemberBindingNode*>(MakeFbMember(reference, memberNameId));
  uint16_t value = 0;
  if (number && RequireConstant(number))
    value = MemberNumber(number);
  // Zero covers a missing number, a failed constant and a negative value alike, so one range test
  // refuses them all; 4095 passes and 4096 does not.
  if (value < 1 || value > kMaxImplSpecific) {
    // An operand that is not an integer constant gets no 467, as it has already been through
    // RequireConstant.
    if (!number || IsIntConstant(number))
      ReportError(467, number ? &number->position : &binding->position);
    // The line is kept with this mark, so BindMember can fail the block without a second message.
    binding->implSpecificNumber = kImplSpecificRefused;
  } else {
    binding->implSpecificNumber = value;
    ++gState.decls.implSpecificMembers;
  }
  FreeTree(&number);
  return binding;
}

TypeNode* SetExternalName(TypeNode* node, TreeNode* literal) {
  FbSpecNode* block = AsBlock(node);
  uint16_t length;
  char* text = LiteralText(literal, &length);
  if (text && block) {
    // A leading digit is refused before the characters are looked at: "1abc" fails here, while
    // "a[b" fails in the loop at index 1.
    bool refused = length > kMaxExternalName || (text[0] >= '0' && text[0] <= '9');
    for (uint16_t i = 0; i < length && !refused; ++i)
      refused = !IsExternalNameCharacter(static_cast<unsigned char>(text[i]));
    if (refused) {
      ReportError(444, &literal->position);
      // The test of the text further down relies on this call clearing the pointer; otherwise the
      // text would be freed twice.
      MemFreeT(&text);
    } else {
      if (block->externalName)
        MemFreeT(&block->externalName);
      block->externalName = text;
      // The block owns the text now, so the local is cleared to keep the release below away from
      // it.
      text = nullptr;
    }
  }
  if (text)
    MemFreeT(&text);
  FreeTree(&literal);
  return node;
}

TypeNode* SetExternalResourceName(TypeNode* node, TreeNode* literal) {
  FbSpecNode* block = AsBlock(node);
  uint16_t length;
  char* text = LiteralText(literal, &length);
  uint8_t scope;
  uint32_t index;
  // The scope and index are outputs of the lookup and are read only when it succeeds. The block
  // keeps just these two numbers, so the text is freed in either case.
  if (text && block && LookupLanguageString(text, length, &literal->position, &scope, &index)) {
    block->fbFlags |= FB_EXTERNAL_RESOURCE_NAME;
    block->resourceScope = scope;
    block->resourceIndex = index;
  }
  if (text)
    MemFreeT(&text);
  FreeTree(&literal);
  return node;
}

TypeNode* SetExternalResourceIndex(TypeNode* node, TreeNode* scope, TreeNode* index) {
  FbSpecNode* block = AsBlock(node);
  if (block && scope && index && RequireConstant(scope) && RequireConstant(index)) {
    uint16_t s = ConstantValueOf(scope);
    uint16_t i = ConstantValueOf(index);
    // The range is tested while the scope is still 16 bits wide, before it is stored.
    // CheckLanguageString gets both numbers whether or not the scope is in range.
    if (s < kResourceScopes) {
      block->fbFlags |= FB_EXTERNAL_RESOURCE_NAME;
      block->resourceScope = s;
      block->resourceIndex = i;
    }
    CheckLanguageString(s, i, &scope->position, &index->position);
  }
  FreeTree(&scope);
  FreeTree(&index);
  return node;
}

namespace {

// The attribute bits of a profile's NV member that the member lines are checked against; the
// services it requires are in MemberMismatch's table.
constexpr uint8_t kInputMember = 0x80;
constexpr uint8_t kPolledMember = 0x40;

/// A constant index as an element number; 0xFFFF for a negative one, which no array has.
uint16_t ElementNumber(const TreeNode* constant) {
  // The stored value may carry bits above the byte for byte classes, so the sign is tested by
  // class and the result masked: a signed byte of 5 gives 5, and one of -1 gives 0xFFFF.
  uint16_t value = ConstantValueOf(constant);
  uint8_t c = ClassOf(constant);
  if (((c == VC_S8 || c == VC_ZERO_ONE) && (value & 0x80)) || (c == VC_S16 && (value & 0x8000)))
    return 0xFFFF;
  return c == VC_S8 || c == VC_U8 || c == VC_ZERO_ONE ? static_cast<uint16_t>(value & 0xFF) : value;
}

// Hidden members are passed over, so a line that names one gets the same error 438 as an unknown
// name. Members added by AddImplSpecificMember are in this chain too and can be found by name.
ProfileNvNode* FindNvMember(const FbSpecNode* block, uint16_t nameId) {
  for (TreeNode* n = block->profileNvMembers; n; n = n->next) {
    auto* m = static_cast<ProfileNvNode*>(n);
    if (m->nameId == nameId && !(m->flags & PNV_HIDDEN))
      return m;
  }
  return nullptr;
}

/// The first failure of an NV bound to a profile member: 440, 441, 493-496, 498; 0 none.
int MemberMismatch(const ProfileNvNode* member, const NvSpecNode* spec) {
  // Direction is compared first because the service requirements below apply to output members
  // only.
  bool inputMember = member->attributes & kInputMember;
  bool inputNv = spec->directionFlags & NV_INPUT;
  if (inputMember && !inputNv)
    return 440;
  if (!inputMember && inputNv)
    return 441;
  if ((member->attributes & kPolledMember) && !(spec->directionFlags & NV_POLLED))
    return 493;
  if (!inputMember) {
    const auto* bind = static_cast<const BindInfoNode*>(spec->bindInfo);
    uint16_t conn = bind ? bind->connFlags : 0;
    // Without an explicitly given service this is -1, which matches no table row. An attribute of
    // 0x10 then compares -1 with 1 and gives 495.
    int service = conn & BIND_SERVICE_GIVEN ? (conn & BIND_SERVICE_MASK) >> kServiceShift : -1;
    // Each requirement asks for its service given explicitly: 0 ackd, 1 unackd_rpt, 2 unackd.
    static constexpr struct {
      uint8_t attribute;
      int service;
      int message;
    } kServices[] = {{0x20, 0, 494}, {0x10, 1, 495}, {0x08, 2, 496}};
    for (const auto& s : kServices)
      if ((member->attributes & s.attribute) && service != s.service)
        return s.message;
  }
  // A zero type index in the profile means that the member accepts any type. Otherwise index and
  // scope must both match, as an index alone does not identify a type.
  if (member->typeIndex &&
      (member->typeIndex != spec->typeIndex || member->typeScope != spec->typeScope))
    return 498;
  return 0;
}

/// The implementation-specific member of the line, put at the head of the block's NV members;
/// null after error 468 or 474.
ProfileNvNode* AddImplSpecificMember(FbSpecNode* block, const FbMemberBindingNode* line) {
  // Numbers must be unique among user-level members only; a member of the profile itself may carry
  // the same number.
  for (TreeNode* n = block->profileNvMembers; n; n = n->next) {
    auto* m = static_cast<ProfileNvNode*>(n);
    if ((m->flags & PNV_USER_LEVEL) && m->memberNumber == line->implSpecificNumber) {
      ReportError(468, &line->position);
      return nullptr;
    }
  }
  // The name, unlike the number, must differ from that of every member in the chain, hidden ones
  // included.
  for (TreeNode* n = block->profileNvMembers; n; n = n->next)
    if (static_cast<ProfileNvNode*>(n)->nameId == line->memberNameId) {
      ReportError(474, &line->position);
      return nullptr;
    }
  auto* member = NewNodeT<ProfileNvNode>(NK_PROFILE_NV);
  CopyPosition(member, line);
  member->nameId = line->memberNameId;
  member->memberNumber = line->implSpecificNumber;
  member->flags = PNV_USER_LEVEL | PNV_IMPL_SPECIFIC;
  // Marks the member as unbound until BindMember stores the index of its NV.
  member->nvIndex = kMemberNotImplemented;
  member->next = block->profileNvMembers;
  block->profileNvMembers = member;
  return member;
}

/// One member line against the profile; false after an error, which skips the line.
bool BindMember(FbSpecNode* block, uint16_t firstFb, uint16_t count,
                const FbMemberBindingNode* line) {
  const SourcePosition* at = &line->position;
  const auto* ref = static_cast<const CpRecordNode*>(line->nvRef);
  SymbolEntry* nv = ref ? ref->target : nullptr;
  if (line->implSpecificNumber == kImplSpecificRefused)
    return false; // 467 was given for its number
  NvSpecNode* spec = nv ? NvSpecOf(nv) : nullptr;
  if (!spec) {
    ReportError(434, at);
    return false;
  }
  if (nv->data.nv.storage & STORAGE_CONFIG) {
    ReportError(435, at);
    return false;
  }
  if (spec->cpSpec) {
    ReportError(433, at);
    return false;
  }
  ProfileNvNode* member;
  // An implementation-specific line has no profile entry to be compared with, so it skips the
  // lookup, the duplicate test and MemberMismatch.
  if (line->implSpecificNumber) {
    if (!(member = AddImplSpecificMember(block, line)))
      return false;
  } else {
    member = FindNvMember(block, line->memberNameId);
    if (!member) {
      ReportMessageArgs(MSG_ERROR, 438, at, NameText(line->memberNameId),
                        NameText(block->profileNameId));
      return false;
    }
    // An index already stored means that an earlier line has bound this member.
    if (member->nvIndex != kMemberNotImplemented) {
      ReportMessageArgs(MSG_ERROR, 437, at, NameText(line->memberNameId));
      return false;
    }
    if (int mismatch = MemberMismatch(member, spec)) {
      ReportError(mismatch, at);
      return false;
    }
  }
  uint16_t firstNv = nv->data.nv.firstIndex;
  if (firstNv == kNoNvIndex)
    return false; // the NV's declaration failed and said so
  bool fbArray = block->fbFlags & FB_ARRAY;
  bool indexed = ref->indexExpr != nullptr;
  // Without an index the binding starts at element 0.
  uint16_t index = indexed ? ElementNumber(ref->indexExpr) : 0;
  if (nv->type && nv->type->kind == NK_ARRAY_TYPE) {
    if (auto* bind = static_cast<BindInfoNode*>(spec->bindInfo))
      bind->connFlags |= BIND_ELEMENTS_BOUND | BIND_FB_MEMBER_ARRAY;
    // The sum is formed in 32 bits so that a negative index, held as 0xFFFF, cannot wrap: 65535 +
    // 1 is 65536 and fails, where 16 bits would give 0 and pass.
    if (uint32_t{index} + count > NvElementCount(nv)) {
      ReportError(448, at);
      return false;
    }
    // An array of blocks must state its starting element, even when that is 0.
    if (fbArray && !indexed) {
      ReportError(446, at);
      return false;
    }
  } else if (fbArray) {
    // Each block of an array needs its own element, which an NV that is not an array cannot give.
    ReportError(450, at);
    return false;
  }
  // Index of the first element; block i of the declaration takes element i after it. With a first
  // NV index of 10, index 2, first block 5 and a count of 3, elements 12, 13 and 14 go to blocks
  // 5, 6 and 7.
  member->nvIndex = static_cast<uint16_t>(firstNv + index);
  bool shared = false;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t element = static_cast<uint16_t>(member->nvIndex + i);
    if (element >= kMaxNvIndex)
      break;
    FbMembership& entry = gState.codegen.fbMembers[element];
    uint16_t fb = static_cast<uint16_t>(firstFb + i);
    // A zero member number means a free entry. A filled one whose block lies outside this
    // declaration's range shows that the NV already serves another block; the error is given once,
    // after the loop.
    if (entry.memberNumber && (entry.fbIndex < firstFb || entry.fbIndex >= firstFb + count))
      shared = true;
    entry.fbIndex = fb;
    entry.memberNumber = member->memberNumber;
    entry.userLevel = member->flags & PNV_USER_LEVEL ? 1 : 0;
    entry.memberNameId = member->nameId;
  }
  if (shared) {
    ReportError(436, at);
    return false;
  }
  return true;
}

/// The first property of the chain of the member's CP type.
CpRecordNode* FindMemberRecord(TreeNode* chain, const ProfileCpNode* member) {
  // The chain can hold nodes other than finished records, which are skipped. A property whose type
  // lacks the library flag cannot match, even with equal scope and index.
  for (TreeNode* n = chain; n; n = n->next) {
    if (n->kind != NK_CP_RECORD)
      continue;
    auto* record = static_cast<CpRecordNode*>(n);
    const CpSpecNode* spec = record->cpSpec;
    if (spec && (spec->cpTypeFlags & CPT_LIBRARY) && spec->typeScope == member->typeScope &&
        spec->typeIndex == member->typeIndex)
      return record;
  }
  return nullptr;
}

/// The NV member a CP member applies to: its number and user level.
ProfileNvNode* AppliedNvMember(const FbSpecNode* block, const ProfileCpNode* member) {
  // User-level members have their own numbering, so the level must be compared along with the
  // number.
  bool user = member->flags & PCP_USER_LEVEL;
  for (TreeNode* n = block->profileNvMembers; n; n = n->next) {
    auto* m = static_cast<ProfileNvNode*>(n);
    if (m->memberNumber == member->appliesTo && bool(m->flags & PNV_USER_LEVEL) == user)
      return m;
  }
  return nullptr;
}

/// The property is declared const: its family, or its configuration NV.
bool PropertyIsConst(const CpRecordNode* record) {
  const SymbolEntry* target = record->target;
  // A configuration NV carries its constness in its own storage flags; any other target takes it
  // from the family's declaration.
  if (target && SymbolClassOf(target) == SYM_NV)
    return target->data.nv.storage & STORAGE_CONST;
  return record->cpSpec->declFlags & STORAGE_CONST;
}

/// Another unshared block-global record of the same element whose initial value differs.
bool GlobalValuesDiffer(const CpRecordNode* record) {
  for (const CpRecordNode* r = record->cpSpec->firstRecord; r; r = r->nextInFamily)
    if (r != record && r->appliesTo == CP_ON_BLOCK_GLOBAL && !r->mergedFlag &&
        r->elementOffset == record->elementOffset &&
        !InitialisersEqual(r->initValue, record->initValue))
      return true;
  return false;
}

/// The checks of a property that implements a profile CP member; true after an error.
bool CheckMemberRecord(CpRecordNode* record, const ProfileCpNode* member, bool failed) {
  const SourcePosition* at = &record->position;
  const CpSpecNode* spec = record->cpSpec;
  bool error = false;
  // A report at warning level leaves the error flag alone, so message 598 and the device-specific
  // form of 507 do not fail the member.
  auto report = [&](int level, int number, MsgInsert a = {}, MsgInsert b = {}) {
    ReportMessageArgs(level, number, at, a, b);
    ResetErrorPosition();
    error = error || level >= MSG_ERROR;
  };
  uint16_t f = member->flags;
  if ((f & PCP_CONST) && !PropertyIsConst(record))
    report(f & PCP_DEVICE_SPECIFIC ? MSG_WARNING : MSG_ERROR, 507);
  if ((f & PCP_DEVICE_SPECIFIC) && !(spec->cpFlags & CP_DEVICE_SPECIFIC))
    report(MSG_ERROR, 508);
  if ((f & PCP_MANUFACTURING_ONLY) && !(spec->cpFlags & CP_MANUFACTURING_ONLY))
    report(MSG_ERROR, 509);
  // Either of the two flags is enough here, while the offline requirement below accepts just one.
  if ((f & PCP_DISABLED_OR_OFFLINE) && !(spec->cpFlags & (CP_OBJECT_DISABLED | CP_OFFLINE)))
    report(MSG_ERROR, 510);
  if ((f & PCP_OFFLINE) && !(spec->cpFlags & CP_OFFLINE))
    report(MSG_ERROR, 511);
  if ((f & PCP_RESET_REQUIRED) && !(spec->cpFlags & CP_RESET_REQUIRED))
    report(MSG_ERROR, 512);
  const TypeNode* value = spec->valueType;
  // Anything but an array counts as 0 elements, so the bounds below also decide whether an array
  // is required or allowed.
  uint16_t e =
      value && value->kind == NK_ARRAY_TYPE ? static_cast<const ArrayTypeNode*>(value)->count : 0;
  uint16_t b = member->minArray, c = member->maxArray;
  // With bounds 4 to 8, a property that is no array gives 536 and one of 2 elements gives 530.
  // With both bounds 4, no array gives 529. Above the maximum, a maximum of 0 gives 528 and any
  // other gives 531.
  if (e < b)
    report(MSG_ERROR, e > 0 ? 530 : b == c ? 529 : 536, b, c);
  else if (c < e)
    report(MSG_ERROR, c == 0 ? 528 : 531, c == 0 ? b : c, c);
  failed = failed || error;
  // The profile's default is withheld once this member or an earlier one has failed.
  if (!failed)
    ApplyProfileDefault(record, member);
  // Comes after the default is applied, so the comparison sees the initial value the record ends
  // up with.
  if (!failed && record->appliesTo == CP_ON_BLOCK_GLOBAL && GlobalValuesDiffer(record)) {
    ReportError(517, at);
    error = true;
  }
  if ((spec->cpFlags & CP_OBJECT_DISABLED) && (spec->cpFlags & CP_OFFLINE))
    report(MSG_WARNING, 598);
  return error;
}

/// The block's properties placed, and the profile's CP members against them and against the
/// properties of the NVs that implement its members.
void CheckProfileCpMembers(FbSpecNode* block, uint16_t firstFb) {
  // Has to come first, because the loop below searches the block's property list and reads where
  // each record applies.
  ProcessFbPropertyList(block, firstFb);
  const SourcePosition* at = &block->position;
  bool failed = false;
  auto missing = [&](int number, MsgInsert a, MsgInsert b) {
    ReportMessageArgs(MSG_ERROR, number, at, a, b);
    ResetErrorPosition();
    failed = true;
  };
  for (TreeNode* n = block->profileCpMembers; n; n = n->next) {
    auto* member = static_cast<ProfileCpNode*>(n);
    if (member->flags & PCP_HIDDEN)
      continue;
    bool mandatory = member->flags & PCP_MANDATORY;
    const char* name = NameText(member->nameId);
    CpRecordNode* record = nullptr;
    // Zero means the property belongs to the block as a whole and is looked for in its own list.
    // Otherwise it is the number of an NV member, and the property is looked for on the NV bound
    // to it.
    if (!member->appliesTo) {
      record = FindMemberRecord(block->propertyList, member);
      if (!record && mandatory)
        missing(513, NameText(block->profileNameId), name);
    } else {
      ProfileNvNode* nvMember = AppliedNvMember(block, member);
      if (mandatory && nvMember && (nvMember->flags & PNV_HIDDEN))
        missing(514, name, NameText(nvMember->nameId));
      else if (mandatory && !nvMember)
        missing(515, name, static_cast<int>(member->appliesTo));
      // An optional NV member left unbound needs no property, so even a mandatory CP member is not
      // reported as missing in that case.
      if (nvMember && nvMember->nvIndex != kMemberNotImplemented) {
        SymbolEntry* nv = gState.codegen.nvTable[nvMember->nvIndex];
        record = nv ? FindMemberRecord(nv->data.nv.properties, member) : nullptr;
        if (!record && mandatory)
          missing(516, name, NameText(nvMember->nameId));
      }
    }
    // The running failure is passed in, so later members are still checked but no longer receive
    // defaults.
    if (record && CheckMemberRecord(record, member, failed))
      failed = true;
  }
}

} // namespace

FbSpecNode* FbSpecOf(const SymbolEntry* symbol) {
  if (!symbol || SymbolClassOf(symbol) != SYM_FBLOCK)
    return nullptr;
  return AsBlock(symbol->type);
}

void DeclareFunctionalBlock(TypeNode* node) {
  FbSpecNode* block = AsBlock(node);
  if (!block)
    return;
  const SourcePosition* at = &block->position;
  uint16_t count = block->fbFlags & FB_ARRAY ? block->arrayCount : 1;
  // The profile is looked up before the name is declared, so a failed lookup leaves no symbol
  // behind. Zero means success.
  if (int result = LookupFunctionalProfile(block)) {
    ReportProfileLookupResult(result, at);
    return;
  }
  SymbolEntry* symbol = DeclareSymbol(at, block->fbNameId, SYM_FBLOCK);
  if (!symbol)
    return;
  // The symbol holds its own reference to the block, apart from the caller's.
  symbol->type = AddTypeRef(block);
  CodegenState& cg = gState.codegen;
  // Tests the last index the declaration would use: with 60 blocks so far and a count of 3 that is
  // 62, which fits a maximum of 63 but not one of 62.
  if (uint32_t{cg.fbCount} + count - 1 >= cg.fbMaximum) {
    ReportError(426, at);
    return;
  }
  uint16_t first = cg.fbCount;
  // Every element of an array points to the same symbol; an element's number is its distance from
  // the first index stored below.
  for (uint16_t i = 0; i < count; ++i)
    cg.fbTable[first + i] = symbol;
  symbol->data.fblock.firstIndex = first;
  cg.fbCount = static_cast<uint16_t>(first + count);
  ++cg.fbDeclarationCount;

  bool failed = false;
  // The loop goes on after a failed line so that every faulty line is reported in one pass.
  for (TreeNode* n = block->memberBindings; n; n = n->next)
    if (n->kind == NK_FB_MEMBER_BINDING &&
        !BindMember(block, first, count, static_cast<FbMemberBindingNode*>(n)))
      failed = true;
  // Stops here because a failed line can leave its member unbound, which would bring a misleading
  // 439 in the next loop.
  if (failed)
    return;
  for (TreeNode* n = block->profileNvMembers; n; n = n->next) {
    auto* m = static_cast<ProfileNvNode*>(n);
    if ((m->flags & PNV_MANDATORY) && !(m->flags & PNV_HIDDEN) &&
        m->nvIndex == kMemberNotImplemented) {
      ReportMessageArgs(MSG_ERROR, 439, at, NameText(block->profileNameId), NameText(m->nameId));
      failed = true;
    }
  }
  if (failed)
    return;
  // Comes last because it finds NV properties through the indexes that BindMember has stored.
  CheckProfileCpMembers(block, first);
}
