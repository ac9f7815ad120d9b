// Type files through the calls: every tree kind with its details, CP types with their flags and
// defaults, obsolete flags, enumeration sets, the reading position, buffers and malformed files.
#include <cstring>

#include "outside/typecat/tests/test_support.h"
#include "outside/typecat/type_file.h"

namespace {

using tctest::Node;

// One type of each tree kind.
const char* const kTypes = R"(typecat types 1;
scope 2;
enumset 7 mode_t { M_NUL = -1, M_OFF = 0, M_ON = 3 };
nvt 1 UNVT_scalar slong min=-100 max=900 scale=5,-1,2 invalid=32767;
nvt 2 UNVT_plain uchar;
nvt 3 UNVT_mode enum mode_t;
nvt 4 UNVT_foreign_mode enum 0:12 min=0 max=4;
nvt 5 UNVT_bytes array 3 uchar max=9;
nvt 6 UNVT_pair struct { a sshort min=-5; b array 2 ushort; };
nvt 7 UNVT_bits struct { x bits 3 0 unsigned; y bits 3 3 signed min=-2 scale=2,0,0; };
nvt 8 UNVT_float float min=-1.5 max=2;
nvt 9 UNVT_big s32 min=-2000000 max=2000000 invalid=-2147483648;
nvt 10 UNVT_choice union { w ulong; c schar; };
nvt 11 UNVT_old uchar obsolete;
cpt 1 UCPT_same ref UNVT_pair default=01,0203;
cpt 2 UCPT_other ref 0:105 default=0A28;
cpt 3 UCPT_inheriting ulong inherits;
cpt 4 UCPT_plain ulong;
cpt 5 UCPT_gone uchar default=07 obsolete;
)";

// One file holding a type of each tree kind is opened for each test, and its types are read
// through trees. A tree has a reading position, and the detail calls answer for the node read
// last, so a test first reads as far as the node it wants. Nv does this and records the tree for
// TearDown to give back. A test that gives a tree back itself must keep it out of trees_, because
// a second return is refused. The later tests call the reader directly or open files of their own.
class TypeFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    TcatResult result = 0;
    file_ = tctest::OpenText(dir_, TCAT_KIND_TYPES, kTypes, &result);
    ASSERT_EQ(result, TCAT_OK);
  }
  // Every recorded tree must still be unreturned and file_ must be an open handle, or the checks
  // here fail. A test that closes the file has to open another in its place.
  void TearDown() override {
    for (TcatTree tree : trees_)
      EXPECT_EQ(TcatFreeTypeTree(tree), TCAT_OK);
    EXPECT_EQ(TcatCloseFile(file_), TCAT_OK);
  }
  // The NV type's tree, read up to and including its node number `nodes`.
  TcatTree Nv(const char* name, int nodes = 1, uint16_t* index = nullptr) {
    // Nodes count in reading order from 1 at the root, so Nv("UNVT_bits", 3) reads the structure,
    // x and y, and leaves y as the node that details describe. With 0 the tree is handed over with
    // nothing read.
    TcatTree tree = 0;
    EXPECT_EQ(TcatGetNVTByName(file_, name, index, &tree), TCAT_OK) << name;
    // Recorded before any node is read, so TearDown gives it back whatever the reads do.
    trees_.push_back(tree);
    for (int i = 0; i < nodes; ++i)
      EXPECT_NE(tctest::ReadNext(tree), 0) << name;
    return tree;
  }

  plat_test::ScratchFolder dir_;
  TcatHandle file_ = 0;
  std::vector<TcatTree> trees_;
};

