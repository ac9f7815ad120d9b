// The tokens of typecat's text files and the checked reads the readers share.
#include "outside/typecat/text_scanner.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/strings.h"

namespace typecat {
namespace {

// The character classes of the scanner, one table lookup a character.
enum CharClass : uint8_t { kBlank = 1, kMarkChar = 2, kEndsWord = 4, kNameChar = 8 };
// Characters left at 0, such as '-', '.', '*' and ':' and the bytes from 0x80 up, end no word, so
// "-12", "1.5", "2:5" and "A0FF*3" each scan as a single word. The readers take them apart
// afterwards.
constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> classes{};
  for (unsigned char c : {' ', '\t', '\r', '\n', '\f'})
    classes[c] = kBlank | kEndsWord;
  for (unsigned char c : {'{', '}', ';', '=', ','})
    classes[c] = kMarkChar | kEndsWord;
  classes['"'] = classes['#'] = classes['\0'] = kEndsWord;
  for (int c = 0; c < 256; ++c)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
      classes[c] = kNameChar;
  return classes;
}
constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

// The cast matters where char is signed: a byte from 0x80 up would otherwise index before the
// table.
bool Is(char c, CharClass what) {
  return (kClasses[static_cast<unsigned char>(c)] & what) != 0;
}

} // namespace

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// An empty text is refused, which lets ReadReference use an empty name to mean "given by number".
bool IsIdentifier(std::string_view text) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9'))
    return false;
  for (char c : text)
    if (!Is(c, kNameChar))
      return false;
  return true;
}

// Leaves value untouched when it answers false. A leading zero does not mean octal: "010" is 10.
bool ParseInteger(std::string_view word, int64_t& value) {
  bool negative = false;
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" is too short for the prefix; it stays decimal, from_chars stops at the 'x' and the
  // word is refused.
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    word.remove_prefix(2);
  }
  // A lone sign leaves nothing to parse, and a second one, as in "--5" or "0x-5", is refused here.
  if (word.empty() || word[0] == '-' || word[0] == '+')
    return false;
  uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), magnitude, base);
  if (error != std::errc() || end != word.data() + word.size())
    return false;
  // The negative side reaches one further: 1 << 63 is accepted after a minus and becomes
  // INT64_MIN. The subtraction below is done unsigned, since negating that magnitude as int64_t
  // would overflow.
  if (magnitude > (negative ? uint64_t(1) << 63 : uint64_t(INT64_MAX)))
    return false;
  value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
  return true;
}

// The first token is scanned at once, so token_ is the next unread token from here on. A bad first
// token therefore throws from the constructor.
Scanner::Scanner(std::string_view text) : text_(text) {
  Scan();
}

void Scanner::Fail(const std::string& message) const {
  throw FormatError(token_.line, message);
}

// Works on local copies of position and line and stores them before a token is built, so that a
// failure inside a string or word reports the line that token starts on.
void Scanner::Scan() {
  const char* p = text_.data() + pos_;
  const char* end = text_.data() + text_.size();
  int line = line_;
  for (;;) {
    // Runs of spaces, which line up the comments, are stepped over eight at a time.
    while (end - p >= 8 && std::memcmp(p, "        ", 8) == 0)
      p += 8;
    // Newlines are counted here alone: a comment stops in front of its newline, and a string may
    // not contain one.
    while (p < end && Is(*p, kBlank))
      line += *p++ == '\n';
    if (p < end && *p == '#') {
      // Comments are short: a loop of our own keeps the scan free of calls.
      while (p < end && *p != '\n')
        ++p;
      continue;
    }
    break;
  }
  line_ = line;
  pos_ = static_cast<std::size_t>(p - text_.data());
  token_.kind = Token::kEnd;
  token_.text = {};
  token_.line = line;
  if (p == end)
    return;
  char c = *p;
  if (Is(c, kMarkChar)) {
    token_.kind = Token::kMark;
    token_.text = std::string_view(p, 1);
    ++pos_;
    return;
  }
  if (c == '"') {
    ScanString();
    return;
  }
  const char* start = p;
  // A quote ends a word too: ab"cd" is a word followed by a string. Starting on a NUL, the loop
  // takes no character at all.
  while (p < end && !Is(*p, kEndsWord))
    ++p;
  pos_ = static_cast<std::size_t>(p - text_.data());
  token_.kind = Token::kWord;
  token_.text = std::string_view(start, static_cast<std::size_t>(p - start));
  // A NUL ends a word only to be refused here.
  if (p < end && *p == '\0')
    FailNulInWord();
}

