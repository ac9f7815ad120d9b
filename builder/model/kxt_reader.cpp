// The interface table reader: logical lines with continuations and comments, and one reader
// per record kind with its fields in their fixed order.
#include <cstdint>
#include <variant>

#include "builder/common/helpers.h"
#include "builder/common/string_enum.h"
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

// One token into one attribute, by the attribute's type; numbers are decimal.
bool Take(const std::string& token, const char* key, CAttribute<int>& out) {
  int value;
  return CKxt::GetIntToken(token, key, value, 10) && out.Set(value);
}
bool Take(const std::string& token, const char* key, CAttribute<unsigned>& out) {
  unsigned value;
  return CKxt::GetUnsignedToken(token, key, value, 10) && out.Set(value);
}
bool Take(const std::string& token, const char* key, CAttribute<bool>& out) {
  bool value;
  return CKxt::GetBoolToken(token, key, value) && out.Set(value);
}
bool Take(const std::string& token, const char* key, CAttribute<std::string>& out) {
  std::string value;
  return CKxt::GetTextToken(token, key, value) && out.Set(value);
}
bool Take(const std::string& token, const char* key, CAttribute<CKxt::TServiceType>& out) {
  int value;
  return CKxt::GetIntToken(token, key, value, 10) &&
         out.Set(static_cast<CKxt::TServiceType>(value));
}

/// The next token into the attribute; false when there is none or it does not parse.
template <class T> bool TakeNext(CStringEnum& tokens, const char* key, CAttribute<T>& out) {
  std::string token;
  return tokens.GetNext(token) && Take(token, key, out);
}

/// The fields of the file's version, in order, into the item.
template <class Item, size_t N>
bool ReadFields(CStringEnum& tokens, const Field<Item> (&fields)[N], int version, Item& item) {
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
bool NextNumber(CStringEnum& tokens, int& out) {
  std::string token;
  return tokens.GetNext(token) && CKxt::ParseInt(token.c_str(), out, 10);
}

/// An initial value as C constants: a value above 255 as two bytes, high byte first.
void AddEntries(const std::string& token, StringList& entries, int& expected) {
  if (token[0] == '\'' || token[0] == '"') {
    entries.AddTail(token);
    return;
  }
  int value = LeadingInt(token.c_str());
  if (value < 0) {
    entries.AddTail(plat::Format("%uu", static_cast<unsigned>(value) % 256u));
  } else if (value == 0) {
    entries.AddTail("0");
  } else if (value <= 255) {
    entries.AddTail(plat::Format("%uu", static_cast<unsigned>(value)));
  } else {
    entries.AddTail(plat::Format("%uu", static_cast<unsigned>(value) / 256u));
    entries.AddTail(plat::Format("%uu", static_cast<unsigned>(value) % 256u));
    ++expected;
  }
}

} // namespace

