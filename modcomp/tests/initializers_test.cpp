// Initialisers: the values and byte images the storage allocator receives, the counts they give
// arrays, and the initialisers refused with their messages.
#include <gtest/gtest.h>

#include "modcomp/tests/declaration_fixture.h"

namespace modcomp_test {
namespace {

// One row per model. The name becomes part of the test's name, so it has to be unique and made of
// letters and digits. In placed, bytes stand in brackets, and an address follows them with its
// offset after the @.
struct ImageCase {
  const char* name;
  std::string text;   // the model; the variable v is the one looked at
  const char* placed; // v's initialiser as the allocator received it
  const char* type;   // v's type afterwards
  const char* diagnostics;
};
// GoogleTest finds this by argument-dependent lookup, so a failing row prints its name rather than
// the raw bytes of the struct.
void PrintTo(const ImageCase& c, std::ostream* out) {
  *out << c.name;
}

class InitialiserTest : public DeclarationTest, public ::testing::WithParamInterface<ImageCase> {};

// Compile has to return true for the refused initialisers too; those rows are told apart by their
// diagnostics and by "none" or "unplaced" as the placed value.
TEST_P(InitialiserTest, GivesTheAllocatorItsValue) {
  const ImageCase& c = GetParam();
  ASSERT_TRUE(Compile(c.text)) << CapturedText();
  ExpectDiagnostics(c.diagnostics);
  EXPECT_EQ(PlacedInitialiser("v"), c.placed);
  SymbolEntry* v = Symbol("v", SYM_VARIABLE);
  // An ASSERT rather than an EXPECT, because the next line dereferences v.
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(DescribeType(v->type), c.type);
}

// Worked bytes: 5, 9 and 3 in fields of 3, 4 and 2 bits give 101 1001 and one unused bit, b2, then
// 11 at the top of the next byte, c0. A 15 in 3 bits is cut to 111, which with 00001 makes e1. A
// diagnostic ends in @line:column, so 1:20 is the third item of the list for int v[2]. Rows with a
// diagnostic that begins with 2 place no value, while the one beginning with 1 still does.
const ImageCase kImages[] = {
    {"AStringShorterThanItsArrayMakesAnImage", "char v[5] = \"abc\";", "[61 62 63 00 00]",
     "array5(uchar)", ""},
    {"AStringFillingItsArrayStaysTheLiteral", "char v[4] = \"abc\";", "\"abc\"", "array4(uchar)",
     ""},
    {"AStringWithoutItsZeroStaysTheLiteral", "char v[3] = \"abc\";", "\"abc\"", "array3(uchar)",
     ""},
    {"AStringCountsItsArray", "char v[] = \"abc\";", "\"abc\"", "array4(uchar)", ""},
    {"AConstStringIsAnImage", "const char v[] = \"abc\";", "[61 62 63 00]", "carray4(const uchar)",
     ""},
    {"AnEepromStringIsAnImage", "eeprom char v[6] = \"abc\";", "[61 62 63 00 00 00]",
     "array6(uchar)", ""},
    {"AWordIsStoredHighByteFirst", "long v[2] = { 0x1234, -2 };", "[12 34 ff fe]", "array2(long)",
     ""},
    {"AScalarKeepsItsConstant", "const long v = 0x1234;", "#4660/4", "const long", ""},
    {"AScalarInBracesIsItsValue", "int v = { 7 };", "#7/2", "int", ""},
    {"BitFieldsShareTheirByteFromTheTop",
     "struct s { unsigned a : 3; unsigned b : 4; unsigned c : 2; } v = { 5, 9, 3 };", "[b2 c0]",
     "struct", ""},
    {"ABitFieldKeepsItsWidth", "struct s { unsigned a : 3; unsigned b : 5; } v = { 15, 1 };",
     "[e1]", "struct", ""},
    {"MembersTakeTheirOffsets", "struct s { char a; long b; char c[2]; } v = { 1, 0x0203, \"x\" };",
     "[01 02 03 78 00]", "struct", ""},
    {"AUnionTakesItsFirstMember", "union u { long a; char b; } v = { 0x0102 };", "[01 02]", "union",
     ""},
    {"AnArrayOfStructuresCountsItsBracedElements",
     "struct p { int x; int y; } v[] = { { 1, 2 }, { 3 } };", "[01 02 03 00]", "array2(struct)",
     ""},
    {"BracesMayBeLeftOut", "struct p { int x; int y; } v[] = { 1, 2, 3 };", "[01 02 03 00]",
     "array2(struct)", ""},
    {"AnAddressIsARelocationItem", "int x;\nint *v[3] = { 0, &x, &x + 1 };",
     "[00 00 00 00 00 00] &x@2 &x+1@4", "array3(ptr(int))", ""},
    {"AStringConstantIsARelocationItem", "struct s { char k; const char *t; } v = { 1, \"ab\" };",
     "[01 00 00] \"ab\"@1", "struct", ""},
    {"APointerTakesAnAddress", "long x;\nlong *v = &x;", "&x", "ptr(long)", ""},
    {"APointerTakesAConstant", "long *v = 0x100;", "#256/6", "ptr(long)", ""},
    {"ConstIsTakenAwayFromThePointersTarget", "char *v = \"s\";", "none", "ptr(uchar)",
     "2:196@1:11"},
    {"APointerOfAnotherTarget", "char c;\nlong *v = &c;", "none", "ptr(long)", "2:197@2:11"},
    {"TooManyItems", "int v[2] = { 1, 2, 3 };", "none", "array2(int)", "2:91@1:20"},
    {"AStringLongerThanItsArray", "char v[2] = \"abc\";", "none", "array2(uchar)", "2:91@1:13"},
    {"TwoItemsForAScalar", "int v = { 1, 2 };", "none", "int", "2:224@1:9"},
    {"ABracedListForAScalarMember", "struct s { int a; } v = { { 1 } };", "none", "struct",
     "2:224@1:27"},
    {"AVariableIsNoConstant", "int y;\nint v = y;", "none", "int", "2:187@2:9"},
    {"AStringForAnInteger", "int v = \"s\";", "none", "int", "2:200@1:9"},
    {"AValueTooLargeForAByte", "char v = 300;", "none", "uchar", "2:211@1:10"},
    {"ANegativeByte", "char v = -128;", "#128/3", "uchar", "1:211@1:10"},
    {"AnInnerArrayWithoutCount", "int v[][] = { 1, 2 };", "unplaced", "array0(array0(int))",
     "2:49@1:15 2:224@1:13 2:162@1:5"},
};
// The generator replaces the default numeric suffixes, so a row can be picked with a test filter
// by its name; GoogleTest rejects duplicate names.
INSTANTIATE_TEST_SUITE_P(Initialisers, InitialiserTest, ::testing::ValuesIn(kImages),
                         [](const auto& info) { return std::string(info.param.name); });

// The same model as the row ConstIsTakenAwayFromThePointersTarget, which gives 2:196 and places
// nothing. With the option set before compiling, the diagnostic at the same column becomes 1:464
// and the string is placed.
TEST_F(DeclarationTest, RelaxedCastingMakesTheConstDropAWarning) {
  gState.session.options[OPT_RELAXEDCASTING] = 1;
  ASSERT_TRUE(Compile("char *v = \"s\";"));
  ExpectDiagnostics("1:464@1:11");
  EXPECT_EQ(PlacedInitialiser("v"), "\"s\"");
}

} // namespace
} // namespace modcomp_test
