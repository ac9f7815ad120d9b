// The nodes the parser builds for declarations: specifiers, declarators and their derived types,
// enumerators, member and parameter declarations, function-definition heads.
#include "modcomp/sema/declarators.h"

#include <vector>

#include "modcomp/sema/declarations.h"
#include "modcomp/sema/specifiers.h"
#include "modcomp/sema/types.h"
#include "modcomp/sema/typing.h"
#include "modcomp/state.h"

namespace {

// Builds a declarator's type as a chain that starts at the name: array, pointer, function and
// bit-field levels are created with an empty link, and AttachTypeToChain fills the first empty
// link it meets. The specifiers are resolved to a type and storage words separately, and that type
// closes the chain. Parser lists and size expressions are freed once they have been read, so
// callers must not use them afterwards. Enumerators share a counter in gState.types that has to be
// reset before each enumeration.
constexpr uint16_t kFileScopeId = 1;
constexpr uint8_t kMaxBitFieldWidth = 8;

bool InsideFunction() {
  return gState.symbols.current && gState.symbols.current->id > kFileScopeId;
}

/// The slot that holds a declarator's derived-type chain; null for other nodes (trap 104).
TreeNode** ChainSlot(TreeNode* declarator) {
  // The address of the slot is returned, not its value, so callers can replace the head of the
  // chain. A null declarator switches on 0 and falls to the default.
  switch (declarator ? declarator->kind : 0) {
  case NK_DECLARATOR:
    return &static_cast<DeclaratorNode*>(declarator)->chain;
  case NK_ABSTRACT_DECLARATOR:
    return &static_cast<AbstractDeclaratorNode*>(declarator)->chain;
  default:
    return nullptr;
  }
}

/// The slot of the type one link below, for the kinds a derived-type chain links through.
TypeNode** LinkSlot(TypeNode* type) {
  // The type must not be null. A null result means that nothing can follow this kind in a chain.
  switch (type->kind) {
  case NK_ARRAY_TYPE:
    return &static_cast<ArrayTypeNode*>(type)->element;
  case NK_POINTER_TYPE:
    return &static_cast<PointerTypeNode*>(type)->target;
  case NK_FUNCTION_TYPE:
    return &static_cast<FunctionTypeNode*>(type)->returnType;
  case NK_BIT_FIELD_TYPE:
    return &static_cast<BitFieldTypeNode*>(type)->base;
  default:
    return nullptr;
  }
}

bool IsBaseKind(uint32_t kind) {
  // These are the kinds AttachTypeToChain can insert a level above when they already end a chain.
  // Timer and message tag types are not among them, so adding a level behind one ends in trap 105.
  return kind == NK_ENUM_TYPE || kind == NK_BASIC_TYPE || kind == NK_STRUCT_TYPE ||
         kind == NK_UNION_TYPE;
}

/// A const base makes const the arrays that end the chain: the first array from which only
/// arrays follow, and every array after it.
void MakeTrailingArraysConst(TypeNode* chain) {
  std::vector<TypeNode*> path;
  for (TypeNode* t = chain; t; t = LinkedType(t)) {
    if (t->kind != NK_ARRAY_TYPE && t->kind != NK_FUNCTION_TYPE && t->kind != NK_POINTER_TYPE)
      return; // the chain ends in a base already: nothing ends in arrays only
    path.push_back(t);
  }
  // Steps back from the end over arrays only. For array, pointer, array, just the last array
  // becomes const; for "const int a[3][4]" both do; for "const int *a[3]" the chain ends in a
  // pointer and nothing changes.
  size_t first = path.size();
  while (first > 0 && path[first - 1]->kind == NK_ARRAY_TYPE)
    --first;
  for (size_t i = first; i < path.size(); ++i)
    static_cast<ArrayTypeNode*>(path[i])->qualifiers |= kQualConst;
}

/// The integer value of a constant, sign-extended from its class.
int32_t SignedValue(const TreeNode* constant) {
  // The node must already have passed RequireConstant. The stored word 0xFF gives -1 for the class
  // VC_S8, while a class not listed here is taken as unsigned and gives 255.
  uint16_t value = static_cast<const IntConstNode*>(constant)->value;
  switch (ClassOf(constant)) {
  case VC_ZERO_ONE:
  case VC_S8:
    return static_cast<int8_t>(value & 0xFF);
  case VC_S16:
    return static_cast<int16_t>(value);
  default:
    return value;
  }
}

/// The TypeFromSpecifiers context of a default storage argument.
uint16_t ContextOf(int defaultStorage) {
  // A negative argument means the context depends on the current scope; other values are passed on
  // as they are.
  if (defaultStorage >= 0)
    return static_cast<uint16_t>(defaultStorage);
  return InsideFunction() ? CTX_FUNCTION : CTX_FILE;
}

bool IsNamedTag(const TreeNode* specifier) {
  // An enum counts even without a tag, but an untagged struct or union does not, so "struct { int
  // a; };" gets warning 58 from DeclareTagOnly.
  if (specifier->kind == NK_ENUM_TYPE)
    return true;
  return (specifier->kind == NK_STRUCT_TYPE || specifier->kind == NK_UNION_TYPE) &&
         static_cast<const TagTypeNode*>(specifier)->tagNameId != kNoName;
}

} // namespace

