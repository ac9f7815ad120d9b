// The session through the plain exports: option effects by id, the order of calls, cancel, and
// the pipeline's names and output files.
#include <string.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "modcomp/tests/phase_fixture.h"
#include "modcomp/tests/reported.h"
#include "platform/tests/scratch_folder.h"

namespace modcomp_test {
namespace {

using SessionTest = PhaseTest;

// The setter returns 0 for an accepted value and nonzero for a refused one. A refused value leaves
// the width at its default of 8.
TEST_F(SessionTest, TabStopsTakeTheFirstValueFrom1To99) {
  struct Case {
    const char* first;
    int accepted;
    int width;
  };
  // Just outside the range on both sides, a number too large for an int, no digits at all, the
  // upper limit, and digits between other characters: "x4y" yields 4.
  const Case cases[] = {{"0", 1, 8}, {"100", 1, 8}, {"99999999999999", 1, 8},
                        {"", 1, 8},  {"99", 0, 99}, {"x4y", 0, 4}};
  for (const Case& c : cases) {
    // A width can be set once per session and a second Init fails while a session is open, so each
    // case starts from a full reset.
    ResetCompilerState();
    ASSERT_EQ(MdcInit(BuildRoot(), Capture), 1);
    EXPECT_EQ(MdcSetOptionString(OPT_TABSTOPS, c.first), c.accepted) << c.first;
    EXPECT_EQ(gState.session.tabWidth, c.width) << c.first;
  }
  EXPECT_NE(MdcSetOptionString(OPT_TABSTOPS, "4"), 0); // the width was set before
}

TEST_F(SessionTest, ProgramIdTextsAreEightHexBytes) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Colons are optional and case does not matter, but there must be exactly sixteen hex digits,
  // with no doubled or trailing colon.
  const Case cases[] = {{"9F:FF:FF:00:00:00:04:00", true},   {"9fffff0000000400", true},
                        {"9F:FF:FF:00:00:00:04", false},     {"9F:FF:FF:00:00:00:04:00:01", false},
                        {"9F:FF:FF:00:00:00:04:0G", false},  {"9F::FF:FF:00:00:00:04:00", false},
                        {"9F:FF:FF:00:00:00:04:00:", false}, {"9", false}};
  for (const Case& c : cases) {
    uint8_t id[8];
    EXPECT_EQ(ParseProgramIdText(c.text, id), c.valid) << c.text;
    if (c.valid) {
      // Both valid spellings must give the same bytes. memcmp is needed because the id contains
      // zero bytes, at which a string comparison would stop.
      EXPECT_EQ(memcmp(id, "\x9F\xFF\xFF\x00\x00\x00\x04\x00", 8), 0);
    }
  }
  // A rejected first text still counts as given.
  EXPECT_NE(MdcSetOptionString(OPT_PROGRAMID, "9F:FF"), 0);
  EXPECT_NE(MdcSetOptionString(OPT_PROGRAMID, "9F:FF:FF:00:00:00:04:00"), 0);
  // The second text is well formed but comes too late, so the session ends up without a valid id.
  EXPECT_FALSE(gState.session.programIdValid);
}

TEST_F(SessionTest, BinaryProgramIdNeedsEightBytes) {
  EXPECT_NE(MdcSetOptionString(OPT_BINARYPROGID, "short"), 0);
  ResetCompilerState();
  ASSERT_EQ(MdcInit(BuildRoot(), Capture), 1);
  // Ten characters are accepted, but only the first eight become the id; "IJ" is dropped.
  EXPECT_EQ(MdcSetOptionString(OPT_BINARYPROGID, "ABCDEFGHIJ"), 0);
  EXPECT_EQ(memcmp(gState.session.programId, "ABCDEFGH", 8), 0);
  // The binary and the text option fill the same id, so once one has set it the other is refused.
  EXPECT_NE(MdcSetOptionString(OPT_PROGRAMID, "9F:FF:FF:00:00:00:04:00"), 0);
}

TEST_F(SessionTest, ModeLettersSetAndClearTheModeBits) {
  struct Case {
    const char* letters;
    int result;
    uint32_t mode;
  };
  // The mode starts as MODE_F. Capitals set a bit and small letters clear it, from left to right:
  // "Nf" adds N and removes F, and "ELSs" sets S only to clear it again. An unknown letter makes
  // the result 1 but does not undo the others, so "NX" still sets N.
  const Case cases[] = {{"Nf", 0, MODE_N},
                        {"X", 1, MODE_F},
                        {"NX", 1, MODE_N | MODE_F},
                        {"ELSs", 0, MODE_E | MODE_L | MODE_F},
                        {"n", 0, MODE_F}};
  for (const Case& c : cases) {
    ResetCompilerState();
    ASSERT_EQ(MdcInit(BuildRoot(), Capture), 1);
    EXPECT_EQ(MdcSetOptionString(OPT_MODE, c.letters), c.result) << c.letters;
    EXPECT_EQ(gState.session.mode, c.mode) << c.letters;
  }
}

TEST_F(SessionTest, FlagOptionsStoreByIdAndBrevikSetsModeS) {
  // The option adds MODE_S to the default MODE_F, and switching it off removes that bit alone.
  MdcSetOptionFlag(OPT_BREVIK, 1);
  EXPECT_EQ(gState.session.mode, uint32_t(MODE_F | MODE_S));
  MdcSetOptionFlag(OPT_BREVIK, 0);
  EXPECT_EQ(gState.session.mode, uint32_t(MODE_F));
  MdcSetOptionFlag(OPT_PATHINMSG, 1);
  // Stored inverted: a value of 0 turns optimizerOff on. A second field records that an option
  // made the choice.
  MdcSetOptionFlag(OPT_OPTIMIZATION, 0);
  MdcSetOptionFlag(OPT_NVMAX, 3); // the Tarvo build stores nothing for it
  // The base name is set through MdcSetOptionString; given as a flag, it is ignored without a
  // message.
  MdcSetOptionFlag(OPT_BASENAME, 1);
  EXPECT_EQ(gState.session.options[OPT_PATHINMSG], 1);
  EXPECT_EQ(gState.codegen.optimizerOff, 1);
  EXPECT_EQ(gState.codegen.optimizationByOption, 1);
  EXPECT_EQ(gState.codegen.nvMaximum, 4096);
  EXPECT_EQ(gState.session.options[OPT_BASENAME], 0);
  EXPECT_TRUE(CapturedPieces().empty());
}

TEST_F(SessionTest, ASecondInitFailsAndACompileEndsTheSession) {
  // The fixture has already opened a session, so this Init returns 0 and the open session carries
  // on.
  EXPECT_EQ(MdcInit(BuildRoot(), Capture), 0);
  plat_test::ScratchFolder folder;
  std::string model = folder.Write("dev.c", "");
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path(""));
  EXPECT_EQ(KestrixCCompiler(model.c_str()), 0) << CapturedText();
  // The first compile closed the session. The result 2 means that no compile was started, as
  // opposed to 1 for one that failed or was cancelled.
  EXPECT_EQ(KestrixCCompiler(model.c_str()), 2);
  std::filesystem::current_path(previous);
  // Options after the compile are refused and touch nothing.
  EXPECT_NE(MdcSetOptionString(OPT_DEFINE, "LATE"), 0);
  // This setter's result is not looked at, so the refusal is checked through the stored value.
  MdcSetOptionFlag(OPT_PATHINMSG, 1);
  EXPECT_EQ(gState.session.options[OPT_PATHINMSG], 0);
  // No reset is needed here: once a compile has ended the session, Init can open the next one.
  EXPECT_EQ(MdcInit(BuildRoot(), Capture), 1);
}

