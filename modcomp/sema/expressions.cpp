// Expressions: the constructors the parser's actions call for every expression form; each builds
// its node, checks its operands and hands it to operand typing and the folder.
#include "modcomp/sema/expressions.h"

#include <string.h>

#include "modcomp/sema/builtins.h"
#include "modcomp/sema/folding.h"
#include "modcomp/sema/types.h"
#include "modcomp/sema/typing.h"
#include "modcomp/state.h"

namespace {

// An unchecked downcast: test the node's kind before using it.
template <typename T> T* As(TreeNode* node) {
  return static_cast<T*>(node);
}

ExprNode* Expr(TreeNode* node) {
  return static_cast<ExprNode*>(node);
}

/// The entry an identifier names: the newest of the classes that expressions see (labels,
/// types, tags, property families and macros are passed over).
SymbolEntry* VisibleEntry(uint16_t nameId) {
  // The newest entry of an accepted class wins, so an inner declaration hides an outer one. A
  // newer typedef or macro entry of the same name is stepped over and does not hide a variable.
  NameEntry* name = NameAt(nameId);
  for (SymbolEntry* e = name ? name->newest : nullptr; e; e = e->older) {
    uint16_t c = SymbolClassOf(e);
    if ((c >= SYM_IO_OBJECT && c <= SYM_ENUM_CONSTANT) || c == SYM_FBLOCK)
      return e;
  }
  return nullptr;
}

// Releases operands when an expression cannot be built; callers pass whatever they have, null
// pointers included.
void FreeAll(TreeNode* a, TreeNode* b, TreeNode* c = nullptr) {
  FreeTree(&a);
  FreeTree(&b);
  FreeTree(&c);
}

/// An error that names the identifier (306, 307, 506): out of line, so that the message's
/// formatting does not widen the frame every identifier is made in.
[[gnu::cold, gnu::noinline]] void ReportNameError(int number, const SourcePosition* position,
                                                  uint16_t nameId) {
  ReportMessageArgs(MSG_ERROR, number, position, NameText(nameId));
}

/// The attribute flags and type of an identifier of a variable.
[[gnu::always_inline]] inline TypeNode* TypeVariable(IdentifierNode* node, SymbolEntry* e) {
  uint16_t storage = e->data.variable.storage;
  // The node owns its own reference to the type, apart from the symbol's.
  TypeNode* type = AddTypeRef(e->type);
  // Read-only and assignable exclude each other here, and MakeAssignment tests the two flags
  // together for its short path.
  node->attribute |= storage & STORAGE_CONST ? ATTR_READ_ONLY : ATTR_ASSIGNABLE;
  if (type)
    node->attribute |= ATTR_LVALUE;
  // An array can be addressed but not stored to as a whole.
  if (type && type->kind == NK_ARRAY_TYPE)
    node->attribute &= static_cast<uint16_t>(~ATTR_ASSIGNABLE);
  // Far EEPROM data is left unmarked when the special EEPROM data setting is on; other EEPROM
  // variables get the flag.
  bool farSpecial = (storage & STORAGE_FAR) && gState.codegen.specialEepromData;
  if ((storage & STORAGE_EEPROM) && !farSpecial)
    node->attribute |= ATTR_EEPROM;
  return type;
}

/// The attribute flags and type of an identifier of a network variable.
TypeNode* TypeNetworkVariable(IdentifierNode* node, SymbolEntry* e) {
  constexpr uint32_t kPolled = 2, kOutput = 8;
  if (e->data.nv.sizeWord & NV_TYPE_TO_INHERIT)
    ReportNameError(506, &node->position, e->nameId);
  TypeNode* declared = e->type;
  bool array = declared && declared->kind == NK_ARRAY_TYPE;
  // For an array of network variables the specification node sits in the element type, otherwise
  // it is the declared type itself.
  TypeNode* element = array ? static_cast<ArrayTypeNode*>(declared)->element : declared;
  // Without a specification the null type makes FinishIdentifier give the node void.
  if (!element || element->kind != NK_NV_SPEC)
    return nullptr;
  auto* spec = static_cast<NvSpecNode*>(element);
  // A single variable takes the value type from inside its specification, while an array keeps its
  // declared type, so that it can still be indexed.
  TypeNode* type = AddTypeRef(array ? declared : spec->valueType);
  uint16_t storage = e->data.nv.storage;
  node->attribute |= ATTR_LVALUE | ATTR_NV;
  // Marks an output that is not declared polled.
  if ((spec->directionFlags & kOutput) && !(spec->directionFlags & kPolled))
    node->attribute |= ATTR_NV_OUT_UNPOLLED;
  if (storage & STORAGE_CONST)
    node->attribute |= ATTR_READ_ONLY;
  else if (!array)
    node->attribute |= ATTR_ASSIGNABLE;
  if (storage & STORAGE_EEPROM)
    node->attribute |= ATTR_EEPROM;
  return type;
}

/// Assigning to a field of a message object calls the field's routine.
TreeNode* AssignMessageField(uint32_t op, TreeNode* target, TreeNode* value) {
  // Ends in a call of the field's routine with the optional index first and the value after it.
  // The target and the value are taken over, and each error path frees both and returns null.
  auto* field = As<MsgFieldNode>(target);
  constexpr uint16_t kArrayField = 1, kTagField = 2;
  if (!HasAttribute(target, ATTR_ASSIGNABLE)) {
    ReportError(66, &target->position);
    FreeAll(target, value);
    return nullptr;
  }
  // A field can only be set, so a compound operator such as += gets error 36.
  if (op != OP_ASSIGN) {
    ReportError(36, &target->position);
    FreeAll(target, value);
    return nullptr;
  }
  TreeNode* arguments = nullptr;
  if (field->flags & kArrayField) {
    if (!field->index) {
      ReportError(37, &target->position);
      FreeAll(target, value);
      return nullptr;
    }
    // The index becomes the first argument. It is taken out of the field because the target is
    // freed later and would free it a second time.
    arguments = ConvertValueClass(field->index, VC_U8, false);
    field->index = nullptr;
  }
  if (field->flags & kTagField) {
    // A tag field takes only the bare name of a message tag, not an expression that yields its
    // number.
    SymbolEntry* symbol =
        value->kind == NK_IDENTIFIER ? As<IdentifierNode>(value)->symbol : nullptr;
    if (!symbol || SymbolClassOf(symbol) != SYM_MSG_TAG) {
      ReportError(200, &value->position);
      FreeAll(target, value, arguments);
      return nullptr;
    }
    // MakeOtherIdentifier leaves a tag's name void and without a value class. It is given a signed
    // byte type here so that it can be passed as an argument.
    SetType(value, BasicType(PT_CONST_SSHORT));
    SetClass(value, VC_S8);
  }
  if (arguments)
    arguments->next = value;
  else
    arguments = value;
  // The target is freed only after the call is made, since the routine's name is read from it.
  SourcePosition at = target->position;
  const char* routine = field->routine;
  TreeNode* call = MakeNamedCall(&at, routine, arguments);
  FreeTree(&target);
  return call;
}

/// True for a call of get_nv_length or get_current_nv_length, whose assignment sets the length.
bool IsLengthCall(TreeNode* target) {
  // The callee is recognised by its name, and only when that name stands for a function; a call
  // through any other expression is not taken for a length call.
  if (target->kind != NK_CALL)
    return false;
  TreeNode* callee = As<CallNode>(target)->left;
  const SymbolEntry* symbol =
      callee && callee->kind == NK_IDENTIFIER ? As<IdentifierNode>(callee)->symbol : nullptr;
  if (!symbol || SymbolClassOf(symbol) != SYM_FUNCTION)
    return false;
  const char* name = NameText(symbol->nameId);
  return strcmp(name, "get_nv_length") == 0 || strcmp(name, "get_current_nv_length") == 0;
}

/// get_nv_length(i) = v: the set-length built-in over the call's arguments and the value.
TreeNode* AssignLength(TreeNode* target, TreeNode* value) {
  auto* call = As<CallNode>(target);
  TreeNode* arguments = call->right;
  // The argument chain is detached before the call node is freed, as the new built-in call takes
  // it over.
  call->right = nullptr;
  ListNode* list = AppendToList(nullptr, arguments);
  list = AppendToList(list, value);
  // Copied because the target that holds the position is freed before the built-in call is made.
  SourcePosition at = target->position;
  FreeTree(&target);
  return MakeBuiltinCall(BI_SET_NV_LENGTH, &at, list);
}

/// A constant's node finished with its type and value class.
[[gnu::always_inline]] inline TreeNode* FinishConstant(IntConstNode* node, int type, uint8_t c) {
  // Overwrites the whole attribute word: a constant has no flag but read-only, with its value
  // class in the same word.
  node->type = BasicType(type);
  node->attribute = static_cast<uint16_t>(ATTR_READ_ONLY | c);
  return node;
}

/// Error 305 for a constant beyond 16 bits, which is left void: out of line and reached in tail
/// position, so that the message's formatting gives every constant's path no frame.
[[gnu::cold, gnu::noinline]] TreeNode*
ConstantTooLarge(IntConstNode* node, const SourcePosition* position, uint32_t value) {
  ReportMessageArgs(MSG_ERROR, 305, position, static_cast<unsigned long>(value));
  return FinishConstant(node, PT_VOID, VC_NONE);
}

} // namespace

