// Constant folding on the typed expression tree: operations on constants with the 8- and 16-bit
// wrap of the language, identities, strength reductions to the stack machine's instructions,
// comparisons whose outcome the operand range fixes, and static addresses for constant offsets.
#include "modcomp/sema/folding.h"

#include "modcomp/opcodes.h"
#include "modcomp/sema/expressions.h"
#include "modcomp/sema/types.h"
#include "modcomp/sema/typing.h"
#include "modcomp/state.h"

// Entry k - 1 holds 2 to the power k, from 2 to 32768. The value 1 has no entry, so exponent 0 is
// free to mean that nothing was found.
const uint16_t kPowerOfTwoTable[15] = {2,   4,    8,    16,   32,   64,    128,  256,
                                       512, 1024, 2048, 4096, 8192, 16384, 32768};

namespace {

constexpr uint16_t kSignedByteLow = 65407; // above it a 16-bit value is a negative signed byte

// The cast is unchecked: a caller must have tested the node's kind first.
template <typename T> T* As(TreeNode* node) {
  return static_cast<T*>(node);
}

// The reference lets a fold rewrite a constant in place, for example turning a factor 8 into the
// shift count 3 without building a new node.
uint16_t& ValueOf(TreeNode* constant) {
  return As<IntConstNode>(constant)->value;
}

bool IsUnary(const TreeNode* node, uint32_t op) {
  return node && node->kind == NK_UNARY && static_cast<const UnaryNode*>(node)->op == op;
}

bool IsExtension(const TreeNode* node) {
  return IsUnary(node, OP_SIGN_EXTEND) || IsUnary(node, OP_ZERO_EXTEND);
}

bool IsBinary(const TreeNode* node, uint32_t op) {
  return node && node->kind == NK_BINARY && static_cast<const BinaryNode*>(node)->op == op;
}

void ClearAddressFlag(TreeNode* node) {
  static_cast<ExprNode*>(node)->attribute &= static_cast<uint16_t>(~ATTR_ADDRESS);
}

/// The new node takes the old one's place; the old one goes with the operands left on it.
TreeNode* Replace(TreeNode* newNode, TreeNode* oldNode) {
  // Whatever must survive has to be taken off the old node first, by TakeOperand or by clearing
  // the slot; an operand left there is released with it.
  return ReplaceNode(newNode, oldNode, kReplaceFreeOld | kReplaceTakeType);
}

// The class is read from the node before Replace frees it, so the constant keeps the width of the
// expression it stands for. Operands still attached go with the node.
TreeNode* ReplaceByConstant(TreeNode* node, uint16_t value) {
  return Replace(MakeClassConstant(value, ClassOf(node)), node);
}

/// The unary node's operand, in the node's place; the node itself is freed.
TreeNode* Unwrap(TreeNode* node) {
  TreeNode* operand = As<UnaryNode>(node)->operand;
  // The slot is cleared so that FreeTree releases the unary node alone and not the operand being
  // returned.
  As<UnaryNode>(node)->operand = nullptr;
  // The operand inherits the node's successor, which keeps a surrounding list whole; the node's
  // own link is then cleared so that freeing it cannot reach the rest of the list.
  operand->next = node->next;
  node->next = nullptr;
  FreeTree(&node);
  return operand;
}

/// An instruction applied to the operand: a unary node of the operand's type and class.
TreeNode* Instruction(uint32_t op, TreeNode* operand, uint8_t immediate = 0) {
  // Takes over the operand: it hangs below the new node, so it must already be detached from its
  // former parent. The type gets a reference of its own because the operand keeps holding one too.
  auto* node = static_cast<UnaryNode*>(NewExprNode(NK_UNARY, sizeof(UnaryNode)));
  CopyPosition(node, operand);
  node->operand = operand;
  node->op = op;
  node->immediate = immediate;
  node->type = AddTypeRef(TypeOf(operand));
  SetClass(node, ClassOf(operand));
  return node;
}

/// Takes the binary node's operand out (left or right).
TreeNode* TakeOperand(TreeNode* node, bool left) {
  auto* n = As<TwoOperandNode>(node);
  // The slot is bound by reference and emptied, so replacing the parent later does not free the
  // operand handed out here.
  TreeNode*& slot = left ? n->left : n->right;
  TreeNode* operand = slot;
  slot = nullptr;
  return operand;
}

// Refuses 1, which FindPowerOfTwo reports as 2 - 1 with a delta of -1. The exponent is written
// even when the answer is false, so callers use it after a true result.
bool IsExactPower(uint16_t value, int* k) {
  int delta;
  *k = FindPowerOfTwo(value, &delta);
  return *k && delta == 0;
}

// The high byte is ignored, so 0x00FF and 0xFFFF both read as -1.
int32_t SignedByte(uint16_t value) {
  return static_cast<int8_t>(value & 0xFF);
}

int32_t SignedWord(uint16_t value) {
  return static_cast<int16_t>(value);
}

bool InRange(int32_t value, int32_t low, int32_t high) {
  return value >= low && value <= high;
}

void Warn248(const TreeNode* node) {
  ReportWarning(248, &node->position);
}

/// A variable of automatic storage: such operands are pushed last.
bool IsAutoVariable(const TreeNode* node) {
  if (!node || node->kind != NK_IDENTIFIER)
    return false;
  const SymbolEntry* s = static_cast<const IdentifierNode*>(node)->symbol;
  return s && SymbolClassOf(s) == SYM_VARIABLE && (s->data.variable.storage & STORAGE_AUTO);
}

/// An operand as a variant of the 150-173 families reads it: 0 signed byte, 1 unsigned byte,
/// 2 signed word, 3 unsigned word.
int32_t VariantOperand(uint16_t value, int variant) {
  // The same bits give different operands: 0xFF80 is -128 as variant 0, 128 as variant 1, -128 as
  // variant 2 and 65408 as variant 3. The result is 32 bits wide, so all of these fit.
  switch (variant) {
  case 0:
    return SignedByte(value);
  case 1:
    return value & 0xFF;
  case 2:
    return SignedWord(value);
  default:
    return value;
  }
}

/// The value of an operation on two constants; false for an operator that has none.
bool Evaluate(uint32_t op, uint16_t l, uint16_t r, const TreeNode* node, uint16_t* result) {
  // Relies on the opcode order: six families of four consecutive codes starting at OP_DIV, in the
  // order of the enum below. An offset of 9 from OP_DIV gives 9 / 4 = 2, less, and 9 % 4 = 1, the
  // unsigned byte variant.
  if (op >= OP_DIV && op < OP_MOD + 4) {
    // Divide, at least, less, maximum, minimum and remainder, each in four variants.
    enum Family { kDivide, kAtLeast, kLess, kMaximum, kMinimum, kRemainder };
    int family = static_cast<int>(op - OP_DIV) / 4, variant = static_cast<int>(op - OP_DIV) % 4;
    int32_t a = VariantOperand(l, variant), b = VariantOperand(r, variant);
    int32_t v;
    switch (family) {
    case kAtLeast:
      v = a >= b;
      break;
    case kLess:
      v = a < b;
      break;
    case kMaximum:
      v = a > b ? a : b;
      break;
    case kMinimum:
      v = a < b ? a : b;
      break;
    default:
      // A zero divisor is reported and the result set to 0, so the expression still folds to a
      // constant and the host never executes the division.
      if (b == 0) {
        ReportError(34, &node->position);
        v = 0;
      } else {
        // The 32-bit operands leave room for -32768 / -1 = 32768, which is then cut to 0x8000.
        // Truncation gives -7 / 2 = -3 and -7 % 2 = -1.
        v = family == kDivide ? a / b : a % b; // truncated: the remainder keeps a's sign
      }
      break;
    }
    *result = static_cast<uint16_t>(variant < 2 ? v & 0xFF : v & 0xFFFF);
    return true;
  }
  uint32_t v;
  bool narrow = true; // the 8-bit instruction of a pair keeps its byte
  switch (op) {
  case OP_ADD16:
  case OP_AND16:
  case OP_OR16:
  case OP_SUB16:
  case OP_XOR16:
  case OP_MUL16:
  case OP_EQUAL16:
  case OP_SHRA16:
  case OP_SHL16:
  case OP_SHR16:
    narrow = false;
    break;
  default:
    break;
  }
  // The mask also keeps the host's shift below the 32 bits of its operand, where a larger count
  // would be undefined in C++.
  uint32_t n = r & 31; // shift counts use five bits
  switch (op) {
  case OP_ADD:
  case OP_ADD16:
    v = l + r;
    break;
  case OP_AND:
  case OP_AND16:
    v = l & r;
    break;
  case OP_OR:
  case OP_OR16:
    v = l | r;
    break;
  case OP_SUB:
  case OP_SUB16:
    // A negative difference wraps in the unsigned cast and the final mask keeps the low bits: 3 -
    // 5 gives 0xFE for a byte and 0xFFFE for a word.
    v = static_cast<uint32_t>(l - r);
    break;
  case OP_XOR:
  case OP_XOR16:
    v = l ^ r;
    break;
  case OP_MUL:
  case OP_MUL16:
    // The cast comes before the product because two uint16_t values are promoted to int, and 65535
    // * 65535 would overflow it.
    v = static_cast<uint32_t>(l) * r;
    break;
  case OP_EQUAL:
  case OP_EQUAL16:
    v = l == r;
    break;
  case OP_SHRA:
    // The operand is sign-extended first, so the sign bit is shifted in: 0xF8, which is -8,
    // shifted by 1 gives 0xFC, which is -4.
    v = static_cast<uint32_t>(SignedByte(l) >> n);
    break;
  case OP_SHRA16:
    v = static_cast<uint32_t>(SignedWord(l) >> n);
    break;
  case OP_SHL:
  case OP_SHL16:
    v = static_cast<uint32_t>(l) << n;
    break;
  case OP_SHR:
    // The high byte is masked off before the shift; otherwise its bits would move down into the
    // byte result.
    v = (l & 0xFFu) >> n;
    break;
  case OP_SHR16:
    v = static_cast<uint32_t>(l) >> n;
    break;
  case OP_LOGOR:
    v = l != 0 || r != 0;
    break;
  case OP_LOGAND:
    v = l != 0 && r != 0;
    break;
  default:
    // The result is left unset here, so the caller must not read it after false; FoldWithConstant
    // reports trap 129 instead.
    return false;
  }
  *result = static_cast<uint16_t>(narrow ? v & 0xFF : v & 0xFFFF);
  return true;
}

/// The two-operand comparison of a sign-extended byte with a constant, whose outcome the
/// byte's range may fix: 0 open, 1 the first outcome (never ">="), 2 the second (always ">=").
int ExtendedRangeOutcome(bool signExtended, bool rightConstant, int32_t k) {
  // The extended byte lies in -128..127. For x >= 200 the constant is on the right and within
  // 128..32767, so the outcome is 1: the caller folds ">=" to 0 and "<" to 1. With the constant on
  // the left the limits shift by one, because 127 >= x already holds for the whole range.
  if (signExtended) {
    if ((rightConstant && InRange(k, 128, 32767)) || (!rightConstant && InRange(k, -32768, -129)))
      return 1;
    if ((rightConstant && InRange(k, -32768, -128)) || (!rightConstant && InRange(k, 127, 32767)))
      return 2;
    return 0;
  }
  // A zero-extended byte lies in 0..255 even though the comparison is a signed word one, so a
  // negative constant lies below the whole range: x >= -5 holds and -5 >= x cannot.
  if ((rightConstant && InRange(k, 256, 32767)) || (!rightConstant && InRange(k, -32768, -1)))
    return 1;
  if ((rightConstant && InRange(k, -32768, 0)) || (!rightConstant && InRange(k, 255, 32767)))
    return 2;
  return 0;
}

/// The equality test of an and-ed value: x and m compared with K.
TreeNode* FoldMaskedEquality(TreeNode* node, bool leftConstant, uint16_t k, uint16_t mask) {
  int power;
  // With a single mask bit, being equal to the mask is the same as being nonzero: (x & 4) == 4
  // becomes (x & 4) != 0. The value 1 is tested apart because IsExactPower refuses it.
  if (k == mask && (k == 1 || IsExactPower(k, &power))) {
    SourcePosition at = node->position;
    TreeNode* x = TakeOperand(node, !leftConstant);
    return Replace(MakeBinaryExpr(OP_NE, x, MakeIntConstant(&at, CS_SIGNED_BYTE, 0)), node);
  }
  // K has a bit that the mask clears, so equality is impossible: (x & 3) == 4 is 0.
  if (k & ~mask)
    return ReplaceByConstant(node, 0);
  return node;
}

/// x times K for an 8-bit x: shifts, and a shifted copy plus or minus x.
TreeNode* MultiplyByShifts(TreeNode* x, uint16_t k, bool* done) {
  // Takes K near a power of two: 8 is one shift, 9 is 8x + x, 7 is 8x - x, and 6 is (2x + x)
  // shifted once more. For others, such as 10 or 255, done is false and x comes back untouched, so
  // the caller must reattach it.
  bool six = k == 6; // 3, then one shift more
  int delta;
  int power = FindPowerOfTwo(six ? 3 : k, &delta);
  *done = power >= 1 && power <= 7;
  if (!*done)
    return x;
  TreeNode* result;
  // The shift instructions by 1 to 7 must have consecutive codes from OP_SHL1 for this arithmetic
  // to pick the right one. In the other branch x is pushed first, so the unshifted copy is still
  // there to be added or subtracted.
  if (delta == 0)
    result = Instruction(OP_SHL1 - 1 + power, x);
  else
    result = Instruction(delta > 0 ? OP_ADD : OP_SUB,
                         Instruction(OP_SHL1 - 1 + power, Instruction(OP_PUSH_TOS, x)));
  return six ? Instruction(OP_SHL1, result) : result;
}

/// The access as the object at a static address, when it has one.
TreeNode* StaticObject(TreeNode* access) {
  TreeNode* result = MakeStaticAddress(access);
  // MakeStaticAddress can hand back a node of another kind, whose address flag must then stay as
  // it is.
  if (result->kind == NK_STATIC_ADDRESS)
    ClearAddressFlag(result); // the object there, not its address
  return result;
}

TreeNode* FoldMember(TreeNode* node) {
  auto* member = As<MemberNode>(node);
  TreeNode* base = member->right;
  if (!base)
    return node;
  if (base->kind == NK_INDEX || base->kind == NK_NV_INDEX) {
    auto* index = As<IndexNode>(base);
    TreeNode* object = index->left;
    TypeNode* type = TypeOf(base);
    if (IsIntConstant(index->right) && object &&
        (object->kind == NK_IDENTIFIER || object->kind == NK_PROPERTY_REF) &&
        HasAttribute(object, ATTR_ADDRESS) && type && type->kind == NK_STRUCT_TYPE) {
      // The constant index is added unscaled, so it is already in the unit of the member offset:
      // index 8 and member offset 2 give offset 10.
      member->memberOffset = static_cast<uint16_t>(member->memberOffset + ValueOf(index->right));
      member->right = object;
      member->directBase = 1;
    } else if (HasAttribute(object, ATTR_ADDRESS) && member->directBase &&
               object->kind == NK_MEMBER) {
      member->memberOffset =
          static_cast<uint16_t>(member->memberOffset + As<MemberNode>(object)->memberOffset);
      // The inner member's offset has just moved to the outer one; left in place it would be
      // counted twice.
      As<MemberNode>(object)->memberOffset = 0;
    }
    return node;
  }
  if (base->kind == NK_STATIC_ADDRESS && HasAttribute(base, ATTR_ADDRESS)) {
    return StaticObject(node);
  }
  return node;
}

TreeNode* FoldIndex(TreeNode* node) {
  auto* n = As<IndexNode>(node);
  TreeNode* index = n->right;
  TreeNode* object = n->left;
  if (!IsIntConstant(index) || !object)
    return node;
  // Two constant indexes in a row become one: the inner one is added to the outer one and the
  // inner node disappears.
  if ((object->kind == NK_INDEX || object->kind == NK_NV_INDEX) &&
      HasAttribute(As<IndexNode>(object)->left, ATTR_ADDRESS) &&
      IsIntConstant(As<IndexNode>(object)->right)) {
    // A signed byte constant may hold just its low 8 bits, so it is widened before the addition:
    // 0xFF of class VC_S8 counts as 0xFFFF, and 3 plus that wraps to 2.
    auto wide = [](TreeNode* c) {
      return ClassOf(c) == VC_S8 ? SignExtendByte(ValueOf(c)) : ValueOf(c);
    };
    auto* inner = As<IndexNode>(object);
    uint16_t sum = static_cast<uint16_t>(wide(index) + wide(inner->right));
    // The smallest class that holds the sum is chosen: below 0x100 an unsigned byte, from 0xFF80
    // up a negative signed byte, and a word in between. A sum of 0xFFFE is stored as 0xFE with
    // class VC_S8, which the widening above reads back as 0xFFFE.
    uint8_t c = sum < 0x100 ? VC_U8 : sum < 0xFF80 ? VC_U16 : VC_S8;
    ValueOf(index) = c == VC_S8 ? static_cast<uint16_t>(sum & 0xFF) : sum;
    SetClass(index, c);
    n->left = inner->left;
    // The object now belongs to the outer node; clearing the slot keeps it when the inner node and
    // its constant are freed.
    inner->left = nullptr;
    FreeTree(&object);
    // The new object may be another constant index or a member. Each round removes one index node,
    // so the recursion ends.
    return FoldIndex(node);
  }
  if (object->kind == NK_MEMBER && HasAttribute(object, ATTR_ADDRESS)) {
    auto* member = As<MemberNode>(object);
    member->memberOffset = static_cast<uint16_t>(member->memberOffset + ValueOf(index));
    // The member node now stands for the element itself and no longer for the address of the
    // array, so the flag must go before it takes the index node's place.
    ClearAddressFlag(object);
    n->left = nullptr;
    return Replace(object, node);
  }
  if ((object->kind == NK_IDENTIFIER || object->kind == NK_PROPERTY_REF ||
       object->kind == NK_STATIC_ADDRESS) &&
      HasAttribute(object, ATTR_ADDRESS)) {
    return StaticObject(node);
  }
  return node;
}

/// The sign test of a value compared with 0: the value's top bit.
TreeNode* SignTest(TreeNode* node) {
  // Yields a nonzero value exactly when the operand is negative, for \">=\" as well as for \"<\".
  // A caller that folds \">=\" must therefore invert the result itself.
  uint32_t op = As<BinaryNode>(node)->op;
  TreeNode* value = TakeOperand(node, true);
  // In a word the sign is in the high byte, so the low byte on top of the stack is dropped before
  // the mask 0x80 is applied.
  if (op == OP_GE + 2 || op == OP_LT + 2)
    value = Instruction(OP_DROP_TOS, value); // the high byte
  TreeNode* test = Instruction(OP_AND_IMM, value, 0x80);
  return ReplaceNode(test, node, kReplaceFreeOld);
}

bool ComparesWithZero(const TreeNode* node) {
  if (!node || node->kind != NK_BINARY)
    return false;
  // Checks the right operand alone: a comparison written with 0 on the left does not qualify,
  // since it is not a test of the sign bit.
  auto* n = static_cast<const BinaryNode*>(node);
  return IsIntConstant(n->right) && static_cast<const IntConstNode*>(n->right)->value == 0;
}

} // namespace

