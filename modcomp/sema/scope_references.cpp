// The "::" references: each splits its owner into the name's entry and an index, walks the
// name's chain to the kind of object it needs, and builds the expression that stands for it.
#include "modcomp/sema/scope_references.h"

#include "modcomp/opcodes.h"
#include "modcomp/sema/builtins.h"
#include "modcomp/sema/expressions.h"
#include "modcomp/sema/fblocks.h"
#include "modcomp/sema/network_variables.h"
#include "modcomp/sema/properties.h"
#include "modcomp/sema/symbols.h"
#include "modcomp/sema/types.h"
#include "modcomp/sema/typing.h"
#include "modcomp/state.h"

namespace {

/// Placements of property records once placed.
enum Placed : uint32_t {
  PLACED_DEVICE = 3,
  PLACED_NV = 4,
  PLACED_NV_GLOBAL = 6,
  PLACED_BLOCK = 7,
  PLACED_BLOCK_GLOBAL = 9
};

/// An owner expression as its name's entry and the index written after it.
struct Owner {
  bool given;         // there was an owner expression ("::name" has none)
  SymbolEntry* entry; // the entry of an identifier, else null
  TreeNode* index;    // the index, unscaled; taken over by the reference
  SourcePosition at;  // the owner's position
};

bool IsArrayNv(const SymbolEntry* e) {
  return e && SymbolClassOf(e) == SYM_NV && e->type && e->type->kind == NK_ARRAY_TYPE;
}

/// Takes the owner apart; the owner tree is released.
Owner SplitOwner(TreeNode* owner, const SourcePosition* position) {
  Owner o{owner != nullptr, nullptr, nullptr, *position};
  if (!owner)
    return o;
  o.at = owner->position;
  TreeNode* object = owner;
  if (owner->kind == NK_INDEX || owner->kind == NK_NV_INDEX) {
    auto* index = static_cast<IndexNode*>(owner);
    TreeNode** kept = owner->kind == NK_NV_INDEX ? &index->unscaledIndex : &index->right;
    o.index = *kept;
    *kept = nullptr;
    object = index->left;
  }
  if (object && object->kind == NK_IDENTIFIER) {
    o.entry = static_cast<IdentifierNode*>(object)->symbol;
  } else if (object && object->kind == NK_STATIC_ADDRESS && HasAttribute(object, ATTR_NV)) {
    // An NV element of a constant index was folded into its static address: the element is
    // the byte offset over the element size.
    auto* address = static_cast<StaticAddressNode*>(object);
    o.entry = FindSymbolOfClass(address->nameId, SYM_NV);
    NvSpecNode* spec = NvSpecOf(o.entry);
    uint16_t size = spec ? TypeSizeQuiet(spec->valueType) : 0;
    if (size && IsArrayNv(o.entry))
      o.index = MakeIntConstant(&o.at, CS_SMALLEST, static_cast<uint16_t>(address->offset) / size);
  }
  FreeTree(&owner);
  return o;
}

constexpr uint32_t Bit(uint16_t symbolClass) {
  return 1u << symbolClass;
}

/// The first entry of one of the classes, from the owner's entry down its name's chain.
SymbolEntry* WalkTo(SymbolEntry* entry, uint32_t classes) {
  for (SymbolEntry* e = entry; e; e = e->older)
    if (classes & Bit(SymbolClassOf(e)))
      return e;
  return nullptr;
}

bool IsArrayBlock(const SymbolEntry* e) {
  const FbSpecNode* block = FbSpecOf(e);
  return block && (block->fbFlags & FB_ARRAY);
}

/// The index of a block owner: needed by an array (447), refused by a single block (204), held
/// within the array (345). False after an error; the index is then released.
bool CheckBlockIndex(const SymbolEntry* block, Owner* o) {
  const FbSpecNode* spec = FbSpecOf(block);
  bool array = spec->fbFlags & FB_ARRAY;
  int error = array && !o->index ? 447 : !array && o->index ? 204 : 0;
  if (!error && o->index && IsIntConstant(o->index) &&
      ConstantValueOf(o->index) >= spec->arrayCount)
    error = 345;
  if (error) {
    ReportError(error, &o->at);
    FreeTree(&o->index);
    return false;
  }
  return true;
}

/// The constant, plus the owner's index when there is one.
TreeNode* PlusIndex(TreeNode* constant, Owner* o) {
  if (!o->index)
    return constant;
  TreeNode* index = o->index;
  o->index = nullptr;
  return MakeBinaryExpr(OP_ADD, constant, index);
}

/// The first record of the property's CpSpec placed on the owner (null: the device) at the
/// owner's index; null for none.
CpRecordNode* OwnerRecord(const CpSpecNode* spec, const SymbolEntry* owner, uint16_t ownerIndex) {
  if (!spec)
    return nullptr;
  uint32_t low = PLACED_DEVICE, high = PLACED_DEVICE;
  if (owner && SymbolClassOf(owner) == SYM_NV)
    low = PLACED_NV, high = PLACED_NV_GLOBAL;
  else if (owner)
    low = PLACED_BLOCK, high = PLACED_BLOCK_GLOBAL;
  for (CpRecordNode* r = spec->firstRecord; r; r = r->nextInFamily)
    if (r->appliesTo >= low && r->appliesTo <= high && (!owner || r->ownerIndex == ownerIndex))
      return r;
  return nullptr;
}

/// The owner's first index.
uint16_t FirstIndexOf(const SymbolEntry* owner) {
  if (!owner)
    return 0;
  return SymbolClassOf(owner) == SYM_NV ? owner->data.nv.firstIndex : owner->data.fblock.firstIndex;
}

/// The owner's sum of the value sizes of its family properties, const or not.
uint32_t OwnerCpSize(const SymbolEntry* owner, bool constFamily) {
  if (SymbolClassOf(owner) == SYM_NV)
    return constFamily ? owner->data.nv.constCpSize : owner->data.nv.cpSize;
  const FbSpecNode* block = FbSpecOf(owner);
  return constFamily ? block->constCpSize : block->cpSize;
}

/// A configuration NV that implements the property: its identifier, the element of this
/// owner for an array that is not used whole.
TreeNode* ConfigNvReference(CpRecordNode* record, const SourcePosition* position, Owner* o,
                            bool shared) {
  SymbolEntry* nv = record->target;
  TreeNode* reference = MakeIdentifierExpr(position, nv->nameId, false);
  if (!IsArrayNv(nv) || record->wholeArray)
    return reference;
  if (shared)
    FreeTree(&o->index);
  TreeNode* element = MakeIntConstant(position, CS_SMALLEST, record->elementOffset);
  return MakeIndex(reference, PlusIndex(element, o));
}

/// The family record as an object of the property's type: the whole value, or the element of
/// an indexed owner at the owner's stride.
TreeNode* FamilyReference(CpRecordNode* record, const SourcePosition* position, Owner* o,
                          bool shared) {
  const CpSpecNode* spec = record->cpSpec;
  bool constFamily = spec->declFlags & STORAGE_CONST;
  TypeNode* type = GetCpType(record);
  auto make = [&](TypeNode* as) {
    auto* ref =
        static_cast<PropertyRefNode*>(NewExprNode(NK_PROPERTY_REF, sizeof(PropertyRefNode)));
    SetPosition(ref, position);
    ref->property = record;
    if (as) {
      SetType(ref, AddTypeRef(as));
      ref->attribute |= ATTR_LVALUE;
      if (constFamily)
        ref->attribute |= ATTR_READ_ONLY;
      else if (as->kind != NK_ARRAY_TYPE)
        ref->attribute |= ATTR_ASSIGNABLE;
    }
    if (spec->declFlags & STORAGE_EEPROM)
      ref->attribute |= ATTR_EEPROM;
    SetClass(ref, as ? GetValueClass(as) : VC_UNTYPED);
    return static_cast<TreeNode*>(ref);
  };
  bool perElement = record->appliesTo == PLACED_NV || record->appliesTo == PLACED_BLOCK;
  if (!o->index || !perElement || !type) {
    if (shared)
      FreeTree(&o->index);
    return make(type);
  }
  uint32_t stride = gState.decls.cpLayoutOptimized
                        ? (record->valueSize ? record->valueSize : spec->valueSize)
                        : OwnerCpSize(o->entry, constFamily);
  TreeNode* bytes = make(BasicType(PT_UCHAR));
  TreeNode* address = MakeUnaryExpr(OP_ADDRESS, position, bytes);
  TreeNode* index = o->index;
  o->index = nullptr;
  TreeNode* offset =
      MakeBinaryExpr(OP_MUL, index, MakeIntConstant(position, CS_UNSIGNED_WORD, stride & 0xFFFF));
  TreeNode* element = MakeBinaryExpr(OP_ADD, address, offset);
  if (!element)
    return nullptr;
  SetType(element, MakePointerType(type, kQualConst));
  return MakeUnaryExpr(OP_DEREF, position, element);
}

} // namespace

