// The LR parser reading model files through the lexer and the preprocessor.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

#include "modcomp/sema/builtins.h"
#include "modcomp/stages.h"
#include "modcomp/tests/event_routines.h"
#include "modcomp/tests/phase_fixture.h"
#include "modcomp/tests/reported.h"
#include "platform/tests/scratch_folder.h"

namespace modcomp_test {
namespace {

std::vector<uint16_t> gReduced;
/// The model's names are not all declared: its semantic errors are kept from reaching the
/// error limit, which would end its parse.
bool gBelowErrorLimit = false;

void Reduced(uint16_t rule) {
  gReduced.push_back(rule);
  if (gBelowErrorLimit)
    gState.diag.errorCount = 0;
}

std::string DataFile(const char* name) {
  return std::string(NEXORA_TEST_DATA) + "/parser/" + name;
}

/// A session on an installation of the test's own, whose system header declares a routine as
/// the installed one does, so that a model without declarations still has some.
class ParserLexerTest : public ::testing::Test {
protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    root_ = folder_.Path("root");
    const std::string& root = root_;
    fs::create_directories(root + "/KestrixC/Include");
    InstallTypeLibrary(root + "/Types");
    fs::copy(std::string(BuildRoot()) + "/KestrixC/str", root + "/KestrixC/str");
    folder_.Write("root/KestrixC/Include/corvane.h", "void watchdog_update(void);\n");
    folder_.Write("root/KestrixC/Include/modnvlen.h", "\n");
    CapturedPieces().clear();
    ASSERT_EQ(MdcInit(root.c_str(), Capture), 1) << CapturedText();
    CapturedPieces().clear();
    gReduced.clear();
    source_ = *LexerTokenSource();
    source_.reduced = Reduced;
    SetParserTokenSource(&source_);
  }
  void TearDown() override {
    SetParserTokenSource(nullptr);
    ResetCompilerState();
  }

  /// Parses the model file as the compile's parse stage does; false when it aborted.
  bool ParseFile(const std::string& path) {
    path_ = path;
    return Guarded([this] {
      OpenFileScope();
      CreateBasicTypes();
      InitMsgFields();
      DeclareEventRoutines();
      Parse(path_.c_str());
      PopAllInputs();
    });
  }

  plat_test::ScratchFolder folder_;
  ParserTokenSource source_{};
  std::string path_;
  std::string root_;
};

TEST_F(ParserLexerTest, AnEmptyModelFileIsAccepted) {
  ASSERT_TRUE(ParseFile(folder_.Write("empty.kx", "")));
  EXPECT_TRUE(gState.parser.accepted);
  EXPECT_EQ(CapturedText(), "");
}

TEST_F(ParserLexerTest, TheAllConstructsModelParsesWithoutASyntaxErrorThroughTheLexer) {
  // Nothing is set beforehand: the model declares its typedef names, and the names of the
  // standard types it uses come from the installation's type library.
  gBelowErrorLimit = true;
  bool parsed = ParseFile(DataFile("all_constructs.kx"));
  gBelowErrorLimit = false;
  ASSERT_TRUE(parsed) << CapturedText();
  EXPECT_TRUE(gState.parser.accepted);
  EXPECT_EQ(Describe(SyntaxMessages()), "") << CapturedText();
  EXPECT_EQ(RulesNotReduced(gReduced), std::vector<uint16_t>{});
}

TEST_F(ParserLexerTest, AnIncludeAfterASyntaxErrorIsStillOpenedAndAMissingOneReported) {
  ASSERT_TRUE(AddIncludeDir((std::string(NEXORA_TEST_DATA) + "/parser/").c_str()));
  ParseFile(DataFile("include_after_error.kx"));
  std::string text = CapturedText();
  size_t error = text.find("[MDC#302]");
  ASSERT_NE(error, std::string::npos) << text;
  size_t missing = text.find("[MDC#297]");
  ASSERT_NE(missing, std::string::npos) << text;
  EXPECT_LT(error, missing);
  EXPECT_NE(text.find("parser_missing.h"), std::string::npos) << text;
  bool opened = false;
  for (FileRecord* r = gState.input.files; r; r = r->next)
    opened = opened || strcasecmp(r->baseName, "parser_present.h") == 0;
  EXPECT_TRUE(opened) << "the include after the error was not opened";
}

TEST_F(ParserLexerTest, TheInputEndingInAFunctionBodyIsMessage21) {
  ASSERT_TRUE(ParseFile(folder_.Write("open.kx", "void f(void)\n{\n  int i;\n  i = 1;\n")));
  EXPECT_NE(CapturedText().find("[MDC#21]"), std::string::npos) << CapturedText();
  EXPECT_FALSE(gState.parser.accepted);
}

/// What a parse leaves: its messages, whether it accepted, and the blocks its trees and symbols
/// took (every allocation's size is counted, so another tree would show).
struct ParseOutcome {
  std::string messages;
  bool accepted;
  uint32_t liveBlocks;
  uint64_t totalBytes;
  bool operator==(const ParseOutcome&) const = default;
};

TEST_F(ParserLexerTest, TheRememberedPassChainsParseAsTheChainsFollowedRuleByRule) {
  // With the rule callback the parser follows each run of pass-through reductions rule by rule;
  // without it, as in a compile, it remembers the runs. Both must build the same.
  std::string typedefs =
      folder_.Write("chains.kx", "typedef int T;\nunsigned T, u;\nint g(int a)\n{\n  int b;\n"
                                 "  b = a + 1 * (a - 2) << 3 | a & ~b;\n  return b ? a : -b;\n}\n"
                                 "int x = ;\nint y = (1, 2);\n");
  // The error limit is kept away at each token, where a source without the rule callback can.
  static const ParserTokenSource* lexer = LexerTokenSource();
  auto next = [](ParseSymbol* token, const char** text) {
    gState.diag.errorCount = 0;
    return lexer->next(token, text);
  };
  const ParserTokenSource sources[2] = {{lexer->start, next, nullptr},
                                        {lexer->start, next, Reduced}};
  for (const std::string& model :
       {DataFile("all_constructs.kx"), typedefs, DataFile("value_stack_full.kx")}) {
    ParseOutcome outcome[2];
    for (int told = 1; told >= 0; --told) {
      SetParserTokenSource(&sources[told]);
      ParseFile(model);
      outcome[told] = ParseOutcome{CapturedText(), gState.parser.accepted, gState.memory.liveBlocks,
                                   gState.memory.totalBytes};
      ResetCompilerState();
      CapturedPieces().clear();
      ASSERT_EQ(MdcInit(root_.c_str(), Capture), 1) << CapturedText();
      CapturedPieces().clear();
    }
    EXPECT_TRUE(outcome[0] == outcome[1]) << model << "\n"
                                          << outcome[1].messages << "\n---\n"
                                          << outcome[0].messages;
    EXPECT_GT(outcome[1].totalBytes, 0u);
  }
}

} // namespace
} // namespace modcomp_test
