// Operand typing: the value-class conversions and their truncation messages, the typing of
// shifts, pointer arithmetic, calls, assignments, unary operators and indexes, decay to
// pointers, and the checks the generation of initialisers relaxes.
#include <gtest/gtest.h>

#include "modcomp/tests/sema_fixture.h"

namespace modcomp_test {
namespace {

// Compiles short C snippets, or builds expression nodes by hand, and compares the resulting trees,
// types, value classes and messages with expected text. The table cases run through Check(), while
// the fixtures further down call Compile themselves, or skip the parser and call the typing
// services directly. Snippet tests read the parsed statements from statements_, and service tests
// read messages from the captured output. That output accumulates within a test, so a check that
// it is empty must come before the calls that print, or after a clear.
class TypingTest : public SnippetTest {};

TEST_P(TypingTest, TypesItsOperandsAndReportsItsErrors) {
  Check();
}

const SnippetCase kTyping[] = {
    // 300 into a byte is an error, -128 a warning, a 16-bit 2 (sizeof) only for FYI messages.
    {"TruncatedConstants",
     "#pragma fyi_on\n" + Body("c = 300; c = -128; c = sizeof(l); c = l;"),
     "2:211@3:5 1:211@3:14 0:211@3:24 1:212@3:39",
     {"(=2 c #44/3)", "(=2 c #128/3)", "(=2 c #2/3)", "(=2 c (77 l))"}},
    {"UsualConversions",
     Body("c + sc; sc + l; c + l; l + ul; c == u; i < c;"),
     "",
     {"(98 c sc)", "(97 sc l)", "(96 c l)", "(99 l ul)", "(142 c u)", "(159 i c)"}},
    {"Shifts",
     Body("c >> 2; sc >> 2; ul >> 2; l << c; c << l; sc >> c; 1 << 3;"),
     "",
     {"(131 c)", "(121 sc)", "(185 ul #2/3)", "(183 l c)", "(182 c (77 l))", "(180 sc c)", "#8/2"}},
    {"PointerArithmetic",
     Body("p - q; bp - bp; p + 3; 3 + p; p - 1; p == 0; p < q; p && q;"),
     "",
     {"(152 (112 p q) #2/4)", "(112 bp bp)", "(96 #6/3 p)", "(96 #6/3 p)", "(97 #254/3 p)",
      "(175 p)", "(161 p q)", "(245 (107 p) (107 q))"}},
    {"PointerArithmeticErrors",
     Body("p * 2; p - bp; p + q;"),
     "2:201@2:1 2:201@2:8 2:201@2:16",
     {"(144 p #2/2)", "(111 p bp)", "(98 p q)"}},
    {"OperandsWithoutValue",
     Body("s + 1; fv() + 1; tag + 1;"),
     "2:202@2:1 2:202@2:8 2:202@2:18",
     {"(98 s #1/0)", "(98 (call fv) #1/0)", "(98 tag #1/0)"}},
    {"Calls",
     Body("f1(1, 2); fv(1); fn(); f1(); fc(p); f1(s); f1(p); f1(300); fl(c);"),
     "2:199@2:1 2:193@2:11 2:192@2:18 2:194@2:24 2:197@2:33 2:195@2:40 2:198@2:47 2:211@2:54",
     {"(call f1 #1/2 #2/2)", "(call fv #1/0)", "(call fn)", "(call f1)", "(call fc p)",
      "(call f1 s)", "(call f1 p)", "(call f1 #44/2)", "(call fl (225 c))"}},
    {"APointerToConstForAPointerToNonConst",
     Body("fc(kcp); bp = kcp; fc(0); bp = 0;"),
     "2:196@2:4 2:196@2:10",
     {"(call fc kcp)", "(=2 bp kcp)", "(call fc #0/6)", "(=2 bp #0/6)"}},
    // The walk stops at "...", and the message's level ends the parse before the statement.
    {"AVariableArgumentList", Body("fe(1, 2);"), "4:331@2:1", {}},
    {"PointerAssignments",
     Body("ip = p; vp = p; p = vp; i = p; p += 2; p -= c; vp = fv;"),
     "2:197@2:1 2:200@2:25",
     {"(=2 ip p)", "(=2 vp p)", "(=2 p vp)", "(=2 i p)", "(=96m p #4/3)",
      "(=112 p (183 (225 c) #1/3))", "(=2 vp &fv)"}},
    {"UnaryOperators",
     Body("!l; -l; ~c; -p; *i; &5; ++5; ++a; *p; &nvo; &e; &fv;"),
     "2:205@2:13 2:206@2:17 2:207@2:21 2:188@2:27 2:190@2:32",
     {"(175 l)", "(179 l)", "(104 c)", "(178 p)", "(242 i)", "(243 #5/2)", "(234 #5/2)", "(235 &a)",
      "(242 p)", "&nvo", "&e", "&fv"}},
    // A value without arithmetic value suits no operator.
    {"UnaryOperatorsOnStructuresAndVoid",
     Body("-s; ~fv(); !s;"),
     "2:209@2:1 2:209@2:5 2:209@2:12",
     {"(178 s)", "(104 (call fv))", "(174 s)"}},
    {"IncrementsAndDecrements",
     Body("++c; c++; --l; l--; p++; --kc;"),
     "2:188@2:28",
     {"(234 c)", "(238 c)", "(237 l)", "(241 l)", "(239 p)", "(236 kc)"}},
    {"Indexes",
     Body("a[3]; a[c]; p[1]; la[i]; nva[1];"),
     "",
     {"@a+3", "([] a c)", "([] p #2/5)", "([] la (183 (190 i) #1/3))", "@nva+1"}},
    {"IndexesOutOfRange",
     Body("a[10]; a[-1]; nva[4];"),
     "1:345@2:1 1:345@2:8 2:345@2:15",
     {"@a+10", "@a+-1", "@nva+4"}},
    {"IndexErrors",
     Body("i[1]; a[p]; a[s];"),
     "2:203@2:1 2:204@2:7 2:204@2:13",
     {"([] i #1/0)", "([] a p)", "([] a s)"}},
    {"CallOfANonFunction",
     Body("c(1); p(2);"),
     "2:191@2:1 2:191@2:7",
     {"(call c #1/0)", "(call p #2/2)"}},
    // The value follows the target of a compound assignment, which keeps its class.
    {"CompoundAssignmentsKeepTheTargetsClass",
     Body("c += l; l += c; c <<= l; c += 300;"),
     "",
     {"(=98 c (77 l))", "(=96m l c)", "(=182 c (77 l))", "(=95#44 c)"}},
    {"ConditionWithoutValue",
     Body("fv() ? 1 : 2; s ? 1 : 2;"),
     "2:210@2:1 2:210@2:15",
     {"(? (call fv) #1/2 #2/2)", "(? s #1/2 #2/2)"}},
};

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Operands, TypingTest, ::testing::ValuesIn(kTyping),
                         [](const auto& info) { return std::string(info.param.name); });

// The const belongs to the type pointed to: the plain variable c gives cptr(uchar), while e and
// nvo give a pointer to a const type. The address of a[2] points to the element type, not to the
// array.
TEST_F(TypingTest, AnAddressTakenOfAReadOnlyOrEepromObjectPointsToConst) {
  ASSERT_TRUE(Compile(Body("&e; &nvo; &c; &a[2];")));
  ExpectDiagnostics("");
  std::vector<std::string> types;
  for (const Statement& s : statements_)
    types.push_back(s.type);
  // Comparing the whole vector checks the number and order of the statements as well as their
  // types, so no index can run past the end.
  EXPECT_EQ(types, (std::vector<std::string>{"cptr(const int)", "cptr(const long)", "cptr(uchar)",
                                             "cptr(int)"}));
}

TEST_F(TypingTest, UnderRelaxedCastingConstLossIsAWarning) {
  ASSERT_TRUE(Compile("#pragma relaxed_casting_on\n" + Body("fc(kcp); bp = kcp;")));
  ExpectDiagnostics("1:464@3:4 1:196@3:10");
}

/// While the start-up code of initialised variables is generated, read-only objects take
/// their values, and addresses are taken of what has no storage yet.
class InitialisationTypingTest : public PreludeTest {
protected:
  // The flag is set only after the base class has declared its names, so those declarations run
  // without it and the snippet's statements are typed with it.
  void DeclareNames() override {
    PreludeTest::DeclareNames();
    gState.codegen.generatingInit = 1;
  }
};

TEST_F(InitialisationTypingTest, RelaxesTheAssignmentAddressAndConstChecks) {
  // Without the flag, fc(kcp) is error 196, as the table shows; here the whole line must pass
  // without a message.
  ASSERT_TRUE(Compile(Body("kc = 1; *kp = 2; &tm; fc(kcp);")));
  ExpectDiagnostics("");
  // A fatal assertion, because the next line indexes the third statement, &tm, and would read out
  // of bounds if fewer had been parsed.
  ASSERT_EQ(statements_.size(), 4u);
  EXPECT_EQ(statements_[2].valueClass, VC_ADDRESS);
}

// ---- the services on nodes made directly

class TypingServiceTest : public PreludeTest {
protected:
  // Compiling an empty source comes before any node is made by hand. Clearing the capture
  // afterwards lets a test take an empty text to mean that its own calls printed nothing. If the
  // compile fails, the fatal assertion keeps the test body from running.
  void SetUp() override {
    PreludeTest::SetUp();
    ASSERT_TRUE(Compile(""));
    CapturedPieces().clear();
  }
  static TreeNode* Name(const char* name) {
    return MakeIdentifierExpr(nullptr, InternName(name), false);
  }
};

// Some conversions need no operator and only change the class or type: l to VC_U16 stays the bare
// l but becomes ulong, and c already serves as a truth value. The others wrap the operand, with an
// opcode that depends on its width: discarding c gives 76, discarding l gives 226.
TEST_F(TypingServiceTest, ConvertsBetweenTheValueClasses) {
  const struct {
    const char* name;
    uint8_t to;
    const char* tree;
    const char* type;
  } cases[] = {
      {"c", VC_ZERO_ONE, "(176 c)", "int"}, {"l", VC_ZERO_ONE, "(177 l)", "int"},
      {"l", VC_TRUTH, "(107 l)", "uint"},   {"c", VC_TRUTH, "c", "uchar"},
      {"l", VC_U8, "(77 l)", "uint"},       {"sc", VC_S16, "(190 sc)", "long"},
      {"c", VC_U16, "(225 c)", "ulong"},    {"l", VC_U16, "l", "ulong"},
      {"c", VC_NO_ARITH, "(76 c)", "void"}, {"l", VC_NO_ARITH, "(226 l)", "void"},
      {"p", VC_ADDRESS, "p", "ptr(long)"},
  };
  for (const auto& c : cases) {
    TreeNode* x = ConvertValueClass(Name(c.name), c.to, false);
    EXPECT_EQ(DescribeTree(x), c.tree) << c.name << " to " << int(c.to);
    EXPECT_EQ(DescribeType(TypeOf(x)), c.type) << c.name << " to " << int(c.to);
    EXPECT_EQ(ClassOf(x), c.to);
  }
  // Narrowing an extension gives back the byte it extended.
  TreeNode* widened = ConvertValueClass(Name("sc"), VC_S16, false);
  // The extension node is removed rather than wrapped in a narrowing one, so the result is sc and
  // not (77 (190 sc)).
  EXPECT_EQ(DescribeTree(ConvertValueClass(widened, VC_S8, false)), "sc");
  // A constant is converted in place.
  EXPECT_EQ(DescribeTree(ConvertValueClass(MakeIntConstant(nullptr, 0, 0x80), VC_S16, false)),
            "#128/4");
  // Signedness decides the high byte. The signed byte 0xFF is -1 and widens to 0xFFFF, 65535,
  // whereas the 0x80 above, made without the signed class, widens to 128 with a zero high byte.
  TreeNode* negative =
      ConvertValueClass(MakeIntConstant(nullptr, CS_SIGNED_BYTE, 0xFF), VC_S16, false);
  EXPECT_EQ(DescribeTree(negative), "#65535/4");
  // Covers every conversion above: even narrowing l to a byte prints nothing when the service is
  // called directly.
  EXPECT_EQ(CapturedText(), "");
}

// The trees are built once and used twice, first for the side-effect queries and then for
// DiscardValue. The queries must come first, since discarding rewrites or drops the tree it is
// given.
TEST_F(TypingServiceTest, TellsTheExpressionsWithSideEffectsAndDiscardsValues) {
  TreeNode* call = MakeCall(Name("fv"), nullptr);
  TreeNode* assignment = MakeAssignment(OP_ASSIGN, Name("c"), MakeIntConstant(nullptr, 0, 1));
  TreeNode* increment = MakeUnaryExpr(OP_PRE_INC, nullptr, Name("c"));
  TreeNode* sum = MakeBinaryExpr(OP_ADD, Name("c"), Name("u"));
  TreeNode* sumWithCall = MakeBinaryExpr(OP_ADD, Name("c"), MakeCall(Name("fl"), nullptr));
  EXPECT_TRUE(HasSideEffect(call));
  EXPECT_TRUE(HasSideEffect(assignment));
  EXPECT_TRUE(HasSideEffect(increment));
  EXPECT_FALSE(HasSideEffect(sum));
  // The addition itself has no effect; the answer comes from the call beneath it, so the search
  // has to descend into the operands.
  EXPECT_TRUE(HasSideEffect(sumWithCall));
  EXPECT_FALSE(HasSideEffect(Name("c")));
  EXPECT_FALSE(HasSideEffect(MakeIntConstant(nullptr, 0, 1)));
  // A missing expression counts as having an effect.
  EXPECT_TRUE(HasSideEffect(nullptr));

  // A statement of its value alone is dropped; an increment loses its value; an assignment
  // becomes one whose value is unused.
  EXPECT_EQ(DiscardValue(sum), nullptr);
  EXPECT_NE(CapturedText().find("[MDC#173]"), std::string::npos) << CapturedText();
  // The pre-increment, opcode 234 when its value is used, turns into opcode 230, which leaves
  // none.
  EXPECT_EQ(DescribeTree(DiscardValue(increment)), "(230 c)");
  TreeNode* unused = DiscardValue(assignment);
  EXPECT_EQ(unused->kind, NK_ASSIGN_DISCARDED);
  EXPECT_EQ(ClassOf(unused), VC_NO_ARITH);
  // The call must still run, so it is kept and its word result is dropped by 226, the same
  // operator that discards l.
  EXPECT_EQ(DescribeTree(DiscardValue(MakeCall(Name("fl"), nullptr))), "(226 (call fl))");
  EXPECT_NE(CapturedText().find("[MDC#174]"), std::string::npos) << CapturedText();
}

TEST_F(TypingServiceTest, OpcodeDropTosDiscardsAByteAndLeavesTheHighByteOfAWord) {
  // One instruction: over a byte nothing is left (a discard, class 8); over a word the high
  // byte is (high_byte, class 3).
  TreeNode* discarded = ConvertValueClass(Name("c"), VC_NO_ARITH, false);
  EXPECT_EQ(DescribeTree(discarded), "(76 c)");
  EXPECT_EQ(ClassOf(discarded), VC_NO_ARITH);
  // Built directly, because converting a word to VC_NO_ARITH would choose 226 instead. The opcode
  // prints as 76 for both operands, so only the class and type tell the two results apart.
  TreeNode* high = MakeUnaryExpr(OP_DROP_TOS, nullptr, Name("l"));
  EXPECT_EQ(DescribeTree(high), "(76 l)");
  EXPECT_EQ(ClassOf(high), VC_U8);
  EXPECT_EQ(DescribeType(TypeOf(high)), "uint");
}

TEST_F(TypingServiceTest, AFunctionDeclaredWithEmptyParenthesesHasNoPrototype) {
  // void g(); names no parameters, unlike void g(void): a call of it is error 192.
  auto declare = [](const char* name, ListNode* parameters) {
    TreeNode* d = MakeDeclarator(nullptr, InternName(name));
    MakeFunctionDeclarator(d, parameters);
    AttachType(BasicType(PT_VOID), d);
    // The symbol takes its own reference to the type before the declarator is freed on the next
    // line, so the type outlives the tree it was built in.
    DeclareSymbol(nullptr, InternName(name), SYM_FUNCTION)->type = AddTypeRef(DeclaratorType(d));
    FreeTree(&d);
  };
  declare("g", nullptr);
  // An abstract declarator of type void as the sole parameter is how (void) is represented; g
  // passes a null list instead.
  TreeNode* voidParameter = MakeAbstractDeclarator(nullptr);
  AttachType(BasicType(PT_VOID), voidParameter);
  declare("h", NewList(voidParameter));
  // The call of h goes first because its check needs an empty capture, which the message for g
  // would spoil.
  MakeCall(Name("h"), nullptr);
  EXPECT_EQ(CapturedText(), "");
  MakeCall(Name("g"), nullptr);
  EXPECT_NE(CapturedText().find("[MDC#192]"), std::string::npos) << CapturedText();
}

TEST_F(TypingServiceTest, TheAddressOfAMessageFieldArrayIsRefused) {
  // Made as a raw node, so the type and attribute that typing would normally supply are filled in
  // by hand: an array that is an lvalue of the address class.
  auto* field = static_cast<MsgFieldNode*>(NewExprNode(NK_MSG_FIELD, sizeof(MsgFieldNode)));
  field->type = MakeArrayType(0, BasicType(PT_USHORT));
  field->attribute = ATTR_LVALUE | VC_ADDRESS;
  DecayToPointer(field);
  EXPECT_NE(CapturedText().find("[MDC#213]"), std::string::npos) << CapturedText();
}

TEST_F(TypingServiceTest, InconsistentNodesAreInternalErrors) {
  // With this option set, a trap is reported and execution goes on, which lets one test provoke
  // three of them in a row.
  gState.session.options[OPT_TOLERATETRAPS] = 1;
  ConvertValueClass(Name("c"), VC_NONE, false);
  // The declarator has had no type attached, so the cast has no target type.
  MakeCast(MakeDeclarator(nullptr, InternName("x")), Name("c"));
  // A binary node is handed to the typing of unary operators.
  TypeUnaryOperator(MakeBinaryExpr(OP_ADD, Name("c"), Name("u")));
  std::string text = CapturedText();
  for (const char* trap : {"***TRAP 122***", "***TRAP 101***", "***TRAP 124***"})
    EXPECT_NE(text.find(trap), std::string::npos) << trap << text;
}

// A null expression is refused silently, while an expression that is present but not constant is
// refused with message 187.
TEST_F(TypingServiceTest, RequiresAnIntegerConstant) {
  EXPECT_FALSE(RequireConstant(nullptr));
  EXPECT_EQ(CapturedText(), "");
  EXPECT_TRUE(RequireConstant(MakeIntConstant(nullptr, 0, 4)));
  EXPECT_FALSE(RequireConstant(Name("c")));
  EXPECT_NE(CapturedText().find("[MDC#187]"), std::string::npos) << CapturedText();
}

TEST_F(TypingServiceTest, AnAssignmentInATestIsWarned) {
  TreeNode* assignment = MakeAssignment(OP_ASSIGN, Name("c"), MakeIntConstant(nullptr, 0, 1));
  // The node comes back unchanged, so a caller can pass a test expression through this check in
  // place.
  EXPECT_EQ(WarnAssignmentInTest(assignment), assignment);
  EXPECT_NE(CapturedText().find("[MDC#251]"), std::string::npos) << CapturedText();
  CapturedPieces().clear();
  WarnAssignmentInTest(Name("c"));
  EXPECT_EQ(CapturedText(), "");
}

} // namespace
} // namespace modcomp_test
