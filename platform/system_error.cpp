// The thread's last system error, the errno mapping and the system's texts for the codes.
#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace plat {
namespace {

// Each thread has its own copy, so an error set on one thread is not seen on another.
thread_local uint32_t tLastError = ERROR_SUCCESS;

// One row of the errno mapping. Several errno values may share a code (EACCES, EPERM and EISDIR
// all give ERROR_ACCESS_DENIED), so a code cannot be turned back into its errno.
struct ErrnoCode {
  int error;
  uint32_t code;
};

// errno values with a system code of their own.
const ErrnoCode kErrnoCodes[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EROFS, ERROR_WRITE_PROTECT},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EWOULDBLOCK, ERROR_LOCK_VIOLATION},
    {ENOSYS, ERROR_NOT_SUPPORTED},
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
    {EEXIST, ERROR_FILE_EXISTS},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EBUSY, ERROR_BUSY},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EFBIG, ERROR_FILE_TOO_LARGE},
    {EIO, ERROR_IO_DEVICE},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
};

// One row of the text table. Each text ends with a period and has no line end, which callers of
// SystemErrorText rely on to get a single line.
struct CodeText {
  uint32_t code;
  const char* text;
};

// The system's texts, as its message table words them.
const CodeText kCodeTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the "
     "file."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error."},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
};

} // namespace

uint32_t GetLastError() {
  return tLastError;
}

void SetLastError(uint32_t code) {
  tLastError = code;
}

// Zero is handled ahead of the table, which has no row for it; otherwise success would come out as
// the bare flag.
uint32_t SystemErrorFromErrno(int error) {
  if (error == 0)
    return ERROR_SUCCESS;
  for (const ErrnoCode& e : kErrnoCodes)
    if (e.error == error)
      return e.code;
  // The errno stays readable in the low bits: EINTR, 4 on Linux, has no row and gives 0x20000004,
  // which SystemErrorText can take apart again.
  return kErrnoCodeFlag | static_cast<uint32_t>(error);
}

// Stores the mapped code for this thread and also returns it, so a failing caller can record and
// report the error in one step.
uint32_t SetLastErrorFromErrno(int error) {
  uint32_t code = SystemErrorFromErrno(error);
  SetLastError(code);
  return code;
}

// Reads errno at the time of the call, so call it straight after the failing function, before
// another library call can change errno.
uint32_t SetLastErrorFromErrno() {
  return SetLastErrorFromErrno(errno);
}

// Looks in the fixed table first, then asks the C library about codes that carry an errno. A code
// that fits neither gives an empty string.
std::string SystemErrorText(uint32_t code) {
  for (const CodeText& c : kCodeTexts)
    if (c.code == code)
      return c.text;
  // The bare flag carries errno 0, which is no error, so it is left to the empty result below.
  if ((code & kErrnoCodeFlag) != 0 && code != kErrnoCodeFlag) {
    char buffer[256];
    // Clearing the flag gives back the errno: 0x20000004 becomes 4.
    int error = static_cast<int>(code & ~kErrnoCodeFlag);
    // The GNU strerror_r returns its text, which need not be the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    // The C library's texts have no closing period; adding one makes them match the table's.
    return text ? std::string(text) + "." : std::string();
  }
  return {};
}

} // namespace plat