TEST_F(SessionTest, ACompileWithoutAnyMessageSinkIsRefused) {
  ResetCompilerState();
  // Init accepts a null callback; the refusal comes only when a compile is asked for.
  ASSERT_EQ(MdcInit(BuildRoot(), nullptr), 1);
  EXPECT_EQ(KestrixCCompiler("dev.kx"), 2);
}

TEST_F(SessionTest, ACancelBeforeTheCompileRunsNoStage) {
  plat_test::ScratchFolder folder;
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path(""));
  // The request is remembered until the compile starts. That compile then returns 1, with no
  // output file and no message.
  MdcCancel();
  EXPECT_EQ(KestrixCCompiler("dev.kx"), 1);
  EXPECT_FALSE(std::filesystem::exists("dev.bif"));
  std::filesystem::current_path(previous);
  EXPECT_TRUE(CapturedPieces().empty());
}

/// Compiles an (as yet empty) model in a scratch folder.
class CompileTest : public PhaseTest {
protected:
  // The base class sets up first, then the working directory moves, so that relative model and
  // output names land in the scratch folder.
  void SetUp() override {
    PhaseTest::SetUp();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.Path(""));
  }
  void TearDown() override {
    // The working directory belongs to the whole process, so it must be put back or later tests
    // would start in this folder.
    std::filesystem::current_path(previous_);
    PhaseTest::TearDown();
  }
  bool Exists(const std::string& path) { return std::filesystem::exists(path); }
  plat_test::ScratchFolder folder_;
  std::filesystem::path previous_;
};

