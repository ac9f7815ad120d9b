// The text archive over a file descriptor, and the file and archive exceptions.
#include "buildtrack/archive.h"

#include <unistd.h>

#include <cerrno>

#include "platform/strings.h"
#include "platform/system_error.h"

namespace buildtrack {
namespace {
// Room for one read ahead and the size at which written text goes out.
constexpr size_t kBufferSize = 4096;
} // namespace

CFileException::CFileException(int cause, uint32_t systemError, std::string fileName)
    : m_cause(cause), m_lOsError(systemError), m_strFileName(std::move(fileName)) {}

CFileException::~CFileException() = default;

std::string CFileException::Describe() const {
  std::string text = plat::SystemErrorText(m_lOsError);
  return text.empty() ? plat::Format("file error %d", m_cause) : text;
}

CArchiveException::CArchiveException(int cause, std::string fileName)
    : m_cause(cause), m_strFileName(std::move(fileName)) {}

CArchiveException::~CArchiveException() = default;

std::string CArchiveException::Describe() const {
  return plat::Format("archive error %d", m_cause);
}

CArchive::CArchive(int fd, Mode mode, std::string fileName)
    : fd_(fd), mode_(mode), fileName_(std::move(fileName)) {}

CArchive::~CArchive() {
  // After Close the descriptor is -1, so nothing is written here to a number that may by then
  // belong to another file.
  if (mode_ != store || fd_ < 0)
    return;
  try {
    Flush();
  } catch (CException&) {
  }
}

// Takes the error as an argument because callers clean up the buffer first, which could change
// errno. EDQUOT counts as a full disk, like ENOSPC.
void CArchive::Fail(int error) {
  // A failed file operation leaves its cause as the thread's last error.
  uint32_t code = plat::SetLastErrorFromErrno(error);
  int cause = error == ENOSPC || error == EDQUOT  ? CFileException::diskFull
              : error == EACCES || error == EPERM ? CFileException::accessDenied
                                                  : CFileException::generic;
  throw CFileException(cause, code, fileName_);
}

bool CArchive::Fill() {
  if (ended_ || fd_ < 0)
    return false;
  // Dropping the bytes already read moves the rest to the front, so any index into buffer_ that a
  // caller holds is stale after this call.
  buffer_.erase(0, position_);
  position_ = 0;
  size_t old = buffer_.size();
  buffer_.resize(old + kBufferSize);
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data() + old, kBufferSize);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    int error = errno;
    buffer_.resize(old);
    Fail(error);
  }
  buffer_.resize(old + static_cast<size_t>(n));
  if (n == 0)
    ended_ = true;
  return n > 0;
}

void CArchive::UnreadString(std::string line) {
  unread_ = std::move(line);
  hasUnread_ = true;
}

bool CArchive::ReadString(std::string& line) {
  // A line given back comes before anything in buffer_, and its line end is already gone.
  if (hasUnread_) {
    hasUnread_ = false;
    line = std::move(unread_);
    return true;
  }
  line.clear();
  if (mode_ != load)
    throw CArchiveException(CArchiveException::generic, fileName_);
  size_t scanned = position_;
  for (;;) {
    size_t end = buffer_.find('\n', scanned);
    if (end != std::string::npos) {
      line.assign(buffer_, position_, end - position_);
      position_ = end + 1;
      break;
    }
    scanned = buffer_.size();
    // Kept relative to position_ because Fill shifts the buffer. With position_ 4090 and 4096
    // bytes held, offset is 6; after Fill position_ is 0 and the search resumes at 6, past the
    // bytes already searched.
    size_t offset = scanned - position_;
    if (!Fill()) {
      // The last line may lack its line end.
      if (position_ == buffer_.size())
        return false;
      line.assign(buffer_, position_, std::string::npos);
      position_ = buffer_.size();
      break;
    }
    scanned = position_ + offset;
  }
  // At most one CR goes, and it also goes from a last line that has no LF.
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return true;
}

void CArchive::WriteString(std::string_view text) {
  if (mode_ != store)
    throw CArchiveException(CArchiveException::generic, fileName_);
  buffer_.append(text);
  // Text below the threshold stays in memory, so a write error may surface in a later call than
  // the one that added the text.
  if (buffer_.size() >= kBufferSize)
    Flush();
}

void CArchive::Flush() {
  if (mode_ != store)
    return;
  // write may take only part of the buffer, so the loop goes on from the first byte not yet
  // written.
  size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      // A write that takes nothing sets no errno; it is reported as a full disk, which also ends
      // the loop.
      int error = n < 0 ? errno : ENOSPC;
      // Emptied before the throw, so that the destructor's Flush does not try the same bytes
      // again.
      buffer_.clear();
      Fail(error);
    }
    done += static_cast<size_t>(n);
  }
  buffer_.clear();
}

void CArchive::Close() {
  // If this throws, fd_ keeps its value, but the buffer is already empty. The descriptor itself
  // stays open for the caller to close.
  Flush();
  fd_ = -1;
}

} // namespace buildtrack
