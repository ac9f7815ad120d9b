// The string list: item by item from the front, with quotes and trimming.
#include "builder/common/string_enum.h"

#include "builder/project/text_rules.h"

namespace {
constexpr const char* kWhiteSpace = " \t\r\n\v\f";

/// Trims white space off both ends in place: the list is trimmed before every item, and a
/// trimmed copy of the rest of a long line for each item made reading it quadratic.
void TrimInPlace(std::string& text) {
  size_t end = text.find_last_not_of(kWhiteSpace);
  if (end == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(end + 1);
  text.erase(0, text.find_first_not_of(kWhiteSpace));
}
} // namespace

CStringEnum::CStringEnum() = default;

CStringEnum::CStringEnum(const char* list, const char* separators) {
  SetList(list);
  SetSeparators(separators);
}

CStringEnum::CStringEnum(const CStringEnum& other) = default;
CStringEnum& CStringEnum::operator=(const CStringEnum& other) = default;
CStringEnum::~CStringEnum() = default;

void CStringEnum::SetList(const char* text) {
  list = text ? text : "";
}

std::string CStringEnum::GetList() const {
  return list;
}

void CStringEnum::SetSeparators(const char* text) {
  separators = text ? text : "";
  trim = separators.find(' ') != std::string::npos;
}

std::string CStringEnum::GetSeparators() const {
  return separators;
}

bool CStringEnum::GetExhausted() const {
  return list.empty();
}

bool CStringEnum::GetNext(std::string& item) {
  if (trim)
    TrimInPlace(list);
  item.clear();
  if (list.empty())
    return false;
  bool quoted = list[0] == '"';
  size_t end;
  if (quoted) {
    list.erase(0, 1);
    end = list.find('"');
  } else {
    end = list.find_first_of(separators);
  }
  if (end == std::string::npos) {
    item = std::move(list);
    list.clear();
  } else {
    if (quoted)
      list.erase(end, 1);
    item = list.substr(0, end);
    // One character goes with the end: the separator, or the one after a closing quote.
    list.erase(0, end + 1);
  }
  if (trim)
    TrimInPlace(item);
  return !item.empty() || quoted;
}

bool CStringEnum::IsMember(const char* text) {
  const std::string wanted = text ? text : "";
  const std::string saved = list;
  std::string item;
  bool found = false;
  while (!found && GetNext(item))
    found = item == wanted;
  list = saved;
  return found;
}

bool CStringEnum::GetElement(int index, std::string& item) {
  const std::string saved = list;
  bool result = false;
  long long calls = index < 0 ? 1 : static_cast<long long>(index) + 1;
  for (long long i = 0; i < calls; ++i)
    if (!(result = GetNext(item)))
      break;
  list = saved;
  return result;
}

void CStringEnum::Add(const char* text, bool allowDuplicate) {
  const std::string item = text ? text : "";
  if (list.empty()) {
    list = item;
    return;
  }
  if (!allowDuplicate && IsMember(item.c_str()))
    return;
  if (!separators.empty())
    list += separators[0];
  list += item;
}

bool CStringEnum::IsNumber(const char* text, unsigned& value, int base) const {
  return ParseUInt32(text, base, value);
}

bool CStringEnum::IsNumber(const char* text, int& value, int base) const {
  return ParseInt32(text, base, value);
}
