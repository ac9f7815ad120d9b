// CTextFile: the builder's text output file with printf-style writers; a failed write raises
// the class library's file exception.
#pragma once
#include <cstdarg>
#include <string>

#include "platform/text_file.h"

class CTextFile {
public:
  CTextFile() = default;
  CTextFile(const CTextFile&) = delete;
  CTextFile& operator=(const CTextFile&) = delete;
  virtual ~CTextFile();

  /// Creates or empties the file; false, with the system's last error set, when it cannot.
  bool Open(const char* path);
  bool IsOpen() const { return writer.IsOpen(); }
  /// Writes the text unchanged; its "\n" are the line ends.
  void WriteString(const std::string& text);
  void VWrite(const char* format, va_list args);
  void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
  /// The format is a string of the builder's table.
  void Write(unsigned stringId, ...);
  /// Flushes and closes; raises the file exception when something written was lost.
  void Close();

private:
  [[noreturn]] void Fail();

  plat::TextWriter writer;
  std::string path;
};
