// Network variables: the network specifier and its rules among the other specifiers, and the
// declaration of an NV: checks, BindInfo, size, counters, NV indexes and the NV table.
#include "modcomp/sema/network_variables.h"

#include <string.h>

#include "modcomp/sema/attributes.h"
#include "modcomp/sema/declarations.h"
#include "modcomp/sema/initializers.h"
#include "modcomp/sema/properties.h"
#include "modcomp/sema/property_lists.h"
#include "modcomp/sema/string_pool.h"
#include "modcomp/sema/types.h"
#include "modcomp/state.h"

namespace {

constexpr uint16_t kInterfaceNvSizeLimit = 228; // bytes of an NV in the Tarvo and Brevik modes
constexpr uint16_t kChipNvSizeLimit = 31;       // and in the chip modes
constexpr uint16_t kLargeNvSize = 32;           // from here on older devices cannot take it
constexpr uint8_t kInputXor = 12;               // turns an output's direction into an input's

/// Storage words an NV cannot have.
constexpr uint16_t kRefusedNvStorage = STORAGE_TYPEDEF | STORAGE_SYSTEM | STORAGE_STATIC |
                                       STORAGE_EXTERN | STORAGE_AUTO | STORAGE_PARAMETER;

/// The one error of a declaration: the first found, except that an index error replaces a
/// size or type error, after which the declaration still goes on.
struct NvError {
  int number = 0;
  bool sizeOrType = false; // the error is one of the size and type checks

  void Set(int n) {
    if (!number)
      number = n;
  }
};

/// Messages 94, 95, 96 for what an NV value cannot hold; 0 when it holds none of them.
int ForbiddenContent(TypeNode* type) {
  switch (type ? type->kind : 0) {
  case NK_ARRAY_TYPE: {
    auto* array = static_cast<ArrayTypeNode*>(type);
    return array->count == 0 ? 94 : ForbiddenContent(array->element);
  }
  case NK_FUNCTION_TYPE:
    return 95;
  case NK_POINTER_TYPE:
    return 96;
  case NK_STRUCT_TYPE:
  case NK_UNION_TYPE: {
    const MemberListNode* members = GetMemberList(type);
    for (uint16_t i = 0; members && i < members->count; ++i)
      if (int found = ForbiddenContent(members->members[i].type))
        return found;
    return 0;
  }
  case NK_BIT_FIELD_TYPE:
    return ForbiddenContent(static_cast<BitFieldTypeNode*>(type)->base);
  default:
    return 0;
  }
}

/// Step 1: the NV's own copy of its NvSpec, an NV array's node around it; the declared type
/// (one reference, for the symbol) or null when the declarator makes no NV of it.
TypeNode* OwnNvType(DeclaratorNode* d, NvSpecNode** specOut) {
  *specOut = nullptr;
  TypeNode* type = DeclaratorType(d);
  if (!type)
    return nullptr;
  if (type->kind == NK_ARRAY_TYPE) {
    auto* array = static_cast<ArrayTypeNode*>(type);
    if (!array->element || array->element->kind != NK_NV_SPEC)
      return AddTypeRef(type);
    TypeNode* copy = CopyType(array->element);
    ReleaseTypeRef(array->element);
    array->element = copy;
    *specOut = static_cast<NvSpecNode*>(copy);
    return AddTypeRef(type);
  }
  if (type->kind != NK_NV_SPEC)
    return AddTypeRef(type);
  auto* spec = static_cast<NvSpecNode*>(CopyType(type));
  *specOut = spec;
  TypeNode* value = spec->valueType;
  if (value && value->kind == NK_ARRAY_TYPE) {
    // An array typedef makes an NV array of its elements.
    auto* valueArray = static_cast<ArrayTypeNode*>(value);
    spec->valueType = AddTypeRef(valueArray->element);
    ReleaseTypeRef(value);
    return MakeArrayType(valueArray->count, spec);
  }
  return spec;
}

/// Step 9: the connection checks, and the default authentication of an output.
void CheckConnection(NvSpecNode* spec, const SourcePosition* at, NvError* error) {
  auto* info = static_cast<BindInfoNode*>(spec->bindInfo);
  uint16_t conn = info->connFlags;
  bool output = spec->directionFlags & NV_OUTPUT;
  bool service = conn & BIND_SERVICE_GIVEN;
  if (!output && service)
    ReportWarning(89, at);
  if (conn & BIND_NONBIND)
    error->Set(88);
  uint16_t serviceType = (conn & BIND_SERVICE_MASK) >> kServiceShift;
  if ((conn & BIND_AUTH_GIVEN) && (conn & BIND_AUTHENTICATED) && service &&
      serviceType != SERVICE_ACKD)
    error->Set(216);
  if (output && !(conn & BIND_AUTH_GIVEN)) {
    conn = static_cast<uint16_t>((conn | BIND_AUTH_GIVEN) &
                                 ~(BIND_AUTHENTICATED | BIND_AUTH_CFG_MASK));
    conn |= static_cast<uint16_t>(CFG_CONFIG << kAuthCfgShift);
    info->connFlags = conn;
  }
}

/// Step 13: the NV's indexes; false after an index error.
bool AssignIndexes(SymbolEntry* symbol, NvSpecNode* spec, uint16_t count, NvError* error) {
  CodegenState& cg = gState.codegen;
  int limit = cg.nvMaximum < kMaxNvIndex ? cg.nvMaximum : kMaxNvIndex;
  int n = cg.nvCount + count - 1 >= limit           ? 92
          : cg.microInterface                       ? 93
          : (cg.nodeFlags & NODE_NV_PROCESSING_OFF) ? 245
                                                    : 0;
  if (n) {
    // An index error replaces a size or type error.
    if (!error->number || error->sizeOrType)
      error->number = n;
    return false;
  }
  uint16_t length = 0;
  char* text = spec->sdString && spec->sdString->kind == NK_STRING
                   ? JoinStringParts(static_cast<StringLiteralNode*>(spec->sdString), &length)
                   : nullptr;
  symbol->data.nv.firstIndex = cg.nvCount;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t index = static_cast<uint16_t>(cg.nvCount + i);
    cg.nvTable[index] = symbol;
    if (text) {
      char* copy = static_cast<char*>(MemAlloc(length + 1u));
      memcpy(copy, text, length + 1u);
      cg.nvSdStrings[index] = copy;
    }
  }
  if (text)
    MemFreeT(&text);
  cg.nvCount = static_cast<uint16_t>(cg.nvCount + count);
  ++cg.nvDeclarationCount;
  return true;
}

