// The compiler's interface table for the example, read back by the builders' reader: every
// network variable, message tag, functional block and configuration property of the model with
// its values, the types they name and the statistics the builds check.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "builder/model/kxt.h"
#include "builder/tests/test_support.h"
#include "examples/tests/example_session.h"
#include "platform/tests/scratch_folder.h"

namespace {

using example_test::kProgramId;
using example_test::ModelPath;

/// The model's network variables in NV-index order (an array's elements each have their own).
struct Nv {
  const char* name;
  const char* type;
  bool output;
  int service; // 0 ackd, 1 unackd_rpt
  bool polled;
  bool configNv;
  const char* selfDoc; // the FB membership the compiler documents ('#' for a member of the
                       // profile's user-defined level), nullptr: not checked
};
const Nv kNvs[] = {
    {"nciSetpoints", "SCPT_setpoints", false, 0, false, true, nullptr},
    {"nviRequest", "SNVT_object_request", false, 0, false, false, "@0|1"},
    {"nvoStatus", "SNVT_object_status", true, 0, false, false, "@0|2"},
    {"nviTimeSet", "SNVT_date_time", false, 0, false, false, "@0|3"},
    {"nviFileReq", "SNVT_file_req", false, 0, false, false, "@0|5"},
    {"nvoFileStat", "SNVT_file_status", true, 0, false, false, "@0|6"},
    {"nviFilePos", "SNVT_file_position", false, 0, false, false, "@0|7"},
    {"nvoZoneTemp~1", "SNVT_temperature", true, 0, false, false, "@1|1"},
    {"nvoZoneTemp~2", "SNVT_temperature", true, 0, false, false, "@2|1"},
    {"nviZoneTemp", "SNVT_temperature", false, 0, false, false, "@3|1"},
    {"nviSetpoint", "SNVT_temperature", false, 0, false, false, "@3|3"},
    {"nviMode", "SNVT_hvac_mode", false, 0, false, false, "@3|4"},
    {"nviOccupancy", "SNVT_occupancy", false, 0, false, false, "@3|6"},
    {"nvoHeatDemand", "SNVT_percent", true, 1, false, false, "@3|2"},
    {"nvoEffSetpt", "SNVT_temperature", true, 0, false, false, "@3|5"},
    {"nviZoneBoost~1", "SNVT_switch_state", false, 0, false, false, ""},
    {"nviZoneBoost~2", "SNVT_switch_state", false, 0, false, false, ""},
    {"nviValvePos", "SNVT_percent", false, 0, false, false, "@4|1"},
    {"nvoValveFeedback", "SNVT_percent", true, 0, false, false, "@4|2"},
    {"nviPumpSpeed", "SNVT_level", false, 0, false, false, "@5#1"},
    {"nvoPumpState", "UNVT_pump_state", true, 0, false, false, "@5#2"},
    {"nvoFlowRate", "SNVT_flow_rate", true, 0, false, false, "@6|1"},
    {"nvoRunHours", "UNVT_run_hours", true, 0, true, false, "@6#1"},
    {"nvoFlowTotal", "UNVT_flow_total", true, 0, false, false, "@6#2"},
};

class ExampleInterfaceTable : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string stem = out.Path("heating_controller");
    const example_test::Session s =
        example_test::RunService("modcomp_tarvo", {std::string("--programid=") + kProgramId,
                                                   "--basename=" + stem, ModelPath()});
    ASSERT_EQ(s.code, 0) << s.Text();
    ASSERT_TRUE(kxt.Read((stem + ".kxt").c_str())) << testing::PrintToString(console.Take());
  }

  plat_test::ScratchFolder out;
  builder_test::RecordingConsole console;
  CKxt kxt{&console};
};

/// A text attribute without the quotes a file may write around it.
std::string Unquoted(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    return text.substr(1, text.size() - 2);
  return text;
}

TEST_F(ExampleInterfaceTable, HoldsEveryNetworkVariableWithItsAttributes) {
  EXPECT_EQ(kxt.GetVersion(), 2002);
  ASSERT_EQ(kxt.nvs.GetCount(), static_cast<int>(std::size(kNvs)));
  for (int i = 0; i < static_cast<int>(std::size(kNvs)); ++i) {
    const Nv& e = kNvs[i];
    CKxt::CNv* nv = kxt.FindNv(i);
    ASSERT_NE(nv, nullptr) << i;
    EXPECT_EQ(nv->name.Get(), e.name) << i;
    EXPECT_EQ(nv->typeName.Get(), e.type) << e.name;
    EXPECT_EQ(nv->output.Get(), e.output) << e.name;
    EXPECT_EQ(static_cast<int>(nv->service.Get()), e.service) << e.name;
    EXPECT_EQ(nv->polled.Get(), e.polled) << e.name;
    EXPECT_EQ(nv->configNv.Get(), e.configNv) << e.name;
    if (e.selfDoc) {
      EXPECT_EQ(nv->selfDoc.Get(true), e.selfDoc) << e.name;
    }
  }
  // The heat demand's initial value 0: the two bytes of a long.
  bool heatDemand = false;
  for (int i = 0; i < kxt.nvValues.GetCount(); ++i)
    if (kxt.nvValues.GetAt(i).index.Get() == 13) {
      heatDemand = true;
      EXPECT_EQ(builder_test::Lines(kxt.nvValues.GetAt(i).entries),
                (std::vector<std::string>{"0", "0"}));
    }
  EXPECT_TRUE(heatDemand);
}