// Returns the exponent of a power of two that the value equals or misses by one, with the
// difference in delta. 8 gives 3 and 0, 7 gives 3 and -1, 9 gives 3 and +1. The smaller power
// wins, so 3 is 2 + 1 and not 4 - 1; 0 and 6 give 0.
int FindPowerOfTwo(uint16_t value, int* delta) {
  *delta = 0;
  for (int k = 1; k <= 15; ++k) {
    uint32_t p = kPowerOfTwoTable[k - 1];
    if (value == p)
      return k;
    if (value == p - 1) {
      *delta = -1;
      return k;
    }
    if (value == p + 1) {
      *delta = 1;
      return k;
    }
    // The table rises, so once an entry exceeds the value by more than one no later entry can
    // match.
    if (p > value)
      break;
  }
  return 0;
}

TreeNode* MakeClassConstant(uint16_t value, uint8_t valueClass) {
  // Classes up to VC_S8 become a signed byte, and a class not listed becomes an unsigned word. The
  // constant gets no position of its own; a caller that needs one copies it, as
  // FoldCompoundAssignment does.
  uint16_t flags = valueClass <= VC_S8    ? CS_SIGNED_BYTE
                   : valueClass == VC_U8  ? CS_UNSIGNED_BYTE
                   : valueClass == VC_S16 ? CS_SIGNED_WORD
                                          : CS_UNSIGNED_WORD;
  return MakeIntConstant(nullptr, flags, value);
}