TEST_F(TypeFileTest, TreesReadInPreOrderWithTheTypeNameAtTheRootAndMemberNamesBelow) {
  // An array as a structure member carries the member name itself, and its element has an empty
  // name: b is the array node, and the ushort below it is unnamed.
  struct Case {
    const char* type;
    std::vector<Node> nodes;
  } cases[] = {
      {"UNVT_scalar", {{TCAT_NODE_SIGNED_LONG, "UNVT_scalar"}}},
      {"UNVT_mode", {{TCAT_NODE_ENUM, "UNVT_mode"}}},
      {"UNVT_bytes", {{TCAT_NODE_ARRAY, "UNVT_bytes"}, {TCAT_NODE_UNSIGNED_CHAR, ""}}},
      {"UNVT_pair",
       {{TCAT_NODE_STRUCT, "UNVT_pair"},
        {TCAT_NODE_SIGNED_SHORT, "a"},
        {TCAT_NODE_ARRAY, "b"},
        {TCAT_NODE_UNSIGNED_SHORT, ""}}},
      {"UNVT_bits",
       {{TCAT_NODE_STRUCT, "UNVT_bits"}, {TCAT_NODE_BITFIELD, "x"}, {TCAT_NODE_BITFIELD, "y"}}},
      {"UNVT_float", {{TCAT_NODE_FLOAT, "UNVT_float"}}},
      {"UNVT_big", {{TCAT_NODE_S32, "UNVT_big"}}},
      {"UNVT_choice",
       {{TCAT_NODE_UNION, "UNVT_choice"},
        {TCAT_NODE_UNSIGNED_LONG, "w"},
        {TCAT_NODE_SIGNED_CHAR, "c"}}},
  };
  // No node is read beforehand, as ReadAll sets the position to the root and reads to the end on
  // its own.
  for (const Case& c : cases)
    EXPECT_EQ(tctest::ReadAll(Nv(c.type, 0)), c.nodes) << c.type;
}

TEST_F(TypeFileTest, ScalarsGiveTheirLimitsScalingAndInvalidValue) {
  // A type without written limits gets those of its kind, 0 to 255 for uchar, and without a scale
  // gets 1, 0, 0. The invalid value is not bound by min and max: UNVT_scalar ends at 900 and has
  // 32767.
  struct Case {
    const char* type;
    int32_t minimum, maximum;
    int16_t a, b, c;
    uint8_t hasInvalid;
    int32_t invalid;
  } cases[] = {
      {"UNVT_scalar", -100, 900, 5, -1, 2, 1, 32767},
      {"UNVT_plain", 0, 255, 1, 0, 0, 0, 0},
      {"UNVT_big", -2000000, 2000000, 1, 0, 0, 1, INT32_MIN},
  };
  for (const Case& c : cases) {
    TcatTree tree = Nv(c.type);
    int32_t minimum = 0, maximum = 0, invalid = 0;
    int16_t a = 0, b = 0, cc = 0;
    // Starts at 9 because 0 is a valid answer, which UNVT_plain must give.
    uint8_t hasInvalid = 9;
    ASSERT_EQ(TcatGetScalarDetails(tree, &minimum, &maximum, &a, &b, &cc), TCAT_OK) << c.type;
    ASSERT_EQ(TcatGetScalarInvalidValue(tree, &hasInvalid, &invalid), TCAT_OK);
    EXPECT_EQ(std::tie(minimum, maximum, a, b, cc, hasInvalid, invalid),
              std::tie(c.minimum, c.maximum, c.a, c.b, c.c, c.hasInvalid, c.invalid))
        << c.type;
  }
}

TEST_F(TypeFileTest, EnumerationsNameTheirSetAndTakeTheirRangeFromItsItems) {
  uint8_t scope = 9;
  uint16_t index = 0;
  int32_t minimum = 0, maximum = 0;
  // The enum type writes no range of its own, so it takes -1 from M_NUL and 3 from M_ON. The scope
  // 2 is that of the file, and 7 is the index of the set.
  ASSERT_EQ(TcatGetEnumDetails(Nv("UNVT_mode"), &scope, &index, &minimum, &maximum), TCAT_OK);
  EXPECT_EQ(std::tie(scope, index, minimum, maximum), std::make_tuple(2, 7, -1, 3));

  char name[256];
  uint16_t length = sizeof name;
  ASSERT_EQ(TcatSelectEnumSet(file_, index, name, &length, nullptr, nullptr), TCAT_OK);
  EXPECT_STREQ(name, "mode_t");
  // Six characters of mode_t and the terminator.
  EXPECT_EQ(length, 7);

  // A set of another scope is named by scope and index, with the range written beside it.
  ASSERT_EQ(TcatGetEnumDetails(Nv("UNVT_foreign_mode"), &scope, &index, &minimum, &maximum),
            TCAT_OK);
  EXPECT_EQ(std::tie(scope, index, minimum, maximum), std::make_tuple(0, 12, 0, 4));
  // The type may name set 12 of scope 0, but that set is not in this file and cannot be selected
  // from it.
  EXPECT_EQ(TcatSelectEnumSet(file_, 12, name, &length, nullptr, nullptr), TCAT_NOT_FOUND);
}

