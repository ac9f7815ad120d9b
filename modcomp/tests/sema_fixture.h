// A compile of a small model through the lexer and the parser for the semantic tests: names
// declared beforehand as declarations would declare them, the diagnostics as level, number,
// line and column, and the tree of each expression statement described as text.
#pragma once
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "modcomp/api.h"
#include "modcomp/lex/tokens.h"
#include "modcomp/name_pool.h"
#include "modcomp/opcodes.h"
#include "modcomp/sema/declarators.h"
#include "modcomp/sema/expressions.h"
#include "modcomp/sema/specifiers.h"
#include "modcomp/sema/string_pool.h"
#include "modcomp/sema/types.h"
#include "modcomp/sema/typing.h"
#include "modcomp/stages.h"
#include "modcomp/state.h"
#include "modcomp/tests/capture.h"
#include "modcomp/tests/phase_fixture.h"
#include "platform/tests/scratch_folder.h"

namespace modcomp_test {

inline std::string NameOf(uint16_t nameId) {
  NameEntry* entry = NameAt(nameId);
  return entry && entry->text ? entry->text : "?";
}

/// A type as text: "int", "uchar", "long", "ulong", "ptr(...)", "array3(...)", "fn(...)".
inline std::string DescribeType(const TypeNode* t) {
  if (!t)
    return "none";
  switch (t->kind) {
  case NK_BASIC_TYPE: {
    uint16_t f = static_cast<const BasicTypeNode*>(t)->flags;
    std::string q = f & BT_CONST ? "const " : "";
    if (f & BT_VOID)
      return q + "void";
    if (f & BT_LONG)
      return q + (f & BT_UNSIGNED ? "ulong" : "long");
    if (f & BT_CHAR)
      return q + (f & BT_SIGNED ? "schar" : "uchar");
    return q + (f & BT_UNSIGNED ? "uint" : "int");
  }
  case NK_POINTER_TYPE: {
    auto* p = static_cast<const PointerTypeNode*>(t);
    return std::string(p->qualifiers & kQualConst ? "cptr(" : "ptr(") + DescribeType(p->target) +
           ")";
  }
  case NK_ARRAY_TYPE: {
    auto* a = static_cast<const ArrayTypeNode*>(t);
    return std::string(a->qualifiers & kQualConst ? "carray" : "array") + std::to_string(a->count) +
           "(" + DescribeType(a->element) + ")";
  }
  case NK_FUNCTION_TYPE:
    return "fn(" + DescribeType(static_cast<const FunctionTypeNode*>(t)->returnType) + ")";
  case NK_STRUCT_TYPE:
    return "struct";
  case NK_UNION_TYPE:
    return "union";
  case NK_ENUM_TYPE:
    return "enum";
  default:
    return "kind" + std::to_string(t->kind);
  }
}

/// An expression as text: constants "#value/class", names, static addresses "&name+offset"
/// (the address) or "@name+offset" (the object there), and "(op operands)" for the rest, with
/// "#immediate" after an immediate-form instruction.
inline std::string DescribeTree(const TreeNode* n) {
  if (!n)
    return "null";
  auto expr = static_cast<const ExprNode*>(n);
  auto sub = [](const TreeNode* x) { return " " + DescribeTree(x); };
  switch (n->kind) {
  case NK_INT_CONSTANT:
    return "#" + std::to_string(static_cast<const IntConstNode*>(n)->value) + "/" +
           std::to_string(ValueClassOf(expr));
  case NK_STRING: {
    auto* s = static_cast<const StringLiteralNode*>(n);
    auto* entry = static_cast<const StringPoolEntry*>(s->poolEntry);
    std::string text = entry ? std::string(entry->text, entry->length) : "";
    return "\"" + text + "\"" + (s->offset ? "+" + std::to_string(s->offset) : "");
  }
  case NK_STATIC_ADDRESS: {
    auto* a = static_cast<const StaticAddressNode*>(n);
    std::string offset = a->offset ? "+" + std::to_string(a->offset) : "";
    return (expr->attribute & ATTR_ADDRESS ? "&" : "@") + NameOf(a->nameId) + offset;
  }
  case NK_IDENTIFIER: {
    const SymbolEntry* s = static_cast<const IdentifierNode*>(n)->symbol;
    return s ? NameOf(s->nameId) : "?";
  }
  case NK_PROPERTY_REF: {
    // A property record as an object: its family and its owner's index.
    auto* record =
        static_cast<const CpRecordNode*>(static_cast<const PropertyRefNode*>(n)->property);
    return record && record->target
               ? "%" + NameOf(record->target->nameId) + "@" + std::to_string(record->ownerIndex)
               : "%?";
  }
  case NK_CONDITIONAL: {
    auto* c = static_cast<const ConditionalNode*>(n);
    return "(?" + sub(c->test) + sub(c->thenValue) + sub(c->elseValue) + ")";
  }
  case NK_BINARY:
  case NK_COMMA: {
    auto* b = static_cast<const BinaryNode*>(n);
    std::string op = n->kind == NK_COMMA ? "," : std::to_string(b->op);
    return "(" + op + sub(b->left) + sub(b->right) + ")";
  }
  case NK_ASSIGN:
  case NK_ASSIGN_DISCARDED: {
    auto* a = static_cast<const AssignNode*>(n);
    std::string imm = a->right ? "" : "#" + std::to_string(a->immediate);
    return "(=" + std::to_string(a->op) + imm + (a->mixedWidth ? "m" : "") + sub(a->left) +
           (a->right ? sub(a->right) : "") + ")";
  }
  case NK_STRUCT_ASSIGN:
    return "(s=" + sub(static_cast<const AssignNode*>(n)->left) +
           sub(static_cast<const AssignNode*>(n)->right) + ")";
  case NK_UNARY: {
    auto* u = static_cast<const UnaryNode*>(n);
    bool immediate = u->op == 95 || u->op == 101 || u->op == 106 || u->op == 115;
    std::string imm = immediate ? "#" + std::to_string(u->immediate) : "";
    return "(" + std::to_string(u->op) + imm + sub(u->operand) + ")";
  }
  case NK_MEMBER: {
    auto* m = static_cast<const MemberNode*>(n);
    return "(." + sub(m->left) + " +" + std::to_string(m->memberOffset) +
           (m->directBase ? " direct" : "") + ")";
  }
  case NK_CALL: {
    auto* c = static_cast<const CallNode*>(n);
    std::string text = "(call" + sub(c->left);
    for (const TreeNode* a = c->right; a; a = a->next)
      text += sub(a);
    return text + ")";
  }
  case NK_INLINE: {
    auto* i = static_cast<const InlineNode*>(n);
    return "(inline" + std::to_string(i->instruction) + "#" + std::to_string(i->immediate) + ")";
  }
  case NK_INDEX:
  case NK_NV_INDEX: {
    auto* i = static_cast<const IndexNode*>(n);
    return "([]" + sub(i->left) + sub(i->right) + ")";
  }
  case NK_BIT_FIELD: {
    auto* b = static_cast<const BitFieldNode*>(n);
    std::string stored =
        expr->attribute & ATTR_BIT_FIELD_CONST ? " k" + std::to_string(b->storedConstant) : "";
    return "(bits w" + std::to_string(b->width) + " o" + std::to_string(b->bitOffset) + " m" +
           std::to_string(b->mask) + " s" + std::to_string(b->shift) + stored + sub(b->member) +
           ")";
  }
  default:
    if (n->kind >= NK_EVENT_FIRST && n->kind <= NK_EVENT_LAST) {
      // An event that stayed one, typed as the call of its routine.
      auto* e = static_cast<const EventNode*>(n);
      std::string text = "(ev" + std::to_string(n->kind) + (e->left ? sub(e->left) : "");
      for (const TreeNode* a = e->right; a; a = a->next)
        text += sub(a);
      return text + ")";
    }
    return "kind" + std::to_string(n->kind);
  }
}

/// One diagnostic: its level word (0 FYI, 1 warning, 2 error, 5 FATAL), number, line, column.
struct Diagnostic {
  int level;
  int number;
  int line;
  int column;
};

/// What a compile left of one expression statement.
struct Statement {
  std::string tree;
  uint8_t valueClass;
  std::string type;
};

/// A when clause of a task, as the task's rule received it.
struct Clause {
  uint32_t kind; // 98 with priority, 99
  uint32_t flag; // the clause flag
  std::string event;
};

class SemaTest : public ::testing::Test {
protected:
  void SetUp() override {
    CapturedPieces().clear();
    ASSERT_EQ(MdcInit(BuildRoot(), Capture), 1) << CapturedText();
    CapturedPieces().clear();
    gCurrent = this;
    source_ = *LexerTokenSource();
    source_.reduced = [](uint16_t rule) { gCurrent->Reduced(rule); };
    SetParserTokenSource(&source_);
  }
  void TearDown() override {
    SetParserTokenSource(nullptr);
    ResetCompilerState();
    gCurrent = nullptr;
  }

