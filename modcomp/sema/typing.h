// Operand typing: the value classes of types, the value-class conversions, and the typing of
// calls, assignments, unary, binary and index operations, with decay and static addresses.
#pragma once
#include <stdint.h>

#include "modcomp/sema/tree.h"
#include "modcomp/sema/types.h"

/// Generic operator codes of the expression tree. The 8-bit signed instruction stands for its
/// family; typing moves it to the unsigned or 16-bit variant. Codes from 225 exist only in the
/// tree.
enum OperatorCode : uint32_t {
  OP_MAKE_LONG = 0, // the two-byte join of make_long
  OP_ASSIGN = 2,    // plain assignment
  OP_PUSH_TOS = 39, // duplicate the top of stack
  OP_SWAP_BYTES = 73,
  OP_DROP_TOS = 76,  // discard of a byte; on a 16-bit value it leaves the high byte
  OP_DROP_NEXT = 77, // drop the high byte
  OP_INC8 = 93,
  OP_INC16 = 94,
  OP_ADD_IMM = 95,
  OP_ADD_U8_16 = 96,
  OP_ADD_S8_16 = 97,
  OP_ADD = 98,
  OP_ADD16 = 99,
  OP_AND_IMM = 101,
  OP_AND = 102,
  OP_AND16 = 103,
  OP_NOT = 104, // bitwise complement
  OP_NOT16 = 105,
  OP_OR_IMM = 106,
  OP_OR = 107,
  OP_OR16 = 108,
  OP_DEC8 = 109,
  OP_DEC16 = 110,
  OP_SUB = 111,
  OP_SUB16 = 112,
  OP_XOR_IMM = 115,
  OP_XOR = 116,
  OP_XOR16 = 117,
  OP_SHRA1 = 120, // 120-122: arithmetic shift right by 1 to 3
  OP_SHL1 = 123,  // 123-129: shift left by 1 to 7
  OP_SHR1 = 130,  // 130-136: logical shift right by 1 to 7
  OP_ABS = 140,
  OP_ABS16 = 141,
  OP_EQUAL = 142,
  OP_EQUAL16 = 143,
  OP_MUL = 144,
  OP_MUL16 = 145,
  OP_MUL_16_U8 = 146,
  OP_MUL_16_S8 = 147,
  OP_MUL_U8_U8 = 148,
  OP_MUL_S8_S8 = 149,
  OP_DIV = 150, // 150-153: signed 8, unsigned 8, signed 16, unsigned 16; so the next five
  OP_GE = 154,
  OP_LT = 158,
  OP_MAX = 162,
  OP_MIN = 166,
  OP_MOD = 170,
  OP_LOGNOT = 174,
  OP_LOGNOT16 = 175,
  OP_TRUTH = 176, // nonzero gives 1
  OP_TRUTH16 = 177,
  OP_NEG = 178,
  OP_NEG16 = 179,
  OP_SHRA = 180,
  OP_SHRA16 = 181,
  OP_SHL = 182,
  OP_SHL16 = 183,
  OP_SHR = 184,
  OP_SHR16 = 185,
  OP_SIGN_EXTEND = 190,
  OP_PUSH_NONBIND_TAG = 216, // push the number of bindable tags plus the immediate
  OP_PUSH_ALL_NVS = 224,     // push the code that stands for every network variable
  OP_ZERO_EXTEND = 225,      // tree only, like the rest
  OP_DROP16 = 226,           // discard of a 16-bit value
  OP_LE = 227,               // "<=": swapped into ">="
  OP_GT = 228,               // ">": swapped into "<"
  OP_NE = 229,               // "!=": the logical not of "=="
  OP_INC_UNUSED = 230,       // 230-233: increment and decrement whose value is unused
  OP_DEC_UNUSED = 232,
  OP_PRE_INC = 234,
  OP_PRE_DEC = 236,
  OP_POST_INC = 238,
  OP_POST_DEC = 240,
  OP_DEREF = 242,
  OP_ADDRESS = 243,
  OP_LOGOR = 244,
  OP_LOGAND = 245
};

/// True for the increment and decrement codes 230 to 241.
inline bool IsIncDec(uint32_t op) {
  return op >= OP_INC_UNUSED && op <= OP_POST_DEC + 1;
}

