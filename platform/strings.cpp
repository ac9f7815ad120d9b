// printf-style formatting, ASCII case folding and trimming.
#include "platform/strings.h"

#include <cstdio>
#include <vector>

namespace plat {

std::string FormatV(const char* format, va_list args) {
  // A null format gives an empty string, so it never reaches vsnprintf.
  if (!format)
    return {};
  va_list copy;
  // The first vsnprintf consumes the list it is given, so it works on a copy and leaves args
  // intact for the second pass below.
  va_copy(copy, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0)
    return {};
  // n leaves out the NUL: a text of 255 characters still fits the 256 bytes, while one of 256 was
  // cut short and is formatted again.
  if (static_cast<size_t>(n) < sizeof small)
    return std::string(small, n);
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), format, args);
  return std::string(big.data(), n);
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = FormatV(format, args);
  va_end(args);
  return s;
}

std::string FormatDynamic(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = FormatV(format, args);
  va_end(args);
  return s;
}

// Folds A to Z only, whatever the locale; bytes of multi-byte characters pass through unchanged.
static char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
static char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Compares the folded bytes as unsigned, so bytes from 0x80 up sort after ASCII. When one text is
// a prefix of the other the shorter comes first: "AB" against "abc" gives -1.
int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(Lower(a[i]));
    unsigned char y = static_cast<unsigned char>(Lower(b[i]));
    if (x != y)
      return x < y ? -1 : 1;
  }
  if (a.size() == b.size())
    return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::string ToLower(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    c = Lower(c);
  return s;
}

std::string ToUpper(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    c = Upper(c);
  return s;
}

// A text made up wholly of characters from the set gives an empty string, as an empty text does.
std::string TrimLeft(std::string_view text, std::string_view set) {
  size_t b = text.find_first_not_of(set);
  return b == std::string_view::npos ? std::string() : std::string(text.substr(b));
}

std::string TrimRight(std::string_view text, std::string_view set) {
  size_t e = text.find_last_not_of(set);
  return e == std::string_view::npos ? std::string() : std::string(text.substr(0, e + 1));
}

std::string Trim(std::string_view text, std::string_view set) {
  return TrimRight(TrimLeft(text, set), set);
}

} // namespace plat
