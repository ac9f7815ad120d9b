// The specifier step of a declaration: the specifier list combined into a type with its storage
// and memory words, tags bound, structures laid out, parameter lists checked.
#include "modcomp/sema/specifiers.h"

#include <array>
#include <bit>
#include <span>
#include <vector>

#include "modcomp/sema/network_variables.h"
#include "modcomp/sema/properties.h"
#include "modcomp/sema/types.h"
#include "modcomp/state.h"

namespace {

constexpr uint8_t kBitsPerByte = 8;

/// The storage words that give a declaration its storage, so that no default is supplied.
constexpr uint16_t kExplicitStorage =
    STORAGE_TYPEDEF | STORAGE_FILE_DEFAULT | STORAGE_STATIC | STORAGE_EXTERN | STORAGE_AUTO;
/// The type words a bit field's base may have.
constexpr uint16_t kBitFieldWords = BT_INT | BT_SHORT | BT_SIGNED | BT_UNSIGNED;

bool IsNetworkKind(uint32_t kind) {
  return kind == NK_MSG_TAG_TYPE || kind == NK_NV_SPEC || kind == NK_TIMER_TYPE ||
         kind == NK_BIND_INFO || kind == NK_CP_SPEC;
}

uint16_t CurrentScopeId() {
  return gState.symbols.current ? gState.symbols.current->id : 1;
}

/// The newest tag of the class (and, for structures, the union bit) under the name.
SymbolEntry* NewestTag(uint16_t nameId, uint16_t symbolClass, uint16_t unionBit) {
  NameEntry* name = NameAt(nameId);
  for (SymbolEntry* e = name ? name->newest : nullptr; e; e = e->older)
    if (SymbolClassOf(e) == symbolClass && (e->classWord & SYM_UNION_TAG) == unionBit)
      return e;
  return nullptr;
}

/// The tag a definition or a reference binds to: the newest one, unless a definition here
/// needs a tag of its own (none yet, another scope's, or one defined already).
SymbolEntry* BindTag(TagTypeNode* type, uint16_t symbolClass, uint16_t unionBit, bool defining,
                     const SourcePosition* position) {
  SymbolEntry* found = NewestTag(type->tagNameId, symbolClass, unionBit);
  if (found && !(defining && (found->scopeId != CurrentScopeId() || found->node)))
    return found;
  SymbolEntry* tag = DeclareSymbol(position, type->tagNameId, symbolClass);
  if (tag)
    tag->classWord |= unionBit;
  return tag;
}

/// Applies the qualifiers to the type; false when the type cannot take them (error 145).
bool ApplyQualifiers(TypeNode** type, uint16_t qualifiers, uint16_t* storage) {
  TypeNode* t = *type;
  switch (t->kind) {
  case NK_BIT_FIELD_TYPE:
  case NK_FUNCTION_TYPE:
  case NK_MSG_TAG_TYPE:
  case NK_TIMER_TYPE:
  case NK_BIND_INFO:
    return false;
  case NK_NV_SPEC:
  case NK_CP_SPEC:
    if (qualifiers & kQualConst)
      *storage |= STORAGE_CONST;
    return true;
  case NK_BASIC_TYPE:
    if (!static_cast<BasicTypeNode*>(t)->typeLibRecord) {
      *type = BasicTypeOfFlags(static_cast<BasicTypeNode*>(t)->flags | qualifiers);
      ReleaseTypeRef(t);
      return true;
    }
    break;
  default:
    break;
  }
  // The type node is shared with its other owners: the qualified form is a copy.
  TypeNode* copy = CopyType(t);
  if (!copy)
    return true;
  ReleaseTypeRef(t);
  *type = copy;
  AddQualifiers(copy, qualifiers);
  return true;
}

/// The type words completed as every declaration reads them: plain "int" is a signed byte,
/// "long" a signed word, "char" unsigned.
constexpr uint16_t DefaultTypeWords(uint16_t words) {
  if (!(words & (BT_VOID | BT_CHAR | BT_FLOAT | BT_DOUBLE)))
    words |= BT_INT;
  if ((words & BT_INT) && !(words & (BT_SHORT | BT_LONG | BT_QUAD)))
    words |= BT_SHORT;
  if ((words & BT_INT) && !(words & (BT_SIGNED | BT_UNSIGNED)))
    words |= BT_SIGNED;
  if ((words & BT_CHAR) && !(words & (BT_SIGNED | BT_UNSIGNED)))
    words |= BT_UNSIGNED;
  return words;
}

/// Members of a structure checked without a heap block.
constexpr size_t kStackMembers = 32;

/// One member while the structure is checked.
struct MemberCheck {
  TreeNode* declarator;
  uint16_t nameId; // kNoName for an unnamed bit field
  TypeNode* type;
};

bool CheckMember(const MemberCheck& m, bool isUnion) {
  const SourcePosition* at = &m.declarator->position;
  TypeNode* type = m.type;
  bool bitField = type && type->kind == NK_BIT_FIELD_TYPE;
  if (isUnion && bitField && m.nameId == kNoName) {
    ReportError(163, at);
    return false;
  }
  TypeNode* inner = StripDerived(bitField ? static_cast<BitFieldTypeNode*>(type)->base : type);
  if ((inner && IsNetworkKind(inner->kind)) || (isUnion && bitField)) {
    ReportError(164, at);
    return false;
  }
  if (bitField) {
    auto* field = static_cast<BitFieldTypeNode*>(type);
    if (!field->base)
      field->base = BasicType(PT_USHORT);
    TypeNode* base = field->base;
    bool plain = base->kind == NK_BASIC_TYPE &&
                 !(static_cast<BasicTypeNode*>(base)->flags & ~(kBitFieldWords | BT_QUALIFIERS));
    if (!plain) {
      ReportError(165, at);
      return false;
    }
  }
  if (type && type->kind == NK_ARRAY_TYPE && static_cast<ArrayTypeNode*>(type)->count == 0) {
    ReportError(215, at);
    return false;
  }
  return true;
}

/// What the walk over the specifiers has taken.
struct Specifiers {
  uint16_t storage = 0;
  uint16_t memory = 0;
  uint16_t words = 0;      // type words
  uint16_t qualifiers = 0; // const, volatile
  uint16_t typeNameId = kNoName;
  SymbolEntry* typeName = nullptr; // the first typedef or type-library name
  TypeNode* type = nullptr;        // one reference
  NvSpecNode* nv = nullptr;        // the network specifier, owned by the list
  CpSpecNode* cp = nullptr;        // the property specifier, owned by the list
  TypeNode* bindInfo = nullptr;    // not counted
  bool named = false;              // a type name was written, known or not
  bool closed = false;             // a message tag or timer type admits nothing more
};

/// The specifiers that only Kestrix C has (error 218 in a plain C source).
bool IsExtensionOnly(const TreeNode* spec) {
  switch (spec->kind) {
  case NK_NV_SPEC:
  case NK_MSG_TAG_TYPE:
  case NK_TIMER_TYPE:
  case NK_BIND_INFO:
  case NK_CP_SPEC:
    return true;
  case NK_STORAGE_SPEC:
    return static_cast<const StorageSpecNode*>(spec)->storage & STORAGE_CONFIG;
  default:
    return false;
  }
}

/// A typedef or type-library name; false for a breach.
bool TakeTypeName(Specifiers* s, TypedefSpecNode* spec, uint16_t context) {
  const SourcePosition* at = &spec->position;
  SymbolEntry* entry = spec->symbol;
  TypeNode* declared = entry ? entry->type : nullptr;
  if (declared && declared->kind == NK_BIND_INFO) {
    // A typedef of bind_info stands for its attributes.
    if (s->bindInfo) {
      ReportError(150, at);
      return true;
    }
    s->bindInfo = declared;
    return true;
  }
  if (s->type || s->words || s->closed)
    return false;
  s->named = true;
  if (s->typeNameId == kNoName) {
    s->typeNameId = spec->nameId;
    s->typeName = entry;
  }
  if (!entry || !declared)
    return true;
  if (SymbolClassOf(entry) == SYM_TYPEDEF) {
    uint16_t own = entry->data.typedefName.storage;
    s->storage |= own & STORAGE_CONST;
    s->storage = CheckStorageWords(at, context, s->storage, own & ~STORAGE_CONST);
  }
  if (SymbolClassOf(entry) == SYM_TYPELIB_TYPE && (entry->data.libraryType.flags & LT_OBSOLETE))
    ReportWarning(IsLibraryCpType(entry) ? 555 : 554, at);
  // An array typedef without count is copied, so that the declarator may give the count.
  if (declared->kind == NK_ARRAY_TYPE && static_cast<ArrayTypeNode*>(declared)->count == 0)
    s->type = CopyType(declared);
  else
    s->type = AddTypeRef(declared);
  return true;
}

/// Takes one specifier; false for a breach of the combination rules.
bool TakeSpecifier(Specifiers* s, TreeNode* spec, uint16_t context) {
  const SourcePosition* at = &spec->position;
  bool fileScope = context == CTX_FILE;
  switch (spec->kind) {
  case NK_TYPEDEF_SPEC:
    return TakeTypeName(s, static_cast<TypedefSpecNode*>(spec), context);
  case NK_STORAGE_SPEC: {
    uint16_t added = static_cast<StorageSpecNode*>(spec)->storage;
    // After a message tag or timer no storage word may follow; network objects are no
    // typedefs.
    if (s->closed || ((added & STORAGE_TYPEDEF) && (s->nv || s->cp)))
      return false;
    s->storage = CheckStorageWords(at, context, s->storage, added);
    return true;
  }
  case NK_MEMORY_SPEC:
    s->memory |= static_cast<MemorySpecNode*>(spec)->flags;
    return true;
  case NK_ENUM_TYPE:
  case NK_STRUCT_TYPE:
  case NK_UNION_TYPE: {
    if (s->type || s->words || s->closed)
      return false;
    auto* tag = static_cast<TagTypeNode*>(spec);
    if (spec->kind == NK_ENUM_TYPE)
      DeclareEnumTag(tag, at);
    else
      DeclareStructTag(tag, at);
    s->type = AddTypeRef(tag);
    return true;
  }
  case NK_BASIC_TYPE: {
    uint16_t flags = static_cast<BasicTypeNode*>(spec)->flags;
    uint16_t q = flags & BT_QUALIFIERS;
    uint16_t w = flags & ~BT_QUALIFIERS;
    if (q) {
      if (s->qualifiers & q)
        ReportWarning(146, at);
      s->qualifiers |= q;
    }
    if (!w)
      return true;
    if (s->type || s->closed)
      return false;
    bool refused = false;
    s->words = CheckTypeWords(at, s->words, w, &refused);
    // A refused combination was reported there; the walk ends with it (the second report at
    // the same position is not shown).
    return !refused;
  }
  case NK_MSG_TAG_TYPE:
  case NK_TIMER_TYPE:
    if (!fileScope || s->type || s->words || s->nv || s->cp || s->closed ||
        (s->storage & STORAGE_TYPEDEF))
      return false;
    s->type = AddTypeRef(static_cast<TypeNode*>(spec));
    s->closed = true;
    return true;
  case NK_NV_SPEC:
    if (!fileScope || s->closed || s->nv || (s->storage & STORAGE_TYPEDEF) ||
        (s->cp && (s->cp->cpFlags & CP_FAMILY)))
      return false;
    s->nv = static_cast<NvSpecNode*>(spec);
    return true;
  case NK_CP_SPEC: {
    auto* cp = static_cast<CpSpecNode*>(spec);
    if (!fileScope || s->closed || s->cp || (s->storage & STORAGE_TYPEDEF) ||
        (s->nv && (cp->cpFlags & CP_FAMILY)))
      return false;
    s->cp = cp;
    return true;
  }
  case NK_BIND_INFO:
    if (!fileScope || s->bindInfo)
      return false;
    s->bindInfo = static_cast<TypeNode*>(spec);
    return true;
  default:
    // A value that is no type is left by a specifier whose builder is not there yet; it adds
    // nothing.
    if (!IsTypeKind(spec->kind))
      return true;
    if (s->type)
      return false;
    s->type = AddTypeRef(static_cast<TypeNode*>(spec));
    return true;
  }
}

/// The storage a declaration of the context has when none of its words gives one.
constexpr uint16_t WithDefaultStorage(uint16_t storage, uint16_t context) {
  if (!(storage & kExplicitStorage)) {
    if (context == CTX_FILE)
      storage |= STORAGE_FILE_DEFAULT;
    else if (context == CTX_FUNCTION)
      storage |= STORAGE_AUTO;
    else if (context == CTX_OLD_PARAMETER)
      storage |= STORAGE_PARAMETER;
  }
  return storage;
}

/// The type words of each single word (by its bit), completed as DefaultTypeWords completes them.
constexpr auto kLoneWordFlags = [] {
  std::array<uint16_t, 16> flags{};
  for (int bit = 0; bit < 16; ++bit)
    flags[bit] = DefaultTypeWords(static_cast<uint16_t>(1u << bit));
  return flags;
}();

/// The walk over the specifiers; out of line, so that a list of one type word costs no frame.
[[gnu::noinline]] TypeNode* TypeFromSpecifierWalk(ListNode* specifiers,
                                                  const SourcePosition* position, uint16_t context,
                                                  uint16_t* storageOut, uint16_t* memoryOut);

} // namespace

