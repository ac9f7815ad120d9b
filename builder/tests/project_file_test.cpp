// The project file: every member in save order and back, the version-2 members, the file's own
// defaults, a file of the first version, files that cannot be read or written, and the rules
// of the path, the program ID, the clock and the model file.
#include "builder/project/project_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "builder/project/preferences.h"
#include "builder/tests/project_support.h"
#include "builder/tests/test_support.h"
#include "platform/message_box.h"
#include "platform/strings.h"
#include "platform/tests/scratch_folder.h"

namespace {

using builder_test::ReadBytes;
using builder_test::ThrownText;

using Getter = std::function<std::string(const CPreferences&)>;

// The Text overloads are chosen by the type a getter returns. A getter returning const char* would
// land here, because a pointer converts to bool before it converts to std::string.
std::string Text(bool v) {
  return v ? "true" : "false";
}
std::string Text(int v) {
  return std::to_string(v);
}
// Six decimals match the form in which the file keeps the clock factor, such as 1.250000.
std::string Text(double v) {
  return plat::Format("%.6f", v);
}
std::string Text(const std::string& v) {
  return v;
}
// Turns a getter of any type that has a Text overload into one that returns text, so that members
// of different types fit in one table.
template <class T> Getter Get(T (CPreferences::*get)() const) {
  return [get](const CPreferences& p) { return Text((p.*get)()); };
}
// Takes the int fields only. The root folder and the flags have other types and use lambdas of
// their own in the table.
Getter Tarvo(int TarvoStackConfig::*field) {
  return [field](const CPreferences& p) { return Text(p.GetTarvoConfig().*field); };
}

/// A member of the file: its tag, its kind (E element, B Boolean attribute, N integer element),
/// the text saved from the preferences of DistinctPreferences, and the preference it holds.
struct Member {
  const char* tag;
  char kind;
  // The text in the file can differ from the preference: the clock is held as "40" but saved as
  // "40 MHz", and the model file is held as a full path but saved relative to the project's
  // folder.
  const char* saved;
  Getter preference;
};

/// Every member in save order, the five of version 2 last.
const std::vector<Member>& Members() {
  // The order matters, since the save test compares the file with this table entry by entry. A new
  // member goes where it is saved and also needs a distinct value in DistinctPreferences.
  static const std::vector<Member> members = {
      {"ServicePinNotificationDelay", 'E', "25",
       Get(&CPreferences::GetServicePinNotificationDelay)},
      {"ServicePinHeldNotification", 'B', "FALSE",
       Get(&CPreferences::GetServicePinHeldNotification)},
      {"MicroServer", 'E', "BK Qmx10 7900", Get(&CPreferences::GetMicroServer)},
      {"Transceiver", 'E', "PL-20N", Get(&CPreferences::GetTransceiver)},
      {"UseExplicitProgramID", 'B', "TRUE", Get(&CPreferences::GetUseExplicitProgramID)},
      {"ProgramID", 'E', "9F:FF:FF:05:00:0A:04:01", Get(&CPreferences::GetProgramID)},
      {"KxModel", 'E', "../model/dev.kx", Get(&CPreferences::GetModelFile)},
      {"IncludeSearchPath", 'E', "inc;../common", Get(&CPreferences::GetIncludeSearchPath)},
      {"Defines", 'E', "A=1;B", Get(&CPreferences::GetDefines)},
      {"UseVerboseComments", 'B', "FALSE", Get(&CPreferences::GetUseVerboseComments)},
      {"TargetLanguage", 'E', "C99", Get(&CPreferences::GetTargetLanguage)},
      {"Clock", 'E', "40 MHz", Get(&CPreferences::GetClock)},
      {"WantExplicitAddressing", 'B', "TRUE", Get(&CPreferences::GetWantExplicitAddressing)},
      {"WantApplicationMessages", 'B', "TRUE", Get(&CPreferences::GetWantApplicationMessages)},
      {"IncludeExtApi", 'B', "TRUE", Get(&CPreferences::GetIncludeExtApi)},
      {"IncludeUpdateApi", 'B', "TRUE", Get(&CPreferences::GetIncludeUpdateApi)},
      {"IncludeApx", 'B', "TRUE", Get(&CPreferences::GetIncludeApx)},
      {"ClockFactor", 'E', "1.250000",
       [](const CPreferences& p) { return Text(p.GetClockFactor()); }},
      {"FawOverrideStart", 'E', "4096", Get(&CPreferences::GetFawOverrideStart)},
      {"FawOverrideSize", 'E', "512", Get(&CPreferences::GetFawOverrideSize)},
      {"FawOverridden", 'B', "TRUE", Get(&CPreferences::GetFawOverridden)},
      {"Target", 'E', "Brevik", Get(&CPreferences::GetTarget)},
      {"Verbosity", 'N', "2", Get(&CPreferences::GetVerbosity)},
      {"ShowAll", 'B', "FALSE", Get(&CPreferences::GetShowAll)},
      {"UsOp", 'B', "TRUE", Get(&CPreferences::GetUsOp)},
      {"tarvo-buffer-ai", 'E', "7", Tarvo(&TarvoStackConfig::ai)},
      {"tarvo-buffer-ao", 'E', "6", Tarvo(&TarvoStackConfig::ao)},
      {"tarvo-buffer-aop", 'E', "4", Tarvo(&TarvoStackConfig::aop)},
      {"tarvo-buffer-ll", 'E', "9", Tarvo(&TarvoStackConfig::ll)},
      {"tarvo-buffer-nis", 'E', "114", Tarvo(&TarvoStackConfig::nis)},
      {"tarvo-buffer-nos", 'E', "82", Tarvo(&TarvoStackConfig::nos)},
      {"tarvo-buffer-ni", 'E', "15", Tarvo(&TarvoStackConfig::ni)},
      {"tarvo-buffer-no", 'E', "5", Tarvo(&TarvoStackConfig::no)},
      {"tarvo-buffer-nop", 'E', "2", Tarvo(&TarvoStackConfig::nop)},
      {"tarvo-domains", 'E', "1", Tarvo(&TarvoStackConfig::domains)},
      {"tarvo-addresses", 'E', "12", Tarvo(&TarvoStackConfig::addresses)},
      {"tarvo-aliases", 'E', "8", Tarvo(&TarvoStackConfig::aliases)},
      {"tarvo-dynamic-nvs", 'E', "30", Tarvo(&TarvoStackConfig::dynamicNvs)},
      {"tarvo-nvd-flush-timeout", 'E', "5", Tarvo(&TarvoStackConfig::nvdFlushTimeout)},
      {"tarvo-nvd-model", 'E', "2", Tarvo(&TarvoStackConfig::nvdModel)},
      {"trv-nvd-root", 'E', "/nvd",
       [](const CPreferences& p) { return p.GetTarvoConfig().nvdRoot; }},
      {"tarvo-receive-transactions", 'E', "16", Tarvo(&TarvoStackConfig::receiveTransactions)},
      {"tarvo-transmit-transactions", 'E', "12", Tarvo(&TarvoStackConfig::transmitTransactions)},
      {"tarvo-transmit-ttl", 'E', "8192", Tarvo(&TarvoStackConfig::transmitTtl)},
      {"tarvo-auto-flags", 'E', "16383",
       [](const CPreferences& p) { return Text(static_cast<int>(p.GetTarvoConfig().flags)); }},
      {"tarvo-avg-dynsdsize", 'E', "24", Tarvo(&TarvoStackConfig::averageDynamicSdSize)},
      {"ClockMultiplier", 'E', "1", Get(&CPreferences::GetClockMultiplier)},
      {"Family", 'E', "7900", Get(&CPreferences::GetFamily)},
      {"CapacityModel", 'E', "4", Get(&CPreferences::GetCapacityModel)},
      {"ClockingScheme", 'E', "6", Get(&CPreferences::GetClockingScheme)},
      {"tarvo-transceiver", 'E', "7708", Tarvo(&TarvoStackConfig::transceiver)},
  };
  return members;
}

/// Every kept preference, for comparing two sets of preferences.
std::vector<std::string> Kept(const CPreferences& p) {
  // The tag is put before each value, so a failed comparison shows which member differs.
  std::vector<std::string> values;
  for (const Member& m : Members())
    values.push_back(std::string(m.tag) + "=" + m.preference(p));
  return values;
}

/// Preferences that differ from both defaults in every member the file keeps.
void DistinctPreferences(CPreferences& p, const std::string& folder) {
  p.SetServicePinNotificationDelay(25);
  p.SetServicePinHeldNotification(false);
  p.SetMicroServer("BK Qmx10 7900");
  p.SetTransceiver("PL-20N");
  // A new program ID also turns on the explicit flag, which is why the flag has no call of its own
  // here although the table expects TRUE.
  p.SetProgramID("9F:FF:FF:05:00:0A:04:01");
  p.SetModelFile(folder + "/model/dev.kx"); // beside the project's folder
  p.SetIncludeSearchPath("inc;../common");
  p.SetDefines("A=1;B");
  p.SetUseVerboseComments(false);
  p.SetTargetLanguage("C99");
  p.SetClock("40");
  // SetClock can change the factor too, as it does for 6.5536 MHz, so the factor has to be set
  // after the clock.
  p.SetClockFactor(1.25);
  p.SetWantExplicitAddressing(true);
  p.SetWantApplicationMessages(true);
  p.SetIncludeExtApi(true);
  p.SetIncludeUpdateApi(true);
  p.SetIncludeApx(true);
  p.SetFawOverrideStart(4096);
  p.SetFawOverrideSize(512);
  p.SetFawOverridden(true);
  p.SetTarget("Brevik");
  p.SetVerbosity(2);
  p.SetShowAll(false);
  p.SetUsOp(true);
  TarvoStackConfig& t = p.GetTarvoConfig();
  t.ai = 7, t.ao = 6, t.aop = 4, t.ll = 9, t.nis = 114, t.nos = 82, t.ni = 15, t.no = 5;
  t.nop = 2, t.domains = 1, t.addresses = 12, t.aliases = 8, t.dynamicNvs = 30;
  t.nvdFlushTimeout = 5, t.nvdModel = 2, t.nvdRoot = "/nvd", t.receiveTransactions = 16;
  // The flags 0x3FFF appear in the file in decimal, as 16383.
  t.transmitTransactions = 12, t.transmitTtl = 8192, t.flags = 0x3FFF;
  t.averageDynamicSdSize = 24, t.transceiver = 7708;
  p.SetClockMultiplier("1");
  p.SetFamily(7900);
  p.SetCapacityModel(4);
  p.SetClockingScheme(6);
}

/// Keeps the message boxes shown while it lives.
class Boxes {
public:
  Boxes() {
    previous = plat::SetMessageBoxHook(
        [this](const std::string& text, const std::string& caption, unsigned style) {
          shown.push_back({text, caption, style});
          // The box is answered as if OK had been pressed, so a test never waits for a user.
          return plat::IDOK;
        });
  }
  ~Boxes() { plat::SetMessageBoxHook(previous); }
  struct Box {
    std::string text, caption;
    unsigned style;
  };
  std::vector<Box> shown;

private:
  plat::MessageBoxHook previous;
};

class ProjectFile : public ::testing::Test {
protected:
  // The path without its closing separator, so that a test can append "/model/dev.kx" and compare
  // the result with a stored path.
  std::string Folder() const {
    std::string path = folder.Path("");
    path.pop_back();
    return path;
  }
  /// Writes a project file of the document's defaults, changed by `edit`.
  std::string WriteDocument(const char* name, const std::function<void(pugi::xml_node)>& edit,
                            bool firstVersion = false) {
    // The document class first writes its own defaults; the file is then read back as plain XML,
    // edited and saved again. A test can thus put in values the classes would not write, or leave
    // elements out. SaveToFile returns 0 on success.
    std::string path = folder.Path(name);
    if (firstVersion)
      EXPECT_EQ(CBKWizardPersistent().SaveToFile(path.c_str()), 0);
    else
      EXPECT_EQ(CBKWizardPersistent2().SaveToFile(path.c_str()), 0);
    pugi::xml_document document;
    EXPECT_TRUE(document.load_file(path.c_str()));
    edit(document.document_element());
    EXPECT_TRUE(document.save_file(path.c_str()));
    return path;
  }

