/*
 * Checks the last-error value that a thread keeps for itself, the mapping from errno to system
 * codes, and the text looked up for a code. The tests build on one another's ground: an errno
 * value with no code of its own is carried under a flag, and its text is then looked up through
 * that flagged code.
 */
#include "platform/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

TEST(SystemError, LastErrorBelongsToItsThread) {
  plat::SetLastError(plat::ERROR_INVALID_DATA);
  // Starts at a value that is not ERROR_SUCCESS, so the check below also shows that the other
  // thread stored what it read.
  uint32_t seenByOther = 99;
  std::thread other([&] {
    seenByOther = plat::GetLastError();
    plat::SetLastError(plat::ERROR_ACCESS_DENIED);
  });
  other.join();
  EXPECT_EQ(seenByOther, plat::ERROR_SUCCESS);
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_DATA);
}

TEST(SystemError, MapsErrnoToSystemCodes) {
  struct Case {
    int error;
    uint32_t code;
  } cases[] = {
      {0, 0},
      {ENOENT, 2},
      {ENOTDIR, 3},
      {EACCES, 5},
      {EPERM, 5},
      {EISDIR, 5},
      {EBADF, 6},
      {ENOSPC, 112},
      {ENAMETOOLONG, 206},
      {EINVAL, 87},
      {EXDEV, plat::kErrnoCodeFlag | EXDEV},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::SystemErrorFromErrno(c.error), c.code) << c.error;
  }
  // Set directly before the call, because a library call in between could change errno.
  errno = ENOENT;
  EXPECT_EQ(plat::SetLastErrorFromErrno(), plat::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND);
}

TEST(SystemError, GivesTheSystemTextOfACode) {
  EXPECT_EQ(plat::SystemErrorText(2), "The system cannot find the file specified.");
  EXPECT_EQ(plat::SystemErrorText(13), "The data is invalid.");
  EXPECT_EQ(plat::SystemErrorText(112), "There is not enough space on the disk.");
  EXPECT_EQ(plat::SystemErrorText(12345), "");
  EXPECT_EQ(plat::SystemErrorText(plat::kErrnoCodeFlag), "");
  // An errno without a code of its own keeps the C library's wording.
  std::string cross = plat::SystemErrorText(plat::SystemErrorFromErrno(EXDEV));
  EXPECT_FALSE(cross.empty());
  EXPECT_EQ(cross.back(), '.');
  EXPECT_EQ(cross.find('\n'), std::string::npos);
}

} // namespace