  /// A fresh session, for a test that compiles several models.
  void Restart() {
    TearDown();
    SetUp();
  }

  /// The names a test's models use, declared before the model is read.
  virtual void DeclareNames() {}

  /// Compiles the model text as the parse stage does; false when the compile aborted.
  bool Compile(const std::string& text) {
    path_ = folder_.Write("model.kx", text);
    statements_.clear();
    clauses_.clear();
    return Guarded([this] {
      OpenFileScope();
      CreateBasicTypes();
      ResetIoObjectState();
      InitMsgFields();
      DeclareNames();
      Parse(path_.c_str());
      PopAllInputs();
    });
  }

  /// The diagnostics reported, in order.
  static std::vector<Diagnostic> Diagnostics() {
    std::vector<Diagnostic> found;
    static const std::regex kMessage(
        R"((FYI|Warning|Error|FATAL):\s+\S+\s+(\d+)\(\s*(\d+)\):\n[^\n]*\[MDC#(\d+)\])");
    std::string text = CapturedText();
    for (std::sregex_iterator m(text.begin(), text.end(), kMessage), end; m != end; ++m) {
      std::string word = (*m)[1];
      int level = word == "FYI" ? 0 : word == "Warning" ? 1 : word == "Error" ? 2 : 5;
      found.push_back({level, std::stoi((*m)[4]), std::stoi((*m)[2]), std::stoi((*m)[3])});
    }
    static const std::regex kTrap(R"(\*\*\*TRAP (\d+)\*\*\*)");
    for (std::sregex_iterator m(text.begin(), text.end(), kTrap), end; m != end; ++m)
      found.push_back({9, std::stoi((*m)[1]), 0, 0});
    return found;
  }

