// Line tests, clauses, numbers, the exception funnel and the library's exception texts.
#include "buildtrack/dependency_tool.h"

#include <gtest/gtest.h>

#include "buildtrack/kv_pair.h"
#include "buildtrack/tests/test_support.h"
#include "platform/system_error.h"

namespace {

using buildtrack::CArchiveException;
using buildtrack::CFileException;

// Opens the protected operations of the base to the tests.
struct Tool : CDependencyTool {
  using CDependencyTool::Funnelled;
  using CDependencyTool::IsComment;
  using CDependencyTool::IsSectionHead;
};

// Runs both line tests over one table. A head needs '[' as its first character after blanks, a
// closing ']' and a name that is not blank. For "  [ Input_3 ] trailing text" the name comes back
// trimmed as "Input_3" and the rest is ignored. A line of blanks alone is neither a comment nor a
// head.
TEST(DependencyTool, TellsCommentsAndSectionHeads) {
  struct Case {
    const char* line;
    bool comment; // with empty lines counted as comments
    bool head;
    const char* name;
  } cases[] = {
      {"", true, false, ""},
      {"  ; note", true, false, ""},
      {"\t# note", true, false, ""},
      {"\r; a key of a writer would be a comment here", true, false, ""},
      {"   ", false, false, ""},
      {"[Global]", false, true, "Global"},
      {"  [ Input_3 ] trailing text", false, true, "Input_3"},
      {"[]", false, false, ""},
      {"[  ]", false, false, ""},
      {"[Global", false, false, ""},
      {"x[Global]", false, false, ""},
      {"Key=[v]", false, false, ""},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    std::string name;
    EXPECT_EQ(Tool::IsComment(line, true), c.comment) << c.line;
    EXPECT_EQ(Tool::IsSectionHead(line, name), c.head) << c.line;
    // The name is compared for heads alone; what a refused line leaves in it is not fixed by this
    // test.
    if (c.head) {
      EXPECT_EQ(name, c.name) << c.line;
    }
  }
  // The flag decides about the empty line: with true it counted as a comment in the table above,
  // with false it does not.
  EXPECT_FALSE(Tool::IsComment("", false));
}

// Either '=' or ':' separates, whichever comes first, and later ones belong to the value: "Key =
// a=b" gives "Key" and "a=b". Both sides are trimmed, and an empty value is accepted.
TEST(KVPair, ParsesClausesAtTheFirstSeparator) {
  struct Case {
    const char* clause;
    const char* key;
    const char* value;
  } cases[] = {
      {"Key = a=b", "Key", "a=b"},
      {"Size:12", "Size", "12"},
      {"  Path :  /a:b/c  ", "Path", "/a:b/c"},
      {"Empty=", "Empty", ""},
  };
  for (const Case& c : cases) {
    CKVPair pair(std::string(c.clause), true);
    EXPECT_EQ(pair.GetKey(), c.key) << c.clause;
    EXPECT_EQ(pair.GetValue(), c.value) << c.clause;
    EXPECT_TRUE(pair.GetIgnoreFlag());
  }
}

// Blanks, including '\r', do not make a key, so " \r = value" is refused just like "=value".
TEST(KVPair, RefusesAClauseWithoutKeyOrSeparator) {
  for (const char* clause : {"=value", "no separator", "   ", " \r = value"}) {
    // Cleared for each clause so that the last check sees the error set by this constructor and
    // not one left by the previous round.
    plat::SetLastError(0);
    bttest::Raised r = bttest::Catch([&] { CKVPair(std::string(clause), false); });
    EXPECT_EQ(r.code, BTR_MISSING_SEPARATOR) << clause;
    // The message quotes the clause as it was given, blanks included, followed by the system text
    // for the last error and the tag with the library's code.
    EXPECT_EQ(r.text, std::string("missing separator in clause '") + clause +
                          "' (The data is invalid.) [BTR#6]");
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_DATA);
  }
}

TEST(KVPair, NumbersBecomeDecimalTextAndPairsCompareWithCase) {
  EXPECT_EQ(CKVPair(12, -7, false).GetKey(), "12");
  EXPECT_EQ(CKVPair(12, -7, false).GetValue(), "-7");
  EXPECT_EQ(CKVPair(" name ", " text ", false).GetKey(), "name");
  EXPECT_EQ(CKVPair(" name ", " text ", false).GetValue(), "text");
  // The ignore flag takes no part in the comparison; key and value do, and both are
  // case-sensitive.
  EXPECT_TRUE(CKVPair("a", "b", false) == CKVPair("a", "b", true));
  EXPECT_FALSE(CKVPair("a", "b", false) == CKVPair("A", "b", false));
  EXPECT_FALSE(CKVPair("a", "b", false) == CKVPair("a", "B", false));
}

