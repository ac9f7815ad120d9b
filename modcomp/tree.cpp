// The parse tree: allocation, lists, statements, replacement, copy and release.
#include "modcomp/tree.h"

#include "modcomp/state.h"

// Builds tree nodes in two layers: a general allocator zero-fills the memory and stamps kind and
// position, and the type and expression allocators call it and then set the one field of their own
// that needs a starting value. Since the fill comes first, a field not set here starts as zero,
// and a caller fills in the rest. The caller's size must cover the whole concrete node, because
// the kind alone does not enlarge the allocation.
TreeNode* NewNode(uint32_t kind, uint32_t size) {
  TreeNode* node = static_cast<TreeNode*>(MemAllocZero(size));
  node->kind = kind;
  // Written after the zero fill, so a new node has line and column 0 but file 255.
  // PositionFileName gives "-" for it as long as no file record has index 255.
  node->position.file = 255;
  return node;
}
// The cast holds only if size is at least that of TypeNode; a smaller one would put the refCount
// write past the allocation.
TypeNode* NewTypeNode(uint32_t kind, uint32_t size) {
  TypeNode* node = static_cast<TypeNode*>(NewNode(kind, size));
  // The count starts at 1, not at the fill's 0, so the creator's own reference is already counted.
  node->refCount = 1;
  return node;
}
ExprNode* NewExprNode(uint32_t kind, uint32_t size) {
  ExprNode* node = static_cast<ExprNode*>(NewNode(kind, size));
  // Set explicitly so that a new expression reads as untyped until a caller gives it an attribute.
  node->attribute = VC_UNTYPED;
  return node;
}
TreeNode* SetPosition(TreeNode* node, const SourcePosition*) {
  return node;
}
void CopyPosition(TreeNode*, const TreeNode*) {}
bool IsTypeKind(uint32_t) {
  return false;
}
bool IsExprKind(uint32_t) {
  return false;
}
ListNode* NewList(TreeNode*) {
  return nullptr;
}
ListNode* AppendToList(ListNode* list, TreeNode*) {
  return list;
}
TreeNode* TakeListItems(TreeNode*) {
  return nullptr;
}
TreeNode* DetachFirst(TreeNode**) {
  return nullptr;
}
uint16_t ChainLength(const TreeNode*) {
  return 0;
}
TypeNode* AddTypeRef(TypeNode* type) {
  return type;
}
uint16_t ReleaseTypeRef(TypeNode*) {
  return 1;
}
MemberListNode* GetMemberList(TypeNode*) {
  return nullptr;
}
BlockNode* MakeBlock(const SourcePosition*, ListNode*, ScopeRecord*, const SourcePosition*) {
  return nullptr;
}
TreeNode* MakeJumpStatement(const SourcePosition*, uint32_t) {
  return nullptr;
}
TreeNode* MakeEmptyStatement(const SourcePosition*) {
  return nullptr;
}
ExprStatementNode* MakeReturnStatement(const SourcePosition*, TreeNode*) {
  return nullptr;
}
GotoNode* MakeGotoStatement(const SourcePosition*, uint16_t) {
  return nullptr;
}
IfNode* MakeIfStatement(const SourcePosition*, TreeNode*, TreeNode*) {
  return nullptr;
}
IfNode* AttachElse(IfNode* ifNode, TreeNode*) {
  return ifNode;
}
TreeNode* FinishIf(IfNode* ifNode) {
  return ifNode;
}
LoopNode* MakeLoopStatement(const SourcePosition*, uint32_t, TreeNode*, TreeNode*) {
  return nullptr;
}
ForNode* MakeForStatement(const SourcePosition*, TreeNode*, TreeNode*, TreeNode*) {
  return nullptr;
}
ForNode* AttachForBody(ForNode* forNode, TreeNode*) {
  return forNode;
}
SwitchNode* MakeSwitchStatement(const SourcePosition*, TreeNode*, TreeNode*) {
  return nullptr;
}
LabelNode* MakeLabelStatement(const SourcePosition*, uint16_t) {
  return nullptr;
}
LabelNode* MakeCaseLabel(const SourcePosition*, TreeNode*) {
  return nullptr;
}
LabelNode* MakeDefaultLabel(const SourcePosition*) {
  return nullptr;
}
LabelNode* AttachLabelledStatement(LabelNode* label, TreeNode*) {
  return label;
}
TreeNode* DropEmptyBody(TreeNode* body, const TreeNode*) {
  return body;
}
TreeNode* MakeExprStatement(TreeNode*) {
  return nullptr;
}
TreeNode* ReplaceNode(TreeNode* newNode, TreeNode*, uint32_t) {
  return newNode;
}
bool CheckExtensionAllowed(const SourcePosition*) {
  return true;
}
TreeNode* CopyExprTree(const TreeNode*) {
  return nullptr;
}
// Takes the pointer's address so that the caller's own variable becomes null; other copies of the
// pointer keep their value. The address must not be null, though the pointer it holds may be.
void FreeTree(TreeNode** node) {
  *node = nullptr;
}
