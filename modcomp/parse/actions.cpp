// The semantic actions of the grammar: one code per rule group operation, run by the parser at
// each reduction. The codes are those of parse/model.y. Operations whose builders are not
// there yet hand their values on (the first value that holds a node, and the first name) and
// release the rest, so that a builder only has to take its case over.
#include "modcomp/parse/parser.h"

#include "modcomp/state.h"
#include "modcomp/lex/tokens.h"
#include "modcomp/sema/tree.h"

namespace {

// Action codes with a fixed meaning for the parser itself.
enum ActionCode : uint16_t {
  ACT_NONE = 0,
  ACT_FUNCTION_DEFINITION = 2,
  ACT_IO_OBJECT_DECLARATION = 4,
  ACT_WHEN_TASK = 6,
  ACT_PASS = 8,         // the first value, as it is
  ACT_LIST_START = 9,   // a list of the first value
  ACT_LIST_APPEND = 10, // the list, with the item after it appended
  ACT_INTERRUPT_TASK = 83,
  ACT_STORAGE = 104,   // STORAGE: a storage-class specifier of the keyword's flags
  ACT_STATIC = 105,    // static
  ACT_MEMORY = 106,    // offchip, onchip
  ACT_CONFIG = 107,    // config as a declaration specifier
  ACT_QUALIFIER = 108, // const, volatile
  ACT_BASIC_TYPE = 109,
  ACT_SIZE = 110, // long, short
  ACT_TYPEDEF_NAME = 111,
};

bool IsPunctuation(uint32_t symbol) {
  return symbol >= TK_SEMI && symbol <= TK_SCOPE;
}

void Release(ParseSymbol& value) {
  FreeTree(&value.node);
}

/// The value of an operation not built yet: the first node and the first name handed on.
void PassOrRelease(ParseStackEntry* rhs, int count, ParseSymbol* result) {
  for (int i = 0; i < count; ++i) {
    ParseSymbol& v = rhs[i].value;
    if (v.node && !result->node) {
      result->node = v.node;
      v.node = nullptr;
    }
    bool named =
        v.symbol == TK_IDENTIFIER || v.symbol == TK_TYPENAME || v.symbol >= kFirstNonterminal;
    if (named && result->nameId == kNoName)
      result->nameId = v.nameId;
    Release(v);
  }
}

/// A construct that the interface modes check but do not build: there it is marked, for the
/// warning at the end of the compile, and its trees are released.
void IgnoredInInterfaceModes(ParseStackEntry* rhs, int count, ParseSymbol* result) {
  if (InInterfaceMode()) {
    gState.parser.ignoredConstruct = true;
    ReleaseValues(rhs, count);
    return;
  }
  PassOrRelease(rhs, count, result);
}

TreeNode* StorageSpecifier(uint16_t storage) {
  auto* node = static_cast<StorageSpecNode*>(NewTypeNode(NK_STORAGE_SPEC, sizeof(StorageSpecNode)));
  node->storage = storage;
  return node;
}

TreeNode* BasicTypeSpecifier(uint16_t flags) {
  auto* node = static_cast<BasicTypeNode*>(NewTypeNode(NK_BASIC_TYPE, sizeof(BasicTypeNode)));
  node->flags = flags;
  return node;
}

} // namespace

void ReleaseValues(ParseStackEntry* entries, int count) {
  for (int i = 0; i < count; ++i)
    Release(entries[i].value);
}

bool TakeTrailingTypedefName(ParseSymbol* specifiers, ParseSymbol* identifier) {
  TreeNode* node = specifiers->node;
  if (!node || node->kind != NK_LIST)
    return false;
  auto* list = static_cast<ListNode*>(node);
  if (list->count < 2 || !list->tail || list->tail->kind != NK_TYPEDEF_SPEC)
    return false;
  TreeNode* before = list->head;
  while (before && before->next != list->tail)
    before = before->next;
  if (!before)
    return false;
  TreeNode* reference = list->tail;
  before->next = nullptr;
  list->tail = before;
  --list->count;
  *identifier = ParseSymbol{TK_IDENTIFIER, reference->position, nullptr,
                            static_cast<TypedefSpecNode*>(reference)->nameId};
  FreeTree(&reference);
  return true;
}

void RunAction(uint16_t code, ParseStackEntry* rhs, int count, ParseSymbol* result) {
  result->position = rhs[0].value.position;
  ParseSymbol& first = rhs[0].value;
  switch (code) {
  case ACT_NONE:
    ReleaseValues(rhs, count);
    return;
  case ACT_PASS:
    result->node = first.node;
    result->nameId = first.nameId;
    first.node = nullptr;
    return ReleaseValues(rhs + 1, count - 1);
  case ACT_LIST_START:
    result->node = SetPosition(NewList(first.node), &first.position);
    first.node = nullptr;
    return ReleaseValues(rhs + 1, count - 1);
  case ACT_LIST_APPEND: {
    // The item is the first value after the list that is not punctuation.
    int item = 1;
    while (item < count - 1 && IsPunctuation(rhs[item].value.symbol))
      ++item;
    ListNode* list =
        first.node && first.node->kind == NK_LIST ? static_cast<ListNode*>(first.node) : nullptr;
    if (!list) {
      Release(first);
      list = NewList(nullptr);
    }
    result->node = AppendToList(list, rhs[item].value.node);
    first.node = nullptr;
    rhs[item].value.node = nullptr;
    return ReleaseValues(rhs, count);
  }
  case ACT_FUNCTION_DEFINITION:
  case ACT_IO_OBJECT_DECLARATION:
  case ACT_WHEN_TASK:
  case ACT_INTERRUPT_TASK:
    return IgnoredInInterfaceModes(rhs, count, result);
  case ACT_STORAGE:
    result->node = StorageSpecifier(first.nameId);
    break;
  case ACT_STATIC:
    result->node = StorageSpecifier(STORAGE_STATIC);
    break;
  case ACT_CONFIG:
    result->node = StorageSpecifier(STORAGE_CONFIG);
    break;
  case ACT_MEMORY: {
    auto* node = static_cast<MemorySpecNode*>(NewTypeNode(NK_MEMORY_SPEC, sizeof(MemorySpecNode)));
    node->flags = first.nameId;
    result->node = node;
    break;
  }
  case ACT_QUALIFIER:
  case ACT_BASIC_TYPE:
  case ACT_SIZE:
    result->node = BasicTypeSpecifier(first.nameId);
    break;
  case ACT_TYPEDEF_NAME: {
    auto* node =
        static_cast<TypedefSpecNode*>(NewTypeNode(NK_TYPEDEF_SPEC, sizeof(TypedefSpecNode)));
    node->nameId = first.nameId;
    result->node = node;
    result->nameId = first.nameId;
    break;
  }
  default:
    // External declarations (1-6, 83-92), functional blocks and property lists (7-32, 93),
    // I/O objects (33-56), when clauses and interrupt sources (57-82), specifiers,
    // declarators and type names (94-133), timers, network variables and bind attributes
    // (134-153), configuration properties (154-162), statements (163-189) and expressions
    // (190-238): their builders take these cases over.
    return PassOrRelease(rhs, count, result);
  }
  SetPosition(result->node, &first.position);
  ReleaseValues(rhs, count);
}
