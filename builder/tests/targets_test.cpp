// Installed targets from a machine hive: valid and refused keys, the defaults by Id, the type
// names and the selection; and the frameworks of this installation.
#include "builder/project/targets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/registry.h"
#include "platform/tests/scratch_folder.h"

namespace {

using plat::RegHive;
using plat::RegValue;

// Every test of this fixture works on a machine hive of its own, inside a scratch folder. The
// environment variable leads the registry functions there, so a test sees only the keys it added.
class Targets : public ::testing::Test {
protected:
  Targets() {
    const char* old = std::getenv("NEXORA_MACHINE_HIVE");
    // The text is copied before the variable is replaced, since setenv may invalidate the pointer
    // that getenv returned.
    saved = old ? old : "";
    setenv("NEXORA_MACHINE_HIVE", folder.Path("machine.reg").c_str(), 1);
  }
  // The variable must be put back because later tests in the same process, such as
  // InstalledTargets, read the hive it named before.
  ~Targets() override { setenv("NEXORA_MACHINE_HIVE", saved.c_str(), 1); }

  /// A framework key holding the five values a valid target needs besides its Id.
  static std::string Add(const std::string& subkey, uint32_t id, const std::string& name) {
    // The full key is returned so that a test can then delete or overwrite single values and make
    // the target invalid in just one respect.
    std::string key = std::string(CTargets::kTargetsKey) + "\\" + subkey;
    plat::RegSetDword(RegHive::LocalMachine, key, "Id", id);
    for (const char* value : {"Servers", "Templates", "TemplatesFilter", "Help"})
      plat::RegSetString(RegHive::LocalMachine, key, value, std::string(value) + " of " + name);
    plat::RegSetString(RegHive::LocalMachine, key, "Name", name);
    return key;
  }

