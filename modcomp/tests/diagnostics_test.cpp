// Diagnostics: the pieces and lines of a message, the filters, the error limit, traps, details
// and the message file, read back from the generated files and from damaged ones.
#include <stdio.h>
#include <string.h>

#include <filesystem>

#include "modcomp/tests/phase_fixture.h"
#include "platform/tests/scratch_folder.h"

namespace modcomp_test {
namespace {

// Checks what reporting a message sends out: the level and text pieces that reach the callback,
// the lines written to an output file, and the texts looked up by number. The DiagnosticsTest
// cases set fields of the shared gState, call a Report function and compare the captured pieces
// with expected ones built from the message tables. Because gState and the capture list carry over
// from one message to the next, loops clear the pieces and reset the error position before each
// report. MessageFileTest instead starts sessions with MdcInit on a scratch installation root, so
// that the message file can be missing or damaged.
class DiagnosticsTest : public PhaseTest {
protected:
  /// Registers the model file record with index 1, as the lexer does.
  void OpenModelRecord() {
    // Fixes the index the new record gets, since the positions in these tests name file 1.
    gState.input.nextFileIndex = 1;
    RegisterInputFile("dev.kx", "/work/src/dev.kx", nullptr, 'A');
  }
  // at() throws for a number missing from the table, so a wrong number fails the test instead of
  // comparing with an empty text.
  std::string Text(int n) { return TableTexts("Tarvo").at(n); }
};

TEST_F(DiagnosticsTest, SendsThePiecesOfAMessageWithAndWithoutNumbers) {
  OpenModelRecord();
  // The fields are file index, column and line: {1, 7, 12} is printed as "   12(  7):".
  const SourcePosition at{1, 7, 12};
  struct Case {
    int numbers;
    int pathInMsg;
    int level;
    std::pair<int, std::string> word; // callback level and word
    const char* name;                 // "" when the message is suppressed
  };
  // A severe message shares the word and callback level 2 of a plain error.
  const Case cases[] = {
      {1, 0, MSG_ERROR, {2, "Error:   "}, "DEV.KX"},
      {0, 0, MSG_WARNING, {1, "Warning: "}, "DEV.KX"},
      {1, 0, MSG_SEVERE, {2, "Error:   "}, "DEV.KX"},
      {1, 1, MSG_WARNING, {1, "Warning: "}, "/WORK/SRC/DEV.KX"},
      {1, 0, MSG_FYI, {0, "FYI:     "}, ""}, // FYIs are off until pragma fyi_on
  };
  const std::string tag = " [MDC#42]";
  for (const Case& c : cases) {
    CapturedPieces().clear();
    gState.session.options[OPT_ERRORNUMBERS] = c.numbers;
    gState.session.options[OPT_PATHINMSG] = c.pathInMsg;
    // All cases report at one position, where a second error would be dropped as a repeat.
    ResetErrorPosition();
    ReportMessage(c.level, 42, &at);
    Pieces expected;
    // For the suppressed case expected stays empty, so a single stray piece fails the comparison.
    if (c.name[0]) {
      expected = {c.word, {0, c.name}, {0, "   12(  7):"}};
      // With numbers off, the text and this newline are both left out: the indent and " [MDC#42]"
      // follow the position on the same line.
      if (c.numbers)
        expected.emplace_back(0, "\n");
      expected.emplace_back(0, "        ");
      expected.emplace_back(0, c.numbers ? Text(42) + tag : tag);
      // Level 128 comes only with the newline that closes the message; the one after the position
      // has level 0.
      expected.emplace_back(128, "\n");
    }
    EXPECT_EQ(CapturedPieces(), expected) << "level " << c.level << " numbers " << c.numbers;
  }
}

TEST_F(DiagnosticsTest, PadsTheLineAndColumnToTheirWidthsAndWidensPastThem) {
  OpenModelRecord();
  const std::pair<SourcePosition, const char*> cases[] = {
      {{1, 1, 1}, "    1(  1):"},
      {{1, 999, 9999}, " 9999(999):"},
      {{1, 1234, 65535}, " 65535(1234):"},
  };
  for (const auto& [at, piece] : cases) {
    CapturedPieces().clear();
    ResetErrorPosition();
    ReportMessage(MSG_ERROR, 42, &at);
    // The position is the third piece, after the word and the file name, so there must be three
    // before [2] is read.
    ASSERT_GE(CapturedPieces().size(), 3u);
    EXPECT_EQ(CapturedPieces()[2].second, piece);
  }
}

TEST_F(DiagnosticsTest, PointsAtTheModelNameBeforeAnyFileIsOpen) {
  strcpy(gState.names.baseName, "dev");
  strcpy(gState.names.extension, ".kx");
  ReportWarning(387, nullptr);
  Pieces expected = {{1, "Warning: "},
                     {0, "dev"},
                     {0, ".kx"},
                     {0, " 1(  1):"},
                     {0, "\n"},
                     {0, "        "},
                     {0, Text(387) + " [MDC#387]"},
                     {128, "\n"}};
  EXPECT_EQ(CapturedPieces(), expected);
}

TEST_F(DiagnosticsTest, WritesTheLinesOfTheMessageOutputFile) {
  plat_test::ScratchFolder folder;
  OpenModelRecord();
  const SourcePosition at{1, 3, 140};
  for (int numbers : {1, 0}) {
    std::string path = folder.Path("out" + std::to_string(numbers) + ".txt");
    // While messageOutput is set, messages go to this stream and not to the callback, as the last
    // check confirms.
    gState.session.messageOutput = fopen(path.c_str(), "w");
    gState.session.options[OPT_ERRORNUMBERS] = numbers;
    ResetErrorPosition();
    ReportError(42, &at);
    ReportDetail(277, "abc");
    // Closing flushes the text before it is read back; the pointer is then cleared so that no
    // later message uses a closed stream.
    fclose(gState.session.messageOutput);
    gState.session.messageOutput = nullptr;
    std::string text = FileText(path);
    // A detail has its text without a tag when numbers are on, and only the tag when they are off.
    // So there is a %s to fill in just the first case.
    std::string detail = numbers ? Text(277) : " [MDC#277]";
    if (numbers)
      detail.replace(detail.find("%s"), 2, "abc");
    std::string expected = numbers ? "Error:   DEV.KX  140(  3):\n        " + Text(42) +
                                         " [MDC#42]\n                " + detail + "\n"
                                   : "Error:   DEV.KX  140(  3):         [MDC#42]\n"
                                     "                " +
                                         detail + "\n";
    EXPECT_EQ(text, expected);
  }
  EXPECT_TRUE(CapturedPieces().empty()); // nothing went to the callback meanwhile
}

TEST_F(DiagnosticsTest, ShowsOneErrorPerPositionButEveryErrorWithout) {
  OpenModelRecord();
  const SourcePosition at{1, 1, 5};
  ReportError(59, &at);
  // Same position as error 59, so it is neither shown nor counted: four reports give a count of 3.
  // The two errors without a position do not hide each other.
  ReportError(60, &at);
  ReportError(61, nullptr);
  ReportError(62, nullptr);
  EXPECT_EQ(gState.diag.errorCount, 3);
  std::string text = CapturedText();
  EXPECT_NE(text.find("[MDC#59]"), std::string::npos);
  EXPECT_EQ(text.find("[MDC#60]"), std::string::npos);
  EXPECT_NE(text.find("[MDC#61]"), std::string::npos);
  EXPECT_NE(text.find("[MDC#62]"), std::string::npos);
}

TEST_F(DiagnosticsTest, FiftyErrorsMakeTheNextMessageFatal412) {
  OpenModelRecord();
  for (uint16_t line = 1; line <= kErrorLimit; ++line) {
    // Each error gets a line of its own, because repeats at one position would not count towards
    // the limit.
    const SourcePosition at{1, 1, line};
    ASSERT_TRUE(Guarded([&] { ReportError(59, &at); }));
  }
  CapturedPieces().clear();
  // Even a warning triggers the abort, and it is replaced by message 412, not shown beside it.
  EXPECT_FALSE(Guarded([] { ReportWarning(387, nullptr); }));
  ASSERT_FALSE(CapturedPieces().empty());
  EXPECT_EQ(CapturedPieces().front(), (std::pair<int, std::string>{3, "FATAL:   "}));
  EXPECT_NE(CapturedText().find(Text(412) + " [MDC#412]"), std::string::npos);
  EXPECT_EQ(CapturedText().find("[MDC#387]"), std::string::npos);
  EXPECT_GE(gState.diag.worstLevel, MSG_ERROR3);
  EXPECT_EQ(gState.diag.messageFile, nullptr); // the abort closed the files
}

TEST_F(DiagnosticsTest, TrapsAreFatalUnlessTolerated) {
  gState.session.options[OPT_TOLERATETRAPS] = 1;
  // 0x10023 prints as trap 35, which is 0x23: the bit above the low 16 is not part of the number
  // shown.
  EXPECT_TRUE(Guarded([] { ReportTrap(0x10023); }));
  EXPECT_EQ(CapturedPieces().front().first, 1);
  EXPECT_NE(CapturedText().find("        ***TRAP 35***"), std::string::npos);
  gState.session.options[OPT_TOLERATETRAPS] = 0;
  CapturedPieces().clear();
  // 608 is one past the last message number, 607. Reporting it ends as trap 0 even though the
  // level asked for is a plain error.
  EXPECT_FALSE(Guarded([] { ReportMessage(MSG_ERROR, 608, nullptr); }));
  EXPECT_NE(CapturedText().find("***TRAP 0***"), std::string::npos);
}

TEST_F(DiagnosticsTest, DisablesWarningsByNumberButNeverErrors) {
  // The range includes its first number, so 600 is off while 599 stays on, and its end may lie
  // beyond the last message.
  SetMessageEnable(600, 700, 0);
  EXPECT_EQ(gState.diag.enabled[599], 1);
  EXPECT_EQ(gState.diag.enabled[600], 0);
  EXPECT_EQ(gState.diag.enabled[608], 0);
  ReportWarning(604, nullptr);
  EXPECT_TRUE(CapturedPieces().empty());
  ReportError(604, nullptr);
  EXPECT_NE(CapturedText().find("[MDC#604]"), std::string::npos);
}

TEST_F(DiagnosticsTest, DetailLinesContinueTheMessage) {
  ReportDetail(279, 'q');
  std::string text = Text(279);
  text.replace(text.find("%c"), 2, "q");
  // A detail has no word, file name or position, and is indented by 16 spaces where a message text
  // has 8.
  Pieces expected = {{0, "                "}, {0, text}, {128, "\n"}};
  EXPECT_EQ(CapturedPieces(), expected);
}

TEST(MessageFormat, SubstitutesOnlyTheInsertsGivenAndStaysInTheBuffer) {
  struct Case {
    const char* text;
    MsgInsert a, b;
    size_t size;
    const char* expected;
  };
  const std::string longText(3000, 'x');
  // The type of the insert decides how it is printed, not the letter of the conversion: "word"
  // fills %d and 17 fills %s. A missing insert prints as nothing. The size counts the terminator,
  // so 8 leaves seven characters, "cut abc".
  const Case cases[] = {
      {"can't open %s file %s", "include", "a.h", 100, "can't open include file a.h"},
      {"%s and %s and %d", "one", {}, 100, "one and  and "},
      {"value %5d, %-4s|", 42, "ab", 100, "value    42, ab  |"},
      {"hex %04X char %c %%", 0xAB, 'z', 100, "hex 00AB char z %"},
      {"%d given a text", "word", {}, 100, "word given a text"},
      {"%s", 17, {}, 100, "17"},
      {"%n %*d %f", 1, 2, 100, "%n %*d %f"}, // unknown conversions stay as written
      {"cut %s", "abcdefgh", {}, 8, "cut abc"},
  };
  for (const Case& c : cases) {
    char out[128];
    FormatMessageText(out, c.size, c.text, c.a, c.b);
    EXPECT_STREQ(out, c.expected) << c.text;
  }
  // Filled with '?' so that the terminator must come from the call. Without it strlen would run on
  // to kTextBufferSize, one more than expected.
  std::string big(kTextBufferSize, '?');
  FormatMessageText(big.data(), kTextBufferSize, "%s%s", longText.c_str(), longText.c_str());
  EXPECT_EQ(strlen(big.c_str()), size_t(kTextBufferSize - 1));
}

TEST_F(DiagnosticsTest, EveryNumberReadsBackWithItsTagFromBothFiles) {
  for (const char* file : {"dorozedf.str", "dorozeds.str"}) {
    // The eighth letter tells the two names apart: 's' is the Brevik file, 'f' the Tarvo one.
    bool brevik = file[7] == 's';
    gState.session.messageFileName = file;
    OpenMessageFile();
    ASSERT_NE(gState.diag.messageFile, nullptr) << file;
    auto texts = TableTexts(brevik ? "Brevik" : "Tarvo");
    ASSERT_EQ(texts.size(), size_t(kLastMessage));
    for (const auto& [number, text] : texts) {
      std::string tag = " [MDC#" + std::to_string(number) + "]";
      ASSERT_EQ(GetMessageText(number, true), text + tag) << file;
    }
  }
}

class MessageFileTest : public ::testing::Test {
protected:
  // These tests start sessions of their own, so the global state is reset for whichever test runs
  // next.
  void TearDown() override { ResetCompilerState(); }
  /// An installation root whose message file holds these bytes.
  std::string RootWithMessageFile(const std::string& bytes) {
    std::filesystem::create_directories(folder_.Path("KestrixC/str"));
    folder_.Write("KestrixC/str/dorozedf.str", bytes);
    return folder_.Path("");
  }
  plat_test::ScratchFolder folder_;
};

TEST_F(MessageFileTest, AMissingFileFailsTheSessionStartAndOnlyACompileEndsThatSession) {
  CapturedPieces().clear();
  EXPECT_EQ(MdcInit(folder_.Path("").c_str(), Capture), 0);
  // No file is open and no text can be looked up yet, so the word is followed directly by a
  // newline and a fixed text without a tag.
  Pieces expected = {{2, "Error:   "},
                     {0, "\n"},
                     {0, "        "},
                     {0, "Can't open error strings file"},
                     {128, "\n"}};
  EXPECT_EQ(CapturedPieces(), expected);
  EXPECT_STREQ(GetMessageText(42, true), "*** ERROR STRING 42 UNAVAILABLE ***");
  // The failed start leaves its session open: the next start returns at once, even with the
  // file in place, until a compile ends the session.
  std::filesystem::create_directories(folder_.Path("KestrixC/str"));
  std::filesystem::copy_file(std::string(BuildRoot()) + "/KestrixC/str/dorozedf.str",
                             folder_.Path("KestrixC/str/dorozedf.str"));
  CapturedPieces().clear();
  EXPECT_EQ(MdcInit(folder_.Path("").c_str(), Capture), 0);
  EXPECT_TRUE(CapturedPieces().empty());
  // The model does not exist, so the compile fails, but it still ends the session and the next
  // start succeeds.
  EXPECT_EQ(KestrixCCompiler(folder_.Path("absent.kx").c_str()), 1);
  EXPECT_EQ(MdcInit(folder_.Path("").c_str(), Capture), 1);
}

TEST_F(MessageFileTest, ADamagedIndexMakesOnlyThoseTextsUnavailable) {
  // Index of 607 entries; text 7 valid, 5 beyond the end, 6 with a huge length, 8 in the index.
  std::string bytes(8 * kLastMessage + 4, '\0');
  // Stores a value in four bytes, lowest first. Entry n keeps its text's offset at 8n - 4 and its
  // length at 8n, so entry 7 uses bytes 52 and 56.
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      bytes[at + i] = static_cast<char>(v >> (8 * i));
  };
  uint32_t textAt = static_cast<uint32_t>(bytes.size());
  bytes += std::string("Seven %s") + '\0';
  put(8 * 7 - 4, textAt);
  put(8 * 7, 8);
  put(8 * 5 - 4, textAt + 1000);
  put(8 * 5, 4);
  // The offset is valid, but adding the length in 32 bits would wrap to just below the offset, so
  // a bounds check done that way would let it pass.
  put(8 * 6 - 4, textAt);
  put(8 * 6, 0xFFFFFFFFu);
  put(8 * 8 - 4, 4);
  put(8 * 8, 2);
  std::string root = RootWithMessageFile(bytes);
  ASSERT_EQ(MdcInit(root.c_str(), Capture), 1);
  EXPECT_STREQ(GetMessageText(7, true), "Seven %s [MDC#7]");
  // Entry 9 was never filled: its zero offset and length also count as unavailable.
  for (int n : {5, 6, 8, 9})
    EXPECT_EQ(GetMessageText(n, true),
              "*** ERROR STRING " + std::to_string(n) + " UNAVAILABLE ***");
  EXPECT_EQ(ReadMessageText(6), nullptr);
  char* seven = ReadMessageText(7);
  ASSERT_NE(seven, nullptr);
  EXPECT_STREQ(seven, "Seven %s");
  // ReadMessageText hands over a malloc'ed copy that the caller must free.
  free(seven);
}

} // namespace
} // namespace modcomp_test
