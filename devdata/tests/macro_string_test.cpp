// The macro table from the registry stand-in, expansion with its environment fallback and
// cycle detection, and single-byte text cutting.
#include "devdata/macro_string.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "devdata/tests/test_support.h"
#include "platform/installation.h"

namespace {

using devdata_test::TempFolder;
using devdata_test::UseHives;

// The root "/opt/nx" is the start of most expansions expected below.
const char kMachine[] = "Windows Registry Editor Version 5.00\n\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n"
                        "\"Nexora Path\"=\"/opt/nx\"\n";

// Constructing the macro string fills an empty table from the current hives. The text is returned
// even when Explode reports failure, so a test can check how far the expansion got.
std::string Expand(const char* text, bool* ok = nullptr) {
  std::string out;
  bool result = CMacroString(text).Explode(out);
  if (ok)
    *ok = result;
  return out;
}

class MacroStringTest : public ::testing::Test {
protected:
  // Clears the variables here as well as in the tests, so that a test that ends early leaves
  // nothing in the environment for the next one.
  void TearDown() override {
    unsetenv("NOSUCH");
    unsetenv("A");
    devdata_test::ResetMacros();
  }
  TempFolder tmp_;
};

TEST_F(MacroStringTest, DefaultMacrosFollowTheRegisteredRoot) {
  UseHives(tmp_, kMachine, "");
  // Macro names match in any letter case, and a single dollar sign is ordinary text. Without a
  // user hive the hardware template folder has a default that does not depend on the root.
  struct Case {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"$StdXcvrTyp$", "/opt/nx/Types/StdXcvr.xml"},
      {"$stdtypes$/x.xml", "/opt/nx/Types/x.xml"},
      {"$NEXORA$", "/opt/nx"},
      {"$StdKestrixTyp$", "/opt/nx/Types/Kestrix.xml"},
      {"$IMG$/a.bmp", "/opt/nx/Images/a.bmp"},
      {"$SFDEFAULTTEMPLATES$", "/opt/nx/Devforge/Templates/Scaffolder/v3"},
      {"$StdInclude$", "/opt/nx/KestrixC/Include"},
      {"$USERHWTFOLDER$", "/gv/Source/Templates/Hardware"},
      {"plain/path", "plain/path"},
      {"one $ sign", "one $ sign"},
  };
  for (const Case& c : cases) {
    // Starts as false, so that a true afterwards can only come from Explode.
    bool ok = false;
    EXPECT_EQ(Expand(c.text, &ok), c.expanded) << c.text;
    EXPECT_TRUE(ok) << c.text;
  }
  // The table keeps its order of insertion; adding or moving a default macro changes this count
  // and the two names checked after it.
  EXPECT_EQ(CMacroString::GetMacroCount(), 16);
  EXPECT_EQ(CMacroString::oMacros().front().m_name, "$NEXORA$");
  EXPECT_EQ(CMacroString::oMacros().back().m_name, "$USERHWTFOLDER$");
}

TEST_F(MacroStringTest, RootFallsBackToTheInstallationWhenAbsentOrOfTheWrongType) {
  // Three ways to have no usable root: no hive file, a number where a string is needed, and a key
  // that lacks the value.
  const char* hives[] = {
      "",
      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n"
      "\"Nexora Path\"=dword:00000001\n",
      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n"
      "\"Other\"=\"/x\"\n",
  };
  for (const char* hive : hives) {
    // Has to run in every round, because it empties the table; otherwise the root read in the
    // first round would stay in use.
    UseHives(tmp_, hive, "");
    EXPECT_EQ(Expand("$StdXcvrTyp$"), plat::DefaultNexoraRoot() + "/Types/StdXcvr.xml");
  }
}

TEST_F(MacroStringTest, UserTemplateFolderComesNormalisedFromTheUserHive) {
  UseHives(tmp_, kMachine,
           "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_CURRENT_USER\\Software\\Nexora\\Devforge\\Folders]\n"
           "\"userHwFolder\"=\"\\\\home\\\\u\\\\..\\\\v\\\\hw\"\n");
  EXPECT_EQ(Expand("$USERHWTFOLDER$"), "/home/v/hw");
}

TEST_F(MacroStringTest, UnknownMacroStopsAtTheEnvironmentFallback) {
  UseHives(tmp_, kMachine, "");
  bool ok = true;
  EXPECT_EQ(Expand("$NOSUCH$/x", &ok), "$NOSUCH$/x");
  EXPECT_FALSE(ok);
  setenv("NOSUCH", "/from/env", 1);
  ok = true;
  EXPECT_EQ(Expand("$NOSUCH$/x", &ok), "/from/env/x");
  // The result is false even though the environment supplied a value, so false does not mean that
  // the text is unchanged.
  EXPECT_FALSE(ok);
  // Expansion stops at the unknown reference: the later one stays as written.
  EXPECT_EQ(Expand("$StdTypes$/$NOSUCH$/$StdImages$", &ok), "/opt/nx/Types//from/env/$StdImages$");
  unsetenv("NOSUCH");
  EXPECT_EQ(Expand("$StdTypes$/$NOSUCH$/$StdImages$", &ok), "/opt/nx/Types/$NOSUCH$/$StdImages$");
  EXPECT_FALSE(ok);
}