void RaiseTo(uint8_t* value, uint16_t size) {
  uint8_t byte = static_cast<uint8_t>(size > 0xFF ? 0xFF : size);
  if (*value < byte)
    *value = byte;
}

void AddElements(uint16_t* counter, uint16_t count) {
  *counter = static_cast<uint16_t>(*counter + count);
}

} // namespace

TypeNode* MakeNvSpec(const SourcePosition* position, uint16_t direction, uint32_t kind) {
  auto* node = static_cast<NvSpecNode*>(NewTypeNode(NK_NV_SPEC, sizeof(NvSpecNode)));
  SetPosition(node, position);
  node->typeNameId = kNoName;
  bool input = direction == kNvInputWord;
  // Only the interface modes know polled inputs.
  if (input && kind == NV_KIND_POLLED && !InInterfaceMode()) {
    ReportWarning(53, position);
    kind = NV_KIND_PLAIN;
  }
  node->directionFlags = input ? kind ^ kInputXor : kind;
  return node;
}

TypeNode* SetChangeableType(TypeNode* spec) {
  if (spec && spec->kind == NK_NV_SPEC) {
    static_cast<NvSpecNode*>(spec)->changeableType = 1;
    gState.codegen.changeableTypeNv = 1;
  }
  return spec;
}

TypeNode* SetSdString(TypeNode* spec, TreeNode* literal) {
  if (spec && spec->kind == NK_NV_SPEC && literal) {
    auto* nv = static_cast<NvSpecNode*>(spec);
    FreeTree(&nv->sdString);
    nv->sdString = literal;
    return spec;
  }
  FreeTree(&literal);
  return spec;
}