void Scanner::FailNulInWord() const {
  Fail("a NUL byte in the text");
}

void Scanner::ScanString() {
  token_.kind = Token::kString;
  std::size_t start = ++pos_;
  // Most strings hold no escape: their text is the file's own.
  for (;; ++pos_) {
    if (pos_ >= text_.size() || text_[pos_] == '\n')
      Fail("a string that does not end on its line");
    char c = text_[pos_];
    if (c == '"') {
      token_.text = text_.substr(start, pos_ - start);
      ++pos_;
      return;
    }
    if (c == '\0')
      Fail("a NUL byte in a string");
    if (c == '\\')
      break;
  }
  // What was read before the first backslash is copied, and the loop below resumes on that
  // backslash.
  std::string& text = resolved_[nextResolved_];
  nextResolved_ ^= 1;
  text.assign(text_.substr(start, pos_ - start));
  for (;; ++pos_) {
    if (pos_ >= text_.size() || text_[pos_] == '\n')
      Fail("a string that does not end on its line");
    char c = text_[pos_];
    if (c == '"') {
      token_.text = text;
      ++pos_;
      return;
    }
    if (c == '\0')
      Fail("a NUL byte in a string");
    if (c != '\\') {
      text += c;
      continue;
    }
    if (++pos_ >= text_.size())
      Fail("a string that does not end on its line");
    switch (text_[pos_]) {
    case 'n':
      text += '\n';
      break;
    case 't':
      text += '\t';
      break;
    case 'r':
      text += '\r';
      break;
    case '"':
      text += '"';
      break;
    case '\\':
      text += '\\';
      break;
    case 'x': {
      // pos_ is on the 'x'. For \x41 the digits give 4 * 16 + 1 = 65, 'A'; pos_ then moves to the
      // second digit and the loop steps past it. A missing digit, at the end of the text or before
      // the closing quote, gives -1.
      int high = pos_ + 1 < text_.size() ? HexDigitValue(text_[pos_ + 1]) : -1;
      int low = pos_ + 2 < text_.size() ? HexDigitValue(text_[pos_ + 2]) : -1;
      if (high < 0 || low < 0)
        Fail("\\x in a string needs two hexadecimal digits");
      if (high == 0 && low == 0)
        Fail("\\x00 in a string: a string cannot hold its terminator");
      text += char(high * 16 + low);
      pos_ += 2;
      break;
    }
    default:
      Fail("an unknown escape in a string");
    }
  }
}

// The copy is needed because Scan overwrites token_; the scanner is then already one token ahead
// of what the caller holds.
Token Scanner::Next() {
  Token token = token_;
  Scan();
  return token;
}

bool Scanner::IsWord(std::string_view word) const {
  return token_.kind == Token::kWord && token_.text == word;
}

// The kind is tested first, as the text of a kEnd token is empty and has no first character.
bool Scanner::IsMark(char mark) const {
  return token_.kind == Token::kMark && token_.text[0] == mark;
}

bool Scanner::AcceptWord(std::string_view word) {
  if (!IsWord(word))
    return false;
  Scan();
  return true;
}

bool Scanner::AcceptMark(char mark) {
  if (!IsMark(mark))
    return false;
  Scan();
  return true;
}

void Scanner::ExpectWord(std::string_view word) {
  if (!AcceptWord(word))
    Fail(plat::Format("'%.*s' expected", int(word.size()), word.data()));
}

void Scanner::ExpectMark(char mark) {
  if (!AcceptMark(mark))
    Fail(plat::Format("'%c' expected", mark));
}

void Scanner::ExpectHeader(std::string_view kind) {
  if (!IsWord("typecat"))
    Fail("not a typecat file: it must begin with \"typecat " + std::string(kind) + " 1;\"");
  Scan();
  if (!IsWord(kind))
    Fail("not a typecat " + std::string(kind) + " file");
  Scan();
  if (!AcceptWord("1"))
    Fail("only version 1 of the format is known");
  ExpectMark(';');
}