// ---- specifiers

TypeNode* MakeStorageSpec(const SourcePosition* position, uint16_t storage) {
  auto* node = static_cast<StorageSpecNode*>(NewTypeNode(NK_STORAGE_SPEC, sizeof(StorageSpecNode)));
  SetPosition(node, position);
  // The register word is never stored: the node is still returned, but it adds no storage to the
  // declaration.
  if (storage == STORAGE_REGISTER)
    ReportWarning(46, position);
  else
    node->storage = storage;
  return node;
}

TypeNode* MakeMemorySpec(const SourcePosition* position, uint16_t flags) {
  auto* node = static_cast<MemorySpecNode*>(NewTypeNode(NK_MEMORY_SPEC, sizeof(MemorySpecNode)));
  SetPosition(node, position);
  node->flags = flags;
  return node;
}

TypeNode* MakeBasicTypeSpec(const SourcePosition* position, uint16_t flag) {
  // Neither message stops the work. The node keeps the flag, and the specifier list stays complete
  // for TypeFromSpecifiers.
  if (flag & (BT_FLOAT | BT_DOUBLE))
    ReportError(48, position);
  else if (flag & BT_VOLATILE)
    ReportWarning(47, position);
  auto* node = static_cast<BasicTypeNode*>(NewTypeNode(NK_BASIC_TYPE, sizeof(BasicTypeNode)));
  SetPosition(node, position);
  node->flags = flag;
  return node;
}

TypeNode* MakeTagType(uint32_t kind, const SourcePosition* position, uint16_t tagNameId,
                      ListNode* body) {
  auto* node = static_cast<TagTypeNode*>(NewTypeNode(kind, sizeof(TagTypeNode)));
  SetPosition(node, position);
  node->tagNameId = tagNameId;
  node->typedefNameId = kNoName;
  node->body = TakeListItems(body);
  return node;
}

TypeNode* MakeTypedefNameSpec(const SourcePosition* position, uint16_t nameId) {
  auto* node = static_cast<TypedefSpecNode*>(NewTypeNode(NK_TYPEDEF_SPEC, sizeof(TypedefSpecNode)));
  SetPosition(node, position);
  node->nameId = nameId;
  NameEntry* name = NameAt(nameId);
  // The walk runs from the newest entry to the oldest, so an inner variable "T" is met before an
  // outer typedef "T" and ends the search with error 304. Entries of other classes, such as
  // timers, are passed over.
  for (SymbolEntry* e = name ? name->newest : nullptr; e; e = e->older) {
    uint16_t c = SymbolClassOf(e);
    if (c == SYM_TYPEDEF || c == SYM_TYPELIB_TYPE) {
      node->symbol = e;
      return node;
    }
    if (c == SYM_VARIABLE || c == SYM_FUNCTION || c == SYM_ENUM_CONSTANT)
      break; // an ordinary identifier hides the type name
  }
  // The node is returned after the error as well, carrying the name but no symbol.
  ReportMessageArgs(MSG_ERROR, 304, position, NameText(nameId));
  return node;
}

TypeNode* MakeMsgTagSpec(const SourcePosition* position) {
  return static_cast<TypeNode*>(
      SetPosition(NewTypeNode(NK_MSG_TAG_TYPE, sizeof(MsgTagTypeNode)), position));
}

TypeNode* MakeTimerSpec(const SourcePosition* position, uint32_t timerKind, bool repeating) {
  auto* node = static_cast<TimerTypeNode*>(NewTypeNode(NK_TIMER_TYPE, sizeof(TimerTypeNode)));
  SetPosition(node, position);
  node->timerKind = timerKind;
  node->repeating = repeating ? 1 : 0;
  return node;
}

// ---- declarators

DeclaratorNode* MakeDeclarator(const SourcePosition* position, uint16_t nameId) {
  DeclaratorNode* node = NewNodeT<DeclaratorNode>(NK_DECLARATOR);
  SetPosition(node, position);
  node->nameId = nameId;
  return node;
}

