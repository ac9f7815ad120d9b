// The token parsers of the interface table reader.
#include "builder/model/kxt.h"

#include <cstring>

#include "builder/project/text_rules.h"
#include "platform/strings.h"

namespace {

/// The text after "key:" when the token begins with it, else null.
const char* KeyedValue(const char* token, const char* key) {
  if (*token != *key)
    return nullptr; // most tokens are bare values
  size_t n = std::strlen(key);
  if (std::strncmp(token, key, n) != 0 || token[n] != ':')
    return nullptr;
  return token + n + 1;
}

/// The keyed value when it parses, else the whole token as the bare value.
template <class T, class Parse>
bool GetToken(const char* token, const char* key, T& out, Parse parse) {
  const char* value = KeyedValue(token, key);
  if (value && parse(value, out))
    return true;
  return parse(token, out);
}

/// Up to seven hexadecimal digits, as the compiler writes its bytes, read directly; false for
/// any other text, which the general parse reads as before.
bool PlainHex(const char* text, unsigned& out) {
  unsigned value = 0;
  int digits = 0;
  for (;; ++text, ++digits) {
    const char c = *text;
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0)
      break;
    if (digits == 7)
      return false;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  if (*text || digits == 0)
    return false;
  out = value;
  return true;
}

/// A decimal number of at most nine digits, as the compiler writes its numbers, read directly;
/// false for any other text, which the general parse reads as before.
bool PlainDecimal(const char* text, bool sign, long long& out) {
  const bool negative = sign && *text == '-';
  const char* p = text + negative;
  long long value = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
    if (digits == 9)
      return false; // a longer number is the general parse's, with its clamping
    value = value * 10 + (*p - '0');
  }
  if (*p || digits == 0)
    return false;
  out = negative ? -value : value;
  return true;
}

} // namespace

bool CKxt::ParseInt(const char* text, int& out, int base) {
  long long value;
  if (base == 10 && text && PlainDecimal(text, true, value)) {
    out = static_cast<int>(value);
    return true;
  }
  return ParseInt32(text, base, out);
}

bool CKxt::ParseUnsigned(const char* text, unsigned& out, int base) {
  long long value;
  if (base == 10 && text && PlainDecimal(text, false, value)) {
    out = static_cast<unsigned>(value);
    return true;
  }
  if (base == 16 && text && PlainHex(text, out))
    return true;
  return ParseUInt32(text, base, out);
}

bool CKxt::ParseBool(const char* text, bool& out) {
  if (!text)
    return false;
  // The compiler writes its flags as one digit.
  if ((text[0] == '0' || text[0] == '1') && !text[1]) {
    out = text[0] == '1';
    return true;
  }
  for (const char* word : {"1", "true", "yes"})
    if (plat::EqualsNoCase(text, word)) {
      out = true;
      return true;
    }
  for (const char* word : {"0", "false", "no"})
    if (plat::EqualsNoCase(text, word)) {
      out = false;
      return true;
    }
  return false;
}

bool CKxt::GetIntToken(const char* token, const char* key, int& out, int base) {
  return GetToken(token, key, out, [base](const char* t, int& o) { return ParseInt(t, o, base); });
}

bool CKxt::GetUnsignedToken(const char* token, const char* key, unsigned& out, int base) {
  return GetToken(token, key, out,
                  [base](const char* t, unsigned& o) { return ParseUnsigned(t, o, base); });
}

bool CKxt::GetBoolToken(const char* token, const char* key, bool& out) {
  return GetToken(token, key, out, [](const char* t, bool& o) { return ParseBool(t, o); });
}

bool CKxt::GetTextToken(const char* token, const char* key, std::string& out) {
  const char* value = KeyedValue(token, key);
  out = value ? value : token;
  return true;
}
