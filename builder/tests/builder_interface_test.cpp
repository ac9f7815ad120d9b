// The builder's service: sessions, every option of the three builds with its checks, help on
// the commands, Cancel and the compiler session's callback.
#include "builder/service/builder_interface.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "builder/codegen/generation_sources.h"
#include "builder/tests/test_support.h"
#include "platform/message_box.h"
#include "platform/tests/scratch_folder.h"

namespace {

using builder_test::TakeTexts;

// Holds one service that is built but not yet opened, so each test decides when its session
// starts. Taking the recorded lines in the constructor drops what an earlier test left behind. The
// constructor's arguments let a derived fixture run the same helpers on another build.
class Service : public ::testing::Test {
protected:
  explicit Service(const BuildConfiguration& build = kTarvoBuild, const char* module = "gen_tarvo")
      : service(build, module) {
    builder_test::TakeLines();
  }
  // Passes RecordLine as the message callback, which is how TakeTexts and TakeLines later see the
  // console's output. A failed assertion here returns from Open only; the calling test goes on.
  void Open() { ASSERT_EQ(service.Init("root", builder_test::RecordLine, nullptr), CMX_OK); }
  CPreferences& Preferences() { return service.GetPreferences(); }
  // Returns a reference to the live settings, so tests can assign to it to reset the stack between
  // cases.
  TarvoStackConfig& Stack() { return service.GetPreferences().GetTarvoConfig(); }
  /// The type of the current target, 0 when there is none.
  int CurrentType() {
    CTarget target;
    return service.GetTargets().GetCurrent(&target) ? target.GetId() : 0;
  }

