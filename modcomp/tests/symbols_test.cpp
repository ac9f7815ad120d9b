// Symbols and scopes: the redeclaration rules and their messages, the scope each class goes to,
// the namespace kind a name shows in each scope, function scopes, unused-name warnings and the
// release of symbols.
#include "modcomp/sema/symbols.h"

#include <map>
#include <vector>

#include "modcomp/sema/tree.h"
#include "modcomp/tests/phase_fixture.h"
#include "modcomp/tests/reported.h"

namespace modcomp_test {
namespace {

// The tests drive the symbol table through declarations and scope changes, and compare the
// returned entries, the scope lists, each name's chain of entries and the captured messages with
// tables of expected results. All of this state lives in gState, so tests that try several cases
// in a loop start it afresh for each one. The fixture leaves scope 0 open: the first PushScope of
// a test therefore opens the file scope, id 1, and the second a function's outermost scope, id 2.
// Redeclaration rules run as lists of steps through one checker, while the later tests call the
// scope, label, warning and release functions directly.
enum Op { OpDeclare, OpPush, OpPop, OpHiddenOn, OpHiddenOff };
// New is a non-null entry that differs from the last one accepted for the name, None is a null
// result, and Same is the very pointer the last accepted declaration returned.
enum Expect { New, None, Same };

// The defaults let a step that opens or closes a scope be written with its op alone; name, class
// and expectation are read only for OpDeclare.
struct Step {
  Op op;
  const char* name = "";
  uint16_t symbolClass = 0;
  Expect expect = New;
  Reported message = {0, 0}; // {0, 0}: no message
};

class SymbolsTest : public PhaseTest {
protected:
  void SetUp() override {
    PhaseTest::SetUp();
    OpenFileScope(); // scope 0, the predefined declarations
  }

  /// Empties the table and the scopes, and opens scope 0 again.
  void Restart() {
    // Scopes are released first, then the entries still chained to the names. Both are needed
    // before a name can be declared again as if for the first time.
    FreeAllScopes();
    for (uint16_t id = 0; id < gState.pool.count; ++id)
      FreeNameSymbols(id);
    // A case may end with the flag on; it is put back before scope 0 opens so that the next case's
    // declarations are not taken for hidden ones.
    gState.symbols.hiddenInForce = false;
    OpenFileScope();
    // Cleared last, so that nothing reported while releasing or reopening counts against the next
    // case.
    CapturedPieces().clear();
  }

  // Interning the same spelling again gives the same name id, so repeated calls meet the entries
  // already chained to that name.
  SymbolEntry* Declare(const char* name, uint16_t symbolClass, uint16_t line = 1) {
    SourcePosition at{1, 1, line};
    return DeclareSymbol(&at, InternName(name), symbolClass);
  }
  uint32_t KindOf(const char* name) { return NameAt(InternName(name))->namespaceKind; }

