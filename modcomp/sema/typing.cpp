// Operand typing: value classes, value-class conversions, the typing of calls, assignments,
// unary, binary and index operations, decay to pointers, static addresses, and the preparation
// of expressions whose value is unused.
#include "modcomp/sema/typing.h"

#include "modcomp/sema/expressions.h"
#include "modcomp/sema/folding.h"
#include "modcomp/sema/types.h"
#include "modcomp/state.h"

namespace {

template <typename T> T* As(TreeNode* node) {
  return static_cast<T*>(node);
}

ExprNode* Expr(TreeNode* node) {
  return static_cast<ExprNode*>(node);
}

// The node must be an expression: the attribute word is reached by an unchecked cast. ClearFlags
// has the same precondition, and CheckAssignable tests IsExprKind before it reads the word itself.
void AddFlags(TreeNode* node, uint16_t flags) {
  Expr(node)->attribute |= flags;
}

void ClearFlags(TreeNode* node, uint16_t flags) {
  Expr(node)->attribute &= static_cast<uint16_t>(~flags);
}

bool GeneratingInit() {
  return gState.codegen.generatingInit != 0;
}

bool RelaxedCasting() {
  return gState.session.options[OPT_RELAXEDCASTING] != 0;
}

/// The operator word of a unary, binary or assignment node.
uint32_t& OperatorOf(TreeNode* node) {
  switch (node->kind) {
  case NK_UNARY:
    return As<UnaryNode>(node)->op;
  case NK_ASSIGN_DISCARDED:
  case NK_ASSIGN:
  case NK_STRUCT_ASSIGN:
  case NK_STRUCT_ASSIGN_DISCARDED:
    return As<AssignNode>(node)->op;
  // Every other kind is read as a BinaryNode, so a caller must pass a node that carries an
  // operator.
  default:
    return As<BinaryNode>(node)->op;
  }
}

/// The slot in `root` that holds `target` as an operand, searched through the operands that
/// address bases and indexed objects lie in; null when it is not there.
TreeNode** OperandSlot(TreeNode* root, TreeNode* target) {
  if (!root)
    return nullptr;
  TreeNode** slots[2] = {nullptr, nullptr};
  switch (root->kind) {
  case NK_UNARY:
    slots[0] = &As<UnaryNode>(root)->operand;
    break;
  case NK_BIT_FIELD:
    slots[0] = &As<BitFieldNode>(root)->member;
    break;
  case NK_MEMBER:
    slots[0] = &As<MemberNode>(root)->left;
    break;
  case NK_BINARY:
  case NK_INDEX:
  case NK_NV_INDEX:
    slots[0] = &As<TwoOperandNode>(root)->left;
    slots[1] = &As<TwoOperandNode>(root)->right;
    break;
  default:
    return nullptr;
  }
  // A slot is compared before the search goes down into it, and the left operand is searched in
  // full before the right one.
  for (TreeNode** slot : slots) {
    if (!slot)
      continue;
    if (*slot == target)
      return slot;
    if (TreeNode** inner = OperandSlot(*slot, target))
      return inner;
  }
  return nullptr;
}

/// Takes `target` out of the tree under `root`.
void Detach(TreeNode* root, TreeNode* target) {
  // The emptied slot keeps `target` alive when the tree under `root` is freed afterwards, as
  // MakeStaticAddress does. Nothing happens when the target is not found.
  if (TreeNode** slot = OperandSlot(root, target))
    *slot = nullptr;
}

/// A new pointer type positioned at the expression.
TypeNode* PointerAt(const TreeNode* at, TypeNode* target) {
  // MakePointerType takes over the reference to the target, so callers pass AddTypeRef or a fresh
  // type. The const qualifier belongs to the pointer itself, not to what it points to.
  PointerTypeNode* pointer = MakePointerType(target, kQualConst);
  CopyPosition(pointer, at);
  return pointer;
}

/// The 16-bit value as the class reads it.
uint16_t WideValue(const TreeNode* constant) {
  // The byte 0xFF of class VC_S8 reads as 0xFFFF, which is -1 as an index or offset; the same byte
  // of class VC_U8 stays 255.
  uint16_t value = ConstantValueOf(constant);
  uint8_t c = ClassOf(constant);
  return c == VC_S8 || c == VC_ZERO_ONE ? SignExtendByte(value) : value;
}

/// The pointer-to-const for pointer-to-non-const case of two pointer types.
bool DropsConst(TypeNode* receiving, TypeNode* given) {
  // The comparison without `strict` must hold first, so unrelated targets do not count as a lost
  // const. TypeAssignment and TypeCallArguments use this to tell error 196 from error 197.
  return TypesCompatible(receiving, given, false) && TypeIsConst(PointerTarget(given)) &&
         !TypeIsConst(PointerTarget(receiving));
}

/// The new node of a conversion instruction over the expression, in its place.
TreeNode* ConversionNode(TreeNode* expression, uint32_t op, TypeNode* type) {
  auto* node = static_cast<UnaryNode*>(NewExprNode(NK_UNARY, sizeof(UnaryNode)));
  // No free flag is given, because the replaced expression lives on as the operand of the new
  // node.
  ReplaceNode(node, expression, 0);
  node->operand = expression;
  node->op = op;
  node->type = type;
  // A converted value is no object any more. With the flag still set, OP_ADDRESS in
  // TypeUnaryOperator would accept it instead of reporting error 207.
  ClearFlags(node, ATTR_LVALUE);
  return node;
}

/// Retypes a constant in place for the conversion instruction; false for an instruction that
/// has no meaning on a constant (trap 123).
bool ConvertConstant(IntConstNode* constant, uint32_t op) {
  uint16_t& v = constant->value;
  switch (op) {
  case OP_OR:
  case OP_TRUTH:
  case OP_TRUTH16:
    v = v != 0;
    return true;
  case OP_SIGN_EXTEND:
    v = SignExtendByte(v);
    return true;
  case OP_DROP_NEXT:
    // A byte constant holds its byte: the dropped high byte must not stay in the value.
    v &= 0xFF;
    return true;
  // The high byte of a byte constant is already zero, so 0x80 stays 0x0080 here, where
  // OP_SIGN_EXTEND makes it 0xFF80.
  case OP_ZERO_EXTEND:
    return true;
  default:
    ReportTrap(123);
    return false;
  }
}

/// The storage word of a symbol for a static address.
uint16_t StorageOfSymbol(const SymbolEntry* s) {
  switch (SymbolClassOf(s)) {
  case SYM_VARIABLE:
    return s->data.variable.storage;
  case SYM_NV:
    return s->data.nv.storage;
  case SYM_FUNCTION:
    return s->data.function.storage;
  default:
    return 0;
  }
}

/// Raises a class below 2 to 2, as arithmetic reads the constants 0 and 1.
uint8_t Arithmetic(uint8_t valueClass) {
  return valueClass < VC_S8 ? VC_S8 : valueClass;
}

// Knows only the base operators, so TypeBinaryOperator has to ask before it moves `op` on to the
// form for a wider or unsigned class.
bool IsComparison(uint32_t op) {
  return op == OP_EQUAL || op == OP_GE || op == OP_LT;
}

} // namespace

