// The parse tree: lists and chains, release with shared types, the deep copy of expressions,
// node replacement, and the statement constructors with their checks.
#include "modcomp/sema/tree.h"

#include "modcomp/sema/types.h"

#include "modcomp/tests/phase_fixture.h"
#include "modcomp/tests/reported.h"

namespace modcomp_test {
namespace {

// Builds small parse trees by hand on the shared compiler state, runs the tree functions on them,
// and checks links, reference counts and the number of live memory blocks. SetUp opens the file
// scope and the model's scope and makes one basic type, which the helper nodes share. The usual
// pattern is to build the nodes, note gState.memory.liveBlocks, call the function, and compare the
// difference with a count made by hand. A new helper or node inside the measured stretch therefore
// shifts the expected numbers.
class TreeTest : public PhaseTest {
protected:
  // The scopes are opened after the base fixture's own setup, and the type is made last. A new
  // type node starts with one reference, so intType's count is 1 plus whatever a test adds.
  void SetUp() override {
    PhaseTest::SetUp();
    OpenFileScope();
    PushScope(nullptr); // the model's file scope
    intType = NewTypeNode(NK_BASIC_TYPE, sizeof(BasicTypeNode));
  }

  SourcePosition At(uint16_t line, uint16_t column = 1) { return {1, column, line}; }

  // A constant costs one live block and one reference on intType. Tests that compare intType's
  // count have to include every constant they make.
  IntConstNode* Constant(uint16_t value, uint16_t line = 1) {
    IntConstNode* c = static_cast<IntConstNode*>(NewExprNode(NK_INT_CONSTANT, sizeof *c));
    SourcePosition at = At(line);
    SetPosition(c, &at);
    c->value = value;
    // The reference is taken through AddTypeRef because releasing the constant gives one back.
    // Storing the bare pointer would make the counts in the release tests come out one too low.
    c->type = AddTypeRef(intType);
    return c;
  }
  // Gives a statement node that owns no operands and no type, so it adds exactly one block to the
  // memory count.
  TreeNode* Statement(uint16_t line) {
    SourcePosition at = At(line);
    return MakeEmptyStatement(&at);
  }
  /// A chain of `n` empty statements on lines from `firstLine`.
  TreeNode* Chain(int n, uint16_t firstLine) {
    // `link` points at the place where the next node's address belongs: first `head`, then the
    // `next` field of the node just made. The first node needs no special case, and with n = 0 the
    // result is null.
    TreeNode* head = nullptr;
    TreeNode** link = &head;
    for (int i = 0; i < n; ++i) {
      *link = Statement(static_cast<uint16_t>(firstLine + i));
      link = &(*link)->next;
    }
    return head;
  }