  /// "level:number@line:column" for each diagnostic, blank-separated.
  static std::string DiagnosticText() {
    std::string text;
    for (const Diagnostic& d : Diagnostics()) {
      if (!text.empty())
        text += " ";
      text += std::to_string(d.level) + ":" + std::to_string(d.number) + "@" +
              std::to_string(d.line) + ":" + std::to_string(d.column);
    }
    return text;
  }

  /// Checks the diagnostics against the expected text, whose error levels 2 to 4 are told
  /// apart by the worst level of the compile.
  static void ExpectDiagnostics(const std::string& expected) {
    std::string shown;
    int worst = 0;
    std::regex item(R"((\d):(\d+)@(\d+):(\d+))");
    for (std::sregex_iterator m(expected.begin(), expected.end(), item), end; m != end; ++m) {
      int level = std::stoi((*m)[1]);
      worst = std::max(worst, level);
      if (!shown.empty())
        shown += " ";
      shown += std::to_string(level >= 2 && level <= 4 ? 2 : level) + ":" + (*m)[2].str() + "@" +
               (*m)[3].str() + ":" + (*m)[4].str();
    }
    EXPECT_EQ(DiagnosticText(), shown) << CapturedText();
    EXPECT_EQ(gState.diag.worstLevel, worst) << CapturedText();
  }

