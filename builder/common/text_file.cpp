// The text output file.
#include "builder/common/text_file.h"

#include <cerrno>

#include "platform/exception.h"
#include "platform/module.h"
#include "platform/strings.h"
#include "platform/system_error.h"

// Formatted output goes through VWrite to WriteString, and a failed write or close ends in Fail,
// which throws, while a failed Open only returns false.
CTextFile::~CTextFile() = default;

bool CTextFile::Open(const char* name) {
  path = name ? name : "";
  errno = 0;
  if (writer.Open(path))
    return true;
  plat::SetLastErrorFromErrno();
  return false;
}

void CTextFile::Fail() {
  // errno was cleared before the operation, so zero here means the writer failed without setting
  // it; EIO then stands in, so that the exception still carries an error.
  int error = errno ? errno : EIO;
  plat::SetLastErrorFromErrno(error);
  throw CFileException(CFileException::ErrnoToCause(error), error, path);
}

void CTextFile::WriteString(const std::string& text) {
  errno = 0;
  if (!writer.Write(text))
    Fail();
}

void CTextFile::VWrite(const char* format, va_list args) {
  WriteString(plat::FormatV(format, args));
}

void CTextFile::Write(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VWrite(format, args);
  va_end(args);
}

void CTextFile::Write(unsigned stringId, ...) {
  va_list args;
  va_start(args, stringId);
  VWrite(nxThisModule().LoadString(stringId), args);
  va_end(args);
}

void CTextFile::Close() {
  // Closing again, or without an open file, does nothing.
  if (!writer.IsOpen())
    return;
  errno = 0;
  if (!writer.Close())
    Fail();
}
