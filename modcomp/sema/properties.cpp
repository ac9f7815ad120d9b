// Configuration properties as the declarations write them: property specifiers, the CP type,
// and the records of the property lists up to their attachment.
#include "modcomp/sema/properties.h"

#include <stdio.h>
#include <stdlib.h>

#include "modcomp/sema/network_variables.h"
#include "modcomp/sema/string_pool.h"
#include "modcomp/sema/typelib.h"
#include "modcomp/sema/types.h"
#include "modcomp/sema/typing.h"
#include "modcomp/state.h"

namespace {

/// The standard CP type that the newer guidelines replace.
constexpr uint8_t kGuidelineCpScope = 0;
constexpr uint16_t kGuidelineCpIndex = 25;
constexpr const char* kDefaultGuidelines = "3.4";

/// The cp_info flag of each selector, from 1.
constexpr uint16_t kSelectorFlags[] = {0,
                                       CP_CONFIG_PROP,
                                       CP_FAMILY,
                                       CP_DEVICE_SPECIFIC,
                                       CP_MANUFACTURING_ONLY,
                                       CP_OBJECT_DISABLED,
                                       CP_OFFLINE,
                                       CP_RESET_REQUIRED};

CpRecordNode* AsRecord(TreeNode* node) {
  return node && (node->kind == NK_CP_UNRESOLVED || node->kind == NK_CP_RECORD)
             ? static_cast<CpRecordNode*>(node)
             : nullptr;
}

/// The first property family (class 15) or NV (class 6) of the name.
SymbolEntry* PropertyEntry(uint16_t nameId) {
  NameEntry* name = NameAt(nameId);
  for (SymbolEntry* e = name ? name->newest : nullptr; e; e = e->older)
    if (SymbolClassOf(e) == SYM_CP_FAMILY || SymbolClassOf(e) == SYM_NV)
      return e;
  return nullptr;
}

/// The guidelines version is newer than those the type of index 25 belongs to: a major number
/// above 4, or 3 with a minor number of 4 or more (versions 4.x keep the type).
bool GuidelinesReplaceType25() {
  const char* text = gState.codegen.guidelineVersion;
  if (!text)
    text = kDefaultGuidelines;
  char* end;
  long major = strtol(text, &end, 10);
  long minor = *end == '.' ? strtol(end + 1, nullptr, 10) : 0;
  return major > 4 || (major == 3 && minor >= 4);
}

/// The joined text of a range_mod_string literal (released) in place of the slot's.
void SetRangeText(char** slot, TreeNode* literal) {
  uint16_t length;
  char* text = literal && literal->kind == NK_STRING
                   ? JoinStringParts(static_cast<StringLiteralNode*>(literal), &length)
                   : nullptr;
  if (text) {
    if (*slot)
      MemFreeT(slot);
    *slot = text;
  }
  FreeTree(&literal);
}

/// Where an NV of the block implements the profile CP member of the name: the NV that
/// implements the NV member the CP member applies to.
struct ProfileCpImplementation {
  SymbolEntry* nv;        // the NV
  NvSpecNode* nvSpec;     // its NvSpec
  CpSpecNode* cpSpec;     // the CpSpec of the NV's property of the member's CP type, if any
  uint16_t nvIndex;       // the NV index that implements the member
  uint16_t elementOffset; // that index's element within the NV array
};

bool FindProfileCpImplementation(const FbSpecNode* block, uint16_t nameId,
                                 ProfileCpImplementation* found) {
  const ProfileCpNode* member = nullptr;
  for (const TreeNode* n = block->profileCpMembers; n && !member; n = n->next) {
    auto* m = static_cast<const ProfileCpNode*>(n);
    if (m->nameId == nameId && !(m->flags & PCP_HIDDEN) && m->appliesTo)
      member = m;
  }
  if (!member)
    return false;
  bool user = member->flags & PCP_USER_LEVEL;
  for (const TreeNode* n = block->profileNvMembers; n; n = n->next) {
    auto* m = static_cast<const ProfileNvNode*>(n);
    if (m->memberNumber != member->appliesTo || ((m->flags & PNV_USER_LEVEL) != 0) != user)
      continue;
    SymbolEntry* nv =
        m->nvIndex == kMemberNotImplemented ? nullptr : gState.codegen.nvTable[m->nvIndex];
    if (!nv)
      return false;
    *found = {nv, NvSpecOf(nv), nullptr, m->nvIndex,
              static_cast<uint16_t>(m->nvIndex - nv->data.nv.firstIndex)};
    for (const TreeNode* p = nv->data.nv.properties; p && !found->cpSpec; p = p->next) {
      const CpSpecNode* spec = static_cast<const CpRecordNode*>(p)->cpSpec;
      if (p->kind == NK_CP_RECORD && spec && (spec->cpTypeFlags & CPT_LIBRARY) &&
          spec->typeScope == member->typeScope && spec->typeIndex == member->typeIndex)
        found->cpSpec = const_cast<CpSpecNode*>(spec);
    }
    if (!found->cpSpec && found->nvSpec)
      found->cpSpec = static_cast<CpSpecNode*>(found->nvSpec->cpSpec);
    return true;
  }
  return false;
}

} // namespace

