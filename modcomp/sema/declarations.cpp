// The declarator step of a declaration.
#include "modcomp/sema/declarations.h"

void DeclareDeclarator(ResolvedDeclaratorNode* declaration, TreeNode* declarator) {
  FreeTree(&declarator);
  FreeTreeT(&declaration);
}
