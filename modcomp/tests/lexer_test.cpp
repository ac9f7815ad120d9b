// The lexer: literal forms and their diagnostics, operators and keywords, positions, line ends,
// and the input stack with its files.
#include <gtest/gtest.h>

#include <string.h>

#include "modcomp/tests/token_fixture.h"

namespace modcomp_test {
namespace {

using LiteralTest = SourceCaseTest;

TEST_P(LiteralTest, GivesItsTokensAndMessages) {
  Check();
}

const std::string kLongWord(1030, 'w');
const std::string kLongSource = kLongWord + " ;";

const SourceCase kLiterals[] = {
    {"Integers", "12 0x1F 0X1f 017 0 0b101 0B1 42UL 7lu 9u 3L",
     "30:12=12 30:0x1F=31 30:0X1f=31 30:017=15 30:0=0 30:0b101=5 30:0B1=1 30:42UL=42 30:7lu=7 "
     "30:9u=9 30:3L=3",
     "", 0},
    {"LargestAndOverflow", "4294967295 4294967296", "30:4294967295=4294967295 30:4294967296=0",
     "295", 2},
    {"HexWithoutDigit", "0x;", "30:0x=0 2:;", "292", 3},
    {"BinaryWithBadDigit", "0b2", "30:0b2=0", "291", 3},
    {"BinaryWithoutDigit", "0b;", "30:0b=0 2:;", "309", 3},
    {"OctalWith9", "09", "30:09=9", "293", 3},
    {"FloatIsRefused", "1.5 x", "2:1.5", "3", 4},
    {"FloatFromDot", ".5", "2:.5", "3", 4},
    {"FloatWithSignedExponent", "1.5e+3 x", "2:1.5e+3", "3", 4},
    {"FloatWithNegativeExponent", "2e-1 x", "2:2e-1", "3", 4},
    {"FloatWithFSuffix", "0F", "2:0F", "3", 4},
    // The second error at the same position is not shown.
    {"MalformedExponent", "1e+", "2:1e+", "290", 4},
    {"UpperEIsNoExponent", "1E5", "30:1=1 32:E5", "", 0},
    {"CharConstants", "'a' '\\n' '\\x41' '\\101' '\\q' ''",
     "30:'a'=97 30:'\\\\n'=10 30:'\\\\x41'=65 30:'\\\\101'=65 30:'\\\\q'=113 30:''=0", "", 0},
    {"HexEscapeAbove255", "'\\x1FF'", "30:'\\\\x1FF'=255", "232", 1},
    {"TwoCharacters", "'ab'", "30:'ab'=97", "8", 3},
    {"LineEndInCharConstant", "'a\nb", "30:'a=97 32:b", "294", 3},
    {"StringEscapes", "\"a\\tb\\101\\x41\\\"\\\\\"", "31:a\\tbAA\"\\\\", "", 0},
    // The blank or tab that ends an escape's digits stays in the text.
    {"BlankAfterEscapeInString", "\"a\\x41 b\\1\tc\\101 d\"", "31:aA b\\x01\\tcA d", "", 0},
    {"UnclosedString", "\"abc\nx", "31:abc 32:x", "9", 3},
    {"Operators", "; { } , ... = ? : || && | ^ & + - * / % ! ~ -> . .. ( ) [ ] ::",
     "2:; 3:{ 4:} 5:, 6:... 7:= 8:? 9:: 10:|| 11:&& 12:| 13:^ 14:& 15:+ 16:- 17:* 18:/ 19:% "
     "20:! 21:~ 22:-> 23:. 24:.. 25:( 26:) 27:[ 28:] 29:::",
     "", 0},
    {"LookedUpOperators", "== != < <= > >= << >> <<= >>= += -= *= /= %= &= |= ^= ++ --",
     "34:== 34:!= 35:< 35:<= 35:> 35:>= 36:<< 36:>> 37:<<= 37:>>= 37:+= 37:-= 37:*= 37:/= 37:%= "
     "37:&= 37:|= 37:^= 38:++ 38:--",
     "", 0},
    {"Keywords", "network input IO_5 when unsigned nonauth sizeof kestrixwire x_1 _y",
     "103:network 39:input 40:IO_5 123:when 57:unsigned 52:nonauth 116:sizeof 104:kestrixwire "
     "32:x_1 32:_y",
     "", 0},
    // The word index holds the keyword and, once it is defined, the macro of the same text.
    {"KeywordDefinedAsAMacro", "#define short long\nshort x;\n#undef short\nshort",
     "58:long 32:x 2:; 58:short", "", 0},
    {"Comments", "a /* b */ c // d e\nf", "32:a 32:c 32:f", "", 0},
    {"CommentOpenedInComment", "a /* b /* c */ d", "32:a 32:d", "7", 1},
    // A line's leading comments are passed before its directive check.
    {"CommentsBeforeADirective", "/* a */ /* b */ #define M 1\n /* c /* d */ M", "30:1=1", "7", 1},
    // The '*' of the opener ends nothing: "/*/" opens, "/**/" is whole.
    {"CommentEndsOnlyAfterItsOpener", "a /*/ b */ c /**/ d /***/ e", "32:a 32:c 32:d 32:e", "", 0},
    {"EndOfFileInComment", "a /* b", "32:a", "6", 3},
    {"InvalidCharacters", "a $ @ ` # \\ \x01 b", "32:a 32:b", "2 2 2 2 2 2", 1},
    {"InvalidCharacterInLiteral", "\"a\x80\"", "31:a\\x80", "2", 1},
    {"EndOfFileByteEndsTheFile", "a\x1A b", "32:a", "", 0},
    {"TooLongToken", kLongSource.c_str(), nullptr, "1", 3},
    {"ContinuationJoinsAWord", "ab\\\ncd ef\\\r\ngh", "32:abcd 32:efgh", "", 0},
    {"LastLineWithoutLineEnd", "a b", "32:a 32:b", "", 0},
    // The file's last backslash takes the line end supplied after it: a continuation.
    {"BackslashAtTheVeryEnd", "a\\", "32:a", "", 0},
};
INSTANTIATE_TEST_SUITE_P(Lexer, LiteralTest, ::testing::ValuesIn(kLiterals),
                         [](const auto& info) { return std::string(info.param.name); });

using LexerFileTest = SourceCaseTest;

TEST_P(LexerFileTest, GivesItsTokensAndMessages) {
  CheckFixture();
}

// Model files of the lexer's test data.
const SourceCase kLexerFiles[] = {
    // A '/' and a blank: the blank still parts the '/' from what follows, wherever it is read.
    {"SlashBlankWordAtLineStart", "slash_blank_word_at_line_start.kx",
     "32:mean 7:= 32:sum 18:/ 32:count 2:;", "", 0},
    {"SlashBlankStarAtLineStart", "slash_blank_star_at_line_start.kx", "32:x 18:/ 17:* 32:d", "",
     0},
    {"SlashBlankSlashAtLineStart", "slash_blank_slash_at_line_start.kx", "32:x 18:/ 18:/ 32:y 32:z",
     "", 0},
    {"SlashBlankEquals", "slash_blank_equals.kx", "32:a 18:/ 7:= 32:b 2:;", "", 0},
    {"SlashBlankStarInAnArgument", "slash_blank_star_in_argument.kx",
     "32:a 18:/ 17:* 32:p 2:; 57:int 32:q 2:; 32:r", "", 0},
    {"SlashBlankSlashInAnArgument", "slash_blank_slash_in_argument.kx", "32:f 18:/ 18:/ 32:g 32:h",
     "", 0},
    {"SlashBlankInAStringizedArgument", "slash_blank_stringized.kx", "31:a / b", "", 0},
    {"SlashBlankStarAfterAMacroNameWithoutCall", "slash_blank_star_after_macro_name.kx",
     "32:F 18:/ 17:* 32:p 2:; 57:int 32:q 2:;", "", 0},
    // The directive check holds the '/' that begins a line; it comes back before the next line.
    {"SlashContinuedAtLineStart", "continued_slash_at_line_start.kx", "32:a 37:/= 30:2=2 2:;", "",
     0},
};
INSTANTIATE_TEST_SUITE_P(Lexer, LexerFileTest, ::testing::ValuesIn(kLexerFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TokenTest, LongTokenKeeps1024CharactersAndShowsThem) {
  TokenRun run = Read(kLongSource);
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_EQ(Fields(run.lines[0])[1], kLongWord.substr(0, kMaxTokenText));
  EXPECT_NE(CapturedText().find(kLongWord.substr(0, 900)), std::string::npos);
}

TEST_F(TokenTest, KeywordTableIsSortedForItsSearch) {
  for (const KeywordEntry& k : kKeywordTable) {
    uint16_t value = 0xFFFF;
    EXPECT_EQ(LookupKeyword(k.text, &value), static_cast<int>(k.tokenClass)) << k.text;
    EXPECT_EQ(value, k.value) << k.text;
  }
  for (size_t i = 1; i < kKeywordCount; ++i)
    EXPECT_LT(strcmp(kKeywordTable[i - 1].text, kKeywordTable[i].text), 0) << i;
  for (const char* word : {"Input", "io_0", "whenever", "", "!"})
    EXPECT_EQ(LookupKeyword(word, nullptr), 32) << word;
}

TEST_F(TokenTest, ColumnsFollowTabStops) {
  // "ab<tab>c": with stops of 8 the tab moves from column 2 to 8, with 4 to 4.
  for (auto [width, column] : {std::pair<const char*, const char*>{"8", "9"}, {"4", "5"}}) {
    Restart();
    ASSERT_EQ(MdcSetOptionString(OPT_TABSTOPS, width), 0);
    TokenRun run = Read("ab\tc\n   \tx");
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_EQ(Fields(run.lines[1])[4], column) << width;
    EXPECT_EQ(Fields(run.lines[2])[4], column) << width;
  }
}

TEST_F(TokenTest, TabsBetweenTokensMoveToTheirStopsAfterEveryKindOfToken) {
  // A tab after a short name, an operator read with look-ahead, a constant, a punctuator, a name
  // of eight characters or more and one longer than sixteen, and runs of blanks with a tab in
  // them, the last one up to the line's end.
  const std::string source = "v\t>>\t7\t(\tname_long_x\tz \t y abcdefghijklmnopq\t;\t\nq";
  const struct {
    const char* width;
    const char* expected;
  } cases[] = {
      {"8", "v@1:1 >>@1:9 7@1:17 (@1:25 name_long_x@1:33 z@1:49 y@1:58 abcdefghijklmnopq@1:60 "
            ";@1:81 q@2:1"},
      {"3", "v@1:1 >>@1:4 7@1:7 (@1:10 name_long_x@1:13 z@1:25 y@1:29 abcdefghijklmnopq@1:31 "
            ";@1:49 q@2:1"},
  };
  for (const auto& c : cases) {
    Restart();
    ASSERT_EQ(MdcSetOptionString(OPT_TABSTOPS, c.width), 0);
    TokenRun run = Read(source);
    std::string got;
    for (const std::string& line : run.lines) {
      std::vector<std::string> f = Fields(line);
      got += (got.empty() ? "" : " ") + f[1] + "@" + f[3] + ":" + f[4];
    }
    EXPECT_EQ(got, c.expected) << c.width;
  }
}

TEST_F(TokenTest, TokensCarryFileLineAndColumnOfTheirFirstCharacter) {
  TokenRun run = Read("int\n  x = 'a';\n\n\"s\"");
  std::vector<std::string> expected = {"57\tint\tmodel.kx\t1\t1", "32\tx\tmodel.kx\t2\t3",
                                       "7\t=\tmodel.kx\t2\t5",    "30\t'a'\tmodel.kx\t2\t7\t=97",
                                       "2\t;\tmodel.kx\t2\t10",   "31\ts\tmodel.kx\t4\t1"};
  EXPECT_EQ(run.lines, expected);
}

TEST_F(TokenTest, CommentsKeepTheColumnsOfWhatFollowsThem) {
  // A tab inside a comment moves to its stop; the second comment, with one opened inside it,
  // is read the long way, for warning 7.
  TokenRun run = Read("/*\tx*/y /* a /* b */ z");
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_EQ(Fields(run.lines[0])[4], "12");
  EXPECT_EQ(Fields(run.lines[1])[4], "27");
  EXPECT_EQ(run.messages, "7");
}

TEST_F(TokenTest, ASlashOrStarsInsideACommentOnItsLineDoNotEndIt) {
  TokenRun run = Read("/* a/b * **/w");
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_EQ(Fields(run.lines[0])[1], "w");
  EXPECT_EQ(Fields(run.lines[0])[4], "13");
  EXPECT_EQ(run.messages, "");
}

TEST_F(TokenTest, LineEndsOfEitherFormGiveTheSameStream) {
  const std::string lf = "int a; /* two\nlines */ b\n#define M(x) x+\\\n1\nM(c) \"s\"\n'q'\n";
  std::string crlf;
  for (char c : lf)
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  TokenRun one = Read(lf, "same.kx");
  Restart();
  TokenRun two = Read(crlf, "same.kx");
  EXPECT_FALSE(one.lines.empty());
  EXPECT_EQ(one.lines, two.lines);
  EXPECT_EQ(two.messages, "");
}

TEST_F(TokenTest, AContinuedLastLineOfAnIncludeEndsWithItInEitherLineEndForm) {
  for (const char* end : {"\n", "\r\n"}) {
    Restart();
    ASSERT_EQ(MdcSetOptionString(OPT_INCLUDE, folder_.Path("").c_str()), 0);
    folder_.Write("tail.h", std::string("#define M 1 \\") + end);
    TokenRun run = Read(std::string("#include \"tail.h\"") + end + "M x" + end);
    EXPECT_EQ(Compact(run), "30:1=1 32:x") << (end[0] == '\r' ? "CR LF" : "LF");
    EXPECT_EQ(run.messages, "") << CapturedText();
  }
}

TEST_F(TokenTest, LinesLongerThanTheReadBlockStayOneLine) {
  const size_t gap = kInputBlock + 952;
  std::string source = "a" + std::string(gap, ' ') + "b" + std::string(2100, ' ') + "c\nd";
  TokenRun run = Read(source);
  ASSERT_EQ(run.lines.size(), 4u);
  EXPECT_EQ(Fields(run.lines[2])[3], "1");
  EXPECT_EQ(Fields(run.lines[2])[4], std::to_string(gap + 2103));
  EXPECT_EQ(Fields(run.lines[3])[3], "2");
}

TEST_F(TokenTest, TokensThatTheReadBlockCutsAreReadWhole) {
  // The tokens stand at every place of a line against the end of the first read block: each
  // one cut there is read on from the next block, with the same text, value and column.
  const std::string tokens = "name_1 >>= 999999999 + 4294967295 != 0 x;\n";
  const std::string expected =
      "32:name_1 37:>>= 30:999999999=999999999 15:+ 30:4294967295=4294967295 34:!= 30:0=0 "
      "32:x 2:;";
  for (int pad = kInputBlock - static_cast<int>(tokens.size()); pad <= kInputBlock; ++pad) {
    Restart();
    TokenRun run = Read(std::string(static_cast<size_t>(pad), ' ') + tokens + "\tend");
    EXPECT_EQ(Compact(run), expected + " 32:end") << pad;
    ASSERT_EQ(run.lines.size(), 10u) << pad;
    EXPECT_EQ(Fields(run.lines[0])[4], std::to_string(pad + 1)) << pad;
    EXPECT_EQ(Fields(run.lines[8])[4], std::to_string(pad + 41)) << pad;
    EXPECT_EQ(Fields(run.lines[9])[4], "9") << pad;
    EXPECT_EQ(run.messages, "") << pad;
  }
}

TEST_F(TokenTest, EachWayALineCanOpenGivesItsTokensAndPlaces) {
  // The line after "a": its blanks, and whatever ends them, read in the token loop's line step or
  // left to the directive check.
  struct Case {
    const char* next;     // what follows "a\n"
    const char* expected; // text@line:column of each token after "a"
  };
  const Case cases[] = {
      {"b", "b@2:1"},
      {"  b", "b@2:3"},
      {"\t b", "b@2:10"},
      {"\n\n b", "b@4:2"},
      {" \t\n b", "b@3:2"},
      {"  #define M 1\nM", "1@3:1"},
      {"  /* c */ b", "b@2:11"},
      {"  /* c\n */ b", "b@3:5"},
      {"  // c\nb", "b@3:1"},
      {"\\\nb", "b@3:1"},
      {" \\\n b", "b@3:2"},
      {"  \x1A b", ""},
  };
  for (const Case& c : cases) {
    Restart();
    TokenRun run = Read(std::string("a\n") + c.next);
    std::string got;
    for (size_t k = 1; k < run.lines.size(); ++k) {
      std::vector<std::string> f = Fields(run.lines[k]);
      got += (got.empty() ? "" : " ") + f[1] + "@" + f[3] + ":" + f[4];
    }
    EXPECT_EQ(got, c.expected) << c.next;
    EXPECT_EQ(run.messages, "") << c.next;
  }
}

TEST_F(TokenTest, ANameEndsAtTheFirstByteThatCannotContinueIt) {
  // Names of 1 to 17 characters, each followed by every byte value that leaves the line and the
  // file going: a byte that continues a name joins it, any other ends it, wherever it stands
  // among the bytes that are looked at together.
  std::string source;
  std::vector<std::string> expected; // the first token of each line
  for (size_t length = 1; length <= 17; ++length)
    for (int c = 1; c < 256; ++c) {
      if (c == '\n' || c == 0x04 || c == 0x1A)
        continue;
      const std::string name(length, 'n');
      source += name + static_cast<char>(c) + "z\n";
      expected.push_back(kNameCharacters.continues[c] ? name + static_cast<char>(c) + "z" : name);
    }
  TokenRun run = Read(source);
  std::vector<std::string> first;
  std::string line;
  for (const std::string& token : run.lines) {
    std::vector<std::string> f = Fields(token);
    if (f[3] != line)
      first.push_back(f[1]);
    line = f[3];
  }
  EXPECT_EQ(first, expected);
}

TEST_F(TokenTest, ALastBlockShorterThanTheOneBeforeEndsWhereItsBytesEnd) {
  // The first block is all "x" lines; the last holds "y" with no line end, and the line feeds of
  // the first block still stand in the buffer after it.
  std::string source;
  for (int k = 0; k < kInputBlock / 2; ++k)
    source += "x\n";
  TokenRun run = Read(source + "y");
  ASSERT_EQ(run.lines.size(), static_cast<size_t>(kInputBlock / 2 + 1));
  std::vector<std::string> last = Fields(run.lines.back());
  EXPECT_EQ(last[1], "y");
  EXPECT_EQ(last[3], std::to_string(kInputBlock / 2 + 1));
  EXPECT_EQ(last[4], "1");
  EXPECT_EQ(run.messages, "");
}

TEST_F(TokenTest, AContinuationWhoseReadBlockEndsBetweenItsCrAndLfJoinsItsLines) {
  // A backslash and a CR end the first read block; the LF opens the next.
  const std::string source = "ab" + std::string(kInputBlock - 5, ' ') + "c\\\r\nd;\r\n";
  ASSERT_EQ(source.substr(kInputBlock - 2, 3), "\\\r\n");
  TokenRun run = Read(source);
  EXPECT_EQ(Compact(run), "32:ab 32:cd 2:;");
  EXPECT_EQ(run.messages, "");
}

TEST_F(TokenTest, SystemHeadersComeFirstWithTheirFileIndices) {
  TokenRun run = Read("x");
  std::vector<std::pair<int, char>> records;
  for (const FileRecord* r = gState.input.files; r; r = r->next)
    records.emplace_back(r->index, r->kind);
  std::vector<std::pair<int, char>> expected = {{1, 'A'}, {2, 'S'}, {3, 'S'}};
  EXPECT_EQ(records, expected);
  EXPECT_STREQ(gState.input.files->next->baseName, "corvane.h");
  EXPECT_STREQ(gState.input.files->next->next->baseName, "modnvlen.h");
  EXPECT_EQ(gState.symbols.current->id, 1) << "the file scope opens after the system header";
}

TEST_F(TokenTest, AMissingModelFileIs297) {
  TokenRun run = ReadFile(folder_.Path("absent.kx"));
  EXPECT_EQ(run.messages, "297");
  EXPECT_EQ(run.worstLevel, MSG_SEVERE);
  EXPECT_NE(CapturedText().find("source"), std::string::npos);
}

} // namespace
} // namespace modcomp_test
