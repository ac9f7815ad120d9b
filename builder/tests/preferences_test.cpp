// The preferences: change tests, the Tarvo snapshot, the clock rules and the text rules.
#include "builder/project/preferences.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TEST(Preferences, StartsWithTheDefaults) {
  CPreferences p;
  EXPECT_EQ(p.GetMicroServer(), "FT 7702 Omnicell");
  EXPECT_EQ(p.GetTransceiver(), "TP/FT-10");
  EXPECT_EQ(p.GetClock(), "20");
  EXPECT_EQ(p.GetProgramID(), "9F:FF:FF:00:00:00:04:00");
  EXPECT_EQ(p.GetClockMultiplier(), "1/2");
  EXPECT_EQ(p.GetServicePinNotificationDelay(), 10);
  EXPECT_TRUE(p.GetUseExplicitProgramID());
  EXPECT_EQ(p.GetFamily(), 7700);
  EXPECT_EQ(p.GetClockingScheme(), 5);
  EXPECT_EQ(p.GetTarvoConfig().aliases, 5);
  EXPECT_EQ(p.GetTarvoConfig().transceiver, 7900);
  EXPECT_EQ(p.GetTarvoConfig().transmitTtl, 24576);
  // New preferences count as unmodified. The other tests rely on this when they take IsModified as
  // the effect of their own calls.
  EXPECT_FALSE(p.IsModified());
}

TEST(Preferences, SettersMarkOnlyAChange) {
  // For each setter, `same` stores the value the preferences start with and `other` stores a
  // different one. Texts are compared exactly, so a trailing blank is a change. Family texts are
  // compared as numbers: "7700" is the default, while 0x1E15 is 7701.
  const struct {
    const char* name;
    std::function<void(CPreferences&)> same, other;
  } cases[] = {
      {"micro server", [](CPreferences& p) { p.SetMicroServer("FT 7702 Omnicell"); },
       [](CPreferences& p) { p.SetMicroServer("FT 7702 Omnicell "); }},
      {"flag", [](CPreferences& p) { p.SetShowAll(true); },
       [](CPreferences& p) { p.SetShowAll(false); }},
      {"number", [](CPreferences& p) { p.SetFawOverrideSize(0); },
       [](CPreferences& p) { p.SetFawOverrideSize(16); }},
      {"family text", [](CPreferences& p) { p.SetFamilyText("7700"); },
       [](CPreferences& p) { p.SetFamilyText("0x1E15"); }},
      {"program ID", [](CPreferences& p) { p.SetProgramID("9F:FF:FF:00:00:00:04:00"); },
       [](CPreferences& p) { p.SetProgramID("9F:FF:FF:05:00:0A:04:01"); }},
  };
  for (const auto& c : cases) {
    CPreferences p;
    // The unchanged value has to come first, because once a change is marked the flag could no
    // longer show that this call left it alone.
    c.same(p);
    EXPECT_FALSE(p.IsModified()) << c.name;
    c.other(p);
    EXPECT_TRUE(p.IsModified()) << c.name;
  }
}

TEST(Preferences, ANewProgramIDMakesItExplicit) {
  CPreferences p;
  // The flag starts as true, so it is cleared first to make the effect of SetProgramID visible.
  p.SetUseExplicitProgramID(false);
  p.SetProgramID("9F:FF:FF:00:00:00:04:00"); // unchanged: nothing happens
  EXPECT_FALSE(p.GetUseExplicitProgramID());
  p.SetProgramID("9F:FF:FF:05:00:0A:04:01");
  EXPECT_TRUE(p.GetUseExplicitProgramID());
}

TEST(Preferences, ComparesTheTarvoConfigurationWithItsSnapshot) {
  // Each case changes one field of a new configuration, and `modified` says whether that field
  // takes part in the comparison. The buffer space does not.
  const struct {
    const char* name;
    std::function<void(TarvoStackConfig&)> change;
    bool modified;
  } cases[] = {
      {"aliases", [](TarvoStackConfig& c) { c.aliases = 6; }, true},
      {"root", [](TarvoStackConfig& c) { c.nvdRoot = "/nvd"; }, true},
      {"flags", [](TarvoStackConfig& c) { c.flags |= TarvoStackSettings::kAliases; }, true},
      {"buffer space", [](TarvoStackConfig& c) { c.bufferSpace = 4000; }, false},
      // The transceiver is kept in the project file, so a change of it alone is to be saved.
      {"transceiver", [](TarvoStackConfig& c) { c.transceiver = 7708; }, true},
  };
  for (const auto& c : cases) {
    CPreferences p;
    // The configuration is edited through a reference, with no setter to mark a change. IsModified
    // therefore has to compare it with the snapshot.
    c.change(p.GetTarvoConfig());
    EXPECT_EQ(p.IsModified(), c.modified) << c.name;
    // A new snapshot makes the current values the ones to compare with, so the same edit no longer
    // counts as a change.
    p.SnapshotTarvoConfig();
    EXPECT_FALSE(p.IsModified()) << c.name;
  }
}