AbstractDeclaratorNode* MakeAbstractDeclarator(const SourcePosition* position) {
  auto* node = NewNodeT<AbstractDeclaratorNode>(NK_ABSTRACT_DECLARATOR);
  SetPosition(node, position);
  return node;
}

TreeNode* MakePointerDeclarator(TreeNode* declarator, uint16_t qualifiers) {
  // The new level goes behind those already in the chain. With the array of "*a[3]" attached
  // first, the chain reads array, then pointer, which is an array of pointers.
  AttachType(MakePointerType(nullptr, qualifiers), declarator);
  return declarator;
}

TreeNode* MakeArrayDeclarator(TreeNode* declarator, TreeNode* size) {
  // 0 stands for an array without a size. It is also what remains when the size is not constant or
  // is refused.
  uint16_t count = 0;
  if (size && RequireConstant(size)) {
    uint16_t value = static_cast<IntConstNode*>(size)->value;
    uint8_t c = ClassOf(size);
    // The sign is judged by the constant's class: the byte 0xC8 is 200 and accepted as VC_U8, but
    // negative and refused as VC_S8. Zero is refused in any class.
    bool refused = value == 0 || ((c == VC_S8 || c == VC_ZERO_ONE) && (value & 0x80)) ||
                   (c == VC_S16 && (value & 0x8000));
    if (refused)
      ReportMessage(MSG_ERROR3, 49, &size->position);
    else
      count = c == VC_U8 ? static_cast<uint16_t>(value & 0xFF) : value;
  }
  FreeTree(&size);
  AttachType(MakeArrayType(count, nullptr), declarator);
  return declarator;
}

TreeNode* MakeFunctionDeclarator(TreeNode* declarator, ListNode* parameters) {
  TreeNode* chain = TakeListItems(parameters);
  // The result tells a prototype from a plain identifier list. BeginFunctionDefinition later
  // relies on it to decide whether the names still need their old-style declarations.
  uint32_t prototype = CheckParameterList(chain);
  AttachType(MakeFunctionType(nullptr, chain, prototype), declarator);
  return declarator;
}

TreeNode* MakeBitField(TreeNode* declarator, TreeNode* width) {
  TreeNode** slot = ChainSlot(declarator);
  // The width belongs to this function, so it is freed even when the declarator cannot hold a
  // bit-field.
  if (!slot) {
    ReportTrap(104);
    FreeTree(&width);
    return declarator;
  }
  uint8_t bits = 0;
  if (width && RequireConstant(width)) {
    uint16_t value = static_cast<IntConstNode*>(width)->value;
    if (value > kMaxBitFieldWidth)
      ReportError(50, &width->position);
    bits = static_cast<uint8_t>(value);
    // A zero width is allowed only without a name, as in "int : 0;".
    if (value == 0 && declarator->kind == NK_DECLARATOR)
      ReportError(52, &declarator->position);
  }
  FreeTree(&width);
  // A bit-field must be the only level above its base type. Pointer, array or function levels
  // already present are dropped with error 51, and the bit-field takes their place.
  if (*slot) {
    FreeTree(slot);
    ReportError(51, &declarator->position);
  }
  *slot = MakeBitFieldType(nullptr, bits);
  return declarator;
}

void AttachTypeToChain(TypeNode* type, TreeNode* declarator) {
  // The type is taken over by this function, so it is freed here if there is no chain to receive
  // it.
  TreeNode** slot = ChainSlot(declarator);
  if (!slot) {
    ReportTrap(104);
    FreeTreeT(&type);
    return;
  }
  if (!type)
    return;
  // This has to happen before linking: once the chain ends in a base type, MakeTrailingArraysConst
  // returns without marking anything.
  if (TypeIsConst(type) && *slot)
    MakeTrailingArraysConst(static_cast<TypeNode*>(*slot));
  // The first empty link, or the base type that already ends the chain.
  TypeNode* above = nullptr;
  // While nothing has been passed, the new type becomes the head of the chain; otherwise it goes
  // into the link of the last level passed.
  auto link = [&](TypeNode* t) {
    if (above)
      *LinkSlot(above) = t;
    else
      *slot = t;
  };
  // For "a[3]" with the base int, the walk passes the array, finds its element link empty and
  // stops, and the final link makes the chain array, int.
  for (TypeNode* at = static_cast<TypeNode*>(*slot); at;) {
    // The chain is already closed by a base type, so the new level is inserted just above it:
    // adding a pointer to array, int gives array, pointer, int. That takes a type with a link of
    // its own (else trap 106), still empty (else trap 107), and a bit-field is not accepted.
    if (IsBaseKind(at->kind)) {
      TypeNode** own = LinkSlot(type);
      if (!own || type->kind == NK_BIT_FIELD_TYPE) {
        ReportTrap(106);
        return;
      }
      if (*own) {
        ReportTrap(107);
        return;
      }
      *own = at;
      link(type);
      return;
    }
    TypeNode** below = LinkSlot(at);
    if (!below) {
      ReportTrap(105);
      return;
    }
    above = at;
    at = *below;
  }
  link(type);
}

