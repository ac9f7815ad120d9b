// The type libraries in a compile: library types found by the lexer and converted, scopes chosen
// by program ID, functional profiles and language strings, on the installed library and on one
// of the tests' own.
#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "modcomp/sema/typelib.h"
#include "modcomp/tests/sema_fixture.h"
#include "platform/text_file.h"

namespace modcomp_test {
namespace {

// The tests compile small models for devices of differing program IDs and compare what the type
// libraries gave with a compact text. The program ID decides which library scopes are open besides
// the standard one, so the same type name can give different types. CompileFor hands the ID to
// DeclareNames, which stores it in the compiler state. The profile and string tests compile an
// empty model first, because their lookups need open libraries.
const char kStandardDevice[] = "9F:FF:FF:05:00:0A:04:00";
const char kPumpDevice[] = "9F:FF:FF:42:10:0A:04:00"; // the installed pump types, scope 3
const char kUserDevice[] = "9F:FF:FF:77:00:00:00:00"; // the tests' own user types, scope 3
const char kBrokenDevice[] = "9F:FF:FF:66:00:00:00:00";
const char kLongPathDevice[] = "9F:FF:FF:55:00:00:00:00";

// %g keeps six significant digits, which is why the largest float limit reads 3.40282e+38 in the
// expected layouts.
std::string Number(double value) {
  char text[32];
  snprintf(text, sizeof text, "%g", value);
  return text;
}

/// A type's value information: "[min..max]", "!invalid", "*a,b,c"; float limits as numbers.
std::string Values(const TypeNode* type) {
  // A type without a value record gives an empty text, so in an expected layout missing brackets
  // mean that no record is attached.
  const ValueInfo* v = ValueInfoOf(type);
  if (!v)
    return "";
  std::string text;
  // Float limits are kept as bit patterns in the integer fields. They are copied into floats byte
  // by byte, since converting the integer's value would give another number.
  if (v->flags & VI_FLOAT) {
    float low, high;
    memcpy(&low, &v->minimum, sizeof low);
    memcpy(&high, &v->maximum, sizeof high);
    text = "[" + Number(low) + ".." + Number(high) + "]f";
  } else {
    text = "[" + std::to_string(v->minimum) + ".." + std::to_string(v->maximum) + "]";
  }
  // The invalid value and the scaling are optional and appended in this order. A temperature reads
  // "[-27315..32766]!32767*1,-2,0": limits, invalid value, then the three scale numbers as stored.
  if (v->flags & VI_INVALID)
    text += "!" + std::to_string(v->invalid);
  if (v->flags & VI_SCALED)
    text += "*" + std::to_string(v->scaleA) + "," + std::to_string(v->scaleB) + "," +
            std::to_string(v->scaleC);
  return text;
}

/// A converted type with its layout: "struct{name@offset:type ...}=size", "3*uchar",
/// "bits3.0:uint" (width, bit offset, base), each with its value information.
std::string Layout(const TypeNode* type) {
  if (!type)
    return "none";
  switch (type->kind) {
  case NK_ARRAY_TYPE: {
    auto* array = static_cast<const ArrayTypeNode*>(type);
    // The element carries the value text; the array's own record is not printed. "4*struct{...}=2"
    // is four elements of 2 bytes, so the whole type is 8 bytes long.
    return std::to_string(array->count) + "*" + Layout(array->element);
  }
  case NK_BIT_FIELD_TYPE: {
    auto* field = static_cast<const BitFieldTypeNode*>(type);
    // The offset counts bits within the byte that the member's "@" names. "severity@3:bits3.3" is
    // three bits wide, starting at bit 3 of byte 3.
    return "bits" + std::to_string(field->width) + "." + std::to_string(field->bitOffset) + ":" +
           DescribeType(field->base) + Values(type);
  }
  case NK_STRUCT_TYPE:
  case NK_UNION_TYPE: {
    // GetMemberList takes a non-const type, hence the cast. A type without a member list prints as
    // empty with size 0 instead of stopping the test.
    MemberListNode* list = GetMemberList(const_cast<TypeNode*>(type));
    std::string text = type->kind == NK_STRUCT_TYPE ? "struct{" : "union{";
    for (uint16_t i = 0; list && i < list->count; ++i)
      text += (i ? " " : "") + NameOf(list->members[i].nameId) + "@" +
              std::to_string(list->members[i].offset) + ":" + Layout(list->members[i].type);
    // The value record of the structure follows its size. This is how the four-byte float and
    // 32-bit types show their limits.
    return text + "}=" + std::to_string(list ? list->totalSize : 0) + Values(type);
  }
  default:
    return DescribeType(type) + Values(type);
  }
}

// Adds a program ID to the compile fixture, together with helpers that turn library symbols and
// profile members into comparable text.
class TypeLibTest : public SemaTest {
protected:
  /// Compiles the model for a device of the program ID (none: all zeros).
  bool CompileFor(const char* programId, const std::string& text) {
    // The ID has to be stored before the compile starts, because DeclareNames reads it during the
    // compile.
    programId_ = programId;
    return Compile(text);
  }
  void DeclareNames() override {
    // Without an ID the program ID in the compiler state is left as it is. A failed parse ends
    // only this method, so the test goes on with its failure recorded.
    if (programId_) {
      ASSERT_TRUE(ParseProgramIdText(programId_, gState.codegen.programId));
    }
  }