  TypeNode* intType = nullptr;
};

TEST_F(TreeTest, AppendsChainsToLists) {
  struct Case {
    int listItems; // -1 no list, 0 an empty list
    int chainItems;
    uint16_t count;
    uint16_t tailLine; // 0: no tail
    uint16_t listLine; // the list's own position
  };
  const Case cases[] = {
      {2, 3, 5, 22, 10},  // the tail is the last of the three
      {-1, 3, 3, 22, 20}, // no list: a list of the whole chain
      {0, 2, 2, 21, 20},  // an empty list takes the chain's position
      {2, 0, 2, 11, 10},  // no chain: the list as it was
      {-1, 0, 0, 0, 0},   // neither: no list
  };
  for (const Case& c : cases) {
    ListNode* list = nullptr;
    if (c.listItems >= 0) {
      // The list is made without a position, so an empty one has none of its own until a chain is
      // appended.
      list = NewList(nullptr);
      if (c.listItems > 0)
        list = AppendToList(list, Chain(c.listItems, 10));
    }
    list = AppendToList(list, c.chainItems ? Chain(c.chainItems, 20) : nullptr);
    SCOPED_TRACE(testing::Message() << "list " << c.listItems << " chain " << c.chainItems);
    // Only the row with neither list nor chain takes this way out. The checks below it dereference
    // the list and its tail.
    if (!c.count && c.listItems < 0) {
      EXPECT_EQ(list, nullptr);
      continue;
    }
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, c.count);
    // The stored count and the number of linked nodes are checked separately, since an append
    // could update one and miss the other.
    EXPECT_EQ(ChainLength(list->head), c.count);
    ASSERT_NE(list->tail, nullptr);
    EXPECT_EQ(list->tail->position.line, c.tailLine);
    // The tail has to end the chain, because the next append links its items behind the tail.
    EXPECT_EQ(list->tail->next, nullptr);
    EXPECT_EQ(list->position.line, c.listLine);
  }
}

// TakeListItems hands the chain over to the caller and gives up only the node that held it, which
// is why exactly one block goes.
TEST_F(TreeTest, TakesTheItemsOutOfAListAndFreesOnlyTheListNode) {
  ListNode* list = AppendToList(nullptr, Chain(3, 1));
  uint32_t before = gState.memory.liveBlocks;
  TreeNode* items = TakeListItems(list);
  EXPECT_EQ(gState.memory.liveBlocks, before - 1);
  EXPECT_EQ(ChainLength(items), 3);
  EXPECT_EQ(items->position.line, 1);

  EXPECT_EQ(TakeListItems(nullptr), nullptr);
  EXPECT_TRUE(ReportedMessages().empty());
  // With this option set, a trap is recorded as a message of level 'T' and the call returns, so
  // its result can be checked as well.
  gState.session.options[OPT_TOLERATETRAPS] = 1;
  // `items` is the first empty statement of the chain, a node of another kind than a list. The
  // call reports trap 103 and must not touch the chain behind it.
  EXPECT_EQ(TakeListItems(items), nullptr); // not a list
  EXPECT_EQ(ReportedMessages(), (std::vector<Reported>{{103, 'T'}}));
  EXPECT_EQ(ChainLength(items), 3); // the non-list is left alone
}

TEST_F(TreeTest, ADeclaredDeclaratorGoesWithEverythingItOwns) {
  TypeNode* shared = AddTypeRef(intType);
  // The count is taken while the test holds a reference of its own, so the type still has owners
  // after a declarator gives its reference back.
  uint16_t count = shared->refCount;
  // Alone with its type; with an initialiser; without a chain; with a derived type before the
  // base (last: the pointer type keeps its reference on the base).
  for (int form = 0; form < 4; ++form) {
    uint32_t before = gState.memory.liveBlocks;
    auto* d = static_cast<DeclaratorNode*>(NewNode(NK_DECLARATOR, sizeof(DeclaratorNode)));
    d->chain = form == 2 ? nullptr : AddTypeRef(intType);
    if (form == 1)
      d->initialiser = Constant(1);
    TypeNode* pointer = nullptr;
    // The declarator's reference on the base type passes to the pointer type, and the declarator
    // then holds only the pointer type.
    if (form == 3)
      d->chain = pointer = MakePointerType(static_cast<TypeNode*>(d->chain), 0);
    TreeNode* declarator = d;
    FreeDeclarator(&declarator);
    EXPECT_EQ(declarator, nullptr) << form;
    if (pointer) {
      // A type node stays allocated, with its own references, when its last one goes.
      EXPECT_EQ(pointer->refCount, 0);
      // The declarator itself is freed. The one extra block is the pointer type's node, which
      // outlives its last reference.
      EXPECT_EQ(gState.memory.liveBlocks, before + 1);
    } else {
      EXPECT_EQ(shared->refCount, count) << form;
      EXPECT_EQ(gState.memory.liveBlocks, before) << form;
    }
  }
}

// Checks that FreeSpecifiers treats the two sorts of word differently: a type word only loses a
// reference, while another word is freed as a node. The list node goes in both cases, so memory
// returns to its starting level.
TEST_F(TreeTest, ASpecifierListGoesWithItsListNodeAndItsReferences) {
  TypeNode* shared = AddTypeRef(intType);
  uint16_t count = shared->refCount;
  // One basic type word; that word and another; one word that is no type. A constant stands for
  // the other words: it is freed with the list.
  for (int form = 0; form < 3; ++form) {
    uint32_t before = gState.memory.liveBlocks;
    // The two branches give unrelated pointer types, so one is cast to the common base to let the
    // conditional expression compile.
    TreeNode* word = form == 2 ? static_cast<TreeNode*>(Constant(1)) : AddTypeRef(intType);
    ListNode* list = AppendToList(nullptr, word);
    if (form == 1)
      list = AppendToList(list, Constant(2));
    FreeSpecifiers(&list);
    EXPECT_EQ(list, nullptr) << form;
    EXPECT_EQ(shared->refCount, count) << form;
    EXPECT_EQ(gState.memory.liveBlocks, before) << form;
  }
}

TEST_F(TreeTest, ReleasingAnExpressionDropsOnlyItsReferenceOnASharedType) {
  // The declaration holds the type as well.
  TypeNode* shared = AddTypeRef(intType);
  // One reference is from the creation of the type in SetUp, the other from the line above.
  ASSERT_EQ(shared->refCount, 2);
  uint32_t before = gState.memory.liveBlocks;
  TreeNode* sum = nullptr;
  {
    BinaryNode* b = static_cast<BinaryNode*>(NewExprNode(NK_BINARY, sizeof(BinaryNode)));
    b->left = Constant(1);
    b->right = Constant(2);
    b->type = AddTypeRef(intType);
    sum = b;
  }
  // Two from before, one for each of the two constants and one for the sum make 5. Freeing the sum
  // has to bring back exactly 2.
  EXPECT_EQ(shared->refCount, 5);
  FreeTree(&sum);
  EXPECT_EQ(sum, nullptr);
  EXPECT_EQ(gState.memory.liveBlocks, before);
  EXPECT_EQ(shared->refCount, 2);
  EXPECT_EQ(shared->kind, NK_BASIC_TYPE);

  // A type node stays allocated even when its last reference goes.
  TreeNode* typeChain = shared;
  FreeTree(&typeChain);
  // FreeTree clears the pointer it is given, so it has to be set again before the second release.
  // The two calls drop the two references, from 2 to 0.
  typeChain = shared;
  FreeTree(&typeChain);
  EXPECT_EQ(shared->refCount, 0);
  EXPECT_EQ(gState.memory.liveBlocks, before);
}

TEST_F(TreeTest, ReleasesALoneLeafOperandAsAChainOfLeavesAndATypeWithAChainBehindIt) {
  // A leaf standing alone, a chain of leaves, and a leaf whose type has a chain behind it
  // (released with the type's reference, as the walk of a chain does) take different paths.
  TypeNode* chained = NewTypeNode(NK_BASIC_TYPE, sizeof(BasicTypeNode));
  // The constant hangs behind the type node, not behind the expression. It may go only together
  // with the reference on that type.
  chained->next = Constant(7);
  IntConstNode* typedLeaf = Constant(3);
  // Constant took a reference on intType. It is given back before the type is exchanged, and the
  // leaf then takes over the single reference that `chained` was created with.
  ReleaseTypeRef(typedLeaf->type);
  typedLeaf->type = chained;
  BinaryNode* b = static_cast<BinaryNode*>(NewExprNode(NK_BINARY, sizeof(BinaryNode)));
  b->left = typedLeaf;
  b->right = Constant(1);
  b->right->next = Constant(2);
  // This tree is four blocks: the if node, its test and two statements. It is built before the
  // count is taken and released last.
  IfNode* test = MakeIfStatement(nullptr, Constant(4), Chain(2, 1)); // statements that own nothing
  uint32_t before = gState.memory.liveBlocks;
  // The binary node is given no type, so it plays no part in this count. Only the constants hold
  // references on intType.
  uint16_t references = intType->refCount;
  TreeNode* expression = b;
  FreeTree(&expression);
  EXPECT_EQ(gState.memory.liveBlocks, before - 5); // four nodes and the type's chain
  EXPECT_EQ(chained->next, nullptr);
  EXPECT_EQ(chained->refCount, 0);
  // The three references belong to the constants 1, 2 and 7. The constant 3 had already given up
  // its own when its type was exchanged.
  EXPECT_EQ(intType->refCount, references - 3);
  TreeNode* statement = test;
  FreeTree(&statement);
  EXPECT_EQ(gState.memory.liveBlocks, before - 9);
  // The fourth reference is that of the if statement's test, the constant 4.
  EXPECT_EQ(intType->refCount, references - 4);
}

// The copy must have nodes of its own and its own type references, but it shares the symbols.
// Freeing it then leaves the source tree as it was.
TEST_F(TreeTest, CopiesAnIndexExpressionWithItsOwnTypeReferences) {
  // a[i] + 1
  SymbolEntry* a = DeclareSymbol(nullptr, InternName("a"), SYM_VARIABLE);
  SymbolEntry* i = DeclareSymbol(nullptr, InternName("i"), SYM_VARIABLE);
  // Both identifiers go through this helper, so each holds a counted reference on the type while
  // pointing at its symbol directly.
  auto identifier = [&](SymbolEntry* symbol) {
    IdentifierNode* id = static_cast<IdentifierNode*>(NewExprNode(NK_IDENTIFIER, sizeof *id));
    id->symbol = symbol;
    id->type = AddTypeRef(intType);
    return id;
  };
  IndexNode* index = static_cast<IndexNode*>(NewExprNode(NK_INDEX, sizeof(IndexNode)));
  index->left = identifier(a);
  index->right = identifier(i);
  index->elementSize = 1;
  index->type = AddTypeRef(intType);
  BinaryNode* sum = static_cast<BinaryNode*>(NewExprNode(NK_BINARY, sizeof(BinaryNode)));
  sum->left = index;
  sum->right = Constant(1);
  sum->op = 7;
  sum->type = AddTypeRef(intType);
  // One reference from SetUp and one each for a, i, the index, the constant and the sum give 6.
  ASSERT_EQ(intType->refCount, 6);

  TreeNode* copy = CopyExprTree(sum);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(intType->refCount, 11); // five nodes, five new references
  BinaryNode* s = static_cast<BinaryNode*>(copy);
  ASSERT_EQ(s->kind, NK_BINARY);
  EXPECT_EQ(s->op, 7u);
  IndexNode* x = static_cast<IndexNode*>(s->left);
  // A different address proves that the inner node was copied, not linked into both trees. Shared
  // nodes would be released twice when both trees are freed.
  ASSERT_NE(x, index);
  ASSERT_EQ(x->kind, NK_INDEX);
  EXPECT_NE(x->left, index->left);
  EXPECT_NE(x->right, index->right);
  EXPECT_EQ(static_cast<IdentifierNode*>(x->left)->symbol, a);
  EXPECT_EQ(static_cast<IdentifierNode*>(x->right)->symbol, i);
  ASSERT_NE(s->right, sum->right);
  EXPECT_EQ(static_cast<IntConstNode*>(s->right)->value, 1);

  FreeTree(&copy);
  // Back from 11 to 6: the copy released its five references and none of the source's.
  EXPECT_EQ(intType->refCount, 6);
  EXPECT_EQ(static_cast<IdentifierNode*>(index->left)->symbol, a); // the original is intact
}

TEST_F(TreeTest, CopiesStringPartsAndTheNextChain) {
  // The text is a separate block with an explicit length and no terminator. A literal thus counts
  // as two blocks, and its bytes may include zeros.
  auto literal = [&](const char* text, uint16_t length) {
    StringLiteralNode* s = static_cast<StringLiteralNode*>(NewExprNode(NK_STRING, sizeof *s));
    s->text = static_cast<char*>(MemAlloc(length));
    memcpy(s->text, text, length);
    s->length = length;
    return s;
  };
  StringLiteralNode* second = literal("b\0c", 3); // may hold zero bytes
  second->nextPart = literal("a", 1);
  second->next = Constant(9);

  TreeNode* copy = CopyExprTree(second);
  StringLiteralNode* s = static_cast<StringLiteralNode*>(copy);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->text, second->text);
  // Both strings are built with the length 3. Without it the comparison would stop at the zero
  // byte and miss a lost 'c'.
  EXPECT_EQ(std::string(s->text, 3), std::string("b\0c", 3));
  ASSERT_NE(s->nextPart, nullptr);
  EXPECT_NE(s->nextPart, second->nextPart);
  EXPECT_EQ(std::string(s->nextPart->text, 1), "a");
  ASSERT_NE(s->next, nullptr);
  EXPECT_EQ(static_cast<IntConstNode*>(s->next)->value, 9);