  plat_test::ScratchFolder folder;
  // In place for every test of the fixture, so a test can check how many boxes appeared and what
  // they said.
  Boxes boxes;
};

TEST_F(ProjectFile, SavesEveryMemberInOrderAndLoadsItBack) {
  // The project gets a folder of its own so that the model file lies outside it, and its saved
  // path has to climb: "../model/dev.kx".
  std::filesystem::create_directory(folder.Path("proj"));
  CPreferences saved;
  DistinctPreferences(saved, Folder());
  const std::string path = folder.Path("proj/dev.wzfprj");
  // The save is not forced, so it writes only because the distinct values count as changes.
  // Success then clears the mark.
  ASSERT_TRUE(saved.Save(path.c_str(), false));
  EXPECT_FALSE(saved.IsModified());

  // The file is checked with the XML parser alone, so that an error shared by Save and Load cannot
  // hide.
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file(path.c_str()));
  pugi::xml_node root = document.document_element();
  EXPECT_STREQ(root.name(), "BrevikWizard");
  pugi::xml_node contents = root.first_child();
  EXPECT_STREQ(contents.name(), "Contents");
  EXPECT_STREQ(contents.attribute("Format").value(), "1");
  EXPECT_STREQ(contents.attribute("Content").value(), "2");
  EXPECT_STREQ(contents.child_value("FileDescription"),
               "Settings for Parlane Dizerizud Ivivuvovi project");
  // Boolean members become attributes of the root and all others child elements. Each group is
  // compared in save order.
  std::vector<std::string> attributes, elements, wantAttributes, wantElements;
  for (pugi::xml_attribute a : root.attributes())
    attributes.push_back(std::string(a.name()) + "=" + a.value());
  // The description block comes first, and the members follow it as its siblings.
  for (pugi::xml_node e = contents.next_sibling(); e; e = e.next_sibling())
    elements.push_back(std::string(e.name()) + "=" + e.child_value());
  for (const Member& m : Members())
    (m.kind == 'B' ? wantAttributes : wantElements).push_back(std::string(m.tag) + "=" + m.saved);
  EXPECT_EQ(attributes, wantAttributes);
  EXPECT_EQ(elements, wantElements);

