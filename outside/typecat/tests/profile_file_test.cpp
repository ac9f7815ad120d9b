// Profile files through the calls: profiles by name and key, their member counts and principal
// member, NV and CP members with their values, inheriting user profiles, and malformed files.
#include <cstring>

#include "outside/typecat/profile_file.h"
#include "outside/typecat/tests/test_support.h"

namespace {

// Two profile files, one of scope 0 and one of scope 4, are opened before each fixture test and
// queried by name, key, index and member position. Members are addressed by their position within
// a profile, and separate calls translate a position to the number written in the file. Outputs
// start at values the expected answer does not have wherever an untouched output could pass
// unnoticed. The reader tests at the end bypass handles and check limits and error positions on
// texts of their own.
const char* const kStandard = R"(typecat profiles 1;
scope 0;
profile 3 SFPT_meter key=7 principal=nvoValue {
  nv 1 nviReset input optional polled type=0:40;
  nv 2 nvoValue output mandatory ackd unackd_rpt type=any;
  nv 5 nvoState output mandatory unackd type=0:41;
  cp 1 nciLimit mandatory const device_specific type=0:12 applies=nvoValue default=00FF;
  cp 2 nciTable optional manufacturing_only disabled_or_offline offline reset_required
    type=0:13 array=2,4;
};
profile 4 SFPT_old key=8 obsolete { nv 1 nvoX output mandatory type=any; };
)";

// The profile has key 7, like SFPT_meter in the other file, and inherits. Its second CP member
// applies to NV number 2, although only NV number 1 is written here. That is accepted in an
// inheriting profile, while the reader test below shows a plain profile refused for naming a
// number it does not have.
const char* const kUser = R"(typecat profiles 1;
scope 4;
profile 9 UFPT_meter_plus key=7 inherits {
  nv 1 nvoExtra output optional type=4:2;
  cp 1 nciExtra optional type=4:3 applies=nvoExtra;
  cp 2 nciLimit mandatory standard type=0:12 applies=2;
};
)";

class ProfileFileTest : public ::testing::Test {
protected:
  // Both opens report into the same result_, so it is checked after the first open, before the
  // second overwrites it.
  void SetUp() override {
    standard_ = tctest::OpenText(dir_, TCAT_KIND_PROFILES, kStandard, &result_);
    ASSERT_EQ(result_, TCAT_OK);
    user_ = tctest::OpenText(dir_, TCAT_KIND_PROFILES, kUser, &result_);
    ASSERT_EQ(result_, TCAT_OK);
  }
  // Both closes must succeed, so a test in this fixture has to leave the two handles open.
  void TearDown() override {
    EXPECT_EQ(TcatCloseFile(standard_), TCAT_OK);
    EXPECT_EQ(TcatCloseFile(user_), TCAT_OK);
  }

  struct Summary {
    uint16_t index = 0, key = 0;
    uint8_t mandatoryNvs = 0, optionalNvs = 0, mandatoryCps = 0, optionalCps = 0, principal = 0;
    // Gives references to the fields rather than copies, so the Summary must outlive the tuple.
    // The order here is the order of the numbers in the expected tuples below.
    auto Tie() const {
      return std::tie(index, key, mandatoryNvs, optionalNvs, mandatoryCps, optionalCps, principal);
    }
  };
  // Fills every field of the Summary. The null arguments are outputs these tests do not compare.
  TcatResult ByName(TcatHandle file, const char* name, Summary& s) {
    return TcatGetFPTByName(file, name, &s.index, &s.key, nullptr, nullptr, nullptr, nullptr,
                            &s.mandatoryNvs, &s.optionalNvs, &s.mandatoryCps, &s.optionalCps,
                            &s.principal);
  }

  plat_test::ScratchFolder dir_;
  TcatResult result_ = 0;
  TcatHandle standard_ = 0, user_ = 0;
};

