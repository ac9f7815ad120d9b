// The tokens of typecat's text files (words, quoted strings, the marks { } ; = ,; comments from
// '#' to the line end) and the checked reads that the four file readers share.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace typecat {

/// Why a file was refused: the line and a message.
struct ReadError {
  int line = 0;
  std::string message;
};

/// Raised by the scanner and the readers; a reader turns it into its ReadError.
class FormatError : public std::runtime_error {
public:
  FormatError(int line, const std::string& message) : std::runtime_error(message), line(line) {}
  int line;
};

/// A token's text is a view: of the file's text for words, marks and strings without escapes,
/// of the scanner's own buffer for a string whose escapes it resolved. Either stays valid
/// until the scanner has moved two tokens on.
struct Token {
  enum Kind { kEnd, kWord, kString, kMark };
  Kind kind = kEnd;
  std::string_view text; ///< a string's text with its escapes resolved
  int line = 1;
};

/// The longest name a file may hold: a name and its terminator fit a 256-byte buffer.
constexpr std::size_t kMaxNameLength = 255;

class Scanner {
public:
  explicit Scanner(std::string_view text);

  const Token& Peek() { return token_; }
  Token Next();
  int Line() const { return token_.line; }
  [[noreturn]] void Fail(const std::string& message) const;

  bool AtEnd() const { return token_.kind == Token::kEnd; }
  bool IsWord(std::string_view word) const;
  bool IsMark(char mark) const;
  /// Takes the word or mark when it comes next.
  bool AcceptWord(std::string_view word);
  bool AcceptMark(char mark);
  void ExpectWord(std::string_view word);
  void ExpectMark(char mark);
  /// The header statement "typecat <kind> 1;".
  void ExpectHeader(std::string_view kind);

  /// Any word.
  std::string ReadWord(const char* what);
  /// A C identifier of at most kMaxNameLength characters.
  std::string ReadName(const char* what);
  /// As ReadWord and ReadName, as views of the file's text, which outlive the scanner.
  std::string_view TakeWord(const char* what);
  std::string_view TakeName(const char* what);
  /// A word or a quoted string.
  std::string ReadText(const char* what);
  /// A decimal or 0x-hexadecimal integer within [minimum, maximum].
  int64_t ReadInteger(const char* what, int64_t minimum, int64_t maximum);
  /// A decimal number that a single-precision float holds; gives its bit pattern.
  int32_t ReadFloatBits(const char* what);
  /// Hexadecimal byte pairs, each run optionally followed by "*count" to repeat it.
  std::vector<uint8_t> ReadBytes(const char* what);
  /// "key =" when `key` comes next.
  bool AcceptKey(std::string_view key);

private:
  void Scan();
  void ScanString();
  [[noreturn, gnu::cold, gnu::noinline]] void FailNulInWord() const;

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  Token token_;
  // Strings with escapes are resolved into these in turn, so that the token Next() gave out
  // outlives the scan of a following string.
  std::string resolved_[2];
  int nextResolved_ = 0;
};

/// Runs a reader's body; a FormatError it raises becomes `error` and the answer false.
template <class Body> bool ReadChecked(ReadError& error, Body body) {
  try {
    body();
    return true;
  } catch (const FormatError& failure) {
    error = {failure.line, failure.what()};
    return false;
  }
}

/// Parses an integer word (decimal or 0x-hexadecimal, with an optional sign).
bool ParseInteger(std::string_view word, int64_t& value);
bool IsIdentifier(std::string_view text);
/// The value of a hexadecimal digit, or -1.
int HexDigitValue(char c);

} // namespace typecat