TreeNode* MakeIntConstant(const SourcePosition* position, uint16_t flags, uint32_t value) {
  // Room is secured before the node is taken. The refill path starts over with the same arguments,
  // so nothing may be changed or reported above this line.
  if (!MemSmallReady(sizeof(IntConstNode))) [[unlikely]]
    return MemRefillAndMake<MakeIntConstant>(position, flags, value);
  auto* node = static_cast<IntConstNode*>(NewExprNode<true>(NK_INT_CONSTANT, sizeof(IntConstNode)));
  SetPosition(node, position);
  // True only when every bit of the mask is set, as the forcing masks may combine several flags.
  auto has = [flags](uint16_t f) { return (flags & f) == f; };
  int type;
  uint8_t c;
  // The tests run from the narrowest type up and the first match wins. Without flags 100 becomes a
  // signed byte, 200 an unsigned byte, 300 a signed word and 40000 an unsigned word. A forcing
  // flag takes its type whatever the value, and the mask then cuts the value to fit.
  if (has(CS_SIGNED_BYTE) || (value <= 0x7F && !(flags & (BT_LONG | BT_UNSIGNED)))) {
    type = PT_CONST_SSHORT;
    node->value = static_cast<uint16_t>(value & 0xFF);
    // 0 and 1 get the class of truth values, which lets MakeConditional use such a test without
    // comparing it to 0.
    c = node->value <= 1 ? VC_ZERO_ONE : VC_S8;
  } else if (has(CS_UNSIGNED_BYTE) ||
             (value <= 0xFF && !(flags & BT_LONG) && !has(BT_INT | BT_UNSIGNED))) {
    type = PT_CONST_USHORT;
    node->value = static_cast<uint16_t>(value & 0xFF);
    c = VC_U8;
  } else if (has(CS_SIGNED_WORD) || (value <= 0x7FFF && !(flags & BT_UNSIGNED))) {
    // A forced signed word is cut to 16 bits and never reaches error 305.
    type = PT_CONST_SLONG;
    node->value = static_cast<uint16_t>(value & 0xFFFF);
    c = VC_S16;
  } else if (value <= 0xFFFF) {
    type = PT_CONST_ULONG;
    node->value = static_cast<uint16_t>(value);
    c = VC_U16;
  } else {
    return ConstantTooLarge(node, position, value);
  }
  return FinishConstant(node, type, c);
}

