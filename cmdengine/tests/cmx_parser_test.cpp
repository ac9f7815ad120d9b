// The command-language tokenizer: token kinds, texts and positions from command lines and
// command files, the words it refuses, and the value readers.
#include "cmdengine/detail/cmx_parser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cmdengine/cmx_exception.h"

namespace {

struct Tok {
  int kind;
  std::string text;
  int position;
  // Compares kind, text and position, so EXPECT_EQ can check whole token lists. The token's source
  // is not part of it and has its own test.
  bool operator==(const Tok&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Tok& t) {
  return os << "{" << t.kind << ",'" << t.text << "'," << t.position << "}";
}

// Reads until GetToken returns false. A refused word throws straight through, so this suits input
// that is expected to be readable.
std::vector<Tok> Drain(CParserInput& parser) {
  std::vector<Tok> out;
  CToken t;
  while (parser.GetToken(t))
    out.push_back({t.kind, t.text, t.position});
  return out;
}

// Takes the words by value because the parser wants writable char pointers. The pointers refer
// into this copy, which outlives the parser.
std::vector<Tok> CommandLine(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (auto& w : words)
    argv.push_back(w.data());
  CCmdlineParser parser(static_cast<int>(argv.size()), argv.data());
  return Drain(parser);
}

// The lambda shares ownership of the stream, which keeps it alive after this function returns and
// lets the lambda be copied. getline removes the LF but leaves a CR for the parser to deal with.
CFileParser::LineSource Lines(const std::string& text) {
  auto stream = std::make_shared<std::istringstream>(text);
  return [stream](std::string& line) { return static_cast<bool>(std::getline(*stream, line)); };
}

std::vector<Tok> File(const std::string& text) {
  CFileParser parser(Lines(text), "/p/run.cmx");
  return Drain(parser);
}

constexpr int S = CToken::kShortOption, L = CToken::kLongOption, V = CToken::kValue,
              W = CToken::kWord;

struct LineCase {
  std::vector<std::string> words;
  std::vector<Tok> tokens;
};

// Positions count tokens, not words: "-x=5" gives option 1 and value 2, so the next word starts at
// 3. On a command line '=' or ':' sets off a value, while a blank inside one word makes the rest a
// separate word token. An empty value, as in "--name=", and an empty word produce no token and use
// no number.
TEST(CmdlineParser, CutsWordsIntoTokens) {
  const LineCase cases[] = {
      {{"--out", "C:\\tmp"}, {{L, "out", 1}, {W, "C:\\tmp", 2}}},
      {{"--define=A B"}, {{L, "define", 1}, {V, "A B", 2}}},
      {{"--define A B"}, {{L, "define", 1}, {W, "A B", 2}}},
      {{"--name:x"}, {{L, "name", 1}, {V, "x", 2}}},
      {{"--name="}, {{L, "name", 1}}},
      {{"-x"}, {{S, "x", 1}}},
      {{"-xYES"}, {{S, "x", 1}, {V, "YES", 2}}},
      {{"-x=5", "-x:5", "-x5"},
       {{S, "x", 1}, {V, "5", 2}, {S, "x", 3}, {V, "5", 4}, {S, "x", 5}, {V, "5", 6}}},
      {{"--xy"}, {{L, "xy", 1}}},
      {{"?"}, {{S, "?", 1}}},
      {{"/?", "file"}, {{S, "?", 1}, {W, "file", 2}}},
      {{"/?console"}, {{S, "?", 1}, {V, "console", 2}}},
      // A word that begins with '/' is a path.
      {{"/home/u/m.kx", "/x5", "/"}, {{W, "/home/u/m.kx", 1}, {W, "/x5", 2}, {W, "/", 3}}},
      {{"=", "", "a=b:c"}, {{W, "a=b:c", 1}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CommandLine(c.words), c.tokens) << c.words[0];
}

TEST(CmdlineParser, RefusesWordsItCannotRead) {
  for (const char* word : {"-", "--", "--x"}) {
    std::string w = word;
    char* argv[] = {w.data()};
    CCmdlineParser parser(1, argv);
    CToken t;
    try {
      parser.GetToken(t);
      ADD_FAILURE() << word << " was read";
    } catch (CCmxException& e) {
      EXPECT_EQ(e.GetCode(), 10);
      EXPECT_EQ(e.GetMessage(), "Error: Command not understood: " + w);
    }
    // The word is consumed before the exception leaves GetToken, so a caller can catch it and go
    // on with the next word instead of meeting the same one forever.
    EXPECT_FALSE(parser.GetToken(t)) << "the word is gone";
  }
}

TEST(CmdlineParser, NegativeCountReadsNothing) {
  CCmdlineParser parser(-3, nullptr);
  CToken t;
  EXPECT_FALSE(parser.GetToken(t));
}

// Lines of a file follow other rules than words of a command line. After an option the rest of the
// line is one value, inner blanks included. A tab is dropped and does not separate, so
// "--define<tab>A" reads as "defineA". A semicolon starts a comment at the beginning of a line but
// is plain text later on, and a lone "?" is a word here, not an option.
TEST(FileParser, ReadsOneCommandPerLine) {
  const struct {
    const char* text;
    std::vector<Tok> tokens;
  } cases[] = {
      {"--define A B\n", {{L, "define", 1}, {V, "A B", 2}}},
      {"--define\tA\n", {{L, "defineA", 1}}},
      {"; comment\n\n   # also\n-x = 5\n", {{S, "x", 1}, {V, "5", 2}}},
      {"  model.kx ; not a comment\r\n", {{W, "model.kx ; not a comment", 1}}},
      {"?\n=\n--basename = my dev  \x1A\n", {{W, "?", 1}, {L, "basename", 2}, {V, "my dev", 3}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(File(c.text), c.tokens) << c.text;
}

TEST(FileParser, NamesItsSource) {
  CFileParser parser(Lines("-a\n"), "/p/run.cmx");
  CToken t;
  ASSERT_TRUE(parser.GetToken(t));
  EXPECT_EQ(t.source, "/p/run.cmx");
}

// The number is given when a token is handed out, not when it is cut, so the same token comes back
// as 2 after it was 1. Tokens put back return last in, first out: "4" comes first with position 3
// and "0" last with 7. A sixth one is refused and leaves the five as they were.
TEST(ParserInput, PutBackRenumbersAndHoldsFive) {
  std::string w = "--one";
  char* argv[] = {w.data()};
  CCmdlineParser parser(1, argv);
  CToken t;
  ASSERT_TRUE(parser.GetToken(t));
  EXPECT_EQ(t.position, 1);
  EXPECT_EQ(t.source, "Command line");
  ASSERT_TRUE(parser.PutBack(t));
  CToken again;
  ASSERT_TRUE(parser.GetToken(again));
  EXPECT_EQ(again.kind, L);
  EXPECT_EQ(again.text, "one");
  EXPECT_EQ(again.position, 2);
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(parser.PutBack(CToken(W, std::to_string(i))));
  EXPECT_FALSE(parser.PutBack(CToken(W, "six")));
  EXPECT_EQ(Drain(parser),
            (std::vector<Tok>{{W, "4", 3}, {W, "3", 4}, {W, "2", 5}, {W, "1", 6}, {W, "0", 7}}));
}

TEST(Token, ReadsValues) {
  const struct {
    const char* text;
    // The three readers judge the same text independently. "1" passes all of them and has 7; "017"
    // has 6, being octal 15 as a number and 0x17 as hex; "08" has 4, since 8 is no octal digit.
    int ok; // bit 0 bool, bit 1 number, bit 2 hex
    bool boolean;
    long number;
    unsigned long hex;
  } cases[] = {
      {"On", 1, true, 0, 0},
      {"yEs", 1, true, 0, 0},
      {"+", 1, true, 0, 0},
      {"1", 7, true, 1, 1},
      {"OFF", 1, false, 0, 0},
      {"No", 1, false, 0, 0},
      {"-", 1, false, 0, 0},
      {"0", 7, false, 0, 0},
      {"0x1F", 6, false, 31, 31},
      {"1F", 4, false, 0, 31},
      {"017", 6, false, 15, 0x17},
      {"-12", 2, false, -12, 0},
      {"12a", 4, false, 0, 0x12a},
      {"08", 4, false, 0, 8},
      {"FFFFFFFF", 4, false, 0, 0xFFFFFFFFul},
      {"100000000", 2, false, 100000000, 0},
      {"maybe", 0, false, 0, 0},
      {"", 0, false, 0, 0},
  };
  for (const auto& c : cases) {
    CToken t(W, c.text);
    // Starts as the opposite of the expected value, so a reader that reports success without
    // storing anything fails the check below.
    bool b = !c.boolean;
    EXPECT_EQ(t.GetBool(b), (c.ok & 1) != 0) << c.text;
    // A text that is no Boolean leaves the output as it was.
    EXPECT_EQ(b, (c.ok & 1) ? c.boolean : !c.boolean) << c.text;
    long n = 0;
    EXPECT_EQ(t.GetNumber(n), (c.ok & 2) != 0) << c.text;
    if (c.ok & 2) {
      EXPECT_EQ(n, c.number) << c.text;
    }
    unsigned long h = 0;
    EXPECT_EQ(t.GetHex(h), (c.ok & 4) != 0) << c.text;
    if (c.ok & 4) {
      EXPECT_EQ(h, c.hex) << c.text;
    }
  }
  unsigned long h = 0;
  long partial = 0;
  EXPECT_FALSE(CToken(W, "12a").GetNumber(partial));
  EXPECT_EQ(partial, 12) << "the converted part arrives even when the number is refused";
  EXPECT_FALSE(CToken(W, "-1").GetHex(h)) << "no sign on a hexadecimal value";
  EXPECT_FALSE(CToken(W, "100000000").GetHex(h)) << "more than 32 bits";
  std::string text;
  EXPECT_FALSE(CToken(W, "").GetText(text));
  EXPECT_TRUE(CToken(W, "x").GetText(text));
  EXPECT_EQ(text, "x");
}

} // namespace
