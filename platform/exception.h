// CException, the base of every exception of the system: thrown by value, caught by reference.
#pragma once
#include <exception>
#include <string>

#include "platform/api.h"

class PLATFORM_API CException : public std::exception {
public:
  CException() = default;
  ~CException() override;
  /// Writes the text into the caller's buffer, cut to size - 1 characters and terminated; a
  /// size of 0 writes nothing. FALSE only without a buffer.
  virtual bool GetErrorMessage(char* buffer, unsigned size, unsigned* helpContext = nullptr);
  /// Shows the text in a message box and returns the box's answer; the message id is unused.
  virtual int ReportError(unsigned style = 0, unsigned messageId = 0);
  /// The handler's release call; nothing to do for exceptions held by value.
  void Delete() {}
  const char* what() const noexcept override;

protected:
  /// The text of the exception; derived classes give theirs.
  virtual std::string Describe() const { return "unknown exception"; }

private:
  mutable std::string what_;
};

/// A failed file operation with the class library's cause code and the system's error number.
class PLATFORM_API CFileException : public CException {
public:
  enum Cause {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };
  explicit CFileException(int cause = none, int osError = 0, std::string fileName = {});
  ~CFileException() override;
  /// The cause that corresponds to an errno value.
  static int ErrnoToCause(int error);

  int m_cause;
  int m_lOsError;
  std::string m_strFileName;

protected:
  std::string Describe() const override;
};
