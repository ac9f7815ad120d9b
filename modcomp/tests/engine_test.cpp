// The compiler as the builders drive it: a session on the command engine with a compiler
// library as its secondary, the options of the builder's compiler driver by id, and Execute
// with the model file path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cmdengine/cmx_client.h"
#include "modcomp/tests/capture.h"
#include "platform/tests/scratch_folder.h"

namespace modcomp_test {
namespace {

// Command ids of the compiler's option table.
constexpr int kIgnoreCwd = 0, kInclude = 10, kDefine = 11, kBaseName = 14, kTabStops = 15,
              kProgramId = 26, kNvMax = 31;

// Drives each compiler library through the command engine, as a client would: Init with the
// library's name, options by id, then Execute with the model path. Every test runs once per entry
// of kBuilds and opens its own engine. The fixture moves into a scratch folder, so relative output
// stems land there, and the callback's pieces collect in the shared capture list.
struct Build {
  const char* library;
  const char* framework;
  bool brevik;
};
// GoogleTest finds this by argument lookup and prints the library name instead of the raw bytes of
// the struct.
void PrintTo(const Build& build, std::ostream* out) {
  *out << build.library;
}
const Build kBuilds[] = {{"modcomp_tarvo", "_TARVO", false}, {"modcomp_brevik", "_BREVIK", true}};

class EngineTest : public ::testing::TestWithParam<Build> {
protected:
  void SetUp() override {
    CapturedPieces().clear();
    previous_ = std::filesystem::current_path();
    // The current folder belongs to the whole process, so TearDown must put the previous one back.
    std::filesystem::current_path(folder_.Path(""));
    std::filesystem::create_directories("include");
    model_ = folder_.Write("dev.kx", "");
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  /// Opens the nested session and sends what the builder's compiler driver sends.
  void SendDriverOptions(CCmxClient& engine, const char* stem) {
    ASSERT_EQ(engine.Init(BuildRoot(), Capture, GetParam().library), CMX_OK) << CapturedText();
    EXPECT_EQ(engine.SetOptionFlag(kIgnoreCwd, false), CMX_OK);
    // The stem decides where the output goes: "out" gives out.bif in the current folder, while a
    // stem in a missing folder makes the compile fail.
    EXPECT_EQ(engine.SetOptionString(kBaseName, stem), CMX_OK);
    EXPECT_EQ(engine.SetOptionString(kProgramId, "9F:FF:FF:05:00:01:04:00"), CMX_OK);
    for (const char* name : {GetParam().framework, "_MODEL_FILE", "_GEN_5", "_GEN_5_1", "USER"})
      EXPECT_EQ(engine.SetOptionString(kDefine, name), CMX_OK) << name;
    std::string system = std::string(BuildRoot()) + "/KestrixC/Include";
    for (const std::string& folder : {system, folder_.Path("include")})
      EXPECT_EQ(engine.SetOptionString(kInclude, folder.c_str()), CMX_OK) << folder;
    if (GetParam().brevik) {
      EXPECT_EQ(engine.SetOptionNumber(kNvMax, 100), CMX_OK);
    }
  }
  CmxResult Execute(CCmxClient& engine) {
    // Laid out like argv: the count of 1 leaves out the closing null pointer.
    char* arguments[] = {model_.data(), nullptr};
    return engine.Execute(1, arguments);
  }

  plat_test::ScratchFolder folder_;
  std::filesystem::path previous_;
  std::string model_;
};

TEST_P(EngineTest, CompilesTheModelWithTheDriversOptions) {
  {
    // The inner scope destroys the engine first, so the files are checked after the client is
    // gone.
    CCmxClient engine("cmdengine");
    SendDriverOptions(engine, "out");
    EXPECT_EQ(Execute(engine).code, 0) << CapturedText();
  }
  for (const char* ext : {".bif", ".bf2", ".kxt"})
    EXPECT_TRUE(std::filesystem::exists(std::string("out") + ext)) << ext;
}

TEST_P(EngineTest, AFailedCompileEndsWithResult1AndItsMessages) {
  {
    CCmxClient engine("cmdengine");
    SendDriverOptions(engine, "missing/folder/out");
    EXPECT_EQ(Execute(engine).code, 1);
  }
  std::string text = CapturedText();
  EXPECT_NE(text.find("Error:   "), std::string::npos) << text;
  EXPECT_NE(text.find("[MDC#32]"), std::string::npos) << text;
  // The compile reports message 32 and does not create the missing folders for the output.
  EXPECT_FALSE(std::filesystem::exists("missing"));
}

TEST_P(EngineTest, ARejectedValueFailsTheOption) {
  CCmxClient engine("cmdengine");
  ASSERT_EQ(engine.Init(BuildRoot(), Capture, GetParam().library), CMX_OK);
  EXPECT_EQ(engine.SetOptionString(kTabStops, "100"), CMX_INVALID_VALUE);
  // A rejected value leaves the session usable: the same option then accepts 4.
  EXPECT_EQ(engine.SetOptionString(kTabStops, "4"), CMX_OK);
  engine.Unlock();
}

// The library name becomes the test's suffix, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Builds, EngineTest, ::testing::ValuesIn(kBuilds),
                         [](const auto& info) { return std::string(info.param.library); });

} // namespace
} // namespace modcomp_test
