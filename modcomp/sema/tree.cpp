// The parse tree: allocation, lists and chains, type references, the statement constructors,
// node replacement, the deep copy of expressions and the release of whole trees.
#include "modcomp/sema/tree.h"

#include <stdio.h>
#include <string.h>

#include "modcomp/sema/typing.h"
#include "modcomp/state.h"

namespace {

// An unchecked cast: the caller must have settled the node's kind first, since with the wrong kind
// the fields of another record would be read or written.
template <typename T> T* As(TreeNode* node) {
  return static_cast<T*>(node);
}
template <typename T> const T* As(const TreeNode* node) {
  return static_cast<const T*>(node);
}

// Frees the record alone. Whatever the node owns must have been released before, by
// ReleaseChildren or by the short path in ReleaseOwned.
void FreeNode(TreeNode* node) {
  MemFreeT(&node);
}

// Kept out of line because ReleaseTypeNode is inlined wherever a type is released, and a function
// block losing its last reference is the rare case there.
[[gnu::noinline]] void ReleaseBlockLists(FbSpecNode* fb) {
  FreeTree(&fb->memberBindings);
  FreeTree(&fb->profileNvMembers);
  FreeTree(&fb->profileCpMembers);
}

/// Drops a type node's reference; a block's bindings and profile lists go with its last
/// reference, not with any earlier owner's: the block's symbol still reads them.
[[gnu::always_inline]] inline void ReleaseTypeNode(TypeNode* type) {
  // The kind is read after the count has dropped, so a type record has to outlive its last
  // reference. Nothing in the release code here frees a type node itself.
  if (ReleaseTypeRef(type) == 0 && type->kind == NK_FB_SPEC) [[unlikely]]
    ReleaseBlockLists(As<FbSpecNode>(type));
}

/// FreeTree of an owned type reference. A type stands alone nearly always, and then only its
/// count changes; a type with a chain behind it, or a node that is no type, takes the walk.
/// Inline: every expression node released owns a type.
[[gnu::always_inline]] inline void ReleaseType(TypeNode** type) {
  TypeNode* t = *type;
  if (!t)
    return;
  // FreeTreeT gets the field itself for the walk; the short path below clears the field by hand
  // before it drops the reference.
  if (t->next || !IsTypeKind(t->kind)) {
    FreeTreeT(type);
    return;
  }
  *type = nullptr;
  ReleaseTypeNode(t);
}

// A plain range test, so the event kinds must stay numbered without a gap or a foreign kind
// between the first and the last.
bool IsEventKind(uint32_t kind) {
  return kind >= NK_EVENT_FIRST && kind <= NK_EVENT_LAST;
}

/// The record size of the kinds that CopyExprTree copies; 0 for the kinds it cannot copy.
uint32_t CopyableSize(uint32_t kind) {
  // CopyOne allocates and copies exactly this many bytes, so each size must match the record the
  // kind is built with. A kind added here also needs its owned pointers duplicated in CopyOne;
  // otherwise original and copy would both release the same child.
  switch (kind) {
  case NK_LIST:
    return sizeof(ListNode);
  case NK_INT_CONSTANT:
    return sizeof(IntConstNode);
  case NK_STRING:
    return sizeof(StringLiteralNode);
  case NK_STATIC_ADDRESS:
    return sizeof(StaticAddressNode);
  case NK_IDENTIFIER:
    return sizeof(IdentifierNode);
  case NK_PROPERTY_REF:
    return sizeof(PropertyRefNode);
  case NK_MSG_FIELD:
    return sizeof(MsgFieldNode);
  case NK_CONDITIONAL:
    return sizeof(ConditionalNode);
  case NK_BINARY:
  case NK_COMMA:
    return sizeof(BinaryNode);
  case NK_ASSIGN_DISCARDED:
  case NK_ASSIGN:
  case NK_STRUCT_ASSIGN:
  case NK_STRUCT_ASSIGN_DISCARDED:
    return sizeof(AssignNode);
  case NK_UNARY:
    return sizeof(UnaryNode);
  case NK_MEMBER:
    return sizeof(MemberNode);
  case NK_CALL:
    return sizeof(CallNode);
  case NK_INDEX:
  case NK_NV_INDEX:
    return sizeof(IndexNode);
  case NK_BIT_FIELD:
    return sizeof(BitFieldNode);
  case NK_INLINE:
    return sizeof(InlineNode);
  case NK_INIT_DATA:
    return sizeof(InitDataNode);
  default:
    // A reset event yields 0 like the unknown kinds, and so ends in trap 132 when CopyOne meets
    // it.
    return IsEventKind(kind) && kind != NK_EVENT_RESET ? sizeof(EventNode) : 0;
  }
}

// Null for an empty chain, which is what the tail of an empty list must be.
TreeNode* LastOf(TreeNode* chain) {
  while (chain && chain->next)
    chain = chain->next;
  return chain;
}

/// The last node of a chain that is there, adding its nodes to *count in the same walk.
TreeNode* LastCounted(TreeNode* chain, uint16_t* count) {
  // The count starts at 1 because the loop stops on the last node without counting it. With *count
  // at 2 and a chain of three nodes, n ends at 3 and *count becomes 5. The chain must not be null,
  // and the sum wraps at 65536.
  uint16_t n = 1;
  for (; chain->next; chain = chain->next)
    ++n;
  *count = static_cast<uint16_t>(*count + n);
  return chain;
}

/// Copies one node (not its next chain) with its operand children.
TreeNode* CopyOne(const TreeNode* node) {
  // The record is copied bytewise first, then each owned pointer in it is replaced by a copy of
  // what it points to. CopyOne and CopyExprTree call each other: this one handles a node, the
  // other a chain.
  uint32_t size = CopyableSize(node->kind);
  if (!size) {
    printf("TRAP 132 - %u\n", node->kind);
    ReportTrap(132);
    // If ReportTrap returns, null tells CopyExprTree to leave this node out of the copied chain.
    return nullptr;
  }
  TreeNode* copy = static_cast<TreeNode*>(MemAlloc(size));
  // From here until the cases below have run, the copy's pointers still lead to the original's
  // children. That is why each case can read the child from the copy and store the new one in the
  // same field.
  memcpy(copy, node, size);
  // Without this the copy would stay linked to the original's siblings, and freeing it would free
  // them too.
  copy->next = nullptr;
  switch (node->kind) {
  case NK_LIST: {
    ListNode* list = As<ListNode>(copy);
    list->head = CopyExprTree(list->head);
    // Tail and count are worked out again, because the copied chain can be shorter than the
    // original: of three items with one that cannot be copied, two remain and the count is 2.
    list->tail = LastOf(list->head);
    list->count = ChainLength(list->head);
    return copy;
  }
  case NK_INIT_DATA: {
    InitDataNode* data = As<InitDataNode>(copy);
    // Only the data bytes are duplicated. The item chain and the offset table stay with the
    // original, so the copy starts with none and its release cannot free them a second time.
    data->itemHead = data->itemTail = nullptr;
    data->itemCount = 0;
    data->itemOffsets = nullptr;
    data->itemCapacity = 0;
    if (data->data) {
      // At least one byte is requested, as in MakeInitData, so data of length 0 still has a block
      // of its own.
      uint8_t* bytes = static_cast<uint8_t*>(MemAlloc(data->dataLength ? data->dataLength : 1));
      memcpy(bytes, As<InitDataNode>(node)->data, data->dataLength);
      data->data = bytes;
    }
    return copy;
  }
  case NK_STRING: {
    StringLiteralNode* s = As<StringLiteralNode>(copy);
    // The length governs, not a terminator, so the text may contain zero bytes. An empty string
    // gets a null text instead of the original's pointer, which the release of the copy would
    // otherwise free.
    if (s->length && s->text) {
      char* text = static_cast<char*>(MemAlloc(s->length));
      memcpy(text, s->text, s->length);
      s->text = text;
    } else {
      s->text = nullptr;
    }
    // Each part copies the next one through this same case, so a string of several parts is
    // duplicated to its end.
    s->nextPart = static_cast<StringLiteralNode*>(CopyExprTree(s->nextPart));
    break;
  }
  case NK_MSG_FIELD:
    As<MsgFieldNode>(copy)->index = CopyExprTree(As<MsgFieldNode>(copy)->index);
    break;
  case NK_CONDITIONAL: {
    ConditionalNode* c = As<ConditionalNode>(copy);
    c->test = CopyExprTree(c->test);
    c->thenValue = CopyExprTree(c->thenValue);
    c->elseValue = CopyExprTree(c->elseValue);
    break;
  }
  case NK_UNARY:
    As<UnaryNode>(copy)->operand = CopyExprTree(As<UnaryNode>(copy)->operand);
    break;
  case NK_BIT_FIELD:
    As<BitFieldNode>(copy)->member = CopyExprTree(As<BitFieldNode>(copy)->member);
    break;
  default:
    break;
  }
  // These tests go by number: every kind inside the two ranges must keep its operands where
  // TwoOperandNode has left and right. Renumbering a kind into or out of them changes what is
  // copied.
  if ((node->kind >= NK_BINARY && node->kind <= NK_COMMA) ||
      (node->kind >= NK_MEMBER && node->kind <= NK_NV_INDEX) || IsEventKind(node->kind)) {
    TwoOperandNode* two = As<TwoOperandNode>(copy);
    two->left = CopyExprTree(two->left);
    two->right = CopyExprTree(two->right);
  }
  if (node->kind == NK_NV_INDEX)
    As<IndexNode>(copy)->unscaledIndex = CopyExprTree(As<IndexNode>(copy)->unscaledIndex);
  // The compared value of an io_changes event is owned by the event, so the copy needs its own.
  if (node->kind >= NK_EVENT_IO_CHANGES && node->kind <= NK_EVENT_IO_UPDATE)
    As<EventNode>(copy)->io.compared = CopyExprTree(As<EventNode>(copy)->io.compared);
  // The type node itself is shared between original and copy. The extra reference balances the one
  // that releasing the copy will drop.
  AddTypeRef(As<ExprNode>(copy)->type);
  return copy;
}

/// FreeTree of a field that a node owns. Most operands are such leaves standing alone, and one
/// is released here, as the walk would release it, without the walk's call.
[[gnu::always_inline]] inline void ReleaseOwned(TreeNode** field) {
  TreeNode* node = *field;
  if (!node)
    return;
  uint8_t flags = NodeKindFlags(node->kind);
  // The short path below looks at neither KIND_BUILT nor KIND_TYPE, so a kind flagged as a leaf
  // must be one that ReleaseChildren would allow to be freed. A type flagged as a leaf would be
  // freed while others still refer to it.
  if (node->next || !(flags & KIND_LEAF)) {
    FreeTreeChain(field);
    return;
  }
  *field = nullptr;
  if (flags & KIND_EXPR)
    ReleaseType(&As<ExprNode>(node)->type);
  FreeNode(node);
}

/// Releases what one node owns besides its next chain; false when the node itself must stay.
// Inline in the chain walk, so that a tree costs one call per owned chain, not two per node.
[[gnu::always_inline]] inline bool ReleaseChildren(TreeNode* node) {
  uint32_t kind = node->kind;
  uint8_t flags = NodeKindFlags(kind);
  // The order of the tests matters: kinds without this flag are left untouched, types lose a
  // reference but stay, and expressions drop their type before the leaf test, so that leaves drop
  // theirs too.
  if (!(flags & KIND_BUILT))
    return false;
  if (flags & KIND_TYPE) {
    ReleaseTypeNode(As<TypeNode>(node));
    return false;
  }
  if (flags & KIND_EXPR)
    ReleaseType(&As<ExprNode>(node)->type);
  if (flags & KIND_LEAF)
    return true;
  switch (kind) {
  case NK_LIST:
    ReleaseOwned(&As<ListNode>(node)->head);
    break;
  case NK_STRING:
  case NK_STRING_RESERVED: {
    StringLiteralNode* s = As<StringLiteralNode>(node);
    if (s->text)
      MemFreeT(&s->text);
    FreeTreeT(&s->nextPart);
    break;
  }
  case NK_MSG_FIELD:
    ReleaseOwned(&As<MsgFieldNode>(node)->index);
    break;
  case NK_CONDITIONAL: {
    ConditionalNode* c = As<ConditionalNode>(node);
    ReleaseOwned(&c->test);
    ReleaseOwned(&c->thenValue);
    ReleaseOwned(&c->elseValue);
    break;
  }
  case NK_BINARY:
  case NK_ASSIGN_DISCARDED:
  case NK_ASSIGN:
  case NK_STRUCT_ASSIGN:
  case NK_STRUCT_ASSIGN_DISCARDED:
  case NK_COMMA:
  case NK_CALL:
  case NK_INDEX:
  case NK_NV_INDEX:
    ReleaseOwned(&As<TwoOperandNode>(node)->left);
    ReleaseOwned(&As<TwoOperandNode>(node)->right);
    // The unscaled index is a third operand beyond the two shared ones; CopyOne duplicates it
    // separately for the same reason.
    if (kind == NK_NV_INDEX)
      ReleaseOwned(&As<IndexNode>(node)->unscaledIndex);
    break;
  case NK_UNARY:
    ReleaseOwned(&As<UnaryNode>(node)->operand);
    break;
  case NK_MEMBER:
    ReleaseOwned(&As<MemberNode>(node)->left); // the address base is not owned
    break;
  case NK_BIT_FIELD:
    ReleaseOwned(&As<BitFieldNode>(node)->member);
    break;
  case NK_CP_UNRESOLVED:
    ReleaseOwned(&As<CpRecordNode>(node)->initValue);
    break;
  case NK_CP_RECORD: {
    CpRecordNode* cp = As<CpRecordNode>(node);
    for (void*& block : cp->ownedBlocks)
      if (block)
        MemFree(&block);
    // The four arrays share two counts: arrays 0 and 1 have arrayCounts[0] elements, arrays 2 and
    // 3 have arrayCounts[1]. The elements go before the array that holds their pointers.
    for (int i = 0; i < 4; ++i) {
      if (!cp->ownedArrays[i])
        continue;
      for (uint16_t e = 0; e < cp->arrayCounts[i / 2]; ++e)
        if (cp->ownedArrays[i][e])
          MemFree(&cp->ownedArrays[i][e]);
      MemFreeT(&cp->ownedArrays[i]);
    }
    ReleaseOwned(&cp->initValue);
    break;
  }
  case NK_MEMBER_LIST: {
    MemberListNode* list = As<MemberListNode>(node);
    // Every member holds its own reference to its type. The null test covers a list whose member
    // array was not made, whatever its count says.
    for (uint16_t i = 0; list->members && i < list->count; ++i)
      ReleaseType(&list->members[i].type);
    break;
  }
  case NK_ABSTRACT_DECLARATOR:
    ReleaseOwned(&As<AbstractDeclaratorNode>(node)->chain);
    break;
  case NK_RESOLVED_DECLARATOR:
    ReleaseType(&As<ResolvedDeclaratorNode>(node)->type);
    break;
  case NK_MEMBER_DECLARATION:
  case NK_DECLARATION_LIST:
    ReleaseOwned(&As<DeclaratorChainNode>(node)->declarators);
    break;
  case NK_FUNCTION_HEAD:
    ReleaseType(&As<FunctionHeadNode>(node)->functionType);
    ReleaseOwned(&As<FunctionHeadNode>(node)->oldStyleDeclarations);
    break;
  case NK_INIT_DATA: {
    InitDataNode* data = As<InitDataNode>(node);
    ReleaseOwned(&data->itemHead);
    // The tail pointed into the chain just released, so it is cleared along with the head.
    data->itemTail = nullptr;
    if (data->data)
      MemFreeT(&data->data);
    if (data->itemOffsets)
      MemFreeT(&data->itemOffsets);
    break;
  }
  case NK_DECLARATOR: {
    DeclaratorNode* d = As<DeclaratorNode>(node);
    ReleaseOwned(&d->chain);
    ReleaseOwned(&d->initialiser);
    ReleaseOwned(&d->nvProperties);
    break;
  }
  case NK_PROFILE_CP:
    ReleaseOwned(&As<ProfileCpNode>(node)->subTree);
    break;
  case 60:
  case 62:
  case 65:
  case 71:
    ReleaseOwned(&As<IoOptionNode>(node)->value);
    break;
  case NK_BLOCK: {
    BlockNode* block = As<BlockNode>(node);
    // Statements go before the scope, because loops, switches and labels below hold pointers to
    // the scope they were made in. Passing false releases the scope's symbols with it.
    ReleaseOwned(&block->statements);
    if (block->scope)
      ReleaseScope(block->scope, false);
    block->scope = nullptr;
    break;
  }
  case NK_DO:
  case NK_WHILE:
    // The loop's scope pointer is borrowed and is not released here; a scope is released through
    // the block that owns it. The same holds for the for, switch and label nodes.
    ReleaseOwned(&As<LoopNode>(node)->test);
    ReleaseOwned(&As<LoopNode>(node)->body);
    break;
  case NK_EXPR_STATEMENT:
  case NK_RETURN:
    ReleaseOwned(&As<ExprStatementNode>(node)->expression);
    break;
  case NK_FOR: {
    ForNode* f = As<ForNode>(node);
    ReleaseOwned(&f->init);
    ReleaseOwned(&f->test);
    ReleaseOwned(&f->step);
    ReleaseOwned(&f->body);
    break;
  }
  case NK_IF: {
    IfNode* i = As<IfNode>(node);
    ReleaseOwned(&i->test);
    ReleaseOwned(&i->thenStatement);
    ReleaseOwned(&i->elseStatement);
    break;
  }
  case NK_SWITCH:
    ReleaseOwned(&As<SwitchNode>(node)->expression);
    ReleaseOwned(&As<SwitchNode>(node)->body);
    break;
  case NK_LABEL:
  case NK_CASE:
  case NK_DEFAULT:
    ReleaseOwned(&As<LabelNode>(node)->statement);
    break;
  case NK_WHEN_PRIORITY:
  case NK_WHEN:
    ReleaseOwned(&As<WhenNode>(node)->event);
    break;
  case NK_INTERRUPT_FIRST:
    ReleaseOwned(&As<InterruptNode>(node)->first);
    ReleaseOwned(&As<InterruptNode>(node)->second);
    break;
  case 133:
  case 137:
    ReleaseOwned(&As<InterruptNode>(node)->first);
    break;
  // Kinds without a case above own nothing further that is released here, so their record is
  // simply freed.
  default:
    if (IsEventKind(kind)) {
      // The event's I/O object is the object's declaration, which its symbol keeps.
      EventNode* e = As<EventNode>(node);
      ReleaseOwned(&e->left);
      ReleaseOwned(&e->right);
      if (kind >= NK_EVENT_IO_CHANGES && kind <= NK_EVENT_IO_UPDATE)
        ReleaseOwned(&e->io.compared);
    }
    break;
  }
  return true;
}

SymbolEntry* FindLabel(uint16_t nameId) {
  return FindSymbolOfClass(nameId, SYM_LABEL);
}

LabelNode* NewLabel(const SourcePosition* position, uint32_t kind) {
  LabelNode* label = NewNodeT<LabelNode>(kind);
  SetPosition(label, position);
  // The marker says that no code label has been assigned yet. The scope recorded below is the
  // innermost one open now, so a label has to be made while the scope it stands in is still open.
  label->codeLabel = kLabelNotNumbered;
  label->scope = gState.symbols.current;
  return label;
}

} // namespace