// Takes over the reference it is given, and releases the old type first. A type reached through
// the old one therefore needs a reference of its own before the call, as in SetType(x,
// AddTypeRef(ValueTypeOf(TypeOf(x)))).
void SetType(TreeNode* node, TypeNode* type) {
  ExprNode* e = Expr(node);
  FreeTreeT(&e->type);
  e->type = type;
}

bool RequireConstant(TreeNode* expression) {
  if (!expression)
    return false;
  if (expression->kind == NK_INT_CONSTANT)
    return true;
  ReportError(187, &expression->position);
  return false;
}

// Only bit 7 decides: 0x80 becomes 0xFF80 and 0x7F stays. A high byte already present is not
// cleared when bit 7 is zero, so the argument should be a plain byte.
uint16_t SignExtendByte(uint16_t value) {
  return value & 0x80 ? static_cast<uint16_t>(value | 0xFF00) : value;
}

// First picks an instruction and a type from the present class `b` and the wanted class `c`, then
// applies them: a constant is changed in place, an extension is undone, or a conversion node is
// put on top. With no instruction only the type, or only the class, changes. The caller must go on
// with the returned node, since `x` may have been freed or become an operand.
TreeNode* ConvertOtherClass(TreeNode* x, uint8_t c, bool report) {
  uint8_t b = ClassOf(x);
  bool wide = b == VC_S16 || b == VC_U16 || b == VC_ADDRESS;
  uint32_t op = 0;
  int type = -1;
  switch (c) {
  case VC_ZERO_ONE:
    if (b != VC_ZERO_ONE) {
      op = wide ? OP_TRUTH16 : OP_TRUTH;
      type = PT_SSHORT;
    }
    break;
  case VC_TRUTH:
    // A byte serves as a truth value as it is, zero or not. A 16-bit value needs its two bytes
    // combined, else 0x0100 would be taken for false by its low byte.
    if (wide) {
      op = OP_OR;
      type = PT_USHORT;
    }
    break;
  case VC_S8:
  case VC_U8:
    // Between the byte classes no instruction is needed and the node keeps its type; only the
    // class changes.
    if (!wide)
      break;
    op = OP_DROP_NEXT;
    type = c == VC_S8 ? PT_SSHORT : PT_USHORT;
    if (report && IsIntConstant(x)) {
      uint16_t v = ConstantValueOf(x);
      // A constant up to 0xFF is reported as FYI, exactly 0xFF80 (-128) as a warning, and another
      // one such as 0x0100 as an error. The conversion goes on at each level.
      int level = v <= 0xFF ? MSG_FYI : v == 0xFF80 ? MSG_WARNING : MSG_ERROR;
      ReportMessage(level, 211, &x->position);
    } else if (report) {
      ReportWarning(212, &x->position);
    }
    break;
  case VC_S16:
  case VC_U16:
  case VC_ADDRESS:
    // The source class decides the extension, not the wanted one: a VC_S8 value of -1 becomes
    // 0xFFFF even when VC_U16 is asked for. A source that is already 16 bits wide is only retyped.
    op = b == VC_S8 ? uint32_t{OP_SIGN_EXTEND} : wide ? 0u : uint32_t{OP_ZERO_EXTEND};
    type = c == VC_S16 ? PT_SLONG : PT_ULONG;
    break;
  case VC_NO_ARITH:
    op = wide ? OP_DROP16 : OP_DROP_TOS;
    type = PT_VOID;
    break;
  default:
    ReportTrap(122);
    return x;
  }
  TreeNode* result = x;
  if (op) {
    // ConvertConstant knows no drop instruction and would answer with trap 123, so a constant
    // whose value is discarded gets a conversion node like other expressions.
    bool discard = op == OP_DROP_TOS || op == OP_DROP16;
    if (IsIntConstant(x) && !discard) {
      if (ConvertConstant(As<IntConstNode>(x), op))
        SetType(x, BasicType(type));
    } else if (op == OP_DROP_NEXT && x->kind == NK_UNARY &&
               (As<UnaryNode>(x)->op == OP_ZERO_EXTEND || As<UnaryNode>(x)->op == OP_SIGN_EXTEND)) {
      // Narrowing an extension gives back the byte it extended.
      result = As<UnaryNode>(x)->operand;
      // The operand is cut out before FreeTree, which would otherwise free the result along with
      // the extension. The `next` link moves over so that a chain of arguments stays whole.
      As<UnaryNode>(x)->operand = nullptr;
      result->next = x->next;
      x->next = nullptr;
      FreeTree(&x);
    } else {
      result = ConversionNode(x, op, BasicType(type));
    }
  } else if (type >= 0) {
    SetType(x, BasicType(type));
  }
  SetClass(result, c);
  return result;
}

TreeNode* ToTruthValue(TreeNode* x) {
  if (!x)
    return nullptr;
  if (ClassOf(x) >= VC_UNTYPED) {
    ReportError(210, &x->position);
    return x;
  }
  // An address that is not yet of pointer type, such as an array name, must decay first; the
  // conversion then tests a pointer value.
  if (ClassOf(x) == VC_ADDRESS && !IsPointerType(TypeOf(x)))
    x = DecayToPointer(x);
  return ConvertValueClass(x, VC_TRUTH, false);
}