TEST_F(TypeFileTest, ArraysStructuresAndUnionsGiveTheirCounts) {
  uint16_t count = 0;
  EXPECT_EQ(TcatGetArrayDetails(Nv("UNVT_bytes"), nullptr, &count), TCAT_OK);
  EXPECT_EQ(count, 3);
  // Both fields start at 99, so the 2 and the 0 checked below must have been written by the call.
  TcatStructUnionDetails details{99, 99};
  EXPECT_EQ(TcatGetStructUnionDetails(Nv("UNVT_pair"), &details), TCAT_OK);
  EXPECT_EQ(details.memberCount, 2);
  EXPECT_EQ(details.memberOffset, 0);
  EXPECT_EQ(TcatGetStructUnionDetails(Nv("UNVT_choice"), &details), TCAT_OK);
  EXPECT_EQ(details.memberCount, 2);
  // The element of an array keeps the limits written after it.
  int32_t minimum = 0, maximum = 0;
  // Reading two nodes moves past the array to its uchar element. The max=9 at the end of the line
  // belongs to this element, whose maximum would otherwise be 255.
  EXPECT_EQ(
      TcatGetScalarDetails(Nv("UNVT_bytes", 2), &minimum, &maximum, nullptr, nullptr, nullptr),
      TCAT_OK);
  EXPECT_EQ(maximum, 9);
}

TEST_F(TypeFileTest, BitFieldsGiveWidthOffsetSignAndTheRangeOfTheirWidth) {
  // Three unsigned bits span 0 to 7. Three signed bits span -4 to 3, but y writes min=-2, which
  // replaces only the lower end. Nodes 2 and 3 are x and y, since node 1 is the structure.
  struct Case {
    int node;
    uint8_t width, offset, isSigned;
    int32_t minimum, maximum;
    int16_t a;
  } cases[] = {{2, 3, 0, 0, 0, 7, 1}, {3, 3, 3, 1, -2, 3, 2}};
  for (const Case& c : cases) {
    uint8_t width = 0, offset = 0, isSigned = 0;
    int32_t minimum = 0, maximum = 0;
    // b and cc start at 9 because both are expected to be 0.
    int16_t a = 0, b = 9, cc = 9;
    ASSERT_EQ(TcatGetBitfieldDetails(Nv("UNVT_bits", c.node), &width, &offset, &isSigned, &minimum,
                                     &maximum, &a, &b, &cc),
              TCAT_OK);
    EXPECT_EQ(std::tie(width, offset, isSigned, minimum, maximum, a, b, cc),
              std::make_tuple(c.width, c.offset, c.isSigned, c.minimum, c.maximum, c.a, 0, 0));
  }
}

TEST_F(TypeFileTest, FloatLimitsAreSinglePrecisionBitPatterns) {
  int32_t minimum = 0, maximum = 0;
  ASSERT_EQ(TcatGetFloatDetails(Nv("UNVT_float"), &minimum, &maximum), TCAT_OK);
  float low, high;
  // The int32_t outputs carry the bits of a float, so they are copied byte by byte. A conversion
  // would turn the pattern into a large number. Both limits are exact in binary, which makes plain
  // equality right.
  std::memcpy(&low, &minimum, 4);
  std::memcpy(&high, &maximum, 4);
  EXPECT_EQ(low, -1.5f);
  EXPECT_EQ(high, 2.0f);
}

