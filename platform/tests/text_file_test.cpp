/*
 * Checks reading and writing of text files against real files in a scratch folder, with a few
 * kernel files where a special condition is needed. The reader tests write bytes, open them and
 * read line by line until the end, looking at the text, the line count and the state after the
 * end. The writer tests close the file before reading it back, since buffered text reaches it only
 * then. The whole-file readers are checked for content, size limits and an emptied output on
 * failure.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/tests/scratch_folder.h"

namespace {

using Lines = std::vector<std::string>;

TEST(LineReader, SplitsLinesAtTheirEnds) {
  struct Case {
    const char* name;
    std::string text;
    bool ctrlZEnds;
    Lines lines;
  };
  // In the lone CR case "c\r\r\n" gives "c\r": just the CR next to the LF belongs to the line end.
  // The zero-byte strings carry explicit lengths, as a plain literal would stop at the zero.
  // Ctrl-Z at a line start adds no empty line.
  const Case cases[] = {
      {"empty file", "", false, {}},
      {"LF", "one\ntwo\n", false, {"one", "two"}},
      {"CR LF", "one\r\ntwo\r\n", false, {"one", "two"}},
      {"mixed ends and empty lines", "a\r\n\nb\n\r\n", false, {"a", "", "b", ""}},
      {"last line without end", "one\ntwo", false, {"one", "two"}},
      {"lone CR stays", "a\rb\nc\r\r\nd\r", false, {"a\rb", "c\r", "d\r"}},
      {"zero byte stays", std::string("a\0b\n", 4), false, {std::string("a\0b", 3)}},
      {"Ctrl-Z kept when not asked",
       "a\x1A"
       "b\n",
       false,
       {"a\x1A"
        "b"}},
      {"Ctrl-Z ends the file",
       "a\nb\x1A"
       "c\nd\n",
       true,
       {"a", "b"}},
      {"Ctrl-Z at a line start",
       "a\n\x1A"
       "b\n",
       true,
       {"a"}},
      {"lines longer than the reader's buffer",
       std::string(600, 'x') + "\r\n" + std::string(256, 'y') + "\n" + std::string(257, 'z'),
       false,
       {std::string(600, 'x'), std::string(256, 'y'), std::string(257, 'z')}},
  };
  plat_test::ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::LineReader reader;
    ASSERT_TRUE(reader.Open(folder.Write("in.txt", c.text)));
    Lines read;
    std::string line;
    while (reader.ReadLine(line, c.ctrlZEnds))
      read.push_back(line);
    EXPECT_EQ(read, c.lines);
    EXPECT_EQ(reader.LineNumber(), static_cast<int>(c.lines.size()));
    EXPECT_FALSE(reader.ReadLine(line, c.ctrlZEnds)) << "the end stays the end";
    EXPECT_EQ(line, "");
  }
}

TEST(LineReader, ALineOverTheLimitEndsTheReading) {
  plat_test::ScratchFolder folder;
  // These limits lie around the reader's 256-byte buffer. With 255 the limit is reached while the
  // buffer has room, with 256 when it is exactly full but not yet joined, and with 300 when 256
  // characters are in the line and 44 are still held.
  for (size_t limit : {size_t{255}, size_t{256}, size_t{300}}) {
    SCOPED_TRACE(limit);
    plat::LineReader reader;
    reader.SetLineLimit(limit);
    ASSERT_TRUE(reader.Open(folder.Write("in.txt", std::string(limit, 'a') + "\n" +
                                                       std::string(limit + 1, 'b') + "\nc\n")));
    std::string line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, std::string(limit, 'a')) << "a line of the limit's length is read";
    // The second line is one character too long. Reading stops there for good, so the "c" line
    // after it is never returned.
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_TRUE(reader.Overlong());
    EXPECT_EQ(line, "");
    EXPECT_FALSE(reader.ReadLine(line)) << "the reading stays ended";
  }
}

TEST(LineReader, OpenFailsForAMissingFile) {
  plat_test::ScratchFolder folder;
  plat::LineReader reader;
  EXPECT_FALSE(reader.Open(folder.Path("missing.txt")));
  EXPECT_FALSE(reader.IsOpen());
  // Old text shows that a failed read clears the line instead of leaving it alone.
  std::string line = "old";
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_EQ(line, "");
}

TEST(TextWriter, WritesLinesWithLineFeeds) {
  plat_test::ScratchFolder folder;
  std::string path = folder.Path("out.txt");
  plat::TextWriter writer;
  ASSERT_TRUE(writer.Open(path));
  EXPECT_TRUE(writer.WriteLine("first"));
  EXPECT_TRUE(writer.Write("a\nb"));
  EXPECT_TRUE(writer.WriteLine(""));
  EXPECT_TRUE(writer.Close());

  // The same writer can be opened again after Close; with append set, the new line follows the
  // text already there.
  ASSERT_TRUE(writer.Open(path, true));
  EXPECT_TRUE(writer.WriteLine("appended"));
  EXPECT_TRUE(writer.Close());
  std::string text;
  ASSERT_TRUE(plat::ReadFileText(path, text));
  EXPECT_EQ(text, "first\na\nb\nappended\n");

  ASSERT_TRUE(writer.Open(path));
  EXPECT_TRUE(writer.Close());
  ASSERT_TRUE(plat::ReadFileText(path, text));
  EXPECT_EQ(text, "") << "opening without append empties the file";
}

TEST(TextWriter, CloseReportsLostWrites) {
  plat::TextWriter writer;
  // Writes to this device fail with "no space left". The short line fits in the stdio buffer, so
  // the failure appears when Close flushes it.
  ASSERT_TRUE(writer.Open("/dev/full"));
  writer.WriteLine("lost when the buffer is flushed");
  EXPECT_FALSE(writer.Close());

  plat_test::ScratchFolder folder;
  // A failed Open leaves the writer without a file, so both writing and closing then report
  // failure.
  EXPECT_FALSE(writer.Open(folder.Path("no/such/folder.txt")));
  EXPECT_FALSE(writer.WriteLine("x"));
  EXPECT_FALSE(writer.Close());
}

TEST(ReadFileText, ReadsTheWholeFileOrFails) {
  plat_test::ScratchFolder folder;
  std::string bytes(200000, 'x');
  bytes[100] = '\0';
  bytes += "\r\n\x1A";
  std::string text = "old";
  ASSERT_TRUE(plat::ReadFileText(folder.Write("big.bin", bytes), text));
  EXPECT_EQ(text, bytes);

  // The empty name gives the folder itself. It can be opened for reading, but the read fails, so
  // this case takes a different failure path from the missing file.
  for (const std::string& path : {folder.Path("missing"), folder.Path("")}) {
    SCOPED_TRACE(path);
    text = "old";
    EXPECT_FALSE(plat::ReadFileText(path, text));
    EXPECT_EQ(text, "");
  }
}

TEST(ReadFileText, ReadsAFileWhoseSizeIsNotKnownAhead) {
  // The kernel gives such files a size of 0: the reading grows past the room it began with.
  std::string text;
  // With a reported size of 0 the room starts at one byte and doubles as it fills, so passing 4096
  // bytes takes many rounds of growth.
  ASSERT_TRUE(plat::ReadFileText("/proc/self/maps", text));
  EXPECT_GT(text.size(), 4096u);
  EXPECT_EQ(text.back(), '\n');
}

TEST(ReadRegularFile, ReadsARegularFileUpToTheLimitAndNothingElse) {
  plat_test::ScratchFolder folder;
  std::string path = folder.Write("ten.txt", "0123456789");
  std::string fifo = folder.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The limit is inclusive: ten bytes pass a limit of 10 and fail one of 9, and an empty file
  // passes a limit of 0.
  struct Case {
    std::string path;
    std::size_t limit;
    plat::RegularRead result;
    const char* text;
  } cases[] = {
      {path, 10, plat::RegularRead::kRead, "0123456789"},
      {folder.Write("empty.txt", ""), 0, plat::RegularRead::kRead, ""},
      {path, 9, plat::RegularRead::kTooLarge, ""},
      {folder.Path("missing"), 100, plat::RegularRead::kNotOpened, ""},
      {folder.Path(""), 100, plat::RegularRead::kNotOpened, ""},
      {fifo, 100, plat::RegularRead::kNotOpened, ""}, // not waited for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text = "old";
    EXPECT_EQ(plat::ReadRegularFile(c.path, c.limit, text), c.result);
    EXPECT_EQ(text, c.text);
  }
}

} // namespace
