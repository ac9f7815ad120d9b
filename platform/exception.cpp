// The exception base of the class library stand-in.
#include "platform/exception.h"

#include <cerrno>
#include <cstring>

#include "platform/message_box.h"

// Turns an exception into text for a caller's buffer, a message box or what(). Each route asks the
// virtual Describe() anew, so a derived class changes them all by overriding that one method. File
// exceptions build their text from the file name and system error number; the cause code does not
// enter it.
CException::~CException() = default;

bool CException::GetErrorMessage(char* buffer, unsigned size, unsigned*) {
  if (!buffer)
    return false;
  // Must precede the copy: size is unsigned, so size - 1 would wrap at 0 and lift the limit.
  if (size == 0)
    return true;
  std::string text = Describe();
  // With size 8, "unknown exception" is cut to n = 7, "unknown", and the terminator lands in
  // buffer[7].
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
    // Held in the member so the returned pointer outlives this call; the next what() rewrites it.
    what_ = Describe();
  } catch (...) {
    // An exception leaving a noexcept function would end the process.
    return "exception";
  }
  return what_.c_str();
}

CFileException::CFileException(int cause, int osError, std::string fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {}

CFileException::~CFileException() = default;

int CFileException::ErrnoToCause(int error) {
  switch (error) {
  case 0:
    return none;
  case ENOENT:
    return fileNotFound;
  case ENOTDIR:
  case ENAMETOOLONG:
  case ELOOP:
    return badPath;
  case EMFILE:
  case ENFILE:
    return tooManyOpenFiles;
  case EACCES:
  case EPERM:
  case EROFS:
  case EEXIST:
  case EISDIR:
  case ENOTEMPTY:
    return accessDenied;
  case EBADF:
    return invalidFile;
  case EBUSY:
    return sharingViolation;
  case ESPIPE:
    return badSeek;
  case EIO:
    return hardIO;
  case ENOSPC:
  case EDQUOT:
    return diskFull;
  default:
    return genericException;
  }
}

std::string CFileException::Describe() const {
  std::string text = m_strFileName.empty() ? std::string("A file operation failed")
                                           : "A file operation on " + m_strFileName + " failed";
  if (m_lOsError)
    text += std::string(": ") + std::strerror(m_lOsError);
  return text;
}
