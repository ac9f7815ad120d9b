// Key/value pairs: construction, clause parsing and number conversion.
#include "buildtrack/kv_pair.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "buildtrack/dependency_exception.h"
#include "buildtrack/detail/format.h"
#include "platform/strings.h"
#include "platform/system_error.h"

// Builds key/value pairs from separate parts or from one clause of text, and converts text to
// numbers. Integer keys and values become decimal text first, so a pair holds only strings. Each
// way in trims both parts by the same set of blanks. The setters turn null into empty text and
// accept an empty key, while the clause constructor throws for one.
CKVPair::CKVPair(const char* key, const char* value, bool ignore) : m_ignore(ignore) {
  SetKey(key);
  SetValue(value);
}

CKVPair::CKVPair(const char* key, int value, bool ignore)
    : CKVPair(key, plat::Format("%d", value).c_str(), ignore) {}

CKVPair::CKVPair(int key, const char* value, bool ignore)
    : CKVPair(plat::Format("%d", key).c_str(), value, ignore) {}

CKVPair::CKVPair(int key, int value, bool ignore)
    : CKVPair(plat::Format("%d", key).c_str(), plat::Format("%d", value).c_str(), ignore) {}

CKVPair::CKVPair(const std::string& clause, bool ignore) : m_ignore(ignore) {
  // The first separator of either kind splits the clause, so "a=b:c" gives key "a" and value
  // "b:c".
  size_t separator = clause.find_first_of("=:");
  if (separator != std::string::npos)
    m_key = plat::Trim(std::string_view(clause).substr(0, separator), buildtrack::kBlanks);
  // A key of nothing but blanks is no key either: it could not be written back.
  if (m_key.empty()) {
    plat::SetLastError(plat::ERROR_INVALID_DATA);
    throw CDependencyException(plat::ERROR_INVALID_DATA, BTR_MISSING_SEPARATOR,
                               buildtrack::IDS_MISSING_SEPARATOR, clause.c_str());
  }
  // The separator was found if this line is reached, since without one the key stays empty and the
  // throw above is taken. An empty value is accepted.
  m_value = plat::Trim(std::string_view(clause).substr(separator + 1), buildtrack::kBlanks);
}

CKVPair::~CKVPair() = default;

void CKVPair::SetKey(const char* key) {
  m_key = plat::Trim(key ? key : "", buildtrack::kBlanks);
}

void CKVPair::SetValue(const char* value) {
  m_value = plat::Trim(value ? value : "", buildtrack::kBlanks);
}

bool CKVPair::IsNumber(const std::string& text, long& out) {
  char* end = nullptr;
  // Base 0 lets the prefix choose the base: "0x10" gives 16 and "010" gives 8. If no digits are
  // read, end stays at the start and the result is false.
  out = std::strtol(text.c_str(), &end, 0);
  return end != text.c_str();
}

bool CKVPair::IsNumber(const std::string& text, unsigned long& out) {
  char* end = nullptr;
  out = std::strtoul(text.c_str(), &end, 0);
  return end != text.c_str();
}

bool CKVPair::IsNumber(const std::string& text, int& out) {
  long value;
  // The range test comes before the cast, and out keeps its old value on failure.
  if (!IsNumber(text, value) || value < INT_MIN || value > INT_MAX)
    return false;
  out = static_cast<int>(value);
  return true;
}

bool CKVPair::IsNumber(const std::string& text, unsigned int& out) {
  unsigned long value;
  if (!IsNumber(text, value) || value > UINT_MAX)
    return false;
  out = static_cast<unsigned>(value);
  return true;
}