TEST_F(ExampleInterfaceTable, HoldsTheTagsAndBlocks) {
  ASSERT_EQ(kxt.mts.GetCount(), 2);
  EXPECT_EQ(kxt.mts.GetAt(0).name.Get(), "alarmOut");
  EXPECT_FALSE(kxt.mts.GetAt(0).nonBindable.Get());
  EXPECT_EQ(kxt.mts.GetAt(1).name.Get(), "serviceRequest");
  EXPECT_EQ(kxt.mts.GetAt(1).index.Get(), 1) << "numbered after the bindable tag";
  EXPECT_TRUE(kxt.mts.GetAt(1).nonBindable.Get());

  const struct {
    const char* internal;
    const char* external;
    const char* profile;
  } blocks[] = {{"nodeObject", "NodeObject", "SFPT_node_object"},
                {"zoneSensor~0", "ZoneSensor~0", "SFPT_temperature_sensor"},
                {"zoneSensor~1", "ZoneSensor~1", "SFPT_temperature_sensor"},
                {"heatController", "HeatCtrl", "SFPT_controller"},
                {"mixingValve", "MixValve", "SFPT_actuator"},
                {"pump", "Pump", "UFPT_pump_controller"},
                {"pumpMeter", "PumpMeter", "UFPT_pump_sensor"}};
  ASSERT_EQ(kxt.fbs.GetCount(), static_cast<int>(std::size(blocks)));
  for (int i = 0; i < kxt.fbs.GetCount(); ++i) {
    const CKxt::FbRecord& fb = kxt.fbs.GetAt(i);
    EXPECT_EQ(fb.index.Get(), i);
    EXPECT_EQ(fb.internalName.Get(), blocks[i].internal);
    EXPECT_EQ(Unquoted(fb.externalName.Get()), blocks[i].external);
    EXPECT_EQ(fb.profileName.Get(), blocks[i].profile);
  }
}

TEST_F(ExampleInterfaceTable, HoldsOnePropertyPerListedFamilyRecord) {
  // Family records per family: every listing makes one, a plain listing on an array one per
  // element, a static one a single record for the whole array.
  const std::map<std::string, int> expected = {
      {"nciLocation", 1},    {"nciMinSendTime", 2},  {"nciMaxSendTime", 5},
      {"nciDevMajVer", 1},   {"nciDevMinVer", 1},    {"nciOffset", 1},
      {"nciSendOnDelta", 2}, {"nciPollInterval", 2}, {"nciControlMode", 1},
      {"nciGain", 1},        {"nciMaxRcvTime", 1},   {"nciOverrideBehaviour", 1},
      {"nciPumpCurve", 1},   {"nciDryRunDelay", 1},  {"nciRunHoursLimit", 1}};
  std::map<std::string, int> found;
  for (int i = 0; i < kxt.cps.GetCount(); ++i) {
    const CKxt::CCp& cp = kxt.cps.GetAt(i);
    const std::string name = cp.name.Get();
    const std::string family = name.substr(0, name.rfind('_'));
    EXPECT_EQ(name, family + "_" + std::to_string(cp.index.Get())) << name;
    ++found[family];
    EXPECT_EQ(cp.readOnly.Get(), family == "nciDevMajVer" || family == "nciDevMinVer") << name;
    if (family == "nciGain") {
      EXPECT_EQ(cp.typeName.Get(), "SCPT_gain");
      EXPECT_EQ(cp.arraySize.Get(), 2);
    }
  }
  EXPECT_EQ(found, expected);
  // The families' types and the variables' library types have their own type records.
  CKxt::TypeRecord type;
  for (const char* name : {"SNVT_temperature", "UNVT_pump_state", "SCPT_gain", "UCPT_pump_curve"})
    EXPECT_TRUE(kxt.FindType(name, type)) << name;
}

// The application code's poll and propagate reach the self-identification data: each NV's
// descriptor (its flags, then its type) follows the length, the NV count, the form bytes and the
// bindable tags, and flag 0x20 says the NV is polled.
TEST_F(ExampleInterfaceTable, MarksWhatTheApplicationCodePollsAndPropagates) {
  auto index = [](const char* name) {
    for (size_t i = 0; i < std::size(kNvs); ++i)
      if (std::string(kNvs[i].name) == name)
        return static_cast<int>(i);
    return -1;
  };
  auto flags = [this](int nv) { return kxt.siData.GetAt(6 + 2 * nv); };
  ASSERT_GT(kxt.siData.GetCount(), 6 + 2 * static_cast<int>(std::size(kNvs)));
  EXPECT_EQ(kxt.siData.GetAt(2), static_cast<int>(std::size(kNvs)));
  EXPECT_EQ(flags(index("nviZoneTemp")) & 0x20, 0x20) << "poll(nviZoneTemp) polls the input";
  EXPECT_EQ(flags(index("nviSetpoint")) & 0x20, 0);
  // A declared polled output that the code propagates is no longer polled.
  EXPECT_EQ(flags(index("nvoRunHours")) & 0x20, 0);
}

TEST_F(ExampleInterfaceTable, GivesTheStatisticsTheBuildsCheck) {
  const KxtStatistics& s = *kxt.GetStatistics();
  EXPECT_EQ(s.nvCount, 24);
  EXPECT_EQ(s.inputNvs, 13);
  EXPECT_EQ(s.outputNvs, 11);
  EXPECT_EQ(s.configNvs, 1);
  EXPECT_EQ(s.polledOutputNvs, 1);
  EXPECT_EQ(s.bindableMts, 1);
  EXPECT_EQ(s.nonBindableMts, 1);
  EXPECT_EQ(s.fbCount, 7);
  EXPECT_EQ(s.cpCount, 22);
  EXPECT_GT(kxt.siData.GetCount(), 0);
}

} // namespace