TreeNode* MakePropertyRef(TreeNode* owner, const SourcePosition* position, uint16_t nameId) {
  if (!CheckExtensionAllowed(position)) {
    FreeTree(&owner);
    return nullptr;
  }
  Owner o = SplitOwner(owner, position);
  SymbolEntry* entry = o.entry;
  SymbolEntry* target =
      entry && (SymbolClassOf(entry) == SYM_NV || SymbolClassOf(entry) == SYM_FBLOCK) ? entry
                                                                                      : nullptr;
  bool array = IsArrayNv(target) || IsArrayBlock(target);
  if (array && !o.index) {
    ReportError(449, &o.at);
    return nullptr;
  }
  if (!array && o.index) {
    ReportError(203, &o.index->position);
    FreeTree(&o.index);
    return nullptr;
  }
  TreeNode* found = MakePropertyRef(position, nameId, FbSpecOf(target));
  auto* reference = static_cast<CpRecordNode*>(found);
  // A block's property that a profile member names lives on the NV that implements the member.
  SymbolEntry* recordOwner = target;
  uint16_t ownerIndex = FirstIndexOf(target);
  SymbolEntry* named = reference->target;
  if (named && FbSpecOf(target) && SymbolClassOf(named) == SYM_NV &&
      (!NvSpecOf(named) || reference->cpSpec != NvSpecOf(named)->cpSpec)) {
    recordOwner = named;
    ownerIndex = reference->memberNvIndex;
    o.entry = named;
  }
  CpRecordNode* record = named ? OwnerRecord(reference->cpSpec, recordOwner, ownerIndex) : nullptr;
  FreeTree(&found);
  if (!named || (o.given && !target)) {
    if (named)
      ReportError(422, position);
    FreeTree(&o.index);
    return nullptr;
  }
  if (!record) {
    ReportError(422, position);
    FreeTree(&o.index);
    return nullptr;
  }
  bool shared = record->appliesTo != PLACED_NV && record->appliesTo != PLACED_BLOCK &&
                record->appliesTo != PLACED_DEVICE;
  TreeNode* result = record->target && SymbolClassOf(record->target) == SYM_NV
                         ? ConfigNvReference(record, position, &o, shared)
                         : FamilyReference(record, position, &o, shared);
  if (o.index) {
    ReportError(203, &o.index->position);
    FreeTree(&o.index);
  }
  return result;
}

