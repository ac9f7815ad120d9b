// The "::" references of expressions: a configuration property of a network variable, a
// functional block or the device, the global index of a network variable, timer or block, the
// length of a network variable of changeable type, and the call of a block's director.
#pragma once
#include <stdint.h>

#include "modcomp/sema/tree.h"

/// "owner::name", or "::name" for a null owner: the owner's property record as an object (kind
/// 9), an element of it for an indexed array owner, or the configuration NV that implements
/// it (errors 203, 422, 449, and those of the property's name). The owner is taken over.
TreeNode* MakePropertyRef(TreeNode* owner, const SourcePosition* position, uint16_t nameId);
/// "owner::global_index": the NV index, timer number or FB index of the owner's name, plus its
/// index (errors 204, 427, 447).
TreeNode* MakeGlobalIndex(TreeNode* owner, const SourcePosition* position);
/// "owner::nv_len": the call of the length routine for the owner's NV index (errors 427, 491,
/// 492 once).
TreeNode* MakeNvLength(TreeNode* owner, const SourcePosition* position);
/// "owner::director(argument)": the call of the block's director with the FB index and the
/// argument (errors 204, 427, 428, 429, 447).
TreeNode* MakeDirectorCall(TreeNode* owner, const SourcePosition* position, ListNode* arguments);
