// The declarator step of a declaration: a declarator with its resolved specifiers declared by the
// class its type selects.
#pragma once

#include "modcomp/sema/tree.h"

/// Declares the declarator (taken over) with the declaration's specifiers (not taken over): a
/// typedef, a function, a variable, or a network variable, property family, message tag or
/// timer by the innermost type. Names are declared with their type and storage word; the
/// checks of each class, initialisers and the network objects' own records come with their
/// passes.
void DeclareDeclarator(ResolvedDeclaratorNode* declaration, TreeNode* declarator);