TreeNode* MakeGlobalIndex(TreeNode* owner, const SourcePosition* position) {
  if (!CheckExtensionAllowed(position)) {
    FreeTree(&owner);
    return nullptr;
  }
  Owner o = SplitOwner(owner, position);
  SymbolEntry* e = WalkTo(o.entry, Bit(SYM_NV) | Bit(SYM_TIMER) | Bit(SYM_FBLOCK));
  if (!e) {
    ReportError(427, &o.at);
    FreeTree(&o.index);
    return nullptr;
  }
  uint16_t number;
  switch (SymbolClassOf(e)) {
  case SYM_NV:
    number = e->data.nv.firstIndex;
    break;
  case SYM_TIMER:
    number = e->data.numbered.number;
    break;
  default:
    if (!CheckBlockIndex(e, &o))
      return nullptr;
    number = e->data.fblock.firstIndex;
    break;
  }
  return PlusIndex(MakeIntConstant(position, CS_SMALLEST, number), &o);
}

TreeNode* MakeNvLength(TreeNode* owner, const SourcePosition* position) {
  if (!CheckExtensionAllowed(position)) {
    FreeTree(&owner);
    return nullptr;
  }
  Owner o = SplitOwner(owner, position);
  SymbolEntry* nv = WalkTo(o.entry, Bit(SYM_NV));
  CodegenState& cg = gState.codegen;
  int error = !nv ? 427 : 0;
  if (!error && !LookupSymbol("get_nv_length", SYM_FUNCTION)) {
    if (!cg.nvLengthUndeclared)
      ReportError(492, &o.at);
    cg.nvLengthUndeclared = 1;
    FreeTree(&o.index);
    return nullptr;
  }
  NvSpecNode* spec = nv ? NvSpecOf(nv) : nullptr;
  if (!error && !(spec && spec->changeableType))
    error = 491;
  if (error) {
    ReportError(error, &o.at);
    FreeTree(&o.index);
    return nullptr;
  }
  cg.nvLengthUsed = 1;
  TreeNode* index = PlusIndex(MakeIntConstant(position, CS_SMALLEST, nv->data.nv.firstIndex), &o);
  return MakeBuiltinCall(BI_NV_LENGTH, position, NewList(index));
}

TreeNode* MakeDirectorCall(TreeNode* owner, const SourcePosition* position, ListNode* arguments) {
  if (!CheckExtensionAllowed(position)) {
    FreeTree(&owner);
    FreeTreeT(&arguments);
    return nullptr;
  }
  Owner o = SplitOwner(owner, position);
  SymbolEntry* block = WalkTo(o.entry, Bit(SYM_FBLOCK));
  TreeNode* chain = arguments ? TakeListItems(arguments) : nullptr;
  int error = 0;
  if (!block)
    error = 427;
  else if (!CheckBlockIndex(block, &o))
    error = -1;
  else if (!FbSpecOf(block)->director)
    error = 428;
  else if (ChainLength(chain) != 1)
    error = 429;
  if (error) {
    if (error > 0)
      ReportError(error, &o.at);
    FreeTree(&o.index);
    FreeTree(&chain);
    return nullptr;
  }
  const SymbolEntry* director = FbSpecOf(block)->director;
  TreeNode* callee = MakeIdentifierExpr(position, director->nameId, true);
  TreeNode* index =
      PlusIndex(MakeIntConstant(position, CS_UNSIGNED_BYTE, block->data.fblock.firstIndex), &o);
  if (!index) {
    FreeTree(&callee);
    FreeTree(&chain);
    return nullptr;
  }
  index->next = chain;
  ListNode* list = AppendToList(nullptr, index);
  return MakeCall(callee, list);
}
