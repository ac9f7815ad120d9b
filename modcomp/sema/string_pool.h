// String literals and the pool that keeps one copy of each distinct text, sharing a literal's
// bytes with the longer literals that end in it.
#pragma once
#include <stdint.h>

#include "modcomp/sema/tree.h"

/// One text of the pool, or a suffix entry inside the text of the entry that owns it.
struct StringPoolEntry {
  StringPoolEntry* next;     // the next pool entry, or the next shorter suffix
  StringPoolEntry* suffixes; // pool entries only: the suffix entries, longest first
  char* text;                // owned by a pool entry; a suffix points into its owner's
  uint16_t length;
  uint16_t sequence; // from 1, in the order entries are made
};

/// The pool of a compile.
struct StringPoolState {
  StringPoolEntry* first;
  uint16_t nextSequence;
};

/// Kind 4 with its own copy of the bytes.
StringLiteralNode* MakeStringLiteral(const SourcePosition* position, const char* bytes,
                                     uint16_t length);
/// The literal of the adjacent string tokens joined and pooled, typed as a pointer to const
/// unsigned char; error 481 for 65,000 bytes or more.
TreeNode* MakeStringExpression(StringLiteralNode* literal);
/// One zero-terminated text (memory layer) of all parts in source order; error 481 and null for
/// 65,000 bytes or more.
char* JoinStringParts(const StringLiteralNode* literal, uint16_t* length);
