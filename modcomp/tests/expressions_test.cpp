// Expressions: constants and the types their values select, the string-literal pool,
// identifiers, the operator forms, conditionals, assignments, member access with bit fields,
// casts, sizeof, commas and the calls the compiler makes of firmware routines.
#include <gtest/gtest.h>

#include <string.h>

#include "modcomp/tests/sema_fixture.h"

namespace modcomp_test {
namespace {

// The table and the single tests share this fixture. A TEST_F has no parameter, so those tests
// pass their own text to Compile.
class ExpressionTest : public SnippetTest {};

TEST_P(ExpressionTest, BuildsItsTreesAndReportsItsErrors) {
  Check();
}

// The number after the slash is the class of the value. Negative words appear as unsigned: -128 is
// 65536 - 128 = 65408, while -1 fits a byte and is 255. A cast to unsigned char cuts 300 to 300 -
// 256 = 44. sa[1].y folds into one address, one element of 6 bytes plus offset 1, so @sa+7. A
// sizeof of a literal counts the terminator once, after joining: "ab" "cd" gives 5. Refused
// expressions mostly keep a tree, so both columns matter in the error rows.
const SnippetCase kExpressions[] = {
    // 300 is a signed word, 200 an unsigned byte, 1 the constant 0 or 1; -128 and -200 are the
    // negative words written, -1 a signed byte.
    {"ConstantsTakeTheSmallestType",
     Body("300; 200; 1; 70000; 200U; 0xC8U; 5L; 'a'; -128; -1; -200;"),
     "2:305@2:14",
     {"#300/4", "#200/3", "#1/0", "#0/9", "#200/5", "#200/3", "#5/4", "#97/2", "#65408/4", "#255/2",
      "#65336/4"}},
    {"Identifiers",
     Body("hid; nothing; tm; tag; fbk; nvo; nvh; c;"),
     "2:307@2:1 2:306@2:6 2:506@2:34",
     {"hid", "?", "tm", "tag", "fbk", "nvo", "nvh", "c"}},
    {"AnEnumeratorIsItsConstant", "enum { E = -3 };\n" + Body("E;"), "", {"#253/2"}},
    {"ComparisonsAreSwappedOrNegated",
     Body("c > u; c <= u; c >= u; c != u; +c;"),
     "",
     {"(159 u c)", "(155 u c)", "(155 c u)", "(176 (116 c u))", "c"}},
    {"ConditionalsOfZeroAndOne",
     Body("c ? 1 : 0; c ? 0 : 1; 1 ? c : l; 0 ? c : l;"),
     "1:249@2:23 1:250@2:34",
     {"(176 c)", "(174 c)", "c", "l"}},
    {"ConditionalsOfPointers",
     Body("p ? p : 0; i ? p : 5; c ? vp : kp;"),
     "2:207@2:20 2:59@2:16",
     {"(? (107 p) p #0/6)", "(? i p #5/6)", "(? c vp kp)"}},
    // A branch without arithmetic value mixes with no value.
    {"ConditionalsMixingNoValueWithAValue",
     Body("c ? s : 1; c ? s : s; c ? fv() : 2;"),
     "2:59@2:5 2:59@2:27",
     {"(? c s #1/0)", "(? c s s)", "(? c (call fv) #2/2)"}},
    {"ConditionalsWidenTheNarrowerBranch",
     Body("c ? l : 1; c ? c : ul;"),
     "",
     {"(? c l #1/4)", "(? c (225 c) ul)"}},
    {"Assignments",
     Body("c = 5; kc = 1; *kp = 1; a = 1; 5 = c; s = s; s += s; c = s; s = 1;"),
     "2:188@2:8 2:189@2:16 2:190@2:25 2:188@2:32 2:209@2:46 2:200@2:54 2:200@2:61",
     {"(=2 c #5/3)", "(=2 kc #1/2)", "(=2 (242 kp) #1/2)", "(=2 a #1/0)", "(=2 #5/2 c)", "(s= s s)",
      "(s= s s)", "(=2 c s)", "(s= s #1/0)"}},
    // A value of the target's own class: the refusals of the short path for plain stores.
    {"AssignmentsOfTheTargetsOwnClass",
     Body("c = c; kc = c; *kp = c; bf.g = bf.g; nvo = nvo;"),
     "2:188@2:8 2:189@2:16",
     {"(=2 c c)", "(=2 kc c)", "(=2 (242 kp) c)",
      "(=2 (bits w4 o0 m15 s4 (. bf +1 direct)) (bits w4 o0 m15 s4 (. bf +1 direct)))",
      "(=2 nvo nvo)"}},
    {"AConstantIntoABitFieldIsKept",
     Body("bf.f = 5; bf.g = c;"),
     "",
     {"(=2 (bits w3 o2 m7 s3 k5 (. bf +0 direct)) #5/3)",
      "(=2 (bits w4 o0 m15 s4 (. bf +1 direct)) c)"}},
    {"MemberAccess",
     Body("s.y; sp->y; (*sp).y; o.in.y; s.z[1]; sa[1].y; bf.h;"),
     "",
     {"(. s +1 direct)", "(. sp +1)", "(. sp +1)", "(. o +2 direct)", "(. s +4 direct)", "@sa+7",
      "(bits w2 o4 m3 s2 (. bf +1 direct))"}},
    {"MemberAccessErrors",
     Body("s.q; c.x; c->x;"),
     "2:141@2:3 2:62@2:7 2:61@2:12",
     {"(. s +0)", "(. c +0)", "(. c +0)"}},
    {"Casts",
     Body("(long)c; (unsigned char)300; (void)c; (char *)300; (int *)kp;\n"
          "(struct st)1; (long)s;"),
     "2:64@2:59 2:63@3:12 2:63@3:21",
     {"(225 c)", "#44/3", "(76 c)", "#300/6", "kp", "#1/0", "s"}},
    {"Sizeof",
     Body("sizeof(\"abcde\"); sizeof(l); sizeof(s); sizeof(la); sizeof(\"ab\" \"cd\");\n"
          "sizeof(void);"),
     "2:65@3:1",
     {"#6/5", "#2/5", "#6/5", "#8/5", "#5/5", "#0/5"}},
    {"Commas",
     Body("c, 1; (c = 1, l = 2); f1(1), 2;"),
     "1:173@2:1",
     {"#1/0", "(, (=2 c #1/3) (=2 l #2/4))", "(, (call f1 #1/2) #2/2)"}},
};

// The row names become test names, so a new row needs a unique one made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Forms, ExpressionTest, ::testing::ValuesIn(kExpressions),
                         [](const auto& info) { return std::string(info.param.name); });

// The trees show only the operands, so the result types are checked here. The order of the
// branches must not matter: vp gives way to the other pointer on either side, and the const of kp
// is kept.
TEST_F(ExpressionTest, AConditionalOfPointersTakesTheTypeOfTheConstTarget) {
  ASSERT_TRUE(Compile(Body("c ? vp : kp; c ? kp : vp; c ? p : vp; c ? vp : p; c ? ip : kp;")));
  ExpectDiagnostics("");
  std::vector<std::string> types;
  for (const Statement& s : statements_)
    types.push_back(s.type);
  EXPECT_EQ(types, (std::vector<std::string>{"ptr(const int)", "ptr(const int)", "ptr(long)",
                                             "ptr(long)", "ptr(const int)"}));
}

// The table compares only numbers and positions; this test reads the text, where each message has
// to quote the operator that was written.
TEST_F(ExpressionTest, TheMemberAccessMessagesNameTheirOperator) {
  ASSERT_TRUE(Compile(Body("c.x;\nc->x;")));
  std::string text = CapturedText();
  EXPECT_NE(text.find("'.' is not a structure or union [MDC#62]"), std::string::npos) << text;
  EXPECT_NE(text.find("'->' does not point to a structure or union [MDC#61]"), std::string::npos)
      << text;
}

TEST_F(ExpressionTest, CastingAwayConstIsAWarningUnderRelaxedCasting) {
  ASSERT_TRUE(Compile("#pragma relaxed_casting_on\n" + Body("(int *)kp;")));
  ExpectDiagnostics("1:463@3:8");
}

TEST_F(ExpressionTest, LiteralsOf65000BytesOrMoreAreRefused) {
  std::string parts;
  // 65 parts of 1000 characters join to exactly 65000 bytes, the smallest length that is refused.
  // No part is too long by itself, so the limit has to be applied to the joined text.
  for (int i = 0; i < 65; ++i)
    parts += "\"" + std::string(1000, 'x') + "\"\n";
  ASSERT_TRUE(Compile(Body("sizeof(" + parts + ");")));
  ExpectDiagnostics("2:481@2:8"); // where the literal begins
  ASSERT_EQ(statements_.size(), 1u);
  // sizeof still gets a value after the error: the terminator of an empty literal, 1 byte.
  EXPECT_EQ(statements_[0].tree, "#1/5") << "the literal stays empty";
}

struct CompileCase {
  const char* model;
  int result; // of KestrixCCompiler: 0 compiled, 1 errors
  const char* diagnostics;
};
// GoogleTest finds this by argument lookup and prints the model in failure messages. It has to
// stay in the namespace of CompileCase, or the raw bytes of the struct are printed instead.
void PrintTo(const CompileCase& c, std::ostream* out) {
  *out << c.model;
}

// SemaTest is combined with a parameter interface of its own here because these rows hold a whole
// model file and the compiler's result, not trees.
class CompileEntryTest : public SemaTest, public ::testing::WithParamInterface<CompileCase> {};

// Runs the compiler's entry point on a file written to disk, where the tests above parse a snippet
// in memory and look at its trees.
TEST_P(CompileEntryTest, ReportsTheConstantExpressionsErrorsAtTheirPositions) {
  const CompileCase& c = GetParam();
  plat_test::ScratchFolder folder;
  std::string model = folder.Write("dev.kx", c.model);
  ASSERT_EQ(MdcSetOptionString(OPT_BASENAME, folder.Path("dev").c_str()), 0);
  EXPECT_EQ(KestrixCCompiler(model.c_str()), c.result) << CapturedText();
  // The whole text is compared, so a row must also list the warning 453 that each function body
  // brings.
  EXPECT_EQ(DiagnosticText(), c.diagnostics) << CapturedText();
}

// A function body is analysed and then dropped in the interface modes (warning 453).
const CompileCase kCompiles[] = {
    {"enum { A = 127, B, C = 200 };\n", 1, "1:57@1:17 2:56@1:24"},
    {"enum { S = sizeof(long [40000]), T = (unsigned char)300 == 44 ? 5 : 6 };\n", 1,
     "2:352@1:12 1:249@1:53"},
    {"void f(void) { 200 + 100 > 255; -128; }\n", 0, "1:453@1:1"},
    {"void f(void) { 1 / 0; }\n", 1, "2:34@1:16 1:453@1:1"},
    {"int a[0];\nenum { E = 300 };\n", 1, "2:49@1:7"},
};

// No name generator is given, so the cases are numbered from 0 in table order. A row with warnings
// only has result 0, and one error is enough for 1.
INSTANTIATE_TEST_SUITE_P(Models, CompileEntryTest, ::testing::ValuesIn(kCompiles));

// ---- the string pool and the calls of the compiler's own, on nodes made directly

class StringPoolTest : public PreludeTest {
protected:
  // The base has to be set up first. The empty compile then prepares the compiler's state for
  // nodes that are built without a parse.
  void SetUp() override {
    PreludeTest::SetUp();
    ASSERT_TRUE(Compile(""));
  }
  // The length is passed separately and leaves out the terminator.
  static StringLiteralNode* Part(const char* text) {
    return MakeStringLiteral(nullptr, text, static_cast<uint16_t>(strlen(text)));
  }
  /// The pool entry of the literal of these parts (written in this order).
  static const StringPoolEntry* Pooled(std::vector<const char*> parts) {
    // Each new part points back to the one before, so the chain starts at the last part written,
    // which is the order MakeStringExpression gets. At least one part is needed, as the head is
    // dereferenced after the loop.
    StringLiteralNode* literal = nullptr;
    for (const char* text : parts) {
      StringLiteralNode* part = Part(text);
      part->nextPart = literal;
      literal = part;
    }
    TreeNode* expression = MakeStringExpression(literal);
    // Has to be read before the tree is freed. The entry itself belongs to the pool and outlives
    // the expression, which lets the tests compare entries by address.
    auto* entry = static_cast<const StringPoolEntry*>(literal->poolEntry);
    FreeTree(&expression);
    return entry;
  }
  static std::string Text(const StringPoolEntry* e) { return std::string(e->text, e->length); }
};

TEST_F(StringPoolTest, SharesTheBytesOfLiteralsThatEndOthers) {
  const StringPoolEntry* joined = Pooled({"a", "bc"});
  EXPECT_EQ(Text(joined), "abc");
  EXPECT_EQ(Pooled({"abc"}), joined) << "an equal text shares the entry";
  const StringPoolEntry* suffix = Pooled({"bc"});
  EXPECT_EQ(Text(suffix), "bc");
  EXPECT_EQ(suffix->text, joined->text + 1) << "a suffix lies inside the longer text";
  EXPECT_EQ(joined->suffixes, suffix);
  EXPECT_EQ(Pooled({"bc"}), suffix);

  // "xabc" ends in "abc", so it takes over the older entry together with that entry's suffixes.
  const StringPoolEntry* longer = Pooled({"xabc"});
  EXPECT_EQ(gState.expr.strings.first, longer) << "it takes the place of the entry it owns";
  EXPECT_EQ(longer->next, nullptr);
  ASSERT_EQ(longer->suffixes, joined) << "the old entry is its longest suffix";
  // Suffixes hang in one list, longest first, linked by the same next field as the main list.
  EXPECT_EQ(joined->next, suffix);
  // The entries stay where they are, but their text pointers now lead into the longer text: "abc"
  // starts at 1 and "bc" at 2. A text pointer kept from before would be out of date.
  EXPECT_EQ(joined->text, longer->text + 1);
  EXPECT_EQ(suffix->text, longer->text + 2);
  EXPECT_EQ(Text(joined), "abc");
  EXPECT_EQ(Text(suffix), "bc");
  // The sequence numbers still tell the order of creation, although the newer entry now stands
  // first.
  EXPECT_LT(joined->sequence, longer->sequence);
}

TEST_F(StringPoolTest, ALiteralIsAPointerToConstUnsignedChar) {
  StringLiteralNode* literal = Part("hello");
  TreeNode* expression = MakeStringExpression(literal);
  EXPECT_EQ(DescribeType(TypeOf(expression)), "cptr(const uchar)");
  EXPECT_EQ(ClassOf(expression), VC_ADDRESS);
  EXPECT_TRUE(HasAttribute(expression, ATTR_READ_ONLY));
  EXPECT_EQ(literal->length, 5);
  EXPECT_TRUE(IsLinkTimeConstant(expression));
}

TEST_F(StringPoolTest, JoinsThePartsInSourceOrder) {
  StringLiteralNode* first = Part("ab");
  StringLiteralNode* second = Part("cd");
  // The chain is handed over from its last part, as in Pooled, and joining has to turn it round.
  second->nextPart = first;
  uint16_t length = 0;
  char* text = JoinStringParts(second, &length);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "abcd");
  EXPECT_EQ(length, 4);
}