// ---- lists and chains

ListNode* NewList(TreeNode* item) {
  if (!MemSmallReady(sizeof(ListNode))) [[unlikely]]
    return MemRefillAndMake<NewList>(item);
  ListNode* list = NewNodeT<ListNode, true>(NK_LIST);
  // The item must stand alone: the count becomes 1 and the tail is the item itself, whatever its
  // next says. Without an item the list is empty and has no position until AppendToList gives it
  // one.
  if (item) {
    CopyPosition(list, item);
    list->head = list->tail = item;
    list->count = 1;
  }
  return list;
}

// The chain passes to the list, which is created when there is none, so callers must keep the
// returned pointer. Appending nothing returns the list as it was, even null. A list of two items
// given a chain of three ends with count 5 and the tail on the fifth.
ListNode* AppendToList(ListNode* list, TreeNode* chain) {
  if (!chain)
    return list;
  if (!list) {
    // Given a whole chain, not one item: the tail and count must cover all of it.
    list = NewList(chain);
    list->count = 0;
    list->tail = LastCounted(chain, &list->count);
    return list;
  }
  // A null tail is the sign of an empty list. Its first items also give the list its source
  // position.
  if (list->tail) {
    list->tail->next = chain;
  } else {
    list->head = chain;
    CopyPosition(list, chain);
  }
  list->tail = LastCounted(chain, &list->count);
  return list;
}