TreeNode* MakeParameterDecl(TreeNode* declarator, ListNode* specifiers) {
  uint16_t storage = 0, memory = 0;
  const SourcePosition* at = declarator ? &declarator->position : nullptr;
  TypeNode* type = TypeFromSpecifiers(specifiers, at, CTX_MEMBER, &storage, &memory);
  // The specifiers can go now, as the type and the storage word have been read from them.
  FreeSpecifiers(&specifiers);
  // The storage word is kept in a different field for named and unnamed parameters. The memory
  // word is not kept.
  if (declarator && declarator->kind == NK_DECLARATOR)
    static_cast<DeclaratorNode*>(declarator)->storage = storage;
  else if (declarator && declarator->kind == NK_ABSTRACT_DECLARATOR)
    static_cast<AbstractDeclaratorNode*>(declarator)->specifierFlags = storage;
  AttachType(type, declarator);
  return declarator;
}

// The specifiers are only read here; the caller still has to free them.
ResolvedDeclaratorNode* MakeResolvedDeclarator(const SourcePosition* position, ListNode* specifiers,
                                               int defaultStorage) {
  auto* node = NewNodeT<ResolvedDeclaratorNode>(NK_RESOLVED_DECLARATOR);
  SetPosition(node, position);
  uint16_t storage = 0, memory = 0;
  node->type =
      TypeFromSpecifiers(specifiers, position, ContextOf(defaultStorage), &storage, &memory);
  // Typedef moves from the storage word to a flag of its own, so DeclareDeclarator can test the
  // flag and the storage word holds only real storage.
  if (storage & STORAGE_TYPEDEF) {
    storage &= ~STORAGE_TYPEDEF;
    node->isTypedef = 1;
  }
  node->storage = storage;
  node->memory = memory;
  return node;
}

TreeNode* MakeDeclarationList(uint32_t kind, ListNode* specifiers, ListNode* declarators,
                              int defaultStorage) {
  TreeNode* chain = TakeListItems(declarators);
  auto* list = NewNodeT<DeclaratorChainNode>(kind);
  CopyPosition(list, chain);
  ResolvedDeclaratorNode* resolved =
      MakeResolvedDeclarator(chain ? &chain->position : nullptr, specifiers, defaultStorage);
  FreeSpecifiers(&specifiers);
  if (resolved->isTypedef)
    ReportTrap(199);
  // Members of a struct or union can carry neither storage nor memory words.
  if (kind == NK_MEMBER_DECLARATION && (resolved->storage || resolved->memory))
    ReportError(55, &resolved->position);
  for (TreeNode* d = chain; d; d = d->next) {
    // Looked at before the base type is attached, so what is seen here is the outermost level of
    // the declarator itself.
    TypeNode* declared = DeclaratorType(d);
    if (kind == NK_DECLARATION_LIST && declared && declared->kind == NK_FUNCTION_TYPE)
      ReportError(195, &d->position);
    // Each declarator takes its own reference to the shared base type, because the resolved node
    // is freed at the end.
    AttachType(AddTypeRef(resolved->type), d);
    if (d->kind == NK_DECLARATOR)
      static_cast<DeclaratorNode*>(d)->storage = resolved->storage;
  }
  list->declarators = chain;
  FreeTreeT(&resolved);
  return list;
}