TEST_F(TypeFileTest, CpTypesGiveIndexInheritFlagDefaultAndTheirReference) {
  // Commas in a default only group digits: 01,0203 is the three bytes 01 02 03. They fill
  // UNVT_pair, one byte for a and two for the array b. A refIndex of 0 marks a type that is not a
  // reference, since type indexes start at 1.
  struct Case {
    const char* type;
    uint16_t index, flags;
    std::vector<uint8_t> defaultValue;
    uint8_t refScope;
    uint16_t refIndex;
  } cases[] = {
      {"UCPT_same", 1, 0, {0x01, 0x02, 0x03}, 2, 6},
      {"UCPT_other", 2, 0, {0x0A, 0x28}, 0, 105},
      {"UCPT_inheriting", 3, 1, {}, 0, 0},
      {"UCPT_plain", 4, 0, {}, 0, 0},
  };
  for (const Case& c : cases) {
    uint16_t index = 0, flags = 9, length = 9;
    TcatTree tree = 0;
    TcatByteArray one = nullptr, two = nullptr, bytes = nullptr;
    ASSERT_EQ(TcatGetCPTByName(file_, c.type, &index, &tree, &flags, &one, &two, &bytes, &length),
              TCAT_OK)
        << c.type;
    // Recorded before the remaining checks, because a failed ASSERT leaves the test at once and
    // the tree would not be given back.
    trees_.push_back(tree);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(flags, c.flags);
    ASSERT_EQ(length, c.defaultValue.size());
    // A type without a default gives a null array, not an empty one.
    ASSERT_EQ(bytes == nullptr, c.defaultValue.empty());
    if (bytes) {
      EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + length), c.defaultValue) << c.type;
    }
    // All three arrays are handed back separately, and a null one is accepted too.
    for (TcatByteArray array : {one, two, bytes})
      EXPECT_EQ(TcatFreeByteArray(array), TCAT_OK);
    if (c.refIndex == 0)
      continue;
    // Only reference types get here. The tree has not been read yet, so one read reaches the root,
    // which is the reference node.
    uint8_t scope = 9;
    uint16_t target = 0;
    ASSERT_EQ(tctest::ReadNext(tree), TCAT_NODE_REFERENCE);
    ASSERT_EQ(TcatGetReferenceDetails(tree, &scope, &target), TCAT_OK);
    EXPECT_EQ(scope, c.refScope);
    EXPECT_EQ(target, c.refIndex);
  }
}

TEST_F(TypeFileTest, ObsoleteFlagsAndLookupsByIndex) {
  // NV and CP types are indexed apart: 11 is an NV type but no CP type. An unknown index must
  // leave the flag at the 7 it started with.
  struct Case {
    bool cp;
    uint32_t index;
    TcatResult result;
    uint8_t flag;
  } cases[] = {{false, 11, TCAT_OK, 1}, {false, 2, TCAT_OK, 0}, {false, 99, TCAT_NOT_FOUND, 7},
               {true, 5, TCAT_OK, 1},   {true, 4, TCAT_OK, 0},  {true, 11, TCAT_NOT_FOUND, 7}};
  for (const Case& c : cases) {
    uint8_t flag = 7;
    // The two calls have the same signature, so the condition picks the function and both kinds
    // share one set of checks.
    EXPECT_EQ((c.cp ? TcatGetCPTObsolete : TcatGetNVTObsolete)(file_, c.index, &flag), c.result);
    EXPECT_EQ(flag, c.flag) << c.cp << " " << c.index;
  }
  TcatTree tree = 0;
  ASSERT_EQ(TcatGetNVT(file_, 6, &tree), TCAT_OK);
  trees_.push_back(tree);
  EXPECT_EQ(tctest::ReadAll(tree).front(), (Node{TCAT_NODE_STRUCT, "UNVT_pair"}));
  // The tree from index 6 is already in trees_, so it is not lost if these failing lookups change
  // the variable.
  EXPECT_EQ(TcatGetNVT(file_, 12, &tree), TCAT_NOT_FOUND);
  uint16_t index = 0;
  EXPECT_EQ(TcatGetNVTByName(file_, "UNVT_none", &index, &tree), TCAT_NOT_FOUND);
  // The name exists in this file as an NV type. The lookup of CP types must not find it.
  EXPECT_EQ(TcatGetCPTByName(file_, "UNVT_pair", &index, &tree, nullptr, nullptr, nullptr, nullptr,
                             nullptr),
            TCAT_NOT_FOUND);
}