// Dissolves a list: the list record is freed and its bare chain goes to the caller, who then owns
// it. The list pointer must not be used afterwards. A node of another kind gives trap 103 and is
// not freed.
TreeNode* TakeListItems(TreeNode* list) {
  if (!list)
    return nullptr;
  if (list->kind != NK_LIST) {
    ReportTrap(103);
    return nullptr;
  }
  TreeNode* items = As<ListNode>(list)->head;
  FreeNode(list);
  return items;
}

// Moves the caller's pointer on to the second node and cuts the first loose, so that freeing or
// relinking it cannot touch the rest. An empty chain or a null pointer gives null.
TreeNode* DetachFirst(TreeNode** chain) {
  TreeNode* first = chain ? *chain : nullptr;
  if (!first)
    return nullptr;
  *chain = first->next;
  first->next = nullptr;
  return first;
}

// The count has 16 bits and wraps at 65536 nodes.
uint16_t ChainLength(const TreeNode* chain) {
  uint16_t n = 0;
  for (; chain; chain = chain->next)
    ++n;
  return n;
}

// ---- type references

MemberListNode* GetMemberList(TypeNode* type) {
  if (!type || (type->kind != NK_STRUCT_TYPE && type->kind != NK_UNION_TYPE))
    return nullptr;
  TagTypeNode* tagged = As<TagTypeNode>(type);
  // For a tagged type the tag's symbol decides, so every reference to the tag sees the members
  // once they are declared; the body serves untagged types. The kind test afterwards turns a tag
  // without a member list into null.
  TreeNode* found = tagged->tag ? tagged->tag->node : tagged->body;
  return found && found->kind == NK_MEMBER_LIST ? As<MemberListNode>(found) : nullptr;
}