/// True for an integer constant; error 187 at anything else; false for null.
bool RequireConstant(TreeNode* expression);
/// The lvalue check of assignments, increments and decrements (errors 188-190).
bool CheckAssignable(TreeNode* target);
/// Types a call (kind 20): its result and its arguments against the parameters.
void TypeCallArguments(TreeNode* call);
/// Converts the value of an assignment (kind 14); false after an error.
bool TypeAssignment(TreeNode* assignment);
/// Types and folds a binary node (kind 12, or a compound assignment); the node to continue with.
TreeNode* TypeBinaryOperator(TreeNode* node);
/// Types and folds a unary node (kind 18).
TreeNode* TypeUnaryOperator(TreeNode* node);
/// Types and folds an index node (kinds 21 and 22).
TreeNode* TypeIndexOperator(TreeNode* node);
/// The expression as a truth value (class 1); error 210 for one without a value.
TreeNode* ToTruthValue(TreeNode* expression);
/// The value class of a basic type's flags without void, float, double and quad: long gives 16
/// bits, int, short or char 8 bits, and unsigned their unsigned class.
constexpr uint8_t BasicWordsClass(uint16_t flags) {
  bool isUnsigned = flags & BT_UNSIGNED;
  if (flags & BT_LONG)
    return isUnsigned ? VC_U16 : VC_S16;
  if (flags & (BT_INT | BT_SHORT | BT_CHAR))
    return isUnsigned ? VC_U8 : VC_S8;
  return VC_NO_ARITH;
}
/// BasicWordsClass by the five words it reads (flag bits 1 to 5), so that a basic type's class
/// is one load rather than a chain of tests.
constexpr uint16_t kClassWordsShift = 1;
constexpr uint16_t kClassWordsMask = (BT_INT | BT_SHORT | BT_LONG | BT_CHAR | BT_UNSIGNED) >> 1;
struct ClassOfWordsTable {
  uint8_t classes[kClassWordsMask + 1];
};
constexpr ClassOfWordsTable MakeClassOfWordsTable() {
  ClassOfWordsTable table{};
  for (uint16_t i = 0; i <= kClassWordsMask; ++i)
    table.classes[i] = BasicWordsClass(static_cast<uint16_t>(i << kClassWordsShift));
  return table;
}
inline constexpr ClassOfWordsTable kClassOfWords = MakeClassOfWordsTable();
static_assert(kClassWordsMask << kClassWordsShift ==
                  (BT_INT | BT_SHORT | BT_LONG | BT_CHAR | BT_UNSIGNED),
              "the words the class depends on are flag bits 1 to 5");

/// The value class of a type; inline, as every identifier, call and conversion asks it. Most
/// types asked are basic: they are tested before the switch over the other kinds.
inline uint8_t GetValueClass(TypeNode* type) {
  if (!type)
    return VC_NO_ARITH;
  if (type->kind == NK_BASIC_TYPE) [[likely]] {
    uint16_t flags = static_cast<BasicTypeNode*>(type)->flags;
    if (flags & (BT_VOID | BT_FLOAT | BT_DOUBLE | BT_QUAD))
      return VC_NO_ARITH;
    return kClassOfWords.classes[(flags >> kClassWordsShift) & kClassWordsMask];
  }
  switch (type->kind) {
  case NK_ENUM_TYPE:
    return VC_S8;
  case NK_POINTER_TYPE:
  case NK_ARRAY_TYPE:
  case NK_FUNCTION_TYPE:
    return VC_ADDRESS;
  case NK_NV_SPEC:
    return GetValueClass(static_cast<NvSpecNode*>(type)->valueType);
  default:
    return VC_NO_ARITH;
  }
}
/// The 16-bit value with its high byte set when bit 7 is.
uint16_t SignExtendByte(uint16_t value);
/// ConvertValueClass of an expression of another arithmetic class than the one it is given.
TreeNode* ConvertOtherClass(TreeNode* expression, uint8_t valueClass, bool report);
bool HasSideEffect(const TreeNode* expression);
/// The expression as an address (class 6) of pointer type; errors 207, 209, 213.
TreeNode* DecayToPointer(TreeNode* expression);
/// A static address for a named object plus a constant offset, or the expression unchanged.
TreeNode* MakeStaticAddress(TreeNode* expression);
/// The expression prepared for use as a statement, or null when nothing of it is left.
TreeNode* DiscardValue(TreeNode* expression);
/// Warning 251 for an assignment used as a test.
TreeNode* WarnAssignmentInTest(TreeNode* expression);

// The three accessors below are inline: operand typing reads and sets classes and types many
// times per operator.
/// The value class of an expression node.
inline uint8_t ClassOf(const TreeNode* node) {
  return node && IsExprKind(node->kind) ? ValueClassOf(static_cast<const ExprNode*>(node))
                                        : VC_NONE;
}
/// Sets the value class bits of an expression node.
inline void SetClass(TreeNode* node, uint8_t valueClass) {
  ExprNode* e = static_cast<ExprNode*>(node);
  e->attribute = static_cast<uint16_t>((e->attribute & ~ATTR_CLASS_MASK) | valueClass);
}
/// The type of an expression node, or null.
inline TypeNode* TypeOf(const TreeNode* node) {
  return node && IsExprKind(node->kind) ? static_cast<const ExprNode*>(node)->type : nullptr;
}
/// Replaces the expression's type reference by one to `type`.
void SetType(TreeNode* node, TypeNode* type);
/// The expression converted to the value class; `report` gives the truncation messages 211/212.
/// About half the calls find the class there already (or no arithmetic class): that test is
/// inline, so that they cost no call and no register frame.
inline TreeNode* ConvertValueClass(TreeNode* expression, uint8_t valueClass, bool report) {
  if (!expression)
    return nullptr;
  uint8_t present = ClassOf(expression);
  if (present >= VC_UNTYPED || present == valueClass) {
    // Nothing to convert: a value already of the class keeps its type (a pointer stays one).
    SetClass(expression, valueClass);
    return expression;
  }
  return ConvertOtherClass(expression, valueClass, report);
}