TEST_F(TypeFileTest, DetailsDescribeOnlyTheNodeReadLast) {
  // Zero nodes, because the first check needs a tree whose position is still before the root.
  TcatTree tree = Nv("UNVT_pair", 0);
  int32_t minimum = 0;
  EXPECT_EQ(TcatGetScalarDetails(tree, &minimum, nullptr, nullptr, nullptr, nullptr),
            TCAT_WRONG_NODE); // nothing read yet
  ASSERT_EQ(tctest::ReadNext(tree), TCAT_NODE_STRUCT);
  EXPECT_EQ(TcatGetScalarDetails(tree, &minimum, nullptr, nullptr, nullptr, nullptr),
            TCAT_WRONG_NODE);
  ASSERT_EQ(tctest::ReadNext(tree), TCAT_NODE_SIGNED_SHORT);
  EXPECT_EQ(TcatGetScalarDetails(tree, &minimum, nullptr, nullptr, nullptr, nullptr), TCAT_OK);
  EXPECT_EQ(minimum, -5);
  // The array and its element are read so that the following read runs off the end.
  EXPECT_EQ(tctest::ReadNext(tree), TCAT_NODE_ARRAY);
  EXPECT_EQ(tctest::ReadNext(tree), TCAT_NODE_UNSIGNED_SHORT);
  EXPECT_EQ(tctest::ReadNext(tree), 0); // past the last node
  // Running off the end leaves no current node. The details of the last element are no longer
  // given, although it was a scalar.
  EXPECT_EQ(TcatGetScalarDetails(tree, &minimum, nullptr, nullptr, nullptr, nullptr),
            TCAT_WRONG_NODE);
  // A scan puts the position back before the root, so the next read gives the structure again.
  EXPECT_EQ(TcatScanTypeTree(tree, nullptr, nullptr), TCAT_OK);
  EXPECT_EQ(tctest::ReadNext(tree), TCAT_NODE_STRUCT);
}

TEST_F(TypeFileTest, NamesThatDoNotFitAreRefusedAndNothingIsWrittenPastTheBuffer) {
  TcatTree tree = Nv("UNVT_pair", 0);
  char name[16];
  std::memset(name, '#', sizeof name);
  // The buffer has 16 bytes but only 9 are declared. The remaining bytes stay '#' and show any
  // write beyond the declared size.
  uint16_t length = 9; // "UNVT_pair" needs 10 with its terminator
  uint16_t kind = 0;
  EXPECT_EQ(TcatReadTypeTreeNode(tree, &kind, nullptr, nullptr, name, &length, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr),
            TCAT_BUFFER_TOO_SMALL);
  // The refused call reports the size needed, and the retry below passes this same 10 as its
  // buffer size.
  EXPECT_EQ(length, 10);
  EXPECT_EQ(std::string(name, sizeof name), std::string(16, '#'));
  // The node was not read: the next read with room for the name takes it.
  EXPECT_EQ(TcatReadTypeTreeNode(tree, &kind, nullptr, nullptr, name, &length, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr),
            TCAT_NODE_READ);
  EXPECT_STREQ(name, "UNVT_pair");
  // The ten bytes 0 to 9 hold the name and its terminator, so index 10 is the first that must stay
  // untouched.
  EXPECT_EQ(name[10], '#');

  // One byte short again: mode_t needs 7 with its terminator.
  length = 6;
  EXPECT_EQ(TcatSelectEnumSet(file_, 7, name, &length, nullptr, nullptr), TCAT_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 7);
}

TEST_F(TypeFileTest, HandlesOfAnotherKindOrGivenBackAreRefused) {
  TcatTree tree = Nv("UNVT_plain", 0);
  uint16_t index = 0;
  // File and tree handles pass through the same parameter types without a compile error, so the
  // calls themselves must tell them apart, in both directions.
  EXPECT_EQ(TcatGetNVTByName(tree, "UNVT_plain", &index, nullptr), TCAT_INVALID_HANDLE);
  EXPECT_EQ(TcatCloseFile(tree), TCAT_INVALID_HANDLE);
  EXPECT_EQ(TcatScanTypeTree(file_, nullptr, nullptr), TCAT_INVALID_HANDLE);
  // An address that no call handed out must be refused, not released.
  uint8_t foreign = 0;
  EXPECT_EQ(TcatFreeByteArray(&foreign), TCAT_INVALID_HANDLE);

  // A tree stays readable after its file is closed, and is given back once only.
  TcatTree kept = 0;
  // Kept out of trees_ because this test gives the tree back itself and then checks that a second
  // return fails.
  ASSERT_EQ(TcatGetNVTByName(file_, "UNVT_pair", nullptr, &kept), TCAT_OK);
  ASSERT_EQ(TcatCloseFile(file_), TCAT_OK);
  // The structure, a, b and the array's element make four nodes, all read after the file was
  // closed.
  EXPECT_EQ(tctest::ReadAll(kept).size(), 4u);
  EXPECT_EQ(TcatFreeTypeTree(kept), TCAT_OK);
  EXPECT_EQ(TcatFreeTypeTree(kept), TCAT_INVALID_HANDLE);
  EXPECT_EQ(TcatCloseFile(file_), TCAT_INVALID_HANDLE);
  file_ = tctest::OpenText(dir_, TCAT_KIND_TYPES, kTypes); // for TearDown
}