  /// Runs the steps; each declaration is checked for its result and its one message.
  void Run(const char* title, const std::vector<Step>& steps) {
    // Every case shares this one function, so the title in the trace is what tells which case
    // failed.
    SCOPED_TRACE(title);
    Restart();
    // Holds the last non-null result for each name. A name not seen yet reads as null, which is
    // why the New check also holds for a first declaration.
    std::map<std::string, SymbolEntry*> last;
    uint16_t line = 0;
    for (const Step& s : steps) {
      // Counts pushes and pops too, so the number in a failure is the position in the case's list.
      // In the first case the push is 1, f is 2, the second push 3 and the refused variable 4.
      ++line;
      switch (s.op) {
      case OpPush:
        PushScope(nullptr);
        continue;
      case OpPop:
        PopScope();
        continue;
      case OpHiddenOn:
      case OpHiddenOff:
        gState.symbols.hiddenInForce = s.op == OpHiddenOn;
        continue;
      case OpDeclare:
        break;
      }
      // Messages and worst level are cleared before each declaration so that the checks below see
      // this step alone; an earlier error would otherwise still stand in worstLevel.
      CapturedPieces().clear();
      ResetErrorPosition();
      gState.diag.worstLevel = MSG_FYI;
      SymbolEntry* result = Declare(s.name, s.symbolClass, line);
      SCOPED_TRACE(testing::Message()
                   << "step " << line << ": " << s.name << " class " << s.symbolClass);
      std::vector<Reported> expected;
      if (s.message.number)
        expected.push_back(s.message);
      // The whole list is compared, so a surplus message fails the step just as a missing one
      // does.
      EXPECT_EQ(ReportedMessages(), expected) << Describe(ReportedMessages());
      // The expected level follows from the message's letter: {311, 'W'} gives MSG_WARNING, 314
      // with 'E' gives MSG_ERROR, and {0, 0} leaves the MSG_FYI set above.
      int level = s.message.word == 'E' ? MSG_ERROR : s.message.word == 'W' ? MSG_WARNING : MSG_FYI;
      EXPECT_EQ(gState.diag.worstLevel, level);
      switch (s.expect) {
      case None:
        EXPECT_EQ(result, nullptr);
        break;
      case Same:
        EXPECT_EQ(result, last[s.name]);
        break;
      case New:
        // The checks below dereference result, so a null must stop here. This leaves Run only; the
        // caller goes on with its next case.
        ASSERT_NE(result, nullptr);
        EXPECT_NE(result, last[s.name]);
        EXPECT_EQ(SymbolClassOf(result), s.symbolClass);
        // An accepted declaration must become the head of its name's chain, ahead of any outer
        // entry it hides.
        EXPECT_EQ(NameAt(result->nameId)->newest, result);
        break;
      }
      // A refused declaration leaves the record alone, so a later Same or New is still measured
      // against the last accepted entry.
      if (result)
        last[s.name] = result;
    }
  }
};

Step D(const char* name, uint16_t symbolClass, Expect expect = New, Reported message = {0, 0}) {
  return {OpDeclare, name, symbolClass, expect, message};
}
const Step kPush{OpPush};
const Step kPop{OpPop};
const Reported k314{314, 'E'};

// Each case starts with only scope 0 open. Declarations before the first kPush are thus predefined
// ones, those after it are at file level, and those after a second kPush are local.
TEST_F(SymbolsTest, AppliesTheRedeclarationRules) {
  struct Case {
    const char* title;
    std::vector<Step> steps;
  };
  // The pairs of cases mark the edges of a rule. A local variable after a global function is
  // refused with 314, while a local typedef is accepted with warning 311; a tag declared after a
  // network variable becomes the newest entry, yet the check must still find the network variable
  // behind it.
  const Case cases[] = {
      {"a local variable may not take a global function's name",
       {kPush, D("f", SYM_FUNCTION), kPush, D("f", SYM_VARIABLE, None, k314)}},
      {"nor a global functional block's",
       {kPush, D("b", SYM_FBLOCK), kPush, D("b", SYM_VARIABLE, None, k314)}},
      {"a local typedef hides a global function with a warning",
       {kPush, D("f", SYM_FUNCTION), kPush, D("f", SYM_TYPEDEF, New, {311, 'W'})}},
      {"only a tag may take a network variable's name",
       {kPush, D("nv", SYM_NV), kPush, D("nv", SYM_VARIABLE, None, k314),
        D("nv", SYM_TYPEDEF, None, k314), D("nv", SYM_STRUCT_TAG)}},
      {"a tag in between does not unprotect a network variable",
       {kPush, D("nv", SYM_NV), D("nv", SYM_STRUCT_TAG), kPush, D("nv", SYM_VARIABLE, None, k314)}},
      {"timers and I/O objects are protected as well",
       {kPush, D("t", SYM_TIMER), D("t", SYM_TYPEDEF, None, k314), D("io", SYM_IO_OBJECT),
        D("io", SYM_ENUM_TAG), D("io", SYM_FUNCTION, None, k314)}},
      {"a variable and a typedef of one name in one block",
       {kPush, kPush, D("v", SYM_VARIABLE), D("v", SYM_TYPEDEF, None, k314)}},
      {"a typedef in an inner block may take an outer variable's name",
       {kPush, kPush, D("v", SYM_VARIABLE), kPush, D("v", SYM_TYPEDEF)}},
      {"a structure tag and a variable share a scope",
       {kPush, D("s", SYM_STRUCT_TAG), D("s", SYM_VARIABLE)}},
      {"an enumeration tag and a structure tag do not",
       {kPush, D("t", SYM_ENUM_TAG), D("t", SYM_STRUCT_TAG, None, k314)}},
      {"a function declared twice is one entry",
       {kPush, D("f", SYM_FUNCTION), D("f", SYM_FUNCTION, Same)}},
      {"a variable declared twice in one scope is one entry; an inner one is new",
       {kPush, D("x", SYM_VARIABLE), D("x", SYM_VARIABLE, Same), kPush, D("x", SYM_VARIABLE)}},
      {"a variable and a function of one name",
       {kPush, D("x", SYM_VARIABLE), D("x", SYM_FUNCTION, None, k314)}},
      {"a name the predefined header reserved is 307",
       {{OpHiddenOn},
        D("h", SYM_FUNCTION),
        {OpHiddenOff},
        kPush,
        D("h", SYM_VARIABLE, None, {307, 'E'}),
        D("h", SYM_STRUCT_TAG, None, {307, 'E'})}},
      {"another predefined name is 314",
       {D("p", SYM_FUNCTION), kPush, D("p", SYM_TYPEDEF, None, k314)}},
      {"get_nv_length_override may be declared again",
       {D("get_nv_length_override", SYM_FUNCTION), kPush,
        D("get_nv_length_override", SYM_FUNCTION, Same)}},
      {"a macro's name cannot be declared",
       {kPush, D("m", SYM_MACRO), D("m", SYM_VARIABLE, None, k314)}},
      {"a local typedef hides an enumeration constant",
       {kPush, D("e", SYM_ENUM_CONSTANT), kPush, D("e", SYM_TYPEDEF, New, {312, 'W'})}},
      {"an enumeration constant and a typedef in one scope",
       {kPush, D("e", SYM_ENUM_CONSTANT), D("e", SYM_TYPEDEF, None, k314)}},
      {"an inner typedef hides a label",
       {kPush, kPush, D("l", SYM_LABEL), kPush, D("l", SYM_TYPEDEF, New, {313, 'W'})}},
      {"a property family declared twice is one entry",
       {kPush, D("c", SYM_CP_FAMILY), D("c", SYM_CP_FAMILY, Same)}},
      {"a property family may not take a variable's name",
       {kPush, D("c", SYM_VARIABLE), D("c", SYM_CP_FAMILY, None, k314)}},
  };
  for (const Case& c : cases)
    Run(c.title, c.steps);
}

TEST_F(SymbolsTest, HasNoEntryForNoName) {
  // Neither a missing position nor the missing name may be reported; the null result is the only
  // sign.
  EXPECT_EQ(DeclareSymbol(nullptr, kNoName, SYM_VARIABLE), nullptr);
  EXPECT_TRUE(ReportedMessages().empty());
}

TEST_F(SymbolsTest, PutsEachClassInItsScope) {
  // Before the file scope exists, the file-level classes go to scope 0.
  EXPECT_EQ(Declare("early", SYM_MACRO)->scopeId, 0);
  PushScope(nullptr); // 1, the file scope
  PushScope(nullptr); // 2, a function's outermost scope
  PushScope(nullptr); // 3
  PushScope(nullptr); // 4, the current scope
  struct Case {
    uint16_t symbolClass;
    uint16_t scopeId;
  };
  // With scope 4 current, macros, functions and type library types still go to the file scope and
  // labels to scope 2; only the variable, the typedef and the tag stay in 4.
  const Case cases[] = {{SYM_MACRO, 1},    {SYM_FUNCTION, 1}, {SYM_TYPELIB_TYPE, 1}, {SYM_LABEL, 2},
                        {SYM_VARIABLE, 4}, {SYM_TYPEDEF, 4},  {SYM_STRUCT_TAG, 4}};
  std::map<uint16_t, int> listed; // entries per scope id, from the scopes' lists
  for (const Case& c : cases) {
    std::string name = "n" + std::to_string(c.symbolClass);
    SymbolEntry* symbol = Declare(name.c_str(), c.symbolClass);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->scopeId, c.scopeId) << "class " << c.symbolClass;
    ++listed[c.scopeId];
  }
  // Walks outwards from the current scope to scope 0, checking that each entry sits on the list of
  // the scope its scopeId names.
  for (ScopeRecord* s = gState.symbols.current; s; s = s->parent) {
    int cells = 0;
    for (SymbolEntry* e = s->first; e; e = e->nextInScope, ++cells)
      EXPECT_EQ(e->scopeId, s->id);
    // Scope 0 holds just "early", which is not counted in listed. The table puts 3 entries in
    // scope 1, 1 in scope 2 and 3 in scope 4; scope 3 must be empty, as a missing key reads as 0.
    EXPECT_EQ(cells, listed[s->id] + (s->id == 0 ? 1 : 0)) << "scope " << s->id;
  }
}

TEST_F(SymbolsTest, NamespaceKindFollowsTheVisibleEntry) {
  struct Case {
    Op op;
    const char* name;
    uint16_t symbolClass;
    uint32_t kind; // of the name, after the step
  };
  // The steps form one running sequence, so their order matters. T becomes a type name in scope 1
  // and an identifier once the variable is declared in scope 2; the enumeration tag in scope 3
  // changes nothing, and closing scope 2 brings the type name back.
  const Case cases[] = {
      {OpPush, "T", 0, NS_NONE},
      {OpDeclare, "T", SYM_TYPEDEF, NS_TYPE_NAME},
      {OpDeclare, "T", SYM_STRUCT_TAG, NS_TYPE_NAME}, // tags leave it
      {OpPush, "T", 0, NS_TYPE_NAME},
      {OpDeclare, "T", SYM_VARIABLE, NS_IDENTIFIER}, // the variable hides the typedef
      {OpPush, "T", 0, NS_IDENTIFIER},
      {OpDeclare, "T", SYM_ENUM_TAG, NS_IDENTIFIER},
      {OpPop, "T", 0, NS_IDENTIFIER},
      {OpPop, "T", 0, NS_TYPE_NAME}, // a type name again
      {OpDeclare, "M", SYM_MACRO, NS_MACRO},
      {OpDeclare, "L", SYM_LABEL, NS_NONE},
      {OpDeclare, "Ty", SYM_TYPELIB_TYPE, NS_TYPE_NAME},
      {OpDeclare, "F", SYM_CP_FAMILY, NS_CP_FAMILY},
      {OpDeclare, "N", SYM_NV, NS_IDENTIFIER},
      {OpDeclare, "B", SYM_FBLOCK, NS_IDENTIFIER},
  };
  int step = 0;
  for (const Case& c : cases) {
    ++step;
    if (c.op == OpPush)
      PushScope(nullptr);
    else if (c.op == OpPop)
      PopScope();
    else
      ASSERT_NE(Declare(c.name, c.symbolClass), nullptr) << step;
    EXPECT_EQ(KindOf(c.name), c.kind) << "step " << step << " " << c.name;
  }
  // Recomputed from the chain, each kind agrees with what the declarations left.
  for (const char* name : {"T", "M", "L", "Ty", "F", "N", "B"}) {
    uint32_t kind = KindOf(name);
    // A value that fits no expected kind is stored first, so a recomputation that left the field
    // untouched would fail.
    NameAt(InternName(name))->namespaceKind = 99;
    RecomputeNamespaceKind(InternName(name));
    EXPECT_EQ(KindOf(name), kind) << name;
  }

  // Undefining the macro takes its entry away.
  ASSERT_TRUE(UnlinkSymbol(NameAt(InternName("M"))->newest));
  EXPECT_EQ(KindOf("M"), NS_NONE);
  EXPECT_EQ(NameAt(InternName("M"))->newest, nullptr);
}

TEST_F(SymbolsTest, ClosingAScopeMakesTheOuterEntryVisibleAgain) {
  PushScope(nullptr);
  SymbolEntry* outer = Declare("x", SYM_VARIABLE);
  ScopeRecord* block = PushScope(nullptr);
  SymbolEntry* inner = Declare("x", SYM_TYPEDEF);
  // The lookup goes by class as well as by name: the outer variable is found although the inner
  // typedef is the newer entry for x.
  EXPECT_EQ(LookupSymbol("x", SYM_VARIABLE), outer);
  EXPECT_EQ(LookupSymbol("x", SYM_TYPEDEF), inner);
  // Closing a scope hands its record back instead of freeing it. The entries leave their names'
  // chains but stay on the record's list, and the caller then owns the record.
  EXPECT_EQ(PopScope(), block);
  EXPECT_EQ(LookupSymbol("x", SYM_TYPEDEF), nullptr);
  EXPECT_EQ(LookupSymbol("x", SYM_VARIABLE), outer);
  EXPECT_EQ(LookupSymbol("unknown name", SYM_VARIABLE), nullptr);
  // The closed scope keeps its list for its block statement.
  ASSERT_NE(block->first, nullptr);
  EXPECT_EQ(block->first, inner);
  EXPECT_EQ(block->last, inner);
  uint32_t before = gState.memory.liveBlocks;
  ReleaseScope(block, false);
  // Releasing the record frees the symbols on its list with it: here the typedef x and the record
  // itself.
  EXPECT_EQ(gState.memory.liveBlocks, before - 2); // symbol, record
}

TEST_F(SymbolsTest, UnlinkingKeepsTheScopeListInDeclarationOrder) {
  ScopeRecord* scope = PushScope(nullptr);
  SymbolEntry* a = Declare("a", SYM_VARIABLE);
  SymbolEntry* b = Declare("b", SYM_VARIABLE);
  SymbolEntry* c = Declare("c", SYM_VARIABLE);
  // Taking b out has to join a to c, or the walk from first would lose c or still reach b.
  ASSERT_TRUE(UnlinkSymbol(b)); // from the middle
  // Here last must move back to a. If it still pointed to c, d would be linked behind c and never
  // be reached from first.
  ASSERT_TRUE(UnlinkSymbol(c)); // the last: the next declaration follows a
  SymbolEntry* d = Declare("d", SYM_VARIABLE);
  std::vector<SymbolEntry*> listed;
  for (SymbolEntry* e = scope->first; e; e = e->nextInScope)
    listed.push_back(e);
  EXPECT_EQ(listed, (std::vector<SymbolEntry*>{a, d}));
  EXPECT_EQ(scope->last, d);
  // Unlinked entries are on no list any more, so releasing the scope would not free them; the test
  // has to do it.
  ReleaseSymbol(b, true);
  ReleaseSymbol(c, true);
  EXPECT_EQ(PopScope(), scope);
  EXPECT_EQ(LookupSymbol("d", SYM_VARIABLE), nullptr);
  ReleaseScope(scope, false);
}

TEST_F(SymbolsTest, FunctionBodyReusesTheParameterScope) {
  PushScope(nullptr);
  auto declarator = [](const char* name) {
    DeclaratorNode* d = NewNodeT<DeclaratorNode>(NK_DECLARATOR);
    d->nameId = InternName(name);
    return d;
  };
  FunctionTypeNode* type =
      static_cast<FunctionTypeNode*>(NewTypeNode(NK_FUNCTION_TYPE, sizeof(FunctionTypeNode)));
  // The parameter list is a, b and then an ellipsis node, which declares nothing but makes the
  // scope's varArgs 1.
  type->parameters = declarator("a");
  type->parameters->next = declarator("b");
  type->parameters->next->next = NewNode(NK_ELLIPSIS, sizeof(TreeNode));
  FunctionHeadNode* head = NewNodeT<FunctionHeadNode>(NK_FUNCTION_HEAD);
  // This name makes PushScope record the scope in overrideScopeId; the field returns to kNoScope
  // once the scope is closed.
  head->nameId = InternName("get_nv_length_override");
  head->functionType = type;

  // Given a function head, PushScope declares the parameters in the new scope and sets
  // bodyPending, so that the next push is taken for the body's braces.
  ScopeRecord* parameters = PushScope(head);
  EXPECT_EQ(parameters->id, 2);
  EXPECT_EQ(parameters->varArgs, 1);
  EXPECT_EQ(parameters->bodyPending, 1);
  EXPECT_EQ(parameters->resultClass, VC_UNTYPED);
  EXPECT_EQ(gState.symbols.overrideScopeId, 2);
  for (const char* name : {"a", "b"}) {
    SymbolEntry* p = LookupSymbol(name, SYM_VARIABLE);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(p->scopeId, 2);
    EXPECT_EQ(p->data.variable.storage, STORAGE_AUTO | STORAGE_PARAMETER);
  }
  // No new scope is opened here: the same record comes back and bodyPending is cleared, so the
  // push after this one opens scope 3 as an ordinary block.
  EXPECT_EQ(PushScope(nullptr), parameters); // the body's braces
  EXPECT_EQ(parameters->bodyPending, 0);
  ScopeRecord* inner = PushScope(nullptr); // a block inside the body
  EXPECT_EQ(inner->id, 3);
  // Two pops balance three pushes, because the body shared the parameters' scope: the first closes
  // 3, the second closes 2.
  PopScope();
  PopScope();
  EXPECT_EQ(gState.symbols.overrideScopeId, kNoScope);
  EXPECT_EQ(LookupSymbol("a", SYM_VARIABLE), nullptr);
}

TEST_F(SymbolsTest, GotoAndLabelShareOneEntryAndALabelIsDefinedOnce) {
  PushScope(nullptr);
  PushScope(nullptr); // the function
  PushScope(nullptr); // a block inside it
  SourcePosition first{1, 1, 3}, second{1, 1, 4}, third{1, 1, 5}, fourth{1, 1, 6};
  // A goto may come before its label. It creates the label's entry in scope 2, though scope 3 is
  // current, and marks it referenced; node stays null until the label is defined.
  GotoNode* a = MakeGotoStatement(&first, InternName("out"));
  GotoNode* b = MakeGotoStatement(&second, InternName("out"));
  ASSERT_NE(a->label, nullptr);
  EXPECT_EQ(a->label, b->label);
  EXPECT_EQ(a->label->scopeId, 2);
  EXPECT_TRUE(a->label->classWord & SYM_REFERENCED);
  EXPECT_EQ(a->label->node, nullptr);
  // The definition fills in the entry the gotos already share, so both reach the statement without
  // being changed.
  LabelNode* label = MakeLabelStatement(&third, InternName("out"));
  EXPECT_EQ(a->label->node, label);
  EXPECT_TRUE(ReportedMessages().empty());
  // A set node is what shows that the label is already defined. The second definition is refused
  // with 314 and the entry keeps the first statement.
  MakeLabelStatement(&fourth, InternName("out"));
  EXPECT_EQ(ReportedMessages(), (std::vector<Reported>{k314}));
  EXPECT_EQ(a->label->node, label);
}

TEST_F(SymbolsTest, WarnsOfUnusedNamesInTheChipModesOnly) {
  struct Case {
    uint16_t symbolClass;
    bool referenced;
    bool warnedInChipMode;
  };
  const Case cases[] = {{SYM_VARIABLE, false, true},    {SYM_VARIABLE, true, false},
                        {SYM_LABEL, false, true},       {SYM_NV, false, true},
                        {SYM_FUNCTION, false, true},    {SYM_CP_FAMILY, false, true},
                        {SYM_TYPEDEF, false, false},    {SYM_ENUM_CONSTANT, false, false},
                        {SYM_STRUCT_TAG, false, false}, {SYM_FBLOCK, false, false}};
  for (uint32_t mode : {MODE_N, MODE_F}) {
    gState.session.mode = mode;
    for (const Case& c : cases) {
      Restart();
      // Two scopes are opened because a label goes to a function's outermost scope, while the
      // function itself goes to the file scope.
      PushScope(nullptr);
      PushScope(nullptr);
      SymbolEntry* symbol = Declare("unused", c.symbolClass);
      ASSERT_NE(symbol, nullptr);
      if (c.referenced)
        symbol->classWord |= SYM_REFERENCED;
      // Drops anything the declaration reported, so that only WarnIfUnused is measured.
      CapturedPieces().clear();
      WarnIfUnused(symbol);
      // The same rows run in both modes: the table's last column counts in MODE_N, and in MODE_F
      // no row may warn.
      bool warned = mode == MODE_N && c.warnedInChipMode;
      EXPECT_EQ(ReportedMessages(), (warned ? Messages{{310, 'W'}} : Messages{}))
          << "mode " << mode << " class " << c.symbolClass << " referenced " << c.referenced;
    }
  }
  // The override function is let off while its image extension is on.
  gState.session.mode = MODE_N;
  for (int extension : {0, 1}) {
    Restart();
    gState.codegen.imageExtensions[EXT_NV_LENGTH_OVERRIDE] = extension;
    PushScope(nullptr);
    // The function is unreferenced, so it gets the ordinary 310 with the extension at 0 and
    // nothing with it at 1.
    WarnIfUnused(Declare("get_nv_length_override", SYM_FUNCTION));
    EXPECT_EQ(ReportedMessages().size(), extension ? 0u : 1u);
  }
}

TEST_F(SymbolsTest, FileScopePassWarnsByStorage) {
  gState.session.mode = MODE_N;
  struct Case {
    bool plainC;
    uint16_t storage;
    bool warned;
  };
  // External names never warn and static ones warn in both languages. Names without a storage
  // class differ: they warn outside plain C but not in it.
  const Case cases[] = {
      {false, 0, true}, {false, STORAGE_STATIC, true}, {false, STORAGE_EXTERN, false},
      {true, 0, false}, {true, STORAGE_STATIC, true},  {true, STORAGE_EXTERN, false}};
  for (const Case& c : cases) {
    Restart();
    gState.names.plainC = c.plainC;
    PushScope(nullptr);
    // Storage is not an argument of the declaration, so it is set on the entry afterwards, before
    // the pass reads it.
    Declare("v", SYM_VARIABLE)->data.variable.storage = c.storage;
    Declare("f", SYM_FUNCTION)->data.function.storage = c.storage;
    EndFileScope();
    // Each case declares one variable and one function under the same rule, so a warned case gives
    // exactly two messages and any other none.
    EXPECT_EQ(ReportedMessages().size(), c.warned ? 2u : 0u)
        << "plain C " << c.plainC << " storage " << c.storage;
  }
  // After a severe error the pass stops.
  Restart();
  gState.names.plainC = false;
  PushScope(nullptr);
  Declare("v", SYM_VARIABLE);
  // The level is raised by hand. The unused v would otherwise be warned of, as the first row
  // shows, so silence proves that the pass stopped.
  gState.diag.worstLevel = MSG_SEVERE;
  EndFileScope();
  EXPECT_TRUE(ReportedMessages().empty());
}

std::vector<uint16_t> gWrittenScopes;
// Stands in as the debug writer. It cannot reach the fixture, so the ids collect in a namespace
// variable that a test must clear before use.
void RecordScope(ScopeRecord* scope) {
  gWrittenScopes.push_back(scope->id);
}

TEST_F(SymbolsTest, WritesDebugRecordsOfScopesThatNeedThem) {
  gState.session.mode = MODE_N;
  gState.symbols.writeScopeDebug = RecordScope;
  gWrittenScopes.clear();
  PushScope(nullptr); // 1
  PushScope(nullptr); // 2: a function's outermost scope
  PushScope(nullptr); // 3: an empty block
  PopScope();         // not written
  PushScope(nullptr); // 4: a block that declares
  // x counts as used, which leaves y as the only name the closing scope can warn of.
  Declare("x", SYM_VARIABLE)->classWord |= SYM_REFERENCED;
  Declare("y", SYM_VARIABLE);
  PopScope(); // 4, warning of y only
  EXPECT_EQ(ReportedMessages(), (std::vector<Reported>{{310, 'W'}}));
  PopScope(); // 2
  EndFileScope();
  // Scopes are written as they close, so inner ones come first. Scope 2 is written although it
  // declares nothing, the empty block 3 is not, and the id 4 shows that a closed scope's id is not
  // used again.
  EXPECT_EQ(gWrittenScopes, (std::vector<uint16_t>{4, 2, 1}));

  gWrittenScopes.clear();
  // The writer is still installed, so an empty list shows that the mode alone holds the records
  // back.
  gState.session.mode = MODE_F;
  PushScope(nullptr);
  PopScope();
  EndFileScope();
  EXPECT_TRUE(gWrittenScopes.empty());
}

TEST_F(SymbolsTest, ReleasesMacroBodiesAndKeepsStaticsUnlessForced) {
  PushScope(nullptr);
  // Names are interned before the count is taken, so that blocks the name pool needs do not
  // disturb the comparison.
  uint16_t m = InternName("M"), s = InternName("s");
  uint32_t before = gState.memory.liveBlocks;
  SymbolEntry* macro = DeclareSymbol(nullptr, m, SYM_MACRO);
  // Builds a body of two segments, each put in front of the last. The block count returns to its
  // start only if the release follows the whole chain and frees each segment with its text.
  for (int i = 0; i < 2; ++i) {
    MacroSegment* segment = static_cast<MacroSegment*>(MemAllocZero(sizeof(MacroSegment)));
    segment->text = PoolStrDup("x");
    segment->next = macro->macroBody;
    macro->macroBody = segment;
  }
  ASSERT_TRUE(UnlinkSymbol(macro)); // also off the file scope's list
  ReleaseSymbol(macro, false);
  EXPECT_EQ(gState.memory.liveBlocks, before);

  SymbolEntry* variable = DeclareSymbol(nullptr, s, SYM_VARIABLE);
  variable->data.variable.storage = STORAGE_STATIC;
  ASSERT_TRUE(UnlinkSymbol(variable));
  // Without force a static variable's entry survives its release, hence one block more than
  // before; the forced call below then frees it.
  ReleaseSymbol(variable, false);
  EXPECT_EQ(gState.memory.liveBlocks, before + 1);
  ReleaseSymbol(variable, true);
  EXPECT_EQ(gState.memory.liveBlocks, before);
}

TEST_F(SymbolsTest, TheEndOfRunReleaseLeavesOnlyTheNames) {
  // Names outlive the release, so they are interned ahead of the count; only symbols and scopes
  // may differ between the two readings.
  uint16_t a = InternName("a"), b = InternName("b"), c = InternName("c");
  // Start from a pool without symbols (the session's predefined macros are some).
  FreeAllScopes();
  for (uint16_t id = 0; id < gState.pool.count; ++id)
    FreeNameSymbols(id);
  uint32_t before = gState.memory.liveBlocks;
  // No scope is open at this point, so the release by name below has to cover this entry.
  DeclareSymbol(nullptr, a, SYM_MACRO); // from an option, before any scope
  OpenFileScope();
  PushScope(nullptr);
  DeclareSymbol(nullptr, b, SYM_FUNCTION);
  PushScope(nullptr);
  // A static is what an unforced release would keep, so this entry shows that the end of the run
  // frees statics too.
  DeclareSymbol(nullptr, c, SYM_VARIABLE)->data.variable.storage = STORAGE_STATIC;
  // The scopes are still open here: the release must cope with a run that ended without closing
  // them.
  FreeAllScopes();
  for (uint16_t id = 0; id < gState.pool.count; ++id)
    FreeNameSymbols(id);
  EXPECT_EQ(gState.memory.liveBlocks, before);
  EXPECT_EQ(gState.symbols.current, nullptr);
  for (uint16_t id : {a, b, c}) {
    EXPECT_EQ(NameAt(id)->newest, nullptr);
    EXPECT_EQ(NameAt(id)->namespaceKind, NS_NONE);
  }
}

} // namespace
} // namespace modcomp_test
