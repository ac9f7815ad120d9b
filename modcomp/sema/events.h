// When clauses and their events: the event nodes with their operands checked, the usage records
// of the node's tables, and the conversion of each event into a call of its firmware test.
#pragma once
#include <stdint.h>

#include "modcomp/sema/tree.h"

/// A when clause (98 with priority, 99) of the event; the clause flag is the preempt value, or
/// 1 for an event on an NV array or range.
WhenNode* MakeWhenClause(uint32_t kind, uint32_t preempt, const SourcePosition* position,
                         TreeNode* event);
/// flush_completes, online, wink, offline and reset; converted.
TreeNode* MakeSimpleEvent(uint32_t kind, const SourcePosition* position);
/// msg_arrives, msg_completes, msg_fails, msg_succeeds and resp_arrives with their operand
/// (taken over, or null); converted.
TreeNode* MakeMsgEvent(uint32_t kind, const SourcePosition* position, TreeNode* operand);
/// The NV update events: `first` alone, `first[index]` or `first .. second`; kNoName for an
/// absent name. Converted.
TreeNode* MakeNvEvent(uint32_t kind, const SourcePosition* position, uint16_t first,
                      TreeNode* index, uint16_t second);
/// timer_expires of the timer, or of any with kNoName; converted.
TreeNode* MakeTimerEvent(const SourcePosition* position, uint16_t timerNameId);
/// io_changes (101) or io_update_occurs (104) of the object; io_update_occurs is converted,
/// io_changes is left for a "by" or "to" to follow.
TreeNode* MakeIoEvent(uint32_t kind, const SourcePosition* position, uint16_t objectNameId);
/// io_changes with "by" (102) or "to" (103) and the value (taken over); converted.
TreeNode* MakeIoChangesCompare(TreeNode* event, uint32_t kind, TreeNode* value);
/// The event as a call of its test routine: the event node itself, typed as the call, or the
/// call in its place; reset stays an event.
TreeNode* ConvertEvent(TreeNode* event);
/// Error 240 at an event that may not stand inside an expression.
void CheckEventUse(TreeNode* expression);
/// The routine that tests events of the kind: its plain form, or (`other`) the form with an
/// operand or on an NV array; null where the kind has none.
const char* EventRoutineName(uint32_t kind, bool other);