uint16_t CheckStorageWords(const SourcePosition* position, uint16_t context, uint16_t word,
                           uint16_t added) {
  if (!added)
    return word;
  if (context == CTX_MEMBER || context == CTX_OLD_PARAMETER) {
    ReportError(142, position);
    return word;
  }
  uint16_t all = static_cast<uint16_t>(word | added);
  uint16_t others = all & ~(STORAGE_CONST | STORAGE_FILE_DEFAULT);
  bool refused =
      ((all & STORAGE_TYPEDEF) && (others & ~STORAGE_TYPEDEF)) ||
      ((all & STORAGE_AUTO) &&
       (context == CTX_FILE || (others & ~(STORAGE_AUTO | STORAGE_FASTACCESS | STORAGE_RAM)))) ||
      ((all & (STORAGE_EEPROM | STORAGE_CONFIG)) && (all & STORAGE_RAM)) ||
      ((all & STORAGE_STATIC) && (all & (STORAGE_EXTERN | STORAGE_CONFIG)));
  if (refused) {
    ReportError(142, position);
    return word;
  }
  if (word & added)
    ReportWarning(143, position);
  return all;
}

uint16_t CheckTypeWords(const SourcePosition* position, uint16_t words, uint16_t added,
                        bool* refused) {
  uint16_t all = static_cast<uint16_t>(words | added);
  if (added & BT_QUAD)
    ReportError(144, position);
  auto with = [all](uint16_t a, uint16_t b) { return (all & a) && (all & b); };
  bool bad = ((all & BT_VOID) && (all & ~BT_VOID)) ||
             with(BT_CHAR, BT_INT | BT_SHORT | BT_LONG | BT_QUAD) ||
             with(BT_SHORT, BT_LONG | BT_QUAD) || with(BT_LONG, BT_QUAD) ||
             with(BT_SIGNED, BT_UNSIGNED) || ((all & BT_FLOAT) && (all & ~BT_FLOAT)) ||
             ((all & BT_DOUBLE) && (all & ~(BT_DOUBLE | BT_LONG)));
  if (bad) {
    ReportError(145, position);
    if (refused)
      *refused = true;
    return words;
  }
  if (words & added)
    ReportWarning(146, position);
  return all;
}