bool CheckAssignable(TreeNode* target) {
  if (!target)
    return false;
  // While initialisation code is generated each target passes, const ones too, so this test has to
  // come before the one for ATTR_READ_ONLY.
  if (GeneratingInit())
    return true;
  // The flags are read once; a node that is no expression has none.
  uint16_t attributes = IsExprKind(target->kind) ? Expr(target)->attribute : 0;
  if (attributes & ATTR_READ_ONLY) {
    ReportError(188, &target->position);
    return false;
  }
  // A static address with ATTR_ADDRESS stands for the address and not for the object there, so it
  // is refused even when it carries ATTR_ASSIGNABLE.
  bool staticAddress = target->kind == NK_STATIC_ADDRESS && (attributes & ATTR_ADDRESS);
  if (!(attributes & ATTR_ASSIGNABLE) || staticAddress) {
    // TypeUnaryOperator leaves ATTR_ASSIGNABLE off a dereference whose target is const or a
    // function; error 189 names that case, and 190 is for the others.
    bool throughPointer = target->kind == NK_UNARY && As<UnaryNode>(target)->op == OP_DEREF &&
                          IsPointerType(TypeOf(As<UnaryNode>(target)->operand));
    ReportError(throughPointer ? 189 : 190, &target->position);
    return false;
  }
  return true;
}

// Walks the parameter chain and the argument chain in step, converting each argument to the class
// of its parameter and hooking the result back in. The walk stops at the first argument that does
// not fit, so later ones stay unconverted after an error.
void TypeCallArguments(TreeNode* node) {
  auto* call = As<CallNode>(node);
  TreeNode* callee = call->left;
  TypeNode* type = TypeOf(callee);
  if (IsPointerType(type))
    type = PointerTarget(type);
  if (!callee || !type || type->kind != NK_FUNCTION_TYPE) {
    ReportError(191, callee ? &callee->position : &call->position);
    return;
  }
  auto* function = static_cast<FunctionTypeNode*>(type);
  // The result type is set before the arguments are looked at, so a call with faulty arguments
  // still has a type and class for the expression around it.
  SetType(call, AddTypeRef(function->returnType));
  SetClass(call, GetValueClass(function->returnType));
  TreeNode* parameter = function->parameters;
  if (!function->prototype || !parameter) {
    ReportError(192, &call->position);
    return;
  }
  // `link` is the slot holding the current argument, first in the call and later in the previous
  // argument, so a conversion that returns another node can be stored without breaking the chain.
  TreeNode** link = &call->right;
  if (parameter->kind == NK_ABSTRACT_DECLARATOR &&
      IsBasicType(DeclaratorType(parameter), BT_VOID)) {
    if (*link)
      ReportError(193, &call->position);
    return;
  }
  for (; parameter && parameter->kind != NK_ELLIPSIS; parameter = parameter->next) {
    TreeNode* argument = *link;
    if (!argument) {
      ReportError(194, &call->position);
      return;
    }
    bool declarator = parameter->kind == NK_DECLARATOR || parameter->kind == NK_ABSTRACT_DECLARATOR;
    TypeNode* parameterType = declarator ? DeclaratorType(parameter) : nullptr;
    // A parameter that is neither kind of declarator gets a class that no argument is accepted
    // for, which leads to error 198 below.
    uint8_t p = declarator ? GetValueClass(parameterType) : VC_NO_ARITH;
    uint8_t a = ClassOf(argument);
    if (a >= VC_UNTYPED) {
      ReportError(195, &argument->position);
      return;
    }
    if (a <= VC_U16 && p <= VC_U16) {
      *link = argument = ConvertValueClass(argument, p, true);
    } else if (a == VC_ADDRESS && p == VC_ADDRESS) {
      if (!IsPointerType(TypeOf(argument)))
        *link = argument = DecayToPointer(argument);
      if (!TypesCompatible(parameterType, TypeOf(argument), true)) {
        if (!DropsConst(parameterType, TypeOf(argument))) {
          ReportError(197, &argument->position);
          return;
        }
        // A lost const is a warning under relaxed casting and an error otherwise, but passes in
        // silence while initialisation code is generated. When the call goes on, the argument
        // keeps its own pointer type.
        if (RelaxedCasting()) {
          ReportWarning(464, &argument->position);
        } else if (!GeneratingInit()) {
          ReportError(196, &argument->position);
          return;
        }
      }
    } else if (p == VC_ADDRESS && IsIntConstant(argument) && ConstantValueOf(argument) == 0) {
      *link = argument = ConvertValueClass(argument, VC_ADDRESS, false);
    } else {
      ReportError(198, &argument->position);
      return;
    }
    // Must be taken from the converted argument, since that node now holds the link to the next
    // one.
    link = &argument->next;
  }
  // The loop ends with a parameter left over only at an ellipsis, so this rejects calls of
  // functions with variable arguments after the fixed ones were checked.
  if (parameter) {
    ReportMessage(MSG_SEVERE, 331, &call->position);
    return;
  }
  if (*link)
    ReportError(199, &call->position);
}