  /// The value of an enumeration constant the model declared.
  static int EnumValue(const char* name) {
    SymbolEntry* e = FindSymbolOfClass(FindName(name), SYM_ENUM_CONSTANT);
    return e ? static_cast<int8_t>(e->data.enumConstant.value) : -999;
  }

  // ---- names declared before the model, as their declarations will declare them

  static TypeNode* Basic(int index) { return BasicType(index); }
  static TypeNode* Ptr(TypeNode* target, uint16_t qualifiers = 0) {
    return MakePointerType(target, qualifiers);
  }
  static TypeNode* Arr(uint16_t count, TypeNode* element) { return MakeArrayType(count, element); }
  /// A function type with prototype parameters of these types (none: "(void)"); `ellipsis`
  /// ends the list with "...".
  static TypeNode* Fn(TypeNode* result, std::vector<TypeNode*> parameters, bool ellipsis = false,
                      bool prototype = true) {
    if (prototype && parameters.empty() && !ellipsis)
      parameters.push_back(Basic(PT_VOID));
    TreeNode* chain = nullptr;
    TreeNode** link = &chain;
    for (TypeNode* p : parameters) {
      auto* d = MakeAbstractDeclarator(nullptr);
      d->chain = p;
      *link = d;
      link = &d->next;
    }
    if (ellipsis)
      *link = NewNode(NK_ELLIPSIS, sizeof(TreeNode));
    return MakeFunctionType(result, prototype ? chain : nullptr, prototype ? 1 : 0);
  }
  /// A structure laid out from members of basic types; `bits` 0 for a plain member, `count` 0
  /// for one that is no array.
  struct Member {
    const char* name;
    uint16_t typeWords;
    uint8_t bits;
    uint16_t count;
    const char* structTag = nullptr; // a member of this structure type instead
  };
  static TypeNode* Struct(const char* tag, std::vector<Member> members, bool isUnion = false) {
    ListNode* declarations = NewList(nullptr);
    for (const Member& m : members) {
      TypeNode* specifier =
          m.structTag ? MakeTagType(NK_STRUCT_TYPE, nullptr, InternName(m.structTag), nullptr)
                      : MakeBasicTypeSpec(nullptr, m.typeWords);
      ListNode* specifiers = NewList(specifier);
      TreeNode* d = m.name ? static_cast<TreeNode*>(MakeDeclarator(nullptr, InternName(m.name)))
                           : MakeAbstractDeclarator(nullptr);
      if (m.count)
        d = MakeArrayDeclarator(d, MakeIntConstant(nullptr, 0, m.count));
      if (m.bits || !m.name)
        d = MakeBitField(d, MakeIntConstant(nullptr, 0, m.bits));
      AppendToList(declarations,
                   MakeDeclarationList(NK_MEMBER_DECLARATION, specifiers, NewList(d), CTX_MEMBER));
    }
    auto* type = static_cast<TagTypeNode*>(MakeTagType(isUnion ? NK_UNION_TYPE : NK_STRUCT_TYPE,
                                                       nullptr, InternName(tag), declarations));
    DeclareStructTag(type, nullptr);
    return type;
  }
  static SymbolEntry* Declare(const char* name, uint16_t symbolClass, TypeNode* type,
                              uint16_t storage = STORAGE_FILE_DEFAULT) {
    SymbolEntry* e = DeclareSymbol(nullptr, InternName(name), symbolClass);
    e->type = type;
    if (symbolClass == SYM_VARIABLE)
      e->data.variable.storage = storage;
    if (symbolClass == SYM_TYPEDEF)
      e->data.typedefName.storage = storage & STORAGE_CONST;
    if (symbolClass == SYM_FUNCTION)
      e->data.function.storage = storage;
    if (symbolClass == SYM_NV)
      e->data.nv.storage = storage;
    return e;
  }
  static SymbolEntry* Variable(const char* name, TypeNode* type,
                               uint16_t storage = STORAGE_FILE_DEFAULT) {
    return Declare(name, SYM_VARIABLE, type, storage);
  }
  /// A network variable of the value type; `count` 0 for one that is no array.
  static SymbolEntry* NetworkVariable(const char* name, TypeNode* value, bool output,
                                      uint16_t count = 0) {
    auto* spec = static_cast<NvSpecNode*>(NewTypeNode(NK_NV_SPEC, sizeof(NvSpecNode)));
    spec->valueType = value;
    spec->directionFlags = output ? 8 : 4;
    TypeNode* type = count ? Arr(count, spec) : static_cast<TypeNode*>(spec);
    return Declare(name, SYM_NV, type, 0);
  }

