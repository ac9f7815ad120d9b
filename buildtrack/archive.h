// The buffered text archive through which dependency files are read and written, and the file
// and archive exceptions that its operations raise.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "buildtrack/api.h"
#include "platform/exception.h"

namespace buildtrack {

/// A failed file operation: its cause, the system code behind it and the file's name.
class BUILDTRACK_API CFileException : public CException {
public:
  // Causes of a file error; endOfFile ends a read without being an error.
  enum Cause : int { generic = 1, accessDenied = 5, diskFull = 13, endOfFile = 14 };

  CFileException(int cause, uint32_t systemError, std::string fileName);
  ~CFileException() override;
  int m_cause;
  uint32_t m_lOsError;
  std::string m_strFileName;

protected:
  std::string Describe() const override;
};

/// A failed archive operation; endOfFile ends a read without being an error.
class BUILDTRACK_API CArchiveException : public CException {
public:
  enum Cause : int { generic = 1, badIndex = 2, endOfFile = 3 };

  explicit CArchiveException(int cause, std::string fileName = {});
  ~CArchiveException() override;
  int m_cause;
  std::string m_strFileName;

protected:
  std::string Describe() const override;
};

/// Reads lines from, or writes text to, a file descriptor that the caller opened and closes.
/// Lines end with LF; a CR before the LF is dropped.
class BUILDTRACK_API CArchive {
public:
  enum Mode { load, store };

  CArchive(int fd, Mode mode, std::string fileName);
  /// A store archive flushes what is left, ignoring errors; call Close to see them.
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  /// The next line without its line end; false when the input has ended. A read error raises
  /// CFileException.
  bool ReadString(std::string& line);
  /// Gives a line back: the next ReadString returns it (one line at a time).
  void UnreadString(std::string line);
  /// Appends the text as it stands; a write error raises CFileException.
  void WriteString(std::string_view text);
  /// Writes out what is buffered; a write error raises CFileException.
  void Flush();
  /// Flushes a store archive; the archive is unusable afterwards.
  void Close();
  const std::string& GetFileName() const { return fileName_; }

private:
  bool Fill();
  [[noreturn]] void Fail(int error);

  int fd_;
  Mode mode_;
  std::string fileName_;
  std::string buffer_;  // bytes read ahead, or bytes waiting to be written
  size_t position_ = 0; // next unread byte of buffer_ when loading
  bool ended_ = false;  // the descriptor gave its last byte
  std::string unread_;  // a line given back, when `hasUnread_`
  bool hasUnread_ = false;
};

} // namespace buildtrack
