// Helpers of the dependency-file tests: a temporary folder, files with a fixed time, an archive
// over a text, and the text of a caught library exception.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "buildtrack/archive.h"
#include "buildtrack/dependency_exception.h"

namespace bttest {

/// A folder that is removed with everything in it.
class TempDir {
public:
  TempDir() {
    char pattern[] = "/tmp/buildtrack_test_XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

/// Writes a file with these bytes and, when `seconds` is given, that last-write time.
inline void WriteFile(const std::string& path, const std::string& bytes, long seconds = -1,
                      long nanoseconds = 0) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  if (seconds < 0)
    return;
  struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// A load archive over a text held in an anonymous memory file.
class TextArchive {
public:
  TextArchive(const std::string& text, const std::string& name = "test.kxdep")
      : fd_(memfd_create("archive", 0)) {
    EXPECT_EQ(write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    lseek(fd_, 0, SEEK_SET);
    archive_ = std::make_unique<buildtrack::CArchive>(fd_, buildtrack::CArchive::load, name);
  }
  ~TextArchive() { close(fd_); }
  buildtrack::CArchive& get() { return *archive_; }

private:
  int fd_;
  std::unique_ptr<buildtrack::CArchive> archive_;
};

/// The code and full text of the CDependencyException that `operation` raises.
struct Raised {
  bool raised = false;
  int32_t code = 0;
  std::string text;
};

inline Raised Catch(const std::function<void()>& operation) {
  Raised r;
  try {
    operation();
  } catch (CDependencyException& e) {
    r.raised = true;
    r.code = e.GetCode();
    r.text = e.GetText();
  }
  return r;
}

} // namespace bttest