  // Searches by symbol class as well as by name. A variable that the model declares under a
  // library name is therefore not taken for the library's type.
  static SymbolEntry* LibraryType(const char* name) {
    return FindSymbolOfClass(FindName(name), SYM_TYPELIB_TYPE);
  }
  static std::string LayoutOf(const char* name) {
    SymbolEntry* s = LibraryType(name);
    // A missing symbol gives a text of its own, so the comparison fails with a readable message
    // instead of a null access.
    return s ? Layout(s->type) : "no symbol";
  }
  /// A functional block's spec that names the profile, looked up in the open libraries.
  static FbSpecNode* BlockOf(const char* profile, int* result) {
    // The lookup reads the name from the spec node and fills in the node's profile fields and
    // member lists. Its result is 0 or the number of a message, which the caller has still to
    // report.
    auto* spec = static_cast<FbSpecNode*>(NewTypeNode(NK_FB_SPEC, sizeof(FbSpecNode)));
    spec->profileNameId = profile ? InternName(profile) : kNoName;
    *result = LookupFunctionalProfile(spec);
    return spec;
  }
  /// The profile fields of the block: "scope S key K base B principal P#M user U".
  static std::string ProfileFields(const FbSpecNode* spec) {
    // Puts the profile's identity and its principal member in one line, such as "scope 0 key 1
    // base 0 principal 1#1 user 0".
    return "scope " + std::to_string(spec->profileScope) + " key " +
           std::to_string(spec->profileKey) + " base " + std::to_string(spec->baseProfileKey) +
           " principal " + std::to_string(spec->principalNumber) + "#" +
           std::to_string(spec->principalMember) + " user " + std::to_string(spec->principalUser);
  }
  /// The NV members: "name#number scope:index flags attributes", blank-separated.
  static std::string NvMembers(const FbSpecNode* spec) {
    std::string text;
    for (const TreeNode* n = spec->profileNvMembers; n; n = n->next) {
      auto* m = static_cast<const ProfileNvNode*>(n);
      // Members fresh from a profile have no network variable behind them yet, so each must carry
      // the marker for not implemented. The check runs for every member a test prints.
      EXPECT_EQ(m->nvIndex, kMemberNotImplemented);
      text += (text.empty() ? "" : " ") + NameOf(m->nameId) + "#" +
              std::to_string(m->memberNumber) + " " + std::to_string(m->typeScope) + ":" +
              std::to_string(m->typeIndex) + " f" + std::to_string(m->flags) + " a" +
              std::to_string(m->attributes);
    }
    return text;
  }
  /// The CP members: "name#number scope:index flags >applies [min,max] =default".
  static std::string CpMembers(const FbSpecNode* spec) {
    std::string text;
    for (const TreeNode* n = spec->profileCpMembers; n; n = n->next) {
      auto* m = static_cast<const ProfileCpNode*>(n);
      text += (text.empty() ? "" : " ") + NameOf(m->nameId) + "#" +
              std::to_string(m->memberNumber) + " " + std::to_string(m->typeScope) + ":" +
              std::to_string(m->typeIndex) + " f" + std::to_string(m->flags) + " >" +
              std::to_string(m->appliesTo);
      // The bounds are printed only when one of them is set, so a member that is no array shows no
      // brackets.
      if (m->minArray || m->maxArray)
        text += " [" + std::to_string(m->minArray) + "," + std::to_string(m->maxArray) + "]";
      // The default value is optional. Its bytes are printed as decimal numbers, so a single byte
      // 0x10 reads "=16".
      if (auto* value = static_cast<const InitDataNode*>(m->subTree))
        for (uint16_t i = 0; i < value->dataLength; ++i)
          text += (i ? "," : " =") + std::to_string(value->data[i]);
    }
    return text;
  }

