// Message tags and timers: their bind information, numbers and table slots, and the timers'
// start in the initialisation code.
#pragma once
#include <stdint.h>

#include "modcomp/sema/tree.h"

constexpr uint8_t kMaxTimers = 15;

/// Completes a message tag whose name was declared (class 5): its bind information, whether it
/// is bindable, its number and its slot. The declarator stays the caller's.
void DeclareMessageTag(SymbolEntry* tag, const DeclaratorNode* declarator, TypeNode* type,
                       uint16_t storage);
/// Completes a timer whose name was declared (class 7): its code and number; an initial value
/// (taken from the declarator) starts it in the initialisation code.
void DeclareTimer(SymbolEntry* timer, DeclaratorNode* declarator, TypeNode* type, uint16_t storage);

/// The tag's bind information (an empty one when its declaration gave none).
const BindInfoNode* TagBindInfo(const SymbolEntry* tag);
/// True for a tag declared non-bindable.
bool IsNonBindableTag(const SymbolEntry* tag);
/// The tag's number within its kind, from 0.
uint16_t TagNumber(const SymbolEntry* tag);
/// The timer's number, 0 to 14.
uint16_t TimerNumber(const SymbolEntry* timer);
