// Expressions: constants, identifiers, the operators, assignments, calls, indexing, member
// access, casts and sizeof, each built, typed and folded.
#pragma once
#include <stdint.h>

#include "modcomp/sema/string_pool.h"
#include "modcomp/sema/tree.h"

/// Expression state of a compile.
struct ExprState {
  StringPoolState strings; // the string-literal pool
  /// The name ids + 1 of the routines that test the events, by event kind from 100 and form
  /// (plain, other); 0 until an event of the form has found its routine (events.cpp).
  uint16_t eventRoutines[NK_EVENT_LAST - NK_EVENT_FIRST + 1][2];
};

/// Type-selection flags of integer constants (basic-type flags).
enum ConstantSelection : uint16_t {
  CS_SMALLEST = 0,       // the smallest type that holds the value
  CS_DECIMAL = 0x02,     // the lexer's flag for a decimal constant
  CS_LONG_SUFFIX = 0x08, // L
  CS_UNSIGNED_SUFFIX = 0x20,
  CS_SIGNED_BYTE = 0x44,
  CS_UNSIGNED_BYTE = 0x24,
  CS_SIGNED_WORD = 0x48,
  CS_UNSIGNED_WORD = 0x28
};

/// Kind 2 of the type the flags select; error 305 for a value above 0xFFFF.
TreeNode* MakeIntConstant(const SourcePosition* position, uint16_t flags, uint32_t value);
TreeNode* MakeIdentifierExpr(const SourcePosition* position, uint16_t nameId, bool allowHidden);
TreeNode* MakeBinaryExpr(uint32_t op, TreeNode* left, TreeNode* right);
TreeNode* MakeUnaryExpr(uint32_t op, const SourcePosition* position, TreeNode* operand);
TreeNode* MakeConditional(TreeNode* test, TreeNode* thenValue, TreeNode* elseValue);
TreeNode* MakeComma(TreeNode* left, TreeNode* right);
TreeNode* MakeAssignment(uint32_t op, TreeNode* target, TreeNode* value);
/// Kind 20 with the argument chain taken out of the list.
TreeNode* MakeCall(TreeNode* callee, ListNode* arguments);
TreeNode* MakeIndex(TreeNode* object, TreeNode* index);
/// `dot` is true for ".", false for "->".
TreeNode* MakeMemberAccess(const SourcePosition* position, TreeNode* base, bool dot,
                           uint16_t memberNameId, const SourcePosition* memberPosition);
/// The operand converted to the type name's type (kind 44, released).
TreeNode* MakeCast(TreeNode* typeName, TreeNode* operand);
TreeNode* MakeSizeofExpr(const SourcePosition* position, TreeNode* operand);
/// The size of the type name (kind 44, released) or of a type (one reference, taken over).
TreeNode* MakeSizeofType(const SourcePosition* position, TreeNode* typeName);
/// A call of a routine named by the compiler: hidden names allowed; takes over the chain.
TreeNode* MakeNamedCall(const SourcePosition* position, const char* name, TreeNode* arguments);
/// MakeNamedCall for a routine whose name id the caller has already looked up.
TreeNode* MakeCallOfName(const SourcePosition* position, uint16_t nameId, TreeNode* arguments);
TreeNode* MakeInlineInstruction(uint32_t code, const SourcePosition* position, uint32_t immediate,
                                uint8_t valueClass);
/// An integer constant, a string literal, a bank index or a static address of an object.
bool IsLinkTimeConstant(const TreeNode* expression);
