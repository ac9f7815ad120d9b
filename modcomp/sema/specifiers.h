// The specifier step of a declaration: a list of declaration specifiers combined into one type,
// a storage word and a memory word; tags bound and structures laid out; parameter lists.
#pragma once
#include <stdint.h>

#include "modcomp/sema/tree.h"

/// Contexts of the specifier step: which default storage a declaration gets and which storage
/// words it may have.
enum SpecifierContext : uint16_t {
  CTX_MEMBER = 0,          // structure members and prototype parameters: no storage words
  CTX_FUNCTION = 4,        // declarations inside a function: default "auto"
  CTX_OLD_PARAMETER = 256, // old-style parameter declarations
  CTX_FILE = 0x4000        // file-scope declarations and function-definition heads
};

/// The type of the specifier list (one reference for the caller, null when it has none), with
/// the storage and memory words; errors 142-147 and 145 at the specifiers. The list stays the
/// caller's.
TypeNode* TypeFromSpecifiers(ListNode* specifiers, const SourcePosition* position, uint16_t context,
                             uint16_t* storage, uint16_t* memory);
/// The storage word with `added` joined in, or `word` after error 142; warning 143 for a word
/// given twice.
uint16_t CheckStorageWords(const SourcePosition* position, uint16_t context, uint16_t word,
                           uint16_t added);
/// The type words with `added` joined in, or `words` after error 145 (then `refused` is set);
/// error 144 for "quad", warning 146 for a word given twice.
uint16_t CheckTypeWords(const SourcePosition* position, uint16_t words, uint16_t added,
                        bool* refused);
/// Binds an enumeration type to its tag, declaring the tag when needed.
void DeclareEnumTag(TagTypeNode* type, const SourcePosition* position);
/// Lays out a structure or union and binds it to its tag, declaring the tag when needed.
void DeclareStructTag(TagTypeNode* type, const SourcePosition* position);
/// The member list of the member declarations (kind 46 chain, released), or null after an
/// error or without a named member; errors 163-166 and 215.
MemberListNode* LayoutStruct(TreeNode* declarations, bool isUnion);
/// 1 when the parameters are a prototype, 0 for an identifier list; errors 179 and 180; array
/// and function parameters become pointers.
uint32_t CheckParameterList(TreeNode* parameters);
/// The pointer an array or function parameter stands for, else the type itself; consumes the
/// reference it is given.
TypeNode* AdjustParameterType(TypeNode* type);
