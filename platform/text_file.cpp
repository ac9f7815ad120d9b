// Text files read line by line with LF or CR LF ends, and written with LF ends.
#include "platform/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

LineReader::~LineReader() {
  Close();
}

bool LineReader::Open(const std::string& path) {
  Close();
  file_ = std::fopen(path.c_str(), "rb");
  return file_ != nullptr;
}

bool LineReader::OpenRegular(const std::string& path) {
  Close();
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return false;
  }
  file_ = ::fdopen(fd, "rb");
  if (!file_)
    ::close(fd);
  return file_ != nullptr;
}

void LineReader::Close() {
  if (file_)
    std::fclose(file_);
  file_ = nullptr;
  lineNumber_ = 0;
  ended_ = false;
  overlong_ = false;
}

bool LineReader::ReadLine(std::string& line, bool ctrlZEnds) {
  line.clear();
  if (!file_ || ended_)
    return false;
  bool any = false; // a last line without a line end is still a line
  // Characters gather in a small buffer and join the line a buffer at a time.
  char pending[256];
  size_t held = 0;
  auto join = [&]() {
    line.append(pending, held);
    held = 0;
  };
  int c;
  while ((c = getc_unlocked(file_)) != EOF) {
    if (c == 0x1A && ctrlZEnds)
      break;
    any = true;
    if (c == '\n') {
      join();
      // Only the CR of a CR LF pair is part of the line end; a lone CR stays in the line.
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      ++lineNumber_;
      return true;
    }
    if (limit_ && line.size() + held >= limit_) {
      overlong_ = ended_ = true;
      line.clear();
      return false;
    }
    if (held == sizeof pending)
      join();
    pending[held++] = static_cast<char>(c);
  }
  join();
  ended_ = true;
  if (!any)
    return false;
  ++lineNumber_;
  return true;
}

TextWriter::~TextWriter() {
  Close();
}

bool TextWriter::Open(const std::string& path, bool append) {
  Close();
  failed_ = false;
  file_ = std::fopen(path.c_str(), append ? "ab" : "wb");
  return file_ != nullptr;
}

bool TextWriter::Write(const std::string& text) {
  if (!file_)
    return false;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
    failed_ = true;
  return !failed_;
}

bool TextWriter::WriteLine(const std::string& text) {
  return Write(text) && Write("\n");
}

bool TextWriter::Close() {
  if (!file_)
    return false;
  // Buffered writes fail only here when the disk is full, so the flush and the close decide.
  if (std::fflush(file_) != 0 || std::ferror(file_))
    failed_ = true;
  if (std::fclose(file_) != 0)
    failed_ = true;
  file_ = nullptr;
  return !failed_;
}

namespace {

/// Reads from `fd` to the end of its file into `out`, which holds `expected` bytes of room
/// first (the size the file had when opened: one read more finds the end).
bool ReadToEnd(int fd, std::size_t expected, std::string& out) {
  out.clear();
  out.resize(expected + 1);
  std::size_t have = 0;
  for (;;) {
    if (have == out.size())
      out.resize(out.size() * 2);
    ssize_t n = ::read(fd, out.data() + have, out.size() - have);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      out.clear();
      return false;
    }
    if (n == 0)
      break;
    have += static_cast<std::size_t>(n);
  }
  out.resize(have);
  return true;
}

} // namespace

bool ReadFileText(const std::string& path, std::string& out) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat status;
  std::size_t expected = 0;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
    expected = static_cast<std::size_t>(status.st_size);
  bool ok = ReadToEnd(fd, expected, out);
  ::close(fd);
  return ok;
}

RegularRead ReadRegularFile(const std::string& path, std::size_t limit, std::string& out) {
  out.clear();
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return RegularRead::kNotOpened;
  struct stat status;
  RegularRead result = RegularRead::kNotOpened;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    if (static_cast<std::uintmax_t>(status.st_size) > limit)
      result = RegularRead::kTooLarge;
    else
      result = ReadToEnd(fd, static_cast<std::size_t>(status.st_size), out)
                   ? RegularRead::kRead
                   : RegularRead::kReadFailed;
  }
  ::close(fd);
  return result;
}

} // namespace plat
