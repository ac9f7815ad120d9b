// Text files read line by line with LF or CR LF ends, and written with LF ends.
#include "platform/text_file.h"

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

bool ReadFileText(const std::string& path, std::string& out) {
  out.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return false;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    out.append(buffer, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok)
    out.clear();
  return ok;
}

} // namespace plat
