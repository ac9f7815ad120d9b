// Configuration properties on their owners: property families, the device, NV and block lists
// with their diagnostics, and the records, CP indexes and sharing they leave for the output
// writers, in the build's own interface mode and in an F build running mode S.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "modcomp/sema/fblocks.h"
#include "modcomp/tests/declaration_fixture.h"
#include "modcomp/tests/reported.h"

namespace modcomp_test {
namespace {

// This is read by the mode S test alone; the other expectations hold in either build.
constexpr bool kTarvoBuild = MDC_TARGET_LETTER == 'F';

/// A record as "placement@owner #n eOffset", with "=n" for a merged record (the CP index it
/// shares), "*" for a whole-array one, "-" for no CP index, and the initial value after ":".
std::string DescribeRecord(const CpRecordNode* r) {
  // The placement is printed as its raw number, so renumbering the placements breaks the expected
  // texts. In the cases below, 3 stands for a device record, 4, 5 and 6 for a plain, a static and
  // a global NV record, and 7 and 9 for a plain and a global block record.
  std::string text = std::to_string(r->appliesTo) + "@" + std::to_string(r->ownerIndex);
  // A count of zero means a single owner and is left out. A static family on an array of four NVs
  // starting at NV 1 reads "5@1x4".
  if (r->ownerCount)
    text += "x" + std::to_string(r->ownerCount);
  // An assigned CP index carries 0x8000 on top of its number, so 0x8001 prints as "#1", or as "=1"
  // on a merged record. Zero means that no index was given, as on records for configuration NVs,
  // and must be tested before the subtraction.
  text += r->cpIndex
              ? std::string(r->mergedFlag ? " =" : " #") + std::to_string(r->cpIndex - 0x8000)
              : " -";
  text += " e" + std::to_string(r->elementOffset);
  if (r->wholeArray)
    text += "*";
  if (r->initValue)
    text += ":" + DescribeInitialiser(r->initValue);
  return text;
}

/// The records of a chain through their next fields, comma-separated.
std::string DescribeRecords(const TreeNode* chain) {
  // The cast below relies on the chain holding nothing but CP records. A null chain gives an empty
  // text, so an owner without properties compares equal to "".
  std::string text;
  for (const TreeNode* n = chain; n; n = n->next)
    text += (text.empty() ? "" : ", ") + DescribeRecord(static_cast<const CpRecordNode*>(n));
  return text;
}

// The helpers read the compiler's global state, so they show the outcome of the latest Compile and
// of whatever a test then did to the records by hand.
class PropertyTest : public DeclarationTest {
protected:
  static std::string NvRecords(const char* name) {
    return DescribeRecords(Nv(name)->data.nv.properties);
  }
  static std::string DeviceRecords() {
    return DescribeRecords(gState.decls.properties.firstDeviceProperty);
  }
  // The kind is checked before the cast, because a symbol's type pointer is a general node. A name
  // that is no family, or a family whose type is no CP spec, gives null.
  static CpSpecNode* Family(const char* name) {
    SymbolEntry* e = Symbol(name, SYM_CP_FAMILY);
    return e && e->type && e->type->kind == NK_CP_SPEC ? static_cast<CpSpecNode*>(e->type)
                                                       : nullptr;
  }
  /// The records chained to a family's CpSpec, in attachment order.
  static std::string FamilyRecords(const CpSpecNode* spec) {
    // This follows nextInFamily, not next, so it crosses from owner to owner and skips the other
    // families on the same NV. Merged records are missing from it. A null spec gives an empty
    // text.
    std::string text;
    for (const CpRecordNode* r = spec ? spec->firstRecord : nullptr; r; r = r->nextInFamily)
      text += (text.empty() ? "" : ", ") + DescribeRecord(r);
    return text;
  }
};

// One test body serves three tables, instantiated below for families, device lists and NV lists. A
// new diagnostic case needs just a row in the table of its list: a name, the model text and the
// expected messages, "" for none.
class PropertyDiagnosticsTest : public PropertyTest,
                                public ::testing::WithParamInterface<DeclarationCase> {};

TEST_P(PropertyDiagnosticsTest, ReportsThePropertiesDiagnostics) {
  // Compile has to return true for models with reported errors too, since most rows expect some. A
  // failure here means that the compile broke off, and the captured text then tells why.
  ASSERT_TRUE(Compile(GetParam().text)) << CapturedText();
  ExpectDiagnostics(GetParam().diagnostics);
}

const DeclarationCase kFamilyCases[] = {
    {"FamilyOfNoLibraryType", "int cp_family f;", "2:477@1:15"},
    {"FamilyTooLarge", "SCPT_word cp_family big[40000];", "2:556@1:21"},
    {"FamilyArrayOfTheLargestSize", "SCPT_word cp_family big[32750];", ""},
    {"FamilyDeclaredTwiceAlike", "SCPT_plain cp_family f;\nSCPT_plain cp_family f;", ""},
    {"FamilyDeclaredTwiceWithAnotherFlag",
     "SCPT_plain cp_family f;\nSCPT_plain cp_family cp_info(offline) f;", "2:401@2:39"},
    {"FamilyDeclaredTwiceWithAnotherValue",
     "SCPT_plain cp_family f = 1;\nSCPT_plain cp_family f = 2;", "2:401@2:22"},
    {"FamilyDeclaredTwiceAsAnArray", "SCPT_plain cp_family f;\nSCPT_plain cp_family f[2];",
     "2:401@2:22"},
    {"FamilyWithAStorageWord", "static SCPT_plain cp_family f;", "2:142@1:29"},
    {"ConstFamily", "const SCPT_plain cp_family f = 1;", ""},
    {"FamilyWithAMemoryWord", "offchip SCPT_plain cp_family f;", "2:142@1:30"},
    {"PointerToAFamily", "SCPT_plain cp_family *f;", "2:145@1:23"},
    {"InheritingFamilyWithAValue", "SCPT_inherit cp_family f = 1;", "2:472@1:28"},
    {"FamilyInABlock", "void g(void) { SCPT_plain cp_family f; }", "2:145@1:27"},
};
// GoogleTest wants the parameter names of one instantiation to be unique and to consist of
// letters, digits and underscores, so keep to that when adding rows.
INSTANTIATE_TEST_SUITE_P(Families, PropertyDiagnosticsTest, ::testing::ValuesIn(kFamilyCases),
                         CaseName);

const DeclarationCase kDeviceCases[] = {
    {"SameTypeTwice",
     "SCPT_plain cp_family a;\nSCPT_plain cp_family b;\n"
     "device_properties { a, b };",
     "2:406@3:24"},
    {"Static", "SCPT_plain cp_family a;\ndevice_properties { static a };", "2:404@2:21"},
    {"Global", "SCPT_plain cp_family a;\ndevice_properties { global a };", "2:405@2:21"},
    {"Inheriting", "SCPT_inherit cp_family a;\ndevice_properties { a };", "2:461@2:21"},
    {"TheNvTypeCp", "SCPT_nv_type cp_family a;\ndevice_properties { a };", "2:543@2:21"},
    {"TheTypeNewerGuidelinesReplace",
     "#pragma set_guidelines_version \"5.0\"\nSCPT_guideline cp_family g;\n"
     "device_properties { g };",
     "1:606@3:21"},
    {"TheTypeTheGuidelines4Keep",
     "#pragma set_guidelines_version \"4.0\"\nSCPT_guideline cp_family g;\n"
     "device_properties { g };",
     ""},
    {"ConfigurationNvElement",
     "network input cp SCPT_count c[2];\ndevice_properties { c[1], c[0] };", "2:406@2:27"},
    {"ElementUsedTwiceOnTwoOwners",
     "network input cp SCPT_count c[2];\ndevice_properties { c[1] };\n"
     "network input int n nv_properties { c[1] };",
     "2:421@3:37"},
};
// The prefix keeps the tables apart in the test names: SameTypeTwice occurs both here and among
// the NV lists.
INSTANTIATE_TEST_SUITE_P(Device, PropertyDiagnosticsTest, ::testing::ValuesIn(kDeviceCases),
                         CaseName);

// A configuration NV array must have an element left for each element of its owner. With c[4] and
// n[3], starting at c[1] uses elements 1 to 3 and fits; starting at c[2] leaves two for three
// owners and gives 502. Without an index the message is 500, and for a configuration NV that is no
// array 501. An element has one owner, so using c as a whole and then c[1] gives 421. Global uses
// of one family must agree in value, range text and inherited type, or 473, 503 or 462 follows at
// the later use.
const DeclarationCase kNvListCases[] = {
    {"SameTypeTwice",
     "SCPT_plain cp_family a;\nSCPT_plain cp_family b;\nnetwork input int n nv_properties { a, b "
     "};",
     "2:420@3:40"},
    {"NvTypeCpWithoutChangeableType",
     "SCPT_nv_type cp_family t;\nnetwork input int n nv_properties { t };", "2:543@2:37"},
    {"NvTypeCpWithChangeableType",
     "SCPT_nv_type cp_family t;\nnetwork input changeable_type int n nv_properties { t };", ""},
    {"ConfigurationNvIndexedTooFar",
     "network input cp SCPT_count c[4];\nnetwork input int n[3] nv_properties { c[2] };",
     "2:502@2:40"},
    {"ConfigurationNvFitting",
     "network input cp SCPT_count c[4];\nnetwork input int n[3] nv_properties { c[1] };", ""},
    {"ConfigurationNvNotIndexed",
     "network input cp SCPT_count c[4];\nnetwork input int n[3] nv_properties { c };",
     "2:500@2:40"},
    {"ConfigurationNvNoArray",
     "network input cp SCPT_count c;\nnetwork input int n[3] nv_properties { c };", "2:501@2:40"},
    {"ConfigurationNvElementOnTwoNvs",
     "network input cp SCPT_count c[2];\nnetwork input int n nv_properties { c[0] };\n"
     "network input int m nv_properties { c[0] };",
     "2:421@3:37"},
    {"WholeArrayOnTwoNvs",
     "network input cp SCPT_count c[2];\nnetwork input int n nv_properties { c };\n"
     "network input int m nv_properties { c[1] };",
     "2:421@3:37"},
    {"WholeArrayWithExpandArrayInfo",
     "network input bind_info(expand_array_info) cp SCPT_count c[2];\n"
     "network input int n nv_properties { c };",
     "2:532@2:37"},
    {"GlobalWithOtherValues",
     "SCPT_plain cp_family a;\nnetwork input int n nv_properties { global a = 1 };\n"
     "network input int m nv_properties { global a = 2 };",
     "2:473@3:37"},
    {"GlobalWithOtherRanges",
     "SCPT_plain cp_family a;\n"
     "network input int n nv_properties { global a range_mod_string(\"1:2\") };\n"
     "network input int m nv_properties { global a };",
     "2:503@3:37"},
    {"GlobalOfOtherInheritedTypes",
     "SCPT_inherit cp_family a;\nnetwork input int n nv_properties { global a };\n"
     "network input long m nv_properties { global a };",
     "2:462@3:38"},
    {"InheritedByTwoTypes",
     "network input cp SCPT_inherit c;\nnetwork input int n nv_properties { c };\n"
     "network input long m nv_properties { static c };",
     "2:521@3:38"},
};
INSTANTIATE_TEST_SUITE_P(NvLists, PropertyDiagnosticsTest, ::testing::ValuesIn(kNvListCases),
                         CaseName);

TEST_F(PropertyTest, AFamilyArrayHasItsCountAndItsDefaultRepeated) {
  // The second family is there for its error: the test also checks what a refused size leaves
  // behind.
  ASSERT_TRUE(Compile("SCPT_word cp_family w[3];\nSCPT_word cp_family big[40000];"));
  ExpectDiagnostics("2:556@2:21");
  CpSpecNode* w = Family("w");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(DescribeType(w->valueType), "array3(ulong)");
  // Three elements of two bytes each. The library default 01 02 is one element's value, so it has
  // to appear three times to fill the six bytes.
  EXPECT_EQ(w->valueSize, 6);
  EXPECT_EQ(DescribeInitialiser(w->defaultValue), "[01 02 01 02 01 02]");
  // Comparing the masked flags with the whole mask demands all three at once; a plain non-zero
  // test would pass with one of them. The model writes no storage word, so the flags come from the
  // family declaration itself.
  EXPECT_EQ(w->declFlags & (STORAGE_FAR | STORAGE_EEPROM | STORAGE_STATIC),
            STORAGE_FAR | STORAGE_EEPROM | STORAGE_STATIC);
  // Message 556 does not remove the family. It stays declared with the largest accepted size,
  // 32750 * 2 = 65500 bytes, in place of the 80000 asked for.
  EXPECT_EQ(Family("big")->valueSize, 65500);
  // The families in declaration order.
  EXPECT_EQ(gState.decls.properties.firstFamily, w);
  // The refused family is still linked in and becomes the end of the list, so walks over the
  // families meet it.
  EXPECT_EQ(w->nextFamily, Family("big"));
  EXPECT_EQ(gState.decls.properties.lastFamily, Family("big"));
}

TEST_F(PropertyTest, AFamilysOwnValueReplacesTheLibraryDefault) {
  ASSERT_TRUE(Compile("SCPT_word cp_family w = 0x0A0B;\nSCPT_limits cp_family l = { 2, 3 };"));
  ExpectDiagnostics("");
  // 0x0A0B is 2571. A single value stays a constant node, while the braced value of SCPT_limits
  // below is turned into bytes.
  EXPECT_EQ(DescribeInitialiser(Family("w")->defaultValue), "#2571/5");
  // The flag tells a value written in the declaration from one taken from the library, which the
  // value alone could not show.
  EXPECT_NE(Family("w")->cpTypeFlags & CPT_OWN_INITIAL_VALUE, 0);
  EXPECT_EQ(DescribeInitialiser(Family("l")->defaultValue), "[02 03]");
}

TEST_F(PropertyTest, AFamilyOnAnNvArrayIsOneRecordPerElementEachWithItsCpIndex) {
  // The NV named first takes index 0, so that the elements of n start at 1 and an owner index
  // can't be mistaken for an element number.
  ASSERT_TRUE(Compile("SCPT_plain cp_family a;\nSCPT_word cp_family w;\n"
                      "network input int first;\n"
                      "network input int n[4] nv_properties { a = 5, static w };"));
  ExpectDiagnostics("");
  // The listed records first, then the copies in owner order; a static family on the array is
  // one record for all four elements.
  EXPECT_EQ(NvRecords("n"),
            "4@1 #1 e0:#5/3, 5@1x4 #2 e0, 4@2 #3 e0:#5/3, 4@3 #4 e0:#5/3, 4@4 #5 e0:#5/3");
  // The family chain holds the four records of a alone; index 2 is absent because it belongs to w.
  EXPECT_EQ(FamilyRecords(Family("a")), "4@1 #1 e0:#5/3, 4@2 #3 e0:#5/3, 4@3 #4 e0:#5/3, "
                                        "4@4 #5 e0:#5/3");
  // The element's share of the property values, for the references' stride.
  EXPECT_EQ(Nv("n")->data.nv.cpSize, 1u);
  EXPECT_EQ(Nv("n")->data.nv.constCpSize, 0u);
}

TEST_F(PropertyTest, AConfigurationNvArrayServesTheElementsFromItsIndexOrAsAWhole) {
  // NV indexes follow the declarations: c has 0 to 3, d has 4 and 5, n has 6 to 8 and m has 9.
  // These are the owner numbers in the records below.
  ASSERT_TRUE(Compile("network input cp SCPT_count c[4];\nnetwork input cp SCPT_count d[2];\n"
                      "network input int n[3] nv_properties { c[1] };\n"
                      "network input int m nv_properties { d };"));
  ExpectDiagnostics("");
  // Both the owner and the element offset advance by one per record, pairing n[0] with c[1], n[1]
  // with c[2] and n[2] with c[3]. No record has a CP index, since the values are NVs of their own.
  EXPECT_EQ(NvRecords("n"), "4@6 - e1, 4@7 - e2, 4@8 - e3");
  EXPECT_EQ(NvRecords("m"), "4@9 - e0*");
  // Used as a whole, d is one property whose value is the array: two elements of two bytes make
  // four.
  const CpSpecNode* whole = static_cast<CpSpecNode*>(NvSpecOf(Nv("d"))->cpSpec);
  EXPECT_EQ(DescribeType(whole->valueType), "array2(ulong)");
  EXPECT_EQ(whole->valueSize, 4);
  // The two flags must come out opposite: d serves one owner as a single property, whereas the
  // elements of c go to separate owners.
  EXPECT_EQ(BindOf("d")->connFlags & BIND_ELEMENTS_BOUND, 0) << "bound as one";
  EXPECT_NE(BindOf("c")->connFlags & BIND_ELEMENTS_BOUND, 0);
}

TEST_F(PropertyTest, GlobalPropertiesOfEqualValuesShareOneCpIndex) {
  // The device uses the same family without global, to show that sharing does not spread to it.
  ASSERT_TRUE(Compile("SCPT_plain cp_family a;\n"
                      "network input int n nv_properties { global a = 1 };\n"
                      "network input int m[2] nv_properties { global a = 1 };\n"
                      "device_properties { a };"));
  ExpectDiagnostics("");
  // NV n comes first and gets the CP index. The record of m covers both elements, NVs 1 and 2, and
  // repeats index 1 as a merged record instead of taking a new one.
  EXPECT_EQ(NvRecords("n"), "6@0 #1 e0:#1/3");
  EXPECT_EQ(NvRecords("m"), "6@1x2 =1 e0:#1/3");
  auto* shared = static_cast<CpRecordNode*>(Nv("n")->data.nv.properties);
  auto* sharer = static_cast<CpRecordNode*>(Nv("m")->data.nv.properties);
  // The link runs both ways: the first record knows its sharers, and the sharer points back to the
  // record whose index it uses. With one sharer, first and last are the same.
  EXPECT_EQ(shared->firstSharer, sharer);
  EXPECT_EQ(shared->lastSharer, sharer);
  EXPECT_EQ(sharer->sharedWith, shared);
  // The device record gets index 2 and no value, although its family is the one the two NVs share.
  EXPECT_EQ(DeviceRecords(), "3@0 #2 e0");
  // A merged record is not chained to its family.
  EXPECT_EQ(FamilyRecords(Family("a")), "6@0 #1 e0:#1/3, 3@0 #2 e0");
}

TEST_F(PropertyTest, TheNvTypePropertiesAreRememberedOnTheNv) {
  // The NV needs changeable_type here; without it the NV type property is refused with 543, as the
  // NV list cases show.
  ASSERT_TRUE(Compile("SCPT_nv_type cp_family t;\nSCPT_nv_max_length cp_family l;\n"
                      "network input changeable_type int n nv_properties { t, l };"));
  ExpectDiagnostics("");
  NvSpecNode* spec = NvSpecOf(Nv("n"));
  ASSERT_NE(spec->cpType254, nullptr);
  EXPECT_EQ(spec->cpType254->target, Symbol("t", SYM_CP_FAMILY));
  ASSERT_NE(spec->cpType255, nullptr);
  EXPECT_EQ(spec->cpType255->target, Symbol("l", SYM_CP_FAMILY));
}

TEST_F(PropertyTest, AnInheritingPropertyTakesItsOwnersType) {
  // This is set before Compile because the property list is checked during it, and the expectation
  // right after covers those messages.
  gState.codegen.standardProgramId = true;
  ASSERT_TRUE(Compile("SCPT_inherit_pair cp_family p;\nnetwork input cp SCPT_inherit c;\n"
                      "network output SNVT_count nvo nv_properties { p, c };"));
  // A configuration NV that inherits is not asked for a type of its own (479), and takes its
  // owner's type-library type.
  ExpectDiagnostics("");
  auto* pair = static_cast<CpRecordNode*>(Nv("nvo")->data.nv.properties);
  // The owner, of type SNVT_count, holds an unsigned long of two bytes. The pair therefore becomes
  // an array of two of them, four bytes.
  EXPECT_EQ(DescribeType(pair->actualType), "array2(ulong)");
  EXPECT_EQ(pair->valueSize, 4);
  // The four bytes are those of the pair. The configuration NV c adds nothing, as its value is
  // kept in an NV of its own.
  EXPECT_EQ(Nv("nvo")->data.nv.cpSize, 4u);
  NvSpecNode* c = NvSpecOf(Nv("c"));
  EXPECT_EQ(DescribeType(c->valueType), "ulong");
  EXPECT_EQ(c->typeIndex, 8) << "the owner's type-library type";
  // The size sits in the low byte of the word and the flag checked next shares the word, so the
  // size has to be masked out before comparing.
  EXPECT_EQ(Nv("c")->data.nv.sizeWord & 0xFF, 2);
  EXPECT_NE(Nv("c")->data.nv.sizeWord & NV_TYPE_INHERITED, 0);
}

TEST_F(PropertyTest, DevicePropertiesAreListedInOrderAndTheRefusedOnesDropped) {
  // The second list adds to the first instead of replacing it, so the repeated a is found across
  // the two.
  ASSERT_TRUE(Compile("SCPT_plain cp_family a;\nSCPT_word cp_family w;\n"
                      "network input cp SCPT_count c[2];\n"
                      "device_properties { a = 2, static w, c[1] };\n"
                      "device_properties { w = 7, a };"));
  ExpectDiagnostics("2:404@4:28 2:406@5:28");
  // The refused entries leave neither a record nor a gap in the CP indexes: a has 1 and w has 2.
  // The refused static w does not count as a use of its type either, or w = 7 on the next line
  // would be a duplicate.
  EXPECT_EQ(DeviceRecords(), "3@0 #1 e0:#2/3, 3@0 - e1, 3@0 #2 e0:#7/5");
}

// ---- the build whose own mode is F running mode S

TEST_F(PropertyTest, ModeSRefusesFamilyArraysAndWholeArraysOnlyInTheTarvoBuild) {
  // The mode has to be in place before Compile, which reports the messages checked below.
  gState.session.mode = MODE_S;
  ASSERT_TRUE(Compile("SCPT_plain cp_family f[2];\nnetwork input cp SCPT_count c[2];\n"
                      "network input int n nv_properties { c };"));
  ExpectDiagnostics(kTarvoBuild ? "2:557@1:22 2:557@3:37" : "");
  // The NV keeps its record in both builds. Where the whole array is refused, the record falls
  // back to element 0 and loses the "*". NV n has index 2, after the two elements of c.
  EXPECT_EQ(NvRecords("n"), kTarvoBuild ? "4@2 - e0" : "4@2 - e0*");
}

// ---- blocks, placed as the block's declaration places them

TEST_F(PropertyTest, ABlocksListIsPlacedOnItsElementsAndItsInheritingTypeFromItsPrincipalNv) {
  ASSERT_TRUE(Compile("SCPT_plain cp_family a;\nSCPT_inherit cp_family i;\n"
                      "network output SNVT_count nvo[2];"));
  ExpectDiagnostics("");
  // The block is built with the functions for declarators and properties instead of model text, so
  // that the test can pick the element index and the principal NV itself. It is an array of two.
  auto* block = static_cast<FbSpecNode*>(
      MakeFbDeclarator(nullptr, InternName("fb"), MakeIntConstant(nullptr, 0, 2)));
  // The name must be set before the lookup, which finds the profile by it and returns 0 on
  // success. The member list used below exists only after that.
  SetFbProfileName(block, InternName("SFPT_props"));
  ASSERT_EQ(LookupFunctionalProfile(block), 0);
  auto* principal = static_cast<ProfileNvNode*>(block->profileNvMembers);
  // This ties the profile's first member to nvo, whose type the inheriting family i is to take.
  principal->nvIndex = Nv("nvo")->data.nv.firstIndex;
  ListNode* list = NewList(
      MakePropertyInstance(nullptr, MakePropertyRef(nullptr, FindName("a"), nullptr), CP_PLAIN));
  AppendToList(list, MakePropertyInstance(nullptr, MakePropertyRef(nullptr, FindName("i"), nullptr),
                                          CP_GLOBAL));
  AttachFbProperties(block, list);
  // The block's first element gets index 5, so its two elements are 5 and 6.
  ProcessFbPropertyList(block, 5);
  ExpectDiagnostics("");
  // The plain a applies to each element: index 1 for block 5 and, as a copy at the end of the
  // chain, index 3 for block 6. The global i is one record for both elements, so it is not copied.
  EXPECT_EQ(DescribeRecords(block->propertyList), "7@5 #1 e0, 9@5x2 #2 e0, 7@6 #3 e0");
  EXPECT_EQ(DescribeType(static_cast<CpRecordNode*>(block->propertyList->next)->actualType),
            "ulong");
  // One byte per element, for a; the global i belongs to no single element and is not counted.
  EXPECT_EQ(block->cpSize, 1u);

  // Without an NV for the principal member the inheriting type has nothing to take.
  principal->nvIndex = kMemberNotImplemented;
  // The old list is replaced directly, with a single item, so that the inheriting type alone can
  // cause a message.
  block->propertyList = TakeListItems(NewList(
      MakePropertyInstance(nullptr, MakePropertyRef(nullptr, FindName("i"), nullptr), CP_PLAIN)));
  ProcessFbPropertyList(block, 7);
  EXPECT_EQ(ReportedMessages(), (Messages{{485, 'E'}}));
}

/// A block of the tests' profile whose fb_properties name the families with their placements,
/// each at its own column of line 9.
FbSpecNode* BlockOf(uint16_t count, std::vector<std::pair<const char*, uint32_t>> items) {
  // A count of 0 passes no size to the declarator, which makes a block that is no array.
  auto* block = static_cast<FbSpecNode*>(MakeFbDeclarator(
      nullptr, InternName("fb"), count ? MakeIntConstant(nullptr, 0, count) : nullptr));
  SetFbProfileName(block, InternName("SFPT_props"));
  // This is an EXPECT because the ASSERT macros of GoogleTest return without a value and so do not
  // compile in a function that returns one.
  EXPECT_EQ(LookupFunctionalProfile(block), 0);
  ListNode* list = NewList(nullptr);
  // The items are ten columns apart, at 1, 11 and 21, so the position in a message tells which
  // item it is about.
  uint16_t column = 1;
  for (const auto& [name, placement] : items) {
    SourcePosition at{1, column, 9};
    column = static_cast<uint16_t>(column + 10);
    TreeNode* record = MakePropertyRef(&at, FindName(name), nullptr);
    // The placement is written into the record and also handed to MakePropertyInstance; keep the
    // two equal.
    static_cast<CpRecordNode*>(record)->appliesTo = placement;
    AppendToList(list, MakePropertyInstance(&at, record, placement));
  }
  return static_cast<FbSpecNode*>(AttachFbProperties(block, list));
}

TEST_F(PropertyTest, ABlockTakesEachCpTypeOnceAndNoNvTypeProperty) {
  ASSERT_TRUE(Compile("SCPT_plain cp_family a;\nSCPT_plain cp_family b;\n"
                      "SCPT_nv_type cp_family t;"));
  FbSpecNode* block = BlockOf(0, {{"a", CP_PLAIN}, {"b", CP_PLAIN}, {"t", CP_PLAIN}});
  ProcessFbPropertyList(block, 0);
  // The second family of the type is reported at column 11 and the NV type property at column 21.
  // The first item, at column 1, is accepted.
  ExpectDiagnostics("2:458@9:11 2:543@9:21");
  // The records with errors stay in the block's list.
  EXPECT_EQ(DescribeRecords(block->propertyList), "7@0 #1 e0, 7@0 #2 e0, 7@0 #3 e0");
}

TEST_F(PropertyTest, GlobalPropertiesOfTwoBlocksShareOneCpIndex) {
  ASSERT_TRUE(Compile("SCPT_plain cp_family a;"));
  // This block fills elements 0 and 1, so the second block has to be processed from index 2 on.
  FbSpecNode* first = BlockOf(2, {{"a", CP_GLOBAL}});
  ProcessFbPropertyList(first, 0);
  FbSpecNode* second = BlockOf(0, {{"a", CP_GLOBAL}});
  ProcessFbPropertyList(second, 2);
  ExpectDiagnostics("");
  EXPECT_EQ(DescribeRecords(first->propertyList), "9@0x2 #1 e0");
  // The sharer shows index 1 with "=", so global properties share across blocks as they do across
  // NVs.
  EXPECT_EQ(DescribeRecords(second->propertyList), "9@2 =1 e0");
}

TEST_F(PropertyTest, TheProfileDefaultFillsTheRecordAndItsCopiesToTheirSize) {
  ASSERT_TRUE(Compile("SCPT_word cp_family w;\nSCPT_limits cp_family v = { 0, 9 };\n"
                      "network output int nvo[3] nv_properties { w, v };"));
  ExpectDiagnostics("");
  auto* w = static_cast<CpRecordNode*>(Nv("nvo")->data.nv.properties);
  // The member is zeroed and gets a value of one byte, shorter than the two bytes of w, so the
  // filling has something to repeat.
  ProfileCpNode member{};
  member.subTree = MakeInitData(nullptr, reinterpret_cast<const uint8_t*>("\x03"), 1);
  // The call gets the record of element 0 only, yet the copies for elements 1 and 2 must be filled
  // as well.
  ApplyProfileDefault(w, &member);
  // Each of the three elements of w has a value of its own: the byte repeated to the size.
  EXPECT_EQ(NvRecords("nvo"), "4@0 #1 e0:[03 03], 4@0 #2 e0, 4@1 #3 e0:[03 03], "
                              "4@1 #4 e0, 4@2 #5 e0:[03 03], 4@2 #6 e0");
  for (const TreeNode* n = Nv("nvo")->data.nv.properties; n; n = n->next) {
    auto* r = static_cast<const CpRecordNode*>(n);
    // The flag must be set on exactly the records that were filled; comparing targets tells those
    // of w from those of v.
    EXPECT_EQ(r->profileInitFlag, r->target == w->target ? 1u : 0u);
  }
  // A family that gave its own value keeps it.
  ApplyProfileDefault(static_cast<CpRecordNode*>(w->next), &member);
  EXPECT_EQ(static_cast<CpRecordNode*>(w->next)->initValue, nullptr);
}

// ---- records made directly

TEST_F(PropertyTest, ACopyPerElementOwnsCopiesOfWhatTheRecordOwns) {
  ASSERT_TRUE(Compile("SCPT_plain cp_family a;"));
  auto* record = static_cast<CpRecordNode*>(
      MakePropertyInstance(nullptr, MakePropertyRef(nullptr, FindName("a"), nullptr), CP_PLAIN));
  // Each kind of memory a record can own gets something here: a value tree, a string, a block and
  // an array of blocks. A copy that took over one of the pointers would be caught by the
  // comparisons below.
  record->initValue = MakeIntConstant(nullptr, 0, 4);
  record->rangeModString = PoolStrDup("0:9");
  record->ownerIndex = 10;
  record->ownedBlocks[0] = PoolStrDup("documentation");
  record->arrayCounts[0] = 2;
  record->ownedArrays[1] = static_cast<void**>(MemAllocZero(2 * sizeof(void*)));
  record->ownedArrays[1][0] = PoolStrDup("first");
  record->ownedArrays[1][1] = PoolStrDup("second");
  TreeNode* copies = nullptr;
  // The record itself stands for the first of the three elements, so two copies are made, for
  // owners 11 and 12.
  ExpandPerElement(&copies, record, 3, false);
  ASSERT_EQ(ChainLength(copies), 2);
  uint16_t owner = 11;
  for (TreeNode* n = copies; n; n = n->next, ++owner) {
    auto* copy = static_cast<CpRecordNode*>(n);
    EXPECT_EQ(copy->ownerIndex, owner);
    EXPECT_EQ(copy->expandedFrom, record);
    // For each owned thing the pointer must differ while the content is equal, since either check
    // alone would miss a shared pointer or an empty copy.
    EXPECT_NE(copy->initValue, record->initValue);
    EXPECT_EQ(DescribeInitialiser(copy->initValue), "#4/2");
    EXPECT_NE(copy->rangeModString, record->rangeModString);
    EXPECT_STREQ(copy->rangeModString, "0:9");
    EXPECT_NE(copy->ownedBlocks[0], record->ownedBlocks[0]);
    EXPECT_STREQ(static_cast<char*>(copy->ownedBlocks[0]), "documentation");
    ASSERT_NE(copy->ownedArrays[1], record->ownedArrays[1]);
    EXPECT_NE(copy->ownedArrays[1][1], record->ownedArrays[1][1]);
    EXPECT_STREQ(static_cast<char*>(copy->ownedArrays[1][1]), "second");
  }
  // Each record is released on its own; nothing is freed twice (the sanitizers would say so).
  while (TreeNode* n = DetachFirst(&copies))
    FreeTree(&n);
  // FreeTree takes the address of a TreeNode pointer, so the record needs a variable of that type.
  TreeNode* original = record;
  FreeTree(&original);
}

TEST_F(PropertyTest, TheCpIndexStaysAt32767WithMessage236Once) {
  ASSERT_TRUE(Compile("SCPT_plain cp_family a;"));
  // The next index is then 32767, the largest that fits below the 0x8000 bit.
  gState.decls.properties.cpNumber = 32766;
  CpRecordNode* records[3];
  for (CpRecordNode*& r : records) {
    r = static_cast<CpRecordNode*>(
        MakePropertyInstance(nullptr, MakePropertyRef(nullptr, FindName("a"), nullptr), CP_PLAIN));
    // Attaching still succeeds at the limit; the message alone tells that indexes have run out.
    EXPECT_TRUE(AttachCpRecord(r));
  }
  EXPECT_EQ(records[0]->cpIndex, 0x8000 + 32767);
  // The first record takes 32767 properly. The two after it get the same index instead of running
  // over into 0, since 0x8000 + 32767 is 0xFFFF.
  EXPECT_EQ(records[2]->cpIndex, 0x8000 + 32767);
  // Two records meet the limit but one message is reported.
  EXPECT_EQ(ReportedMessages(), (Messages{{236, 'E'}}));
  EXPECT_EQ(gState.diag.worstLevel, MSG_SEVERE);
}

} // namespace
} // namespace modcomp_test