  CPreferences loaded;
  ASSERT_TRUE(loaded.Load(path.c_str()));
  // The comparison with the saved preferences covers every member of the table, including those
  // whose text in the file has another form.
  EXPECT_EQ(Kept(loaded), Kept(saved));
  EXPECT_EQ(loaded.GetProjectFile(), path);
  // The relative path from the file is joined to the project's folder again and its ".." is
  // resolved, which gives back the original path.
  EXPECT_EQ(loaded.GetModelFile(), Folder() + "/model/dev.kx");
  EXPECT_FALSE(loaded.IsModified());
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ProjectFile, ACopyOfTheDocumentHoldsEveryMember) {
  CBKWizardPersistent2 document;
  document.oMicroServer = "BK Qmx10 7900";
  // A Boolean member is kept as text, so assigning false must read back as "FALSE".
  document.oShowAll = false;
  document.SetFamily(7900);
  const CBKWizardPersistent2 copy(document);
  CBKWizardPersistent2 assigned;
  assigned = document;
  // The cast gives both pointers the same const type. Without it the types in the braces differ
  // and the loop does not compile.
  for (const CBKWizardPersistent2* d :
       {&copy, static_cast<const CBKWizardPersistent2*>(&assigned)}) {
    EXPECT_EQ(d->oMicroServer, "BK Qmx10 7900");
    EXPECT_EQ(d->oShowAll, "FALSE");
    EXPECT_EQ(d->GetFamily(), 7900u);
    // A member that was never set keeps its default through the copy. For the buffers that default
    // is a name, not a number.
    EXPECT_EQ(d->oTarvo_buffer_ai, "TARVO_DEFAULT_BUF_AI");
  }
}

