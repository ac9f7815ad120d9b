// The declarator step of a declaration: a declarator with its resolved specifiers declared by the
// class its type selects.
#pragma once

#include "modcomp/sema/tree.h"

/// Declares the declarator; both nodes are taken over. The declarations of variables,
/// functions, typedefs and network objects arrive with their passes; until then nothing is
/// declared.
void DeclareDeclarator(ResolvedDeclaratorNode* declaration, TreeNode* declarator);