// Checks whether the value fits the target and returns false after an error. For a plain
// assignment it also converts the value and types the node. For a compound one it only checks; the
// conversion and the result type come from TypeBinaryOperator.
bool TypeAssignment(TreeNode* node) {
  auto* assign = As<AssignNode>(node);
  TreeNode* target = assign->left;
  TreeNode* value = assign->right;
  bool plain = assign->op == OP_ASSIGN;
  uint8_t t = ClassOf(target), v = ClassOf(value);
  TypeNode* targetType = TypeOf(target);
  bool ok = true;
  if (t <= VC_U16 && v <= VC_U16) {
    if (plain)
      assign->right = ConvertValueClass(value, t, true);
  } else if (t == VC_ADDRESS && v == VC_ADDRESS) {
    if (targetType && (targetType->kind == NK_ARRAY_TYPE || targetType->kind == NK_FUNCTION_TYPE)) {
      ReportError(190, &node->position);
      ok = false;
    } else if (IsPointerType(targetType)) {
      if (!IsPointerType(TypeOf(value)))
        assign->right = value = DecayToPointer(value);
      if (!TypesCompatible(targetType, TypeOf(value), true)) {
        if (DropsConst(targetType, TypeOf(value))) {
          ReportMessage(RelaxedCasting() ? MSG_WARNING : MSG_ERROR, 196, &node->position);
          // Under relaxed casting the lost const is only a warning, and the assignment counts as
          // good.
          ok = RelaxedCasting();
        } else {
          ReportError(197, &node->position);
          ok = false;
        }
      }
    } else {
      // An address-class target must be an array, a function or a pointer; another type here is an
      // internal error and not one of the source.
      ReportTrap(119);
      ok = false;
    }
  } else if (t == VC_ADDRESS && IsIntConstant(value) && ConstantValueOf(value) == 0) {
    if (plain)
      assign->right = ConvertValueClass(value, VC_ADDRESS, false);
  } else if (!(t == VC_ADDRESS && v <= VC_U16 && (assign->op == OP_ADD || assign->op == OP_SUB))) {
    // What remains valid besides the cases above is a pointer moved by an integer with += or -=. A
    // plain p = 5 ends here, while p = 0 was accepted as the null pointer.
    ReportError(200, &node->position);
    ok = false;
  }
  if (plain) {
    SetType(node, AddTypeRef(targetType));
    SetClass(node, t);
  }
  return ok;
}

// Lets arrays and functions decay, settles operands that are addresses, then picks the operator
// form and the common class, and folds at the end. A failed node gets VC_UNTYPED, which enclosing
// operators recognise. Callers must use the returned node, since folding and pointer subtraction
// may give back another one.
TreeNode* TypeBinaryOperator(TreeNode* node) {
  auto* n = As<TwoOperandNode>(node);
  // A reference into the node: each change of `op` below selects the instruction the node will
  // carry.
  uint32_t& op = OperatorOf(node);
  bool compound = node->kind == NK_ASSIGN;
  bool logical = op == OP_LOGOR || op == OP_LOGAND;
  // The original classes still decide about decay after `l` and `r`, the working copies, have been
  // raised. Raising them does not touch the operands.
  const uint8_t leftClass = ClassOf(n->left), rightClass = ClassOf(n->right);
  uint8_t l = leftClass, r = rightClass;
  if (!logical) {
    l = Arithmetic(l);
    r = Arithmetic(r);
  }
  if (leftClass == VC_ADDRESS && !IsPointerType(TypeOf(n->left)))
    n->left = DecayToPointer(n->left);
  if (rightClass == VC_ADDRESS && !IsPointerType(TypeOf(n->right)))
    n->right = DecayToPointer(n->right);

  bool error = false;
  if (l == VC_ADDRESS && r == VC_ADDRESS) {
    if (op == OP_SUB && !compound) {
      if (!TypesCompatible(TypeOf(n->left), TypeOf(n->right), false)) {
        ReportError(201, &node->position);
        SetClass(node, VC_UNTYPED);
        return node;
      }
      // The difference of two addresses counts elements of the left target's size.
      uint16_t size = TypeSizeQuiet(PointerTarget(TypeOf(n->left)));
      op = OP_SUB16;
      SetType(node, BasicType(PT_SLONG));
      SetClass(node, VC_S16);
      // The position is copied beforehand because after FoldBinary only the returned node may be
      // used.
      SourcePosition at = node->position;
      TreeNode* difference = FoldBinary(node);
      if (size < 2)
        return difference;
      // Two pointers to long at 0x0106 and 0x0100 differ by 6 bytes; divided by the size 2 this
      // gives 3. A size of 0 or 1 has already returned without a division.
      return MakeBinaryExpr(OP_DIV, difference, MakeIntConstant(&at, CS_SIGNED_WORD, size));
    }
    if (IsComparison(op) || logical) {
      // Addresses compare as unsigned words. Only the working classes change, which makes the code
      // below choose the unsigned 16-bit form.
      l = r = VC_U16;
    } else {
      ReportError(201, &node->position);
      error = true;
    }
  } else if (l == VC_ADDRESS || r == VC_ADDRESS) {
    if (IsComparison(op) || logical) {
      (l == VC_ADDRESS ? l : r) = VC_U16;
    } else {
      // Brings the pointer to the left, so 2 + p is treated as p + 2. Subtraction is not swapped,
      // and 2 - p ends in error 201.
      if (op == OP_ADD && r == VC_ADDRESS && !compound) {
        SwapOperands(node, nullptr, nullptr);
        r = l;
        l = VC_ADDRESS;
      }
      if (l == VC_ADDRESS && (op == OP_ADD || op == OP_SUB)) {
        uint16_t size = TypeSizeQuiet(PointerTarget(TypeOf(n->left)));
        if (size >= 2) {
          SourcePosition at = n->right->position;
          // The integer is scaled to bytes: p + 3 on a pointer to long adds 3 * 2 = 6. The product
          // has a class of its own, so `r` is read again for the conversion below.
          n->right = MakeBinaryExpr(OP_MUL, n->right, MakeIntConstant(&at, CS_UNSIGNED_WORD, size));
          r = Arithmetic(ClassOf(n->right));
        }
      } else {
        ReportError(201, &node->position);
        error = true;
      }
    }
  }
  if (error || l > VC_ADDRESS || r > VC_ADDRESS) {
    // An error already reported is not followed by 202, unless an operand is of class VC_NONE.
    if (!error || ClassOf(n->left) == VC_NONE || ClassOf(n->right) == VC_NONE)
      ReportError(202, &node->position);
    SetClass(node, VC_UNTYPED);
    return node;
  }

  TypeNode* type = nullptr;
  uint8_t c;
  if (op >= OP_SHRA && op <= OP_SHR16) {
    n->right = ConvertValueClass(n->right, VC_U8, false); // the count is an unsigned byte
    // A right shift of a signed value must keep the sign, so it becomes the arithmetic shift. This
    // has to happen before the step to the 16-bit form, which lies directly after each byte form.
    if (op == OP_SHR && (l == VC_S8 || l == VC_S16))
      op = OP_SHRA;
    if (l > VC_U8)
      ++op;
    // The result takes type and class from the left operand alone; the count has no influence on
    // them.
    type = AddTypeRef(TypeOf(n->left));
    c = l;
  } else if (logical) {
    n->left = ToTruthValue(n->left);
    n->right = ToTruthValue(n->right);
    type = BasicType(PT_SSHORT);
    c = VC_ZERO_ONE;
  } else if (op == OP_MAKE_LONG) {
    type = BasicType(PT_ULONG);
    c = VC_U16;
  } else if (op >= OP_SHRA) {
    ReportTrap(130);
    SetClass(node, VC_UNTYPED);
    return node;
  } else {
    // The usual conversion: the lower class is widened to the higher; a compound assignment's
    // target keeps its class and the value follows it.
    if (compound) {
      if (r != l)
        n->right = ConvertValueClass(n->right, l, false);
      c = l;
      type = AddTypeRef(TypeOf(n->left));
    } else if (l < r) {
      // The signed byte -1 against an unsigned word becomes 0xFFFF, and the pair is then worked as
      // unsigned. The type comes from the higher operand.
      n->left = ConvertValueClass(n->left, r, true);
      c = r;
      type = AddTypeRef(TypeOf(n->right));
    } else {
      if (r < l)
        n->right = ConvertValueClass(n->right, l, true);
      c = l;
      type = AddTypeRef(TypeOf(n->left));
    }
    if (op >= OP_DIV && op <= OP_MOD) {
      // These operators have a form for each class, laid out in class order: a signed byte keeps
      // `op`, and a higher class adds its distance from VC_S8.
      if (c > VC_S8)
        op += c - VC_S8;
      // Tested after the step above, so the range takes in each form of the comparisons. They
      // yield 0 or 1, and the operand type already referenced has to be released first.
      if (op >= OP_GE && op < OP_MAX) {
        FreeTreeT(&type);
        type = BasicType(PT_SSHORT);
        c = VC_ZERO_ONE;
      }
    } else if (op >= OP_ADD && op <= OP_MUL) {
      // Signedness makes no difference to these operators, so there are just two forms, the byte
      // one and after it the 16-bit one.
      if (c > VC_U8)
        ++op;
      if (op == OP_EQUAL || op == OP_EQUAL16) {
        FreeTreeT(&type);
        type = BasicType(PT_SSHORT);
        c = VC_ZERO_ONE;
      }
    } else {
      FreeTreeT(&type);
      ReportTrap(120);
      SetClass(node, VC_UNTYPED);
      return node;
    }
  }
  SetType(node, type);
  SetClass(node, c);
  return FoldExpression(node);
}

