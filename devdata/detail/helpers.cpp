// Helpers inside devdata.
#include "devdata/detail/helpers.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "devdata/dxv_exception.h"

namespace devdata_detail {

void DebugTrace(const char* format, ...) {
  // The variable is read again on every call, and an empty value counts the same as an unset one.
  const char* on = std::getenv("NEXORA_DEBUG_OUTPUT");
  if (!on || !*on)
    return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

namespace {
bool IsBlank(char c) {
  // isspace is undefined for negative values, which a plain char above 0x7F can have, hence the
  // cast.
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Walks both texts in step, so "a b" equals "ab".
bool EqualSkipping(const char* a, const char* b, bool foldCase) {
  if (!a || !b)
    return false;
  for (;;) {
    while (*a && IsBlank(*a))
      ++a;
    while (*b && IsBlank(*b))
      ++b;
    // Blanks are skipped before this test, so trailing ones do not count: "ab " equals "ab".
    if (!*a || !*b)
      return !*a && !*b;
    char x = *a, y = *b;
    if (foldCase) {
      x = static_cast<char>(std::tolower(static_cast<unsigned char>(x)));
      y = static_cast<char>(std::tolower(static_cast<unsigned char>(y)));
    }
    if (x != y)
      return false;
    ++a;
    ++b;
  }
}
} // namespace

bool EqualIgnoringBlanks(const char* a, const char* b) {
  return EqualSkipping(a, b, false);
}
bool EqualIgnoringBlanksNoCase(const char* a, const char* b) {
  return EqualSkipping(a, b, true);
}

bool NearlyEqual(double a, double b) {
  // The tolerance is absolute. Neighbouring doubles from 2 upward lie further apart than this, so
  // there the test amounts to exact equality.
  return std::fabs(a - b) <= 2.220446049250313e-16;
}

bool PathExists(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0;
}

long ToLong(const std::string& text) {
  char* end = nullptr;
  // Base 0 takes the base from the prefix: "0x10" is 16 and "010" is 8. A number out of range
  // comes back as strtol's limit and does not throw.
  long value = std::strtol(text.c_str(), &end, 0);
  if (*end)
    throw CDXVException(101u, text.c_str());
  return value;
}

unsigned long ToULong(const std::string& text) {
  char* end = nullptr;
  unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (*end)
    throw CDXVException(101u, text.c_str());
  return value;
}

double ToDouble(const std::string& text) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (*end)
    throw CDXVException(101u, text.c_str());
  return value;
}

int LeadingInt(const char* text) {
  // The text must not be null. Whatever follows the digits is ignored, so "12ab" gives 12.
  long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return static_cast<int>(value);
}

} // namespace devdata_detail
