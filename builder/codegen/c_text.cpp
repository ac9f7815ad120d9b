// Escaping of texts for C string literals and comments.
#include "builder/codegen/c_text.h"

#include "platform/strings.h"

namespace {

// Tests ASCII digits only, independent of the locale; Escaped and DecodeInterfaceText must agree
// on this set.
bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string Escaped(std::string_view text, bool escapeBlanks, bool comment) {
  std::string out;
  bool afterEscape = false;
  char previous = 0; // the last character written as itself, 0 after an escape
  for (char c : text) {
    // Without the cast, a byte such as 0xE9 could be negative in a signed char and be formatted
    // with more than two digits.
    const unsigned char byte = static_cast<unsigned char>(c);
    bool escape = byte < 0x20 || byte > 0x7E || c == '"' || c == '\\' ||
                  (escapeBlanks && c == ' ') || (afterEscape && IsHexDigit(c)) ||
                  (c == '?' && previous == '?') ||
                  (comment && ((c == '/' && previous == '*') || (c == '*' && previous == '/')));
    if (escape)
      out += plat::Format("\\x%02X", byte);
    else
      out += c;
    // An escaped digit counts as an escape too, so a whole run of hexadecimal digits after one is
    // escaped.
    afterEscape = escape;
    previous = escape ? 0 : c;
  }
  return out;
}

} // namespace

std::string CLiteralText(std::string_view text, bool escapeBlanks) {
  return Escaped(text, escapeBlanks, false);
}

std::string CCommentText(std::string_view text) {
  return Escaped(text, false, true);
}

std::string DecodeInterfaceText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // All four characters must be present; a cut-off "\x4" at the end is copied unchanged.
    if (text[i] == '\\' && i + 3 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        IsHexDigit(text[i + 2]) && IsHexDigit(text[i + 3])) {
      // Both digits are already checked, so stoi cannot throw here.
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
      // With the loop's own increment this passes all four characters. The decoded byte is not
      // read again, so "\x5Cx41" gives the text "\x41" and not "A".
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}