TEST(TypeFileSize, BitFieldsShareAByteOnlyAtOrAfterTheEndOfTheBitFieldBeforeThem) {
  // 0+3 and 3+3 share one byte; a third at offset 2 starts a new one.
  const char* text = "typecat types 1; scope 0;"
                     "cpt 1 SCPT_a struct { a bits 3 0 unsigned; b bits 3 3 unsigned; } "
                     "default=%s;"
                     "cpt 2 SCPT_b struct { a bits 3 0 unsigned; b bits 3 3 unsigned; "
                     "c bits 3 2 unsigned; } default=%s;";
  // Only a default of exactly the type's size is accepted, so the accepted length reveals the
  // size. The fields a and b fill bits 0 to 5 of one byte, which 00 covers. In the second type, c
  // starts at bit 2, before bit 6 where b ended, and takes a second byte, hence 0000. The other
  // two cases each get one of the sizes wrong.
  struct Case {
    const char *first, *second;
    bool accepted;
  } cases[] = {{"00", "0000", true}, {"0000", "0000", false}, {"00", "00", false}};
  for (const Case& c : cases) {
    char buffer[512];
    // The two defaults go into the places marked %s, the first for SCPT_a and the second for
    // SCPT_b.
    std::snprintf(buffer, sizeof buffer, text, c.first, c.second);
    typecat::TypeFile file;
    typecat::ReadError error;
    EXPECT_EQ(typecat::ReadTypeFile(buffer, file, error), c.accepted) << c.first << " " << c.second;
    if (!c.accepted) {
      // The message is checked so that a refusal for some other reason, such as a slip in the
      // text, does not pass as a size error.
      EXPECT_NE(error.message.find("a default of"), std::string::npos) << error.message;
    }
  }
}

