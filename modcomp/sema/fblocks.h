// Functional blocks as the declarations write them: the block's declarator and profile name,
// its member lines, director and property list, and its external name, by text or from the
// language files of the type libraries.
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
/// "reference implements member": a member binding (kind 58) at the reference's position.
TreeNode* MakeFbMember(TreeNode* reference, uint16_t memberNameId);
/// "reference implementation_specific(number) name": the number must be from 1 to 4095 (error
/// 467); the expression is released.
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
