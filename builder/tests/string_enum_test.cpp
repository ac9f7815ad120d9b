// The string list: items, quotes, trimming, membership, positions, appending and numbers.
#include "builder/common/string_enum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The item is what the caller's variable holds after the call; a call that returns false leaves it
// empty.
struct Step {
  bool result;
  const char* item;
};

/// What successive GetNext calls give, and whether the list is exhausted after them.
struct ItemsCase {
  const char* list;
  const char* separators;
  std::vector<Step> steps;
  bool exhausted;
};

TEST(StringEnum, TakesItemsOffTheFront) {
  // Quotes shield separators, and a quoted empty item counts as an item while an unquoted one
  // gives false. An open quote runs to the end. The character after a closing quote is dropped
  // unseen, so "ab"cd leaves "d". In "a , b" the space ends the first item and the comma then ends
  // an empty one, with "b" still left.
  const ItemsCase cases[] = {
      {"a,b;c", ",;", {{true, "a"}, {true, "b"}, {true, "c"}, {false, ""}}, true},
      {"a,,b", ",;", {{true, "a"}, {false, ""}, {true, "b"}}, true},
      {"\"x,y\",z", ",;", {{true, "x,y"}, {true, "z"}}, true},
      {"\"\",z", ",;", {{true, ""}, {true, "z"}}, true},
      {"a,\"bc", ",;", {{true, "a"}, {true, "bc"}}, true},
      {"\"ab\"cd,e", ",;", {{true, "ab"}, {true, "d"}, {true, "e"}}, true},
      {"a, b", ", ", {{true, "a"}, {true, "b"}}, true},
      {"a , b", ", ", {{true, "a"}, {false, ""}}, false},
      {"a, b", ",;", {{true, "a"}, {true, " b"}}, true},
      {"a\t b", "\t", {{true, "a"}, {true, " b"}}, true}, // a tab does not turn trimming on
      {"  \"q r\"  ", " ", {{true, "q r"}, {false, ""}}, true},
      {"", ",;", {{false, ""}}, true},
  };
  for (const ItemsCase& c : cases) {
    CStringEnum list(c.list, c.separators);
    // A start value that no case expects shows that GetNext writes the item even when its first
    // call fails, as for the empty list.
    std::string item = "unchanged";
    for (size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(list.GetNext(item), c.steps[i].result) << c.list << " step " << i;
      EXPECT_EQ(item, c.steps[i].item) << c.list << " step " << i;
    }
    EXPECT_EQ(list.GetExhausted(), c.exhausted) << c.list;
  }
}

TEST(StringEnum, FindsMembersAndElementsWithoutConsumingTheList) {
  CStringEnum list("a,b,c", ",");
  std::string item;
  // A negative index gives the first item, and one past the end gives false and an empty text,
  // however large it is.
  const struct {
    int index;
    bool result;
    const char* item;
  } cases[] = {{0, true, "a"}, {1, true, "b"},  {2, true, "c"},
               {3, false, ""}, {-4, true, "a"}, {2147483647, false, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(list.GetElement(c.index, item), c.result) << c.index;
    EXPECT_EQ(item, c.item) << c.index;
  }
  EXPECT_TRUE(list.IsMember("b"));
  EXPECT_FALSE(list.IsMember("B"));
  // Membership compares single items, not parts of the list's text.
  EXPECT_FALSE(list.IsMember("a,b"));
  EXPECT_EQ(list.GetList(), "a,b,c");
}

TEST(StringEnum, AppendsAfterTheFirstSeparator) {
  CStringEnum list("a", ";,");
  // The flag says whether duplicates are allowed: with false a text already in the list is
  // skipped, with true it is appended again. The separator put between is the first of the set,
  // here the semicolon.
  list.Add("b", false);
  EXPECT_EQ(list.GetList(), "a;b");
  list.Add("b", false);
  EXPECT_EQ(list.GetList(), "a;b");
  list.Add("b", true);
  EXPECT_EQ(list.GetList(), "a;b;b");

  CStringEnum empty("", "");
  empty.Add("x", false);
  EXPECT_EQ(empty.GetList(), "x") << "an empty list takes the text as it is";
  empty.Add("y", true);
  EXPECT_EQ(empty.GetList(), "xy") << "no separator to put between";
}

TEST(StringEnum, SetsTrimmingWithTheSeparators) {
  CStringEnum list;
  EXPECT_EQ(list.GetSeparators(), ",;");
  list.SetList(" a ;b");
  std::string item;
  ASSERT_TRUE(list.GetNext(item));
  EXPECT_EQ(item, " a ");
  // A space among the separators turns trimming on. With the default ",;" the item " a " kept its
  // spaces; with "; " it comes out as "a".
  list.SetSeparators("; ");
  list.SetList(" a; b");
  ASSERT_TRUE(list.GetNext(item));
  EXPECT_EQ(item, "a");
  // The copy is taken after "a" was consumed, so it starts at "b". Emptying it must leave the
  // original's rest in place.
  CStringEnum copy = list;
  ASSERT_TRUE(copy.GetNext(item));
  EXPECT_EQ(item, "b");
  EXPECT_EQ(copy.GetSeparators(), "; ");
  EXPECT_FALSE(list.GetExhausted()) << "the copy has its own list";
}

TEST(StringEnum, ChecksWholeTextsForNumbers) {
  const CStringEnum list;
  const struct {
    const char* text;
    int base;
    bool result;
    unsigned value;
  } cases[] = {{"0x1F", 16, true, 31}, {"1F", 16, true, 31},  {"1F", 10, false, 7},
               {"", 10, false, 7},     {"12 ", 10, false, 7}, {"017", 0, true, 15}};
  for (const auto& c : cases) {
    // The 7 is a marker: a text that isn't wholly a number must leave the variable as it was. Thus
    // "12 " fails for its trailing space and keeps 7, while "017" in base 0 is read as octal,
    // 1*8+7 = 15.
    unsigned u = 7;
    EXPECT_EQ(list.IsNumber(c.text, u, c.base), c.result) << c.text;
    EXPECT_EQ(u, c.value) << c.text;
    int i = 7;
    EXPECT_EQ(list.IsNumber(c.text, i, c.base), c.result) << c.text;
    EXPECT_EQ(i, static_cast<int>(c.value)) << c.text;
  }
  unsigned u = 7;
  EXPECT_FALSE(list.IsNumber(nullptr, u, 10));
  int i = 0;
  EXPECT_TRUE(list.IsNumber("-12", i, 10));
  EXPECT_EQ(i, -12);
}

} // namespace