TEST_F(ProjectFile, LoadsTheFilesOwnDefaultsAndFallBacks) {
  const std::string path = WriteDocument("defaults.wzfprj", [](pugi::xml_node) {});
  CPreferences p;
  // Set to the opposite of the document's default, so that the true expected below must come from
  // the file.
  p.SetUseVerboseComments(false);
  ASSERT_TRUE(p.Load(path.c_str()));
  const TarvoStackConfig& t = p.GetTarvoConfig();
  // The buffer members hold names, which load as the fall-backs.
  EXPECT_EQ(std::vector<int>({t.ai, t.ao, t.aop, t.ll, t.nis, t.nos, t.ni, t.no, t.nop}),
            std::vector<int>({5, 3, 2, 5, 66, 66, 11, 3, 3}));
  EXPECT_EQ(t.aliases, 20) << "the file's default, not the preferences'";
  EXPECT_EQ(t.transceiver, 7708);
  EXPECT_EQ(t.transmitTtl, 24576);
  EXPECT_TRUE(p.GetUseVerboseComments());
  EXPECT_EQ(p.GetTargetLanguage(), "ANSI-C");
  // The document's default is false, while new preferences start with true; the file wins.
  EXPECT_FALSE(p.GetUseExplicitProgramID());
  EXPECT_EQ(p.GetClock(), "20");
  EXPECT_EQ(p.GetVerbosity(), 0);

  // A text that is not a number loads as 0 here, unlike the buffer members with their fall-backs.
  // A missing element keeps the document's default of 20, and 0x10 is read as 16.
  const struct {
    const char* what;
    std::function<void(pugi::xml_node)> edit;
    int aliases;
  } cases[] = {
      {"a name", [](pugi::xml_node r) { r.child("tarvo-aliases").text() = "TARVO_DEFAULT_BUF_AI"; },
       0},
      {"no element", [](pugi::xml_node r) { r.remove_child("tarvo-aliases"); }, 20},
      {"hexadecimal", [](pugi::xml_node r) { r.child("tarvo-aliases").text() = "0x10"; }, 16},
  };
  for (const auto& c : cases) {
    CPreferences q;
    ASSERT_TRUE(q.Load(WriteDocument("aliases.wzfprj", c.edit).c_str())) << c.what;
    EXPECT_EQ(q.GetTarvoConfig().aliases, c.aliases) << c.what;
  }
}

