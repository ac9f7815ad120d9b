// The parse stage in a compile as the builders run it: a session on the command engine with the
// Tarvo compiler as its secondary, Execute with the model file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cmdengine/cmx_client.h"
#include "modcomp/tests/capture.h"
#include "platform/tests/scratch_folder.h"

namespace modcomp_test {
namespace {

constexpr int kBaseName = 14; // command id of the output stem

struct ModelCase {
  const char* text;
  int result;          // of Execute
  const char* message; // a message the compile reports, or null for none
};
const ModelCase kModels[] = {
    {"int counter;\nnetwork output int nvo_count;\n", 0, nullptr},
    // A function body is parsed, and dropped in the interface modes with a warning.
    {"int counter;\nvoid f(void) { counter = (counter + 1) * 2; }\n", 0, "[MDC#453]"},
    {"int counter;\nvoid f(void) { counter = (counter + 1)) * 2; }\n", 1, "[MDC#302]"},
    {"int counter;\nvoid f(void) { counter = while; }\n", 1, "[MDC#301]"},
    // The message quotes the text of the token the lexer read last.
    {"int counter;\nvoid f(void) { counter = 1 counter; }\n", 1,
     "\"counter\" is not expected here"},
    {"int counter;\nvoid f(void) { counter = (1)); }\n", 1, "\")\" is not expected here"},
};
void PrintTo(const ModelCase& c, std::ostream* out) {
  *out << c.text;
}

class ParserEngineTest : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ParserEngineTest, TheCompileParsesTheModel) {
  const ModelCase& c = GetParam();
  plat_test::ScratchFolder folder;
  std::string model = folder.Write("dev.kx", c.text);
  std::string stem = folder.Path("out");
  CapturedPieces().clear();
  CmxResult result{};
  {
    CCmxClient engine("cmdengine");
    ASSERT_EQ(engine.Init(BuildRoot(), Capture, "modcomp_tarvo"), CMX_OK) << CapturedText();
    ASSERT_EQ(engine.SetOptionString(kBaseName, stem.c_str()), CMX_OK);
    char* arguments[] = {model.data(), nullptr};
    result = engine.Execute(1, arguments);
  }
  std::string text = CapturedText();
  EXPECT_EQ(result.code, c.result) << text;
  if (c.message) {
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
  } else {
    EXPECT_EQ(text.find("[MDC#"), std::string::npos) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, ParserEngineTest, ::testing::ValuesIn(kModels));

} // namespace
} // namespace modcomp_test