TypeNode* TypeFromSpecifiers(ListNode* specifiers, const SourcePosition* position, uint16_t context,
                             uint16_t* storageOut, uint16_t* memoryOut) {
  // A list of one type word (int, char, long...) with its qualifiers, the commonest list, is
  // typed here. The walk gives the same type and storage for it, as one word alone can break no
  // combination rule, but its bookkeeping costs more than the word.
  TreeNode* spec = specifiers ? specifiers->head : nullptr;
  if (spec && !spec->next && spec->kind == NK_BASIC_TYPE) {
    uint16_t flags = static_cast<BasicTypeNode*>(spec)->flags;
    uint16_t words = flags & ~BT_QUALIFIERS;
    if (words && !(words & (words - 1)) && !(words & BT_QUAD)) { // not none, several, refused
      *storageOut = WithDefaultStorage(0, context);
      *memoryOut = 0;
      return BasicTypeOfFlags(kLoneWordFlags[std::countr_zero(words)] | (flags & BT_QUALIFIERS));
    }
  }
  return TypeFromSpecifierWalk(specifiers, position, context, storageOut, memoryOut);
}

namespace {

TypeNode* TypeFromSpecifierWalk(ListNode* specifiers, const SourcePosition* position,
                                uint16_t context, uint16_t* storageOut, uint16_t* memoryOut) {
  Specifiers s;
  for (TreeNode* spec = specifiers ? specifiers->head : nullptr; spec; spec = spec->next) {
    if (IsExtensionOnly(spec) && !CheckExtensionAllowed(&spec->position))
      continue; // a plain C source has none of them: the specifier is dropped
    if (!TakeSpecifier(&s, spec, context)) {
      // One message for the declaration; the rest of the specifiers is discarded.
      ReportError(145, &spec->position);
      break;
    }
  }

  uint16_t storage = WithDefaultStorage(s.storage, context);
  bool isTypedef = storage & STORAGE_TYPEDEF;
  // A typedef of a bare bind_info names the attribute set.
  bool bareBindInfo = s.bindInfo && !s.nv && !s.cp && !s.type && !s.words && isTypedef;
  TypeNode* type = s.type;
  uint16_t qualifiers = s.qualifiers;
  if (!type && !s.named && !bareBindInfo) {
    if (!s.words && !isTypedef)
      ReportWarning(147, position);
    type = BasicTypeOfFlags(DefaultTypeWords(s.words) | qualifiers);
    qualifiers = 0;
  }

  // The network objects take the type written with them as their value type, and the bind
  // attributes go to the object they are written for.
  bool library = s.typeName && SymbolClassOf(s.typeName) == SYM_TYPELIB_TYPE;
  if (s.nv) {
    FreeTreeT(&s.nv->valueType);
    s.nv->valueType = type;
    s.nv->typeNameId = s.typeNameId;
  } else if (s.cp) {
    FreeTreeT(&s.cp->valueType);
    s.cp->valueType = type;
    s.cp->typeNameId = s.typeNameId;
    s.cp->valueSize = TypeSizeQuiet(type);
  }
  CompleteNvSpecifiers(s.nv, s.nv ? s.cp : nullptr, s.typeName, &storage, position);
  // A property family takes its CP type from the type library as a configuration NV does.
  if (s.cp && !s.nv)
    ApplyCpType(s.typeName, s.cp, false, position);
  if (library && (s.typeName->data.libraryType.flags & LT_INHERITS) && !s.cp)
    ReportError(460, position);
  if (s.nv || s.cp)
    type = AddTypeRef(s.nv ? static_cast<TypeNode*>(s.nv) : s.cp);
  if (s.bindInfo) {
    TypeNode** holder = nullptr;
    if (type && type->kind == NK_MSG_TAG_TYPE)
      holder = &static_cast<MsgTagTypeNode*>(type)->bindInfo;
    else if (type && type->kind == NK_NV_SPEC)
      holder = &static_cast<NvSpecNode*>(type)->bindInfo;
    if (holder && !*holder)
      *holder = AddTypeRef(s.bindInfo);
    else if (bareBindInfo)
      type = AddTypeRef(s.bindInfo);
    else
      ReportError(145, &s.bindInfo->position); // no object takes the attributes
  }
  if (type && qualifiers && !ApplyQualifiers(&type, qualifiers, &storage))
    ReportError(145, position);
  if (type && s.typeNameId != kNoName &&
      (type->kind == NK_STRUCT_TYPE || type->kind == NK_UNION_TYPE))
    static_cast<TagTypeNode*>(type)->typedefNameId = s.typeNameId;
  *storageOut = storage;
  *memoryOut = s.memory;
  return type;
}

} // namespace