  plat_test::ScratchFolder folder;
  CBuilderInterface service;
};

// A second Init is refused with CMX_LOCKED while the session is open, and Unlock ends it. The
// refusal for a non-null third argument must not leave the service locked, which the last Open
// proves.
TEST_F(Service, OpensOneSessionAtATime) {
  Open();
  EXPECT_EQ(service.Init("root", nullptr, nullptr), CMX_LOCKED);
  service.Unlock(true);
  EXPECT_EQ(service.Init("root", nullptr, "modcomp_tarvo"), CMX_UNAVAILABLE);
  EXPECT_FALSE(service.IsInUse());
  Open();
  EXPECT_TRUE(service.IsInUse());
}

TEST_F(Service, EveryInitSeedsTheSignatureGeneratorWithTheTime) {
  Open();
  for (int i = 0; i < 2; ++i) { // the second Init is refused, and seeds all the same
    // A known seed first: if Init did not seed, the next draw would follow from 1 and not from the
    // time.
    CSignatureSource::Library().Seed(1);
    const std::time_t before = std::time(nullptr);
    service.Init("root", nullptr, nullptr);
    const std::time_t after = std::time(nullptr);
    const unsigned drawn = CSignatureSource::Library().Next();
    // The clock may move to the next second during Init, so a draw is accepted if it matches the
    // time taken just before or just after the call.
    CSignatureSource early, late;
    early.Seed(static_cast<unsigned>(before));
    late.Seed(static_cast<unsigned>(after));
    EXPECT_TRUE(drawn == early.Next() || drawn == late.Next()) << i;
  }
}

// Splits the preferences into those a new session clears and those that outlive it. The program id
// shows both: its text stays, while the flag saying it was specified is reset.
TEST_F(Service, InitResetsOnlyTheProgramIdFlagTheDefinesAndTheIncludes) {
  Open();
  ASSERT_EQ(service.SetOptionString(2, "8F:FF:FF:05:00:0A:04:01"), CMX_OK);
  ASSERT_EQ(service.SetOptionString(3, "A"), CMX_OK);
  // Defines accumulate, joined with a semicolon: "A" and then "B" read back as "A;B".
  ASSERT_EQ(service.SetOptionString(3, "B"), CMX_OK);
  ASSERT_EQ(service.SetOptionString(4, "/inc"), CMX_OK);
  ASSERT_EQ(service.SetOptionString(1, "TARVO 7708"), CMX_OK);
  EXPECT_TRUE(Preferences().GetProgramIdSpecified());
  EXPECT_EQ(Preferences().GetDefines(), "A;B");
  // The session has to end first, since Init on an open one is refused.
  service.Unlock(true);
  Open();
  EXPECT_FALSE(Preferences().GetProgramIdSpecified());
  EXPECT_EQ(Preferences().GetDefines(), "");
  EXPECT_EQ(Preferences().GetIncludeSearchPath(), "");
  EXPECT_EQ(Preferences().GetProgramID(), "8F:FF:FF:05:00:0A:04:01");
  EXPECT_EQ(Preferences().GetTransceiver(), "TARVO 7708");
}

// The module name is compared without regard to case, so GEN_Tarvo still selects type 2. Under any
// other name, even one that only adds a suffix or belongs to another build, Init succeeds but
// leaves no current target, which reads as 0 here.
TEST(ServiceInit, SelectsTheBuildsTargetTypeOnlyUnderItsOwnName) {
  const struct {
    const BuildConfiguration& build;
    const char* module;
    int type;
  } cases[] = {{kTarvoBuild, "gen_tarvo", 2},   {kTarvoBuild, "GEN_Tarvo", 2},
               {kBrevikBuild, "gen_brevik", 1}, {kQuendelBuild, "gen_quendel", 3},
               {kTarvoBuild, "gen_brevik", 0},  {kTarvoBuild, "gen_tarvo_copy", 0}};
  for (const auto& c : cases) {
    CBuilderInterface service(c.build, c.module);
    ASSERT_EQ(service.Init("root", nullptr, nullptr), CMX_OK);
    CTarget target;
    const int type = service.GetTargets().GetCurrent(&target) ? target.GetId() : 0;
    EXPECT_EQ(type, c.type) << c.module;
  }
}

// The extension is cut from the first dot, so "libgen_brevik.so.4" loses ".so.4" as a whole and
// not just ".4". A name with nothing to strip comes back unchanged.
TEST(ServiceModuleName, IsTheFileNameWithoutFolderLibAndExtension) {
  EXPECT_EQ(CBuilderInterface::ModuleNameOf("/opt/x/lib/libgen_tarvo.so"), "gen_tarvo");
  EXPECT_EQ(CBuilderInterface::ModuleNameOf("libgen_brevik.so.4"), "gen_brevik");
  EXPECT_EQ(CBuilderInterface::ModuleNameOf("gen_quendel"), "gen_quendel");
}

TEST_F(Service, StoresEachFlag) {
  Open();
  const struct {
    int id;
    std::function<bool(const CPreferences&)> get;
  } flags[] = {
      {7, &CPreferences::GetUseVerboseComments},
      {13, &CPreferences::GetWantExplicitAddressing},
      {16, &CPreferences::GetAttenuation},
      {18, &CPreferences::GetIncludeExtApi},
      {19, &CPreferences::GetIncludeUpdateApi},
      {23, &CPreferences::GetWantApplicationMessages},
      {24, &CPreferences::GetUsOp},
      {25, &CPreferences::GetIncludeApx},
  };
  // Each flag is set and then cleared, so a setter that ignores its value, or one that writes a
  // different flag, fails on one of the two checks.
  for (const auto& f : flags) {
    ASSERT_EQ(service.SetOptionFlag(f.id, true), CMX_OK) << f.id;
    EXPECT_TRUE(f.get(Preferences())) << f.id;
    ASSERT_EQ(service.SetOptionFlag(f.id, false), CMX_OK) << f.id;
    EXPECT_FALSE(f.get(Preferences())) << f.id;
  }
  // Some of these ids are valid for another setter: 8 and 26 take a number and 42 takes a string.
  // The flag setter must refuse them all the same.
  for (int id : {-1, 0, 8, 114, 26, 42})
    EXPECT_EQ(service.SetOptionFlag(id, true), CMX_INVALID_COMMAND) << id;
  // Checked before option 14 is used, so the warning expected below can only come from that call.
  // The option is still accepted.
  EXPECT_EQ(TakeTexts(), std::vector<std::string>{});
  EXPECT_EQ(service.SetOptionFlag(14, true), CMX_OK);
  EXPECT_EQ(TakeTexts(),
            std::vector<std::string>{"Warning: The --extapi command is deprecated, use "
                                     "--queryapi and/or --updateapi instead [WZF#4018]"});
}

/// A value each string option takes.
std::string GoodText(int id, const plat_test::ScratchFolder& folder) {
  // Options that check their text get a fitting value, such as a folder that can be created for 11
  // or an aspect with its size for 28. The rest accept "1", and an id the build lacks is refused
  // whatever the text.
  switch (id) {
  case 11:
    return folder.Path("out");
  case 15:
    return "alt";
  case 22:
    return "tarvo";
  case 28:
    return "ai.4";
  case 31:
    return "5";
  case 32:
    return "flash";
  default:
    return "1";
  }
}

// Tries each id on both setters in each build, so an option that appears in the wrong build or
// under the wrong setter is caught as well as a missing one. Adding an option means extending
// these lists.
TEST(ServiceOptions, EachBuildTakesTheStringAndNumberOptionsOfItsSetters) {
  plat_test::ScratchFolder folder;
  const std::vector<int> brevikStrings = {0,  1,  2,  3,  4,  5,  6,  9, 10,
                                          11, 15, 17, 22, 39, 40, 41, 42};
  const std::vector<int> quendelStrings = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 15, 17, 22};
  // The Tarvo build takes what Brevik takes plus four more; Quendel lacks 39 to 42 and those four.
  std::vector<int> tarvoStrings = brevikStrings;
  tarvoStrings.insert(tarvoStrings.end(), {28, 31, 32, 33});
  const std::vector<int> serverNumbers = {8, 12, 20, 21};
  const std::vector<int> tarvoNumbers = {8, 12, 20, 21, 26, 27, 29, 30, 34, 35, 36, 37, 38};
  const struct {
    const BuildConfiguration& build;
    const char* module;
    const std::vector<int>& strings;
    const std::vector<int>& numbers;
  } builds[] = {{kTarvoBuild, "gen_tarvo", tarvoStrings, tarvoNumbers},
                {kBrevikBuild, "gen_brevik", brevikStrings, serverNumbers},
                {kQuendelBuild, "gen_quendel", quendelStrings, serverNumbers}};
  auto has = [](const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  for (const auto& b : builds) {
    CBuilderInterface service(b.build, b.module);
    ASSERT_EQ(service.Init("root", nullptr, nullptr), CMX_OK);
    // The range runs one past each end of the ids in the lists, so -1 and 43 must be refused by
    // both setters.
    for (int id = -1; id <= 43; ++id) {
      EXPECT_EQ(service.SetOptionString(id, GoodText(id, folder)),
                has(b.strings, id) ? CMX_OK : CMX_INVALID_COMMAND)
          << b.module << " string " << id;
      // 20 lies within the range of the other number options, but 29 allows only 1 and 2, and 36
      // starts at 128. Without their own values these two would fail with CMX_INVALID_VALUE in the
      // Tarvo build.
      EXPECT_EQ(service.SetOptionNumber(id, id == 29   ? 2
                                            : id == 36 ? 200
                                                       : 20),
                has(b.numbers, id) ? CMX_OK : CMX_INVALID_COMMAND)
          << b.module << " number " << id;
    }
  }
}

// The stored form is not always the given text: "x" for option 41 reads back as 5, "master/slave"
// for 17 as 1, and "alt" for 15 turns the standard clock factor off. Numbers and booleans go
// through to_string so that one table can hold them all.
TEST_F(Service, StoresTheStringOptions) {
  Open();
  const struct {
    int id;
    const char* text;
    std::function<std::string(CPreferences&)> get;
    const char* stored;
  } cases[] = {
      {0, "BK_PL3", &CPreferences::GetMicroServer, "BK_PL3"},
      {1, "TARVO-7708", &CPreferences::GetTransceiver, "TARVO-7708"},
      {2, "8F:FF:FF:05:00:0A:04:01", &CPreferences::GetProgramID, "8F:FF:FF:05:00:0A:04:01"},
      {5, "ANSI C", &CPreferences::GetTargetLanguage, "ANSI C"},
      {6, "10", &CPreferences::GetClock, "10"},
      {9, "/models/dev.kx", &CPreferences::GetModelFile, "/models/dev.kx"},
      {10, "dev", &CPreferences::GetBaseName, "dev"},
      {40, "1", &CPreferences::GetClockMultiplier, "1"},
      {39, "7800", [](CPreferences& p) { return std::to_string(p.GetFamily()); }, "7800"},
      {41, "x", [](CPreferences& p) { return std::to_string(p.GetClockingScheme()); }, "5"},
      {42, "2", [](CPreferences& p) { return std::to_string(p.GetCapacityModel()); }, "2"},
      {15, "alt", [](CPreferences& p) { return std::to_string(p.IsStandardClockFactor()); }, "0"},
      {17, "master/slave", [](CPreferences& p) { return std::to_string(p.GetMac()); }, "1"},
      {33, "/var/nvd", [](CPreferences& p) { return p.GetTarvoConfig().nvdRoot; }, "/var/nvd"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(service.SetOptionString(c.id, c.text), CMX_OK) << c.id;
    EXPECT_EQ(c.get(Preferences()), c.stored) << c.id;
  }
  // Option 2 in the table above raised this flag along with storing the id.
  EXPECT_TRUE(Preferences().GetProgramIdSpecified());
  EXPECT_EQ(service.SetOptionString(15, "fast"), CMX_INVALID_VALUE);
  EXPECT_FALSE(Preferences().IsStandardClockFactor()) << "a refused factor keeps the old one";
}

// Slash, backslash and colon are refused alike, whatever the platform, and the name set before
// stays in place.
TEST_F(Service, RefusesABaseNameWithAPathSeparator) {
  Open();
  ASSERT_EQ(service.SetOptionString(10, "dev"), CMX_OK);
  for (const char* name : {"a/b", "a\\b", "c:dev"})
    EXPECT_EQ(service.SetOptionString(10, name), CMX_INVALID_VALUE) << name;
  EXPECT_EQ(Preferences().GetBaseName(), "dev");
}

TEST_F(Service, CreatesAMissingOutputFolderWithItsParents) {
  Open();
  // Neither "one" nor "two" exists yet, so the option must create both levels.
  const std::string deep = folder.Path("one/two");
  ASSERT_EQ(service.SetOptionString(11, deep), CMX_OK);
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_EQ(Preferences().GetOutputFolder(), deep);
  EXPECT_EQ(service.SetOptionString(11, deep), CMX_OK) << "an existing folder is present";

  // A regular file stands where a parent folder would be needed, so creation fails. The result is
  // CMX_INVALID_COMMAND, not CMX_INVALID_VALUE, and the previous output folder is kept.
  const std::string file = folder.Write("file", "x");
  EXPECT_EQ(service.SetOptionString(11, file + "/below"), CMX_INVALID_COMMAND);
  EXPECT_EQ(Preferences().GetOutputFolder(), deep);
}

TEST_F(Service, NumberOptionsStoreOnlyValuesInTheirRange) {
  Open();
  using S = TarvoStackSettings;
  // One row per ranged option: both limits are inclusive, field is where the value lands, and
  // given is the flag bit that records that the option was set, or 0 for options without one. For
  // option 26, 0 and 4097 are refused while 1 and 4096 are stored.
  const struct {
    int id;
    unsigned low, high;
    int S::*field;
    unsigned given;
  } cases[] = {
      {26, 1, 4096, &S::addresses, S::kAddresses},
      {27, 0, 8192, &S::aliases, S::kAliases},
      {29, 1, 2, &S::domains, S::kDomains},
      {30, 0, 4096, &S::dynamicNvs, 0},
      {34, 1, 200, &S::receiveTransactions, S::kReceiveTransactions},
      {35, 1, 2500, &S::transmitTransactions, S::kTransmitTransactions},
      {36, 128, 24576, &S::transmitTtl, 0},
      {37, 0, 128, &S::averageDynamicSdSize, 0},
  };
  for (const auto& c : cases) {
    // Cleared for each row, so the comparison at the end of the loop sees only the bit this option
    // sets.
    Stack().flags = 0;
    const int before = Stack().*c.field;
    // With a lower limit of 0 the unsigned subtraction would wrap round to what the cast turns
    // into -1, and -1 is tested for each row below anyway.
    if (c.low > 0) {
      EXPECT_EQ(service.SetOptionNumber(c.id, static_cast<int>(c.low - 1)), CMX_INVALID_VALUE);
    }
    EXPECT_EQ(service.SetOptionNumber(c.id, static_cast<int>(c.high + 1)), CMX_INVALID_VALUE);
    EXPECT_EQ(service.SetOptionNumber(c.id, -1), CMX_INVALID_VALUE) << c.id;
    // Up to here each call was refused, so neither the field nor the flags may have changed.
    EXPECT_EQ(Stack().*c.field, before) << c.id;
    EXPECT_EQ(Stack().flags, 0u) << c.id;
    ASSERT_EQ(service.SetOptionNumber(c.id, static_cast<int>(c.low)), CMX_OK) << c.id;
    EXPECT_EQ(Stack().*c.field, static_cast<int>(c.low)) << c.id;
    ASSERT_EQ(service.SetOptionNumber(c.id, static_cast<int>(c.high)), CMX_OK) << c.id;
    EXPECT_EQ(Stack().*c.field, static_cast<int>(c.high)) << c.id;
    EXPECT_EQ(Stack().flags, c.given) << c.id;
  }
  // These options are checked through getters and have no flag to compare. 0 is refused for each;
  // the upper limit is 65535 for 20 and 21 but 65536 for 38.
  const struct {
    int id;
    std::function<int()> get;
    int high;
  } plain[] = {{20, [&] { return Preferences().GetFawOverrideSize(); }, 65535},
               {21, [&] { return Preferences().GetFawOverrideStart(); }, 65535},
               {38, [&] { return Stack().bufferSpace; }, 65536}};
  for (const auto& p : plain) {
    EXPECT_EQ(service.SetOptionNumber(p.id, 0), CMX_INVALID_VALUE) << p.id;
    EXPECT_EQ(service.SetOptionNumber(p.id, p.high + 1), CMX_INVALID_VALUE) << p.id;
    ASSERT_EQ(service.SetOptionNumber(p.id, p.high), CMX_OK) << p.id;
    EXPECT_EQ(p.get(), p.high) << p.id;
  }
}

TEST_F(Service, ServicePinDelayZeroAndThirtyOneKeepTenSeconds) {
  Open();
  // The rows share one session and their order matters. 0 is accepted but leaves the held
  // notification off, 1 to 30 store the delay and turn it on, and 31 turns it on while the delay
  // goes back to 10. 32 is refused, so its row expects what 31 left: 10 and true.
  const struct {
    int value, result, delay;
    bool held;
  } cases[] = {{0, CMX_OK, 10, false},
               {1, CMX_OK, 1, true},
               {30, CMX_OK, 30, true},
               {31, CMX_OK, 10, true},
               {32, CMX_INVALID_VALUE, 10, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(service.SetOptionNumber(12, c.value), c.result) << c.value;
    EXPECT_EQ(Preferences().GetServicePinNotificationDelay(), c.delay) << c.value;
    EXPECT_EQ(Preferences().GetServicePinHeldNotification(), c.held) << c.value;
  }
}

TEST_F(Service, VerbositySetsTheConsolesGates) {
  Open();
  // 7 is stored as the preference, but the console does not know that level and keeps its gates.
  // The last row therefore shows the state set by the row for 1, and moving it would change what
  // it must expect.
  const struct {
    int value;
    bool verbose, trace;
  } cases[] = {{2, true, true}, {0, false, false}, {1, true, false}, {7, true, false}};
  for (const auto& c : cases) {
    ASSERT_EQ(service.SetOptionNumber(8, c.value), CMX_OK);
    EXPECT_EQ(Preferences().GetVerbosity(), c.value);
    EXPECT_EQ(service.GetConsole().IsVerbose(), c.verbose) << c.value;
    EXPECT_EQ(service.GetConsole().IsTracing(), c.trace) << c.value;
  }
}

TEST_F(Service, TakesBufferAspectsByAnyOfTheirNames) {
  Open();
  using S = TarvoStackSettings;
  // A text is a list of aspect and size pairs applied from left to right, with '.' or ':' before
  // the size. What came before an error stays: "ao.3;zz.1" is refused, yet ao is 3 and its flag is
  // set. In "ai.7,,ao.9" the empty piece ends the work, so ao gets no flag. A size of 0 is valid
  // and still sets the flag, which tells it from an aspect that was not given.
  const struct {
    const char* text;
    int result;
    int S::*field; // the value the text leaves there (null: none to check)
    int value;
    unsigned flags;
  } cases[] = {
      {"ni.127", CMX_OK, &S::ni, 127, S::kNi},
      {"ni.128", CMX_INVALID_COMMAND, nullptr, 0, 0},
      {"nis:66,ai.4", CMX_OK, &S::ai, 4, S::kNis | S::kAi},
      {"APPLICATION-INPUT.100", CMX_OK, &S::ai, 100, S::kAi},
      {"aop.0", CMX_OK, &S::aop, 0, S::kAop},
      {"netprio.0", CMX_OK, &S::nop, 0, S::kNop},
      {"nos.21", CMX_OK, &S::nos, 21, S::kNos},
      {"nos.23", CMX_INVALID_COMMAND, nullptr, 0, 0},
      {"link.101", CMX_INVALID_COMMAND, nullptr, 0, 0},
      {"ao.3;zz.1", CMX_INVALID_COMMAND, &S::ao, 3, S::kAo},
      {"ai.7,,ao.9", CMX_INVALID_COMMAND, &S::ai, 7, S::kAi},
      {"ni", CMX_INVALID_COMMAND, nullptr, 0, 0},
      {"ni.", CMX_INVALID_COMMAND, nullptr, 0, 0},
      {"ni.5.6", CMX_INVALID_COMMAND, nullptr, 0, 0},
      {"ai.x", CMX_INVALID_COMMAND, nullptr, 0, 0},
  };
  for (const auto& c : cases) {
    // A fresh configuration for each row keeps flags set by earlier texts out of the comparison.
    Stack() = TarvoStackConfig();
    EXPECT_EQ(service.SetOptionString(28, c.text), c.result) << c.text;
    if (c.field) {
      EXPECT_EQ(Stack().*c.field, c.value) << c.text;
    }
    EXPECT_EQ(Stack().flags, c.flags) << c.text;
  }
  // The table has room for one field per text and checked ai for this one, so the first aspect of
  // the list is checked here.
  Stack() = TarvoStackConfig();
  ASSERT_EQ(service.SetOptionString(28, "nis:66,ai.4"), CMX_OK);
  EXPECT_EQ(Stack().nis, 66);
}

TEST_F(Service, NonVolatileDataOptionsTakeTheirWordsOnly) {
  Open();
  // The rows build on each other: a refused text expects the value of the last accepted one.
  // Option 31 takes certain words, not a range, since 3 is refused although 2 and 10 pass. For
  // option 32 the digits run opposite to the stored model: "0" stores 2 and "2" stores 0. Its
  // names are matched without regard to case.
  const struct {
    int id;
    const char* text;
    int result;
    int TarvoStackSettings::*field;
    int value;
  } cases[] = {
      {31, "10", CMX_OK, &TarvoStackSettings::nvdFlushTimeout, 10},
      {31, "2", CMX_OK, &TarvoStackSettings::nvdFlushTimeout, 2},
      {31, "0", CMX_INVALID_VALUE, &TarvoStackSettings::nvdFlushTimeout, 2},
      {31, "3", CMX_INVALID_VALUE, &TarvoStackSettings::nvdFlushTimeout, 2},
      {31, "40", CMX_INVALID_VALUE, &TarvoStackSettings::nvdFlushTimeout, 2},
      {32, "0", CMX_OK, &TarvoStackSettings::nvdModel, 2},
      {32, "2", CMX_OK, &TarvoStackSettings::nvdModel, 0},
      {32, "Flash-Direct", CMX_OK, &TarvoStackSettings::nvdModel, 1},
      {32, "USER-DEFINED", CMX_OK, &TarvoStackSettings::nvdModel, 2},
      {32, "flash-file-system", CMX_OK, &TarvoStackSettings::nvdModel, 0},
      {32, "disk", CMX_INVALID_VALUE, &TarvoStackSettings::nvdModel, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(service.SetOptionString(c.id, c.text), c.result) << c.text;
    EXPECT_EQ(Stack().*c.field, c.value) << c.text;
  }
}

TEST_F(Service, SelectsTheFrameworkByTypeOrName) {
  Open();
  ASSERT_EQ(CurrentType(), 2);
  EXPECT_EQ(service.SetOptionString(22, ""), CMX_OK);
  EXPECT_EQ(CurrentType(), 2);
  // The leading number selects the type and the rest of the text does no harm; the preference then
  // holds the framework's own name.
  EXPECT_EQ(service.SetOptionString(22, "1 (Brevik)"), CMX_OK);
  EXPECT_EQ(CurrentType(), 1);
  EXPECT_EQ(Preferences().GetTarget(), "Brevik");
  EXPECT_EQ(service.SetOptionString(22, "TARVO"), CMX_OK);
  EXPECT_EQ(CurrentType(), 2);
  EXPECT_EQ(Preferences().GetTarget(), "Tarvo");
  // A type that is not installed is refused, and the selection is left on it.
  EXPECT_EQ(service.SetOptionString(22, "7"), CMX_INVALID_COMMAND);
  // After the refusal there is no current target, while the preference still names the last
  // accepted framework. Code that reads one of them cannot infer the other.
  EXPECT_EQ(CurrentType(), 0);
  EXPECT_EQ(service.SetOptionString(22, "quendel"), CMX_INVALID_COMMAND);
  EXPECT_EQ(Preferences().GetTarget(), "Tarvo");
}

// The session is checked first: before Init and after Unlock even a valid request gives
// CMX_SEQUENCE. Within a session a null result pointer gives CMX_UNSPECIFIED and an id without a
// command gives CMX_INVALID_COMMAND.
TEST_F(Service, DescribesItsCommandsOnlyInASession) {
  const CmxCommandInfo* info = nullptr;
  EXPECT_EQ(service.GetCommand(2, &info), CMX_SEQUENCE);
  Open();
  EXPECT_EQ(service.GetCommand(2, nullptr), CMX_UNSPECIFIED);
  EXPECT_EQ(service.GetCommand(0, &info), CMX_INVALID_COMMAND) << "gen_tarvo has no server";
  EXPECT_EQ(service.GetCommand(-1, &info), CMX_INVALID_COMMAND);
  ASSERT_EQ(service.GetCommand(2, &info), CMX_OK);
  EXPECT_STREQ(info->longName, "pid");
  service.Unlock(true);
  EXPECT_EQ(service.GetCommand(2, &info), CMX_SEQUENCE);
}

TEST_F(Service, GivesHelpTextsAsCopiesThatItFreesAgain) {
  Open();
  // Command 0 with negative text ids gives the description lines, counting down from -1 until
  // CMX_UNAVAILABLE, here at -3. Otherwise the text id must belong to the command: 2 goes with 8,
  // and asking for 9 gives CMX_UNSPECIFIED.
  const struct {
    int id, textId;
    int result;
    const char* text;
  } cases[] = {
      {2, 8, CMX_OK, " <value> \tUse this program Id (colon-separated format)"},
      {5, 11, CMX_OK, " <lang> \\Use this code generator (host language)"},
      {6, 149, CMX_OK, " <clock> \tSet the Tarvo transceiver clock rate (in MHz)"},
      {0, -1, CMX_OK, "\n\t\tThe following buffer aspects are supported with the"},
      {0, -2, CMX_OK, "\t\t--buffer command: ai, ao, aop, ll, nis, nos, ni, no, nop."},
      {0, -3, CMX_UNAVAILABLE, nullptr},
      {2, 9, CMX_UNSPECIFIED, nullptr},
      {13, 88, CMX_INVALID_COMMAND, nullptr},
      {0, 6, CMX_INVALID_COMMAND, nullptr},
  };
  for (const auto& c : cases) {
    // Reset for each row, so a pointer that is set afterwards was handed out by this very call.
    char* text = nullptr;
    EXPECT_EQ(service.GetHelpText(c.id, c.textId, &text), c.result) << c.id << "/" << c.textId;
    if (c.text) {
      ASSERT_NE(text, nullptr);
      EXPECT_STREQ(text, c.text);
    }
    // A text handed out belongs to the caller until it goes back through FreeText with the same
    // two ids.
    if (text)
      service.FreeText(c.id, c.textId, text);
  }
  EXPECT_EQ(service.GetHelpText(2, 8, nullptr), CMX_UNSPECIFIED);
}

// Runs the same fixture on the Brevik build, whose commands and help texts differ from those of
// Tarvo.
class BrevikService : public Service {
protected:
  BrevikService() : Service(kBrevikBuild, "gen_brevik") {}
};

TEST_F(BrevikService, HasTheServerCommandsAndNoDescriptionLines) {
  Open();
  char* text = nullptr;
  EXPECT_EQ(service.GetHelpText(0, -1, &text), CMX_UNAVAILABLE);
  // The clock command has the same id in both builds but another text: 12 here, 149 for Tarvo.
  ASSERT_EQ(service.GetHelpText(6, 12, &text), CMX_OK);
  EXPECT_STREQ(text, " <clock> \tSet the Micro Server clock rate (in MHz)");
  service.FreeText(6, 12, text);
  ASSERT_EQ(service.GetHelpText(0, 6, &text), CMX_OK);
  EXPECT_STREQ(text, " <server> \tUse this Brevik Micro Server");
  service.FreeText(0, 6, text);
  // The value is within the range Tarvo allows for this option, so the refusal is about the option
  // itself.
  EXPECT_EQ(service.SetOptionNumber(26, 20), CMX_INVALID_COMMAND);
}

TEST_F(Service, CancelOnlyShowsThatItIsNotSupported) {
  std::vector<std::string> boxes;
  // The hook refers to the local list and replaces the previous one, which therefore has to be put
  // back before the test ends.
  plat::MessageBoxHook previous =
      plat::SetMessageBoxHook([&](const std::string& text, const std::string&, unsigned style) {
        boxes.push_back(text);
        EXPECT_EQ(style, plat::MB_ICONWARNING);
        return plat::IDOK;
      });
  Open();
  service.Cancel(true);
  plat::SetMessageBoxHook(previous);
  EXPECT_EQ(boxes, std::vector<std::string>{
                       "CBuilderInterface::Cancel(): Cancellation is not supported."});
  // Cancel shows its box and nothing more; the session stays open.
  EXPECT_TRUE(service.IsInUse());
}

// The callback is called without an object, so it has to find the service with the open session by
// itself. Where there is none, it shows a message box and the piece is not printed.
TEST(ServiceCallback, PassesPiecesToTheServicesConsoleOrWarnsWithoutOne) {
  std::vector<std::string> boxes;
  plat::MessageBoxHook previous =
      plat::SetMessageBoxHook([&](const std::string& text, const std::string& caption, unsigned) {
        boxes.push_back(caption + ": " + text);
        return plat::IDOK;
      });
  CBuilderInterface::MessageCallback(CMX_MSG_COMPLETE, "lost");
  EXPECT_EQ(boxes, std::vector<std::string>{
                       "Builder: Public Message Handler: CMX Message callback activated out of "
                       "context"});
  {
    CBuilderInterface service(kTarvoBuild, "gen_tarvo");
    ASSERT_EQ(service.Init("root", builder_test::RecordLine, nullptr), CMX_OK);
    // Drops whatever Init wrote, so that only the line assembled from the pieces is compared.
    builder_test::TakeLines();
    // Pieces are joined until one carries CMX_MSG_COMPLETE. The kind comes with the first piece
    // only, so it must be remembered: the finished line has both bits, CMX_MSG_COMPLETE and
    // CMX_MSG_ERROR. The line feed of the last piece does not appear in it.
    CBuilderInterface::MessageCallback(CMX_MSG_ERROR, "Error:   ");
    CBuilderInterface::MessageCallback(0, "DEV.KX");
    CBuilderInterface::MessageCallback(0, "    3(  1):");
    CBuilderInterface::MessageCallback(0, " text [MDC#302]");
    CBuilderInterface::MessageCallback(CMX_MSG_COMPLETE, "\n");
    EXPECT_EQ(builder_test::TakeLines(),
              (std::vector<builder_test::Line>{{CMX_MSG_COMPLETE | CMX_MSG_ERROR,
                                                "Error:   DEV.KX    3(  1): text [MDC#302]"}}));
  }
  plat::SetMessageBoxHook(previous);
  // Still the one box from before the session, so neither the pieces nor the end of the service
  // raised another.
  EXPECT_EQ(boxes.size(), 1u);
}

} // namespace