// The bytes are copied, so the caller keeps its buffer. With length 0 nothing is read from it and
// it may be null, yet the node still gets a one-byte block.
InitDataNode* MakeInitData(const SourcePosition* position, const uint8_t* bytes, uint16_t length) {
  InitDataNode* data = NewNodeT<InitDataNode>(NK_INIT_DATA);
  SetPosition(data, position);
  data->dataLength = length;
  data->data = static_cast<uint8_t*>(MemAlloc(length ? length : 1));
  if (length)
    memcpy(data->data, bytes, length);
  return data;
}

// ---- statements

BlockNode* MakeBlock(const SourcePosition* closingBrace, ListNode* statements, ScopeRecord* scope,
                     const SourcePosition* firstDeclaration) {
  BlockNode* block = NewNodeT<BlockNode>(NK_BLOCK);
  SetPosition(block, closingBrace);
  block->scope = scope;
  // The list record is consumed here and the block keeps the bare chain. The block also takes over
  // the scope, which is released with it.
  block->statements = TakeListItems(statements);
  // The block's position is its closing brace, so the start is found separately: the first
  // declaration, else the first statement, else, for an empty block, the brace itself.
  if (firstDeclaration)
    block->start = *firstDeclaration;
  else if (block->statements)
    block->start = block->statements->position;
  else
    block->start = block->position;
  return block;
}

