// Builds as the wizard runs them: the command engine with a builder library as its secondary,
// the project's settings sent by number, Execute, and what the build leaves in the output
// folder and says on the way. The builder compiles through a nested engine session on the tests'
// compiler, the real Tarvo compiler whose empty interface files are filled from fixtures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "builder/tests/installation_support.h"
#include "cmdengine/cmx_client.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;
using Line = std::pair<int, std::string>;

// Capture is handed to the engine as a plain function and can't carry a test object, so the lines
// gather here. Tests share the list: the fixture's constructor empties it, and a test that needs
// the lines of one run alone clears it first.
std::vector<Line> gLines;

// The text is copied into a string, so the sender's buffer need not outlive the call.
void Capture(int level, const char* text) {
  gLines.emplace_back(level, text);
}

std::string DataPath(const std::string& name) {
  return std::string(NEXORA_TEST_DATA) + "/" + name;
}

// Binary mode keeps line ends as they are, so outputs compare byte for byte. A file that can't be
// opened gives an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The whole line has to be equal, prefix and message code included; HasLineWith is the looser
// check for a part of a line.
bool HasLine(const std::string& text) {
  for (const Line& line : gLines)
    if (line.second == text)
      return true;
  return false;
}

bool HasLineWith(const std::string& part) {
  for (const Line& line : gLines)
    if (line.second.find(part) != std::string::npos)
      return true;
  return false;
}

/// Every line, for a failure's message.
std::string Log() {
  std::string text;
  for (const Line& line : gLines)
    text += std::to_string(line.first) + " " + line.second + "\n";
  return text;
}

// The builder's command ids that the wizard sends.
enum : int {
  kPid = 2,
  kDefine = 3,
  kClock = 6,
  kVerbose = 8,
  kSource = 9,
  kBaseName = 10,
  kOut = 11
};

class TarvoSession : public ::testing::Test {
protected:
  // Each test gets a new fixture object, so clearing here keeps one test's lines out of the next
  // test's checks. A second Build in the same test still adds to the first one's lines.
  TarvoSession() { gLines.clear(); }

  /// Runs one build of the model through the engine and gives its result.
  int Build(const std::string& model, int verbosity = 0,
            const std::vector<std::string>& defines = {}) {
    // The engine lives only for this call, so two builds in one test are separate sessions that
    // share nothing but the output folder and gLines.
    CCmxClient engine("cmdengine");
    // The third argument names the builder library that the engine drives as its secondary. These
    // checks are EXPECTs, so a refused option is reported and the build still goes on to Execute.
    EXPECT_EQ(engine.Init(builder_test::BuildRoot(), Capture, "gen_tarvo"), CMX_OK) << Log();
    EXPECT_EQ(engine.SetOptionString(kPid, "9F:FF:FF:05:00:0A:04:01"), CMX_OK);
    EXPECT_EQ(engine.SetOptionString(kClock, "10"), CMX_OK);
    EXPECT_EQ(engine.SetOptionString(kSource, DataPath("session/" + model).c_str()), CMX_OK);
    EXPECT_EQ(engine.SetOptionString(kBaseName, "dev"), CMX_OK);
    EXPECT_EQ(engine.SetOptionString(kOut, out.c_str()), CMX_OK);
    EXPECT_EQ(engine.SetOptionNumber(kVerbose, verbosity), CMX_OK);
    // Each define is sent as an option of its own under the same id, after the fixed settings and
    // before Execute.
    for (const std::string& define : defines)
      EXPECT_EQ(engine.SetOptionString(kDefine, define.c_str()), CMX_OK);
    // Only the code comes back: the tests expect 0 for a finished build and 100 for one that
    // failed.
    return engine.Execute(0, nullptr).code;
  }
  std::string Output(const char* extension) const { return out + "/dev" + extension; }

  builder_test::TestHive hive;
  plat_test::ScratchFolder folder;
  // Built from folder, so it has to stay declared after it: members are initialized in the order
  // of their declaration.
  const std::string out = folder.Path("out");
};