  std::vector<Statement> statements_; // the expression statements of the last compile
  std::vector<Clause> clauses_;       // the when clauses of its tasks, in order
  /// A long model's semantic errors are kept from reaching the error limit.
  bool belowErrorLimit_ = false;

private:
  /// Records the tree of each expression statement as its rule is reduced, before the
  /// statement's action takes it.
  void Reduced(uint16_t rule) {
    if (belowErrorLimit_)
      gState.diag.errorCount = 0;
    const ParserState& p = gState.parser;
    if (ParseRuleLength(rule) != 2)
      return;
    const TreeNode* node = p.stack[p.depth].value.node;
    if (p.stack[p.depth + 1].value.symbol == TK_SEMI) {
      if (node && IsExprKind(node->kind))
        statements_.push_back({DescribeTree(node), ClassOf(node), DescribeType(TypeOf(node))});
      return;
    }
    // A task: its list of when clauses, then the body, which leaves no value.
    if (!node || node->kind != NK_LIST || p.stack[p.depth + 1].value.node)
      return;
    for (const TreeNode* c = static_cast<const ListNode*>(node)->head; c; c = c->next)
      if (c->kind == NK_WHEN || c->kind == NK_WHEN_PRIORITY) {
        auto* w = static_cast<const WhenNode*>(c);
        clauses_.push_back({w->kind, w->clauseFlag, DescribeTree(w->event)});
      }
  }

