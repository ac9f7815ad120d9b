// Configuration properties on their owners: property families, the device, NV and block lists,
// shared and whole-array properties, inherited types, per-element copies and CP indexes.
#include "modcomp/sema/property_lists.h"

#include <string.h>

#include "modcomp/sema/attributes.h"
#include "modcomp/sema/initializers.h"
#include "modcomp/sema/network_variables.h"
#include "modcomp/sema/properties.h"
#include "modcomp/sema/types.h"
#include "modcomp/state.h"

namespace {

/// Storage words a family declaration gets: far, eeprom and static.
constexpr uint16_t kFamilyStorage = STORAGE_FAR | STORAGE_EEPROM | STORAGE_STATIC;
/// The standard CP types that describe an NV's changeable type and its largest length.
constexpr uint8_t kStandardScope = 0;
constexpr uint16_t kNvTypeCp = 254;
constexpr uint16_t kNvMaxLengthCp = 255;

PropertyState& Props() {
  return gState.decls.properties;
}

/// The build whose own mode is F takes neither property-family arrays nor whole-array
/// properties into a compile that runs in mode S.
bool RefusesArraysInModeS() {
  return MDC_TARGET_LETTER == 'F' && (gState.session.mode & MODE_S);
}

bool IsFamilyRecord(const CpRecordNode* r) {
  return r->target && SymbolClassOf(r->target) == SYM_CP_FAMILY;
}
bool NamesConfigurationNv(const CpRecordNode* r) {
  return r->target && SymbolClassOf(r->target) == SYM_NV;
}

bool IsStandardType(const CpSpecNode* spec, uint16_t index) {
  return (spec->cpTypeFlags & CPT_LIBRARY) && spec->typeScope == kStandardScope &&
         spec->typeIndex == index;
}

/// Two records name the same CP type (the duplicate rules 406, 420 and 458).
bool SameCpType(const CpSpecNode* a, const CpSpecNode* b) {
  return (a->cpTypeFlags & CPT_LIBRARY) == (b->cpTypeFlags & CPT_LIBRARY) &&
         a->typeScope == b->typeScope && a->typeIndex == b->typeIndex;
}

/// The one error of a record's placement: the first one found.
struct RecordError {
  int number = 0;
  void Set(int n) {
    if (!number)
      number = n;
  }
};

/// The initial value given in the list, converted to the record's type.
void ConvertInitValue(CpRecordNode* r) {
  if (!r->initValue)
    return;
  TypeNode* type = r->actualType ? r->actualType : r->cpSpec->valueType;
  TreeNode* value = r->initValue;
  r->initValue = nullptr;
  r->initValue = ConvertInitializer(value, type, r->cpSpec->declFlags);
}

/// The elements of the configuration NV a record names.
uint16_t ConfigurationNvCount(const CpRecordNode* r) {
  return NvElementCount(r->target);
}
bool NamesConfigurationNvArray(const CpRecordNode* r) {
  return NamesConfigurationNv(r) && r->target->type && r->target->type->kind == NK_ARRAY_TYPE;
}

/// The array type of `count` elements of the type, or the type itself when it is an array.
TypeNode* ArrayOf(TypeNode* element, uint16_t count) {
  if (element && element->kind == NK_ARRAY_TYPE)
    return AddTypeRef(element);
  return MakeArrayType(count, AddTypeRef(element));
}

/// A whole configuration-NV array as one property (errors 557, 532).
void UseWholeCpNvArray(CpRecordNode* r, RecordError* error) {
  if (RefusesArraysInModeS()) {
    error->Set(557);
    return;
  }
  CpSpecNode* spec = r->cpSpec;
  uint16_t count = ConfigurationNvCount(r);
  if (!spec->valueType || spec->valueType->kind != NK_ARRAY_TYPE) {
    TypeNode* array = ArrayOf(spec->valueType, count);
    ReleaseTypeRef(spec->valueType);
    spec->valueType = array;
    uint32_t size = static_cast<uint32_t>(spec->valueSize) * count;
    spec->valueSize = static_cast<uint16_t>(size > kMaxCpValueSize ? kMaxCpValueSize : size);
  }
  r->wholeArray = 1;
  auto* bind = r->nvSpec ? static_cast<BindInfoNode*>(r->nvSpec->bindInfo) : nullptr;
  if (!bind)
    return;
  bind->connFlags &= static_cast<uint16_t>(~BIND_ELEMENTS_BOUND);
  if (bind->connFlags & BIND_EXPAND_ARRAY_INFO)
    error->Set(532);
}

/// A configuration NV of an inheriting CP type takes the type of the owner it serves.
void InheritCpType(CpRecordNode* r, const NvSpecNode* owner, RecordError* error,
                   const SourcePosition* at) {
  if (!NamesConfigurationNv(r) || !r->nvSpec)
    return;
  SymbolEntry* nv = r->target;
  NvSpecNode* spec = r->nvSpec;
  // The NV's own value is one element of a whole-array property.
  TypeNode* type = r->actualType;
  if (r->wholeArray && type && type->kind == NK_ARRAY_TYPE)
    type = static_cast<ArrayTypeNode*>(type)->element;
  if (nv->data.nv.sizeWord & NV_TYPE_INHERITED) {
    if (!TypesCompatible(spec->valueType, type, false))
      error->Set(521);
    return;
  }
  ReleaseTypeRef(spec->valueType);
  spec->valueType = AddTypeRef(type);
  uint16_t size = TypeSizeQuiet(type);
  nv->data.nv.sizeWord = static_cast<uint16_t>((nv->data.nv.sizeWord & 0xFF00) |
                                               (size > 0xFF ? 0xFF : size) | NV_TYPE_INHERITED);
  if (owner) {
    spec->typeScope = owner->typeScope;
    spec->typeIndex = owner->typeIndex;
  }
  if (gState.codegen.standardProgramId && spec->typeIndex == 0)
    ReportWarning(479, at);
}

/// A global record shares the value of the first unmerged record of its CpSpec with the same
/// placement and element (errors 462, 473, 503: the last that fails).
void ShareGlobalCp(CpRecordNode* r, RecordError* error) {
  CpRecordNode* shared = r->cpSpec->firstRecord;
  for (; shared; shared = shared->nextInFamily)
    if (!shared->mergedFlag && shared->appliesTo == r->appliesTo &&
        shared->elementOffset == r->elementOffset)
      break;
  if (!shared)
    return;
  r->mergedFlag = 1;
  r->cpIndex = shared->cpIndex;
  r->sharedWith = shared;
  if (shared->lastSharer)
    shared->lastSharer->firstSharer = r;
  else
    shared->firstSharer = r;
  shared->lastSharer = r;

  int failed = 0;
  if ((shared->actualType || r->actualType) &&
      !TypesCompatible(shared->actualType, r->actualType, false))
    failed = 462;
  bool fromProfile = shared->profileInitFlag && !r->initValue;
  if (!fromProfile && !InitialisersEqual(shared->initValue, r->initValue))
    failed = 473;
  const char* a = shared->rangeModString;
  const char* b = r->rangeModString;
  if ((a || b) && !(a && b && strcmp(a, b) == 0))
    failed = 503;
  if (failed)
    error->Set(failed);
}

/// The principal NV member's NV of a block, or null when no NV implements it.
SymbolEntry* PrincipalNv(const FbSpecNode* block) {
  for (const TreeNode* n = block->profileNvMembers; n; n = n->next) {
    auto* m = static_cast<const ProfileNvNode*>(n);
    bool user = (m->flags & PNV_USER_LEVEL) != 0;
    if (m->memberNumber != block->principalMember || user != (block->principalUser != 0))
      continue;
    return m->nvIndex == kMemberNotImplemented ? nullptr : gState.codegen.nvTable[m->nvIndex];
  }
  return nullptr;
}

/// The owner of an NV or block list.
struct ListOwner {
  bool block;              // a block's list, else an NV's
  NvSpecNode* nv;          // the NV's spec (NV lists)
  const FbSpecNode* fb;    // the block (block lists)
  uint16_t firstIndex;     // NV or FB index of its first element
  uint16_t count;          // its array count, 0 for a single NV or block
  uint32_t* constCpSize;   // its sums of family value sizes, const families
  uint32_t* cpSize;        //   and the others
  TreeNode* copies;        // the per-element copies made so far
  CpRecordNode* processed; // the records placed so far, for the duplicate rule
};

/// Steps 2 to 11 of one record of an NV's or block's list.
void PlaceOnOwner(CpRecordNode* r, ListOwner* o) {
  RecordError error;
  CpSpecNode* spec = r->cpSpec;
  bool listed = !r->expandedFrom;
  bool family = IsFamilyRecord(r);

  if (IsStandardType(spec, kNvTypeCp) || IsStandardType(spec, kNvMaxLengthCp)) {
    if (o->block || !o->nv->changeableType)
      error.Set(543);
    // The NV keeps the record as listed; an array's copies serve its further elements.
    if (!o->block && listed) {
      if (spec->typeIndex == kNvTypeCp)
        o->nv->cpType254 = r;
      else
        o->nv->cpType255 = r;
    }
  }
  if (listed)
    r->ownerIndex = o->firstIndex;

  uint32_t placement = r->appliesTo;
  uint32_t base = o->block ? CP_ON_BLOCK : CP_ON_NV;
  bool spread = o->count > 1;
  if (placement == CP_GLOBAL)
    r->appliesTo = base + 2;
  else if (placement == CP_STATIC && spread)
    r->appliesTo = base + (family ? 1 : 2);
  else if (placement <= CP_GLOBAL)
    r->appliesTo = base;
  bool plain = r->appliesTo == base;

  if (listed) {
    bool configurationNv = NamesConfigurationNv(r) && r->nvSpec;
    if (configurationNv && r->indexExpr)
      r->elementOffset = ConstantValueOf(r->indexExpr);
    if (configurationNv && plain && spread) {
      if (!NamesConfigurationNvArray(r))
        error.Set(501);
      else if (!r->indexExpr)
        error.Set(500);
      else if (r->elementOffset + o->count > ConfigurationNvCount(r))
        error.Set(502);
    } else if (configurationNv && NamesConfigurationNvArray(r) && !r->indexExpr) {
      UseWholeCpNvArray(r, &error);
    } else if (!configurationNv && r->indexExpr) {
      error.Set(408);
    }
  }

  if ((spec->cpTypeFlags & CPT_LIBRARY) && (spec->cpTypeFlags & CPT_INHERITING)) {
    TypeNode* owned = nullptr;
    const NvSpecNode* ownerNv = nullptr;
    if (!o->block) {
      ownerNv = o->nv;
      owned = o->nv->valueType;
    } else if (SymbolEntry* principal = PrincipalNv(o->fb)) {
      owned = NvSpecOf(principal) ? NvSpecOf(principal)->valueType : nullptr;
    } else {
      error.Set(485);
    }
    if (owned) {
      TypeNode* value = spec->valueType;
      TypeNode* actual =
          value && value->kind == NK_ARRAY_TYPE
              ? MakeArrayType(static_cast<ArrayTypeNode*>(value)->count, AddTypeRef(owned))
              : AddTypeRef(owned);
      r->actualType = actual;
      r->valueSize = TypeSizeQuiet(actual);
      InheritCpType(r, ownerNv, &error, &r->position);
    }
  }

  if (listed && plain) {
    if (family) {
      uint16_t size = r->actualType ? r->valueSize : spec->valueSize;
      uint32_t* sum = (spec->declFlags & STORAGE_CONST) ? o->constCpSize : o->cpSize;
      *sum += size;
    }
    ExpandPerElement(&o->copies, r, o->count, !family);
  } else if (listed && spread) {
    r->ownerCount = o->count;
  }

  ConvertInitValue(r);
  if (r->appliesTo == base + 2)
    ShareGlobalCp(r, &error);

  for (CpRecordNode* earlier = o->processed; earlier;
       earlier = static_cast<CpRecordNode*>(earlier->next)) {
    if (earlier == r)
      break;
    if (earlier->kind == NK_CP_RECORD && earlier->ownerIndex == r->ownerIndex && earlier->cpSpec &&
        SameCpType(earlier->cpSpec, spec)) {
      error.Set(o->block ? 458 : 420);
      break;
    }
  }

  if (!AttachCpRecord(r))
    error.Set(421);
  if (error.number)
    ReportError(error.number, &r->position);
}

/// Places every record of the chain, then the copies made for the further elements, which
/// follow the listed records in the result.
TreeNode* PlaceList(TreeNode* records, ListOwner* o) {
  o->processed = static_cast<CpRecordNode*>(records);
  for (TreeNode* n = records; n; n = n->next)
    if (n->kind == NK_CP_RECORD && static_cast<CpRecordNode*>(n)->cpSpec)
      PlaceOnOwner(static_cast<CpRecordNode*>(n), o);
  TreeNode* copies = o->copies;
  o->copies = nullptr;
  if (!copies)
    return records;
  TreeNode** tail = &records;
  while (*tail)
    tail = &(*tail)->next;
  *tail = copies;
  for (TreeNode* n = copies; n; n = n->next)
    PlaceOnOwner(static_cast<CpRecordNode*>(n), o);
  return records;
}

/// Repeats the bytes of a value until it has `size` bytes.
InitDataNode* RepeatedValue(const InitDataNode* value, uint16_t size) {
  InitDataNode* filled = MakeInitData(&value->position, nullptr, 0);
  MemFreeT(&filled->data);
  filled->data = static_cast<uint8_t*>(MemAllocZero(size ? size : 1));
  filled->dataLength = size;
  for (uint16_t i = 0; value->dataLength && i < size; ++i)
    filled->data[i] = value->data[i % value->dataLength];
  return filled;
}

/// A family's default repeated for each element of the family array.
void RepeatDefault(CpSpecNode* spec, uint16_t count) {
  TreeNode* value = spec->defaultValue;
  if (!value)
    return;
  uint16_t element = static_cast<uint16_t>(spec->valueSize / (count ? count : 1));
  InitDataNode* single = nullptr;
  if (value->kind == NK_INIT_DATA) {
    single = static_cast<InitDataNode*>(value);
  } else if (IsIntConstant(value)) {
    // A scalar default as its big-endian bytes.
    uint16_t v = ConstantValueOf(value);
    uint8_t bytes[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    single = element >= 2 ? MakeInitData(&value->position, bytes, 2)
                          : MakeInitData(&value->position, bytes + 1, 1);
  }
  if (!single)
    return;
  InitDataNode* filled = RepeatedValue(single, spec->valueSize);
  if (single != value) {
    TreeNode* scratch = single;
    FreeTree(&scratch);
  }
  FreeTree(&spec->defaultValue);
  spec->defaultValue = filled;
}

/// What a second declaration of a family must agree in with the first.
bool FamiliesAgree(const CpSpecNode* a, const CpSpecNode* b) {
  constexpr uint16_t kTypeBits =
      CPT_LIBRARY | CPT_NAMES_NV_TYPE | CPT_INHERITING | CPT_OWN_INITIAL_VALUE;
  if ((a->cpFlags & CP_INFO_FLAGS) != (b->cpFlags & CP_INFO_FLAGS) ||
      (a->cpTypeFlags & kTypeBits) != (b->cpTypeFlags & kTypeBits) ||
      a->typeScope != b->typeScope || a->typeIndex != b->typeIndex || a->declFlags != b->declFlags)
    return false;
  if ((a->cpTypeFlags & CPT_NAMES_NV_TYPE) &&
      (a->refTypeScope != b->refTypeScope || a->refTypeIndex != b->refTypeIndex))
    return false;
  if (!TypesCompatible(a->valueType, b->valueType, false))
    return false;
  return InitialisersEqual(a->defaultValue, b->defaultValue);
}

} // namespace

void DeclareCpFamily(SymbolEntry* symbol, DeclaratorNode* d, uint16_t memory) {
  const SourcePosition* at = &d->position;
  TypeNode* type = DeclaratorType(d);
  // 1: a bracketed count makes the family's value an array.
  uint16_t count = 0;
  if (type && type->kind == NK_ARRAY_TYPE) {
    count = static_cast<ArrayTypeNode*>(type)->count;
    type = static_cast<ArrayTypeNode*>(type)->element;
  }
  // 2: the type and the storage words.
  if (!type || type->kind != NK_CP_SPEC) {
    ReportError(145, at);
    return;
  }
  auto* spec = static_cast<CpSpecNode*>(CopyType(type));
  bool failed = false;
  if (count) {
    uint32_t size = static_cast<uint32_t>(spec->valueSize) * count;
    if (size > kMaxCpValueSize) {
      ReportError(556, at);
      size = kMaxCpValueSize;
      failed = true;
    } else if (RefusesArraysInModeS()) {
      ReportError(557, at);
      failed = true;
    }
    TypeNode* array = MakeArrayType(count, AddTypeRef(spec->valueType));
    ReleaseTypeRef(spec->valueType);
    spec->valueType = array;
    spec->valueSize = static_cast<uint16_t>(size);
    if (!failed)
      RepeatDefault(spec, count);
  }
  uint16_t storage = d->storage;
  if (memory || (storage & ~(STORAGE_CONST | STORAGE_FILE_DEFAULT))) {
    ReportError(142, at);
    failed = true;
  }
  // 3: the storage of a family's values, and its initial value.
  spec->declFlags = static_cast<uint16_t>(storage | kFamilyStorage);
  if (d->initialiser && (spec->cpTypeFlags & CPT_INHERITING)) {
    ReportError(472, &d->initialiser->position);
    FreeTree(&d->initialiser);
  } else if (d->initialiser) {
    TreeNode* value = ConvertInitializer(d->initialiser, spec->valueType, spec->declFlags);
    d->initialiser = nullptr;
    if (value) {
      FreeTree(&spec->defaultValue);
      spec->defaultValue = value;
      spec->cpTypeFlags |= CPT_OWN_INITIAL_VALUE;
    }
  }
  // 4: a family declared again must be the same family.
  if (symbol->type && symbol->type->kind == NK_CP_SPEC) {
    if (!failed && !FamiliesAgree(static_cast<CpSpecNode*>(symbol->type), spec))
      ReportError(401, at);
    return;
  }
  symbol->type = spec;
  PropertyState& p = Props();
  if (p.lastFamily)
    p.lastFamily->nextFamily = spec;
  else
    p.firstFamily = spec;
  p.lastFamily = spec;
}

void ProcessDevicePropertyList(TreeNode* list) {
  TreeNode* records = list && list->kind == NK_LIST ? TakeListItems(list) : list;
  PropertyState& p = Props();
  while (TreeNode* n = DetachFirst(&records)) {
    auto* r = static_cast<CpRecordNode*>(n);
    if (n->kind != NK_CP_RECORD || !r->cpSpec) {
      FreeTree(&n);
      continue;
    }
    const SourcePosition* at = &r->position;
    CpSpecNode* spec = r->cpSpec;
    if (IsStandardType(spec, kNvTypeCp) || IsStandardType(spec, kNvMaxLengthCp))
      ReportError(543, at);
    RecordError error;
    if (r->appliesTo == CP_STATIC)
      error.Set(404);
    else if (r->appliesTo == CP_GLOBAL)
      error.Set(405);
    else if ((spec->cpTypeFlags & CPT_LIBRARY) && (spec->cpTypeFlags & CPT_INHERITING))
      error.Set(461);
    else if (NamesConfigurationNvArray(r) && r->indexExpr)
      r->elementOffset = ConstantValueOf(r->indexExpr);
    else if (NamesConfigurationNvArray(r))
      UseWholeCpNvArray(r, &error);
    else if (r->indexExpr)
      error.Set(408);
    if (error.number) {
      ReportError(error.number, at);
      FreeTree(&n);
      continue;
    }
    r->appliesTo = CP_ON_DEVICE;
    ConvertInitValue(r);
    bool twice = false;
    for (CpRecordNode* e = p.firstDeviceProperty; e && !twice;
         e = static_cast<CpRecordNode*>(e->next))
      twice = SameCpType(e->cpSpec, spec);
    if (twice) {
      ReportError(406, at);
      FreeTree(&n);
      continue;
    }
    if (p.lastDeviceProperty)
      p.lastDeviceProperty->next = r;
    else
      p.firstDeviceProperty = r;
    p.lastDeviceProperty = r;
    if (!AttachCpRecord(r))
      ReportError(421, at);
  }
}

void ProcessNvPropertyList(NvSpecNode* spec, SymbolEntry* nv, TreeNode* records) {
  auto& data = nv->data.nv;
  uint16_t count = NvElementCount(nv);
  bool array = nv->type && nv->type->kind == NK_ARRAY_TYPE;
  ListOwner owner{false,
                  spec,
                  nullptr,
                  data.firstIndex,
                  array ? count : uint16_t{0},
                  &data.constCpSize,
                  &data.cpSize,
                  nullptr,
                  nullptr};
  data.properties = PlaceList(records, &owner);
}

void ProcessFbPropertyList(FbSpecNode* spec, uint16_t firstFbIndex) {
  uint16_t count = (spec->fbFlags & FB_ARRAY) ? spec->arrayCount : 0;
  ListOwner owner{true,          nullptr, spec,   firstFbIndex, count, &spec->constCpSize,
                  &spec->cpSize, nullptr, nullptr};
  spec->propertyList = PlaceList(spec->propertyList, &owner);
}

bool AttachCpRecord(CpRecordNode* r) {
  if (r->mergedFlag)
    return true;
  CpSpecNode* spec = r->cpSpec;
  if (!IsFamilyRecord(r)) {
    for (CpRecordNode* o = spec->firstRecord; o; o = o->nextInFamily)
      if (o->elementOffset == r->elementOffset || o->wholeArray || r->wholeArray)
        return false;
  } else {
    PropertyState& p = Props();
    if (p.cpNumber < kMaxCpNumber) {
      ++p.cpNumber;
    } else if (!p.cpNumberExhausted) {
      p.cpNumberExhausted = true;
      ReportMessage(MSG_SEVERE, 236, &r->position);
    }
    r->cpIndex = static_cast<uint16_t>(kCpIndexBase + p.cpNumber);
  }
  if (spec->lastRecord)
    spec->lastRecord->nextInFamily = r;
  else
    spec->firstRecord = r;
  spec->lastRecord = r;
  return true;
}

void ExpandPerElement(TreeNode** out, CpRecordNode* record, uint16_t count, bool advance) {
  for (uint16_t i = 1; i < count; ++i) {
    auto* copy = static_cast<CpRecordNode*>(MemDuplicate(record));
    copy->next = nullptr;
    copy->indexExpr = CopyExprTree(record->indexExpr);
    copy->initValue = CopyExprTree(record->initValue);
    copy->rangeModString = PoolStrDup(record->rangeModString);
    AddTypeRef(copy->actualType);
    // What the record owns is the copy's own, so that each may be released alone.
    for (void*& block : copy->ownedBlocks)
      block = MemDuplicate(block);
    for (int a = 0; a < 4; ++a) {
      void** elements = copy->ownedArrays[a];
      if (!elements)
        continue;
      copy->ownedArrays[a] = static_cast<void**>(MemDuplicate(elements));
      for (uint16_t e = 0; e < copy->arrayCounts[a / 2]; ++e)
        copy->ownedArrays[a][e] = MemDuplicate(elements[e]);
    }
    // A copy is placed on its own: it shares and is chained as the placement decides.
    copy->firstSharer = copy->lastSharer = copy->sharedWith = nullptr;
    copy->nextInFamily = copy->nextInList = nullptr;
    copy->mergedFlag = 0;
    copy->expandedFrom = record;
    copy->ownerIndex = static_cast<uint16_t>(record->ownerIndex + i);
    if (advance)
      copy->elementOffset = static_cast<uint16_t>(record->elementOffset + i);
    TreeNode** at = out;
    while (*at && static_cast<CpRecordNode*>(*at)->ownerIndex <= copy->ownerIndex)
      at = &(*at)->next;
    copy->next = *at;
    *at = copy;
  }
}

void ApplyProfileDefault(CpRecordNode* record, const ProfileCpNode* member) {
  auto* value = member && member->subTree && member->subTree->kind == NK_INIT_DATA
                    ? static_cast<const InitDataNode*>(member->subTree)
                    : nullptr;
  if (!value || !record->cpSpec || record->initValue ||
      (record->cpSpec->cpTypeFlags & CPT_OWN_INITIAL_VALUE))
    return;
  for (TreeNode* n = record; n; n = n->next) {
    auto* r = static_cast<CpRecordNode*>(n);
    if (r != record && r->expandedFrom != record)
      continue;
    uint16_t size = r->actualType ? r->valueSize : r->cpSpec->valueSize;
    FreeTree(&r->initValue);
    r->initValue = RepeatedValue(value, size);
    r->profileInitFlag = 1;
  }
}
