// The interface table reader: logical lines with continuations and comments, and one reader
// per record kind with its fields in their fixed order.
#include <cstdint>
#include <cstring>
#include <variant>

#include "builder/common/helpers.h"
#include "builder/model/kxt.h"
#include "builder/model/model_files.h"
#include "builder/project/text_rules.h"
#include "builder/service/builder_console.h"
#include "platform/exception.h"
#include "platform/strings.h"
#include "platform/text_file.h"

namespace {

// Strings and message codes of the reader.
constexpr unsigned kStrFailure = 46, kStrRead = 47, kStrMalformed = 48, kStrReading = 49,
                   kStrUnexpectedEnd = 50;
constexpr int kErrFileException = 22, kErrException = 23, kErrMalformed = 24,
              kErrUnexpectedEnd = 25;

/// How deep the members of a type may nest on one line.
constexpr int kMaxElementDepth = 32;

/// Where a field's value goes: a typed attribute of the record's item.
template <class Item>
using Member =
    std::variant<CAttribute<int> Item::*, CAttribute<unsigned> Item::*, CAttribute<bool> Item::*,
                 CAttribute<std::string> Item::*, CAttribute<CKxt::TServiceType> Item::*>;

/// One field of a record: its key, the file version from which records carry it, its member.
template <class Item> struct Field {
  const char* key;
  int fromVersion;
  Member<Item> member;
};

using CNv = CKxt::CNv;
using CCp = CKxt::CCp;
using CItem = CKxt::CItem;
using FbRecord = CKxt::FbRecord;

// The fields of the records in the order the file gives them; keep the order.
const Field<CNv> kNvFields[] = {
    {"index", 0, &CItem::index},
    {"name", 0, &CItem::name},
    {"type", 0, &CItem::typeName},
    {"arraysize", 0, &CItem::arraySize},
    {"persistent", 0, &CNv::persistent},
    {"readonly", 0, &CItem::readOnly},
    {"priority", 0, &CNv::priority},
    {"output", 0, &CNv::output},
    {"service", 0, &CNv::service},
    {"authenticated", 0, &CNv::authenticated},
    {"polled", 0, &CNv::polled},
    {"sync", 0, &CNv::sync},
    {"changeable", 2000, &CItem::changeable},
    {"cp", 2000, &CNv::configNv},
    {"sd", 2000, &CItem::selfDoc},
    {"key", 2000, &CItem::key},
    {"inheriting", 2000, &CItem::inheriting},
    {"auth-cfg", 2002, &CNv::authConfigurable},
    {"prio-cfg", 2002, &CNv::priorityConfigurable},
    {"svc-cfg", 2002, &CNv::serviceConfigurable},
    {"max-rate", 2002, &CNv::maxRate},
    {"mean-rate", 2002, &CNv::meanRate},
};
const Field<CCp> kCpFields[] = {
    {"index", 0, &CItem::index},       {"name", 0, &CItem::name},
    {"type", 0, &CItem::typeName},     {"arraysize", 0, &CItem::arraySize},
    {"readonly", 0, &CItem::readOnly}, {"sd", 2000, &CItem::selfDoc},
    {"key", 2000, &CItem::key},        {"inheriting", 2000, &CItem::inheriting},
};
const Field<FbRecord> kFbFields[] = {
    {"index", 0, &FbRecord::index},
    {"int", 0, &FbRecord::internalName},
    {"ext", 0, &FbRecord::externalName},
    {"profile", 0, &FbRecord::profileName},
};

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

/// The tokens of one logical line, cut in place: each token is ended with a NUL written into
/// the line, so the tokens are texts without copies. They are those of the builders' string
/// list over the line's text up to its first NUL with blank and tab as separators and trimming
/// on: white space around a token goes, a token in quotes runs to the next quote (the character
/// after that quote goes with it) and may be empty.
class CKxt::LineTokens {
public:
  /// The line's characters from `begin` to `end`; the character at `end` must be writable.
  LineTokens(char* begin, char* end) : at(begin) {
    char* nul = static_cast<char*>(std::memchr(begin, 0, static_cast<size_t>(end - begin)));
    last = nul ? nul : end;
    while (last > at && IsWhiteSpace(last[-1]))
      --last;
    *last = 0;
  }