  // Members are built before the constructor's body and destroyed after the destructor's, so the
  // folder exists for as long as the variable points into it.
  plat_test::ScratchFolder folder;
  std::string saved;
};

// Builder, compiler and NvMax are never written here, so what comes back is derived from the Id
// alone. Id 3 shares its compiler with Id 2 but has its own builder, and the unknown Id 7 gets
// null pointers and 0.
TEST_F(Targets, FillsAbsentValuesByTheTargetsId) {
  const struct {
    uint32_t id;
    const char* builder;
    unsigned nvMax;
    const char* compiler;
  } cases[] = {{1, "gen_brevik", 254, "modcomp_brevik"},
               {2, "gen_tarvo", 4096, "modcomp_tarvo"},
               {3, "gen_quendel", 4096, "modcomp_tarvo"},
               {7, nullptr, 0, nullptr}};
  for (const auto& c : cases) {
    // The subkey is the same on each pass, so the new Id replaces the one before it.
    std::string key = Add("T", c.id, "Some");
    CTarget t(RegHive::LocalMachine, key);
    EXPECT_EQ(t.GetId(), static_cast<int>(c.id));
    EXPECT_EQ(t.GetNvMax(), c.nvMax) << c.id;
    if (c.builder) {
      EXPECT_STREQ(t.GetBuilder(), c.builder);
      EXPECT_STREQ(t.GetCompiler(), c.compiler);
    } else {
      EXPECT_EQ(t.GetBuilder(), nullptr);
      EXPECT_EQ(t.GetCompiler(), nullptr);
    }
    EXPECT_EQ(t.GetProductRelease(), nullptr);
    EXPECT_EQ(t.GetCapabilities(), 0u);
  }
}

TEST_F(Targets, TakesAValueOnlyOfItsOwnType) {
  std::string key = Add("Tarvo", 2, "Tarvo");
  // The wrong type, an empty text and a text too long for its buffer read as absent.
  plat::RegSetString(RegHive::LocalMachine, key, "NvMax", "100");
  plat::RegSetValue(RegHive::LocalMachine, key, "Builder",
                    RegValue::Text("gen_x", plat::RegType::ExpandString));
  plat::RegSetString(RegHive::LocalMachine, key, "Compiler", "");
  // The limit is 260 characters: 261 read as absent here, while 260 are taken whole further down.
  plat::RegSetString(RegHive::LocalMachine, key, "Product Release", std::string(261, 'r'));
  plat::RegSetDword(RegHive::LocalMachine, key, "Capabilities", 0x40);
  CTarget t(RegHive::LocalMachine, key);
  EXPECT_EQ(t.GetNvMax(), 4096u);
  EXPECT_STREQ(t.GetBuilder(), "gen_tarvo");
  EXPECT_STREQ(t.GetCompiler(), "modcomp_tarvo");
  EXPECT_EQ(t.GetProductRelease(), nullptr);
  EXPECT_EQ(t.GetCapabilities(), 0x40u);

  // The text is overwritten with a number of the right type, so 100 now replaces the default 4096.
  // A new CTarget is built because the values are read on construction.
  plat::RegSetDword(RegHive::LocalMachine, key, "NvMax", 100);
  plat::RegSetString(RegHive::LocalMachine, key, "Product Release", std::string(260, 'r'));
  CTarget again(RegHive::LocalMachine, key);
  EXPECT_EQ(again.GetNvMax(), 100u);
  EXPECT_EQ(std::string(again.GetProductRelease()).size(), 260u);
  CTarget copy = again;
  EXPECT_STREQ(copy.GetProductRelease(), again.GetProductRelease());
  // This compares pointers, where the line above compares characters. Equal pointers would leave
  // both objects relying on one buffer.
  EXPECT_NE(copy.GetProductRelease(), again.GetProductRelease()) << "a copy owns its texts";
}

// Six keys are added and two survive. Each refused key has a single defect: no Help, no Id, an Id
// stored as text, or a subkey name of 60 characters.
TEST_F(Targets, OffersOnlyValidTargets) {
  Add("Brevik", 1, "Brevik");
  std::string noHelp = Add("NoHelp", 2, "Tarvo");
  plat::RegDeleteValue(RegHive::LocalMachine, noHelp, "Help");
  std::string noId = Add("NoId", 0, "Dorv");
  plat::RegDeleteValue(RegHive::LocalMachine, noId, "Id");
  std::string textId = Add("TextId", 3, "Dorv");
  plat::RegSetString(RegHive::LocalMachine, textId, "Id", "3");
  Add(std::string(60, 'k'), 3, "Long"); // its name does not fit the enumeration's buffer
  // A subkey name of 59 characters is the longest that is still enumerated.
  Add(std::string(59, 'k'), 2, "Tarvo");
  CTargets targets;
  // A fatal check, because the lines below index the list and would read past its end if it were
  // shorter.
  ASSERT_EQ(targets.GetTargets().size(), 2u);
  EXPECT_STREQ(targets.GetTargets()[0].GetName(), "Brevik");
  EXPECT_STREQ(targets.GetTargets()[1].GetName(), "Tarvo");
  CTarget current;
  EXPECT_FALSE(targets.GetCurrent(&current)) << "two targets: none is current yet";
}

// Nothing is selected by hand here: with just one target in the hive, construction alone makes it
// current.
TEST_F(Targets, MakesASingleTargetCurrent) {
  Add("Tarvo", 2, "Tarvo");
  CTargets targets;
  CTarget current;
  ASSERT_TRUE(targets.GetCurrent(&current));
  EXPECT_STREQ(current.GetName(), "Tarvo");
  EXPECT_EQ(current.GetId(), 2);
}

// A type is found by its short name in any case, but only if such a framework is installed. A
// selection is made by the framework's full name, also in any case.
TEST_F(Targets, SelectsByNameAndType) {
  Add("A", 1, "Brevik Framework");
  Add("B", 2, "Tarvo Framework");
  CTargets targets;
  EXPECT_EQ(targets.GetTypeByName("TARVO"), 2);
  EXPECT_EQ(targets.GetTypeByName("dorv"), 0) << "no Dorv framework is installed";
  EXPECT_EQ(targets.GetTypeByName("other"), 0);
  EXPECT_EQ(targets.GetTypeByName(nullptr), 0);

  targets.SelectByName("tarvo framework");
  CTarget current;
  ASSERT_TRUE(targets.GetCurrent(&current));
  EXPECT_EQ(current.GetId(), 2);
  // An unknown or null name leaves the earlier selection standing, which the next check relies on.
  // Passing a null output only asks whether a target is current.
  targets.SelectByName("unknown");
  targets.SelectByName(nullptr);
  EXPECT_TRUE(targets.GetCurrent(nullptr));
  // The number is a target's Id, not a position in the list: 1 selects the Brevik Framework, which
  // would be entry 0. An Id that is not installed clears the selection instead of keeping the old
  // one.
  targets.SetCurrent(5);
  EXPECT_FALSE(targets.GetCurrent(nullptr));
  targets.SetCurrent(1);
  ASSERT_TRUE(targets.GetCurrent(&current));
  EXPECT_STREQ(current.GetName(), "Brevik Framework");
}

TEST_F(Targets, AMissingKeyGivesNoTargets) {
  CTargets targets;
  EXPECT_TRUE(targets.GetTargets().empty());
  EXPECT_FALSE(targets.GetCurrent(nullptr));
}

TEST(TargetTypes, NameTheThreeTypes) {
  EXPECT_STREQ(CTargets::GetTypeName(1), "brevik");
  EXPECT_STREQ(CTargets::GetTypeName(2), "tarvo");
  EXPECT_STREQ(CTargets::GetTypeName(3), "dorv");
  EXPECT_EQ(CTargets::GetTypeName(0), nullptr);
  EXPECT_EQ(CTargets::GetTypeName(4), nullptr);
}

// A plain TEST, so the variable is not redirected to a scratch hive as it is in the Targets
// fixture.
TEST(InstalledTargets, TheInstallationOffersTheThreeFrameworks) {
  // The tests run with the build's own machine hive.
  CTargets targets;
  ASSERT_EQ(targets.GetTargets().size(), 3u);
  // The rows stand in the order of the list, which is not the order of the Ids: 3 comes before 2.
  const struct {
    int id;
    const char* builder;
    const char* compiler;
  } expected[] = {{1, "gen_brevik", "modcomp_brevik"},
                  {3, "gen_quendel", "modcomp_tarvo"},
                  {2, "gen_tarvo", "modcomp_tarvo"}};
  for (size_t i = 0; i < 3; ++i) {
    const CTarget& t = targets.GetTargets()[i];
    EXPECT_EQ(t.GetId(), expected[i].id);
    EXPECT_STREQ(t.GetBuilder(), expected[i].builder);
    EXPECT_STREQ(t.GetCompiler(), expected[i].compiler);
    EXPECT_NE(t.GetProductRelease(), nullptr);
  }
  EXPECT_EQ(targets.GetTypeByName("dorv"), 3);
  // Entry 2 is the Tarvo target. Bit 0x40 is the one that CBuilder::TarvoTransceiver needs before
  // it accepts the 7900.
  EXPECT_EQ(targets.GetTargets()[2].GetCapabilities() & 0x40, 0x40u);
}

} // namespace
