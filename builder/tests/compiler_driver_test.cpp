// The compiler driver on the real Tarvo compiler through a nested engine session: the options
// in their order, the override, the refusals and their reasons, the compile's result and the
// verbosity it restores.
#include "builder/pipeline/compiler_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/project/kaw_exception.h"
#include "builder/service/builder_interface.h"
#include "builder/tests/installation_support.h"
#include "builder/tests/test_support.h"

namespace {

using builder_test::TakeTexts;

/// The lines of the tests' compiler that name the options it was sent.
std::vector<std::string> SentOptions(const std::vector<std::string>& lines) {
  // The prefix "compiler option " is 16 characters long, so what remains is the option's number
  // and value, such as "11=A". The order of the lines is kept, and the tests depend on it.
  std::vector<std::string> options;
  for (const std::string& line : lines)
    if (line.starts_with("compiler option "))
      options.push_back(line.substr(16));
  return options;
}

class Driver : public ::testing::Test {
protected:
  // GoogleTest's fatal ASSERT macros cannot be used in a constructor, so a failed start is
  // recorded here and the test body still runs.
  Driver() {
    EXPECT_EQ(service.Init("root", builder_test::RecordLine, nullptr), CMX_OK);
    EXPECT_TRUE(service.GetTargets().GetCurrent(&target));
    CPreferences& p = Preferences();
    p.SetModelFile(model);
    // The folder is only named here. The tests that expect a compile to succeed create it
    // themselves first.
    p.SetOutputFolder(folder.Path("out"));
    p.SetBaseName("dev");
    // Drops the lines recorded while the service started, so that a test sees only what its own
    // steps wrote.
    TakeTexts();
  }
  CPreferences& Preferences() { return service.GetPreferences(); }
  // The driver is given the addresses of the fixture's console, preferences and target, so it must
  // not outlive the fixture.
  CCompilerDriver MakeDriver() {
    return CCompilerDriver(&service.GetConsole(), &Preferences(), &target);
  }

