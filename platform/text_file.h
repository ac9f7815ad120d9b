// Text files: lines read with LF or CR LF ends (and an optional Ctrl-Z end), written with LF.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/api.h"

namespace plat {

/// Reads a text file line by line.
class PLATFORM_API LineReader {
public:
  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool Open(const std::string& path);
  /// As Open, for a regular file only: a folder, a FIFO or a device is refused without waiting
  /// for a writer.
  bool OpenRegular(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  void Close();
  /// The next line without its line end; false at the end of the file. A CR before the LF is
  /// dropped, a lone CR stays in the line, and a last line without a line end is still a line;
  /// with `ctrlZEnds` a Ctrl-Z character ends the file.
  bool ReadLine(std::string& line, bool ctrlZEnds = false);
  /// Bounds the lines: a longer one ends the reading (ReadLine false, Overlong true). 0, the
  /// default, is no bound.
  void SetLineLimit(std::size_t bytes) { limit_ = bytes; }
  /// The reading ended at a line longer than the limit.
  bool Overlong() const { return overlong_; }
  /// Number of lines read so far.
  int LineNumber() const { return lineNumber_; }

private:
  std::FILE* file_ = nullptr;
  int lineNumber_ = 0;
  bool ended_ = false;
  std::size_t limit_ = 0;
  bool overlong_ = false;
};

/// Writes a text file; every line ends with LF.
class PLATFORM_API TextWriter {
public:
  TextWriter() = default;
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  /// Creates or truncates the file (or appends to it).
  bool Open(const std::string& path, bool append = false);
  bool IsOpen() const { return file_ != nullptr; }
  /// Writes a text as it stands (a "\n" in it is a line end).
  bool Write(const std::string& text);
  /// Writes a text and a line end.
  bool WriteLine(const std::string& text);
  /// Flushes and closes; false when anything written was lost, or when nothing was open.
  bool Close();

private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

/// Reads a whole file into `out`; false when it cannot be read.
PLATFORM_API bool ReadFileText(const std::string& path, std::string& out);

/// What ReadRegularFile found at a path.
enum class RegularRead {
  kRead,       ///< a regular file, read whole
  kNotOpened,  ///< nothing that opens for reading, or not a regular file
  kTooLarge,   ///< a regular file larger than the limit; not read
  kReadFailed, ///< a regular file that failed while being read
};

/// Reads a regular file of at most `limit` bytes into `out`, with one open: a FIFO is not
/// waited for, and what the file is and its size come from the open file.
PLATFORM_API RegularRead ReadRegularFile(const std::string& path, std::size_t limit,
                                         std::string& out);

} // namespace plat