// An empty text ends every other one, so it needs no bytes of its own and points just past the
// last character, 3 bytes into "abc".
TEST_F(StringPoolTest, TheEmptyTextIsASuffixOfTheFirstEntry) {
  const StringPoolEntry* abc = Pooled({"abc"});
  const StringPoolEntry* empty = Pooled({""});
  EXPECT_EQ(empty->length, 0);
  EXPECT_EQ(abc->suffixes, empty);
  EXPECT_EQ(empty->text, abc->text + 3);
}

/// The fields of the message objects, as their built-ins make them, and the routines that the
/// assignments to them call.
class MessageFieldTest : public PreludeTest {
protected:
  void DeclareNames() override {
    // The base declares c and tag, which the assignments below use as values.
    PreludeTest::DeclareNames();
    Declare("_msg_code_set", SYM_FUNCTION, Fn(Basic(PT_VOID), {Basic(PT_USHORT)}));
    Declare("_msg_data_set", SYM_FUNCTION,
            Fn(Basic(PT_VOID), {Basic(PT_USHORT), Basic(PT_USHORT)}));
    Declare("_msg_tag_set", SYM_FUNCTION, Fn(Basic(PT_VOID), {Basic(PT_SSHORT)}));
  }
  void SetUp() override {
    PreludeTest::SetUp();
    ASSERT_TRUE(Compile(""));
    // Drops whatever the empty compile printed, so that a test can expect the captured text to be
    // empty.
    CapturedPieces().clear();
  }
  /// A field node; `writable` for the fields of msg_out and resp_out.
  static TreeNode* Field(const char* routine, TypeNode* type, uint16_t flags, bool writable) {
    auto* f = static_cast<MsgFieldNode*>(NewExprNode(NK_MSG_FIELD, sizeof(MsgFieldNode)));
    f->routine = routine;
    f->type = type;
    f->flags = flags;
    // The value class and the attribute bits share one word. Without ATTR_ASSIGNABLE an assignment
    // to the field is refused with error 66.
    f->attribute = static_cast<uint16_t>(GetValueClass(type) | (writable ? ATTR_ASSIGNABLE : 0));
    return f;
  }
  static TreeNode* Name(const char* name) {
    return MakeIdentifierExpr(nullptr, InternName(name), false);
  }
  static TreeNode* Constant(uint16_t value) { return MakeIntConstant(nullptr, 0, value); }
};

