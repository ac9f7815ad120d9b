// Ids of the library's string table (strings.tbl); keep the two in step.
#pragma once

namespace buildtrack {
enum : unsigned {
  IDS_MALFORMED_RECORD = 2,
  IDS_UNEXPECTED_END = 3,
  IDS_MISSING_SEPARATOR = 4,
  IDS_FILE_NOT_REFERENCED = 5,
  IDS_BAD_INDEX = 6,
  IDS_NO_DETAILS = 7,
  IDS_FILE_ERROR = 8,
  IDS_PROCESSING_ERROR = 9,
};
} // namespace buildtrack