void CompleteNvSpecifiers(NvSpecNode* nv, CpSpecNode* cp, SymbolEntry* typeName, uint16_t* storage,
                          const SourcePosition* position) {
  const CodegenState& cg = gState.codegen;
  if (*storage & STORAGE_CONFIG) {
    int error = !nv                                         ? 148
                : nv->directionFlags & NV_OUTPUT            ? 149
                : InInterfaceMode() && cg.standardProgramId ? 454
                                                            : 0;
    if (error) {
      ReportError(error, position);
      *storage &= static_cast<uint16_t>(~STORAGE_CONFIG); // the refused word is dropped
    } else {
      *storage |= STORAGE_EEPROM | STORAGE_CONST;
      // A function value is refused with the declaration; it has no const form.
      if (nv->valueType && nv->valueType->kind != NK_FUNCTION_TYPE)
        nv->valueType = MakeConstType(nv->valueType);
    }
  }
  if (!nv)
    return;
  if (typeName && SymbolClassOf(typeName) == SYM_TYPELIB_TYPE) {
    const auto& lib = typeName->data.libraryType;
    if (!(lib.flags & LT_CP_TYPE)) {
      nv->typeScope = lib.scope;
      nv->typeIndex = lib.index;
    } else if (lib.flags & LT_REFERENCE) {
      nv->typeScope = lib.refScope;
      nv->typeIndex = lib.refIndex;
    }
  }
  if (cp) {
    // A configuration NV: its CP type from the library, its value the NV's.
    ApplyCpType(typeName, cp, cg.standardProgramId, position);
    nv->inheritsType = (cp->cpTypeFlags & CPT_INHERITING) ? 1 : 0;
    cp->valueType = AddTypeRef(nv->valueType);
    cp->valueSize = TypeSizeQuiet(nv->valueType);
    FreeTreeT(&nv->cpSpec);
    nv->cpSpec = AddTypeRef(cp);
  }
  if ((cp || (*storage & STORAGE_CONFIG)) && (nv->directionFlags & NV_POLLED)) {
    ReportWarning(53, position);
    nv->directionFlags &= ~NV_POLLED;
  }
}