  uint32_t before = gState.memory.liveBlocks;
  FreeTree(&copy);
  EXPECT_EQ(gState.memory.liveBlocks, before - 5); // three nodes and two texts
}

// Initialiser data is copied as finished bytes, in a buffer of its own, and the item list is left
// behind with its count set to 0. An index node of the NK_NV_INDEX kind has a third operand that
// must be copied with the other two.
TEST_F(TreeTest, CopiesInitialiserDataWithoutItsItemsAndANetworkIndexWithItsCopy) {
  InitDataNode* data = NewNodeT<InitDataNode>(NK_INIT_DATA);
  // A list of one item: head and tail are the same node.
  data->itemHead = data->itemTail = Constant(4);
  data->itemCount = 1;
  data->dataLength = 2;
  data->data = static_cast<uint8_t*>(MemAlloc(2));
  data->data[0] = 0x12;
  data->data[1] = 0x34;
  InitDataNode* copy = static_cast<InitDataNode*>(CopyExprTree(data));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->itemHead, nullptr);
  EXPECT_EQ(copy->itemCount, 0);
  ASSERT_NE(copy->data, data->data);
  EXPECT_EQ(copy->data[1], 0x34);

  IndexNode* index = static_cast<IndexNode*>(NewExprNode(NK_NV_INDEX, sizeof(IndexNode)));
  index->left = Constant(1);
  index->right = Constant(2);
  index->unscaledIndex = Constant(3);
  uint32_t before = gState.memory.liveBlocks;
  TreeNode* indexCopy = CopyExprTree(index);
  // Four blocks are the index node and its three operands. A copy that shared unscaledIndex would
  // show only three.
  EXPECT_EQ(gState.memory.liveBlocks, before + 4);
  ASSERT_NE(static_cast<IndexNode*>(indexCopy)->unscaledIndex, index->unscaledIndex);
  FreeTree(&indexCopy);
  EXPECT_EQ(gState.memory.liveBlocks, before);
}