void DeclareEnumTag(TagTypeNode* type, const SourcePosition* position) {
  if (!type || type->tag || type->tagNameId == kNoName)
    return;
  bool defining = type->body != nullptr;
  type->tag = BindTag(type, SYM_ENUM_TAG, 0, defining, position);
  if (type->tag && defining) {
    type->tag->node = type->body;
    type->body = nullptr;
  }
}

void DeclareStructTag(TagTypeNode* type, const SourcePosition* position) {
  if (!type || type->tag)
    return;
  bool isUnion = type->kind == NK_UNION_TYPE;
  bool defining = type->body && type->body->kind == NK_MEMBER_DECLARATION;
  if (defining)
    type->body = LayoutStruct(type->body, isUnion);
  if (type->tagNameId == kNoName)
    return;
  uint16_t unionBit = isUnion ? SYM_UNION_TAG : 0;
  type->tag = BindTag(type, SYM_STRUCT_TAG, unionBit, defining, position);
  if (type->tag && defining) {
    type->tag->node = type->body;
    type->body = nullptr;
  }
}

MemberListNode* LayoutStruct(TreeNode* declarations, bool isUnion) {
  // The members are counted first: a structure of up to kStackMembers members, as nearly every
  // one is, is checked in a buffer on the stack, a larger one in a vector of its size.
  size_t count = 0;
  for (TreeNode* list = declarations; list; list = list->next)
    if (list->kind == NK_MEMBER_DECLARATION)
      for (TreeNode* d = static_cast<DeclaratorChainNode*>(list)->declarators; d; d = d->next)
        ++count;
  MemberCheck onStack[kStackMembers];
  std::vector<MemberCheck> onHeap(count > kStackMembers ? count : 0);
  std::span<MemberCheck> members(count > kStackMembers ? onHeap.data() : onStack, count);
  size_t taken = 0;
  for (TreeNode* list = declarations; list; list = list->next) {
    if (list->kind != NK_MEMBER_DECLARATION)
      continue;
    for (TreeNode* d = static_cast<DeclaratorChainNode*>(list)->declarators; d; d = d->next) {
      uint16_t nameId =
          d->kind == NK_DECLARATOR ? static_cast<DeclaratorNode*>(d)->nameId : kNoName;
      members[taken++] = {d, nameId, DeclaratorType(d)};
    }
  }
  bool failed = false;
  size_t named = 0;
  for (size_t i = 0; i < members.size(); ++i) {
    const MemberCheck& m = members[i];
    if (!CheckMember(m, isUnion)) {
      failed = true;
      continue;
    }
    if (m.nameId == kNoName)
      continue;
    ++named;
    for (size_t j = 0; j < i; ++j)
      if (members[j].nameId == m.nameId) {
        ReportError(166, &m.declarator->position);
        failed = true;
        break;
      }
  }
  MemberListNode* result = nullptr;
  if (!failed && named > 0) {
    uint32_t size = sizeof(MemberListNode) + static_cast<uint32_t>(named * sizeof(MemberEntry));
    result = static_cast<MemberListNode*>(NewNode(NK_MEMBER_LIST, size));
    result->members = reinterpret_cast<MemberEntry*>(result + 1);
    uint32_t offset = 0, largest = 0;
    uint8_t bit = 0;
    auto closeByte = [&] {
      if (bit) {
        ++offset;
        bit = 0;
      }
    };
    for (const MemberCheck& m : members) {
      TypeNode* type = m.type;
      if (type && type->kind == NK_BIT_FIELD_TYPE) {
        auto* field = static_cast<BitFieldTypeNode*>(type);
        uint8_t width = field->width;
        if (m.nameId == kNoName) {
          if (width == 0) {
            closeByte();
          } else if (bit + width > kBitsPerByte) {
            ++offset;
            bit = width;
          } else {
            bit = static_cast<uint8_t>(bit + width);
          }
          if (bit == kBitsPerByte)
            closeByte();
          continue;
        }
        if (bit + width > kBitsPerByte)
          closeByte();
        field->bitOffset = bit;
        result->members[result->count++] = {m.nameId, static_cast<uint16_t>(offset),
                                            AddTypeRef(type)};
        bit = static_cast<uint8_t>(bit + width);
        if (bit == kBitsPerByte)
          closeByte();
        continue;
      }
      closeByte();
      uint16_t size = TypeSize(&m.declarator->position, type);
      result->members[result->count++] = {m.nameId, static_cast<uint16_t>(isUnion ? 0 : offset),
                                          AddTypeRef(type)};
      if (isUnion)
        largest = size > largest ? size : largest;
      else
        offset += size;
    }
    closeByte();
    uint32_t total = isUnion ? largest : offset;
    result->totalSize = static_cast<uint16_t>(total > 0xFFFF ? 0xFFFF : total);
    CopyPosition(result, declarations);
  }
  FreeTree(&declarations);
  return result;
}