TEST_F(TarvoSession, BuildsTheDevicesInterfaceAndLeavesNoIntermediates) {
  ASSERT_EQ(Build("dev.kx", 1), 0) << Log();
  EXPECT_TRUE(fs::is_directory(out));
  // file_size throws when the file is missing, so this loop checks both that the outputs exist and
  // that they hold something.
  for (const char* kept : {".xif", ".xfb"})
    EXPECT_GT(fs::file_size(Output(kept)), 0u) << kept;
  for (const char* gone : {".bif", ".bf2", ".kxt", ".kxdep", ".ns", ".dep", ".dbg"})
    EXPECT_FALSE(fs::exists(Output(gone))) << gone;
  EXPECT_TRUE(HasLine("Compiling " + DataPath("session/dev.kx") + "...")) << Log();
  EXPECT_TRUE(HasLine("Created application external interface file " + Output(".xfb"))) << Log();
  // The driver's options reached the compiler in the nested session.
  EXPECT_TRUE(HasLine("compiler option 14=" + out + "/dev")) << Log();
  EXPECT_TRUE(HasLine("compiler option 11=_TARVO")) << Log();
  EXPECT_TRUE(HasLine("compiler option 26=9F:FF:FF:05:00:0A:04:01")) << Log();
  // A 7900 has room to spare for the buffers of a model with types of its own.
  EXPECT_TRUE(HasLine("Warning: Your transceiver buffer configuration leaves 20241 bytes unused "
                      "[WZF#4026]"))
      << Log();
  // What the wizard counts: no error line; the buffer warning, and the compiler's warning 479
  // for each of the two NVs whose types no type library names on a device of a standard
  // program ID.
  int errors = 0, warnings = 0;
  // The low four bits of a level carry the severity: 1 is a warning, 2 and above an error. Level
  // 130 is 0x82 and counts as an error, while 128 is 0x80 and counts as neither.
  for (const Line& line : gLines) {
    errors += (line.first & 0x0F) >= 2;
    warnings += (line.first & 0x0F) == 1;
  }
  EXPECT_EQ(errors, 0) << Log();
  EXPECT_EQ(warnings, 3) << Log();
  const std::string xif = ReadBytes(Output(".xif"));
  // The program ID sent as an option and the model's own description must both have reached the
  // interface file.
  EXPECT_NE(xif.find("9F:FF:FF:05:00:0A:04:01"), std::string::npos) << xif;
  EXPECT_NE(xif.find("The device of the session tests"), std::string::npos) << xif;

  // The framework's generated files and its own sources, which compile together.
  for (const char* file : {"VynNvTypes.h", "VynCpTypes.h", "TarvoDev.h", "TarvoDev.c", "TarvoApi.h",
                           "TarvoStack.c", "VynPlatform.h"})
    EXPECT_TRUE(fs::exists(out + "/" + file)) << file;
  // Both sources are compiled on their own with -Werror, so a single warning in generated code
  // fails the test. The object files go to the scratch folder beside out, not into the output
  // folder.
  for (const char* source : {"TarvoDev.c", "TarvoStack.c"}) {
    const plat::ProcessResult gcc =
        plat::RunProcess("/usr/bin/gcc",
                         {"-std=c99", "-Wall", "-Wextra", "-Werror", "-I", out, "-c",
                          out + "/" + source, "-o", folder.Path(std::string(source) + ".o")},
                         60000);
    EXPECT_EQ(gcc.exitCode, 0) << source;
  }
}

// Verbosity 2 is what differs from the test above: the same model then keeps .bif, .bf2 and .kxt,
// which a build at verbosity 1 removes, and no cleaning line may appear.
TEST_F(TarvoSession, AtTraceTheIntermediatesStayAndEveryOptionIsShown) {
  ASSERT_EQ(Build("dev.kx", 2), 0) << Log();
  for (const char* kept : {".xif", ".xfb", ".bif", ".bf2", ".kxt"})
    EXPECT_TRUE(fs::exists(Output(kept))) << kept;
  EXPECT_TRUE(HasLine("Sending command --ignorecwd=yes")) << Log();
  EXPECT_TRUE(HasLine("Sending command --basename=" + out + "/dev")) << Log();
  EXPECT_TRUE(HasLine("Detached from builder_test_compiler")) << Log();
  EXPECT_TRUE(HasLine("system configuration: 2 domains, 15 addresses, 0 aliases")) << Log();
  EXPECT_FALSE(HasLineWith("Cleaned intermediate file")) << Log();
}