TEST_F(CompileTest, NamesTheOutputsByStemOrIntermediateFolder) {
  struct Case {
    const char* model;
    const char* basename; // null: none
    int imfolder;
    const char* expectedStem; // null: no interface files
  };
  // A backslash separates folders just as a slash does. The output drops the source folder, so
  // src/dev.kx gives dev.bif, and the folder option puts it under IM. A base name with its own
  // folder wins over IM and loses its extension: "out\node.x" becomes out/node. The .c and .C
  // models leave no interface files.
  const Case cases[] = {
      {"src/dev.kx", nullptr, 0, "dev"},        {"src\\dev.kx", nullptr, 1, "IM/dev"},
      {"dev.kx", "out\\node.x", 1, "out/node"}, {"dev.c", nullptr, 0, nullptr},
      {"dev.C", nullptr, 0, nullptr},
  };
  std::filesystem::create_directories("out");
  std::filesystem::create_directories("src");
  // Spelled with "./" because the directory iterator below, started at ".", returns paths in that
  // form.
  const std::set<std::string> models = {"./src/dev.kx", "./dev.kx", "./dev.c", "./dev.C"};
  for (const std::string& m : models)
    std::ofstream(m) << "";
  for (const Case& c : cases) {
    ResetCompilerState();
    ASSERT_EQ(MdcInit(BuildRoot(), Capture), 1);
    if (c.basename) {
      ASSERT_EQ(MdcSetOptionString(OPT_BASENAME, c.basename), 0);
    }
    MdcSetOptionFlag(OPT_IMFOLDER, c.imfolder);
    EXPECT_EQ(KestrixCCompiler(c.model), 0) << c.model << CapturedText();
    for (const char* ext : {".bif", ".bf2", ".kxt"}) {
      if (c.expectedStem) {
        EXPECT_TRUE(Exists(std::string(c.expectedStem) + ext)) << c.model << ext;
        // Removed so that the count below sees only unexpected files and the next case starts
        // without old outputs.
        std::filesystem::remove(std::string(c.expectedStem) + ext);
      }
    }
    // Counts the regular files that are not models. A dev.bif left by the dev.c case, for example,
    // would make this 1.
    size_t left = 0;
    for (auto& entry : std::filesystem::recursive_directory_iterator("."))
      left += entry.is_regular_file() && !models.count(entry.path().string());
    EXPECT_EQ(left, 0u) << c.model << ": an output or temporary file too many";
  }
}

TEST_F(CompileTest, ALongBaseNameIsAWarningAndTheFinalTextFollowsASoundCompile) {
  // Fifty-three characters are enough to draw message 387, while the compile still returns 0.
  std::string model(53, 'm');
  model += ".kx";
  std::ofstream(model) << "";
  ASSERT_EQ(MdcSetOptionString(OPT_FINAL, "done"), 0);
  // The final text can be given once; the first one stays in force.
  EXPECT_NE(MdcSetOptionString(OPT_FINAL, "again"), 0);
  EXPECT_EQ(KestrixCCompiler(model.c_str()), 0);
  EXPECT_NE(CapturedText().find("[MDC#387]"), std::string::npos);
  ASSERT_FALSE(CapturedPieces().empty());
  // The final text must be the very last piece delivered, and it arrives with level 0.
  EXPECT_EQ(CapturedPieces().back(), (std::pair<int, std::string>{0, "done"}));
}