// A jump carries nothing but its kind and position, so a bare TreeNode is enough.
TreeNode* MakeJumpStatement(const SourcePosition* position, uint32_t kind) {
  return SetPosition(NewNode(kind, sizeof(TreeNode)), position);
}

TreeNode* MakeEmptyStatement(const SourcePosition* position) {
  return SetPosition(NewNode(NK_EMPTY, sizeof(TreeNode)), position);
}

ExprStatementNode* MakeReturnStatement(const SourcePosition* position, TreeNode* expression) {
  ExprStatementNode* node = NewNodeT<ExprStatementNode>(NK_RETURN);
  SetPosition(node, position);
  node->expression = expression;
  return node;
}

GotoNode* MakeGotoStatement(const SourcePosition* position, uint16_t nameId) {
  GotoNode* node = NewNodeT<GotoNode>(NK_GOTO);
  SetPosition(node, position);
  // A goto may come before its label. The name is then declared as a label here, still without a
  // statement; a label already known is used as it is.
  SymbolEntry* label = FindLabel(nameId);
  if (!label)
    label = DeclareSymbol(position, nameId, SYM_LABEL);
  // Marking the label as referenced records that it is used. After a declaration error there is no
  // symbol, and the goto keeps a null label.
  if (label)
    label->classWord |= SYM_REFERENCED;
  node->label = label;
  return node;
}

