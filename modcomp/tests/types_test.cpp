// Types and declarators: the sizes and value classes of the basic and derived types, the
// specifier and declarator errors, and the type services (compatibility, copies, constness).
#include <gtest/gtest.h>

#include "modcomp/sema/typing.h"
#include "modcomp/tests/sema_fixture.h"

namespace modcomp_test {
namespace {

// Checks the C type rules of the compiler from two sides. The table-driven tests hand short
// sources to the compiler and read back an enumerator, a statement's value class, the messages or
// the statement trees, so a case is added by adding a table row. The tests on TypeServiceTest skip
// the parser: its helpers build type nodes, declarators and symbol entries by hand and pass them
// straight to the service under test. They rely on SetUp having opened the scopes and created the
// basic types first, and they watch reference counts and captured message text where the returned
// value alone would not show the behaviour.
struct SizeCase {
  const char* typeName;
  // Expected size in bytes. Members are packed without padding, so a char, a long [3] and a char
  // take 1 + 6 + 1 = 8.
  int size;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the type name for a
// failing case instead of the raw bytes of the structure.
void PrintTo(const SizeCase& c, std::ostream* out) {
  *out << c.typeName;
}

class TypeSizeTest : public SemaTest, public ::testing::WithParamInterface<SizeCase> {};

// Putting the sizeof in an enumerator forces it to be folded at compile time, so the size can be
// read back from the enumerator without running generated code.
TEST_P(TypeSizeTest, IsTheSizeOfTheTypeName) {
  const SizeCase& c = GetParam();
  // An ASSERT, because S has no value worth reading when the source did not compile.
  ASSERT_TRUE(Compile(std::string("enum { S = sizeof(") + c.typeName + ") };"));
  EXPECT_EQ(DiagnosticText(), "");
  // Bit field example: widths 3 and 4 use 7 bits of the first byte, so a following field of 2 does
  // not fit and opens a second byte, giving 2. An unnamed field of width 0 also closes the current
  // byte, so widths 4, 0 and 1 give 2 as well.
  EXPECT_EQ(EnumValue("S"), c.size);
}

// Plain int is a signed byte, long a signed word, char unsigned; bits are numbered from the
// most significant bit and a byte a bit field does not fit in is left for the next.
const SizeCase kSizes[] = {
    {"char", 1},
    {"signed char", 1},
    {"unsigned char", 1},
    {"short", 1},
    {"int", 1},
    {"unsigned", 1},
    {"long", 2},
    {"unsigned long", 2},
    {"long int", 2},
    {"const long", 2},
    {"char *", 2},
    {"void *", 2},
    {"long * *", 2},
    {"int [3]", 3},
    {"long [3]", 6},
    {"long [2][3]", 12},
    {"long * [2]", 4},
    {"long (*)[5]", 2},
    {"int (*)(void)", 2},
    {"unsigned long [50]", 100},
    {"enum { X }", 1},
    {"struct { char a; long b; }", 3},
    {"struct { char a; long b[3]; char c; }", 8},
    {"union { char a; long b; }", 2},
    {"struct { unsigned a : 3; unsigned b : 4; unsigned c : 2; }", 2},
    {"struct { unsigned a : 4; unsigned : 0; unsigned b : 1; }", 2},
    {"struct { unsigned a : 3; unsigned : 6; char c; }", 3},
    {"struct { unsigned a : 8; unsigned b : 8; }", 2},
};

INSTANTIATE_TEST_SUITE_P(Types, TypeSizeTest, ::testing::ValuesIn(kSizes));

struct ClassCase {
  const char* typeName;
  // Class the cast expression must carry; it records signedness and width together, so int and
  // unsigned differ here although both are one byte.
  uint8_t valueClass;
};
void PrintTo(const ClassCase& c, std::ostream* out) {
  *out << c.typeName;
}

class ValueClassTest : public SemaTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(ValueClassTest, IsTheValueClassOfTheType) {
  const ClassCase& c = GetParam();
  // The constant 0 is cast to the type under test and the result discarded, so the class seen on
  // the statement comes from the cast.
  ASSERT_TRUE(Compile(Body(std::string("(") + c.typeName + ")0;")));
  EXPECT_EQ(DiagnosticText(), "");
  // Must stop the test on a mismatch, since the next line indexes the first statement.
  ASSERT_EQ(statements_.size(), 1u);
  EXPECT_EQ(statements_[0].valueClass, c.valueClass);
}

// A pointer has a class of its own although it is as wide as an unsigned long, an enumeration
// behaves as a signed byte like int, and void has the class that allows no arithmetic.
const ClassCase kClasses[] = {
    {"char", VC_U8},        {"signed char", VC_S8},  {"int", VC_S8},
    {"unsigned", VC_U8},    {"long", VC_S16},        {"unsigned long", VC_U16},
    {"char *", VC_ADDRESS}, {"enum e { E }", VC_S8}, {"void", VC_NO_ARITH},
};

INSTANTIATE_TEST_SUITE_P(Types, ValueClassTest, ::testing::ValuesIn(kClasses));

/// The models of the error table: a typedef name, and a name the lexer reads as a type name
/// though nothing declares one.
class TypeErrorTest : public SnippetTest {
protected:
  // Runs the base declarations first, so the table can use the common names along with the two
  // added here.
  void DeclareNames() override {
    PreludeTest::DeclareNames();
    Declare("Tdef", SYM_TYPEDEF, Basic(PT_SSHORT), 0);
    // Only the lexer's view of the name is changed and no symbol is declared. That is what lets
    // sizeof(Tnone) get as far as the type lookup and fail there with message 304.
    NameAt(InternName("Tnone"))->namespaceKind = NS_TYPE_NAME;
  }
};

TEST_P(TypeErrorTest, ReportsItsDiagnostics) {
  Check();
}

// Some limits, traced: A = 127 makes B 128, which is reported at B, and C = 200 is reported at its
// value, while D = -128 passes, so an enumerator must fit a signed byte. long [40000] needs 80000
// bytes, above 65535. Some member errors leave the structure without a size, so a second message,
// 65, follows at the sizeof in column 12; a bit field that is too wide draws just its own message.
const SnippetCase kTypeErrors[] = {
    {"RegisterFloatVolatile",
     "void f(register int x);\nvoid g(float y);\nvoid h(volatile int z);",
     "1:46@1:8 2:48@2:8 1:47@3:8",
     {}},
    {"BitFieldWiderThanAByte", "enum { S = sizeof(struct { unsigned a : 9; }) };", "2:50@1:41", {}},
    {"BitFieldOnAPointer", "enum { S = sizeof(struct { int * p : 3; }) };", "2:51@1:34", {}},
    {"NamedBitFieldOfNoWidth",
     "enum { S = sizeof(struct { unsigned a : 0; unsigned b : 1; }) };",
     "2:52@1:37",
     {}},
    {"EnumeratorsPast127", "enum { A = 127, B, C = 200, D = -128, E };", "1:57@1:17 2:56@1:24", {}},
    {"DeclarationOfNothing", "int;\nconst;", "1:58@1:1 1:58@2:1", {}},
    {"SizeOfVoidAndOfAnIncompleteStructure",
     "enum { S = sizeof(void), T = sizeof(struct nowhere) };",
     "2:65@1:12 2:65@1:30",
     {}},
    {"FunctionTypeHasNoSize", "enum { S = sizeof(int (void)) };", "2:83@1:12", {}},
    {"TypeWords",
     "enum { S = sizeof(short long), T = sizeof(int int), U = sizeof(quad) };",
     "2:145@1:25 1:146@1:47 2:144@1:64",
     {}},
    {"StorageWords",
     "void f(static int x);\nstatic static void g(void) { }",
     "2:142@1:8 1:143@2:8",
     {}},
    {"NoTypeIsInt", "g(void) { }\nenum { S = sizeof(const) };", "1:147@1:1 1:147@2:19", {}},
    {"FunctionBodyAfterAVariable", "int x { }", "2:223@1:5", {}},
    {"ArrayAbove65535Bytes", "enum { S = sizeof(long [40000]) };", "2:352@1:12", {}},
    {"VoidAmongParameters", "void f(int, void);", "2:179@1:13", {}},
    {"StructureParameter", "struct w { int a; };\nvoid f(struct w x);", "2:180@2:17", {}},
    {"OldStyleParameterAsFunction", "int g(w) int w(); { }", "2:195@1:14", {}},
    {"MemberArrayWithoutCount",
     "enum { S = sizeof(struct { int a[]; }) };",
     "2:215@1:32 2:65@1:12",
     {}},
    {"UnnamedBitFieldInAUnion",
     "enum { S = sizeof(union { unsigned : 3; int y; }) };",
     "2:163@1:36 2:65@1:12",
     {}},
    {"BitFieldInAUnion",
     "enum { S = sizeof(union { unsigned a : 3; }) };",
     "2:164@1:36 2:65@1:12",
     {}},
    {"BitFieldOfChar", "enum { S = sizeof(struct { char a : 3; }) };", "2:165@1:33 2:65@1:12", {}},
    {"MemberTwice", "enum { S = sizeof(struct { int a; int a; }) };", "2:166@1:39 2:65@1:12", {}},
    {"TagDefinedTwice", "struct w { int a; };\nstruct w { int b; };", "2:314@2:1", {}},
    {"TypedefNameRedeclaredAtFileScope", "int Tdef;", "2:257@1:5", {}},
    {"UnknownTypeName", "enum { S = sizeof(Tnone) };", "2:304@1:19", {}},
    {"ArraySizeZero", "void f(int a[0]);", "3:49@1:14", {}},
    {"ArraySizeNegative", "void f(int a[-1]);", "3:49@1:14", {}},
    {"ArraySizeNotConstant", "void f(int a[c]);", "2:187@1:14", {}},
};

// The case name becomes part of the test name, so it must be unique within the table and hold only
// characters GoogleTest accepts there, which rules out spaces and hyphens.
INSTANTIATE_TEST_SUITE_P(Declarations, TypeErrorTest, ::testing::ValuesIn(kTypeErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- names the model declares itself, with the types its declarators give them

class DeclaredNameTest : public SnippetTest {};

// The trees show which type a declaration gave its name. A constant prints its value before the
// slash and a number after it that follows the type it is assigned to: 2 for the int limit, 3 for
// the unsigned char small, 4 for the long w.
TEST_P(DeclaredNameTest, TakesTheTypeOfItsDeclarator) {
  Check();
}

// Assigning an int to a long wraps the operand, as in (190 local), while int to int leaves it
// bare. An error does not drop the statement: writing to the const variable still yields its
// assignment, and a name whose block has ended prints as ? on the left side.
const SnippetCase kDeclaredNames[] = {
    {"VariablesParametersAndLocals",
     "long total;\nvoid add(int step) {\n  int local;\n  local = step;\n  total = local;\n}",
     "",
     {"(=2 local step)", "(=2 total (190 local))"}},
    {"NetworkVariableAndTimer",
     "network output long nvo_total;\nmtimer repeating tick;\nvoid g(void) {\n  nvo_total = 1;\n"
     "  tick = 5;\n}",
     "",
     {"(=2 nvo_total #1/4)", "(=2 tick #5/5)"}},
    {"TypedefName",
     "typedef unsigned char byte_t;\nbyte_t small;\nvoid h(void) {\n  small = sizeof(byte_t);\n}",
     "",
     {"(=2 small #1/3)"}},
    {"ConstVariableIsReadOnly",
     "const int limit = 3;\nvoid k(void) {\n  limit = 4;\n}",
     "2:188@3:3",
     {"(=2 limit #4/2)"}},
    {"ALocalEndsWithItsBlock",
     "void m(void) {\n  { int inner; }\n  inner = 1;\n}",
     "2:306@3:3",
     {"(=2 ? #1/0)"}},
    {"AFunctionIsCalledAfterItsDefinition",
     "long twice(long x) { return x; }\nvoid n(void) {\n  twice(2);\n}",
     "",
     {"(call twice #2/4)"}},
    {"OldStyleParameterTakesItsDeclaredType",
     "int old(w) long w; {\n  w = 1;\n}",
     "",
     {"(=2 w #1/4)"}},
};

// The prefix is the same as for the error table; the suite name that follows it keeps the full
// test names apart.
INSTANTIATE_TEST_SUITE_P(Declarations, DeclaredNameTest, ::testing::ValuesIn(kDeclaredNames),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the type services, on types built directly

class TypeServiceTest : public PhaseTest {
protected:
  // The basic types are created last, once the scopes are open. The helpers below look types up by
  // index and so need this to have run.
  void SetUp() override {
    PhaseTest::SetUp();
    OpenFileScope();
    PushScope(nullptr);
    CreateBasicTypes();
  }
  static TypeNode* Basic(int index) { return BasicType(index); }
  // The pointer itself is unqualified; a const in these tests sits in the target type.
  static TypeNode* Ptr(TypeNode* t) { return MakePointerType(t, 0); }
  // Fills a structure or enumeration node without parsing. A null tag with kNoName makes an
  // untagged type, which then has nothing but its body to be told apart by.
  static TypeNode* Tag(uint32_t kind, SymbolEntry* tag, uint16_t name, TreeNode* body = nullptr) {
    auto* type = static_cast<TagTypeNode*>(NewTypeNode(kind, sizeof(TagTypeNode)));
    type->tag = tag;
    type->tagNameId = name;
    type->body = body;
    return type;
  }
  /// A function type of prototype parameters of these types.
  static TypeNode* Fn(TypeNode* result, std::vector<TypeNode*> parameters, bool ellipsis = false) {
    TreeNode* chain = nullptr;
    // Points at the slot the next node goes into, so parameters are appended in their given order
    // and the first one needs no special case.
    TreeNode** link = &chain;
    for (TypeNode* p : parameters) {
      // A prototype parameter without a name is an abstract declarator whose chain is directly the
      // parameter's type.
      AbstractDeclaratorNode* d = MakeAbstractDeclarator(nullptr);
      d->chain = p;
      *link = d;
      link = &d->next;
    }
    // The ellipsis is not a flag but a last node in the parameter chain, so it has to be linked
    // after the real parameters.
    if (ellipsis)
      *link = NewNode(NK_ELLIPSIS, sizeof(TreeNode));
    // The 1 marks a prototype. With it an empty chain still counts as a parameter list, unlike the
    // function without prototype built with 0 in the compatibility test.
    return MakeFunctionType(result, chain, 1);
  }
};

TEST_F(TypeServiceTest, TellsCompatibleTypesApart) {
  uint16_t name = InternName("w");
  SymbolEntry* tag = DeclareSymbol(nullptr, name, SYM_STRUCT_TAG);
  // A new scope is needed so that the second declaration of the same tag name makes a separate
  // entry; the two structures then share a name but not a tag.
  PushScope(nullptr);
  SymbolEntry* innerTag = DeclareSymbol(nullptr, name, SYM_STRUCT_TAG);
  // Both lists are empty and alike, so the untagged cases can differ only by which list node they
  // point to.
  TreeNode* members = NewNode(NK_MEMBER_LIST, sizeof(MemberListNode));
  TreeNode* otherMembers = NewNode(NK_MEMBER_LIST, sizeof(MemberListNode));
  TypeNode* unsignedFn = Fn(Basic(PT_VOID), {Basic(PT_USHORT)});
  TypeNode* noPrototype = MakeFunctionType(Basic(PT_VOID), nullptr, 0);
  TypeNode* enumeration = Tag(NK_ENUM_TYPE, nullptr, kNoName);
  // The order of a and b matters: a is the type that receives and b the type that is given. An int
  // pointer given for a const int pointer passes, and the reverse fails when strict.
  const struct {
    const char* what;
    TypeNode* a;
    TypeNode* b;
    // Strict refuses a pointer whose target would lose its const; loose lets that through. Loose
    // does not widen the rest: int and long, or an enumeration and unsigned char, stay
    // incompatible.
    bool strict;
    bool compatible;
  } cases[] = {
      {"void pointer and int pointer", Ptr(Basic(PT_VOID)), Ptr(Basic(PT_SSHORT)), true, true},
      {"const int pointer given for an int pointer, strict", Ptr(Basic(PT_SSHORT)),
       Ptr(Basic(PT_CONST_SSHORT)), true, false},
      {"the same, loose", Ptr(Basic(PT_SSHORT)), Ptr(Basic(PT_CONST_SSHORT)), false, true},
      {"int pointer given for a const int pointer", Ptr(Basic(PT_CONST_SSHORT)),
       Ptr(Basic(PT_SSHORT)), true, true},
      {"const void pointer given for a void pointer", Ptr(Basic(PT_VOID)),
       Ptr(BasicTypeOfFlags(BT_VOID | BT_CONST)), true, false},
      {"int and const int", Basic(PT_SSHORT), Basic(PT_CONST_SSHORT), true, true},
      {"int and long", Basic(PT_SSHORT), Basic(PT_SLONG), false, false},
      {"enumeration and int", enumeration, Basic(PT_SSHORT), true, true},
      {"int and enumeration", Basic(PT_SSHORT), enumeration, true, true},
      {"enumeration and unsigned char", enumeration, Basic(PT_UCHAR), false, false},
      {"two enumerations", enumeration, Tag(NK_ENUM_TYPE, nullptr, kNoName), true, true},
      {"arrays of other counts", MakeArrayType(3, Basic(PT_SSHORT)),
       MakeArrayType(5, Basic(PT_SSHORT)), true, true},
      {"one tag", Tag(NK_STRUCT_TYPE, tag, name), Tag(NK_STRUCT_TYPE, tag, name), true, true},
      {"one tag name in two scopes", Tag(NK_STRUCT_TYPE, tag, name),
       Tag(NK_STRUCT_TYPE, innerTag, name), true, false},
      {"untagged, one member list", Tag(NK_STRUCT_TYPE, nullptr, kNoName, members),
       Tag(NK_STRUCT_TYPE, nullptr, kNoName, members), true, true},
      {"untagged, two member lists", Tag(NK_STRUCT_TYPE, nullptr, kNoName, members),
       Tag(NK_STRUCT_TYPE, nullptr, kNoName, otherMembers), true, false},
      {"functions of one parameter list", unsignedFn, Fn(Basic(PT_VOID), {Basic(PT_USHORT)}), true,
       true},
      {"functions of other parameters", unsignedFn, Fn(Basic(PT_VOID), {Basic(PT_SLONG)}), true,
       false},
      {"a function without prototype", unsignedFn, noPrototype, false, false},
      {"a parameter list ending in ...", Fn(Basic(PT_VOID), {Basic(PT_USHORT)}, true),
       Fn(Basic(PT_VOID), {Basic(PT_USHORT), Basic(PT_SLONG)}), true, true},
      {"bit fields of one width", MakeBitFieldType(Basic(PT_USHORT), 3),
       MakeBitFieldType(Basic(PT_USHORT), 3), true, true},
      {"bit fields of two widths", MakeBitFieldType(Basic(PT_USHORT), 3),
       MakeBitFieldType(Basic(PT_USHORT), 4), true, false},
      {"network variable types", NewTypeNode(NK_NV_SPEC, sizeof(NvSpecNode)),
       NewTypeNode(NK_NV_SPEC, sizeof(NvSpecNode)), false, false},
      {"no type", nullptr, Basic(PT_SSHORT), false, false},
  };
  // The description is attached to the failure, since the loop would otherwise not tell which pair
  // went wrong.
  for (const auto& c : cases)
    EXPECT_EQ(TypesCompatible(c.a, c.b, c.strict), c.compatible) << c.what;
}

TEST_F(TypeServiceTest, AConstBaseMakesTheArraysThatEndTheChainConst) {
  // const int a[2][3]: both array levels; const int *p[2]: the array of pointers stays.
  TreeNode* matrix = MakeDeclarator(nullptr, InternName("a"));
  // Dimensions are added from the outermost inwards, so 2 and then 3 gives an array of 2 whose
  // elements are arrays of 3.
  MakeArrayDeclarator(matrix, MakeIntConstant(nullptr, 0, 2));
  MakeArrayDeclarator(matrix, MakeIntConstant(nullptr, 0, 3));
  // Attaching the base type completes the chain and is the step that carries const up to the
  // arrays directly above it, so the type is read from the declarator only afterwards.
  AttachType(Basic(PT_CONST_SSHORT), matrix);
  TypeNode* outer = DeclaratorType(matrix);
  ASSERT_EQ(outer->kind, NK_ARRAY_TYPE);
  EXPECT_TRUE(TypeIsConst(outer));
  EXPECT_TRUE(TypeIsConst(static_cast<ArrayTypeNode*>(outer)->element));

  TreeNode* pointers = MakeDeclarator(nullptr, InternName("p"));
  // The array is added before the pointer because [] binds tighter than *. The finished chain runs
  // from array to pointer to const int.
  MakeArrayDeclarator(pointers, MakeIntConstant(nullptr, 0, 2));
  MakePointerDeclarator(pointers, 0);
  AttachType(Basic(PT_CONST_SSHORT), pointers);
  TypeNode* array = DeclaratorType(pointers);
  // The pointer stands between the const base and the array and stops the const from spreading:
  // the elements of p can be changed, the ints they point to cannot.
  EXPECT_FALSE(TypeIsConst(array));
  TypeNode* pointer = static_cast<ArrayTypeNode*>(array)->element;
  ASSERT_EQ(pointer->kind, NK_POINTER_TYPE);
  EXPECT_TRUE(TypeIsConst(static_cast<PointerTypeNode*>(pointer)->target));
  // The types examined above were reached through these declarators, so the trees are freed after
  // the last check.
  FreeTree(&matrix);
  FreeTree(&pointers);
}

TEST_F(TypeServiceTest, TheConstFormIsACopyThatTakesTheReferenceOver) {
  TypeNode* plain = Basic(PT_UCHAR);
  // Basic types are shared, so their counts are compared with a starting value rather than a fixed
  // number.
  uint16_t before = plain->refCount;
  // The caller's reference to the plain type is consumed: its count drops by one and the new const
  // node starts at 1. A caller that still needs the plain type must hold another reference.
  TypeNode* constant = MakeConstType(plain);
  EXPECT_NE(constant, plain);
  EXPECT_TRUE(TypeIsConst(constant));
  EXPECT_FALSE(TypeIsConst(plain));
  EXPECT_EQ(constant->refCount, 1);
  EXPECT_EQ(plain->refCount, before - 1);
  EXPECT_EQ(MakeConstType(constant), constant) << "a const type is its own const form";

  // The const form of a network variable type is not a network variable type. It is the const form
  // of the value type, here a basic type made from long.
  auto* nv = static_cast<NvSpecNode*>(NewTypeNode(NK_NV_SPEC, sizeof(NvSpecNode)));
  nv->valueType = Basic(PT_SLONG);
  TypeNode* value = MakeConstType(nv);
  ASSERT_EQ(value->kind, NK_BASIC_TYPE) << "a network variable's const form is of its value";
  EXPECT_TRUE(TypeIsConst(value));

  // A storage node has no type to copy, so being const is recorded as its storage.
  TypeNode* storage = NewTypeNode(NK_STORAGE_SPEC, sizeof(StorageSpecNode));
  EXPECT_EQ(static_cast<StorageSpecNode*>(MakeConstType(storage))->storage, STORAGE_CONST);
}

TEST_F(TypeServiceTest, ACopyHoldsItsOwnReferencesAndRecords) {
  TypeNode* target = Basic(PT_SLONG);
  uint16_t before = target->refCount;
  // The pointer type keeps the reference it is given, hence the added one. That accounts for one
  // of the two extra references checked below; the copy's own reference to the same target is the
  // other.
  TypeNode* pointer = MakePointerType(AddTypeRef(target), kQualConst);
  TypeNode* copy = CopyType(pointer);
  EXPECT_EQ(copy->refCount, 1);
  EXPECT_EQ(static_cast<PointerTypeNode*>(copy)->target, target);
  EXPECT_EQ(static_cast<PointerTypeNode*>(copy)->qualifiers, kQualConst);
  EXPECT_EQ(target->refCount, before + 2);

  auto* tagged = static_cast<TagTypeNode*>(Tag(NK_STRUCT_TYPE, nullptr, InternName("w")));
  // The copy can be seen to own a separate record only if the source has one.
  tagged->typeLibRecord = MemAllocZero(24);
  auto* tagCopy = static_cast<TagTypeNode*>(CopyType(tagged));
  EXPECT_EQ(tagCopy->isCopy, 1u);
  EXPECT_NE(tagCopy->typeLibRecord, tagged->typeLibRecord);

  // With this option set, the trap raised for a function type, which cannot be copied, ends in a
  // null result, so both the result and the trap text can be checked.
  gState.session.options[OPT_TOLERATETRAPS] = 1;
  // Earlier output is dropped so that the trap text found below comes from this copy.
  CapturedPieces().clear();
  EXPECT_EQ(CopyType(Fn(Basic(PT_VOID), {})), nullptr);
  EXPECT_NE(CapturedText().find("***TRAP 131***"), std::string::npos) << CapturedText();
}

// A typedef name can be const in two ways: its entry is marked with const storage while its type
// is plain, or its type is const already. The typedef node holds just the entry, so the check has
// to follow it.
TEST_F(TypeServiceTest, ATypedefNameIsConstThroughItsEntry) {
  SymbolEntry* plain = DeclareSymbol(nullptr, InternName("P"), SYM_TYPEDEF);
  plain->type = Basic(PT_SSHORT);
  SymbolEntry* marked = DeclareSymbol(nullptr, InternName("M"), SYM_TYPEDEF);
  marked->type = Basic(PT_SSHORT);
  marked->data.typedefName.storage = STORAGE_CONST;
  SymbolEntry* ofConst = DeclareSymbol(nullptr, InternName("K"), SYM_TYPEDEF);
  ofConst->type = Basic(PT_CONST_SSHORT);
  auto spec = [](SymbolEntry* e) {
    auto* s = static_cast<TypedefSpecNode*>(NewTypeNode(NK_TYPEDEF_SPEC, sizeof(TypedefSpecNode)));
    s->symbol = e;
    return s;
  };
  EXPECT_FALSE(TypeIsConst(spec(plain)));
  EXPECT_TRUE(TypeIsConst(spec(marked)));
  EXPECT_TRUE(TypeIsConst(spec(ofConst)));
}

TEST_F(TypeServiceTest, AnOrdinaryIdentifierHidesATypedefName) {
  uint16_t name = InternName("T");
  DeclareSymbol(nullptr, name, SYM_TYPEDEF)->type = Basic(PT_SSHORT);
  CapturedPieces().clear();
  auto* visible = static_cast<TypedefSpecNode*>(MakeTypedefNameSpec(nullptr, name));
  EXPECT_NE(visible->symbol, nullptr);
  // The variable goes into an inner scope, so the typedef stays declared outside it. The lookup
  // must stop at the nearest entry of that name and not search on outwards for a typedef.
  PushScope(nullptr);
  DeclareSymbol(nullptr, name, SYM_VARIABLE);
  // A failed lookup still returns a node, with a null symbol, so callers must check the symbol and
  // not the node.
  auto* hidden = static_cast<TypedefSpecNode*>(MakeTypedefNameSpec(nullptr, name));
  EXPECT_EQ(hidden->symbol, nullptr);
  EXPECT_NE(CapturedText().find("Unknown type name T [MDC#304]"), std::string::npos)
      << CapturedText();
}

TEST_F(TypeServiceTest, ComparesInitialisers) {
  // Builds a byte-data initialiser whose length is kept apart from its buffer; the buffer is one
  // byte longer than dataLength says.
  auto data = [](std::vector<uint8_t> bytes) {
    auto* d = static_cast<InitDataNode*>(NewNode(NK_INIT_DATA, sizeof(InitDataNode)));
    d->dataLength = static_cast<uint16_t>(bytes.size());
    d->data = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(bytes.size() + 1)));
    std::copy(bytes.begin(), bytes.end(), d->data);
    return d;
  };
  TreeNode* five = MakeIntConstant(nullptr, 0, 5);
  EXPECT_TRUE(InitialisersEqual(nullptr, nullptr));
  EXPECT_FALSE(InitialisersEqual(five, nullptr));
  // Constants are compared by value, so the signed word flag on one of them makes no difference.
  EXPECT_TRUE(InitialisersEqual(five, MakeIntConstant(nullptr, CS_SIGNED_WORD, 5)));
  EXPECT_FALSE(InitialisersEqual(five, MakeIntConstant(nullptr, 0, 6)));
  EXPECT_TRUE(InitialisersEqual(data({1, 2}), data({1, 2})));
  EXPECT_FALSE(InitialisersEqual(data({1, 2}), data({1, 3})));
  // Length counts too: a trailing zero byte makes a different initialiser even though the shared
  // bytes agree.
  EXPECT_FALSE(InitialisersEqual(data({1}), data({1, 0})));
  // Initialisers of different node kinds are unequal, even where the single data byte equals the
  // constant.
  EXPECT_FALSE(InitialisersEqual(five, data({5})));
}

TEST_F(TypeServiceTest, APropertyRecordsTypeIsItsOwnElseItsFamilys) {
  auto* spec = static_cast<CpSpecNode*>(NewTypeNode(NK_CP_SPEC, sizeof(CpSpecNode)));
  spec->valueType = Basic(PT_ULONG);
  spec->valueSize = 2;
  auto* record = static_cast<CpRecordNode*>(NewNode(NK_CP_RECORD, sizeof(CpRecordNode)));
  // The record has no type or size of its own yet, so both come from the specification it points
  // to: unsigned long, 2 bytes.
  record->cpSpec = spec;
  EXPECT_EQ(GetCpType(record), spec->valueType);
  EXPECT_EQ(GetCpSize(record), 2);
  // Once set, the record's own type and size win over those of the specification.
  record->actualType = Basic(PT_UCHAR);
  record->valueSize = 1;
  EXPECT_EQ(GetCpType(record), record->actualType);
  EXPECT_EQ(GetCpSize(record), 1);
  // The specification's size of 2 is still stored, but without a value type it is not used as the
  // fallback, so a record size of 0 stays 0.
  spec->valueType = nullptr;
  record->valueSize = 0;
  EXPECT_EQ(GetCpSize(record), 0);
  // A node that is not a property record gives a null type instead of being read as one.
  EXPECT_EQ(GetCpType(MakeIntConstant(nullptr, 0, 1)), nullptr);
}

TEST_F(TypeServiceTest, AFunctionReturnsNoArrayFunctionOrStructure) {
  const struct {
    TypeNode* type;
    // Whether message 132 is expected. Network variable types are refused as well, while an
    // enumeration or a pointer may be returned.
    bool refused;
  } cases[] = {
      {MakeArrayType(2, Basic(PT_SSHORT)), true},
      {Fn(Basic(PT_VOID), {}), true},
      {Tag(NK_STRUCT_TYPE, nullptr, kNoName), true},
      {NewTypeNode(NK_NV_SPEC, sizeof(NvSpecNode)), true},
      {Basic(PT_SLONG), false},
      {Ptr(Basic(PT_SSHORT)), false},
      {Tag(NK_ENUM_TYPE, nullptr, kNoName), false},
  };
  for (const auto& c : cases) {
    // Captured text and error position are reset for each case, so a message from one type cannot
    // count for the next.
    CapturedPieces().clear();
    ResetErrorPosition();
    CheckReturnType(c.type, nullptr);
    // Comparing presence with the expectation catches both a missing refusal and a refusal of a
    // type that is allowed; the node kind identifies the case.
    EXPECT_EQ(CapturedText().find("[MDC#132]") != std::string::npos, c.refused) << c.type->kind;
  }
}

} // namespace
} // namespace modcomp_test