namespace {

/// The identifier's type and value class set, once its attribute flags are: a name without a
/// type has void, and `c` VC_NONE keeps it without a value class.
[[gnu::always_inline]] inline TreeNode* FinishIdentifier(IdentifierNode* node, TypeNode* type,
                                                         uint8_t c) {
  if (!type)
    type = BasicType(PT_VOID);
  // A const type makes the name read-only even when the storage flags did not say so.
  if (TypeIsConst(type))
    node->attribute |= ATTR_READ_ONLY;
  node->type = type;
  // `c` only says whether there is a class at all; any value but VC_NONE means that the class is
  // derived from the type.
  SetClass(node, c == VC_NONE ? VC_NONE : GetValueClass(type));
  return node;
}

[[gnu::noinline]] TreeNode* FinishIdentifierOutOfLine(IdentifierNode* node, TypeNode* type,
                                                      uint8_t c) {
  return FinishIdentifier(node, type, c);
}

// Pass true for kReady only after MemSmallReady has succeeded for this node size.
template <bool kReady = false>
[[gnu::always_inline]] inline IdentifierNode* NewIdentifier(const SourcePosition* position,
                                                            SymbolEntry* e) {
  auto* node =
      static_cast<IdentifierNode*>(NewExprNode<kReady>(NK_IDENTIFIER, sizeof(IdentifierNode)));
  SetPosition(node, position);
  node->symbol = e;
  return node;
}

/// Every identifier but a visible variable's: enumerators, other symbols, hidden and unknown
/// names.
[[gnu::noinline]] TreeNode* MakeOtherIdentifier(const SourcePosition* position, uint16_t nameId,
                                                bool allowHidden, SymbolEntry* e) {
  // An enumerator leaves no identifier in the tree: its value, cut to a byte, becomes a plain
  // constant that can be folded.
  if (e && SymbolClassOf(e) == SYM_ENUM_CONSTANT)
    return MakeIntConstant(position, CS_SIGNED_BYTE, e->data.enumConstant.value);
  // The node is made even for an unknown name, so that parsing can go on. Its null symbol is how
  // MakeMsgEvent knows that the error was already given.
  IdentifierNode* node = NewIdentifier(position, e);
  TypeNode* type = nullptr;
  uint8_t c = VC_NONE;
  if (!e) {
    ReportNameError(306, position, nameId);
  } else if ((e->classWord & SYM_HIDDEN) && !allowHidden) {
    ReportNameError(307, position, nameId);
  } else {
    // Only an accepted name counts as a use; a hidden name refused above stays unreferenced.
    e->classWord |= SYM_REFERENCED;
    switch (SymbolClassOf(e)) {
    case SYM_VARIABLE:
      type = TypeVariable(node, e);
      break;
    case SYM_NV:
      type = TypeNetworkVariable(node, e);
      break;
    // A timer reads and assigns as an unsigned long but is not marked as an lvalue.
    case SYM_TIMER:
      type = BasicType(PT_ULONG);
      node->attribute |= ATTR_ASSIGNABLE;
      break;
    case SYM_FUNCTION:
      type = AddTypeRef(e->type);
      node->attribute |= ATTR_LVALUE;
      break;
    default: // I/O objects, message tags and blocks have no type
      break;
    }
    // I/O objects and message tags stay without a value class, so arithmetic on them cannot be
    // typed; the other symbols take the class of their type.
    uint16_t symbolClass = SymbolClassOf(e);
    c = symbolClass == SYM_IO_OBJECT || symbolClass == SYM_MSG_TAG ? VC_NONE : VC_UNTYPED;
  }
  return FinishIdentifier(node, type, c);
}

} // namespace