// Exchanges the slots without touching the operator, so the caller must know that the operator
// commutes or that the new order is the one wanted. Pointers to the operand nodes stay valid
// afterwards.
void SwapOperands(TreeNode* node, TreeNode** left, TreeNode** right) {
  auto* n = As<TwoOperandNode>(node);
  TreeNode* l = n->left;
  n->left = n->right;
  n->right = l;
  if (left)
    *left = n->left;
  if (right)
    *right = n->right;
}

// Folds this one node and does not walk down into its operands. The node passed in may be freed,
// so the caller must go on with the returned pointer.
TreeNode* FoldExpression(TreeNode* node) {
  if (!node)
    return nullptr;
  switch (node->kind) {
  case NK_MEMBER:
    return FoldMember(node);
  case NK_INDEX:
  case NK_NV_INDEX:
    return FoldIndex(node);
  case NK_UNARY:
    return FoldUnary(node);
  case NK_BINARY:
    return FoldBinary(node);
  case NK_ASSIGN:
    return As<AssignNode>(node)->op != OP_ASSIGN ? FoldCompoundAssignment(node) : node;
  default:
    return node;
  }
}

TreeNode* FoldUnary(TreeNode* node) {
  auto* n = As<UnaryNode>(node);
  TreeNode* x = n->operand;
  uint32_t op = n->op;
  if (!x)
    return node;
  if (IsIntConstant(x)) {
    uint16_t c = ValueOf(x);
    uint16_t r;
    bool folded = true;
    switch (op) {
    case OP_NOT:
      r = static_cast<uint16_t>(~c & 0xFF);
      break;
    case OP_NOT16:
      r = static_cast<uint16_t>(~c);
      break;
    case OP_ABS:
      // The most negative value has no positive counterpart and stays as it is: 0x80 negated is
      // 0x80 again. 0xFB, which is -5, gives 5.
      r = c & 0x80 ? static_cast<uint16_t>(-c & 0xFF) : c;
      break;
    case OP_ABS16:
      r = c & 0x8000 ? static_cast<uint16_t>(-c) : c;
      break;
    case OP_LOGNOT:
      // The byte forms look at the low byte alone, so 0x0100 counts as zero here while the 16-bit
      // forms below see it as nonzero.
      r = (c & 0xFF) == 0;
      break;
    case OP_LOGNOT16:
      r = c == 0;
      break;
    case OP_TRUTH:
      r = (c & 0xFF) != 0;
      break;
    case OP_TRUTH16:
      r = c != 0;
      break;
    case OP_NEG:
      r = static_cast<uint16_t>(-c & 0xFF);
      break;
    case OP_NEG16:
      r = static_cast<uint16_t>(-c);
      break;
    default:
      folded = false;
      r = 0;
      break;
    }
    if (folded)
      return ReplaceByConstant(node, r);
  }
  if (op == OP_LOGNOT || op == OP_TRUTH) {
    // The range check and the table index need OP_LOGNOT, OP_LOGNOT16, OP_TRUTH and OP_TRUTH16 to
    // be consecutive codes in that order.
    if (x->kind == NK_UNARY && As<UnaryNode>(x)->op >= OP_LOGNOT &&
        As<UnaryNode>(x)->op <= OP_TRUTH16) {
      uint32_t inner = As<UnaryNode>(x)->op;
      // A not over a not, or a truth value over either, is one instruction.
      static const uint32_t kOverLogNot[4] = {OP_TRUTH, OP_TRUTH16, OP_LOGNOT, OP_LOGNOT16};
      // A truth value over either operator changes nothing, so the inner operator stays. A not
      // flips it but keeps the inner width: a not over OP_LOGNOT16 becomes OP_TRUTH16, which still
      // tests both bytes.
      n->op = op == OP_TRUTH ? inner : kOverLogNot[inner - OP_LOGNOT];
      n->operand = Unwrap(x);
      return node;
    }
    bool inverted = false;
    n->operand = SimplifyTest(x, &inverted);
    // SimplifyTest may return an operand of opposite sense. For !(a == b) it returns a xor b with
    // inverted set, so the not becomes OP_TRUTH: true when the bytes differ.
    if (inverted)
      n->op = op == OP_LOGNOT ? OP_TRUTH : OP_LOGNOT;
    return node;
  }
  if ((op == OP_NEG && IsUnary(x, OP_NEG)) || (op == OP_NEG16 && IsUnary(x, OP_NEG16))) {
    // Unwrap frees x, so the outer node must let go of it first; otherwise Replace would free it
    // again.
    n->operand = nullptr;
    return Replace(Unwrap(x), node);
  }
  if ((op == OP_NEG && IsBinary(x, OP_SUB)) || (op == OP_NEG16 && IsBinary(x, OP_SUB16))) {
    // -(a - b) is b - a, also with wrap-around. The swapped subtraction is folded again, because
    // its new right operand may be a constant or a negation.
    SwapOperands(x, nullptr, nullptr);
    n->operand = nullptr;
    return FoldExpression(Replace(x, node));
  }
  if (op == OP_DEREF) {
    if (IsUnary(x, OP_ADDRESS)) {
      TreeNode* object = As<UnaryNode>(x)->operand;
      // The pair cancels just when both sizes agree: a dereference of a converted pointer may read
      // another number of bytes than the object has.
      if (object && TypeSizeQuiet(TypeOf(node)) == TypeSizeQuiet(TypeOf(object))) {
        n->operand = nullptr;
        object = Unwrap(x);
        ClearAddressFlag(object);
        return Replace(object, node);
      }
    } else if (x->kind == NK_STATIC_ADDRESS && HasAttribute(x, ATTR_ADDRESS)) {
      // The node already names the location; without the address flag it stands for the object
      // there, so the dereference is not needed.
      ClearAddressFlag(x);
      n->operand = nullptr;
      return Replace(x, node);
    }
    return node;
  }
  if (op == OP_ADDRESS) {
    if (IsUnary(x, OP_DEREF) && As<UnaryNode>(x)->operand) {
      n->operand = nullptr;
      return Replace(Unwrap(x), node);
    }
    // The address of a member behind a constant base is itself constant: base 0 and member offset
    // 4 give 4.
    if (x->kind == NK_MEMBER && IsIntConstant(As<MemberNode>(x)->right)) {
      auto* member = As<MemberNode>(x);
      return ReplaceByConstant(
          node, static_cast<uint16_t>(ValueOf(member->right) + member->memberOffset));
    }
  }
  return node;
}