TreeNode* MakeFunctionHead(TreeNode* declarator, ListNode* specifiers) {
  // A null declarator gives null quietly, while a node of another kind is trapped. The specifiers
  // are freed in both cases.
  if (!declarator || declarator->kind != NK_DECLARATOR) {
    if (declarator)
      ReportTrap(100);
    FreeTree(&declarator);
    FreeSpecifiers(&specifiers);
    return nullptr;
  }
  auto* d = static_cast<DeclaratorNode*>(declarator);
  FunctionHeadNode* head = nullptr;
  // The outermost level must be the function: "int *f()" qualifies, but "int (*f)()" starts with a
  // pointer and gets error 223.
  if (d->chain && d->chain->kind == NK_FUNCTION_TYPE) {
    uint16_t storage = 0, memory = 0;
    TypeNode* type = TypeFromSpecifiers(specifiers, &d->position, CTX_FILE, &storage, &memory);
    AttachType(type, d);
    head = NewNodeT<FunctionHeadNode>(NK_FUNCTION_HEAD);
    SetPosition(head, &d->position);
    head->nameId = d->nameId;
    head->storage = storage;
    head->memory = memory;
    head->functionType = static_cast<TypeNode*>(d->chain);
    // The chain now belongs to the head. It is cleared here so that freeing the declarator below
    // does not take the function type with it.
    d->chain = nullptr;
  } else {
    ReportError(223, &d->position);
  }
  FreeSpecifiers(&specifiers);
  FreeDeclarator(&declarator);
  return head;
}

void DeclareTagOnly(ListNode* specifiers, const SourcePosition* position) {
  if (!specifiers)
    return;
  TreeNode* last = specifiers->tail;
  // Only a typedef name that follows other specifiers can be a redeclaration. A lone "T;" takes
  // this branch and ends with warning 58.
  if (specifiers->count <= 1 || !last || last->kind != NK_TYPEDEF_SPEC) {
    bool declaresTag = false;
    for (TreeNode* s = specifiers->head; s; s = s->next)
      declaresTag = declaresTag || IsNamedTag(s);
    if (declaresTag) {
      uint16_t storage = 0, memory = 0;
      // Called for its effect of declaring the tag; the type it returns is not needed and is freed
      // at once.
      TypeNode* type = TypeFromSpecifiers(specifiers, position, ContextOf(-1), &storage, &memory);
      FreeTreeT(&type);
    } else {
      ReportWarning(58, position);
    }
    FreeSpecifiers(&specifiers);
    return;
  }
  // "int T;" where T names an outer typedef: inside a function the name is declared again as a
  // variable of the inner scope.
  auto* name = static_cast<TypedefSpecNode*>(last);
  if (!InsideFunction()) {
    ReportError(257, &name->position);
    FreeSpecifiers(&specifiers);
    return;
  }
  // The list is singly linked, so the node before the last has to be searched for. The count is
  // above 1 here, so there is one.
  TreeNode* before = specifiers->head;
  while (before->next != last)
    before = before->next;
  // The name must leave the list before it is resolved; otherwise "int T" would be read as two
  // types.
  before->next = nullptr;
  specifiers->tail = before;
  --specifiers->count;
  // Made before the specifier node is freed, since the name and position are read from that node.
  DeclaratorNode* declarator = MakeDeclarator(&name->position, name->nameId);
  TreeNode* reference = name;
  FreeTree(&reference);
  ResolvedDeclaratorNode* resolved = MakeResolvedDeclarator(position, specifiers, CTX_FUNCTION);
  FreeSpecifiers(&specifiers);
  DeclareDeclarator(resolved, declarator);
}

// ---- enumerators

void ResetEnumCounter() {
  // Adding 1 to 0xFF wraps to 0 in a byte, which gives the first enumerator without a value the
  // value 0.
  gState.types.lastEnumerator = 0xFF;
}

TreeNode* MakeEnumerator(const SourcePosition* position, uint16_t nameId, TreeNode* value) {
  uint8_t byte;
  if (value) {
    // A value that is not constant leaves the counter as it was, so this enumerator repeats the
    // previous value and the next one counts on from there.
    byte = gState.types.lastEnumerator;
    if (RequireConstant(value)) {
      int32_t v = SignedValue(value);
      // An enumerator has to fit a signed byte. 128 is reported, yet its low byte 0x80 is still
      // stored and counting goes on from it.
      if (v >= 128 || v < -128)
        ReportError(56, &value->position);
      byte = static_cast<uint8_t>(v & 0xFF);
    }
    FreeTree(&value);
  } else {
    // After 127 the next byte is 0x80, which is -128 when read as signed, hence the warning. The
    // step from -1 (0xFF) to 0 is normal and gives none.
    if (gState.types.lastEnumerator == 127)
      ReportWarning(57, position);
    byte = static_cast<uint8_t>(gState.types.lastEnumerator + 1);
  }
  // The counter advances even if the name cannot be declared, so the enumerators that follow keep
  // their values.
  gState.types.lastEnumerator = byte;
  auto* node = NewNodeT<EnumeratorNode>(NK_ENUMERATOR);
  SetPosition(node, position);
  node->symbol = DeclareSymbol(position, nameId, SYM_ENUM_CONSTANT);
  if (node->symbol)
    node->symbol->data.enumConstant.value = byte;
  return node;
}
