// The example built for the Tarvo and Brevik frameworks as scripts/run.sh builds it: the engine
// with gen_tarvo or gen_brevik as its secondary, the example's command file and the model and
// output folder on the command line, the real compilers. The external interface file is read
// back for the example's variables, tags, blocks and properties, and the generated framework
// compiles with the framework's sources under gcc.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "builder/model/xif_file.h"
#include "builder/tests/test_support.h"
#include "examples/tests/example_session.h"
#include "platform/process.h"
#include "platform/tests/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using example_test::ExampleFolder;
using example_test::ModelPath;
using example_test::ReadFile;

/// What one framework's build leaves and names.
struct Framework {
  const char* builder;
  const char* device; // the generated device files' base name
  const char* api;    // the framework's API source
  int tagCell;        // row 1 cell 4: the bindable tags (Tarvo), every tag as the .bif counts them
};
constexpr Framework kTarvo = {"gen_tarvo", "TarvoDev", "TarvoStack.c", 1};
constexpr Framework kBrevik = {"gen_brevik", "BrevikDev", "BrevikApi.c", 2};

// The variables as the interface file names them: an array's elements each with a suffix.
const char* const kVarNames[] = {
    "nciSetpoints",   "nviRequest",     "nvoStatus",     "nviTimeSet",       "nviFileReq",
    "nvoFileStat",    "nviFilePos",     "nvoZoneTemp_1", "nvoZoneTemp_2",    "nviZoneTemp",
    "nviSetpoint",    "nviMode",        "nviOccupancy",  "nvoHeatDemand",    "nvoEffSetpt",
    "nviZoneBoost_1", "nviZoneBoost_2", "nviValvePos",   "nvoValveFeedback", "nviPumpSpeed",
    "nvoPumpState",   "nvoFlowRate",    "nvoRunHours",   "nvoFlowTotal"};
// The network variables' names as the generated code declares them.
const char* const kNvNames[] = {"nciSetpoints", "nviRequest",       "nvoStatus",    "nviTimeSet",
                                "nvoZoneTemp",  "nviZoneTemp",      "nviSetpoint",  "nviMode",
                                "nviOccupancy", "nvoHeatDemand",    "nvoEffSetpt",  "nviZoneBoost",
                                "nviValvePos",  "nvoValveFeedback", "nviPumpSpeed", "nvoPumpState",
                                "nvoFlowRate",  "nvoRunHours",      "nvoFlowTotal"};

class ExampleBuild : public ::testing::Test {
protected:
  /// Builds the example with the framework's command file into the scratch folder.
  example_test::Session Build(const char* framework, const Framework& f) {
    return example_test::RunService(f.builder,
                                    {"--file=" + ExampleFolder() + "/" + framework + ".cmx",
                                     "--source=" + ModelPath(), "--out=" + out});
  }
  std::string Output(const std::string& name) const { return out + "/" + name; }