TEST_F(MessageFieldTest, AssigningAFieldCallsItsRoutine) {
  TreeNode* code = Field("_msg_code_set", Basic(PT_USHORT), 0, true);
  EXPECT_EQ(DescribeTree(MakeAssignment(OP_ASSIGN, code, Name("c"))), "(call _msg_code_set c)");

  // The index is kept in the field node and becomes the first argument of the call, ahead of the
  // assigned value.
  TreeNode* data =
      MakeIndex(Field("_msg_data_set", Arr(0, Basic(PT_USHORT)), 1, true), Constant(3));
  EXPECT_EQ(ClassOf(data), VC_U8) << "indexed, the field is of its element type";
  EXPECT_EQ(DescribeTree(MakeAssignment(OP_ASSIGN, data, Name("c"))),
            "(call _msg_data_set #3/3 c)");

  TreeNode* tag = Field("_msg_tag_set", Basic(PT_USHORT), 2, true);
  EXPECT_EQ(DescribeTree(MakeAssignment(OP_ASSIGN, tag, Name("tag"))), "(call _msg_tag_set tag)");
  EXPECT_EQ(CapturedText(), "");
}

TEST_F(MessageFieldTest, RefusesWhatAFieldCannotTake) {
  // Each row breaks one rule only, so the message found can come from no other refusal.
  const struct {
    const char* what;
    TreeNode* target;
    uint32_t op;
    TreeNode* value;
    const char* message;
  } cases[] = {
      {"a field of msg_in", Field("_msg_code_get", Basic(PT_CONST_USHORT), 0, false), OP_ASSIGN,
       Constant(1), "[MDC#66]"},
      {"a compound assignment", Field("_msg_code_set", Basic(PT_USHORT), 0, true), OP_ADD,
       Constant(1), "[MDC#36]"},
      {"an array field without index", Field("_msg_data_set", Arr(0, Basic(PT_USHORT)), 1, true),
       OP_ASSIGN, Constant(1), "[MDC#37]"},
      {"a tag field given no tag", Field("_msg_tag_set", Basic(PT_USHORT), 2, true), OP_ASSIGN,
       Constant(1), "[MDC#200]"},
  };
  for (const auto& c : cases) {
    CapturedPieces().clear();
    // Clears the position remembered from the last error along with the text, so that one case
    // cannot influence what the next one reports.
    ResetErrorPosition();
    // A refused assignment to a field gives null, unlike the ordinary assignments in the table
    // above, which keep their tree after an error.
    EXPECT_EQ(MakeAssignment(c.op, c.target, c.value), nullptr) << c.what;
    EXPECT_NE(CapturedText().find(c.message), std::string::npos) << c.what << CapturedText();
  }
  CapturedPieces().clear();
  ResetErrorPosition();
  // Indexing a field that is no array reports error 60 but returns the field itself, so the caller
  // still has a node to go on with.
  TreeNode* plain = MakeIndex(Field("_msg_code_set", Basic(PT_USHORT), 0, true), Constant(1));
  EXPECT_NE(CapturedText().find("[MDC#60]"), std::string::npos) << CapturedText();
  EXPECT_EQ(plain->kind, NK_MSG_FIELD);
}

TEST_F(MessageFieldTest, NamedCallsAndInlineInstructions) {
  TreeNode* call = MakeNamedCall(nullptr, "_msg_code_set", Constant(2));
  EXPECT_EQ(DescribeTree(call), "(call _msg_code_set #2/3)");
  EXPECT_EQ(ClassOf(call), VC_NO_ARITH);

  // The value class decides the rest: with VC_U8 the instruction is a read-only value without side
  // effect, while VC_NO_ARITH below makes it void and gives it one.
  TreeNode* value = MakeInlineInstruction(209, nullptr, 0, VC_U8);
  EXPECT_EQ(DescribeType(TypeOf(value)), "const int");
  EXPECT_TRUE(HasAttribute(value, ATTR_READ_ONLY));
  EXPECT_EQ(ClassOf(value), VC_U8);
  TreeNode* store = MakeInlineInstruction(64, nullptr, 0xFFF5, VC_NO_ARITH);
  EXPECT_EQ(DescribeType(TypeOf(store)), "void");
  EXPECT_TRUE(HasSideEffect(store));
  EXPECT_FALSE(HasSideEffect(value));
}

} // namespace
} // namespace modcomp_test
