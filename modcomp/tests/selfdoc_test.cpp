// The self-documentation texts and the self-identification bytes: the CP references and their
// merging from records made by hand, the node and NV strings of hand-made blocks, the element
// expansion, and the bytes of small models byte for byte. Built for both interface builds.
#include <gtest/gtest.h>
#include <string.h>

#include <map>
#include <memory>

#include "modcomp/interface/netobjects.h"
#include "modcomp/interface/selfdoc.h"
#include "modcomp/interface/tables.h"
#include "modcomp/tests/declaration_fixture.h"

namespace modcomp_test {
namespace {

/// A text with its bytes above 0x7E written as \xNN, so that failures read.
std::string Shown(const char* text) {
  // A null text is shown as "(null)", so a missing string fails a comparison readably instead of
  // crashing it.
  std::string shown;
  for (const char* p = text ? text : "(null)"; *p; ++p) {
    // The conversion to unsigned comes first because a plain char may be signed; 0x80 would then
    // be negative and slip past the test below.
    auto c = static_cast<unsigned char>(*p);
    if (c > 0x7E) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

/// On the fixture `Base`: compiles the model and runs the passes up to the node's resources, as
/// the pipeline does.
template <class Base> class PassesTest : public Base {
protected:
  // The result tells whether the compile ran to its end, not whether the model was free of errors.
  // Tests check messages separately with ExpectDiagnostics.
  bool CompileAndPass(const std::string& text) {
    if (!this->Compile(text))
      return false;
    // After an error the passes are skipped and the tables stay unfilled, but the result is still
    // true so that the test can go on to check the messages.
    if (gState.diag.worstLevel >= MSG_ERROR)
      return true;
    // Each pass leaves its result in gState.codegen, where the tests read it. Tests that place
    // blocks by hand call Compile and then just the passes they need.
    BuildEventTable();
    BuildCpList();
    BuildSelfDocStrings();
    ComputeNodeResources();
    return true;
  }

  // The text is made afresh from the current tables at each call, so it is meaningful once the
  // passes have run.
  static std::string SiText() { return FormatSiRecords(BuildSiData()); }
};

// The helpers fill the block and membership tables directly, so a test can document blocks without
// a profile or an fblock declaration. They belong after Compile and before BuildSelfDocStrings,
// which reads what they wrote.
class SelfDocTest : public PassesTest<DeclarationTest> {
protected:
  /// A functional block of the profile key at the next FB indexes (count elements, 0 for one
  /// that is no array), with an external name or none.
  static SymbolEntry* Block(const char* name, uint16_t key, uint16_t count = 0,
                            const char* externalName = nullptr) {
    auto* spec = static_cast<FbSpecNode*>(NewTypeNode(NK_FB_SPEC, sizeof(FbSpecNode)));
    spec->fbNameId = InternName(name);
    spec->profileKey = key;
    if (count) {
      spec->fbFlags |= FB_ARRAY;
      spec->arrayCount = count;
    }
    if (externalName)
      spec->externalName = PoolStrDup(externalName);
    SymbolEntry* block = Declare(name, SYM_FBLOCK, spec);
    CodegenState& cg = gState.codegen;
    // Indexes are given out in the order of the calls. A single block made first gets 0, and an
    // array of two made next gets 1 and 2.
    block->data.fblock.firstIndex = cg.fbCount;
    // Each element has its own table entry, and the entries of an array point to the same symbol.
    // A count of 0 still takes one entry.
    for (uint16_t i = 0; i < (count ? count : 1); ++i)
      cg.fbTable[cg.fbCount++] = block;
    return block;
  }
  /// The NV index implements the member of the block element.
  static void Member(uint16_t nvIndex, uint16_t fbIndex, uint16_t member, bool implSpecific) {
    // The table is indexed by NV index, so an array NV needs one call per element.
    FbMembership& m = gState.codegen.fbMembers[nvIndex];
    m.fbIndex = fbIndex;
    m.memberNumber = member;
    // This decides the sign in the NV's prefix: "|" for a member of the profile, as in "@0|1", and
    // "#" for an implementation-specific one, as in "@0#4".
    m.userLevel = implSpecific;
  }
};

// ---- CP references

class CpReferenceTest : public SelfDocTest {
protected:
  /// A family of the standard CP type with values of `size` bytes (an array of `count` when
  /// count is given).
  static CpSpecNode* Family(const char* name, uint16_t typeIndex, uint16_t size, uint16_t count = 0,
                            uint16_t storage = 0) {
    auto* spec = static_cast<CpSpecNode*>(NewTypeNode(NK_CP_SPEC, sizeof(CpSpecNode)));
    spec->cpFlags = 0x02;
    spec->cpTypeFlags = 0x01;
    spec->typeIndex = typeIndex;
    // The value type follows from the size, with 1 giving an unsigned char and any other size an
    // unsigned long, so pass 1 or 2.
    spec->valueType = size == 1 ? Basic(PT_UCHAR) : Basic(PT_ULONG);
    if (count)
      spec->valueType = Arr(count, spec->valueType);
    // The stored size is that of the whole value: four elements of two bytes give 8.
    spec->valueSize = static_cast<uint16_t>(size * (count ? count : 1));
    spec->declFlags = storage;
    // The symbol is remembered by spec because Record needs it as the target, and a spec has no
    // link back to its symbol here.
    families_[spec] = Declare(name, SYM_CP_FAMILY, spec);
    return spec;
  }
  /// A record of the family on its owner, appended to the family's records.
  static CpRecordNode* Record(CpSpecNode* spec, uint32_t appliesTo, uint16_t owner,
                              uint16_t ownerCount = 0) {
    auto* r = static_cast<CpRecordNode*>(NewNode(NK_CP_RECORD, sizeof(CpRecordNode)));
    r->cpSpec = spec;
    r->appliesTo = appliesTo;
    r->ownerIndex = owner;
    r->ownerCount = ownerCount;
    r->target = families_[spec];
    // The record goes to the end of the chain, so the family's records keep the order of the
    // calls.
    if (spec->lastRecord)
      spec->lastRecord->nextInFamily = r;
    else
      spec->firstRecord = r;
    spec->lastRecord = r;
    return r;
  }
  /// A record merged into `shared` on another owner: not chained to the family, but reached
  /// through the sharers of the record it shares.
  static CpRecordNode* Sharer(CpRecordNode* shared, uint32_t appliesTo, uint16_t owner) {
    // The type and target are copied from the shared record, since a merged record must describe
    // the same property. What differs is the owner.
    auto* r = static_cast<CpRecordNode*>(NewNode(NK_CP_RECORD, sizeof(CpRecordNode)));
    r->cpSpec = shared->cpSpec;
    r->appliesTo = appliesTo;
    r->ownerIndex = owner;
    r->mergedFlag = 1;
    r->sharedWith = shared;
    r->target = shared->target;
    // Sharers form a chain through their own firstSharer fields: the shared record points to the
    // first, that one to the second. The loop finds the open end and lastSharer is moved along, so
    // later calls append.
    CpRecordNode** link = &shared->firstSharer;
    while (*link)
      link = &(*link)->firstSharer;
    *link = r;
    shared->lastSharer = r;
    return r;
  }
  /// Lists the records as the CP list does, merges unless told not to, and returns each
  /// record's reference ("-" for none).
  static std::vector<std::string> Listed(std::vector<CpRecordNode*> records, bool merge = true) {
    // This replaces the CP list of the state with exactly the records given, in their order.
    // Merging depends on that order, so the tests choose it with care.
    NetObjectTables& t = gState.codegen.tables;
    t.cpList = static_cast<CpListEntry*>(MemAllocZero(records.size() * sizeof(CpListEntry)));
    t.cpListCount = t.cpListCapacity = static_cast<uint16_t>(records.size());
    for (size_t i = 0; i < records.size(); ++i)
      t.cpList[i] = {records[i], BuildCpReference(records[i])};
    if (merge)
      MergeCpReferences();
    // A "-" can mean two things: the record was merged into an earlier one, or its reference went
    // into the string of a configuration NV.
    std::vector<std::string> texts;
    for (size_t i = 0; i < records.size(); ++i)
      texts.push_back(t.cpList[i].reference ? Shown(t.cpList[i].reference) : "-");
    return texts;
  }
  // The map is static because the static helpers use it, so entries outlive a test. Family writes
  // the entry for each spec it makes, which replaces a stale one should an address be used again.
  static inline std::map<const CpSpecNode*, SymbolEntry*> families_;
};

TEST_F(CpReferenceTest, ADevicePropertyHasAnEmptyIndexField) {
  CpSpecNode* f = Family("cpDevice", 17, 2);
  // The fields are the selector, the index field, the flags character after a "0", the type number
  // and the size. The selector is 0 for the device, 1 for a block and 2 for an NV.
  EXPECT_EQ(Listed({Record(f, CP_APPLIES_DEVICE, 0)}), std::vector<std::string>{"0,,0\\x80,17,2;"});
}

TEST_F(CpReferenceTest, EachPlacementWritesItsSelectorAndIndexField) {
  CpSpecNode* f = Family("cpF", 17, 2);
  // A static record names its owners as a range from its first owner and count: three NVs from 6
  // give "6-8", two blocks from 2 give "2-3".
  EXPECT_EQ(Listed({Record(f, CP_APPLIES_NV, 4), Record(f, CP_APPLIES_NV_STATIC, 6, 3),
                    Record(f, CP_APPLIES_FB, 1), Record(f, CP_APPLIES_FB_STATIC, 2, 2)},
                   false),
            (std::vector<std::string>{"2,4,0\\x80,17,2;", "2,6-8,0\\x80,17,2;", "1,1,0\\x80,17,2;",
                                      "1,2-3,0\\x80,17,2;"}));
}

TEST_F(CpReferenceTest, AGlobalFamilyListsTheOwnersOfAllItsRecords) {
  CpSpecNode* run = Family("cpRun", 17, 2);
  CpRecordNode* r = Record(run, CP_APPLIES_NV_GLOBAL, 2);
  Sharer(r, CP_APPLIES_NV_GLOBAL, 3);
  Sharer(r, CP_APPLIES_NV_GLOBAL, 4);
  CpSpecNode* list = Family("cpList", 17, 2);
  CpRecordNode* l = Record(list, CP_APPLIES_NV_GLOBAL, 1);
  Sharer(l, CP_APPLIES_NV_GLOBAL, 3);
  // Just the first record of each family is listed; the others are found through its sharers.
  // Owners 2, 3 and 4 follow one another and become "2-4", while 1 and 3 leave a gap and become
  // "1.3".
  EXPECT_EQ(Listed({r, l}, false),
            (std::vector<std::string>{"2,2-4,0\\x80,17,2;", "2,1.3,0\\x80,17,2;"}));
}

TEST_F(CpReferenceTest, FlagsCharacterCarriesTheCpInfoFlagsAndTheConstantBit) {
  CpSpecNode* f = Family("cpFlags", 17, 1, 0, STORAGE_CONST);
  f->cpFlags |= CP_DEVICE_SPECIFIC | CP_OFFLINE | CP_RESET_REQUIRED;
  EXPECT_EQ(CpFlagsChar(f, STORAGE_CONST), 0x80 | 0x20 | 0x02 | 0x08 | 0x04);
  // Without a spec the constant storage adds nothing and the bare 0x80 remains.
  EXPECT_EQ(CpFlagsChar(nullptr, STORAGE_CONST), 0x80);
  // The five bits of the expectation above add up to 0xAE, the character that must appear in the
  // reference.
  EXPECT_EQ(Listed({Record(f, CP_APPLIES_DEVICE, 0)}), std::vector<std::string>{"0,,0\\xAE,17,1;"});
}

TEST_F(CpReferenceTest, AnArrayFamilyWritesElementSizeAndCountAndARangeTextFollows) {
  CpSpecNode* a = Family("cpArr", 30, 2, 4);
  CpSpecNode* r = Family("cpRange", 31, 1);
  r->rangeModString = PoolStrDup("1:5");
  CpSpecNode* ar = Family("cpArrRange", 32, 1, 3);
  ar->rangeModString = PoolStrDup("0:9");
  // An array writes the size of one element and then the count, "2,4", not the total of 8. The
  // range text has its place after the count, so a family that is no array leaves the count empty:
  // "1,,1:5".
  EXPECT_EQ(Listed({Record(a, CP_APPLIES_NV, 0), Record(r, CP_APPLIES_NV, 0),
                    Record(ar, CP_APPLIES_NV, 0)},
                   false),
            (std::vector<std::string>{"2,0,0\\x80,30,2,4;", "2,0,0\\x80,31,1,,1:5;",
                                      "2,0,0\\x80,32,1,3,0:9;"}));
}

TEST_F(CpReferenceTest, ConsecutiveOwnersMergeIntoARunAndOthersIntoAList) {
  CpSpecNode* f = Family("cpM", 17, 2);
  CpSpecNode* g = Family("cpN", 18, 2);
  CpSpecNode* h = Family("cpR", 19, 1);
  h->rangeModString = PoolStrDup("x");
  // Owners 5, 6 and 7 become the run "5~7", and 5, 9 and 12 the list "5/9/12", each ending in the
  // number of records joined. The first record of a group carries the merged reference and the
  // rest lose theirs. With a range text the count goes in front of it: "1,2,x".
  EXPECT_EQ(Listed({Record(f, CP_APPLIES_NV, 5), Record(f, CP_APPLIES_NV, 6),
                    Record(f, CP_APPLIES_NV, 7), Record(g, CP_APPLIES_NV, 5),
                    Record(g, CP_APPLIES_NV, 9), Record(g, CP_APPLIES_NV, 12),
                    Record(h, CP_APPLIES_NV, 1), Record(h, CP_APPLIES_NV, 2)}),
            (std::vector<std::string>{"2,5~7,0\\x80,17,2,3;", "-", "-", "2,5/9/12,0\\x80,18,2,3;",
                                      "-", "-", "2,1~2,0\\x80,19,1,2,x;", "-"}));
}

TEST_F(CpReferenceTest, ARunEndsAtAGapAndTheNextRecordStartsAGroup) {
  CpSpecNode* f = Family("cpG", 17, 2);
  CpSpecNode* a = Family("cpA", 17, 2, 2);
  // The third record breaks the run 1, 2 and stands alone as "4", without a count. The array's
  // records stay apart although their owners 1 and 2 are neighbours.
  EXPECT_EQ(
      Listed({Record(f, CP_APPLIES_NV, 1), Record(f, CP_APPLIES_NV, 2), Record(f, CP_APPLIES_NV, 4),
              Record(f, CP_APPLIES_FB, 5), Record(a, CP_APPLIES_NV, 1),
              Record(a, CP_APPLIES_NV, 2)}),
      (std::vector<std::string>{"2,1~2,0\\x80,17,2,2;", "-", "2,4,0\\x80,17,2;", "1,5,0\\x80,17,2;",
                                "2,1,0\\x80,17,2,2;", "2,2,0\\x80,17,2,2;"}))
      << "selectors differ, and an array's count fills the field a merge needs";
}

TEST_F(CpReferenceTest, AConfigurationNvsReferenceHeadsItsOwnString) {
  ASSERT_TRUE(Compile("network input cp SCPT_count nciA;\n"
                      "network input sd_string(\"own\") cp SCPT_count nciB;\n"
                      "network output changeable_type int nvoX;"));
  ExpectDiagnostics("");
  // The record is built as one for a configuration NV: its target is the NV's symbol instead of a
  // family, and its CP spec comes from the NV's own spec.
  auto record = [](const char* nv, uint16_t owner) {
    SymbolEntry* target = Nv(nv);
    auto* r = static_cast<CpRecordNode*>(NewNode(NK_CP_RECORD, sizeof(CpRecordNode)));
    r->cpSpec = static_cast<CpSpecNode*>(NvSpecOf(target)->cpSpec);
    r->target = target;
    r->appliesTo = CP_APPLIES_NV;
    r->ownerIndex = owner;
    return r;
  };
  EXPECT_EQ(Listed({record("nciA", 2), record("nciB", 2)}), (std::vector<std::string>{"-", "-"}))
      << "the references go into the NVs' own strings";
  const CodegenState& cg = gState.codegen;
  // The owner, NV 2, is nvoX with its changeable type. The size field is empty and a "?" follows;
  // the reference to an owner of fixed type in the model with a block below ends after the type
  // number.
  EXPECT_EQ(Shown(cg.nvSdStrings[0]), "&2,2,0\\x80,60,,?") << "no own string: no ';'";
  EXPECT_EQ(Shown(cg.nvSdStrings[1]), "&2,2,0\\x80,60,,?;own");
}

// ---- properties that several NVs share

TEST_F(CpReferenceTest, ATypeInheritingPropertyJoinsOnlyNvsOfOneType) {
  ASSERT_TRUE(Compile("network input unsigned long a;\nnetwork input int b;\n"
                      "network input unsigned long c;"));
  CpSpecNode* f = Family("cpInherit", 5, 2);
  // The flag is what puts this family under the check; its type number alone would not.
  f->cpTypeFlags |= CPT_INHERITING;
  CpRecordNode* r = Record(f, CP_APPLIES_NV_GLOBAL, 0);
  Sharer(r, CP_APPLIES_NV_GLOBAL, 1);
  Sharer(r, CP_APPLIES_NV_GLOBAL, 2);
  // The list must be filled first because the check walks it. The returned texts are not needed
  // here.
  Listed({r});
  CheckInheritingCps();
  // One message is expected for the property, naming the first pair that differs: a is an unsigned
  // long and b an int. The third NV agrees with a and is not mentioned.
  ExpectDiagnostics("2:550@1:1");
  EXPECT_NE(CapturedText().find("cpInherit joins network variables of different types: 'a' and "
                                "'b'"),
            std::string::npos)
      << CapturedText();
}

TEST_F(CpReferenceTest, TheNvTypePropertyJoinsOnlyNvsOfOneType) {
  ASSERT_TRUE(Compile("network input unsigned long a;\nnetwork input unsigned long b;\n"
                      "network input int c;"));
  // Type 254 is checked without the inheriting flag and has a message of its own, 548 instead of
  // 550.
  CpSpecNode* f = Family("cpNvType", 254, 2);
  // One static record covers NVs 0 to 2, so the conflict between a and c lies within a single
  // record, with no sharers.
  CpRecordNode* r = Record(f, CP_APPLIES_NV_STATIC, 0, 3);
  Listed({r});
  CheckInheritingCps();
  ExpectDiagnostics("2:548@1:1");
}

TEST_F(CpReferenceTest, MarksOnOneIndexAloneLeaveNoPairToCompare) {
  ASSERT_TRUE(Compile("network input int a;\nnetwork input int b;"));
  CpSpecNode* f = Family("cpSelf", 5, 2);
  f->cpTypeFlags |= CPT_INHERITING;
  CpRecordNode* r = Record(f, CP_APPLIES_NV_GLOBAL, 1);
  // make_unique zeroes the marks, so none is set before MarkCpNvs runs.
  auto marks = std::make_unique<CpNvMarks>();
  MarkCpNvs(r, marks.get());
  marks->count = 2; // the last NV index marked twice, as a record shared with itself would
  // With a single index marked there is no second NV to name, so the report has to end without a
  // message in spite of the count of 2.
  ReportInheritingCpConflict(r, marks.get(), true, false);
  ExpectDiagnostics("");
}

// ---- the CP list of a model

/// Each listed record as "family@owner" with its reference ("-" for none).
std::vector<std::string> CpListOf() {
  std::vector<std::string> items;
  const NetObjectTables& t = gState.codegen.tables;
  for (uint16_t i = 0; i < t.cpListCount; ++i) {
    const CpListEntry& e = t.cpList[i];
    items.push_back(NameOf(e.record->target->nameId) + "@" + std::to_string(e.record->ownerIndex) +
                    " " + (e.reference ? Shown(e.reference) : "-"));
  }
  return items;
}

TEST_F(SelfDocTest, TheCpListTakesDeviceThenFamilyThenNvPropertiesAndMergesLikeReferences) {
  ASSERT_TRUE(CompileAndPass("cp_family SCPT_plain famDev;\n"
                             "cp_family SCPT_word famNv;\n"
                             "cp_family SCPT_plain famG;\n"
                             "device_properties { famDev };\n"
                             "network input int a nv_properties { famNv, global famG };\n"
                             "network input int b nv_properties { famNv, global famG };\n"
                             "network input int c nv_properties { famNv, global famG };\n"));
  ExpectDiagnostics("");
  // The three records of famNv are listed and merge into "0~2". Those of famG are one listed
  // record with two sharers, so its owners appear as "0-2" and it has no entries marked "-".
  EXPECT_EQ(CpListOf(), (std::vector<std::string>{
                            "famDev@0 0,,0\\x80,61,1;",
                            "famNv@0 2,0~2,0\\x80,64,2,3;",
                            "famNv@1 -",
                            "famNv@2 -",
                            "famG@0 2,0-2,0\\x80,61,1;",
                        }));
  const NetObjectTables& t = gState.codegen.tables;
  // The records are also linked to one another, and the links include the two that lost their
  // references in the merge.
  EXPECT_EQ(t.cpListHead, t.cpList[0].record);
  EXPECT_EQ(t.cpListTail, t.cpList[4].record);
  EXPECT_EQ(t.cpList[1].record->nextInList, t.cpList[2].record);
}

TEST_F(SelfDocTest, ReferencesWhoseRangeTextHoldsCommasMergeOnTheirWholeText) {
  // The range text's commas make fields past the ones merging reads.
  ASSERT_TRUE(CompileAndPass("SCPT_word cp_family range_mod_string(\"0:1,2:3,4:5\") famNv;\n"
                             "SCPT_word cp_family range_mod_string(\"0:1,2:3,4:6\") famOther;\n"
                             "network input int a nv_properties { famNv };\n"
                             "network input int b nv_properties { famNv };\n"
                             "network input int c nv_properties { famOther };\n"));
  ExpectDiagnostics("");
  // The two families have the same type and size and differ in the last digit of the range text,
  // which must be enough to keep famOther out of the run. Its count field stays empty because
  // nothing was joined.
  EXPECT_EQ(CpListOf(), (std::vector<std::string>{
                            "famNv@0 2,0~1,0\\x80,64,2,2,0:1,2:3,4:5;",
                            "famNv@1 -",
                            "famOther@2 2,2,0\\x80,64,2,,0:1,2:3,4:6;",
                        }));
}

TEST_F(SelfDocTest, WithoutTemplateCompressionEachRecordKeepsItsReference) {
  // With compression on, these two neighbouring owners would merge into one reference for "0~1".
  ASSERT_TRUE(CompileAndPass("#pragma codegen no_cp_template_compression\n"
                             "cp_family SCPT_word famNv;\n"
                             "network input int a nv_properties { famNv };\n"
                             "network input int b nv_properties { famNv };\n"));
  ExpectDiagnostics("1:589@1:17"); // the interface modes keep only the property switches
  EXPECT_EQ(CpListOf(),
            (std::vector<std::string>{"famNv@0 2,0,0\\x80,64,2;", "famNv@1 2,1,0\\x80,64,2;"}));
}

TEST_F(SelfDocTest, ABlocksPropertyAppliesToThePrincipalMembersNv) {
  ASSERT_TRUE(CompileAndPass("cp_family SCPT_plain famB;\n"
                             "network input int other;\n"
                             "network output int nvoV;\n"
                             "fblock SFPT_props { nvoV implements nvoValue; } fb "
                             "fb_properties { famB };\n"));
  ExpectDiagnostics("");
  // The reference names the block, selector 1 and index 0, not the NV behind it.
  ASSERT_EQ(CpListOf(), std::vector<std::string>{"famB@0 1,0,0\\x80,61,1;"});
  uint16_t count = 0;
  // The vector starts with two wrong entries to show that the call replaces its content instead of
  // adding to it.
  std::vector<uint16_t> indexes{9, 9};
  // The result is 1 because nvoV, the principal member, is the second NV; the unrelated one before
  // it has index 0.
  CollectCpNvs(gState.codegen.tables.cpList[0].record, &count, 4, &indexes);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(indexes, std::vector<uint16_t>{1});
  // An index past the limit is counted, not listed.
  CollectCpNvs(gState.codegen.tables.cpList[0].record, &count, 1, &indexes);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(indexes.empty());
}

TEST_F(SelfDocTest, AModelWithABlockArraysAndPropertiesDocumentsItself) {
  // The NV indexes are 0 for nciC, 1 for nvoV, 2 and 3 for the elements of nvoA, and 4 for nvoB.
  // So famW has owners 1 to 3, a run, and famL has 1 and 4, a list.
  ASSERT_TRUE(CompileAndPass("cp_family SCPT_word famW;\n"
                             "cp_family SCPT_plain famL;\n"
                             "network input cp SCPT_count nciC;\n"
                             "network output int nvoV nv_properties { famW, famL, nciC };\n"
                             "network output int nvoA[2] nv_properties { famW };\n"
                             "network output int nvoB nv_properties { famL };\n"
                             "fblock SFPT_props { nvoV implements nvoValue; } fb "
                             "external_name(\"Props\");\n"));
  ExpectDiagnostics("");
  EXPECT_EQ(CpListOf(), (std::vector<std::string>{
                            "famW@1 2,1~3,0\\x80,64,2,3;",
                            "famW@2 -",
                            "famW@3 -",
                            "famL@1 2,1/4,0\\x80,61,1,2;",
                            "famL@4 -",
                            "nciC@1 -",
                        }));
  const CodegenState& cg = gState.codegen;
  // The parts are the guidelines version 3.4, the profile key 8 and the external name, which takes
  // the place of the block's own name.
  EXPECT_STREQ(cg.nodeSdString, "&3.4@8Props");
  // The reference that is missing from the CP list for nciC turns up here. It names NV 1, its
  // owner.
  EXPECT_EQ(Shown(cg.nvSdStrings[0]), "&2,1,0\\x80,60");
  EXPECT_STREQ(cg.nvSdStrings[1], "@0|1");
  // Length 0x2F; 5 NVs in the long form (four declarations and one more element); the
  // descriptors, nciC's with the config bit and its NV type 8; the node string; the extension
  // records of nciC's reference and nvoV's member string; the alias byte.
  EXPECT_EQ(SiText(),
            "SISD 00 2F 05 01 00 00 8F 08 8E 00 0E 00 0E 00 0E 00 26 33 2E 34 40 38 50 72 6F 70 73 "
            "00 10 26 32 2C 31 2C 30 80 2C 36 30 00 10 40 30 7C 31 00\n"
            "SISD 00");
}

// ---- node and NV strings

TEST_F(SelfDocTest, WithoutBlocksNoStringIsBuilt) {
  ASSERT_TRUE(CompileAndPass("#pragma set_node_sd_string \"plain\"\n"
                             "network input sd_string(\"own\") int a;"));
  // With no block declared, both texts must come through exactly as written, with no prefix in
  // front.
  EXPECT_STREQ(gState.codegen.nodeSdString, "plain");
  EXPECT_STREQ(gState.codegen.nvSdStrings[0], "own");
}

TEST_F(SelfDocTest, TheNodeStringListsTheBlocksAndTheMembersGetTheirPrefix) {
  // The NV indexes are 0 for a, 1 and 2 for the elements of b, and 3 for c; the Member calls below
  // rely on them.
  ASSERT_TRUE(Compile("#pragma set_node_sd_string \"device\"\n"
                      "network input int a;\nnetwork output sd_string(\"out\") int b[2];\n"
                      "network output changeable_type int c;"));
  Block("fbSensor", 1, 0, "Sensor");
  Block("fbArr", 3, 2);
  Member(0, 0, 1, false);
  Member(1, 1, 2, false);
  Member(2, 2, 2, false);
  Member(3, 0, 4, true);
  BuildSelfDocStrings();
  ExpectDiagnostics("");
  const CodegenState& cg = gState.codegen;
  EXPECT_STREQ(cg.nodeSdString, "&3.4@1Sensor,3[2fbArr;device");
  EXPECT_STREQ(cg.nvSdStrings[0], "@0|1");
  // The two elements of b are members of different block elements, so each gets its own prefix
  // before the same declared text.
  EXPECT_STREQ(cg.nvSdStrings[1], "@1|2;out");
  EXPECT_STREQ(cg.nvSdStrings[2], "@2|2;out");
  // The "?" is added for the changeable type of c.
  EXPECT_STREQ(cg.nvSdStrings[3], "@0#4?");
}

TEST_F(SelfDocTest, TheGuidelinesVersionHeadsTheNodeString) {
  ASSERT_TRUE(Compile("#pragma set_guidelines_version \"3.3\""));
  Block("fb", 1);
  BuildSelfDocStrings();
  EXPECT_STREQ(gState.codegen.nodeSdString, "&3.3@1fb");
}

TEST_F(SelfDocTest, BlocksAreCheckedAsTheyAreListed) {
  ASSERT_TRUE(Compile(""));
  Block("first", 0, 0, "Same");
  Block("second", 0, 0, "Same");
  BuildSelfDocStrings();
  ExpectDiagnostics("1:459@1:1 2:482@1:1");
  // Neither message keeps a block out: both are listed, under the same external name.
  EXPECT_STREQ(gState.codegen.nodeSdString, "&3.4@0Same,0Same");
}

TEST_F(SelfDocTest, AReservedStringAfterAMemberPrefixIsWarned) {
  ASSERT_TRUE(Compile("network input sd_string(\"@9|9\") int a;"));
  Block("fb", 1);
  Member(0, 0, 1, false);
  BuildSelfDocStrings();
  ExpectDiagnostics("1:411@1:1");
  // The declared text is kept in spite of the warning and follows the prefix.
  EXPECT_STREQ(gState.codegen.nvSdStrings[0], "@0|1;@9|9");
}

/// An element's string before and after the expansion for its element number.
struct ExpansionCase {
  const char* text;
  // Elements count from 0, so element 2 of the block range 1-4 is block 3.
  unsigned element;
  const char* expanded;
};

TEST(ElementExpansion, RewritesTheBlockReferencesOfAnElement) {
  // With a block range the element is added to the first block, the range disappears and the
  // member stays. Without one it is added to the member number. The last row shows that each
  // reference in a text is treated by itself: for element 1, "@0|1" becomes "@0|2" and "@2-3|4"
  // becomes "@3|4".
  const ExpansionCase kCases[] = {
      {"@1-4|2;rest", 2, "@3|2;rest"}, // a block range gives the element's block
      {"@1|2;rest", 2, "@1|4;rest"},   // a member number counts the element
      {"@1#2", 3, "@1#5"},             // implementation-specific too
      {"@1|2[3", 2, "@1|2[3"},         // a member followed by '[' stays
      {"@1|2-", 2, "@1|2-"},           // and one followed by '-'
      {"no reference", 5, "no reference"},
      {"@x|2", 1, "@x|2"},
      {"@1234567890|2", 1, "@1234567890|2"}, // numbers have at most nine digits
      {"a@0|1,b@2-3|4", 1, "a@0|2,b@3|4"},
  };
  for (const ExpansionCase& c : kCases) {
    // The expansion works in place and may lengthen the text, so the buffer has the full size of a
    // self-documentation text.
    char text[kSdTextSize];
    strcpy(text, c.text);
    EXPECT_EQ(ExpandElementRefs(text, c.element), 0) << c.text;
    EXPECT_STREQ(text, c.expanded) << c.text;
  }
}

TEST(ElementExpansion, AResultThatWouldNotFitLeavesTheText) {
  char text[kSdTextSize];
  // Four characters and 1018 more make 1022. Raising the member from 9 to 10 adds one, which gives
  // the longest text allowed, 1023.
  std::string long1022 = "@9|9" + std::string(1018, 'x');
  strcpy(text, long1022.c_str());
  EXPECT_EQ(ExpandElementRefs(text, 1), 0) << "9 + 1 fits in 1023";
  // One character more at the start, 1023 in all, would grow to 1024. The call must then return 1
  // and leave the text as it was, not half rewritten.
  std::string full = "@9|9" + std::string(1019, 'x');
  strcpy(text, full.c_str());
  EXPECT_EQ(ExpandElementRefs(text, 1), 1);
  EXPECT_EQ(std::string(text), full);
}

// ---- self-identification bytes

TEST_F(SelfDocTest, AnEmptyModelHasTheShortForm) {
  ASSERT_TRUE(CompileAndPass(""));
  // The length 7 counts itself, two bytes, then three header bytes, the zero that ends the empty
  // node string and the alias byte. The alias byte is written in a record of its own.
  EXPECT_EQ(SiText(), "SISD 00 07 00 00 00 00\nSISD 00");
  EXPECT_FALSE(BuildSiData()->longForm);
  EXPECT_EQ(BuildSiData()->nvCount, 0);
}

TEST_F(SelfDocTest, OneOutputNvHasOneDescriptor) {
  ASSERT_TRUE(CompileAndPass("network output unsigned long outValue = 0x1234;"));
  ExpectDiagnostics("");
  // An NV adds a descriptor of two bytes, so the length goes from 7 to 9. The initial value of the
  // NV leaves no trace here.
  EXPECT_EQ(SiText(), "SISD 00 09 01 00 00 0E 00 00\nSISD 00");
}

TEST_F(SelfDocTest, AnArrayMakesTheLongFormWithTheCountOfItsElements) {
  if (MDC_TARGET_LETTER == 'S')
    GTEST_SKIP() << "the Brevik build holds 254 NVs";
  ASSERT_TRUE(CompileAndPass("network input int a[300];"));
  ExpectDiagnostics("");
  const SiData* si = BuildSiData();
  ASSERT_TRUE(si->longForm);
  // The count 300 is 0x012C and is split: its low byte stands here and its high byte in bytes[4],
  // with the version byte between them.
  EXPECT_EQ(si->bytes[2], 0x2C);
  EXPECT_EQ(si->bytes[3], 1) << "version";
  EXPECT_EQ(si->bytes[4], 0x01);
  EXPECT_EQ(si->nvCount, 300);
  // The sum is the length field, four header bytes, 300 descriptors of two bytes, the end of the
  // empty node string and the alias byte: 608.
  EXPECT_EQ(si->length, 2u + 4 + 600 + 1 + 1);
  // The length field is stored high byte first and counts its own two bytes.
  EXPECT_EQ((si->bytes[0] << 8) | si->bytes[1], static_cast<int>(si->length));
}

TEST_F(SelfDocTest, DescriptorsCarryTheNvsAttributesAndExtensionRecordsItsTexts) {
  ASSERT_TRUE(
      CompileAndPass("#pragma set_node_sd_string \"node\"\n"
                     "network output sync bind_info(rate_est(29), priority(nonconfig)) int s;\n"
                     "network input polled sd_string(\"p\") int p;\n"
                     "network input config int c;\n"
                     "msg_tag t;"));
  ExpectDiagnostics("");
  // Length 0x16; 3 NVs; short form; 1 bindable tag; descriptors s (sync, extension, priority
  // not configurable), p (polled, extension), c (config); "node"; records for s (its rate code) and
  // p (its string); the alias byte.
  EXPECT_EQ(SiText(), "SISD 00 16 03 00 01 CA 00 AE 00 0F 00 6E 6F 64 65 00 40 34 10 70 00\n"
                      "SISD 00");
}

TEST_F(SelfDocTest, ElementsListedAloneGetTheirNamesAndExpandedStrings) {
  ASSERT_TRUE(CompileAndPass("#pragma enable_sd_nv_names\n"
                             "network input sd_string(\"@0|1\") int a[2];"));
  ExpectDiagnostics("");
  const SiData* si = BuildSiData();
  // The length is passed because the data holds zero bytes, at which a conversion from a plain
  // pointer would stop.
  std::string bytes(reinterpret_cast<const char*>(si->bytes), si->length);
  // The literal is split after \x30 because the "a" of the name would otherwise be read as another
  // hex digit. The 10 covers both terminating zeros, so a longer name or string would not match.
  EXPECT_NE(bytes.find(std::string("\x30"
                                   "a_1\0@0|1\0",
                                   10)),
            std::string::npos);
  // The second element has member 2 where the declared string says 1, because its element number,
  // counted from 0, is added. The name, by contrast, counts from 1.
  EXPECT_NE(bytes.find(std::string("\x30"
                                   "a_2\0@0|2\0",
                                   10)),
            std::string::npos);
}

TEST_F(SelfDocTest, AStandardProgramIdRefusesReservedStrings) {
  // The node text begins with a reserved "&", and the NV's text has its reserved reference after a
  // ";", so a look at the first character alone would miss the second.
  ASSERT_TRUE(Compile("#pragma set_node_sd_string \"&x\"\n"
                      "network input sd_string(\"ok;@1|1\") int a;"));
  Block("fb", 1);
  BuildSelfDocStrings();
  // The program ID is set after the strings are built, so the messages below come from
  // BuildSiData.
  gState.codegen.programId[0] = 0x9F;
  BuildSiData();
  ExpectDiagnostics("2:466@1:1 2:465@2:1");
}

TEST_F(SelfDocTest, TheAssemblyStyleWritesDataLinesAndTheAliasLines) {
  gState.session.mode = MODE_N;
  ASSERT_TRUE(Compile("#pragma set_node_sd_string \"abcdefghij\""));
  // The passes are called one by one and ComputeNodeResources is left out, so the alias count is
  // still unset for the first expectation.
  BuildEventTable();
  BuildCpList();
  BuildSelfDocStrings();
  ExpectDiagnostics("");
  const SiData* si = BuildSiData();
  // Without an alias count its three bytes count in the length (0x13, not 0x11), and the
  // string starts a new line after eight of its bytes.
  EXPECT_EQ(FormatSiAssembly(si), "\n\tDATA.B\t0,13,0,0,0,61,62,63,64,65,66,67,68"
                                  "\n\tDATA.B\t69,6A,0"
                                  "\n\tDATA.B\t_new_binding_constraints|_query_stats|03F"
                                  "\n\tDATA.B\t@HB(NALIAS),@LB(NALIAS)\n");
  // The same data is formatted again after the count is set. The formatter therefore reads the
  // count from the state, not from the data: the length drops from 0x13 to 0x11 and the line with
  // NALIAS is gone.
  gState.codegen.aliasCount = 10;
  EXPECT_EQ(FormatSiAssembly(si), "\n\tDATA.B\t0,11,0,0,0,61,62,63,64,65,66,67,68"
                                  "\n\tDATA.B\t69,6A,0"
                                  "\n\tDATA.B\t_new_binding_constraints|_query_stats|NALIAS\n");
  EXPECT_EQ(FormatSiRecords(si), "SISD 00 11 00 00 00 61 62 63 64 65 66 67 68 69 6A 00\nSISD 00")
      << "the interface style splits strings only every 16 bytes";
}

// ---- a model with blocks of the installed profiles

/// Compiles with the installed type library, whose standard profiles the blocks name.
class BlockModelTest : public PassesTest<SemaTest> {};

// The NV indexes are 0 for nvoT and 1 and 2 for the elements of nviS; the block indexes are 0 for
// fbSensor and 1 and 2 for fbAct. Naming nviS[0] in the block array starts a pairing, in which
// each further block element takes the next NV element.
constexpr const char* kBlockModel =
    "network output unsigned long nvoT;\n"
    "network input sd_string(\"switch\") unsigned long nviS[2];\n"
    "fblock SFPT_sensor { nvoT implements nvoValue; } fbSensor external_name(\"Sensor\");\n"
    "fblock SFPT_actuator { nviS[0] implements nviValue; } fbAct[2];\n";

TEST_F(BlockModelTest, TheBlocksMakeTheNodeStringAndTheirMembersPrefixes) {
  ASSERT_TRUE(CompileAndPass(kBlockModel));
  ExpectDiagnostics("");
  const CodegenState& cg = gState.codegen;
  // The array counts with each of its elements: one and two make three.
  EXPECT_EQ(cg.fbCount, 3);
  EXPECT_STREQ(cg.nodeSdString, "&3.4@1Sensor,2[2fbAct");
  EXPECT_STREQ(cg.nvSdStrings[0], "@0|1");
  // Both elements implement the same member, 1, and differ in the block index, which advances with
  // the NV element.
  EXPECT_STREQ(cg.nvSdStrings[1], "@1|1;switch");
  EXPECT_STREQ(cg.nvSdStrings[2], "@2|1;switch");
}

TEST_F(BlockModelTest, TheSelfIdentificationListsEveryElementInTheLongForm) {
  // The length 0x43 is 67: 6 bytes up to the tags, 6 of descriptors, 22 for the node string with
  // its zero, 6 for the record of nvoT, 13 for each of the two switch records, and the alias byte.
  ASSERT_TRUE(CompileAndPass(kBlockModel));
  ExpectDiagnostics("");
  // Length 0x43, 3 NVs in the long form (two declarations and one more element), no tags; the
  // three descriptors with extension records; the node string, its 17th byte starting a new
  // record; each member string unexpanded, the member array's elements naming their own
  // blocks already; the alias byte.
  EXPECT_EQ(SiText(),
            "SISD 00 43 03 01 00 00 8E 00 8E 00 8E 00 26 33 2E 34 40 31 53 65 6E 73 6F 72 2C 32 "
            "5B 32\n"
            "SISD 66 62 41 63 74 00 10 40 30 7C 31 00 10 40 31 7C 31 3B 73 77 69 74 63 68 00 10 40 "
            "32 7C 31 3B 73 77 69 74 63 68 00\n"
            "SISD 00");
}

} // namespace
} // namespace modcomp_test
