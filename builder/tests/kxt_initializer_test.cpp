// The initializer text of an element with signed bytes written as the numbers they hold, as
// the code generator asks for it.
#include <gtest/gtest.h>

#include <string>

#include "builder/model/kxt.h"
#include "builder/tests/test_support.h"

namespace {

CKxt::TypeElement Element(int kind, bool isSigned, int arraySize = 0) {
  CKxt::TypeElement e;
  e.name.Set("*");
  e.kind.Set(static_cast<CKxt::TKxType>(kind));
  e.offset.Set(0);
  e.size.Set(0);
  e.isSigned.Set(isSigned);
  e.arraySize.Set(arraySize);
  e.typeName.Set("*");
  return e;
}

// The count argument of 0 asks for no property array around the element. GetInitializerText moves
// position on by the entries it uses, so the check afterwards proves that the element took every
// value, no more and no fewer.
std::string Text(const CKxt::TypeElement& element, std::initializer_list<const char*> values,
                 bool signedValues) {
  builder_test::RecordingConsole console;
  CKxt kxt(&console);
  StringList entries;
  for (const char* value : values)
    entries.AddTail(value);
  int position = 0;
  std::string out;
  kxt.GetInitializerText(element, 0, entries, position, out, signedValues);
  EXPECT_EQ(position, static_cast<int>(values.size()));
  return out;
}

// Just a signed one-byte element with a value from 128 up is rewritten, by taking off 256: 255u
// becomes -1 and 128u becomes -128. A value below that, such as 127u, keeps its text and suffix,
// and so does a character literal.
TEST(KxtInitializers, GiveASignedByteTheNumberItHoldsWhenAsked) {
  const struct {
    int kind;
    bool isSigned;
    int arraySize;
    std::initializer_list<const char*> values;
    const char* asBytes;
    const char* asNumbers;
  } cases[] = {
      {CKxt::kxChar, true, 0, {"255u"}, "255u", "-1"},
      {CKxt::kxInt, true, 3, {"128u", "127u", "0"}, "{128u, 127u, 0}", "{-128, 127u, 0}"},
      {CKxt::kxChar, true, 0, {"'A'"}, "'A'", "'A'"},
      {CKxt::kxChar, false, 0, {"255u"}, "255u", "255u"},
      // The bytes of a longer value keep their form: the host holds them as bytes.
      {CKxt::kxLong, true, 0, {"255u", "254u"}, "{255u, 254u}", "{255u, 254u}"},
  };
  for (const auto& c : cases) {
    CKxt::TypeElement element = Element(c.kind, c.isSigned, c.arraySize);
    EXPECT_EQ(Text(element, c.values, false), c.asBytes);
    EXPECT_EQ(Text(element, c.values, true), c.asNumbers);
  }

  CKxt::TypeElement structure = Element(CKxt::kxStruct, false);
  // The request for signed values reaches into the members, where each goes by its own sign: 200 -
  // 256 = -56 for a, while the unsigned b stays 200u.
  structure.size.Set(2);
  CKxt::TypeElement a = Element(CKxt::kxChar, true), b = Element(CKxt::kxChar, false);
  a.name.Set("a");
  b.name.Set("b");
  structure.members.AddTail(a);
  structure.members.AddTail(b);
  EXPECT_EQ(Text(structure, {"200u", "200u"}, true), "{-56, 200u}") << "members too";
}

} // namespace
