// The exception base of the class library stand-in.
#include "platform/exception.h"

#include <cstring>

#include "platform/message_box.h"

CException::~CException() = default;

bool CException::GetErrorMessage(char* buffer, unsigned size, unsigned*) {
  if (!buffer)
    return false;
  if (size == 0)
    return true;
  std::string text = Describe();
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return true;
}

int CException::ReportError(unsigned style, unsigned) {
  return plat::MessageBox(Describe(), "", style);
}

const char* CException::what() const noexcept {
  try {
    what_ = Describe();
  } catch (...) {
    return "exception";
  }
  return what_.c_str();
}