uint32_t CheckParameterList(TreeNode* parameters) {
  for (TreeNode* p = parameters; p; p = p->next) {
    if (p->kind == NK_ELLIPSIS)
      break;
    TypeNode* type = DeclaratorType(p);
    if (!type)
      return 0;
    if (IsBasicType(type, BT_VOID)) {
      if (p != parameters || p->next)
        ReportError(179, &p->position);
      continue;
    }
    if (type->kind == NK_STRUCT_TYPE || type->kind == NK_UNION_TYPE) {
      ReportError(180, &p->position);
      continue;
    }
    if (type->kind == NK_ARRAY_TYPE || type->kind == NK_FUNCTION_TYPE) {
      TypeNode* adjusted = AdjustParameterType(type);
      if (p->kind == NK_DECLARATOR)
        static_cast<DeclaratorNode*>(p)->chain = adjusted;
      else
        static_cast<AbstractDeclaratorNode*>(p)->chain = adjusted;
    }
  }
  return 1;
}

TypeNode* AdjustParameterType(TypeNode* type) {
  if (!type)
    return type;
  if (type->kind == NK_ARRAY_TYPE) {
    TypeNode* element = AddTypeRef(static_cast<ArrayTypeNode*>(type)->element);
    ReleaseTypeRef(type);
    return MakePointerType(element, kQualConst);
  }
  if (type->kind == NK_FUNCTION_TYPE)
    return MakePointerType(type, kQualConst);
  return type;
}