TEST(Preferences, SetDefaultsKeepsTheGeneratorAndOutputSettings) {
  CPreferences p;
  // The settings up to the application messages are to survive SetDefaults. The micro server and
  // the domain count below are changed to show that the rest goes back to its defaults.
  p.SetUseVerboseComments(true);
  p.SetTargetLanguage("ANSI C");
  p.SetBaseName("dev");
  p.SetOutputFolder("/out");
  p.SetWantExplicitAddressing(true);
  p.SetWantApplicationMessages(true);
  p.SetMicroServer("other");
  p.GetTarvoConfig().domains = 1;
  p.SetDefaults();
  EXPECT_TRUE(p.GetUseVerboseComments());
  EXPECT_EQ(p.GetTargetLanguage(), "ANSI C");
  EXPECT_EQ(p.GetBaseName(), "dev");
  EXPECT_EQ(p.GetOutputFolder(), "/out");
  EXPECT_TRUE(p.GetWantExplicitAddressing());
  EXPECT_TRUE(p.GetWantApplicationMessages());
  EXPECT_EQ(p.GetMicroServer(), "FT 7702 Omnicell");
  EXPECT_EQ(p.GetTarvoConfig().domains, 2);
  // The result counts as unmodified even though settings such as the base name still differ from
  // those of new preferences.
  EXPECT_FALSE(p.IsModified());
}

TEST(Preferences, GivesTheClockCodeOfTheClockText) {
  // The codes 1 to 7 are the encodings of a clock rate; "20" gives 6, for 625000 * 2^5 = 20 MHz.
  // Comma and point both work as the decimal sign. A lone asterisk gives 0, and a text that is no
  // known clock gives -1.
  const struct {
    const char* clock;
    int code;
  } cases[] = {{"0,625", 1}, {"0.625", 1}, {"625", 4}, {"1.25", 2}, {"2.5", 3},
               {"5", 4},     {"15", 4},    {"10", 5},  {"20", 6},   {"40", 7},
               {"*", 0},     {"", -1},     {"x*", -1}, {"3", -1}};
  for (const auto& c : cases) {
    CPreferences p;
    p.SetClock(c.clock);
    // The empty clock is reached through the display text of the server's own clock, which
    // SetClock stores as an empty text.
    if (!*c.clock)
      p.SetClock("Server default");
    EXPECT_EQ(p.GetClockCode(), c.code) << c.clock;
  }
}

TEST(Preferences, SetsTheClockFromADisplayText) {
  // A clock on the alternate scale is stored as its standard clock plus the factor: 6.5536 /
  // 1.31072 = 5 and 3.2768 / 1.31072 = 2.5. The display text multiplies them again. The unit and
  // the blanks around it are optional on input.
  const struct {
    const char* text;
    const char* clock;
    double factor;
    const char* display;
  } cases[] = {
      {"6.5536 MHz", "5", 1.31072, "6.5536 MHz"},
      {"3.2768MHz", "2.5", 1.31072, "3.2768 MHz"},
      {"  10 MHz ", "10", 1.0, "10 MHz"},
      {"40", "40", 1.0, "40 MHz"},
  };
  for (const auto& c : cases) {
    CPreferences p;
    p.SetClock(c.text);
    EXPECT_EQ(p.GetClock(), c.clock) << c.text;
    EXPECT_DOUBLE_EQ(p.GetClockFactor(), c.factor) << c.text;
    EXPECT_EQ(p.GetClockDisplay(), c.display) << c.text;
    EXPECT_TRUE(p.IsModified()) << c.text;
  }
}

TEST(Preferences, TheServerDefaultClockEmptiesTheClockAndKeepsTheFactor) {
  CPreferences p;
  p.SetClock("Server default");
  EXPECT_EQ(p.GetClock(), "");
  EXPECT_EQ(p.GetClockDisplay(), "Server default");
  EXPECT_EQ(p.GetClockCode(), -1);
  // Choosing the server's clock is a change the project must keep.
  EXPECT_TRUE(p.IsModified());
  // The factor of the earlier clock outlasts the switch to the server's clock, so it can be
  // 1.31072 while the clock text is empty.
  CPreferences alternate;
  alternate.SetClock("6.5536 MHz");
  alternate.SetClock("Server default");
  EXPECT_DOUBLE_EQ(alternate.GetClockFactor(), 1.31072);
}