TEST_F(TarvoSession, ACompileErrorStopsTheBuildAndLeavesEarlierOutputsAsTheyWere) {
  // A good build first puts real outputs in place; the failing build then runs on the same folder
  // and base name, so it would overwrite them if it got that far.
  ASSERT_EQ(Build("dev.kx"), 0) << Log();
  const std::string xif = ReadBytes(Output(".xif")), xfb = ReadBytes(Output(".xfb"));
  // Without this the checks below would also see the good build's lines, and the check that no
  // interface file was announced could fail on one of those.
  gLines.clear();
  EXPECT_EQ(Build("broken.kx"), 100);
  EXPECT_TRUE(HasLineWith("[MDC#")) << Log();
  bool compilerError = false;
  // One matching line is enough, and it must carry severity 2 as well as the text. The compiler's
  // message shows the file name in capitals although the model was given as broken.kx.
  for (const Line& line : gLines)
    compilerError |= (line.first & 0x0F) == 2 && line.second.starts_with("Error:   BROKEN.KX");
  EXPECT_TRUE(compilerError) << Log();
  EXPECT_FALSE(HasLineWith("Created application external interface file")) << Log();
  EXPECT_EQ(ReadBytes(Output(".xif")), xif);
  EXPECT_EQ(ReadBytes(Output(".xfb")), xfb);
  for (const char* gone : {".bif", ".bf2", ".kxt"})
    EXPECT_FALSE(fs::exists(Output(gone))) << gone;
}

TEST_F(TarvoSession, AnEmptyInterfaceFileEndsTheBuildWithItsReason) {
  // The define makes the compiler leave its interface files empty. Both files are then named in an
  // error line, so the build must look at the second one even after the first has failed.
  EXPECT_EQ(Build("dev.kx", 0, {"_TEST_EMPTY_OUTPUTS"}), 100);
  for (const char* file : {".bif", ".bf2"})
    EXPECT_TRUE(HasLine("Error: The interface file " + Output(file) +
                        " holds no interface: the compiler wrote it empty [WZF#12]"))
        << Log();
  EXPECT_FALSE(fs::exists(Output(".xif")));
}

// The exception must not escape Execute: it becomes an error line made of "Error: " and the
// exception's text, and the result is 100 as for other failures. The cleaning has to run on this
// path too.
TEST_F(TarvoSession, AnExceptionStopsTheBuildWithItsTextAndTheIntermediatesAreCleaned) {
  EXPECT_EQ(Build("v2001.kx"), 100);
  EXPECT_TRUE(HasLine("Error: An uninitialized property has been queried [BVK#4]")) << Log();
  for (const char* gone : {".bif", ".bf2", ".kxt"})
    EXPECT_FALSE(fs::exists(Output(gone))) << gone;
}

TEST_F(TarvoSession, TheEngineHoldsTheBuilderToItsRequiredCommands) {
  // Build isn't used here because it sends the full set of options. With the source alone Execute
  // must refuse before any compiling starts, which the last check shows by the missing "Compiling"
  // line.
  CCmxClient engine("cmdengine");
  ASSERT_EQ(engine.Init(builder_test::BuildRoot(), Capture, "gen_tarvo"), CMX_OK) << Log();
  ASSERT_EQ(engine.SetOptionString(kSource, DataPath("session/dev.kx").c_str()), CMX_OK);
  EXPECT_NE(engine.Execute(0, nullptr).code, CMX_OK);
  EXPECT_TRUE(HasLine("Error: Required but missing: -i (Bad command set) [CMX#11]")) << Log();
  EXPECT_FALSE(HasLineWith("Compiling")) << Log();
}

/// A session whose installation's packer fails.
class FailingPackerSession : public TarvoSession {
protected:
  // The base fixture, with its own hive, is built before these members, so rootHive is set up on
  // top of it and goes first. Within the class root must stay declared before rootHive, which
  // takes its path. The packer's exit status 3 is the failure code that the test looks for.
  FailingPackerSession() : root("exit 3"), rootHive(root.Path()) {}
  builder_test::TestRoot root;
  builder_test::TestHive rootHive;
};