TypeNode* MakeCpSpec(uint32_t selector, const SourcePosition* position) {
  auto* spec = static_cast<CpSpecNode*>(NewTypeNode(NK_CP_SPEC, sizeof(CpSpecNode)));
  SetPosition(spec, position);
  spec->typeNameId = kNoName;
  if (selector < sizeof kSelectorFlags / sizeof kSelectorFlags[0])
    spec->cpFlags = kSelectorFlags[selector];
  DeclarationState& d = gState.decls;
  if (!d.cpLayoutFixed) {
    // The layout of property arrays is that of the optimization level in force now: a later
    // pragma cannot change it under the properties declared before.
    const CodegenState& cg = gState.codegen;
    d.cpLayoutFixed = true;
    d.cpLayoutOptimized = cg.optimizationPragmaSet && cg.optimizationLevel >= 3;
  }
  return spec;
}

TypeNode* MergeCpInfo(TypeNode* target, TypeNode* further) {
  if (!further || further->kind != NK_CP_SPEC)
    return target;
  if (!target || target->kind != NK_CP_SPEC)
    return further;
  auto* into = static_cast<CpSpecNode*>(target);
  auto* from = static_cast<CpSpecNode*>(further);
  into->cpFlags |= from->cpFlags & (CP_CONFIG_PROP | CP_FAMILY);
  for (uint16_t flag = CP_DEVICE_SPECIFIC; flag <= CP_RESET_REQUIRED; flag <<= 1) {
    if (!(from->cpFlags & flag))
      continue;
    if (into->cpFlags & flag)
      ReportWarning(559, &from->position);
    into->cpFlags |= flag;
  }
  TreeNode* released = further;
  FreeTree(&released);
  return target;
}

TypeNode* AttachRangeModString(TypeNode* spec, TreeNode* literal) {
  if (spec && spec->kind == NK_CP_SPEC)
    SetRangeText(&static_cast<CpSpecNode*>(spec)->rangeModString, literal);
  else
    FreeTree(&literal);
  return spec;
}

void ApplyCpType(SymbolEntry* typeName, CpSpecNode* spec, bool warn,
                 const SourcePosition* position) {
  if (!spec)
    return;
  bool library = typeName && SymbolClassOf(typeName) == SYM_TYPELIB_TYPE;
  if (!IsLibraryCpType(typeName)) {
    ReportError(477, position);
    if (library && warn)
      ReportWarning(478, position);
    return;
  }
  const auto& lib = typeName->data.libraryType;
  bool inheriting = lib.flags & LT_INHERITS;
  bool namesNvType = lib.flags & LT_REFERENCE;
  spec->cpTypeFlags |= CPT_LIBRARY;
  spec->typeScope = lib.scope;
  spec->typeIndex = lib.index;
  if (inheriting)
    spec->cpTypeFlags |= CPT_INHERITING;
  if (namesNvType) {
    spec->cpTypeFlags |= CPT_NAMES_NV_TYPE;
    spec->refTypeScope = lib.refScope;
    spec->refTypeIndex = lib.refIndex;
  }
  FreeTree(&spec->defaultValue);
  spec->defaultValue = CopyExprTree(lib.defaultValue);
  if (warn && !namesNvType && !inheriting)
    ReportWarning(478, position);
}

