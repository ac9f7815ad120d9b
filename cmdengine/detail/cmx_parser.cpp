// The command-language tokenizer and the value readers of a token.
#include "cmdengine/detail/cmx_parser.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "cmdengine/cmx_exception.h"
#include "cmdengine/cmx_interface.h"
#include "platform/strings.h"

namespace {

// Engine string: "Error: Command not understood: %s".
constexpr unsigned kStrNotUnderstood = 10;

[[noreturn]] void NotUnderstood(const std::string& word) {
  throw CCmxException(CMX_SYNTAX_ERROR, CCmxException::StringId{kStrNotUnderstood}, word.c_str());
}

} // namespace

// Leaves out untouched when the text is no boolean. AssignValue uses the false result to decide
// whether a word after a flag belongs to it.
bool CToken::GetBool(bool& out) const {
  if (plat::EqualsNoCase(text, "on") || plat::EqualsNoCase(text, "yes") || text == "+" ||
      text == "1") {
    out = true;
    return true;
  }
  if (plat::EqualsNoCase(text, "off") || plat::EqualsNoCase(text, "no") || text == "-" ||
      text == "0") {
    out = false;
    return true;
  }
  return false;
}

// Base 0 accepts prefixes: "0x10" is 16 and "010" is 8. The end check refuses "12abc", and errno
// is cleared first because strtol sets it only on failure. The output may be changed even when
// false is returned.
bool CToken::GetNumber(long& out) const {
  if (text.empty())
    return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtol(text.c_str(), &end, 0);
  return errno == 0 && end && *end == '\0';
}

bool CToken::GetNumber(std::string& out) const {
  long value = 0;
  if (!GetNumber(value))
    return false;
  out = text;
  return true;
}

// The 0x prefix is optional, so "1F" and "0x1F" both give 31. The upper bound matters where
// unsigned long has 64 bits: "100000000" is refused.
bool CToken::GetHex(unsigned long& out) const {
  // strtoul would take a sign and turn "-1" into the largest value; a hexadecimal value has none.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ')
    return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoul(text.c_str(), &end, 16);
  return errno == 0 && end && *end == '\0' && out <= UINT32_MAX;
}

bool CToken::GetHex(std::string& out) const {
  unsigned long value = 0;
  if (!GetHex(value))
    return false;
  out = text;
  return true;
}

bool CToken::GetText(std::string& out) const {
  out = text;
  return !text.empty();
}

// The stack is last in, first out, which keeps the order: after "-b" the token n of "-n=5" is read
// with 5 already pushed, then n goes on top and comes back before 5. When the stack is full, the
// token is refused.
bool CParserInput::PutBack(CToken token) {
  if (pushed_ >= kStackSize)
    return false;
  stack_[pushed_++] = std::move(token);
  return true;
}

bool CParserInput::TakePushed(CToken& out) {
  if (pushed_ == 0)
    return false;
  out = std::move(stack_[--pushed_]);
  return true;
}

bool CParserInput::Deliver(CToken& out) {
  // Positions count tokens, not characters: "-x=5" as the first word gives x position 1 and 5
  // position 2.
  out.position = ++context_.counter;
  out.source = context_.name;
  return true;
}

void CParserInput::PushValue(std::string text, int kind) {
  // Runs of blanks, equals signs and colons in front of a value go; "-x = 5" is x with 5.
  for (;;) {
    text = plat::Trim(text, " ");
    // Nothing is pushed for "-x=", so the following word can still become the value.
    if (text.empty())
      return;
    if (text[0] != '=' && text[0] != ':')
      break;
    text.erase(0, 1);
    // A separator ties the text to its option, so even a word becomes a value.
    kind = CToken::kValue;
  }
  PutBack(CToken(kind, std::move(text)));
}

// Returns false for a word to be skipped, and throws for "-", "--" and "--x".
bool CParserInput::Tokenize(const std::string& word, CToken& out, const char* extra) {
  if (word.empty() || word == "=")
    return false;
  if (word[0] == '-') {
    if (word.size() == 1)
      NotUnderstood(word);
    if (word[1] == '-') {
      // A long option's name has at least two characters.
      if (word.size() < 4)
        NotUnderstood(word);
      std::string name = word.substr(2);
      size_t end = name.find_first_of("=: \t");
      if (end == std::string::npos) {
        out = CToken(CToken::kLongOption, name);
        return true;
      }
      // On the command line, one argument "--name foo" split at the blank gives a free word, which
      // a flag can put back; in a command file, where extra is null, foo is an attached value.
      bool byExtra = extra && std::string(extra).find(name[end]) != std::string::npos;
      out = CToken(CToken::kLongOption, name.substr(0, end));
      PushValue(name.substr(end), byExtra ? CToken::kWord : CToken::kValue);
      return true;
    }
    out = CToken(CToken::kShortOption, word[1]);
    // The rest after the letter is its value, so "-xy" is x with the value y, not two options.
    PushValue(word.substr(2), CToken::kValue);
    return true;
  }
  // A word that begins with '/' is a path, except the help switch "/?" with or without a topic.
  if (word.size() >= 2 && word[0] == '/' && word[1] == '?') {
    out = CToken(CToken::kShortOption, '?');
    PushValue(word.substr(2), CToken::kValue);
    return true;
  }
  out = CToken(CToken::kWord, word);
  return true;
}

bool CFileParser::GetToken(CToken& out) {
  if (TakePushed(out))
    return Deliver(out);
  std::string raw;
  while (readLine_(raw)) {
    std::string line;
    line.reserve(raw.size());
    // Tabs are removed, not replaced by blanks, so a tab between a long name and its value would
    // join the two.
    for (char c : raw)
      if (c != '\n' && c != '\r' && c != '\x1A' && c != '\t')
        line += c;
    line = plat::Trim(line, " ");
    if (line.empty() || line[0] == ';' || line[0] == '#')
      continue;
    if (Tokenize(line, out, nullptr))
      return Deliver(out);
  }
  return false;
}

bool CCmdlineParser::GetToken(CToken& out) {
  if (TakePushed(out))
    return Deliver(out);
  while (left_ > 0) {
    const char* text = *next_;
    // The argument is passed before it is tokenized, so after an exception the next call goes on
    // with the one behind it.
    ++next_;
    --left_;
    std::string word = text ? text : "";
    if (word == "?")
      word = "/?";
    if (Tokenize(word, out, " "))
      return Deliver(out);
  }
  return false;
}
