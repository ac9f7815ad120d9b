// The example model compiles in both interface modes through the command engine, with the
// compiler's own command names, and leaves its three interface files; its application code is
// checked and left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "examples/tests/example_session.h"
#include "platform/tests/scratch_folder.h"

namespace {

using example_test::kProgramId;
using example_test::ModelPath;
using example_test::RunService;

TEST(ExampleCompile, CompilesInBothInterfaceModesWithOnlyTheWarningThatItsCodeIsLeftOut) {
  for (const char* compiler : {"modcomp_tarvo", "modcomp_brevik"}) {
    plat_test::ScratchFolder out;
    const std::string stem = out.Path("heating_controller");
    const example_test::Session s = RunService(
        compiler, {std::string("--programid=") + kProgramId, "--basename=" + stem, ModelPath()});
    EXPECT_EQ(s.code, 0) << compiler << "\n" << s.Text();
    const std::vector<std::string> problems = s.Problems();
    ASSERT_EQ(problems.size(), 1u) << compiler << "\n" << s.Text();
    EXPECT_NE(problems[0].find("[MDC#453]"), std::string::npos) << problems[0];
    for (const char* extension : {".kxt", ".bif", ".bf2"})
      EXPECT_TRUE(std::filesystem::exists(stem + extension)) << compiler << " " << extension;
  }
}

TEST(ExampleCompile, NeedsTheProgramIdThatBringsInThePumpLibrary) {
  // Without the program ID of device class 42xx the pump types and profiles are unknown: the
  // names stay identifiers, the compile fails and leaves no interface file.
  plat_test::ScratchFolder out;
  const example_test::Session s =
      RunService("modcomp_tarvo", {"--basename=" + out.Path("heating_controller"), ModelPath()});
  EXPECT_NE(s.code, 0) << s.Text();
  const std::vector<std::string> problems = s.Problems();
  for (const char* name : {"UCPT_pump_curve", "UNVT_pump_state", "UNVT_run_hours"})
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                            [name](const std::string& p) {
                              return p.find(std::string(name) +
                                            " is not a type of any type library") !=
                                     std::string::npos;
                            }))
        << name << "\n"
        << s.Text();
  EXPECT_FALSE(std::filesystem::exists(out.Path("heating_controller.kxt")));
}

} // namespace