TreeNode* MakeIdentifierExpr(const SourcePosition* position, uint16_t nameId, bool allowHidden) {
  SymbolEntry* e = VisibleEntry(nameId);
  // Most identifiers name a visible variable: its node is made here without the dispatch over
  // the symbol classes, as the general path would make it.
  if (e && SymbolClassOf(e) == SYM_VARIABLE && !(e->classWord & SYM_HIDDEN)) [[likely]] {
    if (!MemSmallReady(sizeof(IdentifierNode))) [[unlikely]]
      return MemRefillAndMake<MakeIdentifierExpr>(position, nameId, allowHidden);
    IdentifierNode* node = NewIdentifier<true>(position, e);
    // Repeats what MakeOtherIdentifier does for a variable; a change to one must be made in the
    // other.
    e->classWord |= SYM_REFERENCED;
    TypeNode* type = TypeVariable(node, e);
    // No type or another kind than a basic type is finished out of line: the test for const
    // is a call there, which would give this path a register frame.
    if (!type || type->kind != NK_BASIC_TYPE) [[unlikely]]
      return FinishIdentifierOutOfLine(node, type, VC_UNTYPED);
    return FinishIdentifier(node, type, VC_UNTYPED);
  }
  return MakeOtherIdentifier(position, nameId, allowHidden, e);
}

// Takes over both operands. A missing one means an earlier error, so the other is freed and null
// is passed up without a new message.
TreeNode* MakeBinaryExpr(uint32_t op, TreeNode* left, TreeNode* right) {
  if (!left || !right) {
    FreeAll(left, right);
    return nullptr;
  }
  // a != b is built as !(a == b), so no inequality node is made here. The position is copied first
  // because the inner call takes over the operand, and may free it.
  if (op == OP_NE) {
    SourcePosition at = left->position;
    return MakeUnaryExpr(OP_LOGNOT, &at, MakeBinaryExpr(OP_EQUAL, left, right));
  }
  auto* node = static_cast<BinaryNode*>(NewExprNode(NK_BINARY, sizeof(BinaryNode)));
  CopyPosition(node, left);
  // Leaves only two of the four orderings for the later stages: a <= b becomes b >= a, and a > b
  // becomes b < a. The position was taken from the operand written first, before the exchange.
  if (op == OP_LE || op == OP_GT) {
    TreeNode* swap = left;
    left = right;
    right = swap;
    op = op == OP_LE ? OP_GE : OP_LT;
  }
  node->left = left;
  node->right = right;
  node->op = op;
  return TypeBinaryOperator(node);
}

TreeNode* MakeUnaryExpr(uint32_t op, const SourcePosition* position, TreeNode* operand) {
  if (!operand)
    return nullptr;
  auto* node = static_cast<UnaryNode*>(NewExprNode(NK_UNARY, sizeof(UnaryNode)));
  SetPosition(node, position);
  node->operand = operand;
  node->op = op;
  // Increment and decrement need an operand with a value class. Without one the node is returned
  // with error 209 and skips operand typing.
  if (IsIncDec(op)) {
    if (ClassOf(operand) < VC_UNTYPED) {
      CheckAssignable(operand);
    } else {
      ReportError(209, position);
      return node;
    }
  }
  // Set before typing, as what a pointer points at is a place in memory.
  if (op == OP_DEREF)
    node->attribute |= ATTR_LVALUE;
  return TypeUnaryOperator(node);
}

TreeNode* MakeConditional(TreeNode* test, TreeNode* a, TreeNode* b) {
  if (!test || !a || !b) {
    FreeAll(test, a, b);
    return nullptr;
  }
  // c ? 1 : 0 and c ? 0 : 1 are the test itself, as a truth value.
  if (IsIntConstant(a) && IsIntConstant(b) && ConstantValueOf(a) + ConstantValueOf(b) == 1 &&
      (ConstantValueOf(a) | ConstantValueOf(b)) == 1) {
    // Read before the branches are freed.
    bool aIsOne = ConstantValueOf(a) == 1;
    FreeAll(a, b);
    SourcePosition at = test->position;
    // A test that may hold other values than 0 and 1 is compared with 0: c ? 1 : 0 becomes c != 0,
    // and c ? 0 : 1 becomes c == 0. A test already of class VC_ZERO_ONE is used as it is, or
    // negated.
    if (ClassOf(test) != VC_ZERO_ONE)
      return MakeBinaryExpr(aIsOne ? OP_NE : OP_EQUAL, test,
                            MakeIntConstant(&at, CS_SIGNED_BYTE, 0));
    return aIsOne ? test : MakeUnaryExpr(OP_LOGNOT, &at, test);
  }
  auto* node = static_cast<ConditionalNode*>(NewExprNode(NK_CONDITIONAL, sizeof(ConditionalNode)));
  CopyPosition(node, test);
  bool inverted = false;
  // Simplifying may strip a negation and reports that through `inverted`; the branches then change
  // places so that the meaning stays the same.
  test = SimplifyTest(WarnAssignmentInTest(ToTruthValue(test)), &inverted);
  if (inverted) {
    TreeNode* swap = a;
    a = b;
    b = swap;
  }
  node->test = test;
  // When either branch is an address, an array branch is turned into a pointer, so that the two
  // can be compared as pointer types.
  if (ClassOf(a) == VC_ADDRESS || ClassOf(b) == VC_ADDRESS) {
    if (ClassOf(a) <= VC_ADDRESS && !IsPointerType(TypeOf(a)))
      a = DecayToPointer(a);
    if (ClassOf(b) <= VC_ADDRESS && !IsPointerType(TypeOf(b)))
      b = DecayToPointer(b);
  }
  // Stored before the checks so that the node owns both branches on each error return below.
  node->thenValue = a;
  node->elseValue = b;
  uint8_t ca = ClassOf(a), cb = ClassOf(b);
  if (ca == VC_UNTYPED || ca == VC_NONE || cb == VC_UNTYPED || cb == VC_NONE) {
    ReportError(59, &a->position);
    return node;
  }
  if (IsIntConstant(test)) {
    // With a constant test only one branch survives. It is unhooked from the node first, because
    // freeing the node frees the test and whatever is still attached.
    bool chooseA = ConstantValueOf(test) != 0;
    ReportWarning(chooseA ? 249 : 250, &test->position);
    TreeNode* chosen = chooseA ? a : b;
    (chooseA ? node->thenValue : node->elseValue) = nullptr;
    TreeNode* whole = node;
    FreeTree(&whole);
    return chosen;
  }
  TypeNode* type;
  uint8_t c;
  if (ca == VC_ADDRESS || cb == VC_ADDRESS) {
    TypeNode* ta = TypeOf(a);
    TypeNode* tb = TypeOf(b);
    if (!TypesCompatible(ta, tb, false)) {
      ReportError(59, &a->position);
      return node;
    }
    TypeNode* targetA = PointerTarget(ta);
    TypeNode* targetB = PointerTarget(tb);
    bool aVoid = IsBasicType(targetA, BT_VOID);
    // The result is the pointer type that promises least: with char* and const char*, in either
    // order, it is const char*. A void* yields to the other branch's type when neither const test
    // applies.
    if (TypeIsConst(targetA) && !aVoid)
      type = ta;
    else if (TypeIsConst(targetB) && (!(targetB && targetB->kind == NK_BASIC_TYPE) || !aVoid))
      type = tb;
    else if (aVoid)
      type = tb;
    else
      type = ta;
    c = type == ta ? ca : cb;
  } else if (ca == VC_NO_ARITH || cb == VC_NO_ARITH) {
    // Both branches have no arithmetic value, or the conditional would mix such a branch with
    // a value: only the first is a conditional.
    if (ca != cb) {
      ReportError(59, &a->position);
      return node;
    }
    type = TypeOf(b);
    c = cb;
  } else if (ca > cb) {
    // The branch with the lower value class is converted to the higher one, and the result takes
    // the type of the branch that needed no conversion. Equal classes go the other way and use the
    // second branch's type.
    node->elseValue = ConvertValueClass(b, ca, true);
    type = TypeOf(a);
    c = ca;
  } else {
    node->thenValue = ConvertValueClass(a, cb, true);
    type = TypeOf(node->elseValue);
    c = cb;
  }
  // The branch keeps its own reference, so the conditional needs one more.
  node->type = AddTypeRef(type);
  SetClass(node, c);
  return node;
}