void DeclareNetworkVariable(SymbolEntry* symbol, DeclaratorNode* d, uint16_t memory) {
  CodegenState& cg = gState.codegen;
  const SourcePosition* at = &d->position;
  symbol->data.nv.firstIndex = kNoNvIndex;
  symbol->data.nv.memory = memory;
  NvSpecNode* spec;
  TypeNode* declared = OwnNvType(d, &spec);
  if (spec && cg.standardProgramId && spec->typeIndex == 0 && !spec->inheritsType)
    ReportWarning(479, at);

  // 3: the specifier must be an NvSpec of a value that is no array.
  if (!spec || !spec->valueType || spec->valueType->kind == NK_ARRAY_TYPE) {
    FreeTreeT(&declared);
    ReportError(145, at);
    return;
  }
  NvError error;
  uint16_t storage = d->storage;
  bool output = spec->directionFlags & NV_OUTPUT;
  bool configNv = spec->cpSpec != nullptr;
  bool config = storage & STORAGE_CONFIG;
  // 4: storage.
  if ((storage & kRefusedNvStorage) ||
      ((storage & STORAGE_CONST) && (storage & STORAGE_UNINIT) && !config))
    error.Set(142);
  else if ((storage & STORAGE_UNINIT) && !(storage & (STORAGE_EEPROM | STORAGE_CONFIG)))
    error.Set(357);
  else if (configNv && config)
    error.Set(142);
  else if (configNv && output)
    error.Set(419);

  // 5: the symbol's record; a configuration NV's own CpSpec.
  symbol->type = declared;
  if (configNv) {
    auto* cp = static_cast<CpSpecNode*>(CopyType(spec->cpSpec));
    ReleaseTypeRef(spec->cpSpec);
    spec->cpSpec = cp;
    // The property's value is one element of the NV.
    if (cp->valueType != spec->valueType) {
      FreeTreeT(&cp->valueType);
      cp->valueType = AddTypeRef(spec->valueType);
      cp->valueSize = TypeSizeQuiet(spec->valueType);
    }
    storage |= STORAGE_EEPROM;
    cp->declFlags = storage;
    if (storage & STORAGE_CONST)
      ReportWarning(599, at);
  } else if (!output && (storage & STORAGE_CONST) &&
             !(storage & (STORAGE_EEPROM | STORAGE_CONFIG))) {
    storage |= STORAGE_RAM;
  }
  symbol->data.nv.storage = storage;

  // 6: the initialiser; a configuration NV's is its CP's default.
  if (spec->inheritsType) {
    if (d->initialiser) {
      ReportError(472, &d->initialiser->position);
      FreeTree(&d->initialiser);
    }
    symbol->data.nv.sizeWord |= NV_TYPE_TO_INHERIT;
  } else if (d->initialiser) {
    CheckInitializer(symbol, at, &d->initialiser);
  }
  if (configNv) {
    auto* cp = static_cast<CpSpecNode*>(spec->cpSpec);
    if (d->initialiser) {
      FreeTree(&cp->defaultValue);
      cp->defaultValue = CopyExprTree(d->initialiser);
      cp->cpTypeFlags |= CPT_OWN_INITIAL_VALUE;
    } else if (cp->defaultValue) {
      d->initialiser = CopyExprTree(cp->defaultValue);
    }
  }
  if (InInterfaceMode() && d->initialiser)
    symbol->data.nv.initialiser = CopyExprTree(d->initialiser);

  // 7, 8: the BindInfo.
  if (!spec->bindInfo)
    spec->bindInfo = MakeEmptyBindInfo();
  bool array = declared->kind == NK_ARRAY_TYPE;
  if (configNv && array)
    static_cast<BindInfoNode*>(spec->bindInfo)->connFlags |=
        BIND_ELEMENTS_BOUND | BIND_CONFIG_NV_ARRAY;
  CheckConnection(spec, at, &error);

  // 10: the element count.
  uint16_t count = array ? static_cast<ArrayTypeNode*>(declared)->count : 1;
  if (count == 0 || count > cg.nvMaximum) {
    error.Set(count == 0 ? 86 : 92);
    count = 1;
  }

  if (!error.number) {
    // 11: the size of one element, and what a value cannot hold.
    uint16_t size = TypeSize(at, spec->valueType);
    symbol->data.nv.sizeWord =
        static_cast<uint16_t>((symbol->data.nv.sizeWord & 0xFF00) | (size > 0xFF ? 0xFF : size));
    uint16_t limit = InInterfaceMode() ? kInterfaceNvSizeLimit : kChipNvSizeLimit;
    if (size > limit)
      error.Set(90);
    else if (InInterfaceMode() && size >= kLargeNvSize)
      ReportWarning(573, at);
    if (int content = ForbiddenContent(spec->valueType))
      error.Set(content);
    error.sizeOrType = error.number != 0;

    // 12: the counters.
    if (output) {
      RaiseTo(&cg.largestOutputNvSize, size);
    } else {
      AddElements(&cg.inputNvElements, count);
      if (config)
        AddElements(&cg.inputConfigNvElements, count);
    }
    RaiseTo(&cg.largestNvSize, size);

    // 13, 14: indexes, then storage (a configuration NV keeps its memory word for later).
    if (AssignIndexes(symbol, spec, count, &error) && !configNv) {
      DeclarationHooks& hooks = gState.decls.hooks;
      if (hooks.allocateStorage)
        hooks.allocateStorage(at, symbol, &d->initialiser, memory);
    }

    // 15: the property list goes to the property pass, which places its records.
    if (!error.number && d->nvProperties) {
      if (configNv || config) {
        error.Set(configNv ? 409 : 410);
        FreeTree(&d->nvProperties);
      } else {
        TreeNode* list = d->nvProperties;
        d->nvProperties = nullptr;
        ProcessNvPropertyList(spec, symbol, TakeListItems(list));
      }
    }
  }
  if (error.number)
    ReportError(error.number, at);
  else
    CheckNameLength(symbol, at);
}

void CheckNameLength(const SymbolEntry* symbol, const SourcePosition* position) {
  const char* name = NameText(symbol->nameId);
  if (strlen(name) > kMaxNameLength)
    ReportMessageArgs(MSG_ERROR, SymbolClassOf(symbol) == SYM_MSG_TAG ? 316 : 315, position, name,
                      static_cast<int>(kMaxNameLength));
}

uint16_t NvElementCount(const SymbolEntry* symbol) {
  TypeNode* type = symbol && SymbolClassOf(symbol) == SYM_NV ? symbol->type : nullptr;
  return type && type->kind == NK_ARRAY_TYPE ? static_cast<ArrayTypeNode*>(type)->count : 1;
}