// The first of three steps: the else branch is added by AttachElse, and FinishIf comes last
// because it may dissolve the node.
IfNode* MakeIfStatement(const SourcePosition* position, TreeNode* test, TreeNode* thenStatement) {
  IfNode* node = NewNodeT<IfNode>(NK_IF);
  SetPosition(node, position);
  node->test = test;
  node->thenStatement = thenStatement;
  return node;
}

// The else statement is owned here either way: without an if to hold it, it is freed, not left to
// the caller.
IfNode* AttachElse(IfNode* ifNode, TreeNode* elseStatement) {
  if (ifNode)
    ifNode->elseStatement = elseStatement;
  else
    FreeTree(&elseStatement);
  return ifNode;
}

// An if with both branches gone, as after DropEmptyBody, shrinks to its test as an expression
// statement, so the test's effects are kept. It must not run before AttachElse, or an if with an
// empty then branch would be dissolved before its else arrives.
TreeNode* FinishIf(IfNode* ifNode) {
  if (!ifNode || ifNode->thenStatement || ifNode->elseStatement)
    return ifNode;
  TreeNode* test = ifNode->test;
  // The test is taken out first; otherwise freeing the if would free it as well.
  ifNode->test = nullptr;
  FreeTreeT(&ifNode);
  return test ? MakeExprStatement(test) : nullptr;
}