// The member list comes from the tag's declaration when there is a tag, otherwise from the type's
// body. A body of another kind, a type that is neither structure nor union, and a null type give
// null.
TEST_F(TreeTest, FindsTheMemberListThroughTheTag) {
  MemberListNode* own = NewNodeT<MemberListNode>(NK_MEMBER_LIST);
  MemberListNode* tagged = NewNodeT<MemberListNode>(NK_MEMBER_LIST);
  SymbolEntry* tag = DeclareSymbol(nullptr, InternName("point"), SYM_STRUCT_TAG);
  tag->node = tagged;
  // Builds a type from a kind, a body and a tag, so that the table can combine them freely,
  // including an enumeration with a member list that must be ignored.
  auto structure = [](uint32_t kind, TreeNode* body, SymbolEntry* tagSymbol) {
    TagTypeNode* t = static_cast<TagTypeNode*>(NewTypeNode(kind, sizeof(TagTypeNode)));
    t->body = body;
    t->tag = tagSymbol;
    return t;
  };
  struct Case {
    TypeNode* type;
    MemberListNode* list;
  };
  const Case cases[] = {
      {structure(NK_STRUCT_TYPE, own, nullptr), own},
      {structure(NK_UNION_TYPE, own, tag), tagged}, // the tag's declaration wins
      {structure(NK_STRUCT_TYPE, Statement(1), nullptr), nullptr},
      {structure(NK_ENUM_TYPE, own, nullptr), nullptr},
      {intType, nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetMemberList(c.type), c.list) << (c.type ? c.type->kind : 0);
}

TEST_F(TreeTest, ABlockSpecKeepsItsBindingsUntilItsLastReference) {
  FbSpecNode* fb = static_cast<FbSpecNode*>(NewTypeNode(NK_FB_SPEC, sizeof(FbSpecNode)));
  fb->memberBindings = NewNode(NK_FB_MEMBER_BINDING, sizeof(TreeNode));
  fb->profileNvMembers = NewNode(NK_PROFILE_NV, sizeof(TreeNode));
  // The count is now 2, so the first FreeTree below leaves one owner.
  AddTypeRef(fb); // the block's symbol
  uint32_t before = gState.memory.liveBlocks;
  TreeNode* reference = fb;
  FreeTree(&reference);
  EXPECT_EQ(gState.memory.liveBlocks, before);
  // The bindings are read after the first release, when another owner may still need them.
  ASSERT_NE(fb->memberBindings, nullptr);
  EXPECT_EQ(fb->memberBindings->kind, NK_FB_MEMBER_BINDING);
  reference = fb;
  FreeTree(&reference);
  // The two blocks are the binding node and the profile member node, which go with the last
  // reference.
  EXPECT_EQ(gState.memory.liveBlocks, before - 2);
  EXPECT_EQ(fb->memberBindings, nullptr);
  EXPECT_EQ(fb->kind, NK_FB_SPEC); // the block spec node itself stays
}

TEST_F(TreeTest, AReferenceCountNeverWrapsIntoTheLastRelease) {
  FbSpecNode* fb = static_cast<FbSpecNode*>(NewTypeNode(NK_FB_SPEC, sizeof(FbSpecNode)));
  fb->memberBindings = NewNode(NK_FB_MEMBER_BINDING, sizeof(TreeNode));
  // As many owners as a 16-bit count can hold, and one more: the count stays at its top.
  for (int i = 0; i < 0xFFFF; ++i)
    AddTypeRef(fb);
  // The count starts at 1, so 65535 more owners would make 65536, which wraps to 0 in 16 bits. It
  // stops at the top instead.
  EXPECT_EQ(fb->refCount, kSaturatedRefCount);
  TreeNode* reference = fb;
  FreeTree(&reference);
  // A saturated count no longer knows its true number of owners, so a release must not lower it.
  // Otherwise it could reach zero while owners remain.
  EXPECT_EQ(fb->refCount, kSaturatedRefCount);
  EXPECT_NE(fb->memberBindings, nullptr) << "the bindings went while owners remain";
}

// The memory count is taken before the record is made, so it returns to its start only if the
// record, its blocks, the arrays with their entries and the initial value are released.
TEST_F(TreeTest, ReleasesAPropertyRecordWithEverythingItOwns) {
  uint32_t before = gState.memory.liveBlocks;
  CpRecordNode* cp = NewNodeT<CpRecordNode>(NK_CP_RECORD);
  cp->ownedBlocks[0] = MemAlloc(8);
  cp->ownedBlocks[5] = MemAlloc(8);
  cp->arrayCounts[0] = 2; // arrays 0 and 1
  cp->arrayCounts[1] = 1; // arrays 2 and 3
  for (int i : {1, 2}) {
    // The slots are zeroed because only the first is filled here; the second is set afterwards for
    // array 1 alone.
    cp->ownedArrays[i] = static_cast<void**>(MemAllocZero(2 * sizeof(void*)));
    cp->ownedArrays[i][0] = MemAlloc(4);
  }
  cp->ownedArrays[1][1] = MemAlloc(4);
  cp->initValue = Constant(1);
  TreeNode* node = cp;
  FreeTree(&node);
  EXPECT_EQ(gState.memory.liveBlocks, before);
}

TEST_F(TreeTest, RefusesToCopyAStatement) {
  gState.session.options[OPT_TOLERATETRAPS] = 1;
  // The trap also prints a line on standard output. It is captured so that its text can be
  // checked.
  testing::internal::CaptureStdout();
  EXPECT_EQ(CopyExprTree(Statement(3)), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TRAP 132 - 91\n");
  EXPECT_EQ(ReportedMessages(), (std::vector<Reported>{{132, 'T'}}));
}

// The two mode bits are independent, and the table covers their four combinations. In the modes
// with kReplaceTakeType the type and value class come from the old node; in the others the new
// node keeps its own. The link and the position come over in all four.
TEST_F(TreeTest, ReplacesANodeByMode) {
  struct Case {
    uint32_t mode;
    bool typeMoves;
    bool oldFreed;
  };
  const Case cases[] = {{0, false, false},
                        {kReplaceFreeOld, false, true},
                        {kReplaceTakeType, true, false},
                        {kReplaceFreeOld | kReplaceTakeType, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    TypeNode* oldType = NewTypeNode(NK_BASIC_TYPE, sizeof(BasicTypeNode));
    IntConstNode* oldNode = Constant(5, 40);
    // Exchanges the shared type for one with a single owner, so that its count shows whether the
    // reference stayed, moved or was dropped.
    ReleaseTypeRef(oldNode->type);
    oldNode->type = oldType;
    // Flags and value class share one word. This lets the test see that the flags come over while
    // the class follows the type.
    oldNode->attribute = ATTR_READ_ONLY | ATTR_LVALUE | ATTR_ADDRESS | uint16_t{VC_U8};
    oldNode->next = Constant(6, 41);
    TreeNode* follower = oldNode->next;
    IntConstNode* newNode = Constant(7, 50);
    newNode->attribute = VC_S16;

    uint32_t before = gState.memory.liveBlocks;
    TreeNode* result = ReplaceNode(newNode, oldNode, c.mode);
    EXPECT_EQ(result, newNode);
    EXPECT_EQ(newNode->next, follower);
    EXPECT_EQ(newNode->position.line, 40);
    // The address flag is the new node's own business; the others come over.
    EXPECT_EQ(newNode->attribute & ~ATTR_CLASS_MASK, ATTR_READ_ONLY | ATTR_LVALUE);
    EXPECT_EQ(ValueClassOf(newNode), c.typeMoves ? VC_U8 : VC_S16);
    EXPECT_EQ(newNode->type, c.typeMoves ? oldType : intType);
    // The count falls to 0 only when the old node is freed with its type. When the type moves, the
    // reference moves with it and the count stays at 1.
    EXPECT_EQ(oldType->refCount, c.oldFreed && !c.typeMoves ? 0 : 1);
    EXPECT_EQ(gState.memory.liveBlocks, before - (c.oldFreed ? 1 : 0));
    // An old node that survives must be cut off from the chain, or releasing it would also release
    // the follower the new node now leads to. A freed node cannot be looked at.
    if (!c.oldFreed) {
      EXPECT_EQ(oldNode->next, nullptr);
    }
  }
}

// An empty body counts as the owner's own semicolon only when both line and file agree. The same
// line number in file 2 keeps it.
TEST_F(TreeTest, DropsAnEmptyBodyOnlyOnItsOwnersLine) {
  struct Case {
    uint16_t bodyLine;
    uint16_t bodyFile;
    bool kept;
  };
  const Case cases[] = {{10, 1, false}, {11, 1, true}, {10, 2, true}};
  for (const Case& c : cases) {
    SourcePosition loopAt = At(10, 3);
    // The loop is made without its body, because DropEmptyBody needs the finished loop to compare
    // positions with.
    LoopNode* loop = MakeLoopStatement(&loopAt, NK_WHILE, Constant(1, 10), nullptr);
    SourcePosition bodyAt{c.bodyFile, 15, c.bodyLine};
    loop->body = DropEmptyBody(MakeEmptyStatement(&bodyAt), loop);
    EXPECT_EQ(loop->body != nullptr, c.kept) << "line " << c.bodyLine << " file " << c.bodyFile;
    EXPECT_EQ(loop->breakLabel, kLabelNotNumbered);
    EXPECT_EQ(loop->scope, gState.symbols.current);
  }
  // Only an empty statement is dropped.
  SourcePosition at = At(10);
  TreeNode* ret = MakeReturnStatement(&at, nullptr);
  LoopNode* loop = MakeLoopStatement(&at, NK_DO, nullptr, nullptr);
  // The return statement stands on the loop's own line and is still kept, so position alone does
  // not decide.
  EXPECT_EQ(DropEmptyBody(ret, loop), ret);
}

// A case value is accepted from 0 to 255, or as a 16-bit negative number from -127 to -1. The
// label stores the low byte either way: 300 is 0x12C, so it gives error 217 and stores 0x2C.
TEST_F(TreeTest, ChecksCaseValues) {
  struct Case {
    uint16_t value;
    bool error217;
    uint8_t stored;
  };
  const Case cases[] = {
      {0, false, 0},         {255, false, 0xFF},    {256, true, 0x00},
      {300, true, 0x2C},     {0xFFFF, false, 0xFF}, // -1
      {0xFF81, false, 0x81},                        // -127, the lowest accepted
      {0xFF80, true, 0x80},                         // -128
  };
  uint16_t line = 1;
  for (const Case& c : cases) {
    // Messages of the previous value are cleared, since each row expects only its own.
    CapturedPieces().clear();
    SourcePosition at = At(++line);
    LabelNode* label = MakeCaseLabel(&at, Constant(c.value, line));
    ASSERT_EQ(label->kind, NK_CASE);
    EXPECT_EQ(label->caseValue, c.stored) << c.value;
    EXPECT_EQ(label->codeLabel, kLabelNotNumbered);
    EXPECT_EQ(ReportedMessages(), (c.error217 ? Messages{{217, 'E'}} : Messages{})) << c.value;
  }
  CapturedPieces().clear();
  SourcePosition at = At(++line);
  MakeCaseLabel(&at, Statement(line)); // not an integer constant
  EXPECT_EQ(ReportedMessages(), (std::vector<Reported>{{187, 'E'}}));
}

// An if with neither branch has only its test left, so FinishIf gives an expression statement
// around that same node. A branch on either side keeps the if, here an else alone.
TEST_F(TreeTest, TurnsAnIfWithoutBranchesIntoItsTest) {
  SourcePosition at = At(4);
  AssignNode* assign = static_cast<AssignNode*>(NewExprNode(NK_ASSIGN, sizeof(AssignNode)));
  IfNode* bare = MakeIfStatement(&at, assign, nullptr);
  TreeNode* result = FinishIf(AttachElse(bare, nullptr));
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->kind, NK_EXPR_STATEMENT);
  EXPECT_EQ(static_cast<ExprStatementNode*>(result)->expression, assign);

  IfNode* withElse = AttachElse(MakeIfStatement(&at, Constant(3, 4), nullptr), Statement(5));
  EXPECT_EQ(FinishIf(withElse), withElse);
}

TEST_F(TreeTest, AStatementOfAValueWithoutEffectVanishesWithWarning173) {
  SourcePosition at = At(6);
  // Null is a regular result here: the constant 3 does nothing as a statement, so no statement is
  // left and warning 173 says so.
  EXPECT_EQ(FinishIf(MakeIfStatement(&at, Constant(3, 6), nullptr)), nullptr);
  EXPECT_EQ(ReportedMessages(), (std::vector<Reported>{{173, 'W'}}));
}

// The assignment node is changed in place: its kind becomes the discarding one and its value class
// the one without arithmetic. Code that holds the old pointer therefore sees the change.
TEST_F(TreeTest, StatementOfAnAssignmentDiscardsItsValue) {
  AssignNode* assign = static_cast<AssignNode*>(NewExprNode(NK_ASSIGN, sizeof(AssignNode)));
  assign->attribute = uint16_t{VC_U8} | ATTR_READ_ONLY;
  TreeNode* statement = MakeExprStatement(assign);
  ASSERT_NE(statement, nullptr);
  EXPECT_EQ(statement->kind, NK_EXPR_STATEMENT);
  EXPECT_EQ(assign->kind, NK_ASSIGN_DISCARDED);
  EXPECT_EQ(ValueClassOf(assign), VC_NO_ARITH);
  EXPECT_EQ(MakeExprStatement(nullptr), nullptr);
}

TEST_F(TreeTest, BlockStartsAtItsFirstDeclarationOrStatement) {
  SourcePosition brace = At(30, 1), declaration = At(21, 5);
  struct Case {
    const SourcePosition* declaration;
    int statements;
    uint16_t startLine;
  };
  const Case cases[] = {{&declaration, 2, 21}, {nullptr, 2, 22}, {nullptr, 0, 30}};
  for (const Case& c : cases) {
    ListNode* list = c.statements ? AppendToList(nullptr, Chain(c.statements, 22)) : nullptr;
    BlockNode* block = MakeBlock(&brace, list, nullptr, c.declaration);
    EXPECT_EQ(block->start.line, c.startLine);
    EXPECT_EQ(block->position.line, 30);
    EXPECT_EQ(ChainLength(block->statements), c.statements);
  }
}

TEST_F(TreeTest, ReleasingABlockReleasesItsScopeAndSymbolsButKeepsStatics) {
  // The names are interned before memory is counted, so their pool entries do not show in the
  // difference.
  uint16_t local = InternName("local"), count = InternName("count");
  uint32_t before = gState.memory.liveBlocks;
  ScopeRecord* scope = PushScope(nullptr);
  DeclareSymbol(nullptr, local, SYM_VARIABLE);
  SymbolEntry* kept = DeclareSymbol(nullptr, count, SYM_VARIABLE);
  // The storage is what sets this symbol apart from `local`: a static variable outlives the
  // block's scope.
  kept->data.variable.storage = STORAGE_STATIC;
  SourcePosition brace = At(9);
  // The scope is popped before the block takes it over, so the scope being released is no longer
  // the current one.
  ASSERT_EQ(PopScope(), scope);
  TreeNode* block = MakeBlock(&brace, AppendToList(nullptr, Chain(2, 5)), scope, nullptr);
  FreeTree(&block);
  // What stays: the names' pool entries and the static variable.
  EXPECT_EQ(gState.memory.liveBlocks, before + 1);
  // The entry is read after the release, to see that it still holds its name.
  EXPECT_EQ(kept->nameId, count);
}

// The same position is asked about twice, and only the plain C flag changes between the calls. The
// refusal is both the false result and error 218.
TEST_F(TreeTest, ConstructsOfTheModelLanguageAreRefusedInPlainC) {
  SourcePosition at = At(3);
  EXPECT_TRUE(CheckExtensionAllowed(&at));
  EXPECT_TRUE(ReportedMessages().empty());
  gState.names.plainC = true;
  EXPECT_FALSE(CheckExtensionAllowed(&at));
  EXPECT_EQ(ReportedMessages(), (std::vector<Reported>{{218, 'E'}}));
}

// A node of a reserved kind is not freed, yet the walk goes on: its follower is released and the
// link to it cleared, so no pointer to freed memory remains.
TEST_F(TreeTest, ReservedKindsAreLeftAloneByTheRelease) {
  TreeNode* reserved = NewNode(42, sizeof(TreeNode));
  reserved->next = Statement(2);
  uint32_t before = gState.memory.liveBlocks;
  TreeNode* chain = reserved;
  FreeTree(&chain);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(gState.memory.liveBlocks, before - 1); // only the statement after it
  EXPECT_EQ(reserved->kind, 42u);
  EXPECT_EQ(reserved->next, nullptr);
}

} // namespace
} // namespace modcomp_test