TEST(Preferences, ReadsTheClockFactorFromItsText) {
  // A text is stored only if all of it is a positive number or one of the two names. Zero, a
  // negative number and trailing characters are refused and leave the factor and the modified flag
  // alone. A stored text marks a change even when, as with "std", the factor is still 1.0.
  const struct {
    const char* text;
    bool stored;
    double factor;
  } cases[] = {{"std", true, 1.0},  {"ALT", true, 1.31072}, {"1.310720", true, 1.31072},
               {"0", false, 1.0},   {"-2", false, 1.0},     {"fast", false, 1.0},
               {"1.5x", false, 1.0}};
  for (const auto& c : cases) {
    CPreferences p;
    EXPECT_EQ(p.SetClockFactorText(c.text), c.stored) << c.text;
    EXPECT_DOUBLE_EQ(p.GetClockFactor(), c.factor) << c.text;
    EXPECT_EQ(p.IsModified(), c.stored) << c.text;
  }
  CPreferences p;
  std::string text;
  // The optional argument receives the factor as text with six decimals.
  p.GetClockFactor(&text);
  EXPECT_EQ(text, "1.000000");
  EXPECT_TRUE(p.IsStandardClockFactor());
  // The sum is exactly 1.0, because 1e-17 is far below the spacing of doubles near 1, about
  // 2.2e-16. The value below differs by 1e-7, which is enough to be no longer standard.
  p.SetClockFactor(1.0 + 1e-17);
  EXPECT_TRUE(p.IsStandardClockFactor());
  p.SetClockFactor(1.0000001);
  EXPECT_FALSE(p.IsStandardClockFactor());
}

TEST(Preferences, ReadsNumbersFlagsAndMediaAccessFromText) {
  // Numbers follow the C prefixes: 0x10 is 16 and 017 is octal, 8 + 7 = 15. A text that is not
  // wholly a number leaves the defaults 7700, 1 and 5 in place, but an empty text stores 0.
  const struct {
    const char* text;
    int family, capacity, scheme;
  } numbers[] = {{"0x10", 16, 16, 16}, {"017", 15, 15, 15}, {"42", 42, 42, 42},
                 {"x", 7700, 1, 5},    {"12x", 7700, 1, 5}, {"", 0, 0, 0}};
  for (const auto& c : numbers) {
    CPreferences p;
    p.SetFamilyText(c.text);
    p.SetCapacityModelText(c.text);
    p.SetClockingSchemeText(c.text);
    EXPECT_EQ(p.GetFamily(), c.family) << c.text;
    EXPECT_EQ(p.GetCapacityModel(), c.capacity) << c.text;
    EXPECT_EQ(p.GetClockingScheme(), c.scheme) << c.text;
  }
  const struct {
    const char* text;
    bool value;
  } flags[] = {{"yes", true}, {"ON", true},           {"True", true},
               {"1", true},   {"no", false},          {"2", false},
               {"", false},   {"standard", false},    {"STD", false},
               {"m/s", true}, {"Master/Slave", true}, {"off", false}};
  for (const auto& c : flags) {
    CPreferences p;
    // The opposite value is set first, so the expected one can only come from the text.
    p.SetMac(!c.value);
    p.SetMacText(c.text);
    EXPECT_EQ(p.GetMac(), c.value) << c.text;
  }
  EXPECT_TRUE(CPreferences::BoolFromText("YES"));
  // The media access names are known to SetMacText only; as a plain flag, the same text is false.
  EXPECT_FALSE(CPreferences::BoolFromText("master/slave"));
  EXPECT_DOUBLE_EQ(CPreferences::DecimalFromText("2.5", 9), 2.5);
  // The second argument is the fall-back. One trailing blank is enough to make the text malformed
  // and return it.
  EXPECT_DOUBLE_EQ(CPreferences::DecimalFromText("2.5 ", 9), 9);
}

TEST(Preferences, GivesTheBufferSpaceByTransceiver) {
  TarvoStackConfig c;
  // Without a buffer space of its own, the configuration derives one from the transceiver, here
  // the default 7900. A value that has been set wins over the one derived.
  EXPECT_EQ(c.GetBufferSpace(), 24576);
  c.transceiver = 7708;
  EXPECT_EQ(c.GetBufferSpace(), 1123);
  c.bufferSpace = 2000;
  EXPECT_EQ(c.GetBufferSpace(), 2000);
}

TEST(Preferences, GivesTheOutputAndProjectFolders) {
  CPreferences p;
  // The argument asks for a trailing slash. An empty folder stays empty, since a slash alone would
  // name the root, and a slash that is already there is not doubled.
  EXPECT_EQ(p.GetOutputFolder(true), "");
  p.SetOutputFolder("/work/out");
  EXPECT_EQ(p.GetOutputFolder(true), "/work/out/");
  EXPECT_EQ(p.GetOutputFolder(false), "/work/out");
  p.SetOutputFolder("/work/out/");
  EXPECT_EQ(p.GetOutputFolder(true), "/work/out/");
  // The folder ends before the last separator, which may be a slash or a backslash, even mixed in
  // one path. A file directly in the root gives an empty folder, the same as a bare file name.
  const struct {
    const char* project;
    const char* folder;
  } cases[] = {{"/home/dev/p.wzfprj", "/home/dev"},
               {"p.wzfprj", ""},
               {"/p.wzfprj", ""},
               {"c:\\dev/x\\p.wzfprj", "c:\\dev/x"}};
  for (const auto& c : cases) {
    p.SetProjectFile(c.project);
    EXPECT_EQ(p.GetProjectFolder(), c.folder) << c.project;
  }
}

} // namespace
