// The thread's last system error as the system's codes know it: the code, its text, and the
// mapping of a C library errno onto it.
#pragma once
#include <cstdint>
#include <string>

#include "platform/api.h"

namespace plat {

// System error codes that the libraries set or report.
enum : uint32_t {
  ERROR_SUCCESS = 0,
  ERROR_INVALID_FUNCTION = 1,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_TOO_MANY_OPEN_FILES = 4,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_INVALID_DATA = 13,
  ERROR_WRITE_PROTECT = 19,
  ERROR_SHARING_VIOLATION = 32,
  ERROR_LOCK_VIOLATION = 33,
  ERROR_HANDLE_EOF = 38,
  ERROR_NOT_SUPPORTED = 50,
  ERROR_FILE_EXISTS = 80,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_BROKEN_PIPE = 109,
  ERROR_DISK_FULL = 112,
  ERROR_DIR_NOT_EMPTY = 145,
  ERROR_BUSY = 170,
  ERROR_FILENAME_EXCED_RANGE = 206,
  ERROR_FILE_TOO_LARGE = 223,
  ERROR_DIRECTORY = 267,
  ERROR_IO_DEVICE = 1117,
  ERROR_CANT_RESOLVE_FILENAME = 1921,
};

/// Codes with this bit carry an errno that has no code of its own in the low bits.
constexpr uint32_t kErrnoCodeFlag = 0x20000000;

/// The last error of the calling thread (0 until something sets it).
PLATFORM_API uint32_t GetLastError();
PLATFORM_API void SetLastError(uint32_t code);

/// The system code for an errno value; an errno without one gives kErrnoCodeFlag | errno.
PLATFORM_API uint32_t SystemErrorFromErrno(int error);
/// Sets the thread's last error from an errno value (by default the current one) and returns it.
PLATFORM_API uint32_t SetLastErrorFromErrno(int error);
PLATFORM_API uint32_t SetLastErrorFromErrno();

/// The system's text for a code, one line without a line end; "" when the system has none.
PLATFORM_API std::string SystemErrorText(uint32_t code);

} // namespace plat
