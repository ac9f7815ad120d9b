// A language file: the self-documentation strings of one language, numbered from 1.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "outside/typecat/text_scanner.h"

namespace typecat {

/// The longest string: its length with the terminator fits a 16-bit length.
constexpr std::size_t kMaxStringLength = 65534;

struct LanguageFile {
  std::vector<std::string> strings; ///< string i is strings[i - 1]
};

bool ReadLanguageFile(std::string_view text, LanguageFile& file, ReadError& error);

} // namespace typecat
