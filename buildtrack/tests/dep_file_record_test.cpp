// File records: taken from the file system, read from records of a dependency file, written.
#include "buildtrack/dep_file_record.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "buildtrack/tests/test_support.h"
#include "platform/system_error.h"

namespace {

// 2024-03-05 14:05:09.1234567 UTC as seconds since 1970, and as a file time.
constexpr long kSeconds = 1709647509;
// A file time counts units of 100 ns, so this multiple of 100 converts exactly: 123456700 ns are
// 1234567 units.
constexpr long kNanoseconds = 123456700;
// 11644473600 is the number of seconds from 1601, where file times start, to 1970. The sum is
// scaled to ten million units a second before the fraction is added, which gives
// 0x1da6f0621f7ef07.
constexpr uint64_t kFileTime = (1709647509ULL + 11644473600ULL) * 10000000ULL + 1234567ULL;

TEST(DepFileRecord, TakesSizeTimeAndNamesFromTheFile) {
  bttest::TempDir dir;
  bttest::WriteFile(dir / "inc/model.h", std::string(1234, 'x'), kSeconds, kNanoseconds);
  // Backslashes read as slashes.
  std::string path = dir.path() + "\\inc\\model.h";
  CDepFileRecord record(path.c_str(), DEP_INCLUDE_FILE);
  EXPECT_EQ(record.GetSize(), 1234u);
  // The shift leaves the upper 32 bits of the expected time, and the cast on the next line cuts it
  // down to the lower 32.
  EXPECT_EQ(record.GetLastWriteTime().dwHighDateTime, static_cast<uint32_t>(kFileTime >> 32));
  EXPECT_EQ(record.GetLastWriteTime().dwLowDateTime, static_cast<uint32_t>(kFileTime));
  EXPECT_EQ(record.GetBasename(), "model.h");
  EXPECT_EQ(record.GetFullname(), dir / "inc/model.h");
  EXPECT_EQ(record.GetType(), DEP_INCLUDE_FILE);
}

// The two cases fail differently: nothing exists at the first path, while the second names a
// directory, which exists but is refused as a file.
TEST(DepFileRecord, RefusesAFileThatCannotBeOpened) {
  bttest::TempDir dir;
  struct Case {
    std::string path;
    uint32_t lastError;
    const char* systemText;
  } cases[] = {
      {dir / "x.h", plat::ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
      {dir.path(), plat::ERROR_ACCESS_DENIED, "Access is denied."},
  };
  for (const Case& c : cases) {
    // Cleared in each round, so that the code compared at the end comes from this constructor and
    // not from the previous case.
    plat::SetLastError(0);
    bttest::Raised r = bttest::Catch([&] { CDepFileRecord(c.path.c_str(), DEP_SOURCE_FILE); });
    EXPECT_EQ(r.code, BTR_FILE_NOT_REFERENCED) << c.path;
    EXPECT_EQ(r.text, "File '" + c.path +
                          "' can't be referenced in the dependency file. This might invalidate "
                          "the build status. (" +
                          c.systemText + ") [BTR#5]");
    // The system error has to outlive the throw and the catch, because callers may read it after
    // handling the exception.
    EXPECT_EQ(plat::GetLastError(), c.lastError);
  }
}

// Keys match without regard to case, with either separator. Comments, empty lines and unknown keys
// don't count towards the six, and neither does the second Size.
TEST(DepFileRecord, ReadsTheSixKeysInAnyOrderAndStopsAfterThem) {
  bttest::TextArchive text("; a comment\r\n"
                           "timestamplow=0x2\r\n"
                           "Other=ignored\r\n"
                           "SIZE: 12abc\r\n"
                           "\r\n"
                           "Size=99\r\n"
                           "Type=1\n"
                           "Fullname=/src/a b.h\r\n"
                           "# another\r\n"
                           "TimestampHigh=0x1d9f\r\n"
                           "Basename=a b.h\r\n"
                           "Left=for the next reader\r\n");
  CDepFileRecord record(text.get());
  // Conversion of the size stops at the first character that is no digit, so "12abc" gives 12. The
  // later Size=99 is passed over because that key was already taken.
  EXPECT_EQ(record.GetSize(), 12u);
  EXPECT_EQ(record.GetType(), DEP_SYSTEM_HEADER);
  EXPECT_EQ(record.GetBasename(), "a b.h");
  EXPECT_EQ(record.GetFullname(), "/src/a b.h");
  EXPECT_EQ(record.GetLastWriteTime().dwHighDateTime, 0x1d9fu);
  EXPECT_EQ(record.GetLastWriteTime().dwLowDateTime, 2u);
  // Basename is the sixth key found, so the record must leave the archive right behind it. Reading
  // one line further would take a line that belongs to the caller.
  std::string rest;
  ASSERT_TRUE(text.get().ReadString(rest));
  EXPECT_EQ(rest, "Left=for the next reader");
}

TEST(DepFileRecord, ReadsSizesBeyond32Bits) {
  struct Case {
    const char* size;
    uint64_t value;
  } cases[] = {
      {"5000000000", 5000000000u},
      // A size of 3000000000 as a signed 32-bit print showed it.
      {"-1294967296", 3000000000u},
  };
  // 5000000000 cut to 32 bits would come out as 705032704. The negative text is brought back by
  // adding 2^32: -1294967296 + 4294967296 = 3000000000.
  for (const Case& c : cases) {
    bttest::TextArchive text(std::string("Size=") + c.size +
                             "\nType=0\nBasename=a\nFullname=/a\n"
                             "TimestampHigh=0x1\nTimestampLow=0x2\n");
    EXPECT_EQ(CDepFileRecord(text.get()).GetSize(), c.value) << c.size;
  }
}

TEST(DepFileRecord, RefusesMalformedAndUnfinishedRecords) {
  // Four valid keys that complete a Size and a Basename to six, so that only the line under test
  // can cause the refusal.
  const std::string rest = "Type=0\nFullname=/a\nTimestampHigh=0x1\nTimestampLow=0x2\n";
  // The outer exception puts this before the inner text and adds its own code last, hence [BTR#4]
  // or [BTR#6] ahead of [BTR#2].
  const std::string wrapped = "An error occured when processing dependency information: ";
  // Several values sit just past a limit: 0x100000000 is one more than 32 bits hold, and
  // -2147483649 is one below the lowest signed 32-bit number. "1d9f" lacks its 0x, so only the 1
  // would convert. A line of blanks is not an empty line: it is parsed as a clause and fails for
  // want of a separator.
  struct Case {
    std::string text;
    int32_t code;
    std::string message;
  } cases[] = {
      {"Size=abc\nBasename=a\n" + rest, BTR_PROCESSING_ERROR,
       wrapped + "malformed record 'Size=abc' in dependency file test.kxdep (The data is "
                 "invalid.) [BTR#4] [BTR#2]"},
      {"Size=1\nBasename=\n" + rest, BTR_PROCESSING_ERROR,
       wrapped + "malformed record 'Basename=' in dependency file test.kxdep (The data is "
                 "invalid.) [BTR#4] [BTR#2]"},
      {"Size=1\nBasename=a\nType=0\nFullname=/a\nTimestampHigh=0x100000000\n", BTR_PROCESSING_ERROR,
       wrapped + "malformed record 'TimestampHigh=0x100000000' in dependency file test.kxdep "
                 "(The data is invalid.) [BTR#4] [BTR#2]"},
      // A time half is a number as a whole: its leading digits alone are no time.
      {"Size=1\nBasename=a\nType=0\nFullname=/a\nTimestampHigh=1d9f\n", BTR_PROCESSING_ERROR,
       wrapped + "malformed record 'TimestampHigh=1d9f' in dependency file test.kxdep (The data "
                 "is invalid.) [BTR#4] [BTR#2]"},
      {"Size=1\nBasename=a\nType=0\nFullname=/a\nTimestampLow=12 34\n", BTR_PROCESSING_ERROR,
       wrapped + "malformed record 'TimestampLow=12 34' in dependency file test.kxdep (The "
                 "data is invalid.) [BTR#4] [BTR#2]"},
      {"Size=-2147483649\nBasename=a\n" + rest, BTR_PROCESSING_ERROR,
       wrapped + "malformed record 'Size=-2147483649' in dependency file test.kxdep (The data "
                 "is invalid.) [BTR#4] [BTR#2]"},
      {"Size=1\n   \nBasename=a\n" + rest, BTR_PROCESSING_ERROR,
       wrapped + "missing separator in clause '   ' (The data is invalid.) [BTR#6] [BTR#2]"},
      // Only the end of the input comes out unwrapped.
      {"Size=1\nBasename=a\nType=0\n", BTR_MALFORMED_RECORD,
       "unexpected end of dependency file test.kxdep (The data is invalid.) [BTR#4]"},
  };
  for (const Case& c : cases) {
    plat::SetLastError(0);
    bttest::TextArchive text(c.text);
    bttest::Raised r = bttest::Catch([&] { CDepFileRecord record(text.get()); });
    EXPECT_EQ(r.code, c.code) << c.text;
    EXPECT_EQ(r.text, c.message);
    // Expected for the wrapped errors and the unwrapped end of input alike.
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_DATA);
  }
}

// The order of the lines is fixed here, although the reader accepts any order.
TEST(DepFileRecord, WritesItsSixLines) {
  bttest::TempDir dir;
  bttest::WriteFile(dir / "big.bin", std::string(70000, 'b'), kSeconds, kNanoseconds);
  CDepFileRecord record((dir / "big.bin").c_str(), DEP_SYSTEM_HEADER);
  std::string out = dir / "out.txt";
  int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  {
    buildtrack::CArchive archive(fd, buildtrack::CArchive::store, out);
    record.Write(archive);
    // The archive is closed and destroyed while its descriptor is still open; the test opened the
    // descriptor and closes it itself after the block.
    archive.Close();
  }
  close(fd);
  // The low half is 0x21e51880 for the whole second plus the 1234567 units (0x12d687) of the
  // fraction.
  EXPECT_EQ(bttest::ReadFile(out), "Basename=big.bin\r\n"
                                   "Fullname=" +
                                       (dir / "big.bin") +
                                       "\r\n"
                                       "Type=1\r\n"
                                       "Size=70000\r\n"
                                       "TimestampHigh=0x1da6f06\r\n"
                                       "TimestampLow=0x21f7ef07\r\n");
}

TEST(DepFileRecord, EqualityIgnoresTheTypeButNotTheNames) {
  bttest::TempDir dir;
  bttest::WriteFile(dir / "a.h", "text", kSeconds);
  // This record keeps the size and time read now. The file is rewritten below, and each new record
  // is compared with this first state.
  CDepFileRecord a((dir / "a.h").c_str(), DEP_SOURCE_FILE);
  CDepFileRecord sameOtherType((dir / "a.h").c_str(), DEP_INCLUDE_FILE);
  EXPECT_TRUE(a == sameOtherType);
  // File names compare exactly here: A.h is another file.
  bttest::WriteFile(dir / "A.h", "text", kSeconds);
  EXPECT_FALSE(a == CDepFileRecord((dir / "A.h").c_str(), DEP_SOURCE_FILE));
  // Same name and time but five bytes instead of four, so the size alone must make the difference.
  bttest::WriteFile(dir / "a.h", "text!", kSeconds);
  EXPECT_FALSE(a == CDepFileRecord((dir / "a.h").c_str(), DEP_SOURCE_FILE));
  // The same size written later is a changed file too, whichever half of the time differs:
  // one second more moves the low half; 2^32 units (429.4967296 s) more the high half alone.
  struct Later {
    long seconds, nanoseconds;
  } laterTimes[] = {{kSeconds + 1, 0}, {kSeconds + 429, 496729600}};
  for (const Later& later : laterTimes) {
    // Back to four bytes, which leaves only the time to differ. One second adds 10000000 units,
    // taking the low half from 0x21e51880 to 0x227daf00 without a carry; the second case keeps the
    // low half and moves the high one from 0x1da6f06 to 0x1da6f07.
    bttest::WriteFile(dir / "a.h", "text", later.seconds, later.nanoseconds);
    EXPECT_FALSE(a == CDepFileRecord((dir / "a.h").c_str(), DEP_SOURCE_FILE)) << later.seconds;
  }
}

} // namespace