TEST_F(ProjectFile, AFileOfTheFirstVersionGivesTheSecondVersionsDefaults) {
  // The last argument selects the document class of the first version, which does not write the
  // later members.
  const std::string path = WriteDocument(
      "old.wzfprj", [](pugi::xml_node) {}, true);
  // Makes sure the file really lacks a later member, since otherwise the test would show nothing
  // about missing ones.
  ASSERT_EQ(ReadBytes(path).find("ClockMultiplier"), std::string::npos);
  CPreferences p;
  // None of these four is the default, so the values checked after loading cannot be left over
  // from before.
  p.SetClockMultiplier("1");
  p.SetFamily(7900);
  p.SetCapacityModel(4);
  p.SetClockingScheme(6);
  ASSERT_TRUE(p.Load(path.c_str()));
  EXPECT_EQ(p.GetClockMultiplier(), "1/2");
  EXPECT_EQ(p.GetFamily(), 7700);
  EXPECT_EQ(p.GetCapacityModel(), 1);
  EXPECT_EQ(p.GetClockingScheme(), 5);
  // The document supplies 7708 for the missing element, not the 7900 that new preferences start
  // with.
  EXPECT_EQ(p.GetTarvoConfig().transceiver, 7708);
}

TEST_F(ProjectFile, AFileThatCannotBeReadLeavesThePreferencesAsTheyWere) {
  // The three cases fail at different stages, each with its own code: XML that breaks off inside a
  // closing tag, well-formed XML with the wrong root, and a file that was never written.
  folder.Write("broken.wzfprj", "<BrevikWizard><Clock>40 MHz</Clock");
  folder.Write("other.wzfprj", "<OtherRoot/>");
  const struct {
    const char* name;
    const char* code;
  } cases[] = {
      {"broken.wzfprj", "0x80040005"},
      {"other.wzfprj", "0x8004000D"},
      {"missing.wzfprj", "0x80040004"},
  };
  for (const auto& c : cases) {
    CPreferences p;
    DistinctPreferences(p, Folder());
    const std::vector<std::string> before = Kept(p);
    // The fixture's list outlasts the loop, so it is emptied to count only the boxes of this load.
    boxes.shown.clear();
    EXPECT_FALSE(p.Load(folder.Path(c.name).c_str())) << c.name;
    EXPECT_EQ(Kept(p), before) << c.name;
    // The path is taken over even though the load fails; only the members of the table stay as
    // they were.
    EXPECT_EQ(p.GetProjectFile(), folder.Path(c.name));
    // The first box is read below, so the test has to stop if there is none.
    ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
    EXPECT_EQ(boxes.shown[0].text,
              folder.Path(c.name) + " could not be loaded (failure code " + c.code +
                  "). The tool will continue to work, but the preferences will use default "
                  "values, not the ones from the project file");
    EXPECT_EQ(boxes.shown[0].caption, "Error");
    EXPECT_EQ(boxes.shown[0].style, plat::MB_OK | plat::MB_ICONWARNING);
  }
}