LoopNode* MakeLoopStatement(const SourcePosition* position, uint32_t kind, TreeNode* test,
                            TreeNode* body) {
  LoopNode* node = NewNodeT<LoopNode>(kind);
  SetPosition(node, position);
  node->test = test;
  node->body = body;
  // The enclosing scope is recorded and both jump targets are marked as not numbered; the for and
  // switch statements are prepared in the same way.
  node->scope = gState.symbols.current;
  node->continueLabel = node->breakLabel = kLabelNotNumbered;
  return node;
}

ForNode* MakeForStatement(const SourcePosition* position, TreeNode* init, TreeNode* test,
                          TreeNode* step) {
  ForNode* node = NewNodeT<ForNode>(NK_FOR);
  SetPosition(node, position);
  node->init = init;
  node->test = test;
  node->step = step;
  node->scope = gState.symbols.current;
  node->labels[0] = node->labels[1] = kLabelNotNumbered;
  return node;
}

// The body comes separately because the for node is made from its head alone. Without a node the
// body is freed.
ForNode* AttachForBody(ForNode* forNode, TreeNode* body) {
  if (forNode)
    forNode->body = body;
  else
    FreeTree(&body);
  return forNode;
}

SwitchNode* MakeSwitchStatement(const SourcePosition* position, TreeNode* expression,
                                TreeNode* body) {
  SwitchNode* node = NewNodeT<SwitchNode>(NK_SWITCH);
  SetPosition(node, position);
  node->expression = expression;
  node->body = body;
  node->scope = gState.symbols.current;
  node->breakLabel = kLabelNotNumbered;
  return node;
}

LabelNode* MakeLabelStatement(const SourcePosition* position, uint16_t nameId) {
  LabelNode* label = NewLabel(position, NK_LABEL);
  // The symbol points back to its statement. After a declaration error the label node is still
  // returned, but no symbol leads to it.
  if (SymbolEntry* symbol = DeclareSymbol(position, nameId, SYM_LABEL))
    symbol->node = label;
  return label;
}

// The constant is consumed in every case: its value is copied into the label and the expression
// freed. With no constant, or one that is not an integer constant, caseValue is left unset.
LabelNode* MakeCaseLabel(const SourcePosition* position, TreeNode* constant) {
  LabelNode* label = NewLabel(position, NK_CASE);
  if (!constant)
    return label;
  if (constant->kind != NK_INT_CONSTANT) {
    ReportError(187, &constant->position);
  } else {
    uint16_t value = As<IntConstNode>(constant)->value;
    // Case values are one byte, but the constant is held as unsigned 16 bits, so small negative
    // values sit at the top of the range. -1 arrives as 0xFFFF, passes and is stored as 255. 300
    // (0x012C) reports error 217 and its low byte, 44, is stored all the same.
    if (value >= 256 && value <= 0xFF80)
      ReportError(217, position);
    label->caseValue = static_cast<uint8_t>(value);
  }
  FreeTree(&constant);
  return label;
}

