// Details of the format shared by the library's files: the blanks that lines and clauses are
// trimmed of, and the ids of the string table (strings.tbl; keep the two in step).
#pragma once
#include <string_view>

namespace buildtrack {

/// Blanks around keys, values, names and comment marks; one set, so that whatever the reader
/// takes for a key or a name the writer writes back the same.
constexpr std::string_view kBlanks = " \t\r\n\v\f";

enum : unsigned {
  IDS_MALFORMED_RECORD = 2,
  IDS_UNEXPECTED_END = 3,
  IDS_MISSING_SEPARATOR = 4,
  IDS_FILE_NOT_REFERENCED = 5,
  IDS_BAD_INDEX = 6,
  IDS_NO_DETAILS = 7,
  IDS_FILE_ERROR = 8,
  IDS_PROCESSING_ERROR = 9,
  IDS_BAD_KEY = 10,
};

} // namespace buildtrack