std::string Scanner::ReadWord(const char* what) {
  return std::string(TakeWord(what));
}

std::string Scanner::ReadName(const char* what) {
  return std::string(TakeName(what));
}

std::string_view Scanner::TakeWord(const char* what) {
  if (token_.kind != Token::kWord)
    Fail(plat::Format("%s expected", what));
  return Next().text;
}

// The checks come before Next, so a failure names the line of the refused token itself.
std::string_view Scanner::TakeName(const char* what) {
  if (token_.kind != Token::kWord || !IsIdentifier(token_.text))
    Fail(plat::Format("%s expected (a C identifier)", what));
  if (token_.text.size() > kMaxNameLength)
    Fail(plat::Format("%s longer than %zu characters", what, kMaxNameLength));
  return Next().text;
}

std::string Scanner::ReadText(const char* what) {
  if (token_.kind != Token::kWord && token_.kind != Token::kString)
    Fail(plat::Format("%s expected", what));
  return std::string(Next().text);
}

int64_t Scanner::ReadInteger(const char* what, int64_t minimum, int64_t maximum) {
  int64_t value = 0;
  if (token_.kind != Token::kWord || !ParseInteger(token_.text, value))
    Fail(plat::Format("%s expected (a number)", what));
  if (value < minimum || value > maximum)
    Fail(plat::Format("%s %lld outside %lld..%lld", what, static_cast<long long>(value),
                      static_cast<long long>(minimum), static_cast<long long>(maximum)));
  Scan();
  return value;
}

// The number is parsed as a double and then rounded to float, so a value above FLT_MAX can be told
// from one in range. "inf" and "nan", which from_chars accepts, fail the isfinite test. The result
// is the bit pattern: 1.0 gives 0x3F800000.
int32_t Scanner::ReadFloatBits(const char* what) {
  double value = 0;
  std::string_view word = token_.text;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (token_.kind != Token::kWord || error != std::errc() || end != word.data() + word.size() ||
      !std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
    Fail(plat::Format("%s expected (a number a float holds)", what));
  Scan();
  float single = static_cast<float>(value);
  int32_t bits = 0;
  std::memcpy(&bits, &single, sizeof bits);
  return bits;
}

// "A0FF*3,01" gives the pair A0 FF three times and then 01, seven bytes: the count repeats the
// whole run, not its last byte. At least one run is required.
std::vector<uint8_t> Scanner::ReadBytes(const char* what) {
  std::vector<uint8_t> bytes;
  do {
    std::string word = ReadWord(what);
    std::string_view digits = word;
    int64_t repeat = 1;
    if (auto star = digits.find('*'); star != std::string_view::npos) {
      if (!ParseInteger(digits.substr(star + 1), repeat) || repeat < 1 || repeat > 65535)
        Fail(plat::Format("%s: a repeat count from 1 to 65535 expected after '*'", what));
      digits = digits.substr(0, star);
    }
    if (digits.empty() || digits.size() % 2 != 0)
      Fail(plat::Format("%s: pairs of hexadecimal digits expected", what));
    std::vector<uint8_t> run;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
      int high = HexDigitValue(digits[i]), low = HexDigitValue(digits[i + 1]);
      if (high < 0 || low < 0)
        Fail(plat::Format("%s: pairs of hexadecimal digits expected", what));
      run.push_back(uint8_t(high * 16 + low));
    }
    // Checked before the bytes are added, so a large count cannot first build a huge vector.
    if (bytes.size() + run.size() * repeat > 65535)
      Fail(plat::Format("%s longer than 65535 bytes", what));
    for (int64_t i = 0; i < repeat; ++i)
      bytes.insert(bytes.end(), run.begin(), run.end());
  } while (AcceptMark(','));
  return bytes;
}

// Once the key matches, the '=' is required: a key word without it raises an error instead of
// answering false.
bool Scanner::AcceptKey(std::string_view key) {
  if (!IsWord(key))
    return false;
  Scan();
  ExpectMark('=');
  return true;
}

} // namespace typecat