TEST_F(CompileTest, ACancelDuringTheCompileStopsItAtTheNextStage) {
  // The fixture's session already uses the plain callback, and Init would fail while it is open.
  ResetCompilerState();
  // The callback of the first message asks for the cancel, as another thread might.
  ASSERT_EQ(MdcInit(BuildRoot(),
                    [](int level, const char* text) {
                      // Records the text before cancelling, so the message that triggers the
                      // cancel can still be found below.
                      Capture(level, text);
                      MdcCancel();
                    }),
            1);
  std::string model(53, 'm');
  std::ofstream(model + ".kx") << ""; // a model that compiles when nothing cancels
  // The long name provides the needed first message, the 387 warning. The cancel it sets off turns
  // a compile that would return 0 into 1, before dev-style outputs such as the .bif file appear.
  EXPECT_EQ(KestrixCCompiler((model + ".kx").c_str()), 1);
  EXPECT_FALSE(Exists(model + ".bif"));
  EXPECT_EQ(CapturedText().find("[MDC#297]"), std::string::npos) << CapturedText();
  EXPECT_NE(CapturedText().find("[MDC#387]"), std::string::npos);
}

TEST_F(CompileTest, NoFinalTextAfterAnError) {
  ASSERT_EQ(MdcSetOptionString(OPT_FINAL, "done"), 0);
  // The option itself accepts a base name in a folder that does not exist; the failure shows up
  // only in the compile.
  ASSERT_EQ(MdcSetOptionString(OPT_BASENAME, "missing/folder/dev"), 0);
  EXPECT_EQ(KestrixCCompiler("dev.kx"), 1);
  EXPECT_NE(CapturedText().find("[MDC#32]"), std::string::npos)
      << "the interface files cannot be created";
  // The final text is held back when the compile fails, even though the option was accepted.
  EXPECT_EQ(CapturedText().find("done"), std::string::npos);
}

TEST_F(CompileTest, AFailedCompileLeavesThePreviousOutputsAsTheyWere) {
  // Known old contents make any write to these files visible, even by a compile that fails later.
  const char* const outputs[] = {"dev.kxt", "dev.bif", "dev.bf2"};
  for (const char* output : outputs)
    std::ofstream(output) << "previous\n";
  // The missing semicolon and the stray parenthesis make the parse fail with message 302.
  std::ofstream("dev.kx") << "network output unsigned int nvoValue\n)\n";
  EXPECT_EQ(KestrixCCompiler("dev.kx"), 1);
  EXPECT_NE(CapturedText().find("[MDC#302]"), std::string::npos) << CapturedText();
  for (const char* output : outputs)
    EXPECT_EQ(FileText(output), "previous\n") << output;
  size_t files = 0;
  for (auto& entry : std::filesystem::directory_iterator("."))
    files += entry.is_regular_file();
  // dev.kx plus the three old outputs makes four; a temporary file left behind would make it five.
  EXPECT_EQ(files, 4u) << "the model and three outputs, no temporary left behind";

  // The counterpart with a corrected model: it proves that the same three files do change when the
  // compile succeeds.
  ResetCompilerState();
  ASSERT_EQ(MdcInit(BuildRoot(), Capture), 1);
  std::ofstream("dev.kx") << "network output unsigned int nvoValue;\n";
  EXPECT_EQ(KestrixCCompiler("dev.kx"), 0) << CapturedText();
  for (const char* output : outputs)
    EXPECT_NE(FileText(output), "previous\n") << output << " is replaced by a sound compile";
}

TEST_F(CompileTest, AParseEndedByAFullValueStackFailsTheCompileAlsoWhenTrapsAreTolerated) {
  // Tolerating traps must not turn this one into a success: the result is still 1 and no .bif file
  // appears.
  MdcSetOptionFlag(OPT_TOLERATETRAPS, 1);
  std::string model = std::string(NEXORA_TEST_DATA) + "/parser/value_stack_full.kx";
  EXPECT_EQ(KestrixCCompiler(model.c_str()), 1);
  EXPECT_NE(CapturedText().find("Error:   VALUE_STACK_FULL.KX"), std::string::npos)
      << CapturedText();
  EXPECT_NE(CapturedText().find("***TRAP 50***"), std::string::npos) << CapturedText();
  // The model lies in the test data folder, but outputs go to the working directory under the
  // model's stem, so this is where the file would be.
  EXPECT_FALSE(Exists("value_stack_full.bif"));
}