TEST_F(ProfileFileTest, ProfilesAreFoundByNameOrKeyWithTheirCountsAndPrincipalMember) {
  Summary byName, byKey;
  ASSERT_EQ(ByName(standard_, "SFPT_meter", byName), TCAT_OK);
  // Index 3 and key 7; nvoValue and nvoState are the two mandatory NVs and nviReset the optional
  // one; nciLimit is the mandatory CP and nciTable the optional one; the principal member nvoValue
  // gives the final 2.
  EXPECT_EQ(byName.Tie(), std::make_tuple(3, 7, 2, 1, 1, 1, 2));
  ASSERT_EQ(TcatGetFPTByKey(standard_, 7, &byKey.index, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, &byKey.mandatoryNvs, &byKey.optionalNvs, &byKey.mandatoryCps,
                            &byKey.optionalCps, &byKey.principal),
            TCAT_OK);
  // The key is an input of this lookup and does not come back, so it is set by hand to let the two
  // summaries compare equal.
  byKey.key = 7;
  EXPECT_EQ(byKey.Tie(), byName.Tie());

  Summary none;
  EXPECT_EQ(ByName(standard_, "SFPT_none", none), TCAT_NOT_FOUND);
  // A lookup stays within the file of its handle: the user profile shares key 7 with SFPT_meter
  // but does not answer to that name.
  EXPECT_EQ(ByName(user_, "SFPT_meter", none), TCAT_NOT_FOUND);
  EXPECT_EQ(TcatGetFPTByKey(standard_, 9, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            TCAT_NOT_FOUND);
  // Cut to 16 bits, 0x10007 would be 7 and find SFPT_meter. The key has to be compared at its full
  // width.
  EXPECT_EQ(TcatGetFPTByKey(standard_, 0x10007, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            TCAT_NOT_FOUND);
}

TEST_F(ProfileFileTest, ObsoleteAndInheritFlags) {
  struct Case {
    TcatHandle* file;
    uint32_t index;
    uint8_t obsolete, inherits;
  } cases[] = {{&standard_, 3, 0, 0}, {&standard_, 4, 1, 0}, {&user_, 9, 0, 1}};
  for (const Case& c : cases) {
    // Starting at 7, which is neither 0 nor 1, shows that the call really wrote the flag.
    uint8_t obsolete = 7, inherits = 7;
    ASSERT_EQ(TcatGetFPTObsolete(*c.file, c.index, &obsolete), TCAT_OK);
    ASSERT_EQ(TcatGetFPTInherit(*c.file, c.index, &inherits), TCAT_OK);
    EXPECT_EQ(obsolete, c.obsolete) << c.index;
    EXPECT_EQ(inherits, c.inherits) << c.index;
  }
  uint8_t flag = 0;
  EXPECT_EQ(TcatGetFPTObsolete(standard_, 5, &flag), TCAT_NOT_FOUND);
}

TEST_F(ProfileFileTest, NvMembersGiveNameMandatoryFlagTypeAttributesAndNumber) {
  // The member is a position counted from 1, the number is the one written in the file. They part
  // at nvoState, which is third but numbered 5. A type written as any comes back as scope 0 and
  // type 0.
  struct Case {
    uint32_t member;
    const char* name;
    uint16_t flags;
    uint8_t scope;
    uint16_t type;
    // Being an output adds no bit: nvoValue has 0x20 and 0x10 for its two service words, and
    // nvoState has 0x08 alone for unackd. The input nviReset, which is polled, has 0x80 and 0x40.
    uint8_t attributes;
    uint16_t number;
  } cases[] = {{1, "nviReset", 0, 0, 40, 0x80 | 0x40, 1},
               {2, "nvoValue", 1, 0, 0, 0x20 | 0x10, 2},
               {3, "nvoState", 1, 0, 41, 0x08, 5}};
  for (const Case& c : cases) {
    char name[128];
    uint16_t length = sizeof name, flags = 9, type = 9, number = 0;
    uint8_t scope = 9, attributes = 9;
    ASSERT_EQ(TcatGetFPTNV(standard_, 3, c.member, name, &length, &flags, nullptr, nullptr, nullptr,
                           nullptr, &scope, &type, &attributes, nullptr, nullptr, nullptr),
              TCAT_OK);
    ASSERT_EQ(TcatGetFPTNVMemberNumber(standard_, 3, c.member, &number), TCAT_OK);
    EXPECT_EQ(std::string(name), c.name);
    EXPECT_EQ(length, std::strlen(c.name) + 1);
    EXPECT_EQ(std::tie(flags, scope, type, attributes, number),
              std::tie(c.flags, c.scope, c.type, c.attributes, c.number))
        << c.name;
  }
  uint16_t number = 0;
  // Number 5 exists but position 4 does not, since the profile has three NV members. Position 0 is
  // refused because counting starts at 1.
  EXPECT_EQ(TcatGetFPTNVMemberNumber(standard_, 3, 4, &number), TCAT_NOT_FOUND);
  EXPECT_EQ(TcatGetFPTNVMemberNumber(standard_, 3, 0, &number), TCAT_NOT_FOUND);
}

TEST_F(ProfileFileTest, CpMembersGiveTypeWithTheStandardLevelMarkAttributesArraysAndDefault) {
  // A type index shares its 16 bits with the mark 0x8000, so type=0:12 in the standard file reads
  // as 0x800C. This is why the reader refuses a CP type index above 32767. A member without
  // applies, array or default gives zeros and an empty value.
  struct Case {
    TcatHandle* file;
    uint32_t profile, member;
    const char* name;
    uint16_t type, flags;
    uint8_t scope;
    uint16_t appliesTo;
    uint8_t attributes;
    uint16_t arrayMinimum, arrayMaximum;
    std::vector<uint8_t> defaultValue;
  } cases[] = {
      {&standard_, 3, 1, "nciLimit", 0x8000 | 12, 1, 0, 2, 0x04 | 0x20, 0, 0, {0x00, 0xFF}},
      {&standard_, 3, 2, "nciTable", 0x8000 | 13, 0, 0, 0, 0x10 | 0x01 | 0x02 | 0x08, 2, 4, {}},
      // In a user profile only the members marked standard carry the mark.
      {&user_, 9, 1, "nciExtra", 3, 0, 4, 1, 0, 0, 0, {}},
      {&user_, 9, 2, "nciLimit", 0x8000 | 12, 1, 0, 2, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    char name[128];
    uint16_t length = sizeof name, type = 0, flags = 9, appliesTo = 9, defaultLength = 9;
    uint16_t minimum = 9, maximum = 9, number = 0;
    uint8_t scope = 9, attributes = 9;
    TcatByteArray bytes = nullptr;
    ASSERT_EQ(TcatGetFPTCP(*c.file, c.profile, c.member, &type, name, &length, &flags, nullptr,
                           nullptr, nullptr, nullptr, &scope, &appliesTo, &attributes,
                           &defaultLength, &bytes, nullptr, nullptr),
              TCAT_OK);
    ASSERT_EQ(TcatGetFPTCPArrayDetails(*c.file, c.profile, c.member, &minimum, &maximum, nullptr),
              TCAT_OK);
    ASSERT_EQ(TcatGetFPTCPMemberNumber(*c.file, c.profile, c.member, &number), TCAT_OK);
    EXPECT_EQ(std::string(name), c.name);
    // The number is compared with the position because the CP members of both profiles are
    // numbered 1, 2 in order.
    EXPECT_EQ(std::tie(type, flags, scope, appliesTo, attributes, minimum, maximum, number),
              std::tie(c.type, c.flags, c.scope, c.appliesTo, c.attributes, c.arrayMinimum,
                       c.arrayMaximum, c.member))
        << c.name;
    ASSERT_EQ(defaultLength, c.defaultValue.size());
    // No default means a null array with length 0, so the bytes are compared only when there are
    // some.
    if (bytes) {
      EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + defaultLength), c.defaultValue);
    }
    EXPECT_EQ(bytes == nullptr, c.defaultValue.empty());
    // Runs for null as well: giving back a null array must also succeed.
    EXPECT_EQ(TcatFreeByteArray(bytes), TCAT_OK);
  }
}

TEST_F(ProfileFileTest, AMemberNameThatDoesNotFitIsRefused) {
  char name[8];
  std::memset(name, '#', sizeof name);
  // The name has eight characters and its terminator makes nine, so a buffer of eight is one byte
  // short.
  uint16_t length = sizeof name; // "nviReset" needs 9
  EXPECT_EQ(TcatGetFPTNV(standard_, 3, 1, name, &length, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            TCAT_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 9);
  EXPECT_EQ(std::string(name, sizeof name), std::string(8, '#'));
  // The refused call left the needed size, 9, in length. It must be set back to the real size of
  // the buffer before the next call.
  length = 8;
  EXPECT_EQ(TcatGetFPTCP(standard_, 3, 1, nullptr, name, &length, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr),
            TCAT_BUFFER_TOO_SMALL);
}

// A profile with this many mandatory NV members.
std::string ProfileWithMembers(int count) {
  // Members are numbered 1 to count because a repeated number would be refused for its own reason.
  // For a count of 1 the body is " nv 1 m1 output mandatory;".
  std::string text = "typecat profiles 1; scope 0; profile 1 SFPT_wide key=1 {";
  for (int i = 1; i <= count; ++i)
    text += " nv " + std::to_string(i) + " m" + std::to_string(i) + " output mandatory;";
  return text + " };";
}

// The calls give member counts through uint8_t outputs, so 255 is the highest count that can be
// reported. The 256th member must be refused instead of wrapping the count to 0.
TEST(ProfileFileReader, MemberCountsOfOneByteEachAreTheLimit) {
  typecat::ProfileFile file;
  typecat::ReadError error;
  EXPECT_TRUE(typecat::ReadProfileFile(ProfileWithMembers(255), file, error)) << error.message;
  EXPECT_EQ(file.profiles[0].MandatoryNvs(), 255);
  // A fresh object keeps the profile read by the first call out of the second.
  typecat::ProfileFile wider;
  EXPECT_FALSE(typecat::ReadProfileFile(ProfileWithMembers(256), wider, error));
  EXPECT_NE(error.message.find("more than 255 mandatory"), std::string::npos) << error.message;
}

TEST(ProfileFileReader, RefusesMalformedFilesWithTheLineAndTheReason) {
  struct Case {
    const char* text;
    int line;
    const char* reason;
  } cases[] = {
      {"typecat profiles 1;\nscope 0;\nprofile 1 SFPT_a { };", 3, "has no key"},
      {"typecat profiles 1;\nscope 0;\nprofile 1 SFPT_a key=1 inherits { };", 3,
       "a standard profile cannot inherit"},
      {"typecat profiles 1;\nscope 0;\nprofile 1 SFPT_a key=1 {};\nprofile 2 SFPT_b key=1 {};", 4,
       "key 1 used twice"},
      {"typecat profiles 1;\nscope 0;\nprofile 1 SFPT_a key=1 {};\nprofile 1 SFPT_b key=2 {};", 4,
       "index 1 used twice"},
      {"typecat profiles 1;\nscope 0;\nprofile 1 SFPT_a key=1 principal=nvoX {\n"
       "nv 1 nvoY output mandatory;\n};",
       3, "no NV member nvoX"},
      {"typecat profiles 1;\nscope 0;\nprofile 1 SFPT_a key=1 {\nnv 1 nvoY mandatory;\n};", 4,
       "needs input or output"},
      {"typecat profiles 1;\nscope 0;\nprofile 1 SFPT_a key=1 {\nnv 1 nvoY output mandatory "
       "polled polled;\n};",
       4, "polled given twice"},
      {"typecat profiles 1;\nscope 0;\nprofile 1 SFPT_a key=1 {\nnv 1 a output mandatory;\n"
       "nv 1 b output mandatory;\n};",
       5, "number 1 used twice"},
      {"typecat profiles 1;\nscope 0;\nprofile 1 SFPT_a key=1 {\ncp 1 c optional;\n};", 4,
       "needs mandatory or optional and a type"},
      {"typecat profiles 1;\nscope 0;\nprofile 1 SFPT_a key=1 {\ncp 1 c optional "
       "type=0:32768;\n};",
       4, "an index 1-32767"},
      {"typecat profiles 1;\nscope 0;\nprofile 1 SFPT_a key=1 {\ncp 1 c optional type=0:1 "
       "array=4,2;\n};",
       4, "least array count above the most"},
      {"typecat profiles 1;\nscope 0;\nprofile 1 SFPT_a key=1 {\ncp 1 c optional type=0:1 "
       "applies=3;\n};",
       3, "does not have"},
      {"typecat profiles 1;\nscope 0;\nprofile 1 SFPT_a key=1 {\ncp 1 c optional type=0:1 "
       "applies=nvoZ;\n};",
       4, "no NV member nvoZ"},
  };
  for (const Case& c : cases)
    tctest::ExpectRefused<typecat::ProfileFile>(typecat::ReadProfileFile, c.text, c.line, c.reason);
}

} // namespace