// Handles OP_ADDRESS on its own path, since it needs an object and not a value. The other
// operators go by the operand's class, which selects the byte or 16-bit form. The returned node
// may differ from the one given, through folding or because a static address took its place.
TreeNode* TypeUnaryOperator(TreeNode* node) {
  if (node->kind != NK_UNARY) {
    ReportTrap(124);
    return node;
  }
  auto* n = As<UnaryNode>(node);
  uint32_t& op = n->op;
  TreeNode* x = n->operand;
  if (!x || ClassOf(x) == VC_UNTYPED) {
    ReportError(209, &node->position);
    SetClass(node, VC_UNTYPED);
    return node;
  }
  if (op == OP_ADDRESS) {
    // While initialisation code is generated an identifier is accepted even without ATTR_LVALUE,
    // and the read-only treatment below is left out for it.
    bool initIdentifier = GeneratingInit() && x->kind == NK_IDENTIFIER;
    if (HasAttribute(x, ATTR_LVALUE) || initIdentifier) {
      AddFlags(x, ATTR_ADDRESS);
      if (!initIdentifier && HasAttribute(x, ATTR_NV_OUT_UNPOLLED | ATTR_EEPROM)) {
        // Such objects are written through the firmware, never through a pointer.
        AddFlags(x, ATTR_READ_ONLY);
        SetType(x, MakeConstType(AddTypeRef(TypeOf(x))));
      }
      if (HasAttribute(x, ATTR_NV))
        SetType(x, AddTypeRef(ValueTypeOf(TypeOf(x))));
      ClearFlags(x, ATTR_NV | ATTR_NV_OUT_UNPOLLED);
      // The pointer type is built before MakeStaticAddress, which may free `x` and its type. By
      // now `x` has the value type, so the pointer does not lead to an NvSpec.
      TypeNode* pointer = PointerAt(node, AddTypeRef(TypeOf(x)));
      x = n->operand = MakeStaticAddress(x);
      if (x->kind == NK_STATIC_ADDRESS) {
        // The operand slot is emptied first; otherwise freeing the old node would free the static
        // address that is taking its place.
        n->operand = nullptr;
        ReplaceNode(x, node, kReplaceFreeOld);
        SetType(x, pointer);
        SetClass(x, VC_ADDRESS);
        return x;
      }
      SetType(node, pointer);
      SetClass(node, VC_ADDRESS);
      return FoldUnary(node);
    }
    if (x->kind == NK_MSG_FIELD) {
      SetClass(node, VC_NO_ARITH);
      return node;
    }
    ReportError(207, &node->position);
    SetClass(node, VC_UNTYPED);
    return node;
  }
  uint8_t c = ClassOf(x);
  // A truth value takes part in arithmetic as a signed byte. OP_LOGNOT needs no such step, as it
  // only asks for zero or not.
  if (c < VC_S8 && op != OP_LOGNOT) {
    SetClass(x, VC_S8);
    c = VC_S8;
  }
  if (c > VC_ADDRESS) {
    // No operator applies to a value without arithmetic value, nor to none at all.
    ReportError(209, &node->position);
    SetClass(node, VC_UNTYPED);
    return node;
  }
  if (c == VC_ADDRESS) {
    bool allowed = op == OP_INC16 || op == OP_DEC16 || op == OP_LOGNOT ||
                   (op >= OP_INC_UNUSED && op <= OP_DEREF);
    if (!allowed) {
      ReportError(205, &node->position);
      SetClass(node, VC_UNTYPED);
      return node;
    }
    if (!IsPointerType(TypeOf(x)))
      x = n->operand = DecayToPointer(x);
  }
  // The negation of an unsigned byte constant is the negative number written: -128 to -255
  // need the 16-bit class.
  if (op == OP_NEG && IsIntConstant(x) && c == VC_U8) {
    // With 200 the result is 0xFF38 in 16 bits; negated as a byte it would be 0x38, which reads as
    // 56.
    x = n->operand = ConvertValueClass(x, VC_S16, false);
    c = VC_S16;
  }
  // `type` is borrowed throughout the switch, also where it is a shared basic type. The single
  // reference is taken by AddTypeRef at the end, so a branch must not assign a type it owns.
  TypeNode* type = TypeOf(x);
  uint8_t result = c;
  switch (op) {
  case OP_NOT:
  case OP_ABS:
  case OP_NEG:
    if (c > VC_U8)
      ++op;
    break;
  case OP_LOGNOT:
  case OP_TRUTH:
    if (c > VC_U8)
      ++op;
    type = gState.types.basic[PT_SSHORT];
    result = VC_ZERO_ONE;
    break;
  case OP_DROP_TOS:
    // Over a 16-bit value it leaves the high byte.
    type = gState.types.basic[PT_USHORT];
    result = VC_U8;
    break;
  case OP_DEREF: {
    if (c != VC_ADDRESS) {
      ReportError(206, &node->position);
      SetClass(node, VC_UNTYPED);
      return node;
    }
    type = PointerTarget(TypeOf(x));
    result = GetValueClass(type);
    if (type && type->kind != NK_FUNCTION_TYPE && !TypeIsConst(type))
      AddFlags(node, ATTR_ASSIGNABLE);
    break;
  }
  default:
    if (IsIncDec(op) && c > VC_U8)
      ++op;
    break;
  }
  if (result == VC_UNTYPED || result == VC_NONE) {
    ReportError(209, &node->position);
    SetClass(node, VC_UNTYPED);
    return node;
  }
  // A node is expected to be typed once. A type already present is reported as a trap, and SetType
  // then releases it.
  if (n->type)
    ReportTrap(121);
  SetType(node, AddTypeRef(type));
  SetClass(node, result);
  return FoldUnary(node);
}