TreeNode* MakeComma(TreeNode* left, TreeNode* right) {
  // Without a right operand there is no value, so the left one is dropped too.
  if (!right) {
    FreeTree(&left);
    return nullptr;
  }
  left = DiscardValue(left);
  // Nothing of the left operand is worth keeping, so no comma node is needed.
  if (!left)
    return right;
  auto* node = static_cast<BinaryNode*>(NewExprNode(NK_COMMA, sizeof(BinaryNode)));
  CopyPosition(node, left);
  node->left = left;
  node->right = right;
  // The value is the right operand's, but its lvalue and assignable flags are not carried over: a
  // comma expression cannot be assigned to.
  node->type = AddTypeRef(TypeOf(right));
  SetClass(node, ClassOf(right));
  return node;
}

namespace {

/// MakeAssignment of every assignment but the plain store that it makes itself.
[[gnu::noinline]] TreeNode* MakeAnyAssignment(uint32_t op, TreeNode* target, TreeNode* value) {
  if (!target || !value) {
    FreeAll(target, value);
    return nullptr;
  }
  // Length calls and message fields become calls of routines, so they must be sorted out before
  // the checks for ordinary storage.
  if (IsLengthCall(target))
    return AssignLength(target, value);
  if (target->kind == NK_MSG_FIELD)
    return AssignMessageField(op, target, value);
  TypeNode* targetType = ValueTypeOf(TypeOf(target));
  if (targetType && (targetType->kind == NK_STRUCT_TYPE || targetType->kind == NK_UNION_TYPE)) {
    // Structures and unions are copied whole and have no value class to convert. Only plain
    // assignment is allowed, and an error still returns the typed node.
    auto* node = static_cast<AssignNode*>(NewExprNode(NK_STRUCT_ASSIGN, sizeof(AssignNode)));
    CopyPosition(node, target);
    node->left = target;
    node->right = value;
    node->op = OP_ASSIGN;
    CheckAssignable(target);
    if (op != OP_ASSIGN)
      ReportError(209, &node->position);
    else if (!TypesCompatible(targetType, ValueTypeOf(TypeOf(value)), true))
      ReportError(200, &node->position);
    node->type = AddTypeRef(TypeOf(target));
    SetClass(node, ClassOf(target));
    return node;
  }
  auto* node = static_cast<AssignNode*>(NewExprNode(NK_ASSIGN, sizeof(AssignNode)));
  CopyPosition(node, target);
  node->left = target;
  node->right = value;
  node->op = op;
  CheckAssignable(target);
  // When typing the store fails, a compound assignment skips operator typing and comes back as it
  // is.
  bool typed = TypeAssignment(node);
  if (op != OP_ASSIGN)
    return typed ? TypeBinaryOperator(node) : node;
  // Looks at the node's right side and not at `value`, since typing may have put a converted
  // operand there.
  if (target->kind == NK_BIT_FIELD && IsIntConstant(node->right)) {
    // A constant stored into a bit field is merged into its byte at compile time.
    node->attribute |= ATTR_BIT_FIELD_CONST;
    auto* field = As<BitFieldNode>(target);
    field->attribute |= ATTR_BIT_FIELD_CONST;
    field->storedConstant = static_cast<uint8_t>(ConstantValueOf(node->right));
  }
  return node;
}

} // namespace