TreeNode* FoldBinary(TreeNode* node) {
  // The constant folds run first. They may return the same node with a new operator, such as
  // OP_ADD_U8_16 for OP_ADD16, so the switch below reads n->op afresh.
  TreeNode* folded = FoldConstantOperands(node);
  if (folded != node || folded->kind != NK_BINARY)
    return folded;
  auto* n = As<BinaryNode>(node);
  if (!n->left || !n->right)
    return node;
  auto strip = [](TreeNode*& operand) { operand = Unwrap(operand); };
  bool changed = false;
  switch (n->op) {
  case OP_ADD:
    // -a + b is first turned into b + -a, which the next test then makes b - a.
    if (IsUnary(n->left, OP_NEG)) {
      SwapOperands(node, nullptr, nullptr);
      changed = true;
    }
    if (IsUnary(n->right, OP_NEG)) {
      strip(n->right);
      n->op = OP_SUB;
      changed = true;
    }
    break;
  case OP_ADD16:
    if (IsUnary(n->left, OP_NEG16)) {
      SwapOperands(node, nullptr, nullptr);
      changed = true;
    }
    if (IsExtension(n->right)) {
      SwapOperands(node, nullptr, nullptr);
      changed = true;
    } else if (IsUnary(n->right, OP_NEG16)) {
      strip(n->right);
      n->op = OP_SUB16;
      changed = true;
    }
    if (!changed && IsExtension(n->left)) {
      // The kind of extension selects the mixed add, so it must be read before strip frees the
      // extension node.
      n->op = IsUnary(n->left, OP_SIGN_EXTEND) ? OP_ADD_S8_16 : OP_ADD_U8_16;
      strip(n->left);
      changed = true;
    }
    break;
  case OP_SUB:
    if (IsUnary(n->right, OP_NEG)) {
      strip(n->right);
      n->op = OP_ADD;
      // a - (-b) is now a + b and gets the folds of an addition. The negation is gone, so the
      // recursion ends.
      return FoldExpression(node);
    }
    break;
  case OP_SUB16:
    if (IsUnary(n->right, OP_NEG16)) {
      strip(n->right);
      n->op = OP_ADD16;
      return FoldExpression(node);
    }
    break;
  case OP_MUL16:
    if (IsExtension(n->right)) {
      SwapOperands(node, nullptr, nullptr);
      changed = true;
    }
    if (IsExtension(n->left)) {
      bool sign = IsUnary(n->left, OP_SIGN_EXTEND);
      // Two bytes extended alike need just the byte-by-byte product. When one is signed and the
      // other unsigned, the right one keeps its extension and is multiplied as a word.
      if (IsUnary(n->right, As<UnaryNode>(n->left)->op)) {
        n->op = sign ? OP_MUL_S8_S8 : OP_MUL_U8_U8;
        strip(n->right);
      } else {
        n->op = sign ? OP_MUL_16_S8 : OP_MUL_16_U8;
      }
      strip(n->left);
      changed = true;
    }
    break;
  default:
    break;
  }
  // After a rewrite above the operands have fixed places, so the swap is skipped; otherwise a
  // commutative operator gets its automatic variable on the right, to be pushed last.
  if (!changed && n->op < OP_ZERO_EXTEND && IsCommutative(n->op) && IsAutoVariable(n->left) &&
      !IsAutoVariable(n->right))
    SwapOperands(node, nullptr, nullptr);
  return node;
}