// Accepts a function block, a pointer or an array as the object. The index is scaled to bytes, and
// the element type with the flags of the object goes to the node. A function block gets only a
// byte index and no element type.
TreeNode* TypeIndexOperator(TreeNode* node) {
  auto* n = As<IndexNode>(node);
  TreeNode* object = n->left;
  SymbolEntry* symbol =
      object && object->kind == NK_IDENTIFIER ? As<IdentifierNode>(object)->symbol : nullptr;
  bool block = symbol && SymbolClassOf(symbol) == SYM_FBLOCK;
  TypeNode* element = nullptr;
  TypeNode* objectType = TypeOf(object);
  bool fast = false;
  // Zero means that no element count is known, as for a pointer; the range check is then skipped.
  uint16_t bound = 0;
  bool networkElements = false;
  if (block) {
    SetClass(node, VC_NO_ARITH);
  } else if (ClassOf(object) == VC_ADDRESS && IsPointerType(objectType)) {
    element = PointerTarget(objectType);
    if (TypeIsConst(element))
      AddFlags(node, ATTR_READ_ONLY);
    AddFlags(node, ATTR_LVALUE);
  } else if (objectType && objectType->kind == NK_ARRAY_TYPE) {
    auto* array = static_cast<ArrayTypeNode*>(objectType);
    element = array->element;
    bound = array->count;
    networkElements = element && element->kind == NK_NV_SPEC;
    // Marks the array as used by its address. MakeStaticAddress needs this flag on the base before
    // it can merge a constant index into a static address.
    AddFlags(object, ATTR_ADDRESS);
    AddFlags(node, Expr(object)->attribute & (ATTR_READ_ONLY | ATTR_EEPROM | ATTR_LVALUE));
    if (symbol) {
      uint16_t storage = SymbolClassOf(symbol) == SYM_VARIABLE ? symbol->data.variable.storage
                         : SymbolClassOf(symbol) == SYM_NV     ? symbol->data.nv.storage
                                                               : 0;
      fast = storage & STORAGE_FASTACCESS;
    }
  } else {
    ReportError(203, &node->position);
    SetClass(node, VC_UNTYPED);
    return node;
  }
  if (ClassOf(n->right) > VC_U16) {
    ReportError(204, &node->position);
    SetClass(node, VC_UNTYPED);
    return node;
  }
  // Done before the range check and the scaling, so that the index byte 0xFF is read as 255 and
  // not as -1.
  if (fast && ClassOf(n->right) == VC_S8)
    SetClass(n->right, VC_U8);
  if (IsIntConstant(n->right) && bound) {
    uint16_t value = WideValue(n->right);
    // With 10 elements the index 10 is beyond, and so is the signed byte -1, read as 0xFFFF. The
    // test of the top bit matters for very large arrays, where a negative index could still be
    // below the count.
    bool beyond = value >= bound || (ClassOf(n->right) != VC_U16 && (value & 0x8000));
    if (beyond)
      ReportMessage(networkElements || block ? MSG_ERROR : MSG_WARNING, 345, &node->position);
  }
  if (block) {
    n->right = ConvertValueClass(n->right, VC_U8, false);
    return node;
  }
  if (element && element->kind != NK_ARRAY_TYPE)
    AddFlags(node, ATTR_ASSIGNABLE);
  uint16_t size = TypeSizeQuiet(element);
  n->elementSize = size;
  // Index 3 into an array of longs becomes 6. For fast access the factor is an unsigned byte,
  // because a word factor would widen a byte index to 16 bits.
  if (size >= 2) {
    SourcePosition at = n->right->position;
    n->right = MakeBinaryExpr(
        OP_MUL, n->right, MakeIntConstant(&at, fast ? CS_UNSIGNED_BYTE : CS_UNSIGNED_WORD, size));
  }
  // The index as written is kept apart from the scaled one, and is brought to an unsigned byte
  // without a message.
  if (node->kind == NK_NV_INDEX)
    n->unscaledIndex = ConvertValueClass(n->unscaledIndex, VC_U8, false);
  if (n->type)
    ReportTrap(128);
  TypeNode* type = AddTypeRef(element);
  // An element of a read-only object gets the const form of its type, so a pointer made from it
  // leads to const. MakeConstType consumes the reference just taken.
  if (HasAttribute(node, ATTR_READ_ONLY))
    type = MakeConstType(type);
  SetType(node, type);
  uint8_t c = GetValueClass(element);
  SetClass(node, c);
  if (c == VC_UNTYPED || c == VC_NONE) {
    ReportError(209, &node->position);
    SetClass(node, VC_UNTYPED);
    return node;
  }
  return FoldExpression(node);
}