// The .xif must be there while the .xfb is not: the packer's failure comes after the text
// interface file is written and doesn't take it away. The result is the general 100; the packer's
// own code shows only in the message.
TEST_F(FailingPackerSession, APackerThatFailsFailsTheBuildWithItsCode) {
  EXPECT_EQ(Build("dev.kx"), 100);
  EXPECT_TRUE(
      HasLine("Error: Cannot generate XFB file " + Output(".xfb") + ", failure code 3 [WZF#21]"))
      << Log();
  EXPECT_TRUE(fs::exists(Output(".xif")));
  EXPECT_FALSE(fs::exists(Output(".xfb")));
  for (const char* gone : {".bif", ".bf2", ".kxt"})
    EXPECT_FALSE(fs::exists(Output(gone))) << "cleaned on the error path too: " << gone;
}

/// Each library on its own, as a primary service: what it answers for each framework.
TEST(Libraries, EachAnswersTheDispatchMatrix) {
  // The hive gets an additional target key with the number 9. The cases below still expect 9 to
  // end in WZF#53, whereas 7, for which no key is added here, ends in WZF#54.
  builder_test::TestHive hive(builder_test::BuildRoot(), builder_test::TargetKey("Odd", 9));
  const std::string tarvo = "Error: The TARVO framework is not yet supported [WZF#55]",
                    dorv = "Error: The DORV framework is not yet supported [WZF#55]",
                    unknown = "Error: No target framework has been supplied, or the requested "
                              "framework is not registered with, or not known to, the Builder "
                              "[WZF#53]",
                    none = "Error: No code generator found for the selected target framework "
                           "[WZF#54]";
  // A framework can be given by name or by number: "tarvo" and "2" lead to the same message, as do
  // "dorv" and "3".
  const struct {
    const char* library;
    const char* framework;
    std::string line;
  } cases[] = {
      // The Brevik pipeline, in every library, and gen_quendel's Dorv pipeline are shown by
      // builds of their own.
      {"gen_tarvo", "dorv", dorv},    {"gen_tarvo", "9", unknown}, {"gen_tarvo", "7", none},
      {"gen_brevik", "tarvo", tarvo}, {"gen_brevik", "3", dorv},   {"gen_brevik", "9", unknown},
      {"gen_quendel", "2", tarvo},    {"gen_quendel", "7", none},
  };
  for (const auto& c : cases) {
    gLines.clear();
    CCmxClient builder(c.library);
    // With an empty third argument no secondary is named, so the library itself answers the
    // options and Execute.
    ASSERT_EQ(builder.Init(builder_test::BuildRoot(), Capture, ""), CMX_OK);
    builder.SetOptionString(22, c.framework);
    EXPECT_EQ(builder.Execute(0, nullptr).code, 100) << c.library << " " << c.framework;
    // Exactly one line is allowed, and the ASSERT also keeps gLines[0] below from reading an empty
    // list.
    ASSERT_EQ(gLines.size(), 1u) << c.library << " " << c.framework << "\n" << Log();
    EXPECT_EQ(gLines[0], Line(130, c.line)) << c.library << " " << c.framework;
  }
}

TEST(Libraries, EachTakesTheOptionsOfItsOwnBuild) {
  const struct {
    const char* library;
    int addresses, family, descriptionLine;
  } cases[] = {{"gen_tarvo", CMX_OK, CMX_OK, CMX_OK},
               {"gen_brevik", CMX_INVALID_COMMAND, CMX_OK, CMX_UNAVAILABLE},
               {"gen_quendel", CMX_INVALID_COMMAND, CMX_INVALID_COMMAND, CMX_UNAVAILABLE}};
  // The same three calls go to each library and only the answers differ: gen_tarvo takes them all,
  // gen_brevik refuses option 26 but takes 39, and gen_quendel refuses both. Only gen_tarvo has
  // the description line.
  for (const auto& c : cases) {
    CCmxClient builder(c.library);
    ASSERT_EQ(builder.Init(builder_test::BuildRoot(), nullptr, ""), CMX_OK);
    EXPECT_EQ(builder.SetOptionNumber(26, 20), c.addresses) << c.library;
    EXPECT_EQ(builder.SetOptionString(39, "7800"), c.family) << c.library;
    std::string text;
    EXPECT_EQ(builder.GetHelpText(0, -1, text), c.descriptionLine) << c.library;
    builder.Unlock();
  }
}

} // namespace
