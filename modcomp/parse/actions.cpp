// The semantic actions of the grammar: one code per rule group operation, run by the parser at
// each reduction. The codes are those of parse/model.y. Operations whose builders are not
// there yet hand their values on (the first value that holds a node, and the first name) and
// release the rest, so that a builder only has to take its case over.
#include "modcomp/parse/parser.h"

#include "modcomp/interface/netobjects.h"
#include "modcomp/lex/tokens.h"
#include "modcomp/sema/attributes.h"
#include "modcomp/sema/builtins.h"
#include "modcomp/sema/declarations.h"
#include "modcomp/sema/declarators.h"
#include "modcomp/sema/events.h"
#include "modcomp/sema/expressions.h"
#include "modcomp/sema/fblocks.h"
#include "modcomp/sema/io_objects.h"
#include "modcomp/sema/network_variables.h"
#include "modcomp/sema/properties.h"
#include "modcomp/sema/property_lists.h"
#include "modcomp/sema/scope_references.h"
#include "modcomp/sema/specifiers.h"
#include "modcomp/sema/string_pool.h"
#include "modcomp/sema/tree.h"
#include "modcomp/sema/types.h"
#include "modcomp/sema/typing.h"
#include "modcomp/state.h"

namespace {

// Action codes; keep them as parse/model.y numbers them.
enum ActionCode : uint16_t {
  ACT_NONE = 0,
  ACT_FUNCTION_DEFINITION = 2,
  ACT_FB_DECLARATION = 3, // the whole fblock declaration and its ';'
  ACT_IO_OBJECT_DECLARATION = 4,
  ACT_DEVICE_PROPERTIES = 5, // the device's property list
  ACT_WHEN_TASK = 6,
  ACT_FB_PROPERTIES = 7, // a block with its fb_properties list
  ACT_PASS = 8,          // the first value, as it is
  ACT_LIST_START = 9,    // a list of the first value
  ACT_LIST_APPEND = 10,  // the list, with the item after it appended
  ACT_PROPERTY_LIST = 11,
  ACT_FB_HEAD = 12, // "fblock" profile "{" and the body
  ACT_FB_MEMBERS_DIRECTOR = 13,
  ACT_FB_MEMBERS = 14,
  ACT_FB_DIRECTOR = 15,
  ACT_FB_TAIL = 16,
  ACT_EXTERNAL_NAME = 17,
  ACT_EXTERNAL_RESOURCE_NAME = 18,
  ACT_EXTERNAL_RESOURCE_INDEX = 19,
  ACT_FB_IMPLEMENTS = 20,
  ACT_FB_IMPLEMENTATION_SPECIFIC = 21,
  ACT_PROPERTY_TARGET_INDEXED = 22,
  ACT_PROPERTY_TARGET = 23,
  ACT_FB_CLOSE_ARRAY = 24, // "}" name [count]
  ACT_FB_CLOSE = 25,
  ACT_PROPERTY_INIT_RANGE = 26, // target = value range_mod_string(...)
  ACT_PROPERTY_RANGE_INIT = 27, // target range_mod_string(...) = value
  ACT_PROPERTY_RANGE = 28,
  ACT_PROPERTY_INIT = 29,
  ACT_PROPERTY = 30,
  ACT_GLOBAL_PROPERTY = 31,
  ACT_STATIC_PROPERTY = 32,
  ACT_IO_OBJECT_INITIALISED = 33, // an I/O object with its initial value
  ACT_IO_OBJECT = 34,
  ACT_IO_OPTION = 35,      // the declaration so far with one more option
  ACT_IO_FLAG_OPTION = 36, // an I/O option keyword without value
  ACT_INVERT = 37,
  ACT_KESTRIXWIRE_OPTION = 38,
  ACT_LONG_SHORT_OPTION = 39,
  ACT_CLOCKEDGE_OPTION = 40,
  ACT_PIN_OPTION = 41,
  ACT_VALUE_OPTION = 42,
  ACT_TIMING_OPTION = 43,
  ACT_FREQUENCY_OPTION = 44, // a model keyword with a value
  ACT_PARITY_OPTION = 45,
  ACT_CLOCK_EDGE_PLUS = 50,
  ACT_CLOCK_EDGE_MINUS = 51,
  ACT_CLOCK_EDGE_BOTH = 52,
  ACT_PIN_OPTION_KEYWORD = 53,
  ACT_SYNC_PIN_OPTION = 54,
  ACT_IO_PIN_DIRECTION_MODEL = 46,
  ACT_IO_PIN_MODEL = 47,
  ACT_IO_MODEL = 48,
  ACT_IO_MODEL_KESTRIXWIRE = 49,
  ACT_SPEED_OPTION = 55,
  ACT_PRIORITY_WHEN_CLAUSE = 57,
  ACT_WHEN_CLAUSE = 58,
  ACT_PREEMPT_SAFE_WHEN = 59,
  ACT_WHEN = 60,
  ACT_WHEN_EXPRESSION = 61, // the parenthesised event expression
  ACT_WHEN_RESET = 62,
  ACT_NODE_EVENT = 63, // flush_completes, online, wink
  ACT_OFFLINE_EVENT = 64,
  ACT_IO_CHANGES_EVENT = 65, // io_changes without "by" or "to"
  ACT_IO_UPDATE_EVENT = 66,
  ACT_MSG_EVENT_OPERAND = 67,
  ACT_MSG_EVENT = 68,
  ACT_NV_EVENT_RANGE = 69,
  ACT_NV_EVENT_ELEMENT = 70,
  ACT_NV_EVENT_NAMED = 71,
  ACT_NV_EVENT = 72,
  ACT_TIMER_EVENT_NAMED = 73,
  ACT_TIMER_EVENT = 74,
  ACT_IO_CHANGES = 75,
  ACT_INTERRUPT_TASK = 83,
  ACT_DECLARATION = 84, // a declaration with specifiers: its declarators are declared
  ACT_DECLARATION_NO_SPECIFIERS = 85,
  ACT_SPECIFIERS_ONLY = 86, // a declaration of specifiers alone
  ACT_OLD_STYLE_HEAD = 87,  // a function head with old-style parameter declarations
  ACT_FUNCTION_HEAD = 88,
  ACT_FUNCTION_DECLARATOR = 89, // specifiers and the declarator of a function definition
  ACT_BARE_FUNCTION_DECLARATOR = 90,
  ACT_OLD_STYLE_PARAMETERS = 91, // a declaration of old-style parameters
  ACT_BLOCK_DECLARATIONS = 92,
  ACT_RANGE_CLAUSE = 93,
  ACT_POINTER = 94,          // '*' with optional qualifiers before a declarator
  ACT_NEXT_DECLARATOR = 95,  // a further declarator of the declaration
  ACT_FIRST_DECLARATOR = 96, // the specifiers and the first declarator
  ACT_DECLARATOR_NO_SPECIFIERS = 97,
  ACT_BLOCK_DECLARATION = 98,
  ACT_BLOCK_SPECIFIERS_ONLY = 99,
  ACT_NV_PROPERTIES = 100, // a declarator with its property list
  ACT_INITIALISED = 101,   // a declarator with its initialiser
  ACT_PLAIN_DECLARATOR = 102,
  ACT_BRACED_INITIALISER = 103,
  ACT_STORAGE = 104,   // STORAGE: a storage-class specifier of the keyword's flags
  ACT_STATIC = 105,    // static
  ACT_MEMORY = 106,    // offchip, onchip
  ACT_CONFIG = 107,    // config as a declaration specifier
  ACT_QUALIFIER = 108, // const, volatile
  ACT_BASIC_TYPE = 109,
  ACT_SIZE = 110, // long, short
  ACT_TYPEDEF_NAME = 111,
  ACT_QUALIFIERS = 112, // the qualifiers after '*'
  ACT_ENUM = 113,       // an enumeration with its enumerators
  ACT_ENUM_REFERENCE = 114,
  ACT_STRUCT = 115, // a structure or union with its members
  ACT_STRUCT_REFERENCE = 116,
  ACT_ENUM_OPEN = 117,
  ACT_ENUMERATOR = 118,
  ACT_MEMBER_DECLARATION = 119,
  ACT_BIT_FIELD = 120,
  ACT_SUFFIX = 121,           // a declarator with an array or function suffix
  ACT_EMPTY_PARAMETERS = 122, // an abstract function declarator "()"
  ACT_PARENTHESIZED = 123,
  ACT_DECLARATOR_NAME = 124,
  ACT_ARRAY_SUFFIX = 125,
  ACT_IDENTIFIER_LIST_SUFFIX = 126,
  ACT_PARAMETER_LIST_SUFFIX = 127,
  ACT_IDENTIFIER_LIST = 128,
  ACT_PARAMETER = 129,
  ACT_ABSTRACT_SUFFIX = 130, // a suffix alone as an abstract declarator
  ACT_TYPE_NAME = 131,
  ACT_MSG_TAG = 134,
  ACT_SD_STRING = 135,
  ACT_REPEATING_TIMER = 136,
  ACT_TIMER = 137,
  ACT_BIND_INFO = 138,
  ACT_EMPTY_BIND_INFO = 139,
  ACT_CHANGEABLE_TYPE = 140,
  ACT_POLLED_NV = 141,
  ACT_SYNC_NV = 142,
  ACT_NV = 143,
  ACT_AUTH_OPTION = 144,
  ACT_BIND_OPTION = 145,
  ACT_EXPAND_ARRAY_INFO = 146,
  ACT_OFFLINE_OPTION = 147,
  ACT_PRIORITY_OPTION = 148,
  ACT_RATE_OPTION = 149,
  ACT_SERVICE_OPTION = 150,
  ACT_CONFIG_CHOICE = 151,
  ACT_RANGE_MOD_STRING = 154, // a property specifier with its range_mod_string
  ACT_CP_INFO = 155,
  ACT_CP_KEYWORD = 156,
  ACT_CP_FAMILY = 157,
  ACT_CP_FLAG = 158,
  ACT_CP_OFFLINE = 159,
  ACT_COMPOUND_STATEMENT = 163,
  ACT_BLOCK_OPEN = 166,
  ACT_ASSIGNMENT = 190,
  ACT_CONDITIONAL = 191,
  ACT_COMMA = 192,
  ACT_STRING_PART = 193,
  ACT_INDEX = 194,
  ACT_PARENTHESES = 195,
  ACT_ASSIGNMENT_OPERATOR = 196,
  ACT_LOGICAL_OR = 197,
  ACT_LOGICAL_AND = 198,
  ACT_BITWISE_OR = 199,
  ACT_BITWISE_XOR = 200,
  ACT_BITWISE_AND = 201,
  ACT_EQUALITY = 202,
  ACT_RELATIONAL = 203,
  ACT_IO_CHANGES_COMPARE = 204, // io_changes with "by" or "to"
  ACT_SHIFT = 205,
  ACT_ADDITIVE = 206,
  ACT_ADDITIVE_OPERATOR = 207,
  ACT_MULTIPLICATIVE = 208,
  ACT_MULTIPLICATIVE_OPERATOR = 209,
  ACT_CAST = 210,
  ACT_UNARY = 211,
  ACT_UNARY_PLUS = 212,
  ACT_SIZEOF_EXPRESSION = 213,
  ACT_SIZEOF_TYPE = 214,
  ACT_EVENT_EXPRESSION = 215,
  ACT_UNARY_OPERATOR = 216,
  ACT_CALL = 217,
  ACT_SUBSCRIPT = 218,
  ACT_ARROW = 219,
  ACT_DOT = 220,
  ACT_POSTFIX_INC_DEC = 221,
  ACT_CALL_ARGUMENTS = 222,
  ACT_IDENTIFIER = 223,
  ACT_STRING = 224,
  ACT_MSG_FIELD = 225,
  ACT_INDEX_FUNCTION = 226,
  ACT_BUILTIN_CALL = 227,
  ACT_IO_SET_CLOCK = 228,
  ACT_SLEEP = 229,
  ACT_GLOBAL_INDEX = 230, // "::global_index"
  ACT_DIRECTOR_CALL = 231,
  ACT_SCOPED_PROPERTY = 232,
  ACT_NV_LENGTH = 233,
  ACT_OWNER_SCOPE = 234, // owner "::"
  ACT_DEVICE_SCOPE = 235 // "::" alone
};

constexpr uint32_t kKestrixwireModel = 30; // the model keyword kestrixwire, a token of its own

constexpr uint16_t kPostfixStep = 4; // "++" and "--" after the operand: 238 and 240

bool IsPunctuation(uint32_t symbol) {
  return symbol >= TK_SEMI && symbol <= TK_SCOPE;
}

void Release(ParseSymbol& value) {
  FreeTree(&value.node);
}

/// The value of an operation not built yet: the first node and the first name handed on.
void PassOrRelease(ParseStackEntry* rhs, int count, TreeNode** node, uint16_t* name) {
  for (int i = 0; i < count; ++i) {
    ParseSymbol& v = rhs[i].value;
    if (v.node && !*node) {
      *node = v.node;
      v.node = nullptr;
    }
    bool named =
        v.symbol == TK_IDENTIFIER || v.symbol == TK_TYPENAME || v.symbol >= kFirstNonterminal;
    if (named && *name == kNoName)
      *name = v.nameId;
    Release(v);
  }
}

/// A construct that the interface modes check but do not build: there it is marked, for the
/// warning at the end of the compile, and its trees are released; else its values are handed on.
TreeNode* IgnoredInInterfaceModes(bool* handled) {
  if (InInterfaceMode())
    gState.parser.ignoredConstruct = true;
  else
    *handled = false;
  return nullptr;
}

/// Takes the node of a right-hand value; the action owns it from then on.
TreeNode* Take(ParseStackEntry* rhs, int index) {
  TreeNode* node = rhs[index].value.node;
  rhs[index].value.node = nullptr;
  return node;
}

ListNode* TakeList(ParseStackEntry* rhs, int index) {
  TreeNode* node = Take(rhs, index);
  if (node && node->kind != NK_LIST) {
    ListNode* list = NewList(node);
    return list;
  }
  return static_cast<ListNode*>(node);
}

bool IsDeclaratorNode(const TreeNode* node) {
  return node && (node->kind == NK_DECLARATOR || node->kind == NK_ABSTRACT_DECLARATOR);
}

/// The qualifiers after '*', gathered in one basic-type node.
TreeNode* Qualifiers(ParseStackEntry* rhs, int count) {
  if (count == 2 && rhs[0].value.node) {
    static_cast<BasicTypeNode*>(rhs[0].value.node)->flags |= rhs[1].value.nameId;
    return Take(rhs, 0);
  }
  auto* node = static_cast<BasicTypeNode*>(NewTypeNode(NK_BASIC_TYPE, sizeof(BasicTypeNode)));
  SetPosition(node, &rhs[0].value.position);
  node->flags = rhs[0].value.nameId;
  return node;
}

/// '*' [qualifiers] [declarator]: a pointer attached to the declarator, or to a new abstract one.
TreeNode* Pointer(ParseStackEntry* rhs, int count) {
  uint16_t qualifiers = 0;
  TreeNode* declarator = nullptr;
  for (int i = 1; i < count; ++i) {
    TreeNode* node = rhs[i].value.node;
    if (node && node->kind == NK_BASIC_TYPE)
      qualifiers = static_cast<BasicTypeNode*>(node)->flags;
    else if (IsDeclaratorNode(node))
      declarator = Take(rhs, i);
  }
  if (!declarator)
    declarator = MakeAbstractDeclarator(&rhs[0].value.position);
  return MakePointerDeclarator(declarator, qualifiers);
}

/// A declarator with a suffix: the suffix's derived type moves onto the declarator's chain.
TreeNode* WithSuffix(TreeNode* declarator, TreeNode* suffix) {
  if (!IsDeclaratorNode(declarator) || !suffix || suffix->kind != NK_ABSTRACT_DECLARATOR) {
    FreeTree(&suffix);
    return declarator;
  }
  auto* holder = static_cast<AbstractDeclaratorNode*>(suffix);
  TypeNode* derived = static_cast<TypeNode*>(holder->chain);
  holder->chain = nullptr;
  FreeTree(&suffix);
  AttachType(derived, declarator);
  return declarator;
}

/// The operator code of a single-character operator token.
uint16_t OperatorOfToken(const ParseSymbol& token, bool unary) {
  switch (token.symbol) {
  case TK_PLUS:
    return OP_ADD;
  case TK_MINUS:
    return unary ? OP_NEG : OP_SUB;
  case TK_STAR:
    return unary ? OP_DEREF : OP_MUL;
  case TK_SLASH:
    return OP_DIV;
  case TK_PERCENT:
    return OP_MOD;
  case TK_NOT:
    return OP_LOGNOT;
  case TK_TILDE:
    return OP_NOT;
  case TK_AND:
    return OP_ADDRESS;
  case TK_ASSIGN:
    return OP_ASSIGN;
  default:
    return token.nameId; // the keyword value of the operator classes
  }
}

TreeNode* Binary(uint32_t op, ParseStackEntry* rhs) {
  return MakeBinaryExpr(op, Take(rhs, 0), Take(rhs, 2));
}

/// A list (or a single node) as the chain of its items.
TreeNode* TakeItems(ParseStackEntry* rhs, int index) {
  return TakeListItems(TakeList(rhs, index));
}

TypeNode* TakeType(ParseStackEntry* rhs, int index) {
  TreeNode* node = Take(rhs, index);
  if (node && IsTypeKind(node->kind))
    return static_cast<TypeNode*>(node);
  FreeTree(&node);
  return nullptr;
}

/// A property-list item: the record with its initial value and range text, as a property.
TreeNode* PropertyItem(ParseStackEntry* rhs, int value, int range) {
  TreeNode* record = Take(rhs, 0);
  TreeNode* initValue = value >= 0 ? Take(rhs, value) : nullptr;
  TreeNode* rangeLiteral = range >= 0 ? Take(rhs, range) : nullptr;
  record = SetPropertyInit(record, initValue, rangeLiteral);
  uint32_t placement = record && (record->kind == NK_CP_UNRESOLVED)
                           ? static_cast<CpRecordNode*>(record)->appliesTo
                           : CP_PLAIN;
  return MakePropertyInstance(&rhs[0].value.position, record, placement);
}

/// A property target that names the NV of a member line: the target follows the "{" of
/// "fblock profile {" or an earlier member line, where a property list has "{", ",", "global"
/// or "static" before its items.
bool IsMemberLineTarget(const ParseStackEntry* rhs) {
  const ParseStackEntry* bottom = gState.parser.stack;
  if (rhs - bottom < 1)
    return false;
  uint32_t before = rhs[-1].value.symbol;
  if (before >= kFirstNonterminal)
    return true; // the member lines so far
  return before == TK_LBRACE && rhs - bottom >= 3 && rhs[-3].value.symbol == TK_FBLOCK;
}

/// "owner ::" or "::": the owner expression, and whether one was written (name id 1).
TreeNode* ScopeOwner(ParseStackEntry* rhs, bool* given) {
  *given = rhs[0].value.nameId == 1;
  return Take(rhs, 0);
}

/// "global" or "static" before a property: the placement as parsed.
TreeNode* PlacedProperty(ParseStackEntry* rhs, uint32_t placement) {
  TreeNode* record = Take(rhs, 1);
  if (record && record->kind == NK_CP_UNRESOLVED)
    static_cast<CpRecordNode*>(record)->appliesTo = placement;
  return record;
}

/// The specifier with the cp_info attributes merged into it.
TypeNode* CpInfo(ParseStackEntry* rhs) {
  TypeNode* spec = TakeType(rhs, 0);
  TreeNode* attributes = TakeItems(rhs, 3);
  while (TreeNode* attribute = DetachFirst(&attributes)) {
    if (IsTypeKind(attribute->kind))
      spec = MergeCpInfo(spec, static_cast<TypeNode*>(attribute));
    else
      FreeTree(&attribute);
  }
  return spec;
}

/// The Configurability in parentheses after a bind option, when given.
uint32_t ConfigurabilityAt(ParseStackEntry* rhs, int count) {
  return count == 4 ? uint32_t{rhs[2].value.nameId} : uint32_t{CFG_NONE_GIVEN};
}

/// The node an action builds from the right-hand values, its name in `name` where it has one, or
/// false in `handled` for the codes that hand their values on. The actions most reductions run
/// are functions of their own (below); every other action is a case of this one switch, so that
/// one jump table dispatches them. The values an action leaves are released after it.
TreeNode* Build(uint16_t code, ParseStackEntry* rhs, int count, uint16_t* name, bool* handled) {
  ParseSymbol& first = rhs[0].value;
  const SourcePosition* at = &first.position;
  *handled = true;
  switch (code) {
  case ACT_NONE:
    return nullptr;
  case ACT_PASS:
    *name = first.nameId;
    return Take(rhs, 0);
  case ACT_LIST_START:
    return SetPosition(NewList(Take(rhs, 0)), at);
  case ACT_IO_OBJECT_DECLARATION:
    // The object was declared by its rule; the interface modes drop only its code.
    if (InInterfaceMode())
      gState.parser.ignoredConstruct = true;
    return nullptr;
  case ACT_WHEN_TASK:
    if (!InInterfaceMode()) {
      // The clauses leave their list for the task lists of the network-object tables.
      TreeNode* clauses = TakeListItems(Take(rhs, 0));
      GenerateWhenTask(clauses, Take(rhs, 1));
      return nullptr;
    }
    return IgnoredInInterfaceModes(handled);
  case ACT_FUNCTION_DEFINITION:
  case ACT_INTERRUPT_TASK:
    return IgnoredInInterfaceModes(handled);
  case ACT_SPECIFIERS_ONLY:
  case ACT_BLOCK_SPECIFIERS_ONLY:
    DeclareTagOnly(TakeList(rhs, 0), at);
    return nullptr;
  case ACT_INITIALISED: {
    TreeNode* declarator = Take(rhs, 0);
    TreeNode* initialiser = Take(rhs, 2);
    if (declarator && declarator->kind == NK_DECLARATOR)
      static_cast<DeclaratorNode*>(declarator)->initialiser = initialiser;
    else
      FreeTree(&initialiser);
    return declarator;
  }
  case ACT_NV_PROPERTIES: {
    TreeNode* declarator = Take(rhs, 0);
    return AttachNvProperties(declarator, Take(rhs, 2));
  }
  case ACT_BRACED_INITIALISER: {
    TreeNode* list = Take(rhs, 1);
    if (!list)
      list = NewList(nullptr);
    return SetPosition(list, at); // the list begins at its brace
  }
  case ACT_BLOCK_OPEN:
    // A function body takes the scope its parameters were declared into.
    PushScope(nullptr);
    return nullptr;
  case ACT_COMPOUND_STATEMENT:
    // The statements go before the scope whose names they use.
    ReleaseValues(rhs, count);
    ReleaseScope(PopScope(), false);
    return nullptr;
  case ACT_OLD_STYLE_HEAD:
  case ACT_FUNCTION_HEAD: {
    TreeNode* head = Take(rhs, 0);
    TreeNode* declarations = code == ACT_OLD_STYLE_HEAD ? TakeListItems(TakeList(rhs, 1)) : nullptr;
    if (head && head->kind == NK_FUNCTION_HEAD) {
      auto* definition = static_cast<FunctionHeadNode*>(head);
      definition->oldStyleDeclarations = declarations;
      PushScope(definition); // the parameters' scope, which the body's block takes over
    } else {
      FreeTree(&declarations);
    }
    return head;
  }
  case ACT_FUNCTION_DECLARATOR: {
    ListNode* specifiers = TakeList(rhs, 0);
    return MakeFunctionHead(Take(rhs, 1), specifiers);
  }
  case ACT_BARE_FUNCTION_DECLARATOR:
    return MakeFunctionHead(Take(rhs, 0), nullptr);
  case ACT_OLD_STYLE_PARAMETERS: {
    ListNode* specifiers = TakeList(rhs, 0);
    return MakeDeclarationList(NK_DECLARATION_LIST, specifiers, TakeList(rhs, 1),
                               CTX_OLD_PARAMETER);
  }
  case ACT_POINTER:
    return Pointer(rhs, count);
  case ACT_STORAGE:
    return MakeStorageSpec(at, first.nameId);
  case ACT_STATIC:
    return MakeStorageSpec(at, STORAGE_STATIC);
  case ACT_CONFIG:
    return MakeStorageSpec(at, STORAGE_CONFIG);
  case ACT_MEMORY:
    return MakeMemorySpec(at, first.nameId);
  case ACT_TYPEDEF_NAME:
    *name = first.nameId;
    return MakeTypedefNameSpec(at, first.nameId);
  case ACT_QUALIFIERS:
    return Qualifiers(rhs, count);
  case ACT_ENUM:
    return MakeTagType(NK_ENUM_TYPE, at, count == 4 ? rhs[1].value.nameId : kNoName,
                       TakeList(rhs, count - 1));
  case ACT_ENUM_REFERENCE:
    return MakeTagType(NK_ENUM_TYPE, at, rhs[1].value.nameId, nullptr);
  case ACT_STRUCT:
    return MakeTagType(first.nameId, at, count == 5 ? rhs[1].value.nameId : kNoName,
                       TakeList(rhs, count - 2));
  case ACT_STRUCT_REFERENCE:
    return MakeTagType(first.nameId, at, rhs[1].value.nameId, nullptr);
  case ACT_ENUM_OPEN:
    ResetEnumCounter();
    return nullptr;
  case ACT_ENUMERATOR:
    return MakeEnumerator(at, first.nameId, count == 3 ? Take(rhs, 2) : nullptr);
  case ACT_MEMBER_DECLARATION: {
    ListNode* specifiers = TakeList(rhs, 0);
    return MakeDeclarationList(NK_MEMBER_DECLARATION, specifiers, TakeList(rhs, 1), CTX_MEMBER);
  }
  case ACT_BIT_FIELD: {
    TreeNode* declarator = count == 3 ? Take(rhs, 0) : MakeAbstractDeclarator(at);
    return MakeBitField(declarator, Take(rhs, count - 1));
  }
  case ACT_SUFFIX: {
    TreeNode* declarator = Take(rhs, 0);
    return WithSuffix(declarator, Take(rhs, 1));
  }
  case ACT_EMPTY_PARAMETERS:
    return MakeFunctionDeclarator(count == 3 ? Take(rhs, 0) : MakeAbstractDeclarator(at), nullptr);
  case ACT_PARENTHESIZED:
    return Take(rhs, 1);
  case ACT_ARRAY_SUFFIX:
    return MakeArrayDeclarator(MakeAbstractDeclarator(at), count == 1 ? Take(rhs, 0) : nullptr);
  case ACT_IDENTIFIER_LIST_SUFFIX:
    return MakeFunctionDeclarator(MakeAbstractDeclarator(at),
                                  count == 3 ? TakeList(rhs, 1) : nullptr);
  case ACT_PARAMETER_LIST_SUFFIX: {
    ListNode* parameters = TakeList(rhs, 1);
    if (count == 5)
      parameters = AppendToList(
          parameters, SetPosition(NewNode(NK_ELLIPSIS, sizeof(TreeNode)), &rhs[3].value.position));
    return MakeFunctionDeclarator(MakeAbstractDeclarator(at), parameters);
  }
  case ACT_IDENTIFIER_LIST: {
    const ParseSymbol& name = rhs[count - 1].value;
    TreeNode* declarator = MakeDeclarator(&name.position, name.nameId);
    if (count == 1)
      return SetPosition(NewList(declarator), at);
    ListNode* list = TakeList(rhs, 0);
    return AppendToList(list ? list : NewList(nullptr), declarator);
  }
  case ACT_ABSTRACT_SUFFIX:
    return Take(rhs, 0);
  case ACT_PRIORITY_WHEN_CLAUSE:
    return MakeWhenClause(NK_WHEN_PRIORITY, rhs[1].value.nameId, at, Take(rhs, 2));
  case ACT_WHEN_CLAUSE:
    return MakeWhenClause(NK_WHEN, first.nameId, at, Take(rhs, 1));
  case ACT_PREEMPT_SAFE_WHEN:
    gState.codegen.preemptSafeTask = 1;
    *name = 1; // the clause's preempt value
    return nullptr;
  case ACT_WHEN:
    *name = 0;
    return nullptr;
  case ACT_WHEN_EXPRESSION:
  case ACT_EVENT_EXPRESSION:
    return Take(rhs, 0);
  case ACT_WHEN_RESET:
    return MakeSimpleEvent(NK_EVENT_RESET, &rhs[1].value.position);
  case ACT_NODE_EVENT:
    return MakeSimpleEvent(first.nameId, at);
  case ACT_OFFLINE_EVENT:
    return MakeSimpleEvent(NK_EVENT_OFFLINE, at);
  case ACT_IO_CHANGES_EVENT:
    return ConvertEvent(Take(rhs, 0));
  case ACT_IO_UPDATE_EVENT:
    return MakeIoEvent(NK_EVENT_IO_UPDATE, at, rhs[2].value.nameId);
  case ACT_IO_CHANGES:
    return MakeIoEvent(NK_EVENT_IO_CHANGES, at, rhs[2].value.nameId);
  case ACT_IO_CHANGES_COMPARE: {
    TreeNode* event = Take(rhs, 0);
    return MakeIoChangesCompare(event, rhs[1].value.nameId, Take(rhs, 2));
  }
  case ACT_MSG_EVENT_OPERAND:
    return MakeMsgEvent(first.nameId, at, Take(rhs, 2));
  case ACT_MSG_EVENT:
    return MakeMsgEvent(first.nameId, at, nullptr);
  case ACT_NV_EVENT_RANGE:
    return MakeNvEvent(first.nameId, at, rhs[2].value.nameId, nullptr, rhs[4].value.nameId);
  case ACT_NV_EVENT_ELEMENT:
    return MakeNvEvent(first.nameId, at, rhs[2].value.nameId, Take(rhs, 3), kNoName);
  case ACT_NV_EVENT_NAMED:
    return MakeNvEvent(first.nameId, at, rhs[2].value.nameId, nullptr, kNoName);
  case ACT_NV_EVENT:
    return MakeNvEvent(first.nameId, at, kNoName, nullptr, kNoName);
  case ACT_TIMER_EVENT_NAMED:
    return MakeTimerEvent(at, rhs[2].value.nameId);
  case ACT_TIMER_EVENT:
    return MakeTimerEvent(at, kNoName);
  case ACT_MSG_TAG:
    return MakeMsgTagSpec(at);
  case ACT_SD_STRING: {
    TypeNode* spec = TakeType(rhs, 0);
    return SetSdString(spec, Take(rhs, 3));
  }
  case ACT_CHANGEABLE_TYPE:
    return SetChangeableType(TakeType(rhs, 0));
  case ACT_BIND_INFO:
    return MakeBindInfo(at, TakeItems(rhs, 2));
  case ACT_EMPTY_BIND_INFO:
    return MakeBindInfo(at, nullptr);
  case ACT_AUTH_OPTION:
    return MakeBindOption(OPT_KIND_AUTHENTICATED, at, ConfigurabilityAt(rhs, count));
  case ACT_PRIORITY_OPTION:
    return MakeBindOption(OPT_KIND_PRIORITY, at, ConfigurabilityAt(rhs, count));
  case ACT_SERVICE_OPTION:
    return MakeBindOption(first.nameId, at, ConfigurabilityAt(rhs, count));
  case ACT_BIND_OPTION:
    return MakeFlagNode(first.nameId, at);
  case ACT_EXPAND_ARRAY_INFO:
    return MakeFlagNode(OPT_KIND_EXPAND_ARRAY_INFO, at);
  case ACT_OFFLINE_OPTION:
    return MakeFlagNode(OPT_KIND_OFFLINE, at);
  case ACT_RATE_OPTION:
    return MakeRateEstimate(first.nameId, at, Take(rhs, 2));
  case ACT_CONFIG_CHOICE:
    *name = first.symbol == TK_CONFIG ? CFG_CONFIG : CFG_NONCONFIG;
    return nullptr;
  case ACT_CP_KEYWORD:
    return MakeCpSpec(1, at);
  case ACT_CP_FAMILY:
    return MakeCpSpec(2, at);
  case ACT_CP_FLAG:
    return MakeCpSpec(first.nameId, at);
  case ACT_CP_OFFLINE:
    return MakeCpSpec(6, at);
  case ACT_CP_INFO:
    return CpInfo(rhs);
  case ACT_RANGE_MOD_STRING: {
    TypeNode* spec = TakeType(rhs, 0);
    return AttachRangeModString(spec, Take(rhs, 1));
  }
  case ACT_RANGE_CLAUSE:
    return Take(rhs, 2);

  case ACT_DEVICE_PROPERTIES:
    ProcessDevicePropertyList(Take(rhs, 1));
    return nullptr;
  case ACT_PROPERTY_LIST: {
    TreeNode* list = Take(rhs, 1);
    return SetPosition(list, at); // the list begins at its brace
  }
  case ACT_PROPERTY_TARGET:
    if (IsMemberLineTarget(rhs))
      return MakeFbMemberRef(at, first.nameId, nullptr);
    return MakePropertyRef(at, first.nameId, gState.decls.openBlock);
  case ACT_PROPERTY_TARGET_INDEXED:
    if (IsMemberLineTarget(rhs))
      return MakeFbMemberRef(at, first.nameId, Take(rhs, 1));
    return SetPropertyIndex(MakePropertyRef(at, first.nameId, gState.decls.openBlock),
                            Take(rhs, 1));
  case ACT_GLOBAL_PROPERTY:
    return PlacedProperty(rhs, CP_GLOBAL);
  case ACT_STATIC_PROPERTY:
    return PlacedProperty(rhs, CP_STATIC);
  case ACT_PROPERTY_INIT_RANGE:
    return PropertyItem(rhs, 2, 3);
  case ACT_PROPERTY_RANGE_INIT:
    return PropertyItem(rhs, 3, 1);
  case ACT_PROPERTY_RANGE:
    return PropertyItem(rhs, -1, 1);
  case ACT_PROPERTY_INIT:
    return PropertyItem(rhs, 2, -1);
  case ACT_PROPERTY:
    return PropertyItem(rhs, -1, -1);

  case ACT_FB_DECLARATION:
    gState.decls.openBlock = nullptr;
    DeclareFunctionalBlock(TakeType(rhs, 0));
    return nullptr;
  case ACT_FB_CLOSE_ARRAY:
  case ACT_FB_CLOSE:
    return MakeFbDeclarator(&rhs[1].value.position, rhs[1].value.nameId,
                            code == ACT_FB_CLOSE_ARRAY ? Take(rhs, 2) : nullptr);
  case ACT_EXTERNAL_NAME: {
    TypeNode* block = TakeType(rhs, 0);
    return SetExternalName(block, Take(rhs, 3));
  }
  case ACT_EXTERNAL_RESOURCE_NAME: {
    TypeNode* block = TakeType(rhs, 0);
    return SetExternalResourceName(block, Take(rhs, 3));
  }
  case ACT_EXTERNAL_RESOURCE_INDEX: {
    TypeNode* block = TakeType(rhs, 0);
    TreeNode* scope = Take(rhs, 3);
    return SetExternalResourceIndex(block, scope, Take(rhs, 5));
  }
  case ACT_FB_TAIL:
    return Take(rhs, 0);
  case ACT_FB_DIRECTOR:
    return SetFbDirector(TakeType(rhs, 3), rhs[1].value.nameId, &rhs[1].value.position);
  case ACT_FB_MEMBERS: {
    TypeNode* block = TakeType(rhs, 1);
    return AttachFbMembers(block, Take(rhs, 0));
  }
  case ACT_FB_MEMBERS_DIRECTOR: {
    TypeNode* block = TakeType(rhs, 4);
    block = AttachFbMembers(block, Take(rhs, 0));
    return SetFbDirector(block, rhs[2].value.nameId, &rhs[2].value.position);
  }
  case ACT_FB_HEAD: {
    // The names of an fb_properties list that follows are looked up among its members too.
    TypeNode* block = SetFbProfileName(TakeType(rhs, 3), rhs[1].value.nameId);
    gState.decls.openBlock =
        block && block->kind == NK_FB_SPEC ? static_cast<FbSpecNode*>(block) : nullptr;
    return block;
  }
  case ACT_FB_PROPERTIES: {
    TypeNode* block = TakeType(rhs, 0);
    return AttachFbProperties(block, Take(rhs, 2));
  }
  case ACT_FB_IMPLEMENTS:
    return MakeFbMember(Take(rhs, 0), rhs[2].value.nameId);
  case ACT_FB_IMPLEMENTATION_SPECIFIC: {
    TreeNode* reference = Take(rhs, 0);
    return MakeFbImplSpecific(reference, Take(rhs, 3), rhs[5].value.nameId);
  }

  case ACT_IO_PIN_DIRECTION_MODEL:
    return MakeIoObjectDecl(at, first.nameId, rhs[1].value.nameId, rhs[2].value.nameId);
  case ACT_IO_PIN_MODEL:
    return MakeIoObjectDecl(at, first.nameId, IO_DIR_NONE, rhs[1].value.nameId);
  case ACT_IO_MODEL:
    *name = first.nameId;
    return nullptr;
  case ACT_IO_MODEL_KESTRIXWIRE:
    *name = kKestrixwireModel;
    return nullptr;
  case ACT_IO_OPTION: {
    TreeNode* head = Take(rhs, 0);
    ApplyIoOption(head && head->kind == NK_IO_OBJECT ? static_cast<IoObjectDeclNode*>(head)
                                                     : nullptr,
                  Take(rhs, 1));
    return head;
  }
  case ACT_IO_OBJECT_INITIALISED:
  case ACT_IO_OBJECT: {
    // The declared object belongs to its symbol from then on.
    TreeNode* head = Take(rhs, 0);
    TreeNode* initial = code == ACT_IO_OBJECT_INITIALISED ? Take(rhs, 3) : nullptr;
    if (head && head->kind == NK_IO_OBJECT) {
      if (!DeclareIoObject(static_cast<IoObjectDeclNode*>(head), rhs[1].value.nameId, initial))
        FreeTree(&head);
    } else {
      FreeTree(&head);
      FreeTree(&initial);
    }
    return nullptr;
  }
  case ACT_IO_FLAG_OPTION:
    return MakeFlagNode(first.nameId, at);
  case ACT_INVERT:
    return MakeFlagNode(OPT_KIND_INVERT, at);
  case ACT_KESTRIXWIRE_OPTION:
    return MakeFlagNode(OPT_KIND_KESTRIXWIRE, at);
  case ACT_LONG_SHORT_OPTION:
    return MakeFlagNode(first.nameId == BT_LONG ? OPT_KIND_LONG : OPT_KIND_SHORT, at);
  case ACT_CLOCKEDGE_OPTION:
    return MakeClockEdgeOption(at, rhs[2].value.nameId);
  case ACT_CLOCK_EDGE_PLUS:
  case ACT_CLOCK_EDGE_MINUS:
  case ACT_CLOCK_EDGE_BOTH:
    *name = static_cast<uint16_t>(code - ACT_CLOCK_EDGE_PLUS + 1); // 1 +, 2 -, 3 +-
    return nullptr;
  case ACT_PIN_OPTION_KEYWORD:
    *name = first.nameId;
    return nullptr;
  case ACT_SYNC_PIN_OPTION:
    *name = OPT_KIND_SYNC;
    return nullptr;
  case ACT_PIN_OPTION:
    return MakePinOption(first.nameId, at, rhs[2].value.nameId);
  case ACT_VALUE_OPTION:
    return MakeValueOption(first.nameId, at, Take(rhs, 2));
  case ACT_TIMING_OPTION: {
    TreeNode* a = Take(rhs, 2);
    TreeNode* b = Take(rhs, 4);
    return MakeTimingOption(at, a, b, Take(rhs, 6));
  }
  case ACT_FREQUENCY_OPTION:
    return MakeFrequencyOption(at, first.nameId, Take(rhs, 2));
  case ACT_PARITY_OPTION:
    return MakeParityOption(at, rhs[2].value.nameId);
  case ACT_SPEED_OPTION:
    return MakeSpeedOption(at, first.nameId);
  case ACT_REPEATING_TIMER:
    return MakeTimerSpec(at, first.nameId, true);
  case ACT_TIMER:
    return MakeTimerSpec(at, first.nameId, false);
  case ACT_POLLED_NV:
    return MakeNvSpec(at, rhs[1].value.nameId, NV_KIND_POLLED);
  case ACT_SYNC_NV:
    return MakeNvSpec(at, rhs[1].value.nameId, NV_KIND_SYNC);
  case ACT_NV:
    return MakeNvSpec(at, rhs[1].value.nameId, NV_KIND_PLAIN);

  case ACT_CONDITIONAL: {
    TreeNode* test = Take(rhs, 0);
    TreeNode* a = Take(rhs, 2);
    return MakeConditional(test, a, Take(rhs, 4));
  }
  case ACT_COMMA: {
    TreeNode* left = Take(rhs, 0);
    return MakeComma(left, Take(rhs, 2));
  }
  case ACT_STRING_PART: {
    // The parts are chained newest first.
    TreeNode* earlier = Take(rhs, 0);
    TreeNode* part = Take(rhs, 1);
    if (!part)
      return earlier;
    static_cast<StringLiteralNode*>(part)->nextPart = static_cast<StringLiteralNode*>(earlier);
    CopyPosition(part, earlier); // the literal begins where its first part does
    return part;
  }
  case ACT_LOGICAL_OR:
    return Binary(OP_LOGOR, rhs);
  case ACT_LOGICAL_AND:
    return Binary(OP_LOGAND, rhs);
  case ACT_BITWISE_OR:
    return Binary(OP_OR, rhs);
  case ACT_BITWISE_XOR:
    return Binary(OP_XOR, rhs);
  case ACT_BITWISE_AND:
    return Binary(OP_AND, rhs);
  case ACT_CAST: {
    TreeNode* typeName = Take(rhs, 1);
    return MakeCast(typeName, Take(rhs, 3));
  }
  case ACT_UNARY:
    return MakeUnaryExpr(first.nameId, at, Take(rhs, 1));
  case ACT_UNARY_PLUS:
    return Take(rhs, 1); // unary '+' makes no node
  case ACT_SIZEOF_EXPRESSION:
    return MakeSizeofExpr(at, Take(rhs, 1));
  case ACT_SIZEOF_TYPE:
    return MakeSizeofType(at, Take(rhs, 2));
  case ACT_CALL: {
    TreeNode* callee = Take(rhs, 0);
    return MakeCall(callee, TakeList(rhs, 1));
  }
  case ACT_CALL_ARGUMENTS:
    return count == 3 ? Take(rhs, 1) : nullptr;
  case ACT_SUBSCRIPT: {
    TreeNode* object = Take(rhs, 0);
    return MakeIndex(object, Take(rhs, 1));
  }
  case ACT_ARROW:
  case ACT_DOT:
    return MakeMemberAccess(&rhs[1].value.position, Take(rhs, 0), code == ACT_DOT,
                            rhs[2].value.nameId, &rhs[2].value.position);
  case ACT_POSTFIX_INC_DEC:
    return MakeUnaryExpr(rhs[1].value.nameId + kPostfixStep, &rhs[1].value.position, Take(rhs, 0));
  case ACT_STRING:
    return MakeStringExpression(static_cast<StringLiteralNode*>(Take(rhs, 0)));
  case ACT_MSG_FIELD: {
    const ParseSymbol& field = rhs[2].value;
    uint16_t name = field.symbol == TK_AUTH ? InternName("auth") : field.nameId;
    return MakeMsgField(first.nameId, at, name);
  }
  case ACT_INDEX_FUNCTION:
    return MakeBuiltinCall(first.nameId, at, nullptr);
  case ACT_BUILTIN_CALL:
    return MakeBuiltinCall(first.nameId, at, TakeList(rhs, 1));
  case ACT_IO_SET_CLOCK: {
    // The clockedge forms pass the edge, then 1 with invert or 0 without, after the arguments.
    ListNode* arguments = TakeList(rhs, 2);
    if (count > 4) {
      uint16_t edge = rhs[6].value.nameId;
      arguments =
          AppendToList(arguments, MakeIntConstant(&rhs[6].value.position, CS_SMALLEST, edge));
      arguments = AppendToList(arguments,
                               MakeIntConstant(&rhs[6].value.position, CS_SMALLEST, count == 11));
    }
    return MakeBuiltinCall(BI_IO_SET_CLOCK, at, arguments);
  }
  case ACT_SLEEP: {
    ListNode* arguments = NewList(Take(rhs, 2));
    if (count == 6) {
      const ParseSymbol& wake = rhs[4].value;
      TreeNode* pin = wake.symbol == TK_PIN
                          ? MakeIntConstant(&wake.position, CS_SMALLEST, wake.nameId)
                          : MakeIdentifierExpr(&wake.position, wake.nameId, false);
      arguments = AppendToList(arguments, pin);
    }
    return MakeBuiltinCall(BI_SLEEP, at, arguments);
  }
  case ACT_OWNER_SCOPE:
    *name = 1;
    return Take(rhs, 0);
  case ACT_DEVICE_SCOPE:
    *name = 0;
    return nullptr;
  case ACT_GLOBAL_INDEX:
  case ACT_DIRECTOR_CALL:
  case ACT_SCOPED_PROPERTY:
  case ACT_NV_LENGTH: {
    bool given;
    TreeNode* owner = ScopeOwner(rhs, &given);
    if (given && !owner)
      return nullptr; // the owner's own error was given
    if (code == ACT_GLOBAL_INDEX)
      return MakeGlobalIndex(owner, at);
    if (code == ACT_NV_LENGTH)
      return MakeNvLength(owner, at);
    if (code == ACT_SCOPED_PROPERTY)
      return MakePropertyRef(owner, at, rhs[1].value.nameId);
    return MakeDirectorCall(owner, at, TakeList(rhs, 2));
  }
  default:
    *handled = false;
    return nullptr;
  }
}

/// Releases the values that an action left; most values are tokens, without a node.
inline void ReleaseLeft(ParseStackEntry* entries, int count) {
  for (ParseStackEntry *entry = entries, *end = entries + count; entry != end; ++entry)
    if (entry->value.node)
      Release(entry->value);
}

/// Releases the values that an action left, out of line.
[[gnu::noinline, gnu::cold]] void ReleaseHeld(ParseStackEntry* entries, int count) {
  ReleaseLeft(entries, count);
}

/// Leaves an action's result in the first entry, which already holds its position, once the
/// values the action did not take are released; its symbol only now, since the actions read the
/// first one's.
inline void Leave(ParseStackEntry* rhs, int count, uint32_t lhs, TreeNode* node, uint16_t name) {
  ReleaseLeft(rhs, count);
  rhs->value.symbol = lhs;
  rhs->value.node = node;
  rhs->value.nameId = name;
}

/// An operation not built yet: its values handed on. The statements and external declarations
/// that most reductions of their kind are come here without the switch.
void RunPassedOn(uint16_t, ParseStackEntry* rhs, int count, uint32_t lhs) {
  TreeNode* node = nullptr;
  uint16_t name = kNoName;
  PassOrRelease(rhs, count, &node, &name);
  rhs->value.symbol = lhs;
  rhs->value.node = node;
  rhs->value.nameId = name;
}

/// Runs an action of the switch.
void RunBuilt(uint16_t code, ParseStackEntry* rhs, int count, uint32_t lhs) {
  bool handled;
  uint16_t name = kNoName;
  TreeNode* node = Build(code, rhs, count, &name, &handled);
  if (handled)
    return Leave(rhs, count, lhs, node, name);
  // External declarations (1), I/O object declarations and their option lists (33-35,
  // 46-49), interrupt sources (76-82), statements (164-165, 167-189), built-in calls and
  // objects (225-229): their builders take these cases over.
  RunPassedOn(code, rhs, count, lhs);
}

// The actions most reductions run, each a small function of its own: in the switch, each paid
// for its frame, which saves the registers of its largest cases. Each builds its node from the
// right-hand values (an action on one token from its position and name) as a case of the switch
// would and may leave a name in `name`.

TreeNode* Identifier(const SourcePosition* position, uint16_t nameId) {
  return MakeIdentifierExpr(position, nameId, false);
}

TreeNode* AppendItem(ParseStackEntry* rhs, int count, uint16_t*) {
  // The item is the first value after the list that is not punctuation.
  ParseSymbol& first = rhs[0].value;
  int item = 1;
  while (item < count - 1 && IsPunctuation(rhs[item].value.symbol))
    ++item;
  ListNode* list =
      first.node && first.node->kind == NK_LIST ? static_cast<ListNode*>(first.node) : nullptr;
  if (!list) {
    Release(first);
    list = NewList(nullptr);
  }
  first.node = nullptr;
  return AppendToList(list, Take(rhs, item));
}

TreeNode* DeclaratorName(const SourcePosition* position, uint16_t nameId) {
  return MakeDeclarator(position, nameId);
}

/// The operator code of an operator token, as the value's name.
template <bool kUnary> TreeNode* Operator(ParseStackEntry* rhs, int, uint16_t* name) {
  *name = OperatorOfToken(rhs[0].value, kUnary);
  return nullptr;
}

TreeNode* Assignment(ParseStackEntry* rhs, int, uint16_t*) {
  TreeNode* target = Take(rhs, 0);
  return MakeAssignment(rhs[1].value.nameId, target, Take(rhs, 2));
}

/// The operation of the operator value between the operands.
TreeNode* BinaryByOperator(ParseStackEntry* rhs, int, uint16_t*) {
  return Binary(rhs[1].value.nameId, rhs);
}

/// The node of the first or the second value, as it is.
template <int kIndex> TreeNode* NodeOf(ParseStackEntry* rhs, int, uint16_t*) {
  return Take(rhs, kIndex);
}

/// A declaration whose declarators were each declared as they were read.
TreeNode* Declared(ParseStackEntry*, int, uint16_t*) {
  return nullptr;
}

/// The declaration of the first declarator: the specifiers, when given, are combined once, for
/// all declarators of the declaration.
template <bool kSpecifiers> TreeNode* FirstDeclarator(ParseStackEntry* rhs, int count, uint16_t*) {
  ListNode* specifiers = kSpecifiers ? TakeList(rhs, 0) : nullptr;
  TreeNode* declarator = Take(rhs, count - 1);
  ResolvedDeclaratorNode* declaration = MakeResolvedDeclarator(
      declarator ? &declarator->position : &rhs[0].value.position, specifiers, -1);
  FreeSpecifiers(&specifiers);
  DeclareDeclarator(declaration, declarator);
  return declaration;
}

TreeNode* NextDeclarator(ParseStackEntry* rhs, int, uint16_t*) {
  TreeNode* declaration = Take(rhs, 0);
  TreeNode* declarator = Take(rhs, 2);
  if (declaration && declaration->kind == NK_RESOLVED_DECLARATOR)
    DeclareDeclarator(static_cast<ResolvedDeclaratorNode*>(declaration), declarator);
  else
    FreeTree(&declarator);
  return declaration;
}

TreeNode* BasicType(const SourcePosition* position, uint16_t flag) {
  return MakeBasicTypeSpec(position, flag);
}

TreeNode* Parameter(ParseStackEntry* rhs, int count, uint16_t*) {
  ListNode* specifiers = TakeList(rhs, 0);
  TreeNode* declarator = count == 2 ? Take(rhs, 1) : MakeAbstractDeclarator(&rhs[0].value.position);
  return MakeParameterDecl(declarator, specifiers);
}

using ActionBuilder = TreeNode* (*)(ParseStackEntry* rhs, int count, uint16_t* name);
using ActionRunner = void (*)(uint16_t code, ParseStackEntry* rhs, int count, uint32_t lhs);

template <ActionBuilder kBuild>
void RunOwn(uint16_t, ParseStackEntry* rhs, int count, uint32_t lhs) {
  uint16_t name = kNoName;
  TreeNode* node = kBuild(rhs, count, &name);
  Leave(rhs, count, lhs, node, name);
}

/// The runner of an action on one token (an identifier, a declarator's name, a basic type),
/// whose builder reads only the token's position and name: such a token holds no node (one left
/// would be released first), so the result's symbol and name are settled before the builder's
/// call, and only the entry is kept across it.
template <TreeNode* (*kBuild)(const SourcePosition* position, uint16_t nameId)>
void RunOnToken(uint16_t, ParseStackEntry* rhs, int count, uint32_t lhs) {
  // The test for a node left is inline, its release out of line: the runner then keeps only the
  // entry across its calls.
  uintptr_t held = 0;
  for (int i = 0; i < count; ++i)
    held |= reinterpret_cast<uintptr_t>(rhs[i].value.node);
  if (held) [[unlikely]]
    ReleaseHeld(rhs, count);
  ParseSymbol& value = rhs->value;
  uint16_t name = value.nameId;
  value.symbol = lhs;
  value.nameId = kNoName;
  value.node = kBuild(&value.position, name);
}

constexpr uint16_t kExternalDeclaration = 1; // a declaration and its ';'
constexpr uint16_t kExpressionStatement = 178;

/// The runner of every action code: its own function, else the switch.
struct ActionRunners {
  ActionRunner of[kActionCodeCount];
};
constexpr ActionRunners kRunners = [] {
  ActionRunners runners{};
  for (ActionRunner& runner : runners.of)
    runner = RunBuilt;
  const struct {
    uint16_t code;
    ActionRunner runner;
  } own[] = {
      {ACT_IDENTIFIER, RunOnToken<Identifier>},
      {ACT_LIST_APPEND, RunOwn<AppendItem>},
      {ACT_DECLARATOR_NAME, RunOnToken<DeclaratorName>},
      {ACT_ASSIGNMENT_OPERATOR, RunOwn<Operator<false>>},
      {ACT_ADDITIVE_OPERATOR, RunOwn<Operator<false>>},
      {ACT_MULTIPLICATIVE_OPERATOR, RunOwn<Operator<false>>},
      {ACT_UNARY_OPERATOR, RunOwn<Operator<true>>},
      {ACT_ASSIGNMENT, RunOwn<Assignment>},
      {ACT_EQUALITY, RunOwn<BinaryByOperator>},
      {ACT_RELATIONAL, RunOwn<BinaryByOperator>},
      {ACT_SHIFT, RunOwn<BinaryByOperator>},
      {ACT_ADDITIVE, RunOwn<BinaryByOperator>},
      {ACT_MULTIPLICATIVE, RunOwn<BinaryByOperator>},
      {ACT_PLAIN_DECLARATOR, RunOwn<NodeOf<0>>},
      {ACT_INDEX, RunOwn<NodeOf<1>>},
      {ACT_PARENTHESES, RunOwn<NodeOf<1>>},
      {ACT_DECLARATION, RunOwn<Declared>},
      {ACT_DECLARATION_NO_SPECIFIERS, RunOwn<Declared>},
      {ACT_BLOCK_DECLARATION, RunOwn<Declared>},
      {ACT_BLOCK_DECLARATIONS, RunOwn<Declared>},
      {ACT_FIRST_DECLARATOR, RunOwn<FirstDeclarator<true>>},
      {ACT_DECLARATOR_NO_SPECIFIERS, RunOwn<FirstDeclarator<false>>},
      {ACT_NEXT_DECLARATOR, RunOwn<NextDeclarator>},
      {ACT_QUALIFIER, RunOnToken<BasicType>},
      {ACT_BASIC_TYPE, RunOnToken<BasicType>},
      {ACT_SIZE, RunOnToken<BasicType>},
      {ACT_PARAMETER, RunOwn<Parameter>},
      {ACT_TYPE_NAME, RunOwn<Parameter>},
      {kExternalDeclaration, RunPassedOn},
      {kExpressionStatement, RunPassedOn},
  };
  for (const auto& entry : own)
    runners.of[entry.code] = entry.runner;
  return runners;
}();

} // namespace

void ReleaseValues(ParseStackEntry* entries, int count) {
  ReleaseLeft(entries, count);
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

void RunAction(uint16_t code, ParseStackEntry* rhs, int count, uint32_t lhs) {
  kRunners.of[code](code, rhs, count, lhs);
}