  static inline SemaTest* gCurrent = nullptr;
  plat_test::ScratchFolder folder_;
  ParserTokenSource source_{};
  std::string path_;
};

/// A model of one function whose body is the text, which starts on line 2.
inline std::string Body(const std::string& statements) {
  return "void t(void) {\n" + statements + "\n}\n";
}

/// A model text with the diagnostics and the expression-statement trees it must give.
struct SnippetCase {
  const char* name;
  std::string text;
  const char* diagnostics;        // "level:number@line:column ..."
  std::vector<std::string> trees; // of the expression statements, in order
};
inline void PrintTo(const SnippetCase& c, std::ostream* out) {
  *out << c.name;
}

/// The names the snippet tables use, declared as their declarations will declare them:
///   c uchar, sc schar, i int, u unsigned, l long, ul unsigned long, kc const int, e eeprom
///   int, av an automatic int;
///   p and q long *, bp uchar *, kcp const uchar *, kp const int *, vp void *, ip int *;
///   a int[10], la long[4], s struct st { int x; long y; char z[3]; }, sa struct st[3],
///   sp struct st *, bf struct bits { unsigned pad:2, f:3, g:4, h:2; },
///   o struct outer { char k; struct st in; };
///   f1 void(int), fv void(void), fn void() without prototype, fe void(int, ...),
///   fc void(uchar *), fl long(long);
///   nvo an output long network variable, nvi an input one, nva an output int[4] one, nvh
///   one whose type is still to be inherited;
///   tm a timer, tag a message tag, fbk a functional block, hid a name declared hidden.
class PreludeTest : public SemaTest {
protected:
  void DeclareNames() override {
    Variable("c", Basic(PT_UCHAR));
    Variable("sc", Basic(PT_SCHAR));
    Variable("i", Basic(PT_SSHORT));
    Variable("u", Basic(PT_USHORT));
    Variable("l", Basic(PT_SLONG));
    Variable("ul", Basic(PT_ULONG));
    Variable("kc", Basic(PT_CONST_SSHORT), STORAGE_FILE_DEFAULT | STORAGE_CONST);
    Variable("e", Basic(PT_SSHORT), STORAGE_FILE_DEFAULT | STORAGE_EEPROM);
    Variable("av", Basic(PT_SSHORT), STORAGE_AUTO);
    Variable("p", Ptr(Basic(PT_SLONG)));
    Variable("q", Ptr(Basic(PT_SLONG)));
    Variable("bp", Ptr(Basic(PT_UCHAR)));
    Variable("kcp", Ptr(Basic(PT_CONST_UCHAR)));
    Variable("kp", Ptr(Basic(PT_CONST_SSHORT)));
    Variable("vp", Ptr(Basic(PT_VOID)));
    Variable("ip", Ptr(Basic(PT_SSHORT)));
    Variable("a", Arr(10, Basic(PT_SSHORT)));
    Variable("la", Arr(4, Basic(PT_SLONG)));
    TypeNode* st = Struct("st", {{"x", BT_INT, 0, 0}, {"y", BT_LONG, 0, 0}, {"z", BT_CHAR, 0, 3}});
    Variable("s", AddTypeRef(st));
    Variable("sa", Arr(3, AddTypeRef(st)));
    Variable("sp", Ptr(st));
    Variable("bf", Struct("bits", {{"pad", BT_UNSIGNED, 2, 0},
                                   {"f", BT_UNSIGNED, 3, 0},
                                   {"g", BT_UNSIGNED, 4, 0},
                                   {"h", BT_UNSIGNED, 2, 0}}));
    Variable("o", Struct("outer", {{"k", BT_CHAR, 0, 0}, {"in", 0, 0, 0, "st"}}));
    Declare("f1", SYM_FUNCTION, Fn(Basic(PT_VOID), {Basic(PT_SSHORT)}));
    Declare("fv", SYM_FUNCTION, Fn(Basic(PT_VOID), {}));
    Declare("fn", SYM_FUNCTION, Fn(Basic(PT_VOID), {}, false, false));
    Declare("fe", SYM_FUNCTION, Fn(Basic(PT_VOID), {Basic(PT_SSHORT)}, true));
    Declare("fc", SYM_FUNCTION, Fn(Basic(PT_VOID), {Ptr(Basic(PT_UCHAR))}));
    Declare("fl", SYM_FUNCTION, Fn(Basic(PT_SLONG), {Basic(PT_SLONG)}));
    NetworkVariable("nvo", Basic(PT_SLONG), true);
    NetworkVariable("nvi", Basic(PT_SLONG), false);
    NetworkVariable("nva", Basic(PT_SSHORT), true, 4);
    NetworkVariable("nvh", Basic(PT_SLONG), false)->data.nv.sizeWord = NV_TYPE_TO_INHERIT;
    Declare("tm", SYM_TIMER, nullptr);
    Declare("tag", SYM_MSG_TAG, nullptr);
    Declare("fbk", SYM_FBLOCK, nullptr);
    gState.symbols.hiddenInForce = true;
    Variable("hid", Basic(PT_UCHAR));
    gState.symbols.hiddenInForce = false;
  }
};

/// Compiles each case's model on the fixture `Base` and checks its diagnostics and trees.
template <class Base>
class SnippetCheck : public Base, public ::testing::WithParamInterface<SnippetCase> {
protected:
  void Check() {
    const SnippetCase& c = this->GetParam();
    ASSERT_TRUE(this->Compile(c.text)) << CapturedText();
    Base::ExpectDiagnostics(c.diagnostics);
    std::vector<std::string> trees;
    for (const auto& s : this->statements_)
      trees.push_back(s.tree);
    EXPECT_EQ(trees, c.trees);
  }
};
using SnippetTest = SnippetCheck<PreludeTest>;

} // namespace modcomp_test