TEST_F(ProjectFile, AMalformedTypedValueThrowsAndChangesNothing) {
  // These members are read strictly: a leading letter or a trailing blank is an error and not a
  // fall-back value. The error comes as an exception, whereas an unreadable file makes Load return
  // false.
  const struct {
    const char* what;
    std::function<void(pugi::xml_node)> edit;
    const char* text;
  } cases[] = {
      {"Family", [](pugi::xml_node r) { r.child("Family").text() = "x12"; },
       "Malformed data in 'Family': 'x12' is not a well-formatted unsigned integer [BVK#63]"},
      {"tarvo-transceiver", [](pugi::xml_node r) { r.child("tarvo-transceiver").text() = "7708 "; },
       "Malformed data in 'tarvo-transceiver': '7708 ' is not a well-formatted unsigned integer "
       "[BVK#63]"},
      {"UseExplicitProgramID",
       [](pugi::xml_node r) { r.attribute("UseExplicitProgramID").set_value("yes"); },
       "Unexpected non-numeric value found in XML data (Error accessing XML tag: "
       "UseExplicitProgramID Value: 'yes') [DXV#101]"},
  };
  for (const auto& c : cases) {
    // A second, well-formed member is changed as well. If values were stored while the file is
    // being read, the changed micro server would show up in the preferences.
    const std::string path = WriteDocument("typed.wzfprj", [&](pugi::xml_node r) {
      r.child("MicroServer").text() = "Changed";
      c.edit(r);
    });
    CPreferences p;
    DistinctPreferences(p, Folder());
    const std::vector<std::string> before = Kept(p);
    EXPECT_EQ(ThrownText([&] { p.Load(path.c_str()); }), c.text) << c.what;
    EXPECT_EQ(Kept(p), before) << c.what;
  }
}

TEST_F(ProjectFile, GivesANameWithoutExtensionTheProjectExtension) {
  // The dot in the folder's name must not pass for the extension of the file, which has none.
  std::filesystem::create_directory(folder.Path("dir.v"));
  CPreferences p;
  ASSERT_TRUE(p.Save(folder.Path("dir.v/dev").c_str(), true));
  EXPECT_EQ(p.GetProjectFile(), folder.Path("dir.v/dev.wzfprj"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder.Path("dir.v/dev.wzfprj")));
  CPreferences q;
  // Load completes the name by the same rule, so the short name that was saved also opens the
  // file.
  EXPECT_TRUE(q.Load(folder.Path("dir.v/dev").c_str()));
  EXPECT_EQ(q.GetProjectFile(), folder.Path("dir.v/dev.wzfprj"));
  ASSERT_TRUE(p.Save(folder.Path("dev.old").c_str(), true));
  EXPECT_EQ(p.GetProjectFile(), folder.Path("dev.old")) << "an extension of its own stays";
}