bool CKxt::Read(const char* path) {
  fileName = path ? path : "";
  plat::LineReader file;
  if (!OpenModelFile(console, file, fileName))
    return false;
  bool result = false;
  try {
    result = ParseLines(file);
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

bool CKxt::ParseLines(plat::LineReader& file) {
  console->trace(kStrReading, fileName.c_str());
  int lineCounter = 0;
  bool result = true;
  std::string line;
  while (result && ReadLine(file, line, lineCounter)) {
    CStringEnum tokens(line.c_str(), " \t");
    std::string kind;
    if (!tokens.GetNext(kind))
      continue;
    kind = plat::ToLower(kind);
    if (kind == "version")
      result = ReadVersion(tokens, lineCounter);
    else if (kind == "nv")
      result = ReadNv(tokens, lineCounter);
    else if (kind == "cp")
      result = ReadCp(tokens, lineCounter);
    else if (kind == "mt")
      result = ReadMt(tokens, lineCounter);
    else if (kind == "fb")
      result = ReadFb(tokens, lineCounter);
    else if (kind == "nvi" || kind == "cpi")
      result = ReadValues(tokens, lineCounter, kind == "nvi");
    else if (kind == "type")
      result = ReadType(tokens, lineCounter);
    else if (kind == "sisd")
      result = ReadSiSd(tokens, lineCounter);
    else if (kind == "cpfs" || kind == "cpns")
      result = ReadCpInheritance(tokens, lineCounter, kind == "cpfs");
  }
  return result;
}

bool CKxt::ReadLine(plat::LineReader& file, std::string& line, int& lineCounter) {
  for (;;) {
    line.clear();
    bool pending = false; // the last physical line ended with a continuation
    std::string physical;
    for (;;) {
      if (!file.ReadLine(physical)) {
        if (pending)
          console->error(kErrUnexpectedEnd, kStrUnexpectedEnd, fileName.c_str());
        return false;
      }
      ++lineCounter;
      physical = plat::Trim(physical, " \t\r\n\v\f");
      if (!physical.empty() && physical.back() == '\\') {
        physical.pop_back();
        line += physical;
        pending = true;
        continue;
      }
      line += physical;
      break;
    }
    if (!line.empty() && line[0] != '#' && line[0] != ';')
      return true;
  }
}

bool CKxt::Malformed(int line) {
  console->error(kErrMalformed, kStrMalformed, fileName.c_str(), line);
  return false;
}

bool CKxt::ReadVersion(CStringEnum& tokens, int) {
  std::string token;
  unsigned newMajor = static_cast<unsigned>(major), newMinor = static_cast<unsigned>(minor);
  bool ok = tokens.GetNext(token) && ParseUnsigned(token.c_str(), newMajor, 10);
  ok = tokens.GetNext(token) && ParseUnsigned(token.c_str(), newMinor, 10) && ok;
  // The version follows the values as they stand, a failed one keeping its previous value.
  major = static_cast<int>(Min(newMajor, 2000000u));
  minor = static_cast<int>(Min(newMinor, 999999u));
  version = major * 1000 + minor;
  return ok;
}

bool CKxt::ReadNv(CStringEnum& tokens, int line) {
  CNv nv;
  if (!ReadFields(tokens, kNvFields, version, nv))
    return Malformed(line);
  nvs.AddTail(nv);
  return true;
}

bool CKxt::ReadCp(CStringEnum& tokens, int line) {
  CCp cp;
  if (!ReadFields(tokens, kCpFields, version, cp))
    return Malformed(line);
  cps.AddTail(cp);
  return true;
}

bool CKxt::ReadMt(CStringEnum& tokens, int line) {
  CMt mt;
  CAttribute<bool> bind;
  if (!TakeNext(tokens, "index", mt.index) || !TakeNext(tokens, "name", mt.name) ||
      !TakeNext(tokens, "bind", bind))
    return Malformed(line);
  mt.nonBindable.Set(!bind.Get());
  mts.AddTail(mt);
  return true;
}

bool CKxt::ReadFb(CStringEnum& tokens, int line) {
  FbRecord fb;
  if (!ReadFields(tokens, kFbFields, version, fb))
    return Malformed(line);
  fbs.AddTail(fb);
  return true;
}

bool CKxt::ReadValues(CStringEnum& tokens, int line, bool nvRecord) {
  ValueRecord record;
  int index = 0, count = 0;
  if (!NextNumber(tokens, index) || !NextNumber(tokens, count))
    return Malformed(line);
  record.index.Set(index);
  int expected = count;
  std::string token;
  while (tokens.GetNext(token))
    if (!token.empty())
      AddEntries(token, record.entries, expected);
  if (record.entries.GetCount() != expected)
    return Malformed(line);
  (nvRecord ? nvValues : cpValues).AddTail(record);
  return true;
}

bool CKxt::ReadType(CStringEnum& tokens, int line) {
  TypeRecord type;
  std::string name;
  if (!tokens.GetNext(name) || !ReadTypeElement(tokens, line, type.elements, false, 0))
    return Malformed(line);
  type.name.Set(name);
  types.AddTail(type);
  return true;
}

bool CKxt::ReadTypeElement(CStringEnum& tokens, int line, CountedList<TypeElement>& target,
                           bool named, int depth) {
  TypeElement element;
  std::string token;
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
       TakeNext(tokens, "arraysize", element.arraySize) && tokens.GetNext(token) &&
       element.typeName.Set(token);
  if (ok && version >= 2002 && depth == 0 && tokens.GetElement(0, token)) {
    int value;
    if (token.rfind("scope:", 0) == 0 && GetIntToken(token, "scope", value, 10)) {
      tokens.GetNext(token);
      element.scope.Set(value);
      ok = TakeNext(tokens, "type-idx", element.typeIndex);
      if (ok && !tokens.GetElement(0, token)) {
        element.refSnvtIndex.Set(0);
      } else if (ok && token.rfind("ref-snvt-idx", 0) == 0 &&
                 GetIntToken(token, "ref-snvt-idx", value, 10)) {
        tokens.GetNext(token);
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
  target.AddTail(element);
  return true;
}

bool CKxt::ReadSiSd(CStringEnum& tokens, int) {
  std::string token;
  while (tokens.GetNext(token)) {
    unsigned value;
    if (!ParseUnsigned(token.c_str(), value, 16))
      return false;
    siData.AddTail(static_cast<int>(value));
  }
  return true;
}

bool CKxt::ReadCpInheritance(CStringEnum& tokens, int, bool inFile) {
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
