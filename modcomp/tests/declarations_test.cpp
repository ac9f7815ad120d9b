// Variable and function declarations: storage and type words, variables, functions and their
// definitions, structure layout, and the stack effect of a call.
#include <gtest/gtest.h>

#include "modcomp/sema/declarations.h"
#include "modcomp/tests/declaration_fixture.h"

namespace modcomp_test {
namespace {

// Compiles short model texts and checks what the compile leaves behind: the diagnostics for the
// two tables of cases, and the symbols, types and placed variables for the single tests. The
// results live in the global compiler state and in the static list placed_, so they are read
// before the next Restart. Hooks, mode and the plain C switch have to be set before Compile, and
// after a Restart the test sets those it needs again.
class DeclarationDiagnosticsTest : public DeclarationTest,
                                   public ::testing::WithParamInterface<DeclarationCase> {};

// Compile returns true for texts with level 2 diagnostics too, so the assertion only shows that
// the compile ran; the list decides the case.
TEST_P(DeclarationDiagnosticsTest, ReportsTheDeclarationsDiagnostics) {
  ASSERT_TRUE(Compile(GetParam().text)) << CapturedText();
  ExpectDiagnostics(GetParam().diagnostics);
}

// A word that conflicts with an earlier one is reported at its own column, as "long" at 1:7. A
// rule about the whole declaration is reported at the name, as fa at 1:16. Where a second line has
// no entry, as for the array fb, it shows the form that is accepted.
const DeclarationCase kStorageAndTypeWords[] = {
    {"TypeWordsThatDoNotGoTogether", "short long int bad;", "2:145@1:7"},
    {"IntGivenTwice", "int int twice;", "1:146@1:5"},
    {"StaticWithExtern", "static extern int se;", "2:142@1:8"},
    {"StaticGivenTwice", "static static int ss;", "1:143@1:8"},
    {"NoTypeWordIsInt", "noType;", "1:147@1:1"},
    {"AutoAtFileScope", "auto int a;", "2:142@1:1"},
    {"EepromWithRam", "eeprom ram int er;", "2:142@1:8"},
    {"RegisterIsDropped", "void f(register int x);", "1:46@1:8"},
    {"FastaccessNeedsAnArray", "fastaccess int fa;\nfastaccess int fb[4];", "2:264@1:16"},
    {"UninitNeedsEeprom", "uninit int u;\neeprom uninit int v;", "2:357@1:12"},
    {"ConstUninit", "const eeprom uninit int cu = 1;", "2:142@1:25"},
    {"OffchipNeedsFar", "offchip int oc;\nfar offchip int od;", "2:358@1:13"},
    {"OffchipWithOnchip", "far offchip onchip int oo;", "2:359@1:24"},
    {"ConfigWithoutNetwork", "config int cw;", "2:148@1:12"},
    {"NetworkInsideAFunction", "void f(void) {\n  network input int x;\n}", "2:145@2:3 1:147@2:21"},
    {"ParameterWithStorage", "void f(static int a);", "2:142@1:8"},
    {"BindInfoForNoObject", "bind_info(offline) int bi;", "2:145@1:1"},
    {"TypedefOfAMessageTag", "typedef msg_tag T;", "2:145@1:9"},
};
// CaseName makes the name in the table part of the test's name, so it may hold no spaces or
// punctuation and must be unique within its table.
INSTANTIATE_TEST_SUITE_P(StorageAndTypeWords, DeclarationDiagnosticsTest,
                         ::testing::ValuesIn(kStorageAndTypeWords), CaseName);

// An empty string demands that nothing at all is reported. Cases come in pairs where a small
// difference decides: "void f() { }" defines an empty parameter list and a later call is accepted,
// while "void f();" gives no prototype and the same call is reported at 2:16.
const DeclarationCase kVariablesAndFunctions[] = {
    {"RedeclaredVariable", "int x;\nint x;", "2:314@2:5"},
    {"ExternThenDefined", "extern int x;\nint x;\nextern long a[];\nlong a[3];", ""},
    {"ArrayWithoutCount", "int a[];\nextern int b[];", "2:162@1:5"},
    {"ExternWithInitialiser", "extern int ei = 1;", "2:167@1:12"},
    {"ConstWithoutInitialiser", "const int noinit;\nextern const int ok;", "2:168@1:11"},
    {"LocalWithInitialiser", "void f(void) {\n  int a = 1;\n  static int b = 2;\n}", "2:547@2:7"},
    {"TypedefWithInitialiser", "typedef int T = 1;", "2:159@1:13"},
    {"FunctionDeclaredTwice", "void f(void);\nvoid f(void);\nvoid f(void) { }", ""},
    {"FunctionDefinedTwice", "void f(void) { }\nvoid f(void) { }", "2:314@2:6"},
    {"StaticThenPlain", "static void f(void);\nvoid f(void) { }", "2:161@2:6"},
    {"OtherReturnType", "void f(void);\nint f(void);", "2:161@2:5"},
    {"FunctionOfStorage", "uninit void f(void);\nfar void g(void);\nsystem far void h(void);",
     "2:142@1:13 2:142@2:10"},
    {"FunctionReturningAnArray", "int f(void)[3];", "2:132@1:5"},
    {"FunctionWithInitialiser", "int f(void) = 1;", "2:159@1:5"},
    {"OldStyleUndeclaredParameter", "int g(a) { }", "1:182@1:7"},
    {"OldStyleDeclarationNotInTheList", "int g(a) int a; int c; { }", "2:184@1:21"},
    {"UnnamedParameter", "void h(int) { }", "2:185@1:8"},
    {"ParametersOfOneName", "void h(int p, int p) { }", "2:314@1:19"},
    {"EmptyParenthesesDefineAVoidList", "void f() { }\nvoid g(void) { f(); }", ""},
    {"SystemHeaderNameAtFileScope", "int interrupt_control;", "2:314@1:5"},
    {"SystemHeaderNameInABlock", "void f(void) { long interrupt_control; }", "2:314@1:21"},
    {"HiddenSystemHeaderName", "void _msg_send(void);", "2:307@1:6"},
    {"NvLengthOverrideDefined",
     "unsigned char get_nv_length_override(unsigned char i) { return i; }", ""},
    {"NvLengthOverrideDefinedTwice",
     "unsigned char get_nv_length_override(unsigned char i) { return i; }\n"
     "unsigned char get_nv_length_override(unsigned char i) { return i; }",
     "2:314@2:15"},
    {"EmptyParenthesesDeclareNoPrototype", "void f();\nvoid g(void) { f(); }", "2:192@2:16"},
};
INSTANTIATE_TEST_SUITE_P(VariablesAndFunctions, DeclarationDiagnosticsTest,
                         ::testing::ValuesIn(kVariablesAndFunctions), CaseName);

// An int takes one byte and a long two, and a plain char is unsigned. The sizes are those stored
// in the symbol, which has no frame offset at file scope.
TEST_F(DeclarationTest, PlainWordsGiveTheLanguagesIntegerTypes) {
  ASSERT_TRUE(Compile("unsigned u;\nlong l;\nchar c;\nint i;\nunsigned long ul;"));
  ExpectDiagnostics("");
  const struct {
    const char* name;
    const char* type;
    uint16_t size;
  } expected[] = {
      {"u", "uint", 1}, {"l", "long", 2}, {"c", "uchar", 1}, {"i", "int", 1}, {"ul", "ulong", 2}};
  for (const auto& e : expected) {
    SymbolEntry* s = Symbol(e.name, SYM_VARIABLE);
    ASSERT_NE(s, nullptr) << e.name;
    EXPECT_EQ(DescribeType(s->type), e.type) << e.name;
    EXPECT_EQ(s->data.variable.size, e.size) << e.name;
    EXPECT_EQ(s->data.variable.storage, STORAGE_FILE_DEFAULT) << e.name;
    EXPECT_EQ(s->data.variable.frameOffset, kOffsetNotKnown) << e.name;
  }
}

// The list keeps the order of the declarations: k, e, big and then s from inside f. The function
// itself is not placed, hence four entries.
TEST_F(DeclarationTest, TheStorageWordsReachTheSymbolAndTheAllocator) {
  ASSERT_TRUE(Compile("static const int k = 1;\neeprom long e;\nfar offchip char big[300];\n"
                      "void f(void) { static int s; }"));
  ExpectDiagnostics("");
  // The word static takes the place of STORAGE_FILE_DEFAULT, while eeprom is added to it.
  EXPECT_EQ(Symbol("k", SYM_VARIABLE)->data.variable.storage, STORAGE_STATIC | STORAGE_CONST);
  EXPECT_EQ(Symbol("e", SYM_VARIABLE)->data.variable.storage,
            STORAGE_FILE_DEFAULT | STORAGE_EEPROM);
  EXPECT_EQ(Symbol("big", SYM_VARIABLE)->data.variable.size, 300);
  ASSERT_EQ(placed_.size(), 4u);
  // The value 1 of type class 2, in the notation of DescribeInitialiser.
  EXPECT_EQ(placed_[0].initialiser, "#1/2");
  EXPECT_EQ(placed_[2].name, "big");
  EXPECT_EQ(placed_[2].memory, 1) << "offchip";
  EXPECT_EQ(placed_[3].name, "s") << "a local static is placed too";
}

// The words are compared whole. Taking extern away leaves 0 for d and not STORAGE_FILE_DEFAULT,
// which v has from a first declaration without a storage word.
TEST_F(DeclarationTest, AFunctionRecordsItsWordsAndState) {
  ASSERT_TRUE(Compile("extern void d(int a);\nvoid d(int a);\nlong v(int a, ...) { return a; }"));
  ExpectDiagnostics("");
  SymbolEntry* d = Symbol("d", SYM_FUNCTION);
  EXPECT_EQ(d->data.function.storage, 0) << "the second declaration took extern away";
  EXPECT_EQ(d->data.function.state, FN_DECLARED);
  SymbolEntry* v = Symbol("v", SYM_FUNCTION);
  EXPECT_EQ(v->data.function.state, FN_DEFINED | FN_VARARGS);
  EXPECT_EQ(v->data.function.storage, STORAGE_FILE_DEFAULT);
}

TEST_F(DeclarationTest, AnExternFunctionIsImportedInTheChipModesOnly) {
  // Static, because the lambda given as the hook captures nothing and could not reach a local
  // list.
  static std::vector<std::string> imported;
  imported.clear();
  gState.decls.hooks.importSymbol = [](const SourcePosition*, SymbolEntry* symbol) {
    imported.push_back(NameOf(symbol->nameId));
  };
  ASSERT_TRUE(Compile("extern void a(void);\nvoid b(void);"));
  EXPECT_TRUE(imported.empty());
  // The second compile needs a fresh state, in which the mode and the hook are set before Compile.
  Restart();
  gState.session.mode = MODE_N;
  gState.decls.hooks.importSymbol = [](const SourcePosition*, SymbolEntry* symbol) {
    imported.push_back(NameOf(symbol->nameId));
  };
  ASSERT_TRUE(Compile("extern void a(void);\nvoid b(void);\nextern void a(void);"));
  // The system header's extern routines come first; the model's is imported once.
  ASSERT_FALSE(imported.empty());
  EXPECT_EQ(imported.back(), "a");
  EXPECT_EQ(std::count(imported.begin(), imported.end(), "a"), 1);
  EXPECT_EQ(std::count(imported.begin(), imported.end(), "b"), 0);
}

// The result is one byte that wraps below zero. For f it is 2 - (1 + 2) = -1, stored as 255. For h
// the pointer takes 2 and the char 1, so 1 - 3 = -2, stored as 254; the ellipsis adds nothing.
TEST_F(DeclarationTest, ACallsStackEffectIsTheReturnLessTheParameters) {
  ASSERT_TRUE(Compile("long f(int a, long b);\nvoid g(void);\nint h(long *p, char c, ...);"));
  EXPECT_EQ(GetCallStackEffect(Symbol("f", SYM_FUNCTION)->type), uint8_t(2 - 3));
  EXPECT_EQ(GetCallStackEffect(Symbol("g", SYM_FUNCTION)->type), 0);
  EXPECT_EQ(GetCallStackEffect(Symbol("h", SYM_FUNCTION)->type), uint8_t(1 - 3));
  auto* type = static_cast<FunctionTypeNode*>(Symbol("f", SYM_FUNCTION)->type);
  EXPECT_EQ(type->stackComputed, 1) << "kept in the type";
}

/// A structure's members: name, byte offset and, for a bit field, width and bit offset.
std::string Layout(const char* tag) {
  SymbolEntry* t = FindSymbolOfClass(FindName(tag), SYM_STRUCT_TAG);
  // An unknown tag and a tag left without members both give "none", so the text does not tell them
  // apart.
  auto* members = t ? static_cast<MemberListNode*>(t->node) : nullptr;
  if (!members)
    return "none";
  std::string text = "size " + std::to_string(members->totalSize) + ":";
  for (uint16_t i = 0; i < members->count; ++i) {
    const MemberEntry& m = members->members[i];
    text += " " + NameOf(m.nameId) + "@" + std::to_string(m.offset);
    if (m.type && m.type->kind == NK_BIT_FIELD_TYPE) {
      auto* f = static_cast<BitFieldTypeNode*>(m.type);
      text += ":" + std::to_string(f->width) + "." + std::to_string(f->bitOffset);
    }
  }
  return text;
}

// A field that does not fit in the rest of its byte starts the next one. In s, a and b use 7 bits,
// so c goes to byte 1. In t the unnamed field of 4 does not fit after y, so it takes the first
// half of byte 2 and z the second; w follows at 3 without alignment. Unnamed fields take room but
// are not listed, and a width of 0 closes the byte.
TEST_F(DeclarationTest, BitFieldsArePackedFromTheMostSignificantBit) {
  ASSERT_TRUE(
      Compile("struct s { unsigned a : 3; unsigned b : 4; unsigned c : 2; };\n"
              "struct t { char x; unsigned y : 5; unsigned : 4; unsigned z : 4; long w; };\n"
              "struct u { unsigned p : 2; unsigned : 0; unsigned q : 8; char r; };\n"
              "union v { char a; long b; unsigned c : 3; };"));
  ExpectDiagnostics("2:164@4:36");
  EXPECT_EQ(Layout("s"), "size 2: a@0:3.0 b@0:4.3 c@1:2.0");
  EXPECT_EQ(Layout("t"), "size 5: x@0 y@1:5.0 z@2:4.4 w@3");
  EXPECT_EQ(Layout("u"), "size 3: p@0:2.0 q@1:8.0 r@2");
  EXPECT_EQ(Layout("v"), "none") << "a union with an error keeps no members";
}

TEST_F(DeclarationTest, StructuresOfManyMembersAreLaidOutAsSmallOnes) {
  // Up to 32 members are checked on the stack, more on the heap: each way lays the members out
  // and finds a name given twice, here the last member's.
  for (int count : {32, 33}) {
    std::string members, expected = "size " + std::to_string(count) + ":";
    // One member less than the count, as the text below adds the last one.
    for (int i = 0; i < count - 1; ++i) {
      members += " char m" + std::to_string(i) + ";";
      expected += " m" + std::to_string(i) + "@" + std::to_string(i);
    }
    Restart();
    ASSERT_TRUE(Compile("struct s {" + members + " char last; };"));
    ExpectDiagnostics("");
    EXPECT_EQ(Layout("s"), expected + " last@" + std::to_string(count - 1)) << count;
    // The tag s is already defined by the compile above, so the second text needs a fresh state.
    Restart();
    // The repeated name is the first member's, so the check has to compare across the whole list.
    std::string twice = "struct s {" + members + " char m0; };";
    ASSERT_TRUE(Compile(twice));
    // The text ends in "m0; };", six characters, and columns count from 1, so m0 stands at the
    // length less 5.
    ExpectDiagnostics("2:166@1:" + std::to_string(twice.size() - 5));
    EXPECT_EQ(Layout("s"), "none") << count;
  }
}

// Each network word is refused at its own place and then ignored. Without msg_tag the third line
// has no type word left, so t becomes an int with warning 147 at column 9, while y still has its
// int.
TEST_F(DeclarationTest, APlainCSourceRefusesTheNetworkSpecifiers) {
  gState.names.plainC = true;
  ASSERT_TRUE(Compile("network input int x;\nconfig int y;\nmsg_tag t;\nint z;"));
  ExpectDiagnostics("2:218@1:1 2:218@2:1 2:218@3:1 1:147@3:9");
  EXPECT_NE(Symbol("x", SYM_VARIABLE), nullptr) << "without the specifier x is a variable";
}

} // namespace
} // namespace modcomp_test