TEST_F(ProjectFile, SavesOnlyAChangeUnlessForced) {
  const std::string path = folder.Path("dev.wzfprj");
  CPreferences p;
  ASSERT_TRUE(p.Save(path.c_str(), true));
  // With the file gone, any write would bring it back, which makes a skipped save visible.
  std::filesystem::remove(path);
  // A null path stands for the current project file. A save with nothing to write still reports
  // success.
  EXPECT_TRUE(p.Save(nullptr, false));
  EXPECT_FALSE(std::filesystem::exists(path)) << "nothing changed, nothing written";

  // Choosing the server's clock, or only another Tarvo transceiver, is a change to keep.
  p.SetClock("Server default");
  ASSERT_TRUE(p.Save(path.c_str(), false));
  // The save before this cleared the mark, so the transceiver is the only change left to cause the
  // next write.
  p.GetTarvoConfig().transceiver = 7708;
  ASSERT_TRUE(p.Save(nullptr, false));
  CPreferences q;
  ASSERT_TRUE(q.Load(path.c_str()));
  EXPECT_EQ(q.GetClock(), "");
  EXPECT_EQ(q.GetClockDisplay(), "Server default");
  EXPECT_EQ(q.GetTarvoConfig().transceiver, 7708);
}

TEST_F(ProjectFile, KeepsTheProgramIdOnlyWhenItIsExplicit) {
  const std::string path = folder.Path("dev.wzfprj");
  CPreferences p;
  p.SetProgramID("9F:FF:FF:05:00:0A:04:01");
  // This has to follow SetProgramID, which turns the flag on when the ID changes.
  p.SetUseExplicitProgramID(false);
  ASSERT_TRUE(p.Save(path.c_str(), true));
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file(path.c_str()));
  // The file gets the default ID in place of the one held, because that one is not explicit.
  EXPECT_STREQ(document.document_element().child_value("ProgramID"), "9F:FF:FF:00:00:00:04:00");

  CPreferences q;
  // Setting this ID also makes it explicit. The load must leave the ID alone, since the file does
  // not mark its own as explicit, but still take over the cleared flag.
  q.SetProgramID("9F:FF:FF:11:22:33:04:02");
  ASSERT_TRUE(q.Load(path.c_str()));
  EXPECT_EQ(q.GetProgramID(), "9F:FF:FF:11:22:33:04:02");
  EXPECT_FALSE(q.GetUseExplicitProgramID());
}

TEST_F(ProjectFile, KeepsAnAlternateClockInItsDisplayForm) {
  const std::string path = folder.Path("dev.wzfprj");
  CPreferences p;
  p.SetClock("6.5536 MHz");
  ASSERT_TRUE(p.Save(path.c_str(), true));
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file(path.c_str()));
  // The preferences hold clock 5 with factor 1.31072, and the file keeps their product, 6.5536.
  // Reading that text splits it into the same pair again.
  EXPECT_STREQ(document.document_element().child_value("Clock"), "6.5536 MHz");
  CPreferences q;
  ASSERT_TRUE(q.Load(path.c_str()));
  EXPECT_EQ(q.GetClock(), "5");
  EXPECT_DOUBLE_EQ(q.GetClockFactor(), 1.31072);
}

TEST_F(ProjectFile, AnEmptyModelFileStaysEmpty) {
  const std::string path = folder.Path("dev.wzfprj");
  CPreferences p;
  ASSERT_TRUE(p.Save(path.c_str(), true));
  CPreferences q;
  // A path is set beforehand, so that the empty one must come from the file. It must not turn into
  // the project's folder when relative paths are resolved.
  q.SetModelFile("/somewhere/else.kx");
  ASSERT_TRUE(q.Load(path.c_str()));
  EXPECT_EQ(q.GetModelFile(), "");
}

TEST_F(ProjectFile, AFailedSaveKeepsTheOldFile) {
  // A name this long leaves no room for the temporary file the save writes first.
  const std::string name = std::string(243, 'p') + ".wzfprj";
  const std::string path = folder.Write(name, "the old project");
  CPreferences p;
  DistinctPreferences(p, Folder());
  EXPECT_FALSE(p.Save(path.c_str(), true));
  // The old content survives because the failure comes before the project file itself is touched.
  EXPECT_EQ(ReadBytes(path), "the old project");
  EXPECT_TRUE(p.IsModified()) << "the change is still to be saved";
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text,
            path + " could not be stored (failure code 0x80040009). The tool will continue to "
                   "work, but your preferences will not be available the next time");
  EXPECT_EQ(boxes.shown[0].caption, "Error");
  EXPECT_EQ(boxes.shown[0].style, plat::MB_OK | plat::MB_ICONWARNING);
}

} // namespace
