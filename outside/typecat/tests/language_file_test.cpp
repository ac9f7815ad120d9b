// Language files through the calls: the count, strings by index with their lengths, the probe
// with a one-byte buffer, and malformed files.
#include <cstring>

#include "outside/typecat/language_file.h"
#include "outside/typecat/tests/test_support.h"

namespace {

// Strings go in as a small resource file and come back through the public calls, then the reader
// is run directly on malformed texts. A single length variable carries the buffer size in and the
// string's length out, so each lookup sets it afresh. The lookups check the result, the length and
// the bytes of a buffer filled with '#'. The reader tests need no handle: they pass text straight
// to the reader and compare the reported line and part of the message.
TEST(LanguageFile, StringsComeByIndexWithTheirLengthCountingTheTerminator) {
  plat_test::ScratchFolder dir;
  TcatResult result = 0;
  TcatHandle file = tctest::OpenText(dir, TCAT_KIND_LANGUAGE,
                                     "typecat strings 1;\n"
                                     "1 \"Pump\";\n"
                                     "2 \"\";\n"
                                     "3 \"tab\\there, \\\"quoted\\\" \" \"and joined\\x21\";\n",
                                     &result);
  ASSERT_EQ(result, TCAT_OK);
  uint32_t count = 0;
  ASSERT_EQ(TcatGetLangFileInfo(file, nullptr, &count), TCAT_OK);
  EXPECT_EQ(count, 3u);

  // The size goes in and the length comes back. A null text means the call must leave the buffer
  // alone. An unknown index also leaves the length as it was, here 100.
  struct Case {
    uint32_t index;
    uint16_t size;
    TcatResult result;
    const char* text;
    uint16_t length;
  } cases[] = {
      {1, 100, TCAT_OK, "Pump", 5},
      {3, 100, TCAT_OK, "tab\there, \"quoted\" and joined!", 31},
      {2, 1, TCAT_OK, "", 1},                    // the one-byte probe of an empty string
      {1, 1, TCAT_BUFFER_TOO_SMALL, nullptr, 5}, // ... and of a longer one
      {1, 4, TCAT_BUFFER_TOO_SMALL, nullptr, 5},
      {0, 100, TCAT_NOT_FOUND, nullptr, 100},
      {4, 100, TCAT_NOT_FOUND, nullptr, 100},
  };
  for (const Case& c : cases) {
    // One byte more than the largest size passed, so text[c.size] is still inside the array when
    // the size is 100.
    char text[101];
    std::memset(text, '#', sizeof text);
    uint16_t length = c.size;
    EXPECT_EQ(TcatGetResourceString(file, c.index, text, &length), c.result) << c.index;
    EXPECT_EQ(length, c.length) << c.index;
    if (c.text) {
      EXPECT_STREQ(text, c.text);
    } else {
      EXPECT_EQ(text[0], '#') << c.index;
    }
    EXPECT_EQ(text[c.size], '#') << "written past the buffer";
  }
  EXPECT_EQ(TcatCloseFile(file), TCAT_OK);
}

TEST(LanguageFileReader, RefusesMalformedFilesWithTheLineAndTheReason) {
  struct Case {
    const char* text;
    int line;
    const char* reason;
  } cases[] = {
      {"typecat strings 1;\n2 \"a\";", 2, "string number 1 expected"},
      {"typecat strings 1;\n1 \"a\";\n1 \"b\";", 3, "string number 2 expected"},
      {"typecat strings 1;\n1 \"a;\n", 2, "does not end on its line"},
      {"typecat strings 1;\n1 \"a\\x00\";", 2, "cannot hold its terminator"},
      {"typecat strings 1;\n1 \"a\\q\";", 2, "unknown escape"},
      {"typecat strings 1;\n1 word;", 2, "a quoted string expected"},
      {"typecat strings 1;\n1 \"a\"", 2, "';' expected"},
      {"typecat types 1;", 1, "not a typecat strings file"},
  };
  for (const Case& c : cases)
    tctest::ExpectRefused<typecat::LanguageFile>(typecat::ReadLanguageFile, c.text, c.line,
                                                 c.reason);
}

TEST(LanguageFileReader, RefusesANulByteWhereverAWordOrStringHoldsIt) {
  using namespace std::string_literals;
  // The text is a std::string built with the s suffix because a plain C string would end at the
  // first NUL and hide the bytes after it.
  struct Case {
    std::string text;
    const char* reason;
  } cases[] = {
      {"typecat strings 1;\n\0 1 \"a\";"s, "a NUL byte in the text"},
      {"typecat strings 1;\n1\0 \"a\";"s, "a NUL byte in the text"},
      {"typecat strings 1;\n1\0"s, "a NUL byte in the text"},
      {"typecat strings 1;\n1\0\"a\";"s, "a NUL byte in the text"},
      {"typecat strings 1;\n1 \"a\0\";"s, "a NUL byte in a string"},
      {"typecat strings 1;\n1 \"\\n\0\";"s, "a NUL byte in a string"},
  };
  for (const Case& c : cases)
    tctest::ExpectRefused<typecat::LanguageFile>(typecat::ReadLanguageFile, c.text, 2, c.reason);
}

} // namespace
