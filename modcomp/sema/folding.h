// Constant folding: integer operations on constants with the language's 8- and 16-bit
// semantics, identities and strength reductions to the stack machine's instructions,
// comparisons whose outcome is fixed, constant offsets folded into static addresses.
#pragma once
#include <stdint.h>

#include "modcomp/sema/tree.h"

/// 2 to the powers 1 to 15, ascending.
extern const uint16_t kPowerOfTwoTable[15];

/// The entry for every new expression node; the node to continue with. Null in, null out.
TreeNode* FoldExpression(TreeNode* node);
TreeNode* FoldUnary(TreeNode* node);
TreeNode* FoldBinary(TreeNode* node);
TreeNode* FoldConstantOperands(TreeNode* node);
TreeNode* FoldCompoundAssignment(TreeNode* node);
/// Strips logical-not and compare-with-zero layers from a branch condition; with `inverted`
/// set it tells whether the branch sense must be inverted. The result has value class 1.
TreeNode* SimplifyTest(TreeNode* expression, bool* inverted);
/// k when the value is 2^k, 2^k - 1 (delta -1) or 2^k + 1 (delta +1) for k from 1 to 15, tested
/// in that order for each k until 2^k exceeds the value; else 0.
int FindPowerOfTwo(uint16_t value, int* delta);
/// A new integer constant of the value class's type, without position.
TreeNode* MakeClassConstant(uint16_t value, uint8_t valueClass);
/// Exchanges the binary node's operands and hands out the new ones.
void SwapOperands(TreeNode* node, TreeNode** left, TreeNode** right);
