// The registry stand-in: hive files in the registry-export text form ("[KEY]" sections and
// typed "Name"=value lines), read on every query and written through a temporary file.
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/installation.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace plat {

RegValue RegValue::Text(std::string text, RegType type) {
  RegValue v;
  v.type = type;
  v.data = std::move(text);
  return v;
}

RegValue RegValue::Number(uint32_t value) {
  RegValue v;
  v.type = RegType::Dword;
  v.dword = value;
  return v;
}

RegValue RegValue::Texts(const std::vector<std::string>& texts) {
  RegValue v;
  v.type = RegType::MultiString;
  for (const std::string& t : texts) {
    v.data += t;
    v.data += '\0';
  }
  return v;
}

std::vector<std::string> RegValue::SplitTexts() const {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\0', start);
    if (end == std::string::npos)
      end = data.size();
    out.push_back(data.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

struct Value {
  std::string name;
  RegValue value;
  std::vector<std::string> notes; // comment lines just before it in the file
};

struct Key {
  std::string path;
  std::vector<Value> values;
  std::vector<std::string> notes; // comment lines after its last value
};

/// A hive held in memory; keys keep the spelling under which they were first made. Comment
/// lines go with what follows them (or with the key they end), so that a rewrite keeps them.
struct Hive {
  std::vector<std::string> notes; // comment lines before the first key
  std::vector<Key> keys;
  bool unicode = true; // a version 5 export (texts in UTF-16), else a REGEDIT4 one (bytes)

  Key* Find(std::string_view path) {
    for (Key& k : keys)
      if (EqualsNoCase(k.path, path))
        return &k;
    return nullptr;
  }
  const Key* Find(std::string_view path) const { return const_cast<Hive*>(this)->Find(path); }
  Key& Make(std::string_view path) {
    if (Key* k = Find(path))
      return *k;
    keys.push_back(Key{std::string(path), {}, {}});
    return keys.back();
  }
  /// Removes the key and every key below it; true when anything went.
  bool Remove(std::string_view path) {
    size_t before = keys.size();
    std::erase_if(keys, [&](const Key& k) { return IsSameOrBelow(k.path, path); });
    return keys.size() != before;
  }
  static bool IsSameOrBelow(std::string_view candidate, std::string_view path) {
    if (path.empty())
      return true;
    if (candidate.size() < path.size())
      return false;
    if (!EqualsNoCase(candidate.substr(0, path.size()), path))
      return false;
    return candidate.size() == path.size() || candidate[path.size()] == '\\';
  }
};

/// Drops the hive's root name ("HKEY_LOCAL_MACHINE\..." and its short forms) and surrounding
/// backslashes from a key path.
std::string KeyPath(std::string_view text) {
  std::string path(text);
  size_t first = path.find('\\');
  std::string root = path.substr(0, first);
  if (StartsWithNoCase(root, "HKEY_") || EqualsNoCase(root, "HKLM") || EqualsNoCase(root, "HKCU"))
    path = first == std::string::npos ? std::string() : path.substr(first + 1);
  while (!path.empty() && path.back() == '\\')
    path.pop_back();
  while (!path.empty() && path.front() == '\\')
    path.erase(0, 1);
  return path;
}

// Texts of hex(2) and hex(7) values are UTF-16LE in a version 5 export and code-page bytes in a
// REGEDIT4 one.
std::string Utf16ToUtf8(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t c = static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      uint32_t low = static_cast<uint8_t>(bytes[i + 2]) | (static_cast<uint8_t>(bytes[i + 3]) << 8);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Utf8ToUtf16(const std::string& text) {
  std::string out;
  auto put = [&](uint32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  };
  for (size_t i = 0; i < text.size();) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    uint32_t c = b;
    size_t n = 1;
    if (b >= 0xF0 && i + 3 < text.size()) {
      c = ((b & 0x07) << 18) | ((text[i + 1] & 0x3F) << 12) | ((text[i + 2] & 0x3F) << 6) |
          (text[i + 3] & 0x3F);
      n = 4;
    } else if (b >= 0xE0 && i + 2 < text.size()) {
      c = ((b & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
      n = 3;
    } else if (b >= 0xC0 && i + 1 < text.size()) {
      c = ((b & 0x1F) << 6) | (text[i + 1] & 0x3F);
      n = 2;
    }
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      put(0xD800 + (c >> 10));
      put(0xDC00 + (c & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

/// Reads a quoted text starting at `pos` (the opening quote); false when it does not close.
bool ReadQuoted(const std::string& line, size_t& pos, std::string& out) {
  out.clear();
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\' && pos + 1 < line.size())
      c = line[++pos];
    out += c;
  }
  return false;
}

bool ReadHexBytes(std::string_view text, std::string& out) {
  out.clear();
  std::string digits;
  for (char c : text) {
    if (c == ',' || c == ' ' || c == '\t') {
      if (!digits.empty()) {
        out += static_cast<char>(std::strtoul(digits.c_str(), nullptr, 16));
        digits.clear();
      }
      continue;
    }
    if (!std::isxdigit(static_cast<unsigned char>(c)) || digits.size() == 2)
      return false;
    digits += c;
  }
  if (!digits.empty())
    out += static_cast<char>(std::strtoul(digits.c_str(), nullptr, 16));
  return true;
}

/// Parses the text after "=": false for a form the export format does not know.
bool ParseValue(std::string_view text, bool unicode, RegValue& value) {
  std::string s(text);
  if (!s.empty() && s[0] == '"') {
    size_t pos = 0;
    std::string t;
    if (!ReadQuoted(s, pos, t))
      return false;
    value = RegValue::Text(t);
    return true;
  }
  if (StartsWithNoCase(s, "dword:")) {
    std::string digits = Trim(s.substr(6));
    if (digits.empty() || digits.size() > 8 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return false;
    value = RegValue::Number(static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16)));
    return true;
  }
  uint32_t type = 3;
  size_t colon;
  if (StartsWithNoCase(s, "hex:")) {
    colon = 3;
  } else if (StartsWithNoCase(s, "hex(")) {
    size_t close = s.find("):");
    if (close == std::string::npos)
      return false;
    char* end = nullptr;
    type = static_cast<uint32_t>(std::strtoul(s.c_str() + 4, &end, 16));
    if (end != s.c_str() + close)
      return false;
    colon = close + 1;
  } else {
    return false;
  }
  std::string bytes;
  if (!ReadHexBytes(std::string_view(s).substr(colon + 1), bytes))
    return false;
  value = RegValue();
  value.type = static_cast<RegType>(type);
  if (value.type == RegType::String || value.type == RegType::ExpandString ||
      value.type == RegType::MultiString) {
    std::string t = unicode ? Utf16ToUtf8(bytes) : bytes;
    while (!t.empty() && t.back() == '\0')
      t.pop_back();
    if (value.type == RegType::MultiString && !t.empty())
      t += '\0';
    value.data = t;
  } else if (value.type == RegType::Dword) {
    bytes.resize(4, '\0');
    for (int i = 3; i >= 0; --i)
      value.dword = (value.dword << 8) | static_cast<uint8_t>(bytes[i]);
  } else {
    value.data = bytes;
  }
  return true;
}

/// How far a hive file could be read.
enum class HiveRead {
  kWhole,     // every line understood (comments included), or no file at all
  kSkipped,   // lines the reader does not understand were left out
  kUnreadable // the file is there but cannot be read
};

/// Reads a file's text; a missing file has none.
HiveRead ReadText(const std::string& path, std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
    return errno == ENOENT || errno == ENOTDIR ? HiveRead::kWhole : HiveRead::kUnreadable;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    text.append(buffer, n);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return failed ? HiveRead::kUnreadable : HiveRead::kWhole;
}

/// Splits a text into lines, dropping LF and CR LF ends.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

/// Parses a hive file's text; `how` becomes kSkipped when a line was not understood.
Hive ParseHive(const std::string& text, HiveRead* how) {
  Hive hive;
  std::vector<std::string> lines = SplitLines(text);
  auto skip = [&] {
    if (how)
      *how = HiveRead::kSkipped;
  };
  std::vector<std::string> notes; // comment lines waiting for what follows them
  size_t next = 0;
  auto readLine = [&](std::string& out) {
    if (next >= lines.size())
      return false;
    out = lines[next++];
    return true;
  };
  bool unicode = true;
  Key* current = nullptr;
  std::string line, physical;
  bool first = true;
  while (readLine(physical)) {
    line = Trim(physical);
    // A hex value goes on over several lines, each but the last ending with "\". A comment
    // is one line whatever it ends with: a rewrite puts a key or a value after it.
    while (!line.empty() && line.back() == '\\' && line[0] != ';' &&
           line.find('=') != std::string::npos && readLine(physical)) {
      line.pop_back();
      line += Trim(physical);
    }
    if (first) {
      first = false;
      if (line.starts_with("\xEF\xBB\xBF"))
        line.erase(0, 3);
      if (line == "REGEDIT4") {
        unicode = hive.unicode = false;
        continue;
      }
      if (line.starts_with("Windows Registry Editor"))
        continue;
    }
    if (line.empty())
      continue;
    if (line[0] == ';') {
      notes.push_back(line);
      continue;
    }
    // Comments before a key head end the key before it.
    auto closeKey = [&] {
      auto& owner = current ? current->notes : hive.notes;
      owner.insert(owner.end(), notes.begin(), notes.end());
      notes.clear();
    };
    if (line[0] == '[') {
      closeKey();
      size_t close = line.rfind(']');
      if (close == std::string::npos) {
        current = nullptr;
        skip();
        continue;
      }
      std::string name = line.substr(1, close - 1);
      if (!name.empty() && name[0] == '-') {
        hive.Remove(KeyPath(name.substr(1)));
        current = nullptr;
        continue;
      }
      current = &hive.Make(KeyPath(name));
      continue;
    }
    std::string name;
    size_t pos = 0;
    if (!current) {
      skip();
      continue;
    }
    if (line[0] == '@') {
      pos = 1;
    } else if (line[0] != '"' || !ReadQuoted(line, pos, name)) {
      skip();
      continue;
    }
    while (pos < line.size() && line[pos] == ' ')
      ++pos;
    if (pos >= line.size() || line[pos] != '=') {
      skip();
      continue;
    }
    std::string rest = Trim(line.substr(pos + 1));
    auto it = std::find_if(current->values.begin(), current->values.end(),
                           [&](const Value& v) { return EqualsNoCase(v.name, name); });
    if (rest == "-") {
      if (it != current->values.end())
        current->values.erase(it);
      continue;
    }
    RegValue value;
    if (!ParseValue(rest, unicode, value)) {
      skip();
      continue;
    }
    if (it != current->values.end()) {
      it->value = value;
      it->notes.insert(it->notes.end(), notes.begin(), notes.end());
    } else {
      current->values.push_back(Value{name, value, notes});
    }
    notes.clear();
  }
  auto& owner = current ? current->notes : hive.notes;
  owner.insert(owner.end(), notes.begin(), notes.end());
  return hive;
}

/// Reads a hive file; a missing or unreadable file is an empty hive. `how` tells whether it
/// was read whole, so that a write never replaces a hive with the part of it that was read.
Hive ReadHive(const std::string& path, HiveRead* how = nullptr) {
  std::string text;
  HiveRead read = ReadText(path, text);
  if (how)
    *how = read;
  if (read == HiveRead::kUnreadable)
    return Hive();
  return ParseHive(text, how);
}

/// A hive as a query sees it. Each query still reads the file, so that a change by any writer
/// (this process or another) is seen at once, but the parse, which is most of a query's cost,
/// is done again only when the file's text differs from the one last parsed from that path.
std::shared_ptr<const Hive> ReadHiveForQuery(const std::string& path) {
  struct Parsed {
    std::string path, text;
    std::shared_ptr<const Hive> hive;
  };
  static std::mutex mutex;
  static std::vector<Parsed> parsed; // most recent first; a few hives are in use at a time
  constexpr size_t kKept = 4;
  std::string text;
  if (ReadText(path, text) == HiveRead::kUnreadable)
    return std::make_shared<const Hive>();
  std::lock_guard<std::mutex> hold(mutex);
  auto it = std::find_if(parsed.begin(), parsed.end(),
                         [&](const Parsed& p) { return p.path == path && p.text == text; });
  if (it == parsed.end()) {
    std::erase_if(parsed, [&](const Parsed& p) { return p.path == path; });
    if (parsed.size() >= kKept)
      parsed.pop_back();
    auto hive = std::make_shared<const Hive>(ParseHive(text, nullptr));
    parsed.insert(parsed.begin(), Parsed{path, std::move(text), std::move(hive)});
    return parsed.front().hive;
  }
  std::rotate(parsed.begin(), it, it + 1);
  return parsed.front().hive;
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string HexBytes(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i)
      out += ',';
    out += Format("%02x", static_cast<uint8_t>(bytes[i]));
  }
  return out;
}

bool HoldsLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

/// A value in the form of the export; a text in the hexadecimal bytes of its UTF-16 text with its
/// NUL, or of the bytes as they stand in an older export. Nothing when that form would not read
/// back as the same value (bytes that are not UTF-8 in UTF-16, or a NUL ending the text): a
/// rewrite must not change a value it did not touch.
std::optional<std::string> WriteValue(const RegValue& v, bool unicode) {
  auto text = [&](const char* form) -> std::optional<std::string> {
    std::string bytes = v.data + '\0';
    std::string out = form + HexBytes(unicode ? Utf8ToUtf16(bytes) : bytes);
    RegValue back;
    if (!ParseValue(out, unicode, back) || back.type != v.type || back.data != v.data)
      return std::nullopt;
    return out;
  };
  switch (v.type) {
  case RegType::String:
    // A line break would end the value's line and let the rest pass for keys and values of
    // the file; the hexadecimal form of a text holds it and reads back the same.
    if (HoldsLineBreak(v.data))
      return text("hex(1):");
    return Quote(v.data);
  case RegType::Dword:
    return Format("dword:%08x", v.dword);
  case RegType::ExpandString:
    return text("hex(2):");
  case RegType::MultiString:
    return text("hex(7):");
  case RegType::Binary:
    return "hex:" + HexBytes(v.data);
  default:
    return Format("hex(%x):", static_cast<unsigned>(v.type)) + HexBytes(v.data);
  }
}

const char* RootName(RegHive hive) {
  return hive == RegHive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

std::string HivePath(RegHive hive) {
  return hive == RegHive::LocalMachine ? MachineHivePath() : UserHivePath();
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty() || FolderExists(folder))
    return true;
  if (!MakeFolders(DirName(folder)))
    return false;
  return mkdir(folder.c_str(), 0777) == 0 || FolderExists(folder);
}

/// Writes the hive; a reader sees either the old hive or the new one. A value that the file
/// cannot hold leaves the hive as it was.
bool WriteHive(RegHive which, Hive& hive) {
  std::sort(hive.keys.begin(), hive.keys.end(),
            [](const Key& a, const Key& b) { return CompareNoCase(a.path, b.path) < 0; });
  // An older export is written as one again, so that its texts keep their bytes.
  std::string text = hive.unicode ? "Windows Registry Editor Version 5.00\n" : "REGEDIT4\n";
  auto putNotes = [&](const std::vector<std::string>& notes) {
    for (const std::string& note : notes)
      text += note + "\n";
  };
  putNotes(hive.notes);
  for (const Key& k : hive.keys) {
    // Joined as texts: a path may hold a NUL, which a format would end it at.
    text += std::string("\n[") + RootName(which) + (k.path.empty() ? "" : "\\") + k.path + "]\n";
    for (const Value& v : k.values) {
      putNotes(v.notes);
      std::optional<std::string> value = WriteValue(v.value, hive.unicode);
      if (!value)
        return false;
      text += (v.name.empty() ? std::string("@") : Quote(v.name)) + "=" + *value + "\n";
    }
    putNotes(k.notes);
  }
  return WriteFileAtomically(HivePath(which), text);
}

/// Reads the hive, lets `change` alter it and writes it back when `change` answers true, all
/// under a lock on the hive's folder, so that two writers (threads or programs) never lose
/// each other's changes.
bool Update(RegHive which, const std::function<bool(Hive&)>& change) {
  if (HivePath(which).empty())
    return false;
  std::string folder = DirName(HivePath(which));
  if (!MakeFolders(folder))
    return false;
  int lock = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock < 0)
    return false;
  bool ok = flock(lock, LOCK_EX) == 0;
  if (ok) {
    HiveRead how;
    Hive hive = ReadHive(HivePath(which), &how);
    ok = how == HiveRead::kWhole && change(hive) && WriteHive(which, hive);
  }
  close(lock);
  return ok;
}

} // namespace

bool RegKeyExists(RegHive hive, std::string_view key) {
  std::string path = KeyPath(key);
  std::shared_ptr<const Hive> h = ReadHiveForQuery(HivePath(hive));
  if (path.empty())
    return true;
  return std::any_of(h->keys.begin(), h->keys.end(),
                     [&](const Key& k) { return Hive::IsSameOrBelow(k.path, path); });
}

std::optional<RegValue> RegQueryValue(RegHive hive, std::string_view key, std::string_view name) {
  std::shared_ptr<const Hive> h = ReadHiveForQuery(HivePath(hive));
  const Key* k = h->Find(KeyPath(key));
  if (!k)
    return std::nullopt;
  for (const Value& v : k->values)
    if (EqualsNoCase(v.name, name))
      return v.value;
  return std::nullopt;
}

bool RegQueryString(RegHive hive, std::string_view key, std::string_view name, std::string& out,
                    std::size_t bufferSize) {
  std::optional<RegValue> v = RegQueryValue(hive, key, name);
  if (!v || v->type != RegType::String || v->data.size() + 1 > bufferSize)
    return false;
  out = v->data;
  return true;
}

bool RegQueryDword(RegHive hive, std::string_view key, std::string_view name, uint32_t& out) {
  std::optional<RegValue> v = RegQueryValue(hive, key, name);
  if (!v || v->type != RegType::Dword)
    return false;
  out = v->dword;
  return true;
}

std::vector<std::string> RegEnumSubkeys(RegHive hive, std::string_view key) {
  std::string path = KeyPath(key);
  std::shared_ptr<const Hive> h = ReadHiveForQuery(HivePath(hive));
  std::vector<std::string> names;
  for (const Key& k : h->keys) {
    if (!Hive::IsSameOrBelow(k.path, path) || k.path.size() == path.size())
      continue;
    std::string rest = path.empty() ? k.path : k.path.substr(path.size() + 1);
    std::string child = rest.substr(0, rest.find('\\'));
    if (child.empty())
      continue;
    if (std::none_of(names.begin(), names.end(),
                     [&](const std::string& n) { return EqualsNoCase(n, child); }))
      names.push_back(child);
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
  return names;
}

std::vector<std::string> RegEnumValues(RegHive hive, std::string_view key) {
  std::shared_ptr<const Hive> h = ReadHiveForQuery(HivePath(hive));
  std::vector<std::string> names;
  if (const Key* k = h->Find(KeyPath(key)))
    for (const Value& v : k->values)
      names.push_back(v.name);
  return names;
}

bool RegSetValue(RegHive hive, std::string_view key, std::string_view name, const RegValue& value) {
  // A name or a key path has no form in the file that holds a line break.
  if (HoldsLineBreak(key) || HoldsLineBreak(name))
    return false;
  return Update(hive, [&](Hive& h) {
    Key& k = h.Make(KeyPath(key));
    auto it = std::find_if(k.values.begin(), k.values.end(),
                           [&](const Value& v) { return EqualsNoCase(v.name, name); });
    if (it != k.values.end())
      it->value = value;
    else
      k.values.push_back(Value{std::string(name), value, {}});
    return true;
  });
}

bool RegSetString(RegHive hive, std::string_view key, std::string_view name,
                  std::string_view text) {
  return RegSetValue(hive, key, name, RegValue::Text(std::string(text)));
}

bool RegSetDword(RegHive hive, std::string_view key, std::string_view name, uint32_t value) {
  return RegSetValue(hive, key, name, RegValue::Number(value));
}

bool RegCreateKey(RegHive hive, std::string_view key) {
  if (HoldsLineBreak(key))
    return false;
  if (RegKeyExists(hive, key))
    return true;
  return Update(hive, [&](Hive& h) {
    h.Make(KeyPath(key));
    return true;
  });
}

bool RegDeleteValue(RegHive hive, std::string_view key, std::string_view name) {
  return Update(hive, [&](Hive& h) {
    Key* k = h.Find(KeyPath(key));
    if (!k)
      return false;
    size_t before = k->values.size();
    std::erase_if(k->values, [&](const Value& v) { return EqualsNoCase(v.name, name); });
    return k->values.size() != before;
  });
}

bool RegDeleteKey(RegHive hive, std::string_view key) {
  std::string path = KeyPath(key);
  if (path.empty())
    return false;
  return Update(hive, [&](Hive& h) { return h.Remove(path); });
}

} // namespace plat