LabelNode* MakeDefaultLabel(const SourcePosition* position) {
  return NewLabel(position, NK_DEFAULT);
}

LabelNode* AttachLabelledStatement(LabelNode* label, TreeNode* statement) {
  if (label)
    label->statement = statement;
  else
    FreeTree(&statement);
  return label;
}

// An empty statement on the same line as its owner is dropped, as in "if (x);" written on one
// line, while a semicolon on a line of its own is kept. The body is freed when dropped, so callers
// must go on with the returned pointer.
TreeNode* DropEmptyBody(TreeNode* body, const TreeNode* owner) {
  if (body && owner && body->kind == NK_EMPTY && body->position.file == owner->position.file &&
      body->position.line == owner->position.line) {
    FreeTree(&body);
    return nullptr;
  }
  return body;
}

TreeNode* MakeExprStatement(TreeNode* expression) {
  if (!expression)
    return nullptr;
  // DiscardValue may hand back another node or nothing at all, so the old pointer is overwritten
  // and the position below is taken from the result.
  expression = DiscardValue(expression);
  if (!expression)
    return nullptr;
  ExprStatementNode* node = NewNodeT<ExprStatementNode>(NK_EXPR_STATEMENT);
  CopyPosition(node, expression);
  node->expression = expression;
  return node;
}

// ---- other services

TreeNode* ReplaceNode(TreeNode* newNode, TreeNode* oldNode, uint32_t mode) {
  // Nothing is freed on this path, not even with kReplaceFreeOld: a null new node leaves the old
  // one with the caller.
  if (!newNode || !oldNode || newNode == oldNode)
    return newNode;
  if (IsExprKind(newNode->kind) && IsExprKind(oldNode->kind)) {
    ExprNode* to = As<ExprNode>(newNode);
    ExprNode* from = As<ExprNode>(oldNode);
    to->attribute |= from->attribute & ATTR_REPLACE_CARRIED;
    // The type reference is moved, not shared: the new node's own type is released, and the old
    // field is cleared so that freeing the old node does not drop the reference. The value class
    // belongs with the type, so its bits are replaced, while the carried attributes above are
    // added.
    if ((mode & kReplaceTakeType) && from->type) {
      ReleaseType(&to->type);
      to->type = from->type;
      from->type = nullptr;
      to->attribute =
          static_cast<uint16_t>((to->attribute & ~ATTR_CLASS_MASK) | ValueClassOf(from));
    }
  }
  // The new node must stand alone, since its next is overwritten. The link that led to the old
  // node is not changed here, so the caller has to store the returned pointer there.
  newNode->next = oldNode->next;
  oldNode->next = nullptr;
  newNode->position = oldNode->position;
  // With its next cut, the old node goes without its former siblings, but everything it still owns
  // goes too. A new node taken from among its operands must be detached from it beforehand.
  if (mode & kReplaceFreeOld)
    FreeTree(&oldNode);
  return newNode;
}

bool CheckExtensionAllowed(const SourcePosition* position) {
  if (!gState.names.plainC)
    return true;
  ReportError(218, position);
  return false;
}

// Copies a whole chain in order. The link points at the field the next copy goes into, so a node
// that cannot be copied is skipped without leaving a gap: of A, B, C with B failing, the result is
// A, C.
TreeNode* CopyExprTree(const TreeNode* node) {
  TreeNode* head = nullptr;
  TreeNode** link = &head;
  for (; node; node = node->next) {
    TreeNode* copy = CopyOne(node);
    if (!copy)
      continue;
    *link = copy;
    link = &copy->next;
  }
  return head;
}

void FreeTreeChain(TreeNode** node) {
  // The chain is taken whole: nothing a node releases reaches back into the chain it is on.
  TreeNode* first = *node;
  *node = nullptr;
  while (first) {
    // The successor is saved first because the node may be gone after the next steps. Siblings are
    // handled by this loop and only children by deeper calls, so a long chain does not deepen the
    // stack.
    TreeNode* next = first->next;
    first->next = nullptr;
    // Types and kinds that are not built stay allocated, but they too have been taken off the
    // chain by now.
    if (ReleaseChildren(first))
      FreeNode(first);
    first = next;
  }
}