TreeNode* MakePropertyRef(const SourcePosition* position, uint16_t nameId,
                          const FbSpecNode* block) {
  auto* record = NewNodeT<CpRecordNode>(NK_CP_UNRESOLVED);
  SetPosition(record, position);
  SymbolEntry* target = nullptr;
  ProfileCpImplementation member{};
  if (block && FindProfileCpImplementation(block, nameId, &member)) {
    target = member.nv;
    record->nvSpec = member.nvSpec;
    record->cpSpec = member.cpSpec;
    record->memberNvIndex = member.nvIndex;
    record->memberElement = member.elementOffset;
  } else if ((target = PropertyEntry(nameId)) != nullptr) {
    if (SymbolClassOf(target) == SYM_CP_FAMILY && target->type &&
        target->type->kind == NK_CP_SPEC) {
      record->cpSpec = static_cast<CpSpecNode*>(target->type);
    } else if (NvSpecNode* nv = NvSpecOf(target)) {
      record->nvSpec = nv;
      record->cpSpec = static_cast<CpSpecNode*>(nv->cpSpec);
    }
    if (block && !record->cpSpec)
      target = nullptr;
  }
  if (!target) {
    ReportMessageArgs(MSG_ERROR, block ? 471 : 402, position, NameText(nameId));
    return record;
  }
  record->target = target;
  target->classWord |= SYM_REFERENCED;
  return record;
}

TreeNode* SetPropertyIndex(TreeNode* record, TreeNode* index) {
  CpRecordNode* r = AsRecord(record);
  if (!r || !index) {
    FreeTree(&index);
    return record;
  }
  bool arrayTarget = r->target && SymbolClassOf(r->target) == SYM_NV && r->target->type &&
                     r->target->type->kind == NK_ARRAY_TYPE;
  if (r->kind != NK_CP_UNRESOLVED || r->indexExpr || (r->target && !arrayTarget)) {
    ReportError(408, &index->position);
    FreeTree(&index);
    return record;
  }
  if (!RequireConstant(index)) {
    FreeTree(&index);
    return record;
  }
  // Without a target (its name was refused) there is no count to hold the index against.
  if (arrayTarget && ConstantValueOf(index) >= NvElementCount(r->target)) {
    ReportError(345, &index->position);
    FreeTree(&index);
    return record;
  }
  r->indexExpr = index;
  return record;
}

TreeNode* MakePropertyInstance(const SourcePosition* position, TreeNode* record,
                               uint32_t placement) {
  CpRecordNode* r = AsRecord(record);
  if (!r)
    return record;
  SetPosition(r, position);
  if (!r->cpSpec) {
    if (r->target)
      ReportMessageArgs(MSG_ERROR, 403, position, NameText(r->target->nameId));
    return record;
  }
  r->kind = NK_CP_RECORD;
  r->appliesTo = placement;
  const CpSpecNode* spec = r->cpSpec;
  bool family = r->target && SymbolClassOf(r->target) == SYM_CP_FAMILY;
  if (family && (spec->cpTypeFlags & CPT_LIBRARY) && spec->typeScope == kGuidelineCpScope &&
      spec->typeIndex == kGuidelineCpIndex && GuidelinesReplaceType25())
    ReportWarning(606, position);
  return record;
}

TreeNode* SetPropertyInit(TreeNode* record, TreeNode* initValue, TreeNode* rangeLiteral) {
  CpRecordNode* r = AsRecord(record);
  if (!r) {
    FreeTree(&initValue);
    FreeTree(&rangeLiteral);
    return record;
  }
  if (initValue) {
    FreeTree(&r->initValue);
    r->initValue = initValue;
  }
  SetRangeText(&r->rangeModString, rangeLiteral);
  return record;
}

TreeNode* AttachNvProperties(TreeNode* declarator, TreeNode* list) {
  if (!list)
    return declarator;
  if (!declarator || declarator->kind != NK_DECLARATOR) {
    ReportError(417, &list->position);
    FreeTree(&list);
    return declarator;
  }
  auto* d = static_cast<DeclaratorNode*>(declarator);
  if (d->nvProperties) {
    ReportError(418, &list->position);
    FreeTree(&list);
    return declarator;
  }
  d->nvProperties = list;
  return declarator;
}
