// The packer's reader of an external interface file (.xif): its line phases, read into the
// content that the binary form carries.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ifpacker {

inline constexpr int kRowCount = 5;
inline constexpr int kCellsPerRow = 80;

using Bytes = std::vector<uint8_t>;

/// One number of a row; a cell that no number of its line filled stays unset.
struct Cell {
  bool set = false;
  int32_t value = 0;
  bool operator==(const Cell&) const = default;
};
using Row = std::array<Cell, kCellsPerRow>;

/// One file of the device's file directory.
struct FileRecord {
  std::string name;
  int32_t index = 0; ///< place in the directory: 0 template, 1 writeable values, 2 read-only values
  int32_t type = 0;  ///< 1 a value file given as bytes, 2 a template file given as text
  Bytes bytes;
  bool operator==(const FileRecord&) const = default;
};

/// Everything of an external interface file that a reader needs to rebuild its content.
struct XifContent {
  int32_t major = 0; ///< format version
  int32_t minor = 0;
  std::string versionLine; ///< the three header lines, as read
  std::string copyrightLine;
  std::string runOnLine;
  std::optional<std::string> programId;
  std::array<Row, kRowCount> rows{};
  std::optional<std::string> selfDocumentation;
  std::vector<std::string> body; ///< the lines between the self-documentation and the files
  std::vector<FileRecord> files;
  Bytes nvval;
  bool operator==(const XifContent&) const = default;
};

enum class XifFault {
  None,
  UnexpectedLine, ///< a line that its phase does not accept
  UnknownEscape,  ///< a backslash code in quoted text that the format does not know
  ValueTooLong,   ///< a value line of more than 500 items
  EndsEarly,      ///< the text ends before the self-documentation and the body
};

/// What went wrong while reading, and the lines whose numbers did not all fit their row.
struct XifReport {
  XifFault fault = XifFault::None;
  int line = 0;              ///< the physical line of the fault, counted from 1
  int phase = 0;             ///< the reader's phase there
  int column = 0;            ///< for an unknown escape: its place in the quoted text, from 1
  std::string escape;        ///< for an unknown escape: the character after the backslash, if any
  std::string text;          ///< the line of the fault
  std::vector<int> longRows; ///< lines with more than 80 numbers; the rest of each was ignored
};

/// Reads the text of an external interface file. False with the report's fault set when the
/// text is not one; the content then holds what was read before the fault.
bool ReadXif(std::string_view text, XifContent& content, XifReport& report);

} // namespace ifpacker