TEST_F(MacroStringTest, MacroReferringBackToItselfFailsInsteadOfRecursing) {
  // A root that names a macro built on the root itself.
  UseHives(tmp_,
           "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n"
           "\"Nexora Path\"=\"$StdTypes$/x\"\n",
           "");
  setenv("A", "/from/env", 1); // a cycle does not fall back to the environment
  bool ok = true;
  Expand("$StdXcvrTyp$", &ok);
  EXPECT_FALSE(ok);
  // The loop is $A$ to $B$/a to $C$ to $a$, and $a$ is $A$ again because letter case does not
  // count. The reference is left as written, with no half-expanded text in its place.
  CMacroString::AddMacro("$A$", "$B$/a");
  CMacroString::AddMacro("$B$", "$C$");
  CMacroString::AddMacro("$C$", "$a$");
  ok = true;
  EXPECT_EQ(Expand("x/$A$", &ok), "x/$A$");
  EXPECT_FALSE(ok);
  // A macro used twice in one value is no cycle.
  CMacroString::AddMacro("$TWICE$", "$D$-$D$");
  // Added after the macro that uses it, which works because values are expanded on use and not
  // when they are added.
  CMacroString::AddMacro("$D$", "d");
  EXPECT_EQ(Expand("$TWICE$", &ok), "d-d");
  EXPECT_TRUE(ok);
}

TEST_F(MacroStringTest, AddMacroMovesAnExistingNameToTheEnd) {
  UseHives(tmp_, kMachine, "");
  // Fills the table that UseHives has just emptied; without it the count below would be taken from
  // an empty table.
  CMacroString fill;
  int count = CMacroString::GetMacroCount();
  CMacroString::AddMacro("$stdtypes$", "/elsewhere");
  EXPECT_EQ(CMacroString::GetMacroCount(), count);
  EXPECT_EQ(CMacroString::oMacros().back().m_name, "$STDTYPES$");
  // $StdXcvrTyp$ is built on the types folder, so replacing that one macro moves this path too.
  EXPECT_EQ(Expand("$StdXcvrTyp$"), "/elsewhere/StdXcvr.xml");
}

TEST_F(MacroStringTest, TableAccessOutsideTheTableThrows) {
  // Makes the lookups by index and by name callable from the test through a derived type.
  struct Probe : CMacroString {
    static std::string Name(int i) { return GetMacroName(i); }
    static int Find(const char* n) { return FindMacro(n); }
  };
  UseHives(tmp_, kMachine, "");
  CMacroString fill;
  EXPECT_EQ(Probe::Name(0), "$NEXORA$");
  EXPECT_THROW(Probe::Name(-1), std::invalid_argument);
  // Valid indexes run from 0 to the count less one; the count itself already throws.
  EXPECT_THROW(Probe::Name(CMacroString::GetMacroCount()), std::invalid_argument);
  // A lookup needs the dollar signs as part of the name but ignores letter case; -1 means not
  // found.
  EXPECT_EQ(Probe::Find("$stdimages$"), 2);
  EXPECT_EQ(Probe::Find("StdImages"), -1);
}

TEST(MBString, CutsBySingleBytes) {
  CMBString s("abcdef");
  EXPECT_EQ(s.Left(2), "ab");
  // Lengths outside the text are cut to fit: a negative one gives an empty string and one that is
  // too long gives the whole text. A start beyond the end gives an empty string too.
  EXPECT_EQ(s.Left(-1), "");
  EXPECT_EQ(s.Left(10), "abcdef");
  EXPECT_EQ(s.Right(2), "ef");
  EXPECT_EQ(s.Right(-3), "");
  EXPECT_EQ(s.Mid(4), "ef");
  EXPECT_EQ(s.Mid(2, 3), "cde");
  EXPECT_EQ(s.Mid(9), "");
  EXPECT_EQ(s.LeftChar(3), "abc");
  EXPECT_EQ(s.MidChar(5), "f");
  EXPECT_EQ(s.GetCharLength(), 6);
  EXPECT_EQ(*s.GetCharLast(), 'f');
  EXPECT_EQ(*s.GetCharAt(2), 'c');
  // A position past the end gives a pointer to the closing NUL at offset 6, so it can still be
  // read.
  EXPECT_EQ(s.GetCharAt(99), s.c_str() + 6);
  // Stepping back from the start stays at the start instead of leaving the buffer.
  EXPECT_EQ(s.GetCharPrev(s.c_str(), s.c_str()), s.c_str());
  CMBString copy;
  // The explicit length of 3 is needed to get the NUL and the "b" into the source string at all.
  copy = std::string("a\0b", 3); // a copy ends at the first NUL
  EXPECT_EQ(copy, "a");
}

} // namespace