bool HasSideEffect(const TreeNode* x) {
  // A missing expression counts as having an effect, so a unary node without operand does too. The
  // two-operand kinds below test for null first, and there a missing side adds nothing.
  if (!x)
    return true;
  uint32_t kind = x->kind;
  if ((kind >= NK_ASSIGN_DISCARDED && kind <= NK_STRUCT_ASSIGN_DISCARDED) || kind == NK_CALL)
    return true;
  if (kind >= NK_EVENT_FIRST && kind <= NK_EVENT_LAST)
    return kind != NK_EVENT_RESET;
  switch (kind) {
  case NK_UNARY: {
    auto* u = static_cast<const UnaryNode*>(x);
    return IsIncDec(u->op) || HasSideEffect(u->operand);
  }
  case NK_MEMBER:
    return HasSideEffect(static_cast<const MemberNode*>(x)->left);
  case NK_CONDITIONAL: {
    auto* c = static_cast<const ConditionalNode*>(x);
    return HasSideEffect(c->test) || HasSideEffect(c->thenValue) || HasSideEffect(c->elseValue);
  }
  case NK_BINARY:
  case NK_INDEX:
  case NK_NV_INDEX:
  case NK_COMMA: {
    auto* two = static_cast<const TwoOperandNode*>(x);
    return (two->left && HasSideEffect(two->left)) || (two->right && HasSideEffect(two->right));
  }
  case NK_INLINE:
    return static_cast<const InlineNode*>(x)->instruction == 64; // "POP\t": a store
  default:
    return false;
  }
}

// Gives the expression a pointer type and VC_ADDRESS, and turns it into a static address where it
// can. After an error it still gets a pointer type, with a null target, so callers can carry on as
// with a pointer.
TreeNode* DecayToPointer(TreeNode* x) {
  if (!x)
    return nullptr;
  TypeNode* type = TypeOf(x);
  // The constant 0 is the null pointer and becomes a pointer to void; another constant falls
  // through to the error at the end.
  if (IsIntConstant(x) && ConstantValueOf(x) == 0) {
    SetType(x, PointerAt(x, BasicType(PT_VOID)));
    SetClass(x, VC_ADDRESS);
    return x;
  }
  if (type && type->kind == NK_FUNCTION_TYPE) {
    AddFlags(x, ATTR_ADDRESS);
    SetType(x, PointerAt(x, AddTypeRef(type)));
    SetClass(x, VC_ADDRESS);
    return MakeStaticAddress(x);
  }
  if (HasAttribute(x, ATTR_LVALUE) && type && type->kind == NK_ARRAY_TYPE) {
    if (x->kind == NK_MSG_FIELD) {
      ReportError(213, &x->position);
      SetType(x, PointerAt(x, nullptr));
      SetClass(x, VC_ADDRESS);
      return x;
    }
    // The element's reference is taken now, because SetType below releases the array type that
    // leads to it.
    TypeNode* element = AddTypeRef(ValueTypeOf(static_cast<ArrayTypeNode*>(type)->element));
    AddFlags(x, ATTR_ADDRESS);
    if (HasAttribute(x, ATTR_NV_OUT_UNPOLLED | ATTR_EEPROM)) {
      AddFlags(x, ATTR_READ_ONLY);
      element = MakeConstType(element);
    }
    // Comes after the read-only test, which reads one of the flags cleared here. From now on the
    // node is an address and no longer a network variable.
    ClearFlags(x, ATTR_NV | ATTR_NV_OUT_UNPOLLED);
    SetType(x, PointerAt(x, element));
    SetClass(x, VC_ADDRESS);
    return MakeStaticAddress(x);
  }
  ReportError(HasAttribute(x, ATTR_LVALUE) ? 209 : 207, &x->position);
  SetType(x, PointerAt(x, nullptr));
  SetClass(x, VC_ADDRESS);
  return x;
}

