// The type headers: the typedef of each type the device uses, the types it is built from
// first, bit fields as bytes with access macros, host names, and the errors of broken types.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "builder/tests/codegen_support.h"
#include "platform/strings.h"

namespace {

using codegen_test::Device;

/// A variable of each type, in this order.
std::string Variables(std::initializer_list<const char*> types) {
  // The numbers run from 0 but the keys from 1: Variables({"T"}) gives one line for NV 0, named
  // nv0, of type T, with key:1. Each line ends with a line feed because the tests append TYPE and
  // CP records directly to this text.
  std::string text;
  int i = 0;
  for (const char* type : types) {
    text += "NV " + std::to_string(i) + " nv" + std::to_string(i) + " " + type +
            " 0 0 0 0 0 0 0 0 0 changeable:0 cp:0 \"\" key:" + std::to_string(i + 1) +
            " inheriting:0 auth-cfg:0 prio-cfg:0 svc-cfg:0 max-rate:0 mean-rate:0\n";
    ++i;
  }
  return text;
}

// After the name of a member come its kind, bit offset, bit width, sign flag, array size and type
// name. Kind 3 is a bit field and kind 6 a structure, whose third number counts its members, here
// 3. A backslash continues the record, so the last member has none.
constexpr const char* kMyStruct = "TYPE MyStruct 6 0 3 0 0 * \\\n"
                                  "a 3 0 1 0 0 * \\\n"
                                  "b 3 1 3 0 0 * \\\n"
                                  "c 0 0 0 0 0 *\n";

// Offsets count from the most significant bit, so the shift is 8 - offset - width and the mask is
// that many ones moved up by the shift. Field a (offset 0, width 1) gives shift 7 and mask 0x80; b
// (offset 1, width 3) gives shift 4 and mask 0x70.
TEST(TypeHeaders, PackBitFieldsIntoBytesWithAccessMacros) {
  Device d(2);
  d.Read(Variables({"MyStruct"}) + kMyStruct);
  ASSERT_TRUE(d.generator->WriteNvTypes(d.generator->typeHeader));
  EXPECT_EQ(Device::Text(d.generator->typeHeader),
            "\n"
            "/* \n"
            " *  Type: MyStruct\n"
            " */\n"
            "typedef VYN_STRUCT_BEGIN(MyStruct)\n"
            "{\n"
            "    VynByte  Flags_1;   /* Use bit field macros, defined below */\n"
            "    kxuChar c;\n"
            "} VYN_STRUCT_END(MyStruct);\n"
            "\n"
            "/*\n"
            " *  Macros to access the a bit field contained in Flags_1\n"
            " */\n"
            "#define VYN_A_MASK  0x80\n"
            "#define VYN_A_SHIFT 7\n"
            "#define VYN_A_FIELD Flags_1\n"
            "\n"
            "/*\n"
            " *  Macros to access the b bit field contained in Flags_1\n"
            " */\n"
            "#define VYN_B_MASK  0x70\n"
            "#define VYN_B_SHIFT 4\n"
            "#define VYN_B_FIELD Flags_1\n"
            "\n")
      << "verbose comments off: the header starts with the first definition, whose "
         "template opens with a line end";
  EXPECT_EQ(d.console.Take().back().second, "Created type definition MyStruct");
}

TEST(TypeHeaders, OpenAByteForAFieldThatCannotShareTheCurrentOne) {
  // The count goes into the TYPE record and includes the unnamed member of width 0, which is why
  // the second row says 3 for two named fields. In that row b at offset 2 would still fit behind
  // a, so only the mark moves it to a new byte. In the last row b covers bits 1 to 7 and fills the
  // byte exactly, which still counts as sharing.
  const struct {
    int count;
    const char* members;
    const char* bytes;
  } cases[] = {
      // A field at an offset before the current position, one of width 0 (the compiler's
      // mark), and one after a member that is no bit field each open a byte.
      {2, "a 3 0 3 0 0 * \\\nb 3 0 1 0 0 *", "a:Flags_1 b:Flags_2"},
      {3, "a 3 0 1 0 0 * \\\n* 3 0 0 0 0 * \\\nb 3 2 2 0 0 *", "a:Flags_1 b:Flags_2"},
      {3, "a 3 0 1 0 0 * \\\nc 0 0 0 0 0 * \\\nb 3 3 1 0 0 *", "a:Flags_1 b:Flags_2"},
      {2, "a 3 0 1 0 0 * \\\nb 3 1 7 0 0 *", "a:Flags_1 b:Flags_1"},
  };
  for (const auto& c : cases) {
    Device d(2);
    d.Read(Variables({"T"}) + "TYPE T 6 0 " + std::to_string(c.count) + " 0 0 * \\\n" + c.members +
           "\n");
    ASSERT_TRUE(d.generator->WriteNvTypes(d.generator->typeHeader)) << c.members;
    std::string text = Device::Text(d.generator->typeHeader);
    std::string fields;
    // The macros carry the member's name in upper case. Both names have one letter, so the length
    // of the A prefix also fits B; a longer member name would need its own length.
    for (const char* field : {"A", "B"}) {
      size_t at = text.find(std::string("#define VYN_") + field + "_FIELD ");
      ASSERT_NE(at, std::string::npos) << text;
      size_t value = at + std::strlen("#define VYN_A_FIELD ");
      if (!fields.empty())
        fields += " ";
      // The value runs from the end of the prefix to the line end, so "#define VYN_B_FIELD
      // Flags_2" becomes "b:Flags_2" for the comparison with the row.
      fields += plat::ToLower(field) + ":" + text.substr(value, text.find('\n', value) - value);
    }
    EXPECT_EQ(fields, c.bytes) << c.members;
  }
}

TEST(TypeHeaders, DefineEachTypeOnceAfterTheTypesItIsBuiltFrom) {
  Device d(2);
  // Outer's count of 2 covers first and nested only; deep belongs to nested, which has its own
  // count of 1. Outer is used by two variables and Inner by a variable's type and a property, so
  // both could be defined twice if the generator kept no account.
  d.Read(Variables({"Outer", "$unsigned_long", "Outer", "Alias"}) +
         "TYPE Outer 6 0 2 0 0 * \\\n"
         "first 7 0 0 0 0 Inner \\\n"
         "nested 6 0 1 0 2 * \\\n"
         "deep 7 0 0 0 0 Deep\n"
         "TYPE Inner 2 0 0 1 0 * scope:0 type-idx:4 ref-snvt-idx:0\n"
         "TYPE Deep 4 0 2 0 0 * \\\nx 0 0 0 1 0 * \\\ny 1 0 0 0 0 *\n"
         "TYPE Alias 7 0 0 0 0 Base\n"
         "TYPE Base 0 0 0 0 0 *\n"
         "CP 0 c_0 Inner 0 0 \"\" key:9 inheriting:0\n"
         "CP 1 d_1 OnlyCp 0 0 \"\" key:10 inheriting:0\n"
         "TYPE OnlyCp 1 0 0 0 0 *\n");
  ASSERT_TRUE(d.generator->WriteNvTypes(d.generator->typeHeader));
  ASSERT_TRUE(d.generator->WriteCpTypes(d.generator->propertyHeader));
  std::string types;
  // Each entry of the header is taken to hold one definition with a "Type: " line, and 6 is the
  // length of that mark. This relies on verbose comments being off, since the packing comment
  // would otherwise be an entry of its own.
  for (const std::string& line : d.generator->typeHeader)
    types += line.substr(line.find("Type: ") + 6,
                         line.find('\n', line.find("Type: ")) - line.find("Type: ") - 6) +
             " ";
  // A type comes after everything it refers to: Outer pulls in Inner through first and Deep
  // through the nested structure, and Alias pulls in Base. The built-in $unsigned_long and the
  // second Outer add nothing.
  EXPECT_EQ(types, "Inner Deep Outer Base Alias ");
  // The nested structure is written in place rather than as a typedef, and its array size of 2
  // follows the closing macro.
  EXPECT_NE(Device::Text(d.generator->typeHeader)
                .find("typedef VYN_STRUCT_BEGIN(Outer)\n"
                      "{\n"
                      "    Inner first;\n"
                      "    VYN_STRUCT_NESTED_BEGIN(nested)\n"
                      "    {\n"
                      "        Deep deep;\n"
                      "    } VYN_STRUCT_NESTED_END(nested)[2];\n"
                      "} VYN_STRUCT_END(Outer);"),
            std::string::npos)
      << Device::Text(d.generator->typeHeader);
  EXPECT_NE(Device::Text(d.generator->typeHeader).find("typedef Base Alias;"), std::string::npos);
  EXPECT_EQ(Device::Text(d.generator->propertyHeader),
            "\n/* \n *  Type: OnlyCp\n */\ntypedef kxuInt OnlyCp;\n")
      << "a type the variables use already is not defined again";
}

// A built-in name the table does not know, and a name without the dollar sign, come back
// unchanged.
TEST(TypeHeaders, NameTheHostTypesOfTheBuiltInsAndOfEveryScalarKind) {
  EXPECT_EQ(AnsiC::GetHostTypeName("$unsigned_long"), "kxuLong");
  EXPECT_EQ(AnsiC::GetHostTypeName("$double"), "kxDouble");
  EXPECT_EQ(AnsiC::GetHostTypeName("$other"), "$other");
  EXPECT_EQ(AnsiC::GetHostTypeName("SNVT_temp"), "SNVT_temp");

  Device d(2);
  // The sign flag picks between the two forms of a kind: kind 8 is kxuQuad with 0 and kxsQuad with
  // 1. Member h gets kxFloat through its type name $float, while g gets it from kind 10. The 4 in
  // the last record becomes the array size of i.
  d.Read(Variables({"K"}) +
         "TYPE K 6 0 9 0 0 * \\\n"
         "a 0 0 0 1 0 * \\\nb 1 0 0 0 0 * \\\nc 2 0 0 1 0 * \\\nd 8 0 0 0 0 * \\\n"
         "e 8 0 0 1 0 * \\\nf 9 0 0 0 0 * \\\ng 10 0 0 0 0 * \\\nh 7 0 0 0 0 $float \\\n"
         "i 1 0 0 1 4 *\n");
  ASSERT_TRUE(d.generator->WriteNvTypes(d.generator->typeHeader));
  EXPECT_NE(Device::Text(d.generator->typeHeader)
                .find("    kxsChar a;\n    kxuInt b;\n    kxsLong c;\n    kxuQuad d;\n"
                      "    kxsQuad e;\n    kxDouble f;\n    kxFloat g;\n    kxFloat h;\n"
                      "    kxsInt i[4];\n"),
            std::string::npos)
      << Device::Text(d.generator->typeHeader);
}

TEST(TypeHeaders, ReportTypesThatCannotBeDefined) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "Error: The type Missing is referenced but not defined. [WZF#31]"},
      {"TYPE Missing 6 0 1 0 0 * \\\nx 7 0 0 0 0 Nowhere\n",
       "Error: The type Nowhere is referenced but not defined. [WZF#31]"},
      {"TYPE Missing 6 0 1 0 0 * \\\nv 5 0 0 0 0 *\n",
       "Error: Type Missing cannot be defined: its element v, of kind 5, has no form in C "
       "[WZF#41]"},
      {"TYPE Missing 6 0 1 0 0 * \\\nw 3 6 3 0 0 *\n",
       "Error: Type Missing cannot be defined: its element w, of kind 3, has no form in C "
       "[WZF#41]"},
  };
  // The message names the type that is really absent, so a missing member type is reported as
  // Nowhere and not as Missing. The last row is a bit field at offset 6 with width 3, which would
  // end at bit 9 and cannot lie in one byte.
  for (const auto& c : cases) {
    Device d(2);
    d.Read(Variables({"Missing"}) + c.text);
    const bool written = d.generator->WriteNvTypes(d.generator->typeHeader);
    EXPECT_EQ(written, c.message == nullptr) << c.text;
    if (c.message) {
      EXPECT_EQ(d.console.TakeProblems(), std::vector<std::string>{c.message}) << c.text;
    }
  }

  // A record of two top elements, and one without any, as a model read otherwise holds them.
  Device d(2);
  d.Read(Variables({"T"}));
  // A record stands for one type and so needs exactly one top element. Two elements are reported
  // as 1 more than expected, and an empty list as element #0 missing.
  CKxt::TypeRecord two;
  two.name.Set("T");
  two.elements.AddTail(CKxt::TypeElement());
  two.elements.AddTail(CKxt::TypeElement());
  EXPECT_FALSE(d.generator->WriteTypedef(two, d.generator->typeHeader));
  CKxt::TypeRecord none;
  none.name.Set("U");
  EXPECT_FALSE(d.generator->WriteTypedef(none, d.generator->typeHeader));
  EXPECT_EQ(d.console.TakeProblems(),
            (std::vector<std::string>{
                "Error: Type T cannot be defined: the type information in the .KXT file lists 1 "
                "more elements than expected [WZF#42]",
                "Error: Type U is defined, but element #0 is missing [WZF#32]"}));
  // A refused record must leave nothing behind in the header, not even the start of a definition.
  EXPECT_TRUE(d.generator->typeHeader.IsEmpty());
}

TEST(TypeHeaders, BeginWithThePackingCommentWhenCommentsAreVerbose) {
  Device d(2);
  d.Read(Variables({"$unsigned_char"}));
  d.preferences.SetUseVerboseComments(true);
  ASSERT_TRUE(d.generator->WriteNvTypes(d.generator->typeHeader));
  ASSERT_EQ(d.generator->typeHeader.GetCount(), 1) << "a built-in type needs no definition";
  // Searching backwards from position 0 can only match at the start, so the result 0 means that
  // the entry begins with this text.
  EXPECT_EQ(d.generator->typeHeader.GetAt(0).rfind("/*\n * The type definitions below", 0), 0u);
}

} // namespace