namespace {

/// FoldConstantOperands of an operator with at least one constant operand.
[[gnu::noinline]] TreeNode* FoldWithConstant(TreeNode* node, bool leftConstant,
                                             bool rightConstant) {
  auto* n = As<BinaryNode>(node);
  uint32_t op = n->op;
  // OP_MAKE_LONG is kept out of Evaluate. With two constants it leaves through the equality test
  // below, so from there on exactly one operand is constant.
  if (leftConstant && rightConstant && op != OP_MAKE_LONG) {
    uint16_t result;
    if (!Evaluate(op, ValueOf(n->left), ValueOf(n->right), node, &result)) {
      ReportTrap(129);
      return node;
    }
    return ReplaceByConstant(node, result);
  }
  if (leftConstant == rightConstant)
    return node;
  TreeNode* x = leftConstant ? n->right : n->left;
  TreeNode* constant = leftConstant ? n->left : n->right;
  uint16_t k = ValueOf(constant);
  SourcePosition at = node->position;
  // Detaches the operand that is not constant. It has to run before Replace frees the node, which
  // holds here because the replacement is built as an argument; the constant stays behind and is
  // freed with the node.
  auto take = [&] { return TakeOperand(node, !leftConstant); };
  auto becomes = [&](TreeNode* replacement) { return Replace(replacement, node); };
  auto unary = [&](uint32_t unaryOp) { return becomes(Instruction(unaryOp, take())); };

  // A constant offset from a literal or a static address moves into it.
  bool offsetForm =
      (op >= OP_ADD_U8_16 && op <= OP_ADD16) || ((op == OP_SUB || op == OP_SUB16) && rightConstant);
  if (offsetForm &&
      (x->kind == NK_STRING || (x->kind == NK_STATIC_ADDRESS && HasAttribute(x, ATTR_ADDRESS)))) {
    // A subtraction adds the negated constant: an offset of 10 minus 3 becomes 7. A constant minus
    // an address is excluded by offsetForm, as it is not an offset from that address.
    int16_t delta = static_cast<int16_t>(op == OP_SUB || op == OP_SUB16 ? -k : k);
    int16_t& offset =
        x->kind == NK_STRING ? As<StringLiteralNode>(x)->offset : As<StaticAddressNode>(x)->offset;
    offset = static_cast<int16_t>(offset + delta);
    return becomes(take());
  }

  if (k == 0) {
    switch (op) {
    case OP_ADD:
    case OP_ADD16:
    case OP_OR:
    case OP_OR16:
    case OP_XOR:
    case OP_XOR16:
      return becomes(take());
    case OP_SUB:
    case OP_SUB16:
      // x - 0 is x, while 0 - x is the negation of x.
      return rightConstant ? becomes(take()) : unary(op == OP_SUB ? OP_NEG : OP_NEG16);
    case OP_EQUAL:
      return unary(OP_LOGNOT);
    case OP_EQUAL16:
      // An address compared with 0 is reclassed as an unsigned word, so that the 16-bit not tests
      // it as a plain number.
      if (ClassOf(x) == VC_ADDRESS)
        SetClass(x, VC_U16);
      return unary(OP_LOGNOT16);
    case OP_DIV:
    case OP_DIV + 1:
    case OP_DIV + 2:
    case OP_DIV + 3:
    case OP_MOD:
    case OP_MOD + 1:
    case OP_MOD + 2:
    case OP_MOD + 3:
      // x / 0 and x % 0 are errors, whereas 0 / x and 0 % x are simply 0. Both give the constant
      // 0.
      if (rightConstant)
        ReportError(34, &x->position);
      return ReplaceByConstant(node, 0);
    case OP_AND:
    case OP_AND16:
    case OP_MUL:
    case OP_MUL16:
      return ReplaceByConstant(node, 0);
    case OP_GE + 1:
    case OP_GE + 3:
      // An unsigned x >= 0 always holds, hence the warning and the constant 1. With the 0 on the
      // left, 0 >= x holds just for x = 0, which is a not.
      if (rightConstant) {
        Warn248(node);
        return ReplaceByConstant(node, 1);
      }
      return unary(op == OP_GE + 1 ? OP_LOGNOT : OP_LOGNOT16);
    case OP_LT + 1:
    case OP_LT + 3:
      // An unsigned x < 0 cannot hold; 0 < x means that x is nonzero.
      if (rightConstant) {
        Warn248(node);
        return ReplaceByConstant(node, 0);
      }
      return unary(op == OP_LT + 1 ? OP_TRUTH : OP_TRUTH16);
    case OP_SHRA:
    case OP_SHRA16:
    case OP_SHL:
    case OP_SHL16:
    case OP_SHR:
    case OP_SHR16:
      // A shift by 0 leaves x, and a 0 shifted by x stays 0.
      return rightConstant ? becomes(take()) : ReplaceByConstant(node, 0);
    default:
      break;
    }
  }
  if (k == 1) {
    switch (op) {
    case OP_ADD:
      return unary(OP_INC8);
    case OP_ADD16:
      return unary(OP_INC16);
    case OP_SUB:
    case OP_SUB16:
      if (rightConstant)
        return unary(op == OP_SUB ? OP_DEC8 : OP_DEC16);
      break;
    case OP_EQUAL16: {
      TreeNode* value = take();
      if (ClassOf(value) == VC_ADDRESS)
        SetClass(value, VC_U16);
      // x == 1 exactly when x - 1 is 0, so the comparison becomes a decrement and a zero test.
      return becomes(MakeUnaryExpr(
          OP_LOGNOT, &at, MakeBinaryExpr(OP_SUB, value, MakeIntConstant(&at, CS_SMALLEST, 1))));
    }
    case OP_MUL:
    case OP_MUL16:
      return becomes(take());
    case OP_DIV:
    case OP_DIV + 1:
    case OP_DIV + 2:
    case OP_DIV + 3:
      if (rightConstant)
        return becomes(take());
      break;
    // For an unsigned byte, 1 >= x means x is 0 or 1, which is when x shifted right by one is 0.
    // The \"<\" below is the opposite test.
    case OP_GE + 1:
      if (leftConstant)
        return becomes(Instruction(OP_LOGNOT, Instruction(OP_SHR1, take())));
      break;
    case OP_LT + 1:
      if (leftConstant)
        return becomes(Instruction(OP_TRUTH, Instruction(OP_SHR1, take())));
      break;
    case OP_MOD:
    case OP_MOD + 1:
    case OP_MOD + 2:
    case OP_MOD + 3:
      if (rightConstant)
        return ReplaceByConstant(node, 0);
      break;
    default:
      break;
    }
  }
  if (k == 2 && rightConstant && (op == OP_GE + 1 || op == OP_LT + 1))
    return becomes(
        Instruction(op == OP_GE + 1 ? OP_TRUTH : OP_LOGNOT, Instruction(OP_SHR1, take())));
  if (k == 0xFFFF && op == OP_EQUAL16) {
    TreeNode* value = take();
    if (ClassOf(value) == VC_ADDRESS)
      SetClass(value, VC_U16);
    // x == 0xFFFF exactly when x + 1 wraps to 0, which replaces the word comparison by an
    // increment and a zero test.
    return becomes(MakeUnaryExpr(
        OP_LOGNOT, &at, MakeBinaryExpr(OP_ADD, value, MakeIntConstant(&at, CS_SMALLEST, 1))));
  }

  int power;
  int delta;
  switch (op) {
  case OP_ADD:
    return becomes(Instruction(OP_ADD_IMM, take(), static_cast<uint8_t>(k)));
  case OP_AND:
    return becomes(Instruction(OP_AND_IMM, take(), static_cast<uint8_t>(k)));
  case OP_OR:
    return becomes(Instruction(OP_OR_IMM, take(), static_cast<uint8_t>(k)));
  case OP_XOR:
    return becomes(Instruction(OP_XOR_IMM, take(), static_cast<uint8_t>(k)));
  case OP_SUB:
    // Subtracting K adds its byte complement: x - 5 becomes x + 251, the same modulo 256. A
    // constant on the left cannot be turned round this way.
    if (rightConstant)
      return becomes(Instruction(OP_ADD_IMM, take(), static_cast<uint8_t>(-k)));
    break;
  case OP_ADD16:
    // From 256 to 65407 the constant fits neither an unsigned nor a sign-extended byte, so the
    // word addition stays.
    if (IsExtension(x) || (k >= 256 && k <= kSignedByteLow))
      break;
    // 200 goes in as an unsigned byte; 0xFFFE, which is -2, goes in as the byte 0xFE to be
    // sign-extended. The byte operand belongs on the left, hence the swap.
    n->op = k < 256 ? OP_ADD_U8_16 : OP_ADD_S8_16;
    if (rightConstant)
      SwapOperands(node, nullptr, nullptr);
    ValueOf(constant) &= 0xFF;
    SetClass(constant, VC_U8);
    return node;
  case OP_SUB16:
    // x - K becomes x plus the sign-extended byte -K. 128 is the limit: it gives 0x80, which is
    // -128, while -129 would not fit a byte.
    if (rightConstant && k <= 128) {
      SwapOperands(node, nullptr, nullptr);
      ValueOf(constant) = static_cast<uint16_t>(-k & 0xFF);
      SetClass(constant, VC_U8);
      n->op = OP_ADD_S8_16;
      return node;
    }
    break;
  case OP_EQUAL:
    if (IsUnary(x, OP_AND_IMM))
      return FoldMaskedEquality(node, leftConstant, k, As<UnaryNode>(x)->immediate);
    break;
  case OP_EQUAL16:
    if (IsExtension(x)) {
      bool sign = IsUnary(x, OP_SIGN_EXTEND);
      // An extended byte can equal K just when K is in the range of the extension. A sign-extended
      // byte against 200 never matches and folds to 0; against 0xFFF0 the bare byte is compared
      // with 0xF0.
      bool fits = sign ? k < 128 || k > kSignedByteLow : k < 256;
      if (!fits) {
        Warn248(node);
        return ReplaceByConstant(node, 0);
      }
      TreeNode* byte = Unwrap(take());
      return becomes(
          MakeBinaryExpr(OP_EQUAL, byte,
                         MakeIntConstant(&at, sign ? CS_SIGNED_BYTE : CS_UNSIGNED_BYTE, k & 0xFF)));
    }
    if (IsBinary(x, OP_AND16)) {
      auto* masked = As<BinaryNode>(x);
      // The mask may be on either side of the and; when neither side is constant the comparison
      // stays as it is.
      TreeNode* mask = IsIntConstant(masked->right) ? masked->right : masked->left;
      if (IsIntConstant(mask))
        return FoldMaskedEquality(node, leftConstant, k, ValueOf(mask));
    }
    break;
  case OP_MUL: {
    bool done;
    // The operand is detached before the product is built around it. When no shift form exists it
    // comes back unchanged and must return to its own slot, or the node would be left without it.
    TreeNode* value = take();
    TreeNode* product = MultiplyByShifts(value, k, &done);
    if (done)
      return becomes(product);
    (leftConstant ? n->right : n->left) = value;
    break;
  }
  case OP_MUL16:
    if (IsExactPower(k, &power)) {
      // The constant turns into the shift count, which belongs on the right: 8 * x becomes x
      // shifted left by 3.
      if (leftConstant)
        SwapOperands(node, nullptr, nullptr);
      ValueOf(constant) = static_cast<uint16_t>(power);
      SetClass(constant, VC_U8);
      n->op = OP_SHL16;
      return node;
    } else {
      // Selects the narrowest product that reads K correctly from one byte; 0 means that there is
      // none and the word product stays.
      uint32_t form = 0;
      if (k < 256)
        form = OP_MUL_16_U8;
      else if (k > kSignedByteLow)
        form = OP_MUL_16_S8;
      if (IsUnary(x, OP_ZERO_EXTEND)) {
        // Both bytes unsigned: the byte-by-byte product.
        form = form == OP_MUL_16_U8 ? uint32_t{OP_MUL_U8_U8} : 0;
      } else if (IsUnary(x, OP_SIGN_EXTEND)) {
        // A byte from 128 to 255 would be read as negative by the signed product, 200 as -56, so
        // this pairing keeps the word form.
        bool unsignedAbove127 = form == OP_MUL_16_U8 && k > 127;
        form = form && !unsignedAbove127 ? uint32_t{OP_MUL_S8_S8} : 0;
      }
      if (!form)
        break;
      if (rightConstant)
        SwapOperands(node, nullptr, nullptr);
      ValueOf(constant) &= 0xFF;
      SetClass(constant, VC_U8);
      // The byte products take both operands as bytes, so the extension over x goes. By now x is
      // on the right in either case.
      if (form == OP_MUL_U8_U8 || form == OP_MUL_S8_S8)
        n->right = Unwrap(n->right);
      n->op = form;
      return node;
    }
  case OP_DIV + 1:
    // Division by 2 to 128 is one shift instruction: 8 selects the code for 3. This holds for the
    // unsigned variant alone.
    if (rightConstant && IsExactPower(k, &power) && power <= 7)
      return unary(OP_SHR1 - 1 + power);
    break;
  case OP_DIV + 3:
    if (rightConstant && IsExactPower(k, &power)) {
      // The divisor is overwritten by its exponent, so x / 16 becomes x shifted right by 4 in the
      // same node.
      ValueOf(constant) = static_cast<uint16_t>(power);
      SetClass(constant, VC_U8);
      n->op = OP_SHR16;
      return node;
    }
    break;
  case OP_GE:
  case OP_LT:
    // 127 >= x holds for a signed byte, and so does x >= 128, since 0x80 reads as -128. The \"<\"
    // forms of both are therefore 0.
    if ((leftConstant && k == 127) || (rightConstant && k == 128)) {
      Warn248(node);
      return ReplaceByConstant(node, op == OP_GE ? 1 : 0);
    }
    break;
  case OP_GE + 1:
  case OP_LT + 1: {
    bool ge = op == OP_GE + 1;
    if (leftConstant && k == 255) {
      Warn248(node);
      return ReplaceByConstant(node, ge ? 1 : 0);
    }
    power = FindPowerOfTwo(k, &delta);
    // FindPowerOfTwo reports 3 as 2 + 1, but the test for 3 >= x needs it as 4 - 1.
    if (k == 3) {
      power = 2;
      delta = -1;
    }
    if (!power)
      break;
    // For a power of two, x >= 8 exactly when one of the bits from 8 up is set: the mask is -8 as
    // a byte, 0xF8.
    if (rightConstant && delta == 0)
      return becomes(Instruction(ge ? OP_TRUTH : OP_LOGNOT,
                                 Instruction(OP_AND_IMM, take(), static_cast<uint8_t>(-k))));
    // One below a power of two, 7 >= x exactly when no bit above the low three is set; the mask ~7
    // is 0xF8 again, with the sense turned round.
    if (leftConstant && delta == -1)
      return becomes(Instruction(ge ? OP_LOGNOT : OP_TRUTH,
                                 Instruction(OP_AND_IMM, take(), static_cast<uint8_t>(~k))));
    break;
  }
  case OP_GE + 2:
  case OP_LT + 2: {
    bool ge = op == OP_GE + 2;
    if ((leftConstant && k == 0x7FFF) || (rightConstant && k == 0x8000)) {
      Warn248(node);
      return ReplaceByConstant(node, ge ? 1 : 0);
    }
    if (!IsExtension(x))
      break;
    bool sign = IsUnary(x, OP_SIGN_EXTEND);
    int outcome = ExtendedRangeOutcome(sign, rightConstant, SignedWord(k));
    if (outcome) {
      Warn248(node);
      // Outcome 2 means \">=\" holds, so \">=\" becomes 1 and \"<\" becomes 0; outcome 1 gives the
      // reverse.
      return ReplaceByConstant(node, (outcome == 2) == ge ? 1 : 0);
    }
    if (!sign)
      break;
    // The rest compares the byte itself, as a signed byte.
    TreeNode* byte = Unwrap(take());
    TreeNode* narrow = MakeIntConstant(&at, CS_SIGNED_BYTE, k & 0xFF);
    // Two below the signed word code is the signed byte code of the same comparison. The operands
    // keep their sides, because the comparison is not symmetric.
    uint32_t generic = op - 2;
    return becomes(leftConstant ? MakeBinaryExpr(generic, narrow, byte)
                                : MakeBinaryExpr(generic, byte, narrow));
  }
  case OP_GE + 3:
  case OP_LT + 3: {
    bool ge = op == OP_GE + 3;
    if (leftConstant && k == 0xFFFF) {
      Warn248(node);
      return ReplaceByConstant(node, ge ? 1 : 0);
    }
    if (!IsUnary(x, OP_ZERO_EXTEND))
      break;
    // x lies in 0..255. x >= K is decided from K = 256 up, but K >= x is already decided at 255,
    // so the limit depends on the side.
    bool fits = rightConstant ? k < 256 : k < 255;
    if (!fits) {
      Warn248(node);
      // For x >= 300 both flags are true, which gives 0; for 300 >= x and for x < 300 they differ,
      // which gives 1.
      return ReplaceByConstant(node, rightConstant != ge ? 1 : 0);
    }
    TreeNode* byte = Unwrap(take());
    TreeNode* narrow = MakeIntConstant(&at, CS_UNSIGNED_BYTE, k);
    uint32_t generic = op - 3; // the signed byte code: typing picks the unsigned form
    return becomes(leftConstant ? MakeBinaryExpr(generic, narrow, byte)
                                : MakeBinaryExpr(generic, byte, narrow));
  }
  case OP_MOD + 1:
    // The remainder by a power of two is the low bits: x % 8 becomes x & 7.
    if (rightConstant && IsExactPower(k, &power) && power <= 7)
      return becomes(Instruction(OP_AND_IMM, take(), static_cast<uint8_t>(k - 1)));
    break;
  case OP_MOD + 3:
    if (rightConstant && IsExactPower(k, &power)) {
      // The constant turns from divisor into mask in place, 4096 into 4095, and is classed as a
      // word because the mask may need more than a byte.
      ValueOf(constant) = static_cast<uint16_t>(k - 1);
      SetClass(constant, VC_U16);
      n->op = OP_AND16;
      return node;
    }
    break;
  case OP_SHRA:
    // K is 1 to 3 here, since a shift by 0 has already been removed above; larger counts keep the
    // general instruction.
    if (rightConstant && k < 4)
      return unary(OP_SHRA1 - 1 + k);
    break;
  case OP_SHL:
  case OP_SHR:
    // A shift by 8 or more moves every bit out of the byte, so the result is 0; counts of 1 to 7
    // have their own instructions.
    if (rightConstant)
      return k < 8 ? unary((op == OP_SHL ? OP_SHL1 : OP_SHR1) - 1 + k) : ReplaceByConstant(node, 0);
    break;
  case OP_SHL16:
  case OP_SHR16:
    if (rightConstant && k > 15)
      return ReplaceByConstant(node, 0);
    break;
  default:
    break;
  }
  return node;
}

} // namespace