// Turns an object whose place is known at compile time into a static address, either a new one
// made from its symbol or one found below with the offset added. An object that does not qualify
// comes back unchanged, so callers must look at the kind of the result.
TreeNode* MakeStaticAddress(TreeNode* x) {
  if (!x)
    return nullptr;
  SymbolEntry* symbol = nullptr;
  TreeNode* base = nullptr;
  TreeNode* index = nullptr;
  TreeNode* result = nullptr;
  uint16_t offset = 0;
  uint16_t cpIndex = 0;
  switch (x->kind) {
  case NK_IDENTIFIER:
    symbol = As<IdentifierNode>(x)->symbol;
    break;
  case NK_MEMBER: {
    auto* member = As<MemberNode>(x);
    TreeNode* addressBase = member->right;
    offset = member->memberOffset;
    if (!addressBase)
      break;
    if (addressBase->kind == NK_IDENTIFIER && member->directBase) {
      symbol = As<IdentifierNode>(addressBase)->symbol;
    } else if (addressBase->kind == NK_INDEX || addressBase->kind == NK_NV_INDEX) {
      base = As<IndexNode>(addressBase)->left;
      index = As<IndexNode>(addressBase)->right;
    } else if (addressBase->kind == NK_STATIC_ADDRESS && HasAttribute(addressBase, ATTR_ADDRESS)) {
      // The address base can hang both in the operand tree and in `right`. Both links are cut,
      // since the old node is freed at the end while the base lives on as the result.
      Detach(x, addressBase);
      member->right = nullptr;
      As<StaticAddressNode>(addressBase)->offset =
          static_cast<int16_t>(As<StaticAddressNode>(addressBase)->offset + offset);
      result = addressBase;
    }
    break;
  }
  case NK_INDEX:
  case NK_NV_INDEX:
    base = As<IndexNode>(x)->left;
    index = As<IndexNode>(x)->right;
    break;
  case NK_PROPERTY_REF: {
    TreeNode* record = As<PropertyRefNode>(x)->property;
    if (record && record->kind == NK_CP_RECORD) {
      symbol = static_cast<CpRecordNode*>(record)->target;
      cpIndex = static_cast<CpRecordNode*>(record)->cpIndex;
    }
    break;
  }
  default:
    break;
  }
  if (!result && base && HasAttribute(base, ATTR_ADDRESS) && IsIntConstant(index) &&
      (base->kind == NK_IDENTIFIER || base->kind == NK_STATIC_ADDRESS)) {
    // The index is already in bytes. With 6-byte elements, index 2 arrives as 12, and a member at
    // offset 4 gives 16. A negative index wraps around in 16 bits to the right negative offset.
    offset = static_cast<uint16_t>(offset + WideValue(index));
    if (base->kind == NK_IDENTIFIER) {
      symbol = As<IdentifierNode>(base)->symbol;
    } else {
      Detach(x, base);
      As<StaticAddressNode>(base)->offset =
          static_cast<int16_t>(As<StaticAddressNode>(base)->offset + offset);
      result = base;
    }
  }
  if (!result && symbol) {
    uint16_t symbolClass = SymbolClassOf(symbol);
    if (symbolClass != SYM_VARIABLE && symbolClass != SYM_NV && symbolClass != SYM_FUNCTION &&
        symbolClass != SYM_CP_FAMILY)
      return x;
    auto* address =
        static_cast<StaticAddressNode*>(NewExprNode(NK_STATIC_ADDRESS, sizeof(StaticAddressNode)));
    address->attribute |= ATTR_ADDRESS;
    address->nameId = symbol->nameId;
    address->offset = static_cast<int16_t>(offset);
    address->storage = StorageOfSymbol(symbol);
    // The content of classWord depends on the symbol class: the property index, the static number
    // or the name. Only a variable also keeps a link to its symbol.
    if (symbolClass == SYM_CP_FAMILY) {
      address->classWord = cpIndex;
    } else if (symbolClass == SYM_VARIABLE) {
      address->classWord = symbol->data.variable.staticNumber;
      address->symbol = symbol;
    } else if (symbolClass == SYM_FUNCTION) {
      address->classWord = symbol->nameId;
    }
    result = address;
  }
  if (!result)
    return x;
  // The result takes over the type of `x`, which is why DecayToPointer sets the pointer type
  // before it calls here.
  ReplaceNode(result, x, kReplaceFreeOld | kReplaceTakeType);
  return result;
}

// Drops the value of an expression but keeps its effects. An expression without effect is freed
// and null returned, so the caller must replace its pointer with the result.
TreeNode* DiscardValue(TreeNode* x) {
  if (!x)
    return nullptr;
  if (!HasSideEffect(x)) {
    ReportWarning(173, &x->position);
    FreeTree(&x);
    return nullptr;
  }
  switch (x->kind) {
  case NK_ASSIGN:
    x->kind = NK_ASSIGN_DISCARDED;
    SetClass(x, VC_NO_ARITH);
    return x;
  case NK_STRUCT_ASSIGN:
    x->kind = NK_STRUCT_ASSIGN_DISCARDED;
    SetClass(x, VC_NO_ARITH);
    return x;
  case NK_COMMA: {
    auto* comma = As<BinaryNode>(x);
    comma->right = DiscardValue(comma->right);
    if (comma->right)
      return x;
    // The left side cannot be null here: `x` has a side effect and the right side had none. It
    // takes over the place of the comma node in the chain.
    TreeNode* left = comma->left;
    comma->left = nullptr;
    left->next = x->next;
    x->next = nullptr;
    FreeTree(&x);
    return left;
  }
  case NK_UNARY: {
    uint32_t& op = As<UnaryNode>(x)->op;
    // Four below a prefix form and eight below a postfix form lies the form that leaves no value,
    // with direction and width unchanged. The + 1 takes in the 16-bit forms. No drop instruction
    // is needed then.
    if (op >= OP_PRE_INC && op <= OP_PRE_DEC + 1)
      op -= 4;
    else if (op >= OP_POST_INC && op <= OP_POST_DEC + 1)
      op -= 8;
    else
      return ConvertValueClass(x, VC_NO_ARITH, false);
    return x;
  }
  case NK_CALL:
    // A call without a value has nothing to drop and earns no warning.
    if (ClassOf(x) == VC_NO_ARITH)
      return x;
    ReportWarning(174, &x->position);
    return ConvertValueClass(x, VC_NO_ARITH, false);
  case NK_CONDITIONAL:
  case NK_BINARY:
  case NK_MEMBER:
  case NK_INDEX:
  case NK_NV_INDEX:
    return ConvertValueClass(x, VC_NO_ARITH, false);
  default:
    if (x->kind >= NK_EVENT_FIRST && x->kind <= NK_EVENT_LAST && x->kind != NK_EVENT_RESET &&
        ClassOf(x) != VC_NO_ARITH) {
      ReportWarning(174, &x->position);
      return ConvertValueClass(x, VC_NO_ARITH, false);
    }
    return x;
  }
}

TreeNode* WarnAssignmentInTest(TreeNode* x) {
  if (!x)
    return x;
  if (x->kind >= NK_ASSIGN_DISCARDED && x->kind <= NK_STRUCT_ASSIGN_DISCARDED)
    ReportWarning(251, &x->position);
  else if (x->kind == NK_UNARY && As<UnaryNode>(x)->op == OP_OR)
    WarnAssignmentInTest(As<UnaryNode>(x)->operand);
  return x;
}