  /// Checks what both builds leave: the interface files, the generated code naming every
  /// variable and type, no intermediates, and C that compiles with the framework's sources.
  void ExpectDevice(const Framework& f) {
    for (const char* intermediate : {".kxt", ".bif", ".bf2"})
      EXPECT_FALSE(fs::exists(Output(std::string("heating_controller") + intermediate)))
          << intermediate;
    EXPECT_GT(fs::file_size(Output("heating_controller.xfb")), 0u);

    CXifFile xif;
    builder_test::RecordingConsole console;
    ASSERT_TRUE(
        xif.Read(&console, Output("heating_controller.xif").c_str(), builder_test::kInterfaceFile))
        << testing::PrintToString(console.Take());
    EXPECT_EQ(xif.programId.Get(), example_test::kProgramId);
    EXPECT_EQ(xif.GetRow(1)[3].Get(), 24) << "network variables";
    EXPECT_EQ(xif.GetRow(1)[4].Get(), f.tagCell) << "message tags";
    // The node's documentation lists the blocks by profile key and external name.
    EXPECT_EQ(xif.selfDoc.Get(),
              "&3.4@0NodeObject,4[2ZoneSensor,3HeatCtrl,2MixValve,20000Pump,1PumpMeter");
    // The body: the tags, then one record per variable in index order, each head followed on
    // its line by the first connection line.
    std::vector<std::string> heads;
    for (const std::string& line : builder_test::Lines(xif.body))
      if (line.rfind("TAG ", 0) == 0 || line.rfind("VAR ", 0) == 0) {
        std::istringstream words(line);
        std::string kind, name, index;
        words >> kind >> name >> index;
        heads.push_back(kind + " " + name + " " + index);
      }
    std::vector<std::string> expected = {"TAG alarmOut 0", "TAG serviceRequest 1"};
    for (size_t i = 0; i < std::size(kVarNames); ++i)
      expected.push_back("VAR " + std::string(kVarNames[i]) + " " + std::to_string(i));
    EXPECT_EQ(heads, expected);
    // The property template and values came over from the .bf2.
    EXPECT_GT(xif.fileRecords.GetCount(), 0);

    const std::string source = ReadFile(Output(std::string(f.device) + ".c"));
    for (const char* nv : kNvNames)
      EXPECT_NE(source.find(std::string("&") + nv), std::string::npos) << nv;
    const std::string nvTypes = ReadFile(Output("VynNvTypes.h"));
    for (const char* type : {"SNVT_temperature", "SNVT_object_status", "UNVT_pump_state",
                             "UNVT_run_hours", "SNVT_flow_rate"})
      EXPECT_NE(nvTypes.find(type), std::string::npos) << type;
    const std::string cpTypes = ReadFile(Output("VynCpTypes.h"));
    for (const char* type : {"SCPT_gain", "UCPT_pump_curve", "SCPT_max_send_time"})
      EXPECT_NE(cpTypes.find(type), std::string::npos) << type;

    for (const std::string& c : {std::string(f.device) + ".c", std::string(f.api)}) {
      const plat::ProcessResult gcc =
          plat::RunProcess("/usr/bin/gcc",
                           {"-std=c99", "-Wall", "-Wextra", "-Werror", "-I", out, "-c", Output(c),
                            "-o", scratch.Path(c + ".o")},
                           60000);
      EXPECT_EQ(gcc.exitCode, 0) << c;
    }
  }

  plat_test::ScratchFolder scratch;
  const std::string out = scratch.Path("out");
};

TEST_F(ExampleBuild, BuildsForTheTarvoFramework) {
  fs::create_directory(out);
  const example_test::Session s = Build("tarvo", kTarvo);
  ASSERT_EQ(s.code, 0) << s.Text();
  EXPECT_EQ(s.Errors(), std::vector<std::string>{});
  ExpectDevice(kTarvo);
}

TEST_F(ExampleBuild, BuildsForTheBrevikFrameworkOnTheDefaultMicroServer) {
  fs::create_directory(out);
  const example_test::Session s = Build("brevik", kBrevik);
  ASSERT_EQ(s.code, 0) << s.Text();
  EXPECT_EQ(s.Errors(), std::vector<std::string>{});
  ExpectDevice(kBrevik);
  // The server's firmware images of the 20 MHz clock under the project's base name.
  for (const char* kind : {".nei", ".nfi", ".nxe"})
    EXPECT_TRUE(fs::exists(Output(std::string("heating_controller") + kind))) << kind;
}

TEST_F(ExampleBuild, ACompileErrorStopsTheBuildAndLeavesEarlierOutputsAlone) {
  // A model with an error beside the example's: the build reports the compiler's diagnostic
  // and writes nothing over what an earlier build left.
  fs::create_directory(out);
  const std::string earlier = "an earlier build's interface\n";
  std::ofstream(Output("heating_controller.xif")) << earlier;
  const std::string model = scratch.Write(
      "heating_controller.kx", ReadFile(ModelPath()) + "network input SNVT_nosuch nviBroken;\n");
  const example_test::Session s =
      example_test::RunService("gen_tarvo", {"--file=" + ExampleFolder() + "/tarvo.cmx",
                                             "--source=" + model, "--out=" + out});
  EXPECT_NE(s.code, 0) << s.Text();
  const std::vector<std::string> errors = s.Errors();
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& e) {
    return e.find("[MDC#") != std::string::npos;
  })) << s.Text();
  EXPECT_EQ(ReadFile(Output("heating_controller.xif")), earlier);
  EXPECT_FALSE(fs::exists(Output("heating_controller.xfb")));
}

} // namespace
