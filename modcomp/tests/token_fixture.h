// A compile session for the lexer, preprocessor and pragma tests: writes a model file, reads its
// token stream as the parse would, and collects the numbers of the messages it gave.
#pragma once
#include <regex>
#include <string>
#include <vector>

#include "modcomp/tests/phase_fixture.h"
#include "modcomp/tools/token_stream.h"
#include "platform/tests/scratch_folder.h"

namespace modcomp_test {

/// What reading a model gave.
struct TokenRun {
  std::vector<std::string> lines; // the token stream, one token a line
  std::string messages;           // the message numbers in order, "2 279"; "0" for #error texts
  int worstLevel = 0;
  bool aborted = false;
};

class TokenTest : public PhaseTest {
protected:
  /// File indices of corvane.h and of modnvlen.h, read after it.
  static constexpr uint16_t kSystemHeaderIndex = 2;
  /// A fresh session: one model file is read per session, as in a compile.
  void Restart() {
    ResetCompilerState();
    ASSERT_EQ(MdcInit(BuildRoot(), Capture), 1) << CapturedText();
    CapturedPieces().clear();
  }
  /// Sets the mode flags and the limits that go with them.
  void SetMode(uint32_t mode) {
    gState.session.mode = mode;
    InitCodegenState();
  }
  /// Writes `source` as the model file (or the file `name`) and reads its tokens.
  TokenRun Read(const std::string& source, const std::string& name = "model.kx") {
    return ReadFile(folder_.Write(name, source));
  }
  TokenRun ReadFile(const std::string& path) {
    TokenRun run;
    CapturedPieces().clear();
    run.aborted = !Guarded([&] {
      modcomp_tools::ReadTokenStream(path.c_str(), [&](const std::string& line) {
        // The system headers' own declarations come first in every compile; the cases are
        // about the model's tokens.
        uint16_t file = gState.lexer.position.file;
        if (keepSystemHeaders_ || (file != kSystemHeaderIndex && file != kSystemHeaderIndex + 1))
          run.lines.push_back(line);
      });
    });
    run.worstLevel = gState.diag.worstLevel;
    run.messages = MessageNumbers(CapturedText());
    return run;
  }
  /// The tokens as "code:text" joined by blanks; constants as "30:text=value".
  static std::string Compact(const TokenRun& run) {
    std::string out;
    for (const std::string& line : run.lines) {
      std::vector<std::string> f = Fields(line);
      if (!out.empty())
        out += ' ';
      out += f[0] + ":" + f[1] + (f.size() > 5 ? f[5] : "");
    }
    return out;
  }
  /// The tab-separated fields of a stream line.
  static std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
  }
  /// The message numbers in the captured text: the tag of each message, or 0 for a message
  /// whose text has no tag (#error and #warning texts).
  static std::string MessageNumbers(const std::string& text) {
    std::string out;
    static const std::regex head("(FYI:|Warning:|Error:|FATAL:)[^\n]*\n( {8}[^\n]*)");
    static const std::regex tag("\\[MDC#([0-9]+)\\]");
    for (std::sregex_iterator m(text.begin(), text.end(), head), end; m != end; ++m) {
      std::string body = (*m)[2];
      std::smatch t;
      if (!out.empty())
        out += ' ';
      out += std::regex_search(body, t, tag) ? t[1].str() : "0";
    }
    return out;
  }

  plat_test::ScratchFolder folder_;
  bool keepSystemHeaders_ = false; // also list the tokens of corvane.h and modnvlen.h
};

/// A row of a table of cases: a source, its tokens, the messages and the worst level.
struct SourceCase {
  const char* name;
  const char* source;
  const char* tokens;   // Compact form; null to skip the comparison
  const char* messages; // message numbers in order
  int level;            // the worst level afterwards
};
inline void PrintTo(const SourceCase& c, std::ostream* out) {
  *out << c.name;
}

/// Reads a case's source and checks its tokens, messages and worst level.
class SourceCaseTest : public TokenTest, public ::testing::WithParamInterface<SourceCase> {
protected:
  void Check() { Check(Read(GetParam().source)); }
  /// The same for a case whose source names a model file of the lexer's test data.
  void CheckFixture() {
    Check(ReadFile(std::string(NEXORA_TEST_DATA) + "/lexer/" + GetParam().source));
  }
  void Check(const TokenRun& run) {
    const SourceCase& c = GetParam();
    if (c.tokens) {
      EXPECT_EQ(Compact(run), c.tokens);
    }
    EXPECT_EQ(run.messages, c.messages) << CapturedText();
    EXPECT_EQ(run.worstLevel, c.level);
  }
};

} // namespace modcomp_test