// The base follows the prefix: "0x1F" is 31 and "010" is octal 8. Conversion stops at the first
// unusable character, so "12abc" succeeds with 12, while text without a leading number fails.
TEST(KVPair, ConvertsNumbersAsTheCLibraryDoes) {
  struct Case {
    const char* text;
    bool ok;
    long value;
  } cases[] = {
      {"12abc", true, 12}, {"0x1F", true, 31}, {"010", true, 8},
      {"-5", true, -5},    {"abc", false, 0},  {"", false, 0},
  };
  for (const Case& c : cases) {
    // The 99 marks a target that was not written. For "abc" the long becomes 0 while the int keeps
    // 99, so callers of the int form can preset a default.
    long asLong = 99;
    int asInt = 99;
    EXPECT_EQ(CKVPair::IsNumber(c.text, asLong), c.ok) << c.text;
    EXPECT_EQ(asLong, c.value) << c.text; // stored in every case
    EXPECT_EQ(CKVPair::IsNumber(c.text, asInt), c.ok) << c.text;
    EXPECT_EQ(asInt, c.ok ? c.value : 99) << c.text; // stored only on success
  }
  unsigned long high = 0;
  EXPECT_TRUE(CKVPair::IsNumber("0x1d9f", high));
  EXPECT_EQ(high, 0x1d9fu);
}

// An exception of the class library with a fixed text.
struct PlainException : CException {
  explicit PlainException(std::string text) : text_(std::move(text)) {}
  std::string Describe() const override { return text_; }
  std::string text_;
};

// Both end-of-file exceptions count as a normal end. File errors get code 1, other exceptions with
// a text get code 2, and an empty text gives code 3. A library exception is wrapped again, so its
// text carries two tags, the inner one first.
TEST(DependencyTool, FunnelEndsAtEndOfFileAndWrapsTheRest) {
  plat::SetLastError(0);
  struct Case {
    std::function<void()> raise;
    int32_t code; // 0: the operation ends normally
    std::string text;
  } cases[] = {
      {[] { throw CArchiveException(CArchiveException::endOfFile); }, 0, ""},
      {[] { throw CFileException(CFileException::endOfFile, 38, "a.kxdep"); }, 0, ""},
      {[] { throw CFileException(CFileException::diskFull, 112, "a.kxdep"); }, BTR_FILE_ERROR,
       "An error occurred accessing file a.kxdep: There is not enough space on the disk. "
       "[BTR#1]"},
      {[] { throw CArchiveException(CArchiveException::badIndex); }, BTR_PROCESSING_ERROR,
       "An error occured when processing dependency information: archive error 2 [BTR#2]"},
      {[] { throw CDependencyException(BTR_BAD_INDEX, std::string("inner")); },
       BTR_PROCESSING_ERROR,
       "An error occured when processing dependency information: inner [BTR#7] [BTR#2]"},
      {[] { throw PlainException(""); }, BTR_NO_DETAILS,
       "An error occurred, but no details are available. [BTR#3]"},
  };
  for (const Case& c : cases) {
    // Stays false when Funnelled throws, because the assignment is then never reached. When
    // nothing is thrown, Raised keeps code 0 and an empty text, which is what the end-of-file rows
    // expect.
    bool endedByEof = false;
    bttest::Raised r = bttest::Catch([&] { endedByEof = Tool::Funnelled(c.raise); });
    EXPECT_EQ(r.code, c.code) << c.text;
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(endedByEof, c.code == 0);
  }
  // The wrappers carry no system text and leave the last error alone.
  EXPECT_EQ(plat::GetLastError(), 0u);
}

// Of the 400 characters thrown, 253 survive. The prefix and the tag are added outside that limit,
// so the whole text is longer than 253.
TEST(DependencyTool, FunnelKeepsAtMost253CharactersOfTheInnerText) {
  bttest::Raised r =
      bttest::Catch([] { Tool::Funnelled([] { throw PlainException(std::string(400, 'x')); }); });
  const std::string prefix = "An error occured when processing dependency information: ";
  EXPECT_EQ(r.text, prefix + std::string(253, 'x') + " [BTR#2]");
}

} // namespace