TreeNode* MakeAssignment(uint32_t op, TreeNode* target, TreeNode* value) {
  // The commonest assignment, a plain store of a value of the target's own class into storage
  // that may be assigned, is made here: no conversion, no message, no call and no register
  // frame. The general path makes the same node for it.
  if (op == OP_ASSIGN && target && value && IsExprKind(target->kind) && IsExprKind(value->kind)) {
    auto* to = As<ExprNode>(target);
    uint8_t c = ValueClassOf(to);
    TypeNode* valueType = ValueTypeOf(to->type);
    // These tests must exclude whatever MakeAnyAssignment treats specially. A new special case
    // added there needs its exclusion here, or plain stores will bypass it. Equal value classes up
    // to VC_U16 are what make a conversion unnecessary.
    bool plain =
        c <= VC_U16 && c == ValueClassOf(As<ExprNode>(value)) &&
        (to->attribute & (ATTR_READ_ONLY | ATTR_ASSIGNABLE)) == ATTR_ASSIGNABLE &&
        target->kind != NK_STATIC_ADDRESS && target->kind != NK_BIT_FIELD &&
        target->kind != NK_CALL && target->kind != NK_MSG_FIELD &&
        !(valueType && (valueType->kind == NK_STRUCT_TYPE || valueType->kind == NK_UNION_TYPE));
    // Without room for the node the general path is taken, which allocates in the ordinary way.
    if (plain && MemSmallReady(sizeof(AssignNode))) [[likely]] {
      auto* node = static_cast<AssignNode*>(NewExprNode<true>(NK_ASSIGN, sizeof(AssignNode)));
      node->position = target->position;
      node->left = target;
      node->right = value;
      node->op = OP_ASSIGN;
      node->type = AddTypeRef(to->type);
      SetClass(node, c);
      return node;
    }
  }
  return MakeAnyAssignment(op, target, value);
}

namespace {

/// The call node over the argument chain; without a callee the chain is freed.
TreeNode* MakeCallOfChain(TreeNode* callee, TreeNode* chain) {
  // A missing callee means that an earlier error was given; the arguments have no other owner
  // left.
  if (!callee) {
    FreeTree(&chain);
    return nullptr;
  }
  auto* call = static_cast<CallNode*>(NewExprNode(NK_CALL, sizeof(CallNode)));
  CopyPosition(call, callee);
  call->left = callee;
  call->right = chain;
  TypeCallArguments(call);
  return call;
}

} // namespace

TreeNode* MakeCall(TreeNode* callee, ListNode* arguments) {
  // The items are taken out of the list first, so they are freed even when the callee is missing.
  return MakeCallOfChain(callee, TakeListItems(arguments));
}

TreeNode* MakeIndex(TreeNode* object, TreeNode* index) {
  if (!object || !index) {
    FreeAll(object, index);
    return nullptr;
  }
  if (object->kind == NK_MSG_FIELD) {
    constexpr uint16_t kArrayField = 1;
    // Indexing a message field makes no new node: the index is kept in the field, where
    // AssignMessageField picks it up as an argument. A field takes one index only.
    auto* field = As<MsgFieldNode>(object);
    TypeNode* type = field->type;
    if ((field->flags & kArrayField) && !field->index && type && type->kind == NK_ARRAY_TYPE) {
      field->index = index;
      // The reference to the element type is added before SetType replaces the array type that
      // leads to it.
      SetType(object, AddTypeRef(static_cast<ArrayTypeNode*>(type)->element));
      SetClass(object, GetValueClass(field->type));
    } else {
      ReportError(60, &object->position);
      FreeTree(&index);
    }
    return object;
  }
  // Only a network variable named directly gets the special index node; an array inside a network
  // variable's structure is indexed like ordinary memory.
  bool network = HasAttribute(object, ATTR_NV) && object->kind == NK_IDENTIFIER;
  auto* node =
      static_cast<IndexNode*>(NewExprNode(network ? NK_NV_INDEX : NK_INDEX, sizeof(IndexNode)));
  CopyPosition(node, object);
  node->left = object;
  node->right = index;
  if (network)
    node->unscaledIndex = CopyExprTree(index);
  node->attribute |= Expr(object)->attribute & (ATTR_NV | ATTR_NV_OUT_UNPOLLED);
  return TypeIndexOperator(node);
}