TreeNode* FoldConstantOperands(TreeNode* node) {
  auto* n = As<BinaryNode>(node);
  bool leftConstant = IsIntConstant(n->left), rightConstant = IsIntConstant(n->right);
  // Nearly half the operators have no constant operand: they leave before the folds' frame is
  // set up.
  if (!leftConstant && !rightConstant)
    return node;
  return FoldWithConstant(node, leftConstant, rightConstant);
}

// Rewrites \"target op= value\" so that the node stays an assignment with a cheaper operator, or
// gives way to the target or to an increment or decrement of it. The caller must use the returned
// node.
TreeNode* FoldCompoundAssignment(TreeNode* node) {
  auto* n = As<AssignNode>(node);
  TreeNode* target = n->left;
  if (!target || !n->right)
    return node;
  uint32_t op = n->op;
  // Turns the node into a plain assignment of 0 in the target's class. The position is copied
  // because MakeClassConstant leaves it out.
  auto assignZero = [&] {
    FreeTree(&n->right);
    n->right = MakeClassConstant(0, ClassOf(target));
    CopyPosition(n->right, node);
    n->op = OP_ASSIGN;
    return node;
  };
  // Moves the value into the instruction itself: the right operand is released and just the low
  // byte is kept, so this is for byte values and for forms whose count is in the opcode.
  auto immediate = [&](uint32_t form, uint16_t value) {
    FreeTree(&n->right);
    n->op = form;
    n->immediate = static_cast<uint8_t>(value);
    return node;
  };
  // The operation changes nothing, so the target alone replaces the assignment: x += 0 and x *= 1
  // are x.
  auto targetOnly = [&] {
    n->left = nullptr;
    return Replace(target, node);
  };
  auto incDec = [&](uint32_t form) {
    n->left = nullptr;
    // The word form of an increment or decrement has the code after the byte form; classes above
    // VC_U8 take it.
    TreeNode* step = Instruction(ClassOf(target) > VC_U8 ? form + 1 : form, target);
    return Replace(step, node);
  };
  auto strip = [&] { n->right = Unwrap(n->right); };
  if (!IsIntConstant(n->right)) {
    TreeNode* value = n->right;
    bool rewritten = false;
    // x += -y becomes x -= y, and x -= -y becomes x += y.
    if ((op == OP_ADD || op == OP_SUB) && IsUnary(value, OP_NEG)) {
      strip();
      n->op = op == OP_ADD ? OP_SUB : OP_ADD;
    } else if (op == OP_ADD16 && IsExtension(value)) {
      n->op = IsUnary(value, OP_SIGN_EXTEND) ? OP_ADD_S8_16 : OP_ADD_U8_16;
      strip();
      // Marks that the operand is now narrower than the target: the operator extends the byte
      // itself, as the extension node has been removed.
      n->mixedWidth = 1;
      rewritten = true;
    }
    // Reads n->right again and not value, because a strip above frees the node that value points
    // to. The flag keeps an addition that has already got its mixed form from being rewritten a
    // second time.
    if (!rewritten && (op == OP_ADD16 || op == OP_SUB16) && IsUnary(n->right, OP_NEG16)) {
      strip();
      n->op = op == OP_ADD16 ? OP_SUB16 : OP_ADD16;
    } else if (op == OP_MUL16 && IsExtension(value)) {
      n->op = IsUnary(value, OP_SIGN_EXTEND) ? OP_MUL_16_S8 : OP_MUL_16_U8;
      strip();
      n->mixedWidth = 1;
    }
    return node;
  }
  TreeNode* constant = n->right;
  uint16_t k = ValueOf(constant);
  int power;
  if (k == 1) {
    switch (op) {
    case OP_ADD:
    case OP_ADD16:
      return incDec(OP_PRE_INC);
    case OP_SUB:
    case OP_SUB16:
      return incDec(OP_PRE_DEC);
    case OP_MUL:
    case OP_MUL16:
    case OP_DIV:
    case OP_DIV + 1:
    case OP_DIV + 2:
    case OP_DIV + 3:
      return targetOnly();
    case OP_MOD:
    case OP_MOD + 1:
    case OP_MOD + 2:
    case OP_MOD + 3:
      // A remainder by 1 is 0 whatever the target holds.
      return assignZero();
    default:
      break;
    }
  }
  if (k == 0) {
    switch (op) {
    case OP_ADD:
    case OP_ADD16:
    case OP_OR:
    case OP_OR16:
    case OP_SUB:
    case OP_SUB16:
    case OP_XOR:
    case OP_XOR16:
    case OP_SHRA:
    case OP_SHRA16:
    case OP_SHL:
    case OP_SHL16:
    case OP_SHR:
    case OP_SHR16:
      return targetOnly();
    case OP_DIV:
    case OP_DIV + 1:
    case OP_DIV + 2:
    case OP_DIV + 3:
    case OP_MOD:
    case OP_MOD + 1:
    case OP_MOD + 2:
    case OP_MOD + 3:
      // A zero divisor is reported, and the assignment goes on as target = 0 so that the tree
      // stays usable.
      ReportError(34, &target->position);
      return assignZero();
    case OP_AND:
    case OP_AND16:
    case OP_MUL:
    case OP_MUL16:
      return assignZero();
    default:
      break;
    }
  }
  switch (op) {
  case OP_ADD:
    return immediate(OP_ADD_IMM, k);
  case OP_AND:
    return immediate(OP_AND_IMM, k);
  case OP_OR:
    return immediate(OP_OR_IMM, k);
  case OP_XOR:
    return immediate(OP_XOR_IMM, k);
  case OP_SUB:
    // x -= 3 adds the byte 253, the same modulo 256.
    return immediate(OP_ADD_IMM, static_cast<uint16_t>(-k));
  case OP_ADD16:
    // 200 is added as an unsigned byte and 0xFFFF, which is -1, as the sign-extended byte 0xFF;
    // values in between keep the word form.
    if (k < 256 || k > kSignedByteLow) {
      n->op = k < 256 ? OP_ADD_U8_16 : OP_ADD_S8_16;
      n->mixedWidth = 1;
      ValueOf(constant) &= 0xFF;
      SetClass(constant, VC_U8);
    }
    return node;
  case OP_SUB16:
    // Up to 128 the negated constant fits a signed byte: x -= 128 adds 0x80, which is -128.
    if (k <= 128) {
      n->op = OP_ADD_S8_16;
      n->mixedWidth = 1;
      ValueOf(constant) = static_cast<uint16_t>(-k & 0xFF);
      SetClass(constant, VC_U8);
    }
    return node;
  case OP_MUL: {
    bool six = k == 6;
    int delta;
    // The same factors as in MultiplyByShifts: powers of two from 2 to 128, their neighbours, and
    // 6 by way of 3.
    power = FindPowerOfTwo(six ? 3 : k, &delta);
    if (power < 1 || power > 7)
      return node;
    FreeTree(&n->right);
    if (delta == 0) {
      // For an exact power the shift is the assignment's operator and carries its own count, so no
      // right operand is needed.
      n->op = OP_SHL1 - 1 + power;
      return node;
    }
    // The target's value is pushed, the copy shifted, and the assignment's operator joins the two:
    // x *= 7 is 8x - x, and x *= 5 is 4x + x.
    n->left = Instruction(OP_SHL1 - 1 + power, Instruction(OP_PUSH_TOS, target));
    n->op = delta > 0 ? OP_ADD : OP_SUB;
    if (six) {
      // For 6 the joining step moves below the assignment, giving 2x + x, and the final doubling
      // becomes the assignment's own operator.
      n->left = Instruction(n->op, n->left);
      n->op = OP_SHL1;
    }
    return node;
  }
  case OP_MUL16:
    if (IsExactPower(k, &power)) {
      n->op = OP_SHL16;
      // x *= 16 becomes a left shift of x by 4, with the factor overwritten by the count.
      ValueOf(constant) = static_cast<uint16_t>(power);
      SetClass(constant, VC_U8);
    } else if (k < 256 || k > kSignedByteLow) {
      n->op = k < 256 ? OP_MUL_16_U8 : OP_MUL_16_S8;
      n->mixedWidth = 1;
      ValueOf(constant) &= 0xFF;
      SetClass(constant, VC_U8);
    }
    return node;
  case OP_DIV + 1:
    // x /= 8 on an unsigned byte is one shift by 3; the count is in the opcode, so the immediate
    // is 0.
    if (IsExactPower(k, &power) && power <= 7)
      return immediate(OP_SHR1 - 1 + power, 0);
    return node;
  case OP_DIV + 3:
    if (IsExactPower(k, &power)) {
      n->op = OP_SHR16;
      ValueOf(constant) = static_cast<uint16_t>(power);
      SetClass(constant, VC_U8);
    }
    return node;
  case OP_MOD + 1:
    if (IsExactPower(k, &power) && power <= 7)
      return immediate(OP_AND_IMM, static_cast<uint16_t>(k - 1));
    return node;
  case OP_MOD + 3:
    if (IsExactPower(k, &power)) {
      n->op = OP_AND16;
      // x %= 256 becomes x &= 255; the mask is classed as a word to match the 16-bit and.
      ValueOf(constant) = static_cast<uint16_t>(k - 1);
      SetClass(constant, VC_U16);
    }
    return node;
  case OP_SHL:
  case OP_SHR:
    if (k < 8)
      return immediate((op == OP_SHL ? OP_SHL1 : OP_SHR1) - 1 + k, 0);
    return assignZero();
  case OP_SHL16:
  case OP_SHR16:
    return k > 15 ? assignZero() : node;
  default:
    // A signed division stays a division: shifts would round a negative dividend down, where
    // the division truncates towards zero.
    return node;
  }
}

