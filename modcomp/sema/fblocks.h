// Functional blocks: the block's declarator and profile name, its member lines, director and
// property list, its external name, by text or from the language files of the type libraries,
// and the declaration of the block against its profile.
//
// What a declared block leaves for the output writers:
// - gState.codegen.fbTable[i] for each FB index i below gState.codegen.fbCount: the block's
//   symbol (class 13); the elements of an FB array take consecutive indexes and share it.
//   symbol->type is the block's FbSpecNode, symbol->data.fblock.firstIndex its first index.
// - The FbSpecNode (sema/tree.h): profile key, scope and principal member; externalName or the
//   resource scope and index; director; propertyList (the fb_properties records);
//   memberBindings, one kind-58 binding per member line in source order, whose nvRef is a
//   kind-25 record naming the NV (target, nvSpec, indexExpr the constant index or null);
//   profileNvMembers, the profile's NV members with the implementation-specific ones at the
//   head, each with the nvIndex of the NV element that implements it (that of the block's
//   first element) or kMemberNotImplemented; profileCpMembers.
// - gState.codegen.fbMembers[v] for each NV index v: the FB index of the block element, the
//   member number, the user-level flag and the member name of what the element implements;
//   memberNumber 0 for an element that implements nothing.
#pragma once
#include <stdint.h>

#include "modcomp/sema/tree.h"
#include "modcomp/sema/typelib.h"

constexpr uint16_t kMaxExternalName = 16; // characters of an external name

/// The FbSpec of "} name [size]": a size must be a nonzero integer constant (errors 187, 49);
/// the expression is released.
TypeNode* MakeFbDeclarator(const SourcePosition* position, uint16_t nameId, TreeNode* size);
/// The profile named after "fblock".
TypeNode* SetFbProfileName(TypeNode* block, uint16_t profileNameId);
/// The fb_properties records, taken out of their list.
TypeNode* AttachFbProperties(TypeNode* block, TreeNode* list);
/// The member bindings, taken out of their list.
TypeNode* AttachFbMembers(TypeNode* block, TreeNode* list);
/// "director name;": the function of the name, of the director type (errors 307, 424, 425).
TypeNode* SetFbDirector(TypeNode* block, uint16_t nameId, const SourcePosition* position);
/// The NV named on a member line: a record (kind 25) of the name's visible entry, with the
/// constant index (error 187) when one is given; the index expression is released.
TreeNode* MakeFbMemberRef(const SourcePosition* position, uint16_t nameId, TreeNode* index);
/// "reference implements member": a member binding (kind 58) at the reference's position.
TreeNode* MakeFbMember(TreeNode* reference, uint16_t memberNameId);
/// The number of an implementation_specific line whose number was refused.
constexpr uint16_t kImplSpecificRefused = 0xFFFF;
/// "reference implementation_specific(number) name": the number must be from 1 to 4095 (error
/// 467, and the binding's number is kImplSpecificRefused); the expression is released.
TreeNode* MakeFbImplSpecific(TreeNode* reference, TreeNode* number, uint16_t memberNameId);
/// external_name("text"): at most 16 characters, not starting with a digit, none below 32 nor
/// 127, '[', ']', ',' or ';' (error 444); the literal is released.
TypeNode* SetExternalName(TypeNode* block, TreeNode* literal);
/// external_resource_name("text"): the text searched in the language files from scope 6 down
/// (errors 388, 480); the literal is released.
TypeNode* SetExternalResourceName(TypeNode* block, TreeNode* literal);
/// external_resource_name(scope : index) (error 423, warnings 504, 505, message 388); the
/// expressions are released.
TypeNode* SetExternalResourceIndex(TypeNode* block, TreeNode* scope, TreeNode* index);

/// Declares the block of the whole fblock declaration: its profile, its symbol and FB indexes,
/// its member lines against the profile, the mandatory members and the profile's CP members.
/// Reports its own errors; the block's FbSpec stays with the symbol.
void DeclareFunctionalBlock(TypeNode* block);
/// The FbSpec of a block symbol, or null.
FbSpecNode* FbSpecOf(const SymbolEntry* symbol);