TreeNode* MakeMemberAccess(const SourcePosition* position, TreeNode* base, bool dot,
                           uint16_t memberNameId, const SourcePosition* memberPosition) {
  if (!base)
    return nullptr;
  // The dereference node is dropped and its pointer becomes the base, so both spellings build the
  // same tree. The operand is unhooked first, or it would be freed with the node.
  if (dot && base->kind == NK_UNARY && As<UnaryNode>(base)->op == OP_DEREF) {
    // (*p).m is p->m.
    TreeNode* pointer = As<UnaryNode>(base)->operand;
    As<UnaryNode>(base)->operand = nullptr;
    FreeTree(&base);
    base = pointer;
    dot = false;
    if (!base)
      return nullptr;
  }
  auto* node = static_cast<MemberNode*>(NewExprNode(NK_MEMBER, sizeof(MemberNode)));
  SetPosition(node, position);
  // Both fields point at one node, but only `left` owns it: the merge of nested members below
  // clears just the inner `left` before freeing.
  node->left = base;
  node->right = base;
  uint16_t baseFlags = Expr(base)->attribute;
  node->attribute |= baseFlags & ATTR_EEPROM;
  // A member reached with a dot is as addressable and assignable as the object it is in, whereas
  // one reached through a pointer always starts as assignable memory.
  if (dot)
    node->attribute |= baseFlags & (ATTR_LVALUE | ATTR_ASSIGNABLE | ATTR_NV | ATTR_NV_OUT_UNPOLLED);
  else
    node->attribute |= ATTR_LVALUE | ATTR_ASSIGNABLE;
  TypeNode* structure = ValueTypeOf(TypeOf(base));
  if (!dot)
    structure = PointerTarget(structure);
  // With a dot the object's own flag counts, with an arrow the const of the type pointed at, not
  // that of the pointer.
  bool readOnly = dot ? (baseFlags & ATTR_READ_ONLY) != 0 : TypeIsConst(structure);
  MemberListNode* members = GetMemberList(structure);
  if (!members) {
    // The node is returned without a type, so the expression around it can still be built.
    ReportError(dot ? 62 : 61, position);
    return node;
  }
  const MemberEntry* found = nullptr;
  for (uint16_t i = 0; i < members->count && !found; ++i)
    if (members->members[i].nameId == memberNameId)
      found = &members->members[i];
  if (!found) {
    ReportError(141, memberPosition);
    return node;
  }
  node->memberOffset = found->offset;
  TypeNode* memberType = found->type;
  // Has to be settled before a nested base is merged, because the merge takes the flag over from
  // the inner access.
  if (dot && (base->kind == NK_IDENTIFIER || base->kind == NK_PROPERTY_REF)) {
    node->directBase = 1; // the address is the named object plus the offset
  } else if (dot && base->kind == NK_MEMBER) {
    // s.m.n is one access with the offsets summed.
    auto* inner = As<MemberNode>(base);
    node->left = inner->left;
    node->right = inner->right;
    // With m at offset 4 and n at offset 2 inside it, s.m.n is one access at offset 6. The inner
    // directBase carries over, so p->m.n still goes through the pointer.
    node->memberOffset = static_cast<uint16_t>(node->memberOffset + inner->memberOffset);
    node->directBase = inner->directBase;
    inner->left = nullptr;
    FreeTree(&base);
  }
  // A base that is no pointer is needed for its address and not for its value.
  if (node->right && !IsPointerType(TypeOf(node->right)))
    Expr(node->right)->attribute |= ATTR_ADDRESS;
  if (memberType && memberType->kind == NK_ARRAY_TYPE)
    node->attribute &= static_cast<uint16_t>(~ATTR_ASSIGNABLE);
  if (readOnly)
    node->attribute |= ATTR_READ_ONLY;
  // A bit field takes two nodes: the member access that reaches its byte, and around it a node
  // that says which bits are meant. Only the outer one stays an lvalue.
  if (memberType && memberType->kind == NK_BIT_FIELD_TYPE) {
    auto* field = static_cast<BitFieldTypeNode*>(memberType);
    auto* bits = static_cast<BitFieldNode*>(NewExprNode(NK_BIT_FIELD, sizeof(BitFieldNode)));
    SetPosition(bits, position);
    // Copied before the inner node loses ATTR_LVALUE on the next step.
    bits->attribute |=
        node->attribute & (ATTR_READ_ONLY | ATTR_EEPROM | ATTR_LVALUE | ATTR_ASSIGNABLE);
    node->attribute &= static_cast<uint16_t>(~ATTR_LVALUE);
    node->type = AddTypeRef(memberType);
    SetClass(node, GetValueClass(memberType));
    bits->member = FoldExpression(node);
    bits->width = field->width;
    bits->bitOffset = field->bitOffset;
    // The mask is not shifted: width 3 gives 7. With bit offset 2 the shift is 8 - 2 - 3 = 3, the
    // number of bits to the right of the field.
    bits->mask = static_cast<uint8_t>((1u << field->width) - 1);
    // Bits are numbered from the most significant bit of the byte.
    bits->shift = static_cast<uint8_t>(8 - field->bitOffset - field->width);
    TypeNode* baseType = AddTypeRef(field->base);
    if (readOnly)
      baseType = MakeConstType(baseType);
    bits->type = baseType;
    SetClass(bits, GetValueClass(baseType));
    // Signed only when the declared base type has the signed byte class.
    bits->isSigned = ValueClassOf(bits) == VC_S8;
    return bits;
  }
  TypeNode* type = AddTypeRef(memberType);
  if (readOnly)
    type = MakeConstType(type);
  node->type = type;
  SetClass(node, GetValueClass(type));
  return FoldExpression(node);
}