  // Members are built in this order and destroyed in reverse, so the hive and the scratch folder
  // exist before the service does and remain until it is gone.
  builder_test::TestHive hive;
  plat_test::ScratchFolder folder;
  const std::string model = builder_test::DataPath("session/dev.kx");
  CBuilderInterface service{kTarvoBuild, "gen_tarvo"};
  CTarget target;
};

TEST_F(Driver, SendsTheOptionsInTheirOrder) {
  ASSERT_EQ(service.SetOptionString(2, "9F:FF:FF:05:00:0A:04:01"), CMX_OK);
  // Both the semicolon and the blank separate defines, giving A, B and C. In the search path
  // below, the empty parts between ";;" and after the comma are dropped, which leaves /x and /y.
  Preferences().SetDefines("A;B C");
  Preferences().SetIncludeSearchPath("/x;;/y,");
  ASSERT_TRUE(std::filesystem::create_directory(folder.Path("out")));
  EXPECT_TRUE(MakeDriver().Compile()) << ::testing::PrintToString(TakeTexts());
  // The driver's own defines come before those of the preferences. The search paths begin with the
  // model's folder, then the installation's include folder, then the paths of the preferences.
  const std::vector<std::string> expected = {
      "0=no",
      "14=" + folder.Path("out") + "/dev",
      "26=9F:FF:FF:05:00:0A:04:01",
      "11=_TARVO",
      "11=_MODEL_FILE",
      "11=_WZF4",
      "11=_WZF_VERSION_40011",
      "11=A",
      "11=B",
      "11=C",
      "10=" + builder_test::DataPath("session"),
      "10=" + builder_test::BuildRoot() + "/KestrixC/Include",
      "10=/x",
      "10=/y",
  };
  EXPECT_EQ(SentOptions(TakeTexts()), expected);
}

TEST_F(Driver, SendsNoProgramIdWithoutThePidOption) {
  // Guards the premise: the test would prove nothing if the fixture had already set a program id.
  ASSERT_FALSE(Preferences().GetProgramIdSpecified());
  ASSERT_TRUE(std::filesystem::create_directory(folder.Path("out")));
  EXPECT_TRUE(MakeDriver().Compile());
  for (const std::string& option : SentOptions(TakeTexts()))
    EXPECT_FALSE(option.starts_with("26=")) << option;
}

TEST_F(Driver, TracesWhatItSendsAndRestoresTheVerbosity) {
  // Option 8 is the verbosity, and level 2 turns on the tracing that produces the "Sending
  // command" lines checked below.
  ASSERT_EQ(service.SetOptionNumber(8, 2), CMX_OK);
  ASSERT_TRUE(std::filesystem::create_directory(folder.Path("out")));
  EXPECT_TRUE(MakeDriver().Compile());
  const std::vector<std::string> lines = TakeTexts();
  // Only a whole line counts as found, so each expected text must match exactly.
  auto has = [&](const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  };
  EXPECT_TRUE(has("Sending command --ignorecwd=yes"));
  EXPECT_TRUE(has("Sending command --define=_WZF_VERSION_40011"));
  EXPECT_TRUE(has("Compiling " + model + "..."));
  EXPECT_TRUE(has("Detached from builder_test_compiler"));
  EXPECT_FALSE(lines.empty());
  EXPECT_TRUE(lines.front().starts_with("Attached to compiler builder_test_compiler"))
      << lines.front();
  EXPECT_EQ(Preferences().GetVerbosity(), 2);
  EXPECT_TRUE(service.GetConsole().IsTracing());
}

TEST_F(Driver, AnOverrideAtOrAboveTheTargetsLimitIsIgnored) {
  // The values below are chosen around this limit: 4096 equals it, 100 lies below it and 5000
  // above it.
  ASSERT_EQ(target.GetNvMax(), 4096u);
  CCompilerDriver driver = MakeDriver();
  driver.SetNvMaxOverride(4096);
  EXPECT_EQ(driver.GetNvMaxOverride(), 0u);
  driver.SetNvMaxOverride(100);
  EXPECT_EQ(driver.GetNvMaxOverride(), 100u);
  driver.SetNvMaxOverride(5000);
  // An ignored value leaves the earlier override in place and does not reset it to 0.
  EXPECT_EQ(driver.GetNvMaxOverride(), 100u);
  // Without a target there is no limit to compare with, so even a small override is ignored.
  CCompilerDriver noTarget(&service.GetConsole(), &Preferences(), nullptr);
  noTarget.SetNvMaxOverride(10);
  EXPECT_EQ(noTarget.GetNvMaxOverride(), 0u);
}

TEST_F(Driver, AnOptionTheCompilerRefusesRaisesAndTheVerbosityIsRestored) {
  ASSERT_EQ(service.SetOptionNumber(8, 0), CMX_OK);
  // The service accepts the text as it is; the compiler is what refuses it, when the driver passes
  // it on.
  ASSERT_EQ(service.SetOptionString(2, "not a program id"), CMX_OK);
  try {
    MakeDriver().Compile();
    ADD_FAILURE() << "the refused option did not raise";
  } catch (CKawException& e) {
    EXPECT_EQ(e.GetText(),
              "The compiler's --programid feature can not be selected: invalid value [BVK#34]");
  }
  // The exception leaves Compile early, so the verbosity has to be restored on that path as well
  // as on the normal return.
  EXPECT_EQ(Preferences().GetVerbosity(), 0);
  EXPECT_FALSE(service.GetConsole().IsVerbose());
  EXPECT_FALSE(service.GetConsole().IsTracing());
}

TEST(DriverResult, NamesTheReasonOfARefusal) {
  // 0 and values from 1000 up pass without an exception, while 999 still raises. Negative numbers
  // and codes without a text of their own, such as 14, give "unknown reason".
  const struct {
    int result;
    const char* reason; // null: no failure
  } cases[] = {{0, nullptr},
               {1000, nullptr},
               {4711, nullptr},
               {5, "feature unknown"},
               {6, "invalid value"},
               {7, "feature known but unavailable"},
               {9, "feature request in wrong context"},
               {14, "unknown reason"},
               {999, "unknown reason"},
               {-1, "unknown reason"}};
  for (const auto& c : cases) {
    try {
      CCompilerDriver::CheckResult("--define", c.result);
      // Reached only when CheckResult did not raise, so a row that names a reason fails here.
      EXPECT_EQ(c.reason, nullptr) << c.result;
    } catch (CKawException& e) {
      ASSERT_NE(c.reason, nullptr) << c.result;
      EXPECT_EQ(e.GetText(), std::string("The compiler's --define feature can not be selected: ") +
                                 c.reason + " [BVK#34]");
    }
  }
}

TEST_F(Driver, TakesAResultOfAThousandAndMoreAsSuccess) {
  ASSERT_TRUE(std::filesystem::create_directory(folder.Path("out")));
  const struct {
    const char* result;
    bool ok;
  } cases[] = {{"1000", true}, {"999", false}, {"1", false}, {"0", true}};
  for (const auto& c : cases) {
    // The define tells the tests' compiler which result to return. A failing compile makes Compile
    // return false, whereas a refused option raises.
    Preferences().SetDefines(std::string("_TEST_RESULT_") + c.result);
    EXPECT_EQ(MakeDriver().Compile(), c.ok) << c.result;
  }
}

TEST_F(Driver, ACompilerThatCannotStartIsReported) {
  // This second hive describes a target with the number 9 whose compiler library does not exist.
  // The targets are read after it is set up, and 9 is then selected as the current one.
  builder_test::TestHive odd(builder_test::BuildRoot(),
                             builder_test::TargetKey("Odd", 9, "no_such_compiler"));
  CTargets targets;
  targets.SetCurrent(9);
  CTarget missing;
  ASSERT_TRUE(targets.GetCurrent(&missing));
  CCompilerDriver driver(&service.GetConsole(), &Preferences(), &missing);
  EXPECT_FALSE(driver.Compile());
  const std::vector<std::string> lines = TakeTexts();
  ASSERT_FALSE(lines.empty());
  // Other lines may come before the error, so only the last one is compared.
  EXPECT_EQ(lines.back(),
            "Error: The compiler no_such_compiler could not be started for this build (result 8) "
            "[WZF#11]");
}

TEST_F(Driver, WithoutItsInputsItCannotAttach) {
  // With null preferences the driver reports one error and returns false; it neither raises nor
  // writes any other line.
  CCompilerDriver driver(&service.GetConsole(), nullptr, &target);
  EXPECT_FALSE(driver.Compile());
  EXPECT_EQ(TakeTexts(),
            std::vector<std::string>{"Error: Cannot attach CMX service DLL (CMDENGINE) [WZF#10]"});
}

TEST(DriverVersion, ReadsTheLibrarysVersionRecord) {
  std::string version;
  ASSERT_TRUE(CCompilerDriver::GetFileVersionText("modcomp_tarvo", version));
  EXPECT_EQ(version, "5.1.1.0");
  // A library that cannot be found gives false. The text still in the variable from the call
  // before is not checked.
  EXPECT_FALSE(CCompilerDriver::GetFileVersionText("no_such_library", version));
}

} // namespace
