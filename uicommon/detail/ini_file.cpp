// Reading key=value files.
#include "uicommon/detail/ini_file.h"

#include <sstream>

#include "platform/strings.h"
#include "platform/text_file.h"

namespace uic {

// Keys match without regard to case, and the first of several equal keys wins.
std::optional<std::string> IniSection::Value(const std::string& key) const {
  for (const auto& [k, v] : values)
    if (plat::EqualsNoCase(k, key))
      return v;
  return std::nullopt;
}

std::optional<std::vector<IniSection>> ReadIniFile(const std::string& path) {
  std::string text;
  if (!plat::ReadFileText(path, text))
    return std::nullopt;
  // Starts with one unnamed section, which takes keys that come before any header and keeps
  // sections.back() valid. An empty file therefore yields one empty section, not an empty list.
  std::vector<IniSection> sections(1);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    line = plat::Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#')
      continue;
    if (line.front() == '[' && line.back() == ']') {
      sections.push_back(IniSection{plat::Trim(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    // Splits at the first equals sign, so "a=b=c" gives key "a" and value "b=c".
    std::size_t equals = line.find('=');
    if (equals == std::string::npos)
      continue;
    sections.back().values.emplace_back(plat::Trim(line.substr(0, equals)),
                                        plat::Trim(line.substr(equals + 1)));
  }
  return sections;
}

} // namespace uic