TreeNode* MakeCast(TreeNode* typeName, TreeNode* operand) {
  // The parser should only hand over a type name here; after the trap the operand goes on as if
  // there were no cast.
  if (typeName && typeName->kind != NK_ABSTRACT_DECLARATOR) {
    ReportTrap(101);
    FreeTree(&typeName);
    return operand;
  }
  if (!typeName || !operand) {
    FreeAll(typeName, operand);
    return nullptr;
  }
  // The type still belongs to the type name, so the operand adds its own reference before the type
  // name is freed at the end.
  TypeNode* target = DeclaratorType(typeName);
  if (!target) { // the type name's own error is reported
    FreeTree(&typeName);
    return operand;
  }
  uint8_t from = ClassOf(operand), to = GetValueClass(target);
  // Both sides need a value class, except that a cast to void is allowed.
  if (from < VC_UNTYPED && (to < VC_UNTYPED || IsBasicType(target, BT_VOID))) {
    if (from == VC_ADDRESS && !IsPointerType(TypeOf(operand)))
      operand = DecayToPointer(operand);
    // Casting away const from a pointer's target is an error, or a warning under the relaxed
    // casting option. The cast is carried out either way.
    if (IsPointerType(TypeOf(operand)) && IsPointerType(target) &&
        TypeIsConst(PointerTarget(TypeOf(operand))) && !TypeIsConst(PointerTarget(target))) {
      if (gState.session.options[OPT_RELAXEDCASTING])
        ReportWarning(463, &operand->position);
      else
        ReportError(64, &operand->position);
    }
    // The conversion comes before the type is set, since it may return a different node from the
    // one passed in.
    operand = ConvertValueClass(operand, to, false);
    SetType(operand, AddTypeRef(target));
    Expr(operand)->attribute &= static_cast<uint16_t>(~ATTR_ASSIGNABLE);
  } else {
    ReportError(63, &operand->position);
  }
  FreeTree(&typeName);
  return operand;
}

TreeNode* MakeSizeofExpr(const SourcePosition* position, TreeNode* operand) {
  if (!operand)
    return nullptr;
  // A string literal counts its terminator: "abc" has size 4.
  if (operand->kind == NK_STRING) {
    uint32_t length = As<StringLiteralNode>(operand)->length + 1u;
    FreeTree(&operand);
    return MakeIntConstant(position, CS_UNSIGNED_WORD, length);
  }
  // Class and type are read, and a reference to the type secured, before the operand is freed. The
  // operand serves only for its type and leaves no code behind.
  uint8_t c = ClassOf(operand);
  TypeNode* type = AddTypeRef(TypeOf(operand));
  FreeTree(&operand);
  if (c == VC_UNTYPED || c == VC_NONE) {
    FreeTreeT(&type); // the operand's own error is reported
    return nullptr;
  }
  // Wraps the type as if it had been written as a type name, so that both forms of sizeof share
  // MakeSizeofType, which frees the holder and the type with it.
  TreeNode* holder = NewNode(NK_ABSTRACT_DECLARATOR, sizeof(AbstractDeclaratorNode));
  static_cast<AbstractDeclaratorNode*>(holder)->chain = type;
  return MakeSizeofType(position, holder);
}

TreeNode* MakeSizeofType(const SourcePosition* position, TreeNode* typeName) {
  TypeNode* type = DeclaratorType(typeName);
  if (!type) { // the type name's own error is reported
    FreeTree(&typeName);
    return nullptr;
  }
  // Measured while the type name still holds the type. Size 0 gives error 65, but the constant 0
  // is returned all the same.
  uint16_t size = TypeSize(position, type);
  if (size == 0)
    ReportError(65, position);
  FreeTree(&typeName);
  return MakeIntConstant(position, CS_UNSIGNED_WORD, size);
}

TreeNode* MakeNamedCall(const SourcePosition* position, const char* name, TreeNode* arguments) {
  return MakeCallOfName(position, InternName(name), arguments);
}

TreeNode* MakeCallOfName(const SourcePosition* position, uint16_t nameId, TreeNode* arguments) {
  // Hidden names are allowed because the compiler itself makes this call; the same name in the
  // source would get error 307 from MakeOtherIdentifier.
  TreeNode* callee = MakeIdentifierExpr(position, nameId, true);
  return MakeCallOfChain(callee, arguments);
}

// Makes an expression of a single instruction. The caller names the value class, and VC_NO_ARITH
// means that it leaves no value.
TreeNode* MakeInlineInstruction(uint32_t code, const SourcePosition* position, uint32_t immediate,
                                uint8_t valueClass) {
  auto* node = static_cast<InlineNode*>(NewExprNode(NK_INLINE, sizeof(InlineNode)));
  SetPosition(node, position);
  node->instruction = code;
  node->immediate = immediate;
  if (valueClass == VC_NO_ARITH) {
    node->type = BasicType(PT_VOID);
  } else {
    // The type is the same for each instruction that yields a value; what tells a signed from an
    // unsigned result is the class set below.
    node->type = BasicType(PT_CONST_SSHORT);
    node->attribute |= ATTR_READ_ONLY;
  }
  SetClass(node, valueClass);
  return node;
}

// A static address qualifies only when its address is wanted; without ATTR_ADDRESS the node stands
// for the contents, which are not known until the program runs.
bool IsLinkTimeConstant(const TreeNode* x) {
  if (!x)
    return false;
  return x->kind == NK_INT_CONSTANT || x->kind == NK_STRING || x->kind == NK_BANK_INDEX ||
         (x->kind == NK_STATIC_ADDRESS && HasAttribute(x, ATTR_ADDRESS));
}
