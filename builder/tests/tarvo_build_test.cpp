// The Tarvo pipeline's own steps: the transceiver it builds for, the stack configuration it
// derives where none was given, and its checks of the variables, addresses and buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/codegen/code_generator.h"
#include "builder/model/kxt.h"
#include "builder/pipeline/builder.h"
#include "builder/project/preferences.h"
#include "builder/project/targets.h"
#include "builder/service/build_configuration.h"
#include "builder/tests/test_support.h"

namespace {

using builder_test::RecordingConsole;
using T = TarvoStackSettings;

/// Statistics of a model, as far as the Tarvo pipeline reads them.
struct Model {
  // Everything defaults to zero, so a test names only the counts that matter to it, and an empty
  // initializer stands for a model with no variables, tags or user types.
  int nvCount = 0, inputNvs = 0, outputNvs = 0, polledInputNvs = 0;
  int bindableMts = 0, nonBindableMts = 0;
  bool userTypes = false;
};

// The builders made here work on the fixture's own preferences. A test writes the given settings
// through Stack(), runs one step of the builder, and reads the derived settings back through
// Stack().
class Tarvo : public ::testing::Test {
protected:
  // Drops whatever was recorded while the members were set up, so that a test compares only the
  // lines of its own steps.
  Tarvo() { console.Take(); }
  CBuilder MakeBuilder() {
    // The builder receives pointers to the fixture's members and must not outlive the fixture.
    return CBuilder(&console, &preferences, &generators, nullptr, nullptr, kTarvoBuild);
  }
  CKxt Kxt(const Model& m) {
    CKxt kxt(&console);
    KxtStatistics& s = *kxt.GetStatistics();
    s.nvCount = m.nvCount;
    s.inputNvs = m.inputNvs;
    s.outputNvs = m.outputNvs;
    s.polledInputNvs = m.polledInputNvs;
    s.bindableMts = m.bindableMts;
    s.nonBindableMts = m.nonBindableMts;
    // The total is computed from the two kinds of tags, so a test cannot set up statistics that
    // contradict each other.
    s.mtCount = m.bindableMts + m.nonBindableMts;
    s.hasUserTypes = m.userTypes ? 1 : 0;
    return kxt;
  }
  TarvoStackConfig& Stack() { return preferences.GetTarvoConfig(); }

