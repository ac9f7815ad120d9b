// The small key=value files of the installation that uicommon reads: sections in brackets,
// "key=value" lines, and ';' or '#' comments.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace uic {

struct IniSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> values; // in file order
  /// The first value of that key (compared without regard to case).
  std::optional<std::string> Value(const std::string& key) const;
};

/// The sections of a file, in file order; keys before the first section belong to one with an
/// empty name. Nothing when the file cannot be read.
std::optional<std::vector<IniSection>> ReadIniFile(const std::string& path);

} // namespace uic