  const char* programId_ = nullptr;
};

// ---- the installed type library

struct TreeCase {
  // The type's name serves as the model's source text, as the symbol to look up and as the test's
  // name, so it must be usable in a test name.
  const char* name;
  const char* layout;
  uint16_t size;
};
// Makes a failure show the type's name instead of the raw bytes of the row.
void PrintTo(const TreeCase& c, std::ostream* out) {
  *out << c.name;
}

class TreeKindTest : public TypeLibTest, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(TreeKindTest, BecomesTheCompilersTypeWithItsLayoutAndValues) {
  const TreeCase& c = GetParam();
  // A variable declaration is enough to bring the type in: the lexer meets the name and asks the
  // library for it.
  ASSERT_TRUE(CompileFor(kStandardDevice, std::string(c.name) + " x;\n")) << CapturedText();
  ExpectDiagnostics("");
  SymbolEntry* symbol = LibraryType(c.name);
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(Layout(symbol->type), c.layout);
  // The size is computed by another function than the one behind the layout text, so it is checked
  // on its own.
  EXPECT_EQ(TypeSizeQuiet(symbol->type), c.size);
  EXPECT_EQ(symbol->scopeId, 1) << "library types belong to the file scope";
}

// The rows cover plain numbers, scaled and invalid values, enumerations, arrays, nested
// structures, unions and bit fields. In SNVT_object_status eight single bits fill byte 2. Fields
// of 3, 3 and 2 bits then fill byte 3, which makes 4 bytes with the leading ulong.
INSTANTIATE_TEST_SUITE_P(
    Standard, TreeKindTest,
    ::testing::Values(
        TreeCase{"SNVT_count", "ulong[0..65535]", 2},
        TreeCase{"SNVT_count_signed", "long[-32768..32767]", 2},
        TreeCase{"SNVT_temperature", "long[-27315..32766]!32767*1,-2,0", 2},
        TreeCase{"SNVT_level", "uchar[0..200]*5,-1,0", 1},
        TreeCase{"SNVT_step", "int[-100..100]", 1},
        TreeCase{"SNVT_temperature_f", "struct{bytes@0:4*uchar}=4[-273.15..3.40282e+38]f", 4},
        TreeCase{"SNVT_energy_total", "struct{bytes@0:4*uchar}=4[0..2147483647]!-1", 4},
        TreeCase{"SNVT_occupancy", "enum[-1..3]!-1", 1},
        TreeCase{"SNVT_text", "31*uchar[0..255]", 31},
        TreeCase{"SNVT_switch_state",
                 "struct{level@0:uchar[0..200]*5,-1,0 state@1:schar[-1..1]!-1}=2", 2},
        TreeCase{"SNVT_object_status",
                 "struct{object_id@0:ulong[0..65535] fault@2:bits1.0:uint[0..1] "
                 "disabled@2:bits1.1:uint[0..1] in_override@2:bits1.2:uint[0..1] "
                 "in_alarm@2:bits1.3:uint[0..1] self_test@2:bits1.4:uint[0..1] "
                 "comm_failure@2:bits1.5:uint[0..1] locked_out@2:bits1.6:uint[0..1] "
                 "report_mask@2:bits1.7:uint[0..1] mode@3:bits3.0:uint[0..7] "
                 "severity@3:bits3.3:uint[0..5] trend@3:bits2.6:int[-2..1]}=4",
                 4},
        TreeCase{"SNVT_raw_word",
                 "union{word@0:long[-32768..32767] bytes@0:2*uchar[0..255] "
                 "nibbles@0:struct{high@0:bits4.0:uint[0..15] low@0:bits4.4:uint[0..15]}=1 "
                 "sign@0:bits1.0:uint[0..1]}=2",
                 2},
        TreeCase{"SNVT_multi_level",
                 "4*struct{channel@0:uchar[0..255] level@1:uchar[0..200]*5,-1,0}=2", 8},
        TreeCase{"SNVT_file_req", "struct{request@0:enum[-1..4]!-1 file_index@1:ulong[0..65535]}=3",
                 3},
        TreeCase{"SCPT_location", "31*uchar[0..255]", 31},
        TreeCase{"SCPT_nv_type",
                 "struct{scope@0:uchar[0..6] index@1:ulong[0..65535] category@3:enum[-1..9]!-1 "
                 "length@4:uchar[0..228] scale@5:struct{a@0:ulong[0..65535] b@2:schar[-128..127] "
                 "c@3:long[-32768..32767]}=5}=10",
                 10}),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

// One model covers three sorts of configuration type: one that refers to a network-variable type,
// one that inherits its type from an owner, and one with a default of several bytes.
TEST_F(TypeLibTest, ACpTypeKeepsItsFlagsItsDefaultAndTheNvTypeItIs) {
  // An inheriting type takes its owner's value type, so a plain variable cannot have it.
  CompileFor(kStandardDevice, "SCPT_max_send_time a;\nSCPT_offset b;\nSCPT_gain c;\n");
  ExpectDiagnostics("2:460@2:13");
  SymbolEntry* reference = LibraryType("SCPT_max_send_time");
  // The checks below read the library data of this symbol, so the test stops here if the symbol is
  // missing or of another sort.
  ASSERT_TRUE(IsLibraryCpType(reference));
  const auto& r = reference->data.libraryType;
  EXPECT_EQ(r.flags, LT_CP_TYPE | LT_REFERENCE);
  EXPECT_EQ(r.scope, 0);
  EXPECT_EQ(r.index, 2);
  EXPECT_EQ(r.refScope, 0);
  // Scope 0 and index 9 name the network-variable type that this configuration type stands for.
  EXPECT_EQ(r.refIndex, 9);
  // The NV type it is became a symbol of its own, whose type the CP type shares.
  SymbolEntry* named = LibraryType("SNVT_elapsed_time");
  ASSERT_NE(named, nullptr);
  EXPECT_FALSE(IsLibraryCpType(named));
  // The same type node is expected, not just an equal one.
  EXPECT_EQ(reference->type, named->type);
  ASSERT_NE(r.defaultValue, nullptr);
  EXPECT_EQ(r.defaultLength, 2);
  EXPECT_EQ(static_cast<InitDataNode*>(r.defaultValue)->dataLength, 2);

  const auto& inheriting = LibraryType("SCPT_offset")->data.libraryType;
  EXPECT_EQ(inheriting.flags, LT_CP_TYPE | LT_INHERITS);
  EXPECT_EQ(inheriting.defaultValue, nullptr);

  const auto& gain = LibraryType("SCPT_gain")->data.libraryType;
  ASSERT_NE(gain.defaultValue, nullptr);
  auto* bytes = static_cast<InitDataNode*>(gain.defaultValue);
  // The length is asserted first because the next line reads four bytes.
  ASSERT_EQ(bytes->dataLength, 4);
  // The bytes contain zeros, so both strings are built with an explicit length.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes->data), 4), std::string("\0\x01\0\x01", 4));
}

// The same two declarations are compiled for two devices. For the pump device the library of scope
// 3 is searched before the standard one, so SNVT_level comes out with limits and scaling of its
// own.
TEST_F(TypeLibTest, AUserTypeOfAHigherScopeStandsForTheStandardTypeOfItsName) {
  ASSERT_TRUE(CompileFor(kPumpDevice, "SNVT_level speed;\nUNVT_pump_state state;\n"))
      << CapturedText();
  ExpectDiagnostics("");
  EXPECT_EQ(LibraryType("SNVT_level")->data.libraryType.scope, 3);
  EXPECT_EQ(LibraryType("SNVT_level")->data.libraryType.index, 4);
  // The limits 0..250 and the scale 4 tell this type from the standard one, which has 0..200 and
  // 5.
  EXPECT_EQ(LayoutOf("SNVT_level"), "uchar[0..250]*4,-1,0");
  EXPECT_EQ(LayoutOf("UNVT_pump_state"),
            "struct{running@0:bits1.0:uint[0..1] fault@0:bits1.1:uint[0..1] "
            "speed_step@0:bits3.2:uint[0..7] dry_run@0:bits1.5:uint[0..1] "
            "speed@1:ulong[0..10000]*1,-2,0}=3");

  // Another device sees the standard type, and no pump type at all.
  Restart();
  // The compile still returns true although the model has an error. Success is therefore judged
  // from the messages, not from this result.
  ASSERT_TRUE(CompileFor(kStandardDevice, "SNVT_level speed;\nUNVT_pump_state state;\n"))
      << CapturedText();
  EXPECT_EQ(LibraryType("SNVT_level")->data.libraryType.scope, 0);
  EXPECT_EQ(LayoutOf("SNVT_level"), "uchar[0..200]*5,-1,0");
  EXPECT_EQ(LibraryType("UNVT_pump_state"), nullptr);
  // The unknown name first gives warning 389 and is then an ordinary identifier. The parser
  // stumbles over the next word, `state` at column 17, with error 302.
  ExpectDiagnostics("1:389@2:1 3:302@2:17");
}

TEST_F(TypeLibTest, AnUnknownLibraryNameIsWarning389AndStaysAnIdentifier) {
  ASSERT_TRUE(CompileFor(kStandardDevice, "int SNVT_mine;\nint f(void) { return SNVT_mine; }\n"))
      << CapturedText();
  // Declared by the model, the name is no longer asked about.
  ExpectDiagnostics("1:389@1:5");
  EXPECT_EQ(LibraryType("SNVT_mine"), nullptr);
  EXPECT_NE(FindSymbolOfClass(FindName("SNVT_mine"), SYM_VARIABLE), nullptr);
}

TEST_F(TypeLibTest, NamesCompatibleLeavesAllButSnvtNamesUnasked) {
  // The flag is set before the compile and has to survive into it.
  gState.codegen.namesCompatible = 1; // as pragma names_compatible sets it in the chip modes
  ASSERT_TRUE(CompileFor(kPumpDevice, "int UNVT_pump_state, SCPT_location;\nSNVT_level x;\n"))
      << CapturedText();
  // Both names exist in the pump device's libraries, yet declaring them as int variables gives no
  // message, since the lexer does not ask about them.
  ExpectDiagnostics("");
  EXPECT_EQ(LibraryType("UNVT_pump_state"), nullptr);
  EXPECT_EQ(LibraryType("SCPT_location"), nullptr);
  EXPECT_NE(LibraryType("SNVT_level"), nullptr);
}

TEST_F(TypeLibTest, AnObsoleteTypeIsWarnedOfWhereADeclarationNamesIt) {
  ASSERT_TRUE(CompileFor(kStandardDevice, "network output SNVT_temperature_old nvo;\n"
                                          "SCPT_delay_old delay;\n"
                                          "SNVT_temperature fresh;\n"))
      << CapturedText();
  ExpectDiagnostics("1:554@1:16 1:555@2:1");
  EXPECT_TRUE(LibraryType("SNVT_temperature_old")->data.libraryType.flags & LT_OBSOLETE);
  EXPECT_FALSE(LibraryType("SNVT_temperature")->data.libraryType.flags & LT_OBSOLETE);
}

// Reads a standard profile with no base, so the member lists hold only what the profile itself
// declares.
TEST_F(TypeLibTest, AStandardProfileIsFoundByName) {
  ASSERT_TRUE(CompileFor(kStandardDevice, "")) << CapturedText();
  int result = -1;
  FbSpecNode* spec = BlockOf("SFPT_sensor", &result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(ProfileFields(spec), "scope 0 key 1 base 0 principal 1#1 user 0");
  EXPECT_EQ(NvMembers(spec), "nvoValue#1 0:0 f1 a0");
  // Every member of a standard profile is of the standard level; const is flag 0x08,
  // object-disabled-or-offline 0x40.
  EXPECT_EQ(CpMembers(spec), "nciMaxSendTime#1 0:2 f0 >1 nciMinSendTime#2 0:3 f0 >1 "
                             "nciSendOnDelta#3 0:5 f0 >1 nciOffset#4 0:6 f0 >1 "
                             "nciNvType#5 0:254 f64 >1 nciNvMaxLength#6 0:255 f8 >1");
  ExpectDiagnostics("");
}

// A user profile can build on the standard profile with the key it names as its base. The result
// holds both sets of members, the user's first. Member numbers belong to their own profile, so the
// same number can appear twice.
TEST_F(TypeLibTest, AnInheritingUserProfileIsCompletedFromTheStandardProfileOfItsKey) {
  ASSERT_TRUE(CompileFor(kPumpDevice, "")) << CapturedText();
  int result = -1;
  FbSpecNode* spec = BlockOf("UFPT_pump_sensor", &result);
  ASSERT_EQ(result, 0);
  // The user profile has no principal member: the standard profile's stands.
  EXPECT_EQ(ProfileFields(spec), "scope 3 key 1 base 1 principal 1#1 user 0");
  // The user profile's own members first, of the user-defined level (0x02); then the standard
  // ones. Polled requires 0x40 of the member's attributes.
  EXPECT_EQ(NvMembers(spec),
            "nvoRunHours#1 3:2 f2 a0 nvoFlowTotal#2 3:3 f2 a0 nvoValue#1 0:0 f1 a0");
  // A CP member of the user profile's own level is 0x200; its standard-level member hides
  // the standard member of its name (0x04).
  EXPECT_EQ(CpMembers(spec), "nciRunHoursLimit#1 3:1 f512 >1 nciMaxSendTime#2 0:2 f0 >1 "
                             "nciMaxSendTime#1 0:2 f4 >1 nciMinSendTime#2 0:3 f0 >1 "
                             "nciSendOnDelta#3 0:5 f0 >1 nciOffset#4 0:6 f0 >1 "
                             "nciNvType#5 0:254 f64 >1 nciNvMaxLength#6 0:255 f8 >1");
  ExpectDiagnostics("");
}

// The lookup itself reports the warning for an obsolete profile and goes on with result 0. A
// missing profile is only returned as 431, and so it does not appear among the messages here.
TEST_F(TypeLibTest, AnObsoleteProfileIsWarning432AndAMissingOne431) {
  ASSERT_TRUE(CompileFor(kStandardDevice, "")) << CapturedText();
  int result = -1;
  BlockOf("SFPT_switch_legacy", &result);
  EXPECT_EQ(result, 0);
  BlockOf("SFPT_nonesuch", &result);
  EXPECT_EQ(result, 431);
  // A block without a profile name is looked up in the same way and counts as missing.
  FbSpecNode* unnamed = BlockOf(nullptr, &result);
  EXPECT_EQ(result, 431);
  EXPECT_EQ(unnamed->profileNvMembers, nullptr);
  ExpectDiagnostics("1:432@1:1");
}

TEST_F(TypeLibTest, LanguageStringsAreFoundByTextFromTheHighestScopeDown) {
  ASSERT_TRUE(CompileFor(kPumpDevice, "")) << CapturedText();
  // The starting values differ from the first answer, so the checks show that the lookup wrote
  // both.
  uint8_t scope = 9;
  uint32_t index = 0;
  ASSERT_TRUE(LookupLanguageString("Sensor", 6, nullptr, &scope, &index));
  EXPECT_EQ(scope, 0);
  EXPECT_EQ(index, 2u);
  ASSERT_TRUE(LookupLanguageString("Pump sensor", 11, nullptr, &scope, &index));
  EXPECT_EQ(scope, 3);
  EXPECT_EQ(index, 1u);
  // The whole text, its length included, must match.
  EXPECT_FALSE(LookupLanguageString("Sens", 4, nullptr, &scope, &index));
  // The eight bytes are "Sensor", a zero and an x. A comparison that stopped at the zero would
  // accept them as "Sensor".
  EXPECT_FALSE(LookupLanguageString("Sensor\0x", 8, nullptr, &scope, &index));
  // The two failed lookups give one error 480 each. They were given no position of their own.
  ExpectDiagnostics("2:480@1:1 2:480@1:1");
}

TEST_F(TypeLibTest, ALanguageStringNamedByScopeAndIndexIsProbed) {
  ASSERT_TRUE(CompileFor(kPumpDevice, "")) << CapturedText();
  // The scope and the index get different columns, 3 and 5, so each message shows which of the two
  // it blames.
  const SourcePosition scopeAt{1, 3, 7}, at{1, 5, 7};
  EXPECT_TRUE(CheckLanguageString(0, 13, &scopeAt, &at));
  EXPECT_TRUE(CheckLanguageString(3, 3, &scopeAt, &at));
  ExpectDiagnostics("");
  // A missing string in an open scope gives warning 505, a scope without a string file warning
  // 504, and both are still accepted. Only the scope number 7 is refused, with error 423 at the
  // scope's own position.
  EXPECT_TRUE(CheckLanguageString(0, 14, &scopeAt, &at));
  EXPECT_TRUE(CheckLanguageString(5, 1, &scopeAt, &at));
  EXPECT_FALSE(CheckLanguageString(7, 1, &scopeAt, &at));
  ExpectDiagnostics("1:505@7:5 1:504@7:5 2:423@7:3");
  EXPECT_NE(CapturedText().find("String 14 of language scope 0"), std::string::npos)
      << CapturedText();
}

TEST_F(TypeLibTest, ClosingTheLibrariesClosesEveryFile) {
  ASSERT_TRUE(CompileFor(kPumpDevice, "")) << CapturedText();
  int open = 0;
  // The table has one row for each kind of library file and one column for each scope slot. Zero
  // marks a slot with no open file.
  for (auto& row : gState.typelib.files)
    for (uint32_t file : row)
      open += file != 0;
  EXPECT_EQ(open, 6) << "three kinds in scopes 0 and 3";
  // Closing must also clear the handles, or a later lookup could use a file that is no longer
  // open.
  CloseTypeLibraries();
  for (auto& row : gState.typelib.files)
    for (uint32_t file : row)
      EXPECT_EQ(file, 0u);
  ExpectDiagnostics("");
}

// ---- an installation of the tests' own

/// The system header of the own installation: the typedefs the conversions name.
const char kHeader[] = "typedef enum { MODE_NUL = -1, MODE_OFF = 0, MODE_ON = 1 } mode_t;\n"
                       "typedef struct { unsigned char bytes[4]; } float_type, s32_type;\n";

// Runs the library tests on an installation built in a scratch folder. Tests can then change the
// header, remove the catalogue or add profiles without touching the installed files.
class OwnLibraryTest : public TypeLibTest {
protected:
  void SetUp() override {
    TypeLibTest::SetUp();
    // The base setup has already started a session on the regular installation. This call replaces
    // it with one on the scratch folder.
    UseInstallation(kHeader);
  }
  /// Restarts the session on an installation with the tests' type library and this header.
  void UseInstallation(const std::string& header) {
    namespace fs = std::filesystem;
    std::string root = folder_.Path("root");
    // A test may call this more than once with different headers, so what the previous call left
    // is removed first.
    fs::remove_all(root);
    fs::create_directories(root + "/KestrixC/Include");
    // The copy creates its target folder but not the parents, so the folders above it have to
    // exist by now.
    fs::copy(std::string(BuildRoot()) + "/KestrixC/str", root + "/KestrixC/str");
    fs::copy(std::string(NEXORA_TEST_DATA) + "/typelib", root + "/Types");
    folder_.Write("root/KestrixC/Include/corvane.h", header);
    // The compiler reads this header after corvane.h, so the file is there even though it holds
    // nothing.
    folder_.Write("root/KestrixC/Include/modnvlen.h", "");
    // A standard profile with the most NV members a block may have.
    std::string big = "profile 90 SFPT_big key=99 {\n";
    // Members 1 to 255 are mandatory and 256 to 510 optional. Two kinds are needed to reach 510 in
    // total.
    for (int i = 1; i <= 510; ++i)
      big += "  nv " + std::to_string(i) + " nvoMember" + std::to_string(i) + " output " +
             (i <= 255 ? "mandatory" : "optional") + ";\n";
    // The text is appended to the copied profile file, so the copy must come first. The stream is
    // a temporary and closes at the end of the statement, before a session opens the file.
    std::ofstream(root + "/Types/standard.profiles", std::ios::app) << big << "};\n";
    // The user strings: one longer than the buffer the compiler reads strings into.
    std::ofstream(root + "/Types/user.strings")
        << "typecat strings 1;\n1 \"" << std::string(65000, 'x') << "\";\n2 \"Pump\";\n";
    // The state of the earlier session is dropped before the new root is set up, and messages from
    // either start are cleared so that tests see only their own.
    ResetCompilerState();
    CapturedPieces().clear();
    ASSERT_EQ(MdcInit(root.c_str(), Capture), 1) << CapturedText();
    CapturedPieces().clear();
  }
  plat_test::ScratchFolder folder_;
};

TEST_F(OwnLibraryTest, BitFieldsShareAByteOnlyFromTheEndOfTheOneBefore) {
  ASSERT_TRUE(CompileFor(nullptr, "SNVT_flags f;\n")) << CapturedText();
  ExpectDiagnostics("");
  // Fields a and b take bits 0 to 5 of byte 0. Field c asks for bit 2, which is not where b ended,
  // so it begins a new byte and the structure takes 2 bytes.
  EXPECT_EQ(LayoutOf("SNVT_flags"), "struct{a@0:bits3.0:uint[0..7] b@0:bits3.3:uint[0..7] "
                                    "c@1:bits2.2:uint[0..3]}=2");
}

TEST_F(OwnLibraryTest, AnEnumerationTakesItsTypedefOrElseASignedByte) {
  ASSERT_TRUE(CompileFor(kUserDevice, "SNVT_mode a;\nSNVT_undeclared b;\nUNVT_mode c;\n"))
      << CapturedText();
  ExpectDiagnostics("");
  EXPECT_EQ(LayoutOf("SNVT_mode"), "enum[-1..1]!-1");
  // Without a typedef for the set the type falls back to a signed byte, but the limits and the
  // invalid value still come from the set's items.
  EXPECT_EQ(LayoutOf("SNVT_undeclared"), "schar[-1..0]!-1");
  // A set of another scope, whose items its file cannot see: the limits of a byte.
  EXPECT_EQ(LayoutOf("UNVT_mode"), "enum[-128..127]!-1");
  // The record is the library type's own: the typedef's type has none.
  EXPECT_EQ(ValueInfoOf(FindSymbolOfClass(FindName("mode_t"), SYM_TYPEDEF)->type), nullptr);
}

TEST_F(OwnLibraryTest, TheSetsOfAUserScopeOverrideAndTheirMissingReferencesAre397) {
  ASSERT_TRUE(CompileFor(kUserDevice, "SNVT_level a;\nUCPT_lost b;\n")) << CapturedText();
  // The user scope has its own SNVT_level, unsigned from 0 to 100, which is found before the
  // standard one.
  EXPECT_EQ(LayoutOf("SNVT_level"), "uint[0..100]");
  EXPECT_EQ(LibraryType("UCPT_lost"), nullptr);
  // A configuration type that refers to a missing network-variable type cannot be converted. Error
  // 397 is given at its name, and no symbol is made for it.
  ExpectDiagnostics("3:397@2:1");
  EXPECT_NE(CapturedText().find("no network-variable type 99 in scope 0"), std::string::npos)
      << CapturedText();

  Restart();
  ASSERT_TRUE(CompileFor(kUserDevice, "UCPT_nowhere b;\n")) << CapturedText();
  ExpectDiagnostics("3:397@1:1");
}

TEST_F(OwnLibraryTest, FloatAndS32NeedTheirTypedefs) {
  // The header declares neither float_type nor s32_type. The installation is built anew for the
  // second half so that the error for each typedef is seen in a fresh session.
  UseInstallation("typedef int unrelated_t;\n");
  ASSERT_TRUE(CompileFor(nullptr, "SNVT_real r;\n")) << CapturedText();
  ExpectDiagnostics("3:391@1:1");
  UseInstallation("typedef int unrelated_t;\n");
  ASSERT_TRUE(CompileFor(nullptr, "SNVT_wide w;\n")) << CapturedText();
  // Each conversion has a number of its own: 391 for the float type and 392 for the 32-bit one.
  ExpectDiagnostics("3:392@1:1");
}

TEST_F(OwnLibraryTest, AMalformedFileIsMessage388NamingItAndTheRestStillOpens) {
  ASSERT_TRUE(CompileFor(kBrokenDevice, "")) << CapturedText();
  // The libraries are opened apart from any source line, so the message has the position 0:0.
  ExpectDiagnostics("3:388@0:0");
  std::string text = CapturedText();
  EXPECT_NE(text.find("broken.types cannot be read (type-catalogue result 5)"), std::string::npos)
      << text;
  EXPECT_NE(text.find("breaks the type-library format"), std::string::npos) << text;
  // One unreadable file closes only its own slot. The standard types in the same row must stay
  // usable.
  EXPECT_NE(gState.typelib.files[1][0], 0u) << "the standard types are open";
  EXPECT_EQ(gState.typelib.files[1][2], 0u);
}

TEST_F(OwnLibraryTest, ACataloguePathLongerThanItsBufferIs388AndNothingIsWrittenPastIt) {
  ASSERT_TRUE(CompileFor(kLongPathDevice, "")) << CapturedText();
  ExpectDiagnostics("3:388@0:0");
  // The path did not fit its buffer, so the message names only the folder, directly followed by
  // the reason.
  EXPECT_NE(CapturedText().find(folder_.Path("root/Types/") + " cannot be read (type-catalogue "
                                                              "result 7)"),
            std::string::npos)
      << CapturedText();
  // The file with the long path has no handle, while the standard file of the same kind is open.
  EXPECT_EQ(gState.typelib.files[1][4], 0u);
  EXPECT_NE(gState.typelib.files[1][0], 0u);
}

TEST_F(OwnLibraryTest, AStringLongerThanTheBufferIsPassedOverAndAcceptedByIndex) {
  ASSERT_TRUE(CompileFor(kUserDevice, "")) << CapturedText();
  uint8_t scope = 0;
  uint32_t index = 0;
  // String 1 has 65000 characters and does not fit the reading buffer. The search has to step over
  // it and go on to string 2.
  ASSERT_TRUE(LookupLanguageString("Pump", 4, nullptr, &scope, &index));
  EXPECT_EQ(scope, 3);
  EXPECT_EQ(index, 2u);
  // Asked for by its index, the long string is known to exist and is accepted without a message,
  // even though it cannot be read whole.
  EXPECT_TRUE(CheckLanguageString(3, 1, nullptr, nullptr));
  ExpectDiagnostics("");
}

TEST_F(OwnLibraryTest, AKindWithoutFilesInEveryScopeOpensNothingAndSaysNothing) {
  ASSERT_TRUE(CompileFor(nullptr, "")) << CapturedText();
  // A kind with no file at all is not an error while the libraries are opened. Messages come only
  // when the model asks for a string.
  ExpectDiagnostics("");
  for (uint32_t file : gState.typelib.files[0])
    EXPECT_EQ(file, 0u);
  uint8_t scope = 0;
  uint32_t index = 0;
  EXPECT_FALSE(LookupLanguageString("Sensor", 6, nullptr, &scope, &index));
  EXPECT_TRUE(CheckLanguageString(0, 1, nullptr, nullptr));
  // The search by text fails with error 480, but the check by index only warns with 504, because
  // there is no string file to check against.
  ExpectDiagnostics("2:480@1:1 1:504@1:1");
}

TEST_F(OwnLibraryTest, AMissingCatalogueIs390AndTheModelIsNotRead) {
  // The session has already started by now, so the test also shows that the catalogue is opened
  // during the compile and not when the session starts.
  std::filesystem::remove(folder_.Path("root/Types/catalog.tcat"));
  ASSERT_TRUE(CompileFor(nullptr, "int a;\n")) << CapturedText();
  ExpectDiagnostics("3:390@0:0");
  EXPECT_NE(CapturedText().find("The resource catalogue in " + folder_.Path("root/Types/")),
            std::string::npos)
      << CapturedText();
  // The variable was never declared, which shows that the compile ended before it read the model's
  // text.
  EXPECT_EQ(FindSymbolOfClass(FindName("a"), SYM_VARIABLE), nullptr);
}

// A row gives a device, a profile name, the expected result and the expected messages. The result
// is 0 or the number of the message that ends the lookup.
struct ProfileCase {
  const char* name;
  const char* programId;
  const char* profile;
  int result;
  const char* diagnostics;
};
void PrintTo(const ProfileCase& c, std::ostream* out) {
  *out << c.name;
}

// Each row runs on a newly built installation with the generated profile file.
class ProfileLookupTest : public OwnLibraryTest,
                          public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(ProfileLookupTest, GivesItsResultAndWarnings) {
  const ProfileCase& c = GetParam();
  ASSERT_TRUE(CompileFor(c.programId, "")) << CapturedText();
  int result = -1;
  FbSpecNode* spec = BlockOf(c.profile, &result);
  EXPECT_EQ(result, c.result);
  // Members collected before an error must not stay on the block, or later code would take a
  // partial profile for a whole one.
  if (result) {
    EXPECT_EQ(spec->profileNvMembers, nullptr) << "a failed lookup leaves no members";
  }
  // The position differs from the one the lookup uses. In the expected messages 9:2 therefore
  // marks what this report gave, and 1:1 what the lookup itself said.
  const SourcePosition at{1, 2, 9};
  ReportProfileLookupResult(result, &at);
  ExpectDiagnostics(c.diagnostics);
}

// SFPT_big has exactly the permitted 510 network-variable members. UFPT_big adds one more to its
// base and fails with 469. UFPT_orphan appears twice: its own device finds it but not its base,
// which is 483, while a device without that scope does not find it at all, which is 431.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileLookupTest,
    ::testing::Values(
        ProfileCase{"Found", nullptr, "SFPT_base", 0, ""},
        ProfileCase{"MemberNumbersOutOfOrder", nullptr, "SFPT_misnumbered", 0, "1:486@1:1"},
        ProfileCase{"TheMostMembers", nullptr, "SFPT_big", 0, ""},
        ProfileCase{"OneMemberMoreWithItsBase", kUserDevice, "UFPT_big", 469, "2:469@9:2"},
        ProfileCase{"NoBaseProfile", kUserDevice, "UFPT_orphan", 483, "2:483@9:2"},
        ProfileCase{"ObsoleteBase", kUserDevice, "UFPT_old_base", 0, "1:484@1:1"},
        ProfileCase{"AMemberNameTooLongToRead", kUserDevice, "UFPT_long", 388, "3:388@9:2"},
        ProfileCase{"UserProfileOfAnotherDevice", nullptr, "UFPT_orphan", 431, "2:431@9:2"}),
    [](const ::testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

TEST_F(OwnLibraryTest, AProfileMemberKeepsItsRequirementsArrayAndDefault) {
  ASSERT_TRUE(CompileFor(nullptr, "")) << CapturedText();
  int result = -1;
  FbSpecNode* spec = BlockOf("SFPT_base", &result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(ProfileFields(spec), "scope 0 key 5 base 0 principal 1#1 user 0");
  // The second member is optional, so its flags are 0, and its attribute bits print as 192.
  EXPECT_EQ(NvMembers(spec), "nvoOut#1 0:0 f1 a0 nviIn#2 0:1 f0 a192");
  // const (0x08) and reset-required (0x100) with the mandatory bit.
  EXPECT_EQ(CpMembers(spec), "nciLevel#1 0:1 f265 >1 [1,4] =16");
}

TEST_F(OwnLibraryTest, EachBlockOfAProfileGetsItsMembersAndAFileOpenedAgainIsReadAgain) {
  ASSERT_TRUE(CompileFor(nullptr, "")) << CapturedText();
  int result = -1;
  // Two blocks take the same profile from files that stay open, so the second lookup must not be
  // affected by what the first one read.
  FbSpecNode* first = BlockOf("SFPT_base", &result);
  ASSERT_EQ(result, 0);
  FbSpecNode* second = BlockOf("SFPT_base", &result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(NvMembers(second), "nvoOut#1 0:0 f1 a0 nviIn#2 0:1 f0 a192");
  EXPECT_EQ(CpMembers(second), "nciLevel#1 0:1 f265 >1 [1,4] =16");
  EXPECT_NE(second->profileCpMembers, first->profileCpMembers) << "members of its own";
  // The files are read again when they are opened again: a changed member is seen.
  std::string path = folder_.Path("root/Types/standard.profiles");
  std::string text;
  // The replacement below throws if the searched text is missing, so the file must have been read
  // in full.
  ASSERT_TRUE(plat::ReadFileText(path, text));
  // The 23 characters replaced are the whole searched text. The member changes both its name and
  // its mandatory bit.
  text.replace(text.find("cp 1 nciLevel mandatory"), 23, "cp 1 nciRange optional");
  // The temporary stream closes with this statement, so the new text is on disk before the
  // libraries are opened again.
  std::ofstream(path, std::ios::trunc) << text;
  OpenTypeLibraries();
  FbSpecNode* third = BlockOf("SFPT_base", &result);
  ASSERT_EQ(result, 0);
  // The flags drop from 265 to 264 because only the mandatory bit has gone. The array bounds and
  // the default stay the same.
  EXPECT_EQ(CpMembers(third), "nciRange#1 0:1 f264 >1 [1,4] =16");
}

} // namespace
} // namespace modcomp_test