TEST_F(CompileTest, MessagesAfterTheInputEndedPointIntoTheModelFile) {
  struct Case {
    const char* model;
    const char* message; // its head and text
  };
  // %s stands for the message text, which is filled in from the message table by the number in
  // brackets. The head shows the file name in capitals, then line and column.
  const Case cases[] = {
      // 21 at the end-of-input token, where the model file ended.
      {"ends_in_body.kx", "Error:   ENDS_IN_BODY.KX    4(  9):\n        %s [MDC#21]"},
      // 453 and 6 have no position: the model file's record at its first line.
      {"function_body.kx", "Warning: FUNCTION_BODY.KX    1(  1):\n        %s [MDC#453]"},
      {"unclosed_comment.kx", "Error:   UNCLOSED_COMMENT.KX    1(  1):\n        %s [MDC#6]"},
  };
  for (const Case& c : cases) {
    ResetCompilerState();
    ASSERT_EQ(MdcInit(BuildRoot(), Capture), 1);
    CapturedPieces().clear();
    std::string model = std::string(NEXORA_TEST_DATA) + "/parser/" + c.model;
    // The result is not checked because the cases mix errors with a warning; only the position and
    // text of the message count here.
    KestrixCCompiler(model.c_str());
    std::string expected = c.message;
    // For the first case this yields "21]", and std::stoi stops at the bracket and returns 21.
    std::string number = expected.substr(expected.rfind('#') + 1);
    expected.replace(expected.find("%s"), 2, TableTexts("Tarvo").at(std::stoi(number)));
    EXPECT_NE(CapturedText().find(expected), std::string::npos) << c.model << CapturedText();
  }
}

TEST_F(CompileTest, AChipModeChosenByOptionListsItsFilesButCannotRecordThem) {
  // The Tarvo build's session has no dependency file, so each recording is a warning: the
  // options from the mode on (394), each file read (393) and the file itself (396).
  ASSERT_EQ(MdcSetOptionString(OPT_MODE, "Nf"), 0);
  MdcSetOptionFlag(OPT_REGRESSION, 1);
  std::ofstream("dev.kx") << "";
  EXPECT_EQ(KestrixCCompiler("dev.kx"), 0) << CapturedText();
  // The order is part of the check: two option records, three files read, then the file itself.
  // Six warnings still leave the compile result at 0.
  const Messages expected = {{394, 'W'}, {394, 'W'}, {393, 'W'},
                             {393, 'W'}, {393, 'W'}, {396, 'W'}};
  EXPECT_EQ(ReportedMessages(), expected) << CapturedText();
  std::string listing = FileText("dev.dep");
  // The leading newline ties each entry to the start of a line. The model is listed with A and the
  // two headers with S, which matches the three 393 warnings above.
  for (const char* line : {"\nA?dev.kx?", "\nS?corvane.h?", "\nS?modnvlen.h?"})
    EXPECT_NE(listing.find(line), std::string::npos) << line << " in\n" << listing;
  EXPECT_TRUE(listing.ends_with("\nWarning(s).\n")) << listing;
  // The listing dev.dep is written all the same; only the dependency file is absent.
  EXPECT_FALSE(Exists("dev.kxdep"));
}

TEST_F(CompileTest, TheMessageOutputFileTakesTheMessagesAndTheFinalText) {
  // From here on messages go to this file instead of the callback, which is why the captured
  // pieces must stay empty.
  ASSERT_EQ(MdcSetOptionString(OPT_STDOUT, "messages.txt"), 0);
  ASSERT_EQ(MdcSetOptionString(OPT_FINAL, "done"), 0);
  std::string model(53, 'm');
  std::ofstream(model + ".kx") << "";
  EXPECT_EQ(KestrixCCompiler((model + ".kx").c_str()), 0);
  EXPECT_TRUE(CapturedPieces().empty());
  std::string text = FileText("messages.txt");
  // Compared as a whole, so nothing else may be in the file. The name keeps its small letters
  // here, and the final text follows the warning on its own line without a closing newline.
  std::string expected = "Warning: " + model + ".kx 1(  1):\n        " +
                         TableTexts("Tarvo").at(387) + " [MDC#387]\ndone";
  EXPECT_EQ(text, expected);
}

} // namespace
} // namespace modcomp_test