// Reduces a value that is just tested for zero. With inverted given, the result may have the
// opposite sense and the caller must flip its test; with null the sense must hold, so fewer forms
// are rewritten.
TreeNode* SimplifyTest(TreeNode* x, bool* inverted) {
  if (!x)
    return nullptr;
  if (inverted) {
    bool sense = false;
    // Each not flips the sense and a truth value leaves it, so a chain such as !!x ends as x with
    // the sense unchanged.
    while (IsUnary(x, OP_LOGNOT) || IsUnary(x, OP_TRUTH)) {
      if (IsUnary(x, OP_LOGNOT))
        sense = !sense;
      x = Unwrap(x);
    }
    if (IsBinary(x, OP_EQUAL)) {
      As<BinaryNode>(x)->op = OP_XOR; // zero when equal
      // Folded again because a constant operand now allows the immediate form: x == 5 becomes x
      // xor 5, which is 0 for x = 5.
      x = FoldBinary(x);
      sense = !sense;
    } else if (ComparesWithZero(x) && (IsBinary(x, OP_GE) || IsBinary(x, OP_GE + 2) ||
                                       IsBinary(x, OP_LT) || IsBinary(x, OP_LT + 2))) {
      // Read before SignTest, which frees the comparison. Its result is nonzero for a negative
      // value, so \">=\" has to flip the sense.
      bool greaterOrEqual = IsBinary(x, OP_GE) || IsBinary(x, OP_GE + 2);
      x = SignTest(x);
      if (greaterOrEqual)
        sense = !sense;
    } else if (IsUnary(x, OP_LOGNOT16) || IsUnary(x, OP_TRUTH16)) {
      if (IsUnary(x, OP_LOGNOT16))
        sense = !sense;
      As<UnaryNode>(x)->op = OP_OR; // the two bytes or-ed together
    }
    *inverted = sense;
  } else if (IsUnary(x, OP_LOGNOT) && IsBinary(As<UnaryNode>(x)->operand, OP_EQUAL)) {
    // !(a == b) is true when the two differ, which is when a xor b is nonzero, so no flip is
    // needed here.
    x = Unwrap(x);
    As<BinaryNode>(x)->op = OP_XOR;
    x = FoldBinary(x);
  } else if (IsUnary(x, OP_TRUTH)) {
    // The test for nonzero does the work of the truth operator, so that operator can go.
    x = Unwrap(x);
  } else if (IsUnary(x, OP_TRUTH16)) {
    As<UnaryNode>(x)->op = OP_OR;
  } else if (ComparesWithZero(x) && (IsBinary(x, OP_LT) || IsBinary(x, OP_LT + 2))) {
    // Just the \"<\" forms are taken here, since the sign bit test is true for negative values and
    // \">=\" would need the flip that a null inverted rules out.
    x = SignTest(x);
  }
  // The class tells later steps that the value counts as zero or nonzero and need not be exactly 0
  // or 1; nodes that are not expressions are left alone.
  if (IsExprKind(x->kind))
    SetClass(x, VC_TRUTH);
  return x;
}