  /// The next token; false at the end, and for an empty token outside quotes.
  bool Next(const char*& token) {
    if (peeked) {
      peeked = false;
      token = peekedToken;
      return peekedResult;
    }
    return Cut(token);
  }
  /// The next token without taking it.
  bool Peek(const char*& token) {
    if (!peeked) {
      peekedResult = Cut(peekedToken);
      peeked = true;
    }
    token = peekedToken;
    return peekedResult;
  }

private:
  bool Cut(const char*& token) {
    while (at < last && IsWhiteSpace(*at))
      ++at;
    token = "";
    if (at >= last)
      return false;
    const bool quoted = *at == '"';
    char* begin = quoted ? at + 1 : at;
    char* end = begin;
    if (quoted)
      while (end < last && *end != '"')
        ++end;
    else
      while (end < last && *end != ' ' && *end != '\t')
        ++end;
    // One character goes with the end: the separator, or the one after a closing quote.
    at = end >= last ? last : end + (quoted ? 2 : 1);
    if (at > last)
      at = last;
    while (begin < end && IsWhiteSpace(*begin))
      ++begin;
    while (end > begin && IsWhiteSpace(end[-1]))
      --end;
    *end = 0;
    token = begin;
    return end > begin || quoted;
  }

  char* at;   // what is not yet taken
  char* last; // the end of the line's text, trimmed
  bool peeked = false;
  bool peekedResult = false;
  const char* peekedToken = "";
};

namespace {

using LineTokens = CKxt::LineTokens;

// One token into one attribute, by the attribute's type; numbers are decimal.
bool Take(const char* token, const char* key, CAttribute<int>& out) {
  int value;
  return CKxt::GetIntToken(token, key, value, 10) && out.Set(value);
}
bool Take(const char* token, const char* key, CAttribute<unsigned>& out) {
  unsigned value;
  return CKxt::GetUnsignedToken(token, key, value, 10) && out.Set(value);
}
bool Take(const char* token, const char* key, CAttribute<bool>& out) {
  bool value;
  return CKxt::GetBoolToken(token, key, value) && out.Set(value);
}
bool Take(const char* token, const char* key, CAttribute<std::string>& out) {
  std::string value;
  return CKxt::GetTextToken(token, key, value) && out.Set(std::move(value));
}
bool Take(const char* token, const char* key, CAttribute<CKxt::TServiceType>& out) {
  int value;
  return CKxt::GetIntToken(token, key, value, 10) &&
         out.Set(static_cast<CKxt::TServiceType>(value));
}

/// The next token into the attribute; false when there is none or it does not parse.
template <class T> bool TakeNext(LineTokens& tokens, const char* key, CAttribute<T>& out) {
  const char* token;
  return tokens.Next(token) && Take(token, key, out);
}

/// The fields of the file's version, in order, into the item.
template <class Item, size_t N>
bool ReadFields(LineTokens& tokens, const Field<Item> (&fields)[N], int version, Item& item) {
  for (const Field<Item>& field : fields) {
    if (version < field.fromVersion)
      break;
    bool ok = std::visit([&](auto member) { return TakeNext(tokens, field.key, item.*member); },
                         field.member);
    if (!ok)
      return false;
  }
  return true;
}

/// The next token as a bare number; false when there is none or it does not parse.
bool NextNumber(LineTokens& tokens, int& out) {
  const char* token;
  return tokens.Next(token) && CKxt::ParseInt(token, out, 10);
}

/// A byte as the C constant "%uu".
std::string ByteConstant(unsigned value) {
  return std::to_string(value) + 'u';
}

/// An initial value as C constants: a value above 255 as two bytes, high byte first. `expected`
/// grows with each split value; it starts from the record's own count, which may be any number
/// the file gives, so it is counted wider than that count.
void AddEntries(const char* token, StringList& entries, long long& expected) {
  if (token[0] == '\'' || token[0] == '"') {
    entries.AddTail(token);
    return;
  }
  int value = LeadingInt(token);
  if (value < 0) {
    entries.AddTail(ByteConstant(static_cast<unsigned>(value) % 256u));
  } else if (value == 0) {
    entries.AddTail("0");
  } else if (value <= 255) {
    entries.AddTail(ByteConstant(static_cast<unsigned>(value)));
  } else {
    entries.AddTail(ByteConstant(static_cast<unsigned>(value) / 256u));
    entries.AddTail(ByteConstant(static_cast<unsigned>(value) % 256u));
    ++expected;
  }
}

} // namespace

bool CKxt::Read(const char* path) {
  fileName = path ? path : "";
  plat::LineReader file;
  if (!OpenModelFile(console, file, fileName))
    return false;
  file.Close();
  bool result = false;
  try {
    // The file is read whole and its lines are cut in place; a file that opened but cannot be
    // read holds no lines, as when it is read line by line.
    std::string text;
    if (!plat::ReadFileText(fileName, text))
      text.clear();
    result = ParseLines(text);
    if (result) {
      ComputeStatistics();
      BuildInitializers();
      console->trace(kStrRead, fileName.c_str());
    }
  } catch (CFileException& e) {
    console->error(kErrFileException, kStrFailure, fileName.c_str(),
                   GetFileExceptionText(&e).c_str());
    result = false;
  } catch (CException& e) {
    console->error(kErrException, kStrFailure, fileName.c_str(), GetExceptionText(&e).c_str());
    result = false;
  }
  return result;
}

bool CKxt::ParseLines(std::string& text) {
  console->trace(kStrReading, fileName.c_str());
  // A NUL after the last line, so that the last token of a line at the very end can be ended.
  const size_t size = text.size();
  text.push_back(0);
  size_t at = 0;
  int lineCounter = 0;
  bool result = true;
  std::string joined;
  char* begin;
  char* end;
  while (result && ReadLine(text, size, at, joined, begin, end, lineCounter)) {
    LineTokens tokens(begin, end);
    const char* kind;
    if (!tokens.Next(kind))
      continue;
    auto is = [kind](const char* word) { return plat::EqualsNoCase(kind, word); };
    if (is("version"))
      result = ReadVersion(tokens, lineCounter);
    else if (is("nv"))
      result = ReadNv(tokens, lineCounter);
    else if (is("cp"))
      result = ReadCp(tokens, lineCounter);
    else if (is("mt"))
      result = ReadMt(tokens, lineCounter);
    else if (is("fb"))
      result = ReadFb(tokens, lineCounter);
    else if (is("nvi") || is("cpi"))
      result = ReadValues(tokens, lineCounter, is("nvi"));
    else if (is("type"))
      result = ReadType(tokens, lineCounter);
    else if (is("sisd"))
      result = ReadSiSd(tokens, lineCounter);
    else if (is("cpfs") || is("cpns"))
      result = ReadCpInheritance(tokens, lineCounter, is("cpfs"));
  }
  return result;
}

bool CKxt::ReadLine(std::string& text, size_t size, size_t& at, std::string& joined, char*& begin,
                    char*& end, int& lineCounter) {
  char* data = text.data();
  for (;;) {
    bool pending = false; // the last physical line ended with a continuation
    joined.clear();
    for (;;) {
      if (at >= size) {
        if (pending)
          console->error(kErrUnexpectedEnd, kStrUnexpectedEnd, fileName.c_str());
        return false;
      }
      // A physical line: up to its LF, or the end of a last line without one. Its CR before
      // the LF needs no handling of its own: the trimming takes it.
      char* first = data + at;
      char* newline = static_cast<char*>(std::memchr(first, '\n', size - at));
      char* last = newline ? newline : data + size;
      at = newline ? static_cast<size_t>(newline - data) + 1 : size;
      ++lineCounter;
      while (first < last && IsWhiteSpace(*first))
        ++first;
      while (last > first && IsWhiteSpace(last[-1]))
        --last;
      const bool continued = last > first && last[-1] == '\\';
      if (continued)
        --last;
      if (pending || continued) {
        joined.append(first, last);
      } else {
        begin = first;
        end = last;
      }
      if (continued) {
        pending = true;
        continue;
      }
      if (pending) {
        // A line continued over physical lines is cut in its own copy.
        joined.push_back(0);
        begin = joined.data();
        end = begin + joined.size() - 1;
      }
      break;
    }
    if (end > begin && *begin != '#' && *begin != ';')
      return true;
  }
}

bool CKxt::Malformed(int line) {
  console->error(kErrMalformed, kStrMalformed, fileName.c_str(), line);
  return false;
}

bool CKxt::ReadVersion(LineTokens& tokens, int) {
  const char* token;
  unsigned newMajor = static_cast<unsigned>(major), newMinor = static_cast<unsigned>(minor);
  bool ok = tokens.Next(token) && ParseUnsigned(token, newMajor, 10);
  ok = tokens.Next(token) && ParseUnsigned(token, newMinor, 10) && ok;
  // The version follows the values as they stand, a failed one keeping its previous value.
  major = static_cast<int>(Min(newMajor, 2000000u));
  minor = static_cast<int>(Min(newMinor, 999999u));
  version = major * 1000 + minor;
  return ok;
}

bool CKxt::ReadNv(LineTokens& tokens, int line) {
  // Read into its place at the tail, which a malformed record leaves again.
  CNv& nv = nvs.AddTail();
  if (!ReadFields(tokens, kNvFields, version, nv)) {
    nvs.RemoveTail();
    return Malformed(line);
  }
  return true;
}

bool CKxt::ReadCp(LineTokens& tokens, int line) {
  // Read into its place at the tail, which a malformed record leaves again.
  CCp& cp = cps.AddTail();
  if (!ReadFields(tokens, kCpFields, version, cp)) {
    cps.RemoveTail();
    return Malformed(line);
  }
  return true;
}

bool CKxt::ReadMt(LineTokens& tokens, int line) {
  CMt mt;
  CAttribute<bool> bind;
  if (!TakeNext(tokens, "index", mt.index) || !TakeNext(tokens, "name", mt.name) ||
      !TakeNext(tokens, "bind", bind))
    return Malformed(line);
  mt.nonBindable.Set(!bind.Get());
  mts.AddTail(std::move(mt));
  return true;
}

bool CKxt::ReadFb(LineTokens& tokens, int line) {
  FbRecord fb;
  if (!ReadFields(tokens, kFbFields, version, fb))
    return Malformed(line);
  fbs.AddTail(std::move(fb));
  return true;
}

bool CKxt::ReadValues(LineTokens& tokens, int line, bool nvRecord) {
  ValueRecord record;
  int index = 0, count = 0;
  if (!NextNumber(tokens, index) || !NextNumber(tokens, count))
    return Malformed(line);
  record.index.Set(index);
  long long expected = count;
  const char* token;
  while (tokens.Next(token))
    if (*token)
      AddEntries(token, record.entries, expected);
  if (record.entries.GetCount() != expected)
    return Malformed(line);
  (nvRecord ? nvValues : cpValues).AddTail(std::move(record));
  return true;
}

bool CKxt::ReadType(LineTokens& tokens, int line) {
  TypeRecord type;
  const char* name;
  if (!tokens.Next(name) || !ReadTypeElement(tokens, line, type.elements, false, 0))
    return Malformed(line);
  type.name.Set(name);
  types.AddTail(std::move(type));
  return true;
}

bool CKxt::ReadTypeElement(LineTokens& tokens, int line, CountedList<TypeElement>& target,
                           bool named, int depth) {
  TypeElement element;
  const char* token;
  bool ok = depth <= kMaxElementDepth;
  if (ok && named)
    ok = TakeNext(tokens, "name", element.name);
  else
    element.name.Set("*");
  CAttribute<int> kind;
  ok = ok && TakeNext(tokens, "kxtype", kind) &&
       element.kind.Set(static_cast<TKxType>(kind.Get())) &&
       TakeNext(tokens, "offset", element.offset) && TakeNext(tokens, "size", element.size) &&
       TakeNext(tokens, "signed", element.isSigned) &&
       TakeNext(tokens, "arraysize", element.arraySize) && tokens.Next(token) &&
       element.typeName.Set(token);
  if (ok && version >= 2002 && depth == 0 && tokens.Peek(token)) {
    int value;
    if (std::strncmp(token, "scope:", 6) == 0 && GetIntToken(token, "scope", value, 10)) {
      tokens.Next(token);
      element.scope.Set(value);
      ok = TakeNext(tokens, "type-idx", element.typeIndex);
      if (ok && !tokens.Peek(token)) {
        element.refSnvtIndex.Set(0);
      } else if (ok && std::strncmp(token, "ref-snvt-idx", 12) == 0 &&
                 GetIntToken(token, "ref-snvt-idx", value, 10)) {
        tokens.Next(token);
        element.refSnvtIndex.Set(value);
      }
    } else {
      element.scope.Set(-1);
      element.typeIndex.Set(-1);
      element.refSnvtIndex.Set(0);
    }
  }
  if (ok && (kind.Get() == kxUnion || kind.Get() == kxStruct)) {
    if (element.size.Get() == 0 && element.arraySize.Get() > 0) {
      element.size.Set(element.arraySize.Get());
      element.arraySize.Set(0);
    }
    int members = version < 2001 ? element.arraySize.Get() : element.size.Get();
    for (int i = 0; ok && i < members; ++i)
      ok = ReadTypeElement(tokens, line, element.members, true, depth + 1);
  }
  if (!ok)
    return Malformed(line);
  target.AddTail(std::move(element));
  return true;
}

bool CKxt::ReadSiSd(LineTokens& tokens, int) {
  const char* token;
  while (tokens.Next(token)) {
    unsigned value;
    if (!ParseUnsigned(token, value, 16))
      return false;
    siData.AddTail(static_cast<int>(value));
  }
  return true;
}

bool CKxt::ReadCpInheritance(LineTokens& tokens, int, bool inFile) {
  CAttribute<std::string> name;
  CAttribute<unsigned> key, index;
  bool good = TakeNext(tokens, "name", name) && TakeNext(tokens, "key", key) &&
              TakeNext(tokens, "index", index);
  // The item must have been read before the record; the compiler writes it so.
  CItem* item = nullptr;
  if (index.IsSet(false) && index.Get() <= INT32_MAX) {
    int at = static_cast<int>(index.Get());
    item = inFile ? static_cast<CItem*>(FindCp(at)) : static_cast<CItem*>(FindNv(at));
  }
  if (!item)
    return false;
  if (!item->inheriting.IsSet(false) || !item->inheriting.Get())
    return good;
  CAttribute<unsigned> nvCount, nv;
  if (!good || !TakeNext(tokens, "nvcount", nvCount))
    return false;
  if (nvCount.Get() == 0)
    return true;
  if (!TakeNext(tokens, "nv", nv) || nv.Get() > INT32_MAX)
    return false;
  CNv* applied = FindNv(static_cast<int>(nv.Get()));
  if (!applied)
    return false;
  item->declaredType = item->typeName;
  item->typeName.Set(applied->typeName.Get());
  return true;
}
