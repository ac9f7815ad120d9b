// The nodes the parser builds for declarations: specifier nodes, declarators with their derived
// types, enumerators, member and parameter declarations and function-definition heads.
#pragma once
#include <stdint.h>

#include "modcomp/sema/tree.h"

// ---- specifiers; each node takes the keyword's position

/// Warning 46 for "register", which stores no flag.
TypeNode* MakeStorageSpec(const SourcePosition* position, uint16_t storage);
TypeNode* MakeMemorySpec(const SourcePosition* position, uint16_t flags);
/// One basic-type flag, also "const" and "volatile"; error 48 for "float" and "double", warning
/// 47 for "volatile".
TypeNode* MakeBasicTypeSpec(const SourcePosition* position, uint16_t flag);
/// Kind 31, 35 or 36 with the body chain taken out of the list.
TypeNode* MakeTagType(uint32_t kind, const SourcePosition* position, uint16_t tagNameId,
                      ListNode* body);
/// The typedef or type-library name visible under the name; error 304 when there is none.
TypeNode* MakeTypedefNameSpec(const SourcePosition* position, uint16_t nameId);
TypeNode* MakeMsgTagSpec(const SourcePosition* position);
/// Timer kind 1 "mtimer" or 2 "stimer".
TypeNode* MakeTimerSpec(const SourcePosition* position, uint32_t timerKind, bool repeating);

// ---- declarators

DeclaratorNode* MakeDeclarator(const SourcePosition* position, uint16_t nameId);
AbstractDeclaratorNode* MakeAbstractDeclarator(const SourcePosition* position);
TreeNode* MakePointerDeclarator(TreeNode* declarator, uint16_t qualifiers);
/// With a size, the size must be an integer constant of at least 1 (errors 187, 49); the size
/// expression is released.
TreeNode* MakeArrayDeclarator(TreeNode* declarator, TreeNode* size);
TreeNode* MakeFunctionDeclarator(TreeNode* declarator, ListNode* parameters);
/// The declarator's chain becomes a bit field of the width; errors 50-52; the width expression
/// is released.
TreeNode* MakeBitField(TreeNode* declarator, TreeNode* width);
/// AttachType for a declarator that has a derived-type chain already, or is no plain declarator.
void AttachTypeToChain(TypeNode* type, TreeNode* declarator);
/// Stores the type at the end of the declarator's derived-type chain; takes over the reference.
/// A plain declarator without a chain of its own, the commonest, takes the type inline.
inline void AttachType(TypeNode* type, TreeNode* declarator) {
  if (declarator && declarator->kind == NK_DECLARATOR) {
    auto* d = static_cast<DeclaratorNode*>(declarator);
    if (!d->chain) {
      d->chain = type;
      return;
    }
  }
  AttachTypeToChain(type, declarator);
}
/// The parameter declarator with the specifiers' type attached; the specifiers are released.
TreeNode* MakeParameterDecl(TreeNode* declarator, ListNode* specifiers);
/// Kind 45 from the specifiers (not released); a default of -1 chooses by the scope.
ResolvedDeclaratorNode* MakeResolvedDeclarator(const SourcePosition* position, ListNode* specifiers,
                                               int defaultStorage);
/// Kind 46 (members) or 47 (old-style parameters) over the declarators; releases the lists.
TreeNode* MakeDeclarationList(uint32_t kind, ListNode* specifiers, ListNode* declarators,
                              int defaultStorage);
/// Kind 49; the declarator and the specifiers are released.
TreeNode* MakeFunctionHead(TreeNode* declarator, ListNode* specifiers);
/// A declaration of specifiers alone; the list is released.
void DeclareTagOnly(ListNode* specifiers, const SourcePosition* position);

// ---- enumerators

void ResetEnumCounter();
/// Declares the enumeration constant; errors 56, warning 57; the value expression is released.
TreeNode* MakeEnumerator(const SourcePosition* position, uint16_t nameId, TreeNode* value);
