// The code generator base and registry: program IDs, communication parameters and buffer
// sizes, the lookups of the registry, the builds of the three libraries, and the sources of
// what a generation takes from outside its inputs.
#include "builder/codegen/code_generator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builder/codegen/ansi_c.h"
#include "builder/codegen/generation_sources.h"
#include "builder/model/xif_file.h"
#include "builder/project/kaw_exception.h"

namespace {

/// The generator with an interface model of the program-ID text.
class ProgramIds : public ::testing::Test {
protected:
  // Attaches the generator to a fresh context on each call, so every text is read through the same
  // path a generation uses. The bytes are widened to int, so the tests compare plain numbers.
  std::vector<int> Bytes(const char* text) {
    xif.programId.Set(text);
    GenerationContext context;
    context.interfaceModel = &xif;
    generator.Attach(&context);
    uint8_t bytes[8] = {};
    generator.GetProgramId(bytes);
    return std::vector<int>(bytes, bytes + 8);
  }
  CXifFile xif;
  AnsiC generator{AnsiCBuild{"Tarvo", true}};
};

TEST_F(ProgramIds, AreEightHexadecimalNumbersBetweenHyphensColonsOrPoints) {
  // The last two texts show how lenient the parsing is. "zz" yields no number and is passed over,
  // which leaves eight. "18F" keeps its low byte 0x8F, and the single digits 5, 0 and A become
  // 0x05, 0x00 and 0x0A.
  const std::vector<int> expected = {0x8F, 0xFF, 0xFF, 0x05, 0x00, 0x0A, 0x04, 0x01};
  for (const char* text :
       {"8F:FF:FF:05:00:0A:04:01", "8F-FF-FF-05-00-0A-04-01", "8F.FF.FF.05.00.0A.04.01",
        "8F:FF:zz:FF:05:00:0A:04:01", "18F:FF:FF:5:0:A:4:1"})
    EXPECT_EQ(Bytes(text), expected) << text;
}

TEST_F(ProgramIds, OtherThanEightNumbersAreRefusedNamingTheText) {
  for (const char* text : {"8F:FF:FF:05:00:0A:04", "8F:FF:FF:05:00:0A:04:01:02", ""}) {
    try {
      Bytes(text);
      // Reached when nothing was thrown; without this line a text that is wrongly accepted would
      // pass unnoticed.
      ADD_FAILURE() << text << " was taken";
    } catch (const CKawException& e) {
      EXPECT_EQ(e.GetCode(), kawProgramId);
      EXPECT_EQ(e.GetText(), "The " + std::string(text) +
                                 " program ID appears to be malformed and can not be used to "
                                 "produce the application initialization data. [BVK#36]");
    }
  }
  // An interface model whose program ID was never set, as opposed to one set to a bad text.
  CXifFile unset;
  GenerationContext context;
  context.interfaceModel = &unset;
  generator.Attach(&context);
  uint8_t bytes[8];
  EXPECT_THROW(generator.GetProgramId(bytes), CKawException) << "an unset text is an error too";
}

TEST(CodeGenerator, HandsOutSixteenParameterBytesOrNone) {
  AnsiC generator(AnsiCBuild{"Tarvo", true});
  // 15 and 17 lie on either side of the one accepted count, and 0 is a list that holds nothing.
  for (int count : {15, 17, 0}) {
    ByteList list;
    for (int i = 0; i < count; ++i)
      list.AddTail(static_cast<uint8_t>(i));
    generator.SetCommParameters(list);
    uint8_t out[16];
    // 0xEE lies outside the values 0 to 16 that the lists hold, so a byte copied before the count
    // is checked would show.
    std::memset(out, 0xEE, sizeof out);
    try {
      generator.GetCommParameters(out);
      ADD_FAILURE() << count << " bytes were taken";
    } catch (const CKawException& e) {
      EXPECT_EQ(e.GetCode(), kawCommParameters);
      EXPECT_NE(e.GetText().find("Malformed communication parameter data"), std::string::npos);
    }
    EXPECT_EQ(out[0], 0xEE) << "nothing is written";
  }
  ByteList sixteen;
  // The bytes run from 0xA0 to 0xAF, so the first and the last together show that the order is
  // kept.
  for (int i = 0; i < 16; ++i)
    sixteen.AddTail(static_cast<uint8_t>(0xA0 + i));
  generator.SetCommParameters(sixteen);
  // The copy is made after the parameters were set, so the refusal below shows that copying a
  // generator does not carry them over.
  AnsiC copy(generator);
  uint8_t out[16];
  generator.GetCommParameters(out);
  EXPECT_EQ(out[0], 0xA0);
  EXPECT_EQ(out[15], 0xAF);
  EXPECT_THROW(copy.GetCommParameters(out), CKawException) << "a copy's list starts empty";
}

TEST(CodeGenerator, DecodesEachBufferSizeCodeAndRefusesOthers) {
  // The index is the code. Codes 0 and 1 stand apart with 255 and 0; from code 2 on the sizes rise
  // steadily.
  const int sizes[16] = {255, 0, 20, 21, 22, 24, 26, 30, 34, 42, 50, 66, 82, 114, 146, 210};
  for (int code = 0; code < 16; ++code)
    EXPECT_EQ(CCodeGenerator::DecodeBufferSize(code), sizes[code]) << code;
  // Encoding must undo decoding from code 2 upwards: code 5 decodes to 24, and 24 encodes to 5
  // again. Codes 0 and 1 are not part of this round trip.
  for (int code = 2; code < 16; ++code)
    EXPECT_EQ(CXifFile::EncodeBufferSize(CCodeGenerator::DecodeBufferSize(code)), code);
  EXPECT_THROW(CCodeGenerator::DecodeBufferSize(16), CKawException);
  EXPECT_THROW(CCodeGenerator::DecodeBufferSize(-1), CKawException);
}

TEST(CodeGenerators, HoldTheAnsiCGeneratorFoundByNameInAnyCase) {
  CCodeGenerators registry;
  ASSERT_EQ(registry.GetCount(), 1);
  CCodeGenerator* generator = registry.GetAt(0);
  ASSERT_NE(generator, nullptr);
  EXPECT_STREQ(generator->GetName(), "ANSI C");
  // The whole name has to match, whatever its case: "C" is merely the end of "ANSI C" and finds
  // nothing. A null name and an index outside the registry give null instead of failing.
  EXPECT_EQ(registry.Find("ansi c"), generator);
  EXPECT_EQ(registry.Find("ANSI C"), generator);
  EXPECT_EQ(registry.Find("C"), nullptr);
  EXPECT_EQ(registry.Find(nullptr), nullptr);
  EXPECT_EQ(registry.GetAt(1), nullptr);
  EXPECT_EQ(registry.GetAt(-1), nullptr);
}

TEST(AnsiCBuilds, FollowTheBuildingLibrary) {
  // Folder, "lib" prefix, extension and letter case do not affect the match. A library name that
  // is not recognised falls back to the Tarvo build and reports known as false.
  const struct {
    const char* library;
    bool known;
    const char* prefix;
    bool tarvo;
  } cases[] = {
      {"gen_tarvo", true, "Tarvo", true},
      {"gen_brevik", true, "Brevik", false},
      {"GEN_QUENDEL", true, "", false},
      {"/opt/nexora/lib/libgen_brevik.so", true, "Brevik", false},
      {"gen_brevik.dll", true, "Brevik", false},
      {"codegen_tests", false, "Tarvo", true},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected value, so the test fails if OfLibrary leaves the flag
    // unwritten.
    bool known = !c.known;
    AnsiCBuild build = AnsiCBuild::OfLibrary(c.library, &known);
    EXPECT_EQ(known, c.known) << c.library;
    EXPECT_EQ(build.devicePrefix, c.prefix) << c.library;
    EXPECT_EQ(build.tarvo, c.tarvo) << c.library;
  }
  AnsiC quendel(AnsiCBuild::OfLibrary("gen_quendel"));
  EXPECT_EQ(quendel.GetDeviceHeaderName(), "Dev.h");
  EXPECT_EQ(quendel.GetDeviceSourceName(), "Dev.c");
  EXPECT_EQ(quendel.GetApiHeaderName(), "Api.h");
}

TEST(BitfieldPrefixes, AreTheNamesWithoutTheirStandardPrefixAndUniqueInAGeneration) {
  CBitfieldPrefixes prefixes;
  // The standard prefixes go in either case, while "a_" is not one of them and loses just its
  // underscore. Dots are dropped too, and the rest is put in capitals.
  EXPECT_EQ(prefixes.Make("VYN_flag"), "FLAG");
  EXPECT_EQ(prefixes.Make("SNVT_x.y"), "XY");
  EXPECT_EQ(prefixes.Make("ucpt_rate"), "RATE");
  EXPECT_EQ(prefixes.Make("a_b"), "AB");
  EXPECT_EQ(prefixes.Make("a"), "A");
  // Names are compared after conversion, so "a" and "A" collide. The first use goes without a
  // number; repeats take 0, 1 and 2 from one running counter, which "flag" joins because
  // "VYN_flag" already took FLAG. Reset forgets both the names and the counter.
  EXPECT_EQ(prefixes.Make("a"), "A_0");
  EXPECT_EQ(prefixes.Make("A"), "A_1");
  EXPECT_EQ(prefixes.Make("flag"), "FLAG_2") << "the counter is shared by all names";
  prefixes.Reset();
  EXPECT_EQ(prefixes.Make("a"), "A");
  EXPECT_EQ(prefixes.Make("a"), "A_0");
}

TEST(SignatureSource, DrawsTheRunTimeLibrarysSequenceFromItsSeed) {
  CSignatureSource source;
  source.Seed(1);
  // These are the well-known first values of the Microsoft C run-time's rand for seed 1. For the
  // first, 1 * 214013 + 2531011 = 2745024, and shifted right by 16 bits that is 41.
  const std::vector<unsigned> expected = {41, 18467, 6334, 26500, 19169};
  std::vector<unsigned> drawn;
  for (size_t i = 0; i < expected.size(); ++i)
    drawn.push_back(source.Next());
  EXPECT_EQ(drawn, expected);
  // 0x7FFF is the largest value of 15 bits, the upper end of that sequence's range.
  for (int i = 0; i < 1000; ++i)
    EXPECT_LE(source.Next(), 0x7FFFu);
}

} // namespace