  RecordingConsole console;
  CPreferences preferences;
  CCodeGenerators generators;
};

// 0 means that the transceiver is refused. An empty text and "default" follow bit 0x40: 7900 with
// it, 7708 without. Numbered names match in any case, with a blank or a hyphen, but a trailing
// blank spoils the match. "TP/FT-10" is the exception that must be written in capitals. Other bits
// do not matter, as 0x41 shows.
TEST(TarvoTransceiver, IsNamedByItsNumberAndThe7900OnlyWhereOffered) {
  const struct {
    const char* text;
    unsigned capabilities;
    int transceiver;
  } cases[] = {{"", 0x40, 7900},
               {"", 0, 7708},
               {"default", 0x40, 7900},
               {"DEFAULT", 0, 7708},
               {"TP/FT-10", 0x40, 7900},
               {"tp/ft-10", 0x40, 0},
               {"7708", 0, 7708},
               {"Tarvo 7708", 0x40, 7708},
               {"TARVO-7708", 0, 7708},
               {"7900", 0x40, 7900},
               {"7900", 0, 0},
               {"TaRvO 7900", 0, 0},
               {"TaRvO 7900", 0x40, 7900},
               {"tarvo-7900", 0x41, 7900},
               {"TARVO 7708 ", 0x40, 0},
               {"1234", 0x40, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(CBuilder::TarvoTransceiver(c.text, c.capabilities), c.transceiver)
        << "'" << c.text << "' " << c.capabilities;
}

TEST_F(Tarvo, ATransceiverItCannotBuildForEndsTheBuildBeforeTheCompile) {
  preferences.SetTransceiver("TARVO 7900");
  CBuilder builder = MakeBuilder();
  EXPECT_EQ(builder.BuildTarvo(), 100);
  EXPECT_EQ(console.TakeProblems(),
            std::vector<std::string>{
                "Error: The TARVO 7900 transceiver is not a supported TARVO transceiver [WZF#15]"});
  // The refused transceiver must not reach the configuration, which still holds the value of a
  // newly constructed one.
  EXPECT_EQ(Stack().transceiver, TarvoStackConfig().transceiver);
}

// A message tag of either kind or a user type raises the buffer sizes from 66 to 255. On the 7708
// the counts then fall from 11, 3 and 3 to 2, 1 and 1, since (2 + 1 + 1) * 255 = 1020 bytes fit
// into its 1123, while 17 * 255 = 4335 would not. The 7900 has room for the larger counts and
// keeps them.
TEST_F(Tarvo, DerivesTheBuffersByTransceiverAndModelSize) {
  const struct {
    int transceiver;
    Model model;
    int ai, ao, aop, ll, nis, nos, ni, no, nop;
  } cases[] = {
      {7708, {}, 5, 5, 1, 2, 66, 66, 11, 3, 3},
      {7708, {.bindableMts = 1}, 5, 5, 1, 2, 255, 255, 2, 1, 1},
      {7708, {.userTypes = true}, 5, 5, 1, 2, 255, 255, 2, 1, 1},
      {7900, {}, 5, 5, 1, 2, 66, 66, 11, 3, 3},
      {7900, {.nonBindableMts = 2}, 5, 5, 1, 2, 255, 255, 11, 3, 3},
  };
  for (const auto& c : cases) {
    // Each pass starts from a new configuration, because the step writes its results into the
    // shared preferences.
    Stack() = TarvoStackConfig();
    Stack().transceiver = c.transceiver;
    CKxt kxt = Kxt(c.model);
    MakeBuilder().ApplyDefaultSystemConfiguration(kxt);
    const TarvoStackConfig& s = Stack();
    EXPECT_EQ((std::vector<int>{s.ai, s.ao, s.aop, s.ll, s.nis, s.nos, s.ni, s.no, s.nop}),
              (std::vector<int>{c.ai, c.ao, c.aop, c.ll, c.nis, c.nos, c.ni, c.no, c.nop}))
        << c.transceiver;
  }
}

// The expected aliases are a third of the static variables plus half of the dynamic ones: 3000 / 3
// + 600 / 2 = 1300. Transmit transactions are the addresses plus the non-bindable tags, 787 + 5 =
// 792, held to 2500 in the last row. Giving 900 aliases instead of 1300 also lowers the addresses,
// to 743.
TEST_F(Tarvo, DerivesTheTablesFromTheModelAndKeepsWhatWasGiven) {
  constexpr Model kMedium = {.nvCount = 30,
                             .inputNvs = 18,
                             .outputNvs = 12,
                             .polledInputNvs = 2,
                             .bindableMts = 3,
                             .nonBindableMts = 2};
  constexpr Model kLarge = {.nvCount = 3000,
                            .inputNvs = 1500,
                            .outputNvs = 1500,
                            .polledInputNvs = 100,
                            .bindableMts = 10,
                            .nonBindableMts = 5};
  constexpr Model kFull = {.nvCount = 4096, .inputNvs = 4096, .bindableMts = 4000};
  const struct {
    Model model;
    int dynamicNvs;
    unsigned given;
    int aliases; // the given value where its bit is set
    int addresses, receive, transmit;
  } cases[] = {
      // clang-format off
      {{},      0,    0,           0,    15,   20,  15},
      {kMedium, 10,   0,           15,   15,   20,  17},
      {kLarge,  600,  0,           1300, 787,  70,  792},
      {kLarge,  600,  T::kAliases, 900,  743,  70,  748},
      {kFull,   4096, 0,           3413, 4096, 200, 2500},
      // clang-format on
  };

  for (const auto& c : cases) {
    Stack() = TarvoStackConfig();
    Stack().dynamicNvs = c.dynamicNvs;
    // The flags mark which settings were given. A setting without its flag is derived again,
    // whatever it holds.
    Stack().flags = c.given;
    if (c.given & T::kAliases)
      Stack().aliases = c.aliases;
    // The domains flag is not set in any row, so this 1 has to be replaced by the derived 2.
    Stack().domains = 1;
    CKxt kxt = Kxt(c.model);
    MakeBuilder().ApplyDefaultSystemConfiguration(kxt);
    EXPECT_EQ(Stack().aliases, c.aliases) << c.model.nvCount;
    EXPECT_EQ(Stack().addresses, c.addresses) << c.model.nvCount;
    EXPECT_EQ(Stack().domains, 2) << c.model.nvCount;
    EXPECT_EQ(Stack().receiveTransactions, c.receive) << c.model.nvCount;
    EXPECT_EQ(Stack().transmitTransactions, c.transmit) << c.model.nvCount;
    // If the step set flags for what it derived, a later run with another model would take those
    // values as given and keep them.
    EXPECT_EQ(Stack().flags, c.given) << "the derived values stay derived";
  }
}

TEST_F(Tarvo, TracesTheConfigurationItDerived) {
  Stack().transceiver = 7708;
  // Two settings are marked as given, so the trace shows ni.15 where 11 would be derived and 1
  // domain where 2 would be. The other numbers are derived for an empty model.
  Stack().flags = T::kNi | T::kDomains;
  Stack().ni = 15;
  Stack().domains = 1;
  CKxt kxt = Kxt({});
  MakeBuilder().ApplyDefaultSystemConfiguration(kxt);
  EXPECT_EQ(builder_test::TakeTexts(),
            (std::vector<std::string>{
                "application buffer configuration: ai.5,ao.5,aop.1",
                "link layer buffer configuration: ll.2",
                "transceiver buffer configuration: nis.66,nos.66,ni.15,no.3,nop.3",
                "system configuration: 1 domains, 15 addresses, 0 aliases",
                "system configuration: 20 receive transactions, 15 transmit transactions"}));
}

// Static and dynamic variables together may reach 4096. Each bindable tag takes an address, and a
// model with variables needs one more: 14 tags fit into 15 addresses, 15 tags need 16. Without
// variables the extra one is not asked for, so 3 tags need just 3. Few addresses for many
// variables only bring a warning, and the check still succeeds.
TEST_F(Tarvo, ChecksTheVariablesAgainstTheLimitAndTheAddressTable) {
  const struct {
    int nvCount, dynamicNvs, addresses, bindable;
    bool result;
    std::vector<std::string> problems;
  } cases[] = {
      {0, 0, 15, 0, true, {}},
      {2, 0, 15, 14, true, {}},
      {4096, 0, 410, 0, true, {}},
      {4096,
       0,
       15,
       0,
       true,
       {"Warning: Only 15 addresses are available for 4096 network variables. For versatile use "
        "of your device, you should increase the number of addresses [WZF#4023]"}},
      {4096,
       1,
       500,
       0,
       false,
       {"Error: Too many network variables. The sum of static and dynamic variables cannot "
        "exceed 4096, but is 4097 [WZF#59]"}},
      {2,
       0,
       15,
       15,
       false,
       {"Error: Insufficient number of addresses. For this application, at least 16 addresses "
        "are required. You specified 15 [WZF#60]"}},
      // More bindable tags than addresses leave none, however far they exceed them.
      {2,
       0,
       15,
       20,
       false,
       {"Error: Insufficient number of addresses. For this application, at least 21 addresses "
        "are required. You specified 15 [WZF#60]"}},
      {0,
       0,
       1,
       3,
       false,
       {"Error: Insufficient number of addresses. For this application, at least 3 addresses "
        "are required. You specified 1 [WZF#60]"}},
  };
  for (const auto& c : cases) {
    // The configuration is not reset between passes, so both settings the rows vary are written
    // each time.
    Stack().dynamicNvs = c.dynamicNvs;
    Stack().addresses = c.addresses;
    CKxt kxt = Kxt({.nvCount = c.nvCount, .bindableMts = c.bindable});
    EXPECT_EQ(MakeBuilder().CheckTarvoNvsAndAddresses(kxt), c.result) << c.nvCount;
    EXPECT_EQ(console.TakeProblems(), c.problems) << c.nvCount << " " << c.bindable;
  }
}

// The space used is ni * nis + (no + nop) * nos, here 11 * 66 + 6 * 66 = 1122 bytes. With nis at
// 255 it is 2805 + 396 = 3201, which exceeds 1123 by 2078. Only a shortage fails the check. Spare
// space is reported by its amount: 18 bytes bring no line, 28 a message and 78 a warning.
TEST_F(Tarvo, ChecksTheBuffersAgainstTheTransceiversSpace) {
  const struct {
    int transceiver, bufferSpace, nis;
    bool result;
    std::vector<builder_test::Line> lines;
  } cases[] = {
      // The 7708's defaults for a small model leave one byte.
      {7708, 0, 66, true, {}},
      {7708, 1140, 66, true, {}},
      {7708,
       1150,
       66,
       true,
       {{128, "Your transceiver buffer configuration leaves 28 bytes unused [WZF#8005]"}}},
      {7708,
       1200,
       66,
       true,
       {{129, "Warning: Your transceiver buffer configuration leaves 78 bytes unused [WZF#4026]"}}},
      {7708,
       0,
       255,
       false,
       {{130, "Error: A total of 1123 bytes is available for transceiver buffers. Your selected "
              "configuration requires 2078 additional bytes. [WZF#62]"}}},
      {7900,
       0,
       66,
       true,
       {{129, "Warning: Your transceiver buffer configuration leaves 23454 bytes unused "
              "[WZF#4026]"}}},
  };
  for (const auto& c : cases) {
    Stack() = TarvoStackConfig();
    Stack().transceiver = c.transceiver;
    // 0 stands for the transceiver's own space, 1123 bytes on the 7708. Another value replaces it.
    Stack().bufferSpace = c.bufferSpace;
    Stack().nop = Stack().no = 3;
    Stack().nos = 66;
    Stack().ni = 11;
    Stack().nis = c.nis;
    EXPECT_EQ(MakeBuilder().CheckTarvoBufferSpace(), c.result) << c.bufferSpace;
    // The whole lines are compared, levels included, because TakeProblems would drop the plain
    // message of level 128.
    EXPECT_EQ(console.Take(), c.lines) << c.transceiver << " " << c.bufferSpace;
  }
}

} // namespace
