// Number and path text rules.
#include "builder/project/text_rules.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool Empty(const char* text) {
  return !text || !*text;
}

// Accepts both separators on every platform and gives npos when the path has neither.
size_t LastSeparator(const std::string& path) {
  return path.find_last_of("/\\");
}

} // namespace

bool ParseInt32(const char* text, int base, int& out) {
  if (Empty(text))
    return false;
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(text, &end, base);
  if (end == text || *end)
    return false;
  // The clamp is done by hand because long long is wider than 32 bits: "3000000000" gives
  // 2147483647. Texts beyond 64 bits are already limited by strtoll and end at the same bounds, so
  // errno needs no check.
  if (value > INT32_MAX)
    value = INT32_MAX;
  else if (value < INT32_MIN)
    value = INT32_MIN;
  out = static_cast<int>(value);
  return true;
}

const char* ScanUInt32(const char* text, int base, unsigned& out) {
  if (Empty(text))
    return text;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p)))
    ++p;
  // The sign is taken off first because strtoull would negate in 64 bits, and "-1" would then look
  // like an overflow.
  bool negative = *p == '-';
  if (*p == '-' || *p == '+')
    ++p;
  // The magnitude alone, so that a second sign or a blank after the sign is refused as strtoul
  // refuses it.
  if (*p == '-' || *p == '+' || std::isspace(static_cast<unsigned char>(*p)))
    return text;
  char* end = nullptr;
  errno = 0;
  unsigned long long magnitude = std::strtoull(p, &end, base);
  if (end == p)
    return text;
  // Overflow wins over the sign: "-4294967296" gives 4294967295, not 0.
  if (errno == ERANGE || magnitude > UINT32_MAX) {
    out = UINT32_MAX;
  } else {
    uint32_t value = static_cast<uint32_t>(magnitude);
    out = negative ? static_cast<unsigned>(0u - value) : value;
  }
  return end;
}

bool ParseUInt32(const char* text, int base, unsigned& out) {
  unsigned value;
  const char* end = ScanUInt32(text, base, value);
  // The first test also covers null and empty texts, which ScanUInt32 hands back unchanged. It
  // must come before `*end`, which would otherwise read through null.
  if (end == text || *end)
    return false;
  out = value;
  return true;
}

// Ignores what follows the number, so "12abc" gives 12, and "abc" cannot be told from "0".
int LeadingInt(const char* text) {
  if (Empty(text))
    return 0;
  long long value = std::strtoll(text, nullptr, 10);
  return static_cast<int>(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : value);
}

// The decimal point that strtod accepts follows the C locale.
bool ParseDecimal(const char* text, double& out) {
  if (Empty(text))
    return false;
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || *end)
    return false;
  out = value;
  return true;
}

std::string GetPathFolder(const char* path) {
  std::string p = path ? path : "";
  size_t at = LastSeparator(p);
  return at == std::string::npos || at == 0 ? std::string() : p.substr(0, at);
}

std::string GetPathBaseName(const char* path) {
  std::string p = path ? path : "";
  size_t at = LastSeparator(p);
  std::string name = at == std::string::npos ? p : p.substr(at + 1);
  // Searched in the name alone, so a dot in a folder does not count. "a.b.c" gives "a.b" and
  // ".cfg" gives an empty name.
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ReplaceExtension(const char* path, const char* extension, bool keepExisting) {
  std::string p = path ? path : "";
  std::string ext = extension ? extension : "";
  size_t dot = p.rfind('.');
  size_t at = LastSeparator(p);
  // A last dot before the last separator belongs to a folder, so "out.d/main" with ".c" becomes
  // "out.d/main.c".
  if (dot == std::string::npos || (at != std::string::npos && dot < at))
    return p + ext;
  // No dot is added, so `extension` must bring its own: "main.tar.gz" with ".c" becomes
  // "main.tar.c".
  return keepExisting ? p : p.substr(0, dot) + ext;
}
