// Typed attributes and the interface table's token parsers.
#include "builder/model/attribute.h"

#include <gtest/gtest.h>

#include <string>

#include "builder/model/kxt.h"
#include "builder/project/text_rules.h"

namespace {

// Get() throws while nothing has been set; Get(true) skips that check and gives a zero value
// instead: 0, an empty text, or serviceAcknowledged for the service type.
TEST(Attribute, RaisesWhenAnUnsetValueIsRead) {
  CAttribute<int> cell;
  EXPECT_FALSE(cell.IsSet(false));
  EXPECT_EQ(cell.Get(true), 0) << "unchecked, an unset value reads as 0";
  try {
    cell.Get();
    // Reached only if Get() returns normally; a throw goes to the handler, which checks both the
    // code and the text that ends with the same number.
    FAIL() << "no exception";
  } catch (const CKawException& e) {
    EXPECT_EQ(e.GetCode(), 4);
    EXPECT_EQ(e.GetText(), "An uninitialized property has been queried [BVK#4]");
  }
  CAttribute<std::string> text;
  EXPECT_EQ(text.Get(true), "");
  EXPECT_STREQ(text.c_str(), "");
  EXPECT_FALSE(text.HasText());
  EXPECT_THROW(text.Get(), CKawException);
  CAttribute<CKxt::TServiceType> service;
  EXPECT_EQ(service.Get(true), CKxt::serviceAcknowledged);
}

// An attribute keeps a mark beside its value: IsSet(false) accepts a default, IsSet(true) asks for
// an explicit value. A value given to the constructor counts as a default, and a copy takes over
// both value and mark.
TEST(Attribute, TellsADefaultFromAnExplicitValue) {
  CAttribute<int> cell;
  cell.SetDefault(3);
  EXPECT_EQ(cell.Get(), 3);
  EXPECT_TRUE(cell.IsSet(false));
  EXPECT_FALSE(cell.IsSet(true));
  // Setting the same 3 changes only the mark, so IsSet(true) holds from here on.
  EXPECT_TRUE(cell.Set(3));
  EXPECT_TRUE(cell.IsSet(true));
  cell.SetDefault(4);
  EXPECT_TRUE(cell.IsSet(true)) << "a default after an explicit value keeps it explicit";
  EXPECT_EQ(cell.Get(), 4);

  CAttribute<unsigned> given(9u);
  EXPECT_TRUE(given.IsSet(false));
  EXPECT_FALSE(given.IsSet(true));
  CAttribute<unsigned> copy = given;
  EXPECT_EQ(copy.Get(), 9u);
  EXPECT_FALSE(copy.IsSet(true));
  copy = copy;
  EXPECT_EQ(copy.Get(), 9u);
}

// The comparison reads both sides checked, so an unset side throws rather than passing for an
// empty text.
TEST(Attribute, ComparesValuesReadChecked) {
  CAttribute<std::string> a, b;
  a.Set("Name");
  b.Set("name");
  EXPECT_TRUE(a != b) << "texts compare with their case";
  b.Set("Name");
  EXPECT_TRUE(a == b);
  CAttribute<std::string> unset;
  EXPECT_THROW((void)(a == unset), CKawException);
  EXPECT_TRUE(a.HasText());
  EXPECT_STREQ(a.c_str(), "Name");
}

// A token is either "key:number" or the bare number. The key must match whole and in its letter
// case: "nvcount:3" does not answer to "nv", nor "Index:3" to "index". In base 10 a 0x prefix is
// refused.
TEST(KxtTokens, ReadKeyedAndBareNumbers) {
  const struct {
    const char* token;
    const char* key;
    bool result;
    int value;
  } cases[] = {
      {"arraysize:12", "arraysize", true, 12},
      {"12", "arraysize", true, 12},
      {"arraysize:", "arraysize", false, -1},
      {"arraysize:x", "arraysize", false, -1},
      {"nvcount:3", "nv", false, -1},
      {"index:-4", "index", true, -4},
      {"0x10", "index", false, -1},
      {"Index:3", "index", false, -1},
  };
  for (const auto& c : cases) {
    // A refused token must leave the caller's variable alone, so the refused rows expect this -1
    // back.
    int value = -1;
    EXPECT_EQ(CKxt::GetIntToken(c.token, c.key, value, 10), c.result) << c.token;
    EXPECT_EQ(value, c.value) << c.token;
  }
  unsigned key = 0;
  // 4000000000 lies above the int limit of 2147483647 and fits only the unsigned parser.
  EXPECT_TRUE(CKxt::GetUnsignedToken("key:4000000000", "key", key, 10));
  EXPECT_EQ(key, 4000000000u);
  EXPECT_TRUE(CKxt::GetUnsignedToken("1F", "key", key, 16));
  EXPECT_EQ(key, 31u);
}

// Flag words are read in any letter case, and 0 counts as false, but 2, "on" and an empty token
// are refused. A text token loses its prefix only when the prefix is the key asked for, so
// "type:SNVT_temp" stays whole.
TEST(KxtTokens, ReadFlagsAndTexts) {
  const struct {
    const char* token;
    bool result;
    bool value;
  } flags[] = {{"readonly:YES", true, true}, {"readonly:0", true, false},
               {"readonly:2", false, true},  {"False", true, false},
               {"on", false, true},          {"", false, true}};
  for (const auto& c : flags) {
    // Starting from true shows both outcomes: an accepted false must be written, and a refused
    // token must leave true standing.
    bool value = true;
    EXPECT_EQ(CKxt::GetBoolToken(c.token, "readonly", value), c.result) << c.token;
    EXPECT_EQ(value, c.value) << c.token;
  }
  const struct {
    const char* token;
    const char* text;
  } texts[] = {{"name:nviTemp", "nviTemp"},
               {"nviTemp", "nviTemp"},
               {"", ""},
               {"type:SNVT_temp", "type:SNVT_temp"},
               {"name:", ""}};
  for (const auto& c : texts) {
    std::string text = "unchanged";
    EXPECT_TRUE(CKxt::GetTextToken(c.token, "name", text));
    EXPECT_EQ(text, c.text) << c.token;
  }
  int value = 0;
  EXPECT_FALSE(CKxt::ParseInt("0x1F", value, 10));
  EXPECT_FALSE(CKxt::ParseInt(nullptr, value, 10));
  EXPECT_TRUE(CKxt::ParseInt("0x1F", value, 16));
  EXPECT_EQ(value, 31);
}

TEST(KxtTokens, ReadsNumbersAsTheGeneralParseReadsThem) {
  // The compiler's plain forms are read directly; the table holds them at the edges of that
  // reading and the forms only the general parse reads.
  const char* const texts[] = {"0",
                               "7",
                               "-7",
                               "007",
                               "-0",
                               "123456789",
                               "999999999",
                               "1234567890",
                               "2147483647",
                               "2147483648",
                               "-2147483649",
                               "4294967295",
                               "4294967296",
                               "FF",
                               "ff",
                               "fFfFfFf",
                               "FFFFFFFF",
                               "100000000",
                               "0x1F",
                               "+5",
                               " 5",
                               "5 ",
                               "-",
                               "",
                               "1-",
                               "12345678901234567890123",
                               "-98765432109876543210",
                               "FFFFFFFFFFFFFFFFFFFF"};
  for (const char* text : texts) {
    // Both variables start alike, so after a refusal the comparison also covers what each parser
    // leaves in its output.
    int expectedInt = -99, readInt = -99;
    EXPECT_EQ(CKxt::ParseInt(text, readInt, 10), ParseInt32(text, 10, expectedInt)) << text;
    EXPECT_EQ(readInt, expectedInt) << text;
    // The base decides whether a text fits: "100000000" is an ordinary number in base 10, but in
    // base 16 it is 4294967296, one more than 32 bits hold.
    for (int base : {10, 16}) {
      unsigned expected = 99, read = 99;
      EXPECT_EQ(CKxt::ParseUnsigned(text, read, base), ParseUInt32(text, base, expected))
          << text << " in base " << base;
      EXPECT_EQ(read, expected) << text << " in base " << base;
    }
  }
}

} // namespace