TEST(TypeFileReader, RefusesMalformedFilesWithTheLineAndTheReason) {
  struct Case {
    // A std::string, since the last case builds its name at run time: 5 characters and 260 more
    // pass the limit of 255.
    std::string body; // after "typecat types 1;\nscope 0;\n" (lines 1 and 2)
    int line;
    const char* reason;
  } cases[] = {
      {"nvt 1 SNVT_a ulong", 3, "';' expected"},
      {"nvt 0 SNVT_a ulong;", 3, "outside 1..65535"},
      {"nvt 1 SNVT_a ulong;\nnvt 1 SNVT_b ulong;", 4, "used twice"},
      {"nvt 1 SNVT_a ulong;\nnvt 2 SNVT_a ulong;", 4, "defined twice"},
      {"nvt 1 SCPT_a ulong;", 3, "begins with SNVT or UNVT"},
      {"cpt 1 SNVT_a ulong;", 3, "begins with SCPT or UCPT"},
      {"nvt 1 SNVT_a uchar max=256;", 3, "outside 0..255"},
      {"nvt 1 SNVT_a slong min=5 max=4;", 3, "min above max"},
      {"nvt 1 SNVT_a slong min=1 min=2;", 3, "given twice"},
      {"nvt 1 SNVT_a bits 3 0 unsigned;", 3, "member of a structure"},
      {"nvt 1 SNVT_a struct { b bits 3 6 unsigned; };", 3, "does not fit in its byte"},
      {"nvt 1 SNVT_a struct { b bits 9 0 unsigned; };", 3, "outside 1..8"},
      {"nvt 1 SNVT_a struct { };", 3, "without members"},
      {"nvt 1 SNVT_a struct { a uchar; a uchar; };", 3, "given twice"},
      {"nvt 1 SNVT_a array 0 uchar;", 3, "outside 1..65535"},
      {"nvt 1 SNVT_a ref SNVT_b;", 3, "whole of a CP type"},
      {"cpt 1 SCPT_a ref SNVT_b;", 3, "no NV type SNVT_b"},
      {"cpt 1 SCPT_a ref 0:7;", 3, "no NV type 7"},
      {"nvt 1 SNVT_a enum none_t;", 3, "no enumeration set none_t"},
      {"cpt 1 SCPT_a ulong inherits default=0000;", 3, "has no default"},
      {"cpt 1 SCPT_a ulong default=000;", 3, "pairs of hexadecimal digits"},
      {"cpt 1 SCPT_a ulong\n default=00;", 3, "a default of 1 bytes"},
      {"nvt 1 SNVT_a float max=1e39;", 3, "a number a float holds"},
      {"nvt 1 SNVT_a quad;", 3, "unknown type 'quad'"},
      {"enumset 1 e_t { A = 200 };", 3, "outside -128..127"},
      {"nvt 1 SNVT_a array 1 array 1 array 1 array 1 array 1 "
       "array 1 array 1 array 1 array 1 array 1 array 1 array 1 array 1 array 1 array 1 "
       "array 1 array 1 uchar;",
       3, "nested more than 16 deep"},
      {"nvt 1 SNVT_a struct { x uchar; \"y\" uchar; };", 3, "a member name expected"},
      {"nvt 1 SNVT_" + std::string(260, 'x') + " ulong;", 3, "longer than 255"},
  };
  for (const Case& c : cases)
    tctest::ExpectRefused<typecat::TypeFile>(
        typecat::ReadTypeFile, "typecat types 1;\nscope 0;\n" + c.body, c.line, c.reason);
}

TEST(TypeFileReader, OpeningAMalformedOrMissingFileOrOneOfAnotherKindIsRefused) {
  plat_test::ScratchFolder dir;
  // A well-formed header of another typecat kind gives the wrong-kind result. Text with no valid
  // header, a different number after types, or a body that breaks off counts as malformed.
  struct Case {
    const char* text;
    TcatResult result;
  } cases[] = {
      {"", TCAT_MALFORMED_FILE},
      {"typecat types 2;", TCAT_MALFORMED_FILE},
      {"typecat types 1; scope 0; nvt 1 SNVT_a", TCAT_MALFORMED_FILE},
      {"typecat profiles 1; scope 0;", TCAT_WRONG_FILE_KIND},
      {"typecat catalog 1;", TCAT_WRONG_FILE_KIND},
      {"\x01\x02\xff binary", TCAT_MALFORMED_FILE},
  };
  for (const Case& c : cases) {
    TcatResult result = 0;
    // A refused open must leave the handle at 0, which is what OpenText then returns.
    EXPECT_EQ(tctest::OpenText(dir, TCAT_KIND_TYPES, c.text, &result), 0u);
    EXPECT_EQ(result, c.result) << c.text;
  }
  // Starts at 7 so that the check below proves a failed open sets the handle to 0 itself.
  TcatHandle handle = 7;
  EXPECT_EQ(TcatOpenFile(dir.Path("missing").c_str(), TCAT_KIND_TYPES, 0, 1, &handle),
            TCAT_CANNOT_READ);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(TcatOpenFile(dir.Path("").c_str(), TCAT_KIND_TYPES, 0, 1, &handle), TCAT_CANNOT_READ);
  // The file is missing here as well, yet the answer is an invalid argument: the kind, and the
  // access value in the next call, are judged ahead of the failure to read.
  EXPECT_EQ(TcatOpenFile(dir.Path("missing").c_str(), 5, 0, 1, &handle), TCAT_INVALID_ARGUMENT);
  EXPECT_EQ(TcatOpenFile(dir.Path("missing").c_str(), TCAT_KIND_TYPES, 0, 2, &handle),
            TCAT_INVALID_ARGUMENT);
}

} // namespace
