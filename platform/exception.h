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
