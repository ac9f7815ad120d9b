// Reads the internal-mode access code from the machine hive. Until the platform's registry
// reader is in, this reads the one value it needs with a parser of that hive's text form.
#include "cmdengine/detail/access_code.h"

#include "platform/installation.h"
#include "platform/strings.h"
#include "platform/text_file.h"

namespace {

constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora\\Command Engine";
constexpr const char* kValue = "Internal Access Code";

/// Reads a quoted text of the hive form from `at` (the opening quote); false when malformed.
bool ReadQuoted(const std::string& line, size_t& at, std::string& out) {
  if (at >= line.size() || line[at] != '"')
    return false;
  out.clear();
  for (++at; at < line.size(); ++at) {
    char c = line[at];
    if (c == '"') {
      ++at;
      return true;
    }
    if (c == '\\' && at + 1 < line.size())
      c = line[++at];
    out += c;
  }
  return false;
}

} // namespace

std::string InternalAccessCode() {
  plat::LineReader reader;
  if (!reader.Open(plat::MachineHivePath()))
    return {};
  bool inKey = false;
  std::string line;
  while (reader.ReadLine(line)) {
    std::string text = plat::Trim(line);
    if (!text.empty() && text[0] == '[') {
      inKey = text.back() == ']' && plat::EqualsNoCase(text.substr(1, text.size() - 2), kKey);
      continue;
    }
    if (!inKey)
      continue;
    size_t at = 0;
    std::string name, value;
    if (!ReadQuoted(text, at, name) || !plat::EqualsNoCase(name, kValue))
      continue;
    if (at >= text.size() || text[at] != '=')
      continue;
    ++at;
    if (ReadQuoted(text, at, value))
      return value;
  }
  return {};
}
