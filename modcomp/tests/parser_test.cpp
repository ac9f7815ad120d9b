// The LR parser over token lists of the tests' own, so that the parse loop is tested apart from
// the lexer: model text cut into names, numbers, literals and the longest spelling of the table
// below, each with its line and column; names that begin with "T_", and those of the
// all-constructs model's typedefs, are type names.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "modcomp/lex/tokens.h"
#include "modcomp/name_pool.h"
#include "modcomp/sema/tree.h"
#include "modcomp/tests/event_routines.h"
#include "modcomp/tests/phase_fixture.h"
#include "modcomp/tests/reported.h"

namespace modcomp_test {
namespace {

// What the tokenizer hands out for one word. Both members are copied into the ParseSymbol, so a
// wrong entry here shows up as a parse difference and not as a tokenizer failure.
struct Spelling {
  int code;
  // Goes into the symbol's nameId, the field that holds an interned name for identifiers. A word
  // listed with 0 is therefore handed on with nameId 0, not with kNoName.
  uint16_t value;
};

// The words of the test language with their token code and keyword value.
const std::map<std::string, Spelling> kSpellings = {
    {";", {TK_SEMI, 0}},
    {"{", {TK_LBRACE, 0}},
    {"}", {TK_RBRACE, 0}},
    {",", {TK_COMMA, 0}},
    {"...", {TK_ELLIPSIS, 0}},
    {"=", {TK_ASSIGN, 0}},
    {"?", {TK_QUESTION, 0}},
    {":", {TK_COLON, 0}},
    {"||", {TK_OROR, 0}},
    {"&&", {TK_ANDAND, 0}},
    {"|", {TK_OR, 0}},
    {"^", {TK_XOR, 0}},
    {"&", {TK_AND, 0}},
    {"+", {TK_PLUS, 0}},
    {"-", {TK_MINUS, 0}},
    {"*", {TK_STAR, 0}},
    {"/", {TK_SLASH, 0}},
    {"%", {TK_PERCENT, 0}},
    {"!", {TK_NOT, 0}},
    {"~", {TK_TILDE, 0}},
    {"->", {TK_ARROW, 0}},
    {".", {TK_DOT, 0}},
    {"..", {TK_DOTDOT, 0}},
    {"(", {TK_LPAREN, 0}},
    {")", {TK_RPAREN, 0}},
    {"[", {TK_LBRACKET, 0}},
    {"]", {TK_RBRACKET, 0}},
    {"::", {TK_SCOPE, 0}},
    {"==", {TK_EQUALITY_OP, 142}},
    {"<", {TK_RELATIONAL_OP, 158}},
    {"<<", {TK_SHIFT_OP, 182}},
    {"+=", {TK_ASSIGN_OP, 98}},
    {"++", {TK_INC_DEC, 234}},
    {"input", {TK_DIRECTION, 1}},
    {"output", {TK_DIRECTION, 2}},
    {"IO_0", {TK_PIN, 0}},
    {"IO_4", {TK_PIN, 4}},
    {"bit", {TK_IO_MODEL, 1}},
    {"serial", {TK_IO_MODEL, 24}},
    {"io_out", {TK_BUILTIN_FUNCTION, 21}},
    {"nv_in_index", {TK_INDEX_FUNCTION, 47}},
    {"ded", {TK_IO_OPTION, 63}},
    {"baud", {TK_IO_PARAMETER, 60}},
    {"online", {TK_NODE_EVENT, 114}},
    {"reset", {TK_RESET, 116}},
    {"to", {TK_RANGE, 103}},
    {"msg_arrives", {TK_MESSAGE_EVENT, 105}},
    {"nv_update_occurs", {TK_NV_EVENT, 111}},
    {"mtimer", {TK_TIMER, 1}},
    {"unackd", {TK_SERVICE, 130}},
    {"rate_est", {TK_RATE, 128}},
    {"typedef", {TK_STORAGE, 32768}},
    {"eeprom", {TK_STORAGE, 64}},
    {"onchip", {TK_MEMORY, 2}},
    {"const", {TK_QUALIFIER, 4096}},
    {"int", {TK_BASIC_TYPE, 2}},
    {"unsigned", {TK_BASIC_TYPE, 32}},
    {"char", {TK_BASIC_TYPE, 16}},
    {"void", {TK_BASIC_TYPE, 1}},
    {"long", {TK_SIZE, 8}},
    {"short", {TK_SIZE, 4}},
    {"struct", {TK_STRUCT_UNION, 35}},
    {"msg_in", {TK_MESSAGE_OBJECT, 40}},
    {"select", {TK_IO_PIN_OPTION, 74}},
    {"bind", {TK_BIND, 120}},
    {"__fast", {TK_IO_SPEED, 2}},
    {"reset_required", {TK_CP_FLAG, 7}},
    {"__lock", {TK_LOCK, 0}},
    {"__parity", {TK_PARITY, 0}},
    {"auth", {TK_AUTH, 0}},
    {"bind_info", {TK_BIND_INFO, 0}},
    {"break", {TK_BREAK, 0}},
    {"case", {TK_CASE, 0}},
    {"changeable_type", {TK_CHANGEABLE_TYPE, 0}},
    {"clockedge", {TK_CLOCKEDGE, 0}},
    {"config", {TK_CONFIG, 0}},
    {"continue", {TK_CONTINUE, 0}},
    {"cp", {TK_CP_KEYWORD, 0}},
    {"cp_family", {TK_CP_FAMILY, 0}},
    {"cp_info", {TK_CP_INFO, 0}},
    {"default", {TK_DEFAULT, 0}},
    {"device_properties", {TK_DEVICE_PROPERTIES, 0}},
    {"director", {TK_DIRECTOR, 0}},
    {"do", {TK_DO, 0}},
    {"else", {TK_ELSE, 0}},
    {"enum", {TK_ENUM, 0}},
    {"expand_array_info", {TK_EXPAND_ARRAY_INFO, 0}},
    {"external_name", {TK_EXTERNAL_NAME, 0}},
    {"external_resource_name", {TK_EXTERNAL_RESOURCE_NAME, 0}},
    {"fb_properties", {TK_FB_PROPERTIES, 0}},
    {"fblock", {TK_FBLOCK, 0}},
    {"for", {TK_FOR, 0}},
    {"global", {TK_GLOBAL, 0}},
    {"global_index", {TK_GLOBAL_INDEX, 0}},
    {"goto", {TK_GOTO, 0}},
    {"if", {TK_IF, 0}},
    {"implementation_specific", {TK_IMPLEMENTATION_SPECIFIC, 0}},
    {"implements", {TK_IMPLEMENTS, 0}},
    {"interrupt", {TK_INTERRUPT, 0}},
    {"invert", {TK_INVERT, 0}},
    {"io_changes", {TK_IO_CHANGES, 0}},
    {"io_set_clock", {TK_IO_SET_CLOCK, 0}},
    {"io_update_occurs", {TK_IO_UPDATE_OCCURS, 0}},
    {"msg_tag", {TK_MSG_TAG, 0}},
    {"network", {TK_NETWORK, 0}},
    {"kestrixwire", {TK_KESTRIXWIRE, 0}},
    {"nonconfig", {TK_NONCONFIG, 1}},
    {"nv_len", {TK_NV_LEN, 0}},
    {"nv_properties", {TK_NV_PROPERTIES, 0}},
    {"offline", {TK_OFFLINE, 0}},
    {"polled", {TK_POLLED, 0}},
    {"preempt_safe", {TK_PREEMPT_SAFE, 0}},
    {"priority", {TK_PRIORITY, 0}},
    {"range_mod_string", {TK_RANGE_MOD_STRING, 0}},
    {"repeating", {TK_REPEATING, 0}},
    {"return", {TK_RETURN, 0}},
    {"sd_string", {TK_SD_STRING, 0}},
    {"sizeof", {TK_SIZEOF, 0}},
    {"sleep", {TK_SLEEP, 0}},
    {"static", {TK_STATIC, 32}},
    {"switch", {TK_SWITCH, 0}},
    {"sync", {TK_SYNC, 0}},
    {"timer_expires", {TK_TIMER_EXPIRES, 0}},
    {"timing", {TK_TIMING, 0}},
    {"when", {TK_WHEN, 0}},
    {"while", {TK_WHILE, 0}},
    {"!=", {TK_EQUALITY_OP, 229}},
    {"<=", {TK_RELATIONAL_OP, 227}},
    {">", {TK_RELATIONAL_OP, 228}},
    {">=", {TK_RELATIONAL_OP, 154}},
    {">>", {TK_SHIFT_OP, 184}},
    {"<<=", {TK_ASSIGN_OP, 182}},
    {"-=", {TK_ASSIGN_OP, 111}},
    {"--", {TK_INC_DEC, 236}},
    {"IO_1", {TK_PIN, 1}},
    {"IO_2", {TK_PIN, 2}},
    {"IO_3", {TK_PIN, 3}},
    {"IO_5", {TK_PIN, 5}},
    {"IO_8", {TK_PIN, 8}},
    {"abs", {TK_BUILTIN_FUNCTION, 1}},
    {"min", {TK_BUILTIN_FUNCTION, 35}},
    {"max", {TK_BUILTIN_FUNCTION, 32}},
    {"nv_array_index", {TK_INDEX_FUNCTION, 46}},
    {"msg_tag_index", {TK_INDEX_FUNCTION, 44}},
    {"numbits", {TK_IO_PARAMETER, 71}},
    {"wink", {TK_NODE_EVENT, 115}},
    {"flush_completes", {TK_NODE_EVENT, 100}},
    {"by", {TK_RANGE, 102}},
    {"msg_completes", {TK_MESSAGE_EVENT, 106}},
    {"resp_arrives", {TK_MESSAGE_EVENT, 117}},
    {"nv_update_completes", {TK_NV_EVENT, 109}},
    {"nv_update_fails", {TK_NV_EVENT, 110}},
    {"stimer", {TK_TIMER, 2}},
    {"unackd_rpt", {TK_SERVICE, 131}},
    {"nonauth", {TK_SERVICE, 125}},
    {"max_rate_est", {TK_RATE, 122}},
    {"far", {TK_STORAGE, 2048}},
    {"volatile", {TK_QUALIFIER, 8192}},
    {"union", {TK_STRUCT_UNION, 36}},
    {"msg_out", {TK_MESSAGE_OBJECT, 41}},
    {"resp_in", {TK_MESSAGE_OBJECT, 56}},
    {"nonbind", {TK_BIND, 123}},
    {"device_specific", {TK_CP_FLAG, 3}},
    {"object_disabled", {TK_CP_FLAG, 5}},
    {"config_prop", {TK_CP_KEYWORD, 0}},
};

// The typedef names of the all-constructs model (in the token lists, every name beginning
// with "T_" is one too).
const char* const kFixtureTypeNames[] = {"count_t",  "level_t",          "mode_t",
                                         "member_t", "SNVT_temperature", "SCPT_max_send_time"};

// One token with the spelling it came from. The parser is given a pointer into text, so the
// element must stay in place while a parse is running.
struct TestToken {
  ParseSymbol symbol;
  std::string text;
};

/// The token list being parsed, and the rules reduced.
struct TokenList {
  // Replaced by ParseText for each model; NextTestToken returns pointers into it.
  std::vector<TestToken> tokens;
  // Index of the token to hand out next. It equals tokens.size() once the whole text was read,
  // which the error tests use to see that no input was left behind.
  size_t next = 0;
  // Rule numbers in the order of their reduction, repeats included. ParseText does not clear them,
  // so several parses in one test add up.
  std::vector<uint16_t> reduced;
};
// Global because the callbacks of a ParserTokenSource are plain functions that get no context
// argument.
TokenList gList;

// The file name is ignored: whatever model Parse is told to open, the tokens come from gList.
void StartTokens(const char*) {
  gList.next = 0;
}
// Hands out the listed tokens in order and then the end token as often as it is asked for. The end
// token does not advance gList.next, so next never passes the size of the list.
int NextTestToken(ParseSymbol* token, const char** text) {
  static const TestToken kEnd{{TK_EOF, {1, 99, 1}, nullptr, kNoName}, ""};
  const TestToken& t = gList.next < gList.tokens.size() ? gList.tokens[gList.next++] : kEnd;
  *token = t.symbol;
  *text = t.text.c_str();
  return static_cast<int>(t.symbol.symbol);
}
/// The test language declares no names of its own: a long model's semantic errors are kept
/// from reaching the error limit, which would end its parse.
bool gBelowErrorLimit = false;

void Reduced(uint16_t rule) {
  // Recorded for the test that wants every rule of the grammar used at least once.
  gList.reduced.push_back(rule);
  // Only the count is put back. The worst level and the captured messages stay, so a syntax error
  // in a long model is still seen by the test.
  if (gBelowErrorLimit)
    gState.diag.errorCount = 0;
}
// With the rule callback set, the parser follows runs of pass-through reductions rule by rule, so
// gList.reduced names those rules as well.
const ParserTokenSource kTestSource = {StartTokens, NextTestToken, Reduced};

// Decides by spelling alone, not by what the model has declared: a name is a type name even before
// its typedef and where it is being declared anew.
bool IsTypeName(const std::string& word) {
  // Searching backwards from position 0 can match only at the start of the word, so "T_a" passes
  // and "xT_a" does not.
  if (word.rfind("T_", 0) == 0)
    return true;
  // These must match in full, unlike the prefix above. A typedef added to the all-constructs model
  // under another name has to be added to the list, or its uses are read as plain identifiers.
  for (const char* name : kFixtureTypeNames)
    if (word == name)
      return true;
  return false;
}

// The cast is needed because isalnum is undefined for a negative char.
bool IsWordChar(char c) {
  return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

/// The tokens of a text of the test language, with their lines and columns.
std::vector<TestToken> Tokenize(const std::string& text) {
  std::vector<TestToken> tokens;
  uint16_t line = 1;
  // Index of the current line's first character, from which columns are counted.
  size_t lineStart = 0;
  // The loop header does not advance i; each branch must move it past what it consumed before it
  // continues.
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '\n') {
      ++line;
      // Steps over the newline and makes the character after it column 1 of the new line.
      lineStart = ++i;
      continue;
    }
    if (isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // Tested before the spelling table, which would otherwise cut the opening into '/' and '*'.
    if (text.compare(i, 2, "/*") == 0) {
      size_t end = text.find("*/", i + 2);
      // A comment that is never closed takes the rest of the text; the tokens before it are kept.
      if (end == std::string::npos)
        break;
      // Walks through the comment instead of jumping to its end, so that newlines inside it still
      // count and later tokens keep their right line and column.
      for (; i < end; ++i)
        if (text[i] == '\n') {
          ++line;
          lineStart = i + 1;
        }
      i = end + 2;
      continue;
    }
    // Lines and columns count from 1: a token at index 12 of a line that starts at index 10 is in
    // column 3. Symbol 0 and kNoName stand until a branch below replaces them.
    ParseSymbol s{0, {1, static_cast<uint16_t>(i - lineStart + 1), line}, nullptr, kNoName};
    size_t length = 1;
    if (IsWordChar(c)) {
      // Takes the whole run of letters, digits and underscores, so "int" inside "int_x" is not
      // read as the keyword, and a number such as "0x1F" is one token.
      while (i + length < text.size() && IsWordChar(text[i + length]))
        ++length;
    } else if (c == '"' || c == '\'') {
      // The length includes both quotes: for "ab" in quotes at index 4 the closing one is at 7,
      // which gives 7 - 4 + 1 = 4. The next quote of the same kind ends the literal, also after a
      // backslash, so the test texts must close their literals and not escape quotes.
      length = text.find(c, i + 1) - i + 1;
    } else {
      // Tries three characters, then two, and settles for one without a lookup. From "<<=" it
      // takes all three, while "<<1" falls back to "<<". At the end of the text substr returns
      // fewer characters than asked for: a final ';' is found with length 3, which moves i past
      // the end and so ends the outer loop.
      for (length = 3; length > 1 && !kSpellings.count(text.substr(i, length)); --length) {
      }
    }
    std::string word = text.substr(i, length);
    i += length;
    // The table is asked before the checks for names, so a listed word is always its keyword and
    // cannot be a name in a test model. A keyword missing from the table becomes an identifier
    // without any warning.
    auto known = kSpellings.find(word);
    if (known != kSpellings.end()) {
      s.symbol = static_cast<uint32_t>(known->second.code);
      s.nameId = known->second.value;
    } else if (isdigit(static_cast<unsigned char>(c)) || c == '\'') {
      // Character literals count as constants too. No node is made, so the value of a number does
      // not reach the parser and these tests say nothing about it.
      s.symbol = TK_CONSTANT;
    } else if (c == '"') {
      s.symbol = TK_STRING;
    } else if (IsWordChar(c)) {
      // Only this choice separates type names from other names.
      s.symbol = IsTypeName(word) ? TK_TYPENAME : TK_IDENTIFIER;
      s.nameId = InternName(word.c_str());
    }
    // The word is kept beside the symbol because messages quote the token's text. A character that
    // none of the branches knows goes into the list with symbol 0.
    tokens.push_back({s, word});
  }
  return tokens;
}

// Runs the parser in the session that PhaseTest sets up, but with the tokens of gList in place of
// the lexer's.
class ParserTest : public PhaseTest {
protected:
  void SetUp() override {
    PhaseTest::SetUp();
    // The list is global, so tokens and reduced rules of an earlier test would still be in it.
    gList = TokenList{};
    SetParserTokenSource(&kTestSource);
  }
  void TearDown() override {
    // Taken off before the session ends, so that no later test in the same program parses from
    // gList.
    SetParserTokenSource(nullptr);
    PhaseTest::TearDown();
  }
  /// Parses the text; false when the compile aborted.
  bool ParseText(const std::string& text) {
    // The whole text is cut before the parse begins. Setting the tokens does not rewind
    // gList.next; that is left to StartTokens.
    gList.tokens = Tokenize(text);
    // The lambda captures nothing: the tokens reach the parser through gList. A syntax error does
    // not make this false, only an abort does, so callers check the accepted flag separately.
    return Guarded([] {
      DeclareEventRoutines();
      Parse("model.kx");
    });
  }
  static std::string Text() { return CapturedText(); }
};

// A row of the grammar table: group only labels the row in failure output, accepted is what the
// parse must conclude.
struct GroupCase {
  const char* group;
  const char* text;
  bool accepted;
};
// GoogleTest finds this by argument lookup and prints the row as text; without it a failure would
// show the bytes of the struct.
void PrintTo(const GroupCase& c, std::ostream* out) {
  *out << c.group << ": " << c.text;
}

// Each production group of the grammar, once accepted and once refused.
const GroupCase kGroupCases[] = {
    {"declarations", "int x , * y [ 4 ] = { 1 , 2 , } ;", true},
    {"declarations", "int x y ;", false},
    {"function definitions", "int f ( int a , char * ) { int i ; i = a ; return i ; }", true},
    {"old-style parameters", "f ( a , b ) int a ; char b ; { }", true},
    {"function definitions", "int f ( int a { }", false},
    {"functional blocks",
     "fblock T_prof { x [ 0 ] implements T_m ; director d ; } fb external_name ( \"n\" ) "
     "fb_properties { global y = 1 , static z range_mod_string ( \"r\" ) , } ;",
     true},
    {"functional blocks", "fblock T_prof { x implements ; } fb ;", false},
    {"I/O objects", "IO_4 input serial baud ( 4 ) ded __fast io = 1 ;", true},
    {"I/O objects", "IO_0 output bit clockedge ( * ) io ;", false},
    {"device properties", "device_properties { x = 1 , y range_mod_string ( \"a\" \"b\" ) } ;",
     true},
    {"device properties", "device_properties { = 1 }", false},
    {"when clauses",
     "priority preempt_safe when ( nv_update_occurs ( a .. b ) ) when ( reset ) { }", true},
    {"when clauses", "when ( reset { }", false},
    {"interrupt tasks", "interrupt ( IO_0 , clockedge ( + - ) ) { __lock { x ++ ; } }", true},
    {"interrupt tasks", "interrupt ( IO_0 , 5 ) { }", false},
    {"structs and enums",
     "struct s { unsigned a : 3 , : 5 ; const int * p ; } v ; enum e { A , B = 2 , } w ;", true},
    {"structs and enums", "struct { int a } v ;", false},
    {"type names", "int n = sizeof ( const char * [ 3 ] ) + ( int ( * ) ( void ) ) 0 ;", true},
    {"type names", "int n = sizeof ( int [ ) ;", false},
    {"network variables",
     "network output sync changeable_type sd_string ( \"s\" ) bind_info ( unackd , "
     "rate_est ( 4 ) auth ( config ) ) int nv nv_properties { p = 1 } ;",
     true},
    {"network variables", "network int nv ;", false},
    {"timers and message tags", "mtimer repeating t ; msg_tag bind_info ( ) m ;", true},
    {"timers and message tags", "mtimer repeating repeating t ;", false},
    {"configuration properties",
     "cp_family cp_info ( reset_required offline , ) range_mod_string ( \"x\" ) T_cpt c ;", true},
    {"configuration properties", "cp cp_info reset_required ) T_cpt c ;", false},
    {"statements",
     "void f ( ) { L : if ( a ) if ( b ) x = 1 ; else ; while ( c ) do ; while ( d ) ; "
     "for ( ; ; ) break ; switch ( e ) { case 1 : default : continue ; } goto L ; }",
     true},
    {"statements", "void f ( ) { if a ) ; }", false},
    {"expressions",
     "int x = a ? b : c || d && e | f ^ g & h == i < j << k + l * - m [ 1 ] . n -> o ++ ;", true},
    {"expressions", "int x = a + * ;", false},
    {"built-in functions and objects",
     "void f ( ) { io_out ( a , 1 ) ; x = msg_in . auth + nv_in_index ; sleep ( 1 , IO_0 ) ; "
     "io_set_clock ( a , clockedge ( - ) , invert ) ; }",
     true},
    {"built-in functions and objects", "void f ( ) { x = msg_in . 3 ; }", false},
    {"'::' references", "void f ( ) { x = a :: global_index + :: nv_len + a :: director ( 1 ) ; }",
     true},
    {"'::' references", "void f ( ) { x = :: 1 ; }", false},
};

// WithParamInterface adds only the parameter. TestWithParam would bring a second ::testing::Test
// base beside the one the fixture already has.
class ParserGroupTest : public ParserTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(ParserGroupTest, AcceptsOrRefusesTheGroupsForms) {
  const GroupCase& c = GetParam();
  // Holds for the refused forms as well: a syntax error is reported and the compile goes on
  // without an abort.
  ASSERT_TRUE(ParseText(c.text)) << Text();
  EXPECT_EQ(gState.parser.accepted, c.accepted) << Text();
  // Names the test language leaves undeclared are the semantic passes' errors, below level 3.
  if (c.accepted)
    EXPECT_LT(gState.diag.worstLevel, MSG_ERROR3) << Text();
  else
    EXPECT_EQ(gState.diag.worstLevel, MSG_ERROR3) << Text();
  // Ties the outcome to syntax messages in both directions, so a row cannot pass because some
  // other kind of error happened to refuse it.
  EXPECT_EQ(SyntaxMessages().empty(), c.accepted) << Text();
}

INSTANTIATE_TEST_SUITE_P(Groups, ParserGroupTest, ::testing::ValuesIn(kGroupCases));

// With an empty list the very first token is already the end token.
TEST_F(ParserTest, AnInputWithoutTokensIsMessage20WithoutPosition) {
  ASSERT_TRUE(ParseText(""));
  EXPECT_FALSE(gState.parser.accepted);
  EXPECT_NE(Text().find("[MDC#20]"), std::string::npos) << Text();
  EXPECT_EQ(gState.diag.worstLevel, MSG_ERROR3);
}

// Each model holds one syntax error to report, and most have another further on that must stay
// silent.
struct ErrorCase {
  const char* text;
  const char* message; // the number tag and the text it names
  // Looked for anywhere in the captured text, not only within the expected message.
  const char* insert;
};
const ErrorCase kErrorCases[] = {
    {"void f ( ) { int i ; i = 1 ;", "[MDC#21]", ""}, // the input ends in a body
    {"void f ( ) { x = while ; } int y ; int z = ) ;", "[MDC#301]", "\"while\""},
    {"void f ( ) { x = ( a ) ) ; } int y ; int z = ) ;", "[MDC#302]", "\")\""},
    // A typedef name that fails as a name too.
    {"int x = T_a T_b ; int z = ) ;", "[MDC#302]", "\"T_b\""},
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
  *out << c.text;
}

class ParserErrorTest : public ParserTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ParserErrorTest, ReportsTheSyntaxErrorOnceAndReadsTheRestOfTheInput) {
  const ErrorCase& c = GetParam();
  ASSERT_TRUE(ParseText(c.text));
  std::string text = Text();
  size_t at = text.find(c.message);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_NE(text.find(c.insert), std::string::npos) << text;
  // The search starts one character after the expected tag and so finds only later ones. In the
  // rows that end with "int z = ) ;" the stray parenthesis is a second syntax error, and a message
  // for it would fail here.
  EXPECT_EQ(text.find("[MDC#", at + 1), std::string::npos) << "a second report: " << text;
  // Although no further error is reported, the parser must go on asking for tokens up to the end.
  EXPECT_EQ(gList.next, gList.tokens.size()) << "the rest of the input was not read";
  EXPECT_FALSE(gState.parser.accepted);
  EXPECT_EQ(gState.diag.worstLevel, MSG_ERROR3);
}

INSTANTIATE_TEST_SUITE_P(Errors, ParserErrorTest, ::testing::ValuesIn(kErrorCases));

// The tokenizer delivers T_id as a type name each time, so acceptance shows that the parser itself
// took it for the name being declared, after "unsigned" and again after "int *".
TEST_F(ParserTest, ATypedefNameDeclaredAgainIsAcceptedThroughTheRetries) {
  // After "unsigned" the name is read as a second type specifier; the ',' takes it back.
  ASSERT_TRUE(ParseText("typedef int T_id ; unsigned T_id , y ; int * T_id ;"));
  EXPECT_TRUE(gState.parser.accepted) << Text();
  EXPECT_EQ(Describe(SyntaxMessages()), "") << Text();
}

// The ',' follows a type name here too, but that name is the only specifier. Taking it back as a
// declared name would leave the declaration without a type, so the error stands.
TEST_F(ParserTest, TheCommaRetryNeedsAnotherSpecifierBeforeTheTypedefName) {
  ASSERT_TRUE(ParseText("T_id , y ;"));
  EXPECT_FALSE(gState.parser.accepted);
  EXPECT_NE(Text().find("[MDC#302]"), std::string::npos) << Text();
}

/// An expression nested `depth` parentheses deep.
std::string Nested(int depth) {
  // For depth 2 the result is "int x = ( ( 1 ) ) ;".
  std::string text = "int x = ";
  for (int i = 0; i < depth; ++i)
    text += "( ";
  text += "1 ";
  for (int i = 0; i < depth; ++i)
    text += ") ";
  return text + ";";
}

struct DepthCase {
  int depth;        // parentheses around the constant
  const char* trap; // the trap, or null when the model is accepted
};
// The rows close in on the limit from both sides. One more parenthesis takes one more stack entry,
// so 127 is the deepest model that passes and 128 the first that fails. A change to the stack's
// size or to what is pushed ahead of the expression moves these numbers.
const DepthCase kDepthCases[] = {
    {120, nullptr},         // well inside the stack
    {127, nullptr},         // the constant is read into the stack's last entry
    {128, "***TRAP 51***"}, // the constant is read beside the full stack and finds it full
    {129, "***TRAP 51***"}, // the constant, shifted and reduced at once, finds the stack full
    {200, "***TRAP 50***"},
};

void PrintTo(const DepthCase& c, std::ostream* out) {
  *out << c.depth;
}

class ParserDepthTest : public ParserTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(ParserDepthTest, AFullValueStackIsATrapThatEndsTheCompile) {
  const DepthCase& c = GetParam();
  // The trap aborts the compile, so ParseText returns false exactly for the rows that name one.
  EXPECT_EQ(ParseText(Nested(c.depth)), c.trap == nullptr);
  EXPECT_EQ(gState.parser.accepted, c.trap == nullptr);
  if (c.trap) {
    EXPECT_NE(Text().find(c.trap), std::string::npos) << Text();
  } else {
    // The accepted models must be silent altogether, warnings included.
    EXPECT_EQ(Text(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, ParserDepthTest, ::testing::ValuesIn(kDepthCases));

// The counterpart of the depth test: the same trap is reported, but control comes back to the
// parser, which has to give up in good order by itself.
TEST_F(ParserTest, AFullValueStackEndsTheParseAlsoWhenTrapsAreTolerated) {
  gState.session.options[OPT_TOLERATETRAPS] = 1;
  // True here, where the same depth without the option aborts. The declaration after the
  // expression gives the parser input that it must read but no longer parse.
  ASSERT_TRUE(ParseText(Nested(200) + " int y ;"));
  EXPECT_NE(Text().find("***TRAP 50***"), std::string::npos) << Text();
  EXPECT_EQ(gState.diag.worstLevel, MSG_ERROR3) << "the rest of the model is not parsed";
  EXPECT_FALSE(gState.parser.accepted);
  // The parse stopped deep inside the expression, so the entries pushed until then must have been
  // released.
  EXPECT_EQ(gState.parser.depth, 0) << "values left on the stack";
  EXPECT_EQ(gList.next, gList.tokens.size());
}

// A model and whether parsing it must set the parser's ignoredConstruct flag.
struct ModeCase {
  const char* text;
  bool ignored; // a construct the interface modes drop
};
const ModeCase kModeCases[] = {
    {"void f ( ) { }", true},
    {"IO_0 output bit io ;", true},
    {"when ( reset ) { }", true},
    {"interrupt ( repeating ) { }", true},
    // Last: a family of no type-library type is an error, after which nothing more is parsed.
    {"int x ; fblock T_p { } fb ; int cp_family a ; device_properties { a = 1 } ;", false},
};

TEST_F(ParserTest, InTheInterfaceModesMarksTheConstructsTheyDrop) {
  // The expectations hold only in these modes, so the test stops if the fixture's session is in
  // another one.
  ASSERT_TRUE(InInterfaceMode());
  // The rows share one session: declarations and captured messages of earlier rows are still
  // there, and only the two fields reset below start afresh.
  for (const ModeCase& c : kModeCases) {
    // The block's profile is in no library here (431): each text is parsed as if alone.
    gState.parser.ignoredConstruct = false;
    // An error left over from the row before would keep this one from being parsed.
    gState.diag.worstLevel = 0;
    ASSERT_TRUE(ParseText(c.text));
    // Dropping a construct is no refusal: the parser accepts the model and only sets the flag.
    EXPECT_TRUE(gState.parser.accepted) << c.text << Text();
    EXPECT_EQ(gState.parser.ignoredConstruct, c.ignored) << c.text;
  }
}

TEST_F(ParserTest, TheAllConstructsModelUsesEveryRuleWithoutASyntaxError) {
  std::string text = FileText(std::string(NEXORA_TEST_DATA) + "/parser/all_constructs.kx");
  // Stops here when there is no model to read, which would otherwise appear as an input without
  // tokens.
  ASSERT_FALSE(text.empty());
  gBelowErrorLimit = true;
  bool parsed = ParseText(text);
  // Lowered before the assertion, which leaves the test when it fails. The fixture does not reset
  // this global, so later tests would run with their error count held at zero.
  gBelowErrorLimit = false;
  ASSERT_TRUE(parsed) << Text();
  EXPECT_TRUE(gState.parser.accepted);
  EXPECT_EQ(Describe(SyntaxMessages()), "") << Text();
  // A rule added to the grammar fails here until the model has a construct that reduces it, and
  // new keywords in the model need an entry in kSpellings.
  EXPECT_EQ(RulesNotReduced(gList.reduced), std::vector<uint16_t>{});
}

} // namespace
} // namespace modcomp_test
