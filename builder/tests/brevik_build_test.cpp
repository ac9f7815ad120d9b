// The Brevik pipeline's own steps: the server's files and their clock suffixes, the clock code,
// the communication parameters through the calculator, the image copy, and the checks of the
// transceiver, the server's symbols and the model's requirements.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/codegen/ansi_c.h"
#include "builder/common/symbol_table.h"
#include "builder/model/file_access_prefs.h"
#include "builder/model/kxt.h"
#include "builder/model/xif_file.h"
#include "builder/pipeline/builder.h"
#include "builder/project/micro_server_db.h"
#include "builder/project/preferences.h"
#include "builder/project/std_transceiver.h"
#include "builder/project/targets.h"
#include "builder/service/build_configuration.h"
#include "builder/tests/installation_support.h"
#include "builder/tests/project_support.h"
#include "builder/tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using builder_test::DataPath;
using builder_test::RecordingConsole;
using builder_test::ScopedMacro;

constexpr unsigned kServerFile = 22; // string 22, "Brevik Micro Server attributes"

// The expected paths start here, in the same installation the builder under test works on.
std::string ServerFolder() {
  return builder_test::BuildRoot() + "/Brevik/MicroServers";
}

// Codes 1 to 7 have a suffix, and a code outside them gives null. Of the codes tried with both
// flags, 3 keeps .025, while 4 changes from .050 to .065 on the alternate clock.
TEST(ClockSuffix, FollowsTheClockCodeAndTheAlternateFactor) {
  const struct {
    int code;
    bool standard;
    const char* suffix;
  } cases[] = {{1, true, ".006"},  {2, true, ".012"},  {3, true, ".025"},   {3, false, ".025"},
               {4, true, ".050"},  {4, false, ".065"}, {5, true, ".100"},   {6, true, ".200"},
               {7, false, ".400"}, {0, true, nullptr}, {-1, true, nullptr}, {8, true, nullptr}};
  for (const auto& c : cases) {
    const char* suffix = CBuilder::GetClockSuffix(c.code, c.standard);
    // EXPECT_STREQ accepts null pointers and finds null equal only to null, so the rows without a
    // suffix need no branch of their own.
    EXPECT_STREQ(suffix, c.suffix) << c.code << (c.standard ? " standard" : " alternate");
  }
}

/// A Brevik run on the build tree's installation, with the database loaded and the output in a
/// folder of its own.
class Brevik : public ::testing::Test {
protected:
  // The body uses EXPECT because ASSERT returns from its function with a value, which a
  // constructor does not allow. The builder already holds the addresses of the target, database
  // and preferences when they are filled here.
  Brevik() {
    std::string errors;
    EXPECT_TRUE(database.Load(errors)) << errors;
    CTargets targets;
    targets.SetCurrent(1);
    EXPECT_TRUE(targets.GetCurrent(&target));
    preferences.SetOutputFolder(folder.Path("out"));
    preferences.SetBaseName("dev");
    fs::create_directory(folder.Path("out"));
    // Drops whatever the setup reported, so that a test's TakeProblems() gives only its own
    // messages.
    console.Take();
  }
  /// The run after its micro-server check, for the project's server, transceiver, clock and
  /// multiplier.
  void Choose(const char* server, const char* transceiver, const char* clock,
              const char* multiplier = "1/2") {
    preferences.SetMicroServer(server);
    preferences.SetTransceiver(transceiver);
    preferences.SetClock(clock);
    preferences.SetClockMultiplier(multiplier);
    // A failed ASSERT returns from this helper only; the calling test goes on to its own checks.
    ASSERT_TRUE(builder.CheckMicroServerChoice()) << server << " " << transceiver << " " << clock;
    // The server's interface is read before the clock code is determined, since a project clock of
    // "*" takes its code from that file.
    serverInterface.Read(&console, builder.GetServerFilePath(".xif", nullptr).c_str(), kServerFile);
    builder.DetermineClockCode(serverInterface);
  }

  builder_test::TestHive hive;
  plat_test::ScratchFolder folder;
  RecordingConsole console;
  CPreferences preferences;
  CCodeGenerators generators;
  CTarget target;
  MicroServerDb::CMicroServerDb database;
  // The builder is given pointers to the members above, so it is declared after them: members are
  // built in this order and destroyed in reverse, which keeps the pointers valid for its whole
  // life.
  CBuilder builder{&console, &preferences, &generators, &target, &database, kBrevikBuild};
  CXifFile serverInterface{&console};
};

// The path is the folder, the server's name, the extension unless the name already ends with it,
// and the clock suffix if one is given. A subfolder such as "vendor" is allowed. An absolute name
// is refused with an empty path, and so is one that climbs out: "vendor/../../Custom" goes down
// one level and up two.
TEST_F(Brevik, FindsTheServersFilesInTheMicroServerFolderOnly) {
  const struct {
    const char* server;
    const char* extension;
    const char* suffix;
    std::string path; // "" for a refused name
  } cases[] = {
      {"FT 7702 Omnicell", ".xif", nullptr, ServerFolder() + "/FT 7702 Omnicell.xif"},
      {"FT 7702 Omnicell", ".nei", ".200", ServerFolder() + "/FT 7702 Omnicell.nei.200"},
      // A file of the folder that exists in other letter case is found.
      {"ft 7702 omnicell", ".sym", nullptr, ServerFolder() + "/FT 7702 Omnicell.sym"},
      // The extension is not doubled, and a point elsewhere in the name does not stand for it.
      {"Custom.xif", ".xif", nullptr, ServerFolder() + "/Custom.xif"},
      {"Custom.xif", ".sym", nullptr, ServerFolder() + "/Custom.xif.sym"},
      {"BK 3.1", ".h", nullptr, ServerFolder() + "/BK 3.1.h"},
      {"vendor/Custom", ".xif", nullptr, ServerFolder() + "/vendor/Custom.xif"},
      {"/etc/Custom", ".xif", nullptr, ""},
      {"../Custom", ".sym", nullptr, ""},
      {"vendor/../../Custom", ".xif", nullptr, ""},
  };
  for (const auto& c : cases) {
    // The builder reads the name through its pointer to the preferences, so one builder serves all
    // rows.
    preferences.SetMicroServer(c.server);
    EXPECT_EQ(builder.GetServerFilePath(c.extension, c.suffix), c.path) << c.server << c.extension;
  }
}

// Each doubling of the clock raises the code by one: 0.625 MHz is 1, and four doublings later 10
// MHz is 5. Only "*" falls back to the server's own code, and an empty clock gives -1.
TEST_F(Brevik, TakesTheServersDefaultClockCodeForAnyClock) {
  // Indices count from 0, so this is the second cell of the second number row. Its 6 differs from
  // the code of every other row of the table, so the fallback cannot be mistaken for a computed
  // code.
  serverInterface.rows[1][1].Set(6);
  const struct {
    const char* clock;
    int code;
  } cases[] = {{"10", 5}, {"0.625", 1}, {"*", 6}, {"", -1}};
  for (const auto& c : cases) {
    preferences.SetClock(c.clock);
    builder.DetermineClockCode(serverInterface);
    EXPECT_EQ(builder.GetRunClockCode(), c.code) << c.clock;
  }
}

// Each row runs the whole path: Choose fixes server, transceiver and clock, the builder computes
// the parameters and hands them to the generator, and the test reads them back from there.
TEST_F(Brevik, ComputesTheCommunicationParametersOfTheChosenTransceiverAndClock) {
  const struct {
    const char* server;
    const char* transceiver;
    const char* clock;
    const char* multiplier;
    bool masterSlave, attenuation;
    std::vector<int> bytes;
  } cases[] = {
      // 20 MHz at 1/2: a communication clock of 10 MHz.
      {"FT 7702 Omnicell",
       "TP/FT-10",
       "20",
       "1/2",
       false,
       false,
       {46, 17, 1, 128, 24, 0, 8, 0, 4, 14, 4, 0, 0, 0, 0, 6}},
      // The 6.5536 MHz rate holds its factor; taken twice, it would be no clock of its family.
      {"FT 7702 Omnicell",
       "TP/FT-10",
       "6.5536",
       "1",
       true,
       true,
       {36, 29, 0, 84, 16, 0, 6, 0, 4, 14, 4, 0, 0, 0, 0, 4}},
      {"BK_PL3_10000kHz",
       "PL-20A",
       "10",
       "1",
       false,
       false,
       {45, 66, 3, 231, 130, 44, 80, 0, 2, 10, 20, 2, 0, 0, 0, 5}},
  };
  for (const auto& c : cases) {
    Choose(c.server, c.transceiver, c.clock, c.multiplier);
    // Both flags are set in every round because the preferences outlive it; otherwise the second
    // row's true values would still hold in the third.
    preferences.SetMac(c.masterSlave);
    preferences.SetAttenuation(c.attenuation);
    CStdTransceiver standard(&console, &preferences, &serverInterface);
    // A fresh generator in each round ensures that the bytes compared come from this row's
    // computation.
    AnsiC generator(AnsiCBuild{"Brevik", false});
    ASSERT_TRUE(builder.ComputeCommParameters(standard, generator))
        << c.server << " " << c.clock << "\n"
        << testing::PrintToString(console.TakeProblems());
    // GetCommParameters receives a bare pointer without a length, so the buffer must have room for
    // all sixteen bytes.
    uint8_t bytes[16];
    generator.GetCommParameters(bytes);
    EXPECT_EQ(std::vector<int>(bytes, bytes + 16), c.bytes) << c.server << " " << c.clock;
  }
}

// The choice made first is a valid one, and each block then spoils a single setting, so the reason
// after the common opening of the message can come only from that setting. The generator is shared
// by both blocks.
TEST_F(Brevik, ReportsCommunicationParametersThatCannotBeComputed) {
  Choose("FT 7702 Omnicell", "TP/FT-10", "20");
  AnsiC generator(AnsiCBuild{"Brevik", false});
  {
    // The transceiver the project names is none of the transceiver document's.
    preferences.SetTransceiver("TP/FT-11");
    CStdTransceiver standard(&console, &preferences, &serverInterface);
    EXPECT_FALSE(builder.ComputeCommParameters(standard, generator));
    EXPECT_EQ(console.TakeProblems(),
              std::vector<std::string>{
                  "Error: Fail to compute communication parameters: The TP/FT-11 transceiver "
                  "cannot be found in the standard transceiver database stdxcvr.xml [BVK#15]"});
  }
  {
    // The alternate clock family has no 10 MHz communication clock: the calculator refuses.
    preferences.SetTransceiver("TP/FT-10");
    // The factor leads to the alternate family: 5 MHz times 1.31072 is 6.5536 MHz. The transceiver
    // has been put right first, so the lookup passes and the refusal is the calculator's.
    preferences.SetClockFactor(1.31072);
    CStdTransceiver standard(&console, &preferences, &serverInterface);
    EXPECT_FALSE(builder.ComputeCommParameters(standard, generator));
    EXPECT_EQ(console.TakeProblems(),
              std::vector<std::string>{"Error: Fail to compute communication parameters: the "
                                       "clock is not a communication or media-access clock of "
                                       "the chip [WZF#38]"});
  }
  uint8_t bytes[16];
  // Neither failed run may leave parameters behind in the generator; reading them must throw
  // rather than deliver bytes.
  EXPECT_THROW(generator.GetCommParameters(bytes), CKawException) << "no parameters were set";
}

// A copy that fails has two reports: a warning if an older file stays in place, an error if there
// is none. Both return false.
TEST_F(Brevik, AFailedImageCopyKeepsTheFileItWouldHaveReplaced) {
  // A source that fails in the middle of the copy: reading it gives an input/output error.
  const std::string source = folder.Path("broken.nei");
  // The link opens normally, but reading starts at address 0 of the process, which is not mapped,
  // so the failure comes after the copy has begun. This relies on Linux's /proc.
  fs::create_symlink("/proc/self/mem", source);
  const std::string existing = folder.Write("out/dev.nei", "the image of the last build\n");
  EXPECT_FALSE(builder.CopyImageFile(source, existing));
  EXPECT_EQ(builder_test::ReadBytes(existing), "the image of the last build\n");
  EXPECT_EQ(console.TakeProblems(),
            std::vector<std::string>{"Warning: The Mirco Server image file " + existing +
                                     " already exists in the project folder and has not been "
                                     "overwritten [WZF#4020]"});

  const std::string image = ServerFolder() + "/FT 7702 Omnicell.nei.200";
  // The target's folder does not exist, so there is no older file to keep and the error is
  // reported instead of the warning.
  EXPECT_FALSE(builder.CopyImageFile(image, folder.Path("no/such/folder/dev.nei")));
  const std::vector<std::string> problems = console.TakeProblems();
  // This must be an ASSERT, because the lines below index problems[0].
  ASSERT_EQ(problems.size(), 1u);
  // Only the beginning and the end are compared; the reason between them is left open, so the test
  // does not depend on its wording.
  EXPECT_TRUE(problems[0].starts_with("Error: The " + image +
                                      " Micro Server image file cannot be copied into the "
                                      "project folder: "))
      << problems[0];
  EXPECT_TRUE(problems[0].ends_with(" [WZF#58]")) << problems[0];

  // With a readable source the same existing file is replaced, which shows that it was kept above
  // because of the failure and not merely because it was there.
  EXPECT_TRUE(builder.CopyImageFile(image, existing));
  EXPECT_EQ(builder_test::ReadBytes(existing), builder_test::ReadBytes(image));
}

// The first three servers named accept only certain channel types: Power (15) and Twisted (4)
// pass, Coax (5) does not. The Omnicell server takes Coax as well, so there the clock decides. The
// message gives the server's name in lower case.
TEST_F(Brevik, ChecksTheTransceiverAgainstTheServerFamilyAndTheClock) {
  // For this test the transceiver document is a fixture, which supplies the four transceivers
  // named in the table.
  ScopedMacro documents("$StdXcvrTyp$", DataPath("brevik/StdXcvr.xml"));
  // Choose is not called here, so no file has filled the server's interface; the cells are set by
  // hand.
  serverInterface.rows[2][0].Set(1);
  serverInterface.rows[2][1].Set(70);
  const struct {
    const char* server;
    const char* transceiver; // Twisted 4, Power 15, Coax 5 and Slow 4, the last from clock 7
    const char* clock;
    std::string problem;
  } cases[] = {
      {"BK_PL3_10000kHz", "Power", "10", ""},
      {"BK_PL3_10000kHz", "Coax", "10",
       "Error: A Coax transceiver can not be used with the bk_pl3_10000khz Micro Server. The "
       "Micro Server can only be used with a transceiver for the TP/FT-10, PL-20* channel "
       "types. [WZF#44]"},
      {"brevik7704_V2_20000kHz", "Coax", "20",
       "Error: A Coax transceiver can not be used with the brevik7704_v2_20000khz Micro Server. "
       "The Micro Server can only be used with a transceiver for the TP/FT-10, PL-20* channel "
       "types. [WZF#44]"},
      {"BK_Qmx10_20000kHz", "Twisted", "20", ""},
      {"FT 7702 Omnicell", "Coax", "20", ""},
      {"FT 7702 Omnicell", "Slow", "20",
       "Error: The chosen clock rate is too low for use with the selected transceiver [WZF#17]"},
      {"FT 7702 Omnicell", "Slow", "40", ""},
  };
  for (const auto& c : cases) {
    preferences.SetMicroServer(c.server);
    preferences.SetTransceiver(c.transceiver);
    preferences.SetClock(c.clock);
    // The clock code is worked out anew in each round because the limit of Slow is a code: 20 MHz
    // gives 6, below its 7, and 40 MHz gives 7.
    builder.DetermineClockCode(serverInterface);
    CStdTransceiver standard(&console, &preferences, &serverInterface);
    EXPECT_EQ(builder.CheckTransceiverModel(standard), c.problem.empty())
        << c.server << " " << c.transceiver;
    EXPECT_EQ(console.TakeProblems(),
              c.problem.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.problem})
        << c.server << " " << c.transceiver;
  }
}

/// An interface table of the message tags given (1 bindable, 0 not), optionally with a file
/// transfer interface and a configuration property reached through it.
CKxt Model(RecordingConsole& console, plat_test::ScratchFolder& folder,
           const std::vector<int>& tags, bool fileTransfer) {
  std::string text = "VERSION 2 2\n";
  // The tag's position serves as index and in its name: tags {1, 0} give "MT 0 tag0 1" and "MT 1
  // tag1 0".
  for (size_t i = 0; i < tags.size(); ++i)
    text += "MT " + std::to_string(i) + " tag" + std::to_string(i) + " " + std::to_string(tags[i]) +
            "\n";
  if (fileTransfer)
    text += "NV 0 nviFileReq SNVT_file_req 0 0 0 0 0 0 0 0 0 changeable:0 cp:0 \"\" key:1 "
            "inheriting:0 auth-cfg:0 prio-cfg:0 svc-cfg:0 max-rate:0 mean-rate:0\n"
            "NV 1 nvoFileStat SNVT_file_status 0 0 0 0 1 0 0 0 0 changeable:0 cp:0 \"\" key:2 "
            "inheriting:0 auth-cfg:0 prio-cfg:0 svc-cfg:0 max-rate:0 mean-rate:0\n"
            "CP 0 minDelta_0 SCPT_delay 0 0 \"0,,0\\x80,17,2;\" key:20 inheriting:0\n";
  CKxt kxt(&console);
  // Every call writes the same model.kxt, so the text is read at once, before another call can
  // replace it.
  EXPECT_TRUE(kxt.Read(folder.Write("model.kxt", text).c_str())) << text;
  return kxt;
}

// A symbol counts as present by its value once the constant mask is taken off: with the mask C000,
// C001 leaves 1 and is a yes, while C002 leaves 2 and C000 leaves 0, both a no. Without
// _const_mask nothing can be judged, and the check fails.
TEST_F(Brevik, NotesTheServersSymbols) {
  const struct {
    const char* symbols;
    bool alternate;
    std::string problem;
    bool explicitAddressing; // the server offers it
  } cases[] = {
      {"C000 _const_mask\nC001 _supports_explicit_addressing\n", false, "", true},
      {"C000 _const_mask\n", false, "", false},
      {"C000 _const_mask\nC002 _supports_explicit_addressing\n", false, "", false},
      {"C000 _const_mask\nC001 _alternate_clocking\n", true, "", false},
      {"C001 _supports_explicit_addressing\n", false,
       "Error: A required symbol, _const_mask, could not be found in the Micro Server's  symbol "
       "table. [WZF#40]",
       false},
      {"C000 _const_mask\nC000 _alternate_clocking\n", true,
       "Error: The selected Micro Server image cannot be used with a clock rate derived from "
       "6.5536MHz [WZF#45]",
       false},
      {"C000 _const_mask\n", true,
       "Error: The selected Micro Server image cannot be used with a clock rate derived from "
       "6.5536MHz [WZF#45]",
       false},
  };
  const CKxt kxt = Model(console, folder, {0}, false);
  const CFileAccessPrefs access;
  int file = 0;
  for (const auto& c : cases) {
    // The alternate factor makes _alternate_clocking a condition; with factor 1.0 its absence is
    // no problem.
    preferences.SetClockFactor(c.alternate ? 1.31072 : 1.0);
    CSymbolTable symbols;
    // Each round writes a file of its own: 1.sym, 2.sym and so on.
    ASSERT_TRUE(symbols.Read(folder.Write(std::to_string(++file) + ".sym", c.symbols).c_str()));
    EXPECT_EQ(builder.CheckServerSymbols(symbols), c.problem.empty()) << c.symbols;
    EXPECT_EQ(console.TakeProblems(),
              c.problem.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.problem})
        << c.symbols;
    if (!c.problem.empty())
      continue;
    // A message tag that cannot be bound needs explicit addressing of the server.
    CKxt model = kxt;
    // What CheckServerSymbols noted shows only here: the model's single tag cannot be bound, so
    // the requirements are met exactly when the server offers explicit addressing.
    EXPECT_EQ(builder.CheckRequirements(model, access), c.explicitAddressing) << c.symbols;
    // The warnings about enabled features are dropped, so the next round's comparison of problems
    // starts from an empty console.
    console.Take();
  }
}

// A tag that cannot be bound, or a file transfer interface, turns on explicit addressing; a tag of
// either kind, or file transfer, turns on application messages. If the server lacks explicit
// addressing, the flag is still turned on, but the check fails. A feature that was already
// requested brings no warning about being enabled.
TEST_F(Brevik, TurnsOnWhatTheModelRequiresAndKeepsTheDecisions) {
  const std::string explicitOn = "Warning: Explicit addressing support has been enabled to meet "
                                 "the application's requirements [WZF#4013]",
                    messagesOn = "Warning: Application message support has been enabled to meet "
                                 "the application's requirements [WZF#4021]",
                    unsupported = "Error: The chosen Micro Server does not support explicit "
                                  "addressing [WZF#43]",
                    noTags = "Warning: Application messaging support has been requested, but "
                             "no message tag is declared [WZF#4022]",
                    suspect = "Warning: The FTP server interface is suspect: no non-bindeable "
                              "message tag has been declared [WZF#4016]";
  const struct {
    const char* what;
    std::vector<int> tags;
    bool fileTransfer, serverHasExplicit, messagesRequested;
    bool ok, explicitAddressing, applicationMessages;
    std::vector<std::string> problems;
  } cases[] = {
      {"nothing needed", {}, false, false, false, true, false, false, {}},
      {"a bindable tag", {1}, false, false, false, true, false, true, {messagesOn}},
      {"an unbound tag", {1, 0}, false, true, false, true, true, true, {explicitOn, messagesOn}},
      {"an unbound tag, no server support",
       {0},
       false,
       false,
       true,
       false,
       true,
       true,
       {explicitOn, unsupported}},
      {"messages without tags", {}, false, false, true, true, false, true, {noTags}},
      {"file transfer", {}, true, true, false, true, true, true, {explicitOn, messagesOn, suspect}},
      {"file transfer with an unbound tag", {0}, true, true, true, true, true, true, {explicitOn}},
  };
  for (const auto& c : cases) {
    // CheckRequirements writes its decision back into the preferences, so each round must start
    // from a known state or it would inherit the flag of the row before.
    preferences.SetWantExplicitAddressing(false);
    preferences.SetWantApplicationMessages(c.messagesRequested);
    CSymbolTable symbols;
    // The mask is 0 here, so the value 1 of the second symbol stands as it is and means yes.
    ASSERT_TRUE(symbols.Read(folder
                                 .Write(std::string(c.what) + ".sym",
                                        c.serverHasExplicit
                                            ? "0 _const_mask\n1 _supports_explicit_addressing\n"
                                            : "0 _const_mask\n")
                                 .c_str()));
    // This comes before CheckRequirements, which relies on the explicit addressing support noted
    // here, and it replaces what the row before left noted.
    ASSERT_TRUE(builder.CheckServerSymbols(symbols));
    CKxt kxt = Model(console, folder, c.tags, c.fileTransfer);
    CFileAccessPrefs access;
    ASSERT_TRUE(access.Evaluate(&console, &preferences, &kxt, nullptr,
                                CFileAccessPrefs::kNoFirmware, true));
    // Confirms that the model leads to the FTP access method exactly in the file transfer rows;
    // without that, their expectations would test nothing.
    EXPECT_EQ(access.GetAccessMethod() == CFileAccessPrefs::methodFtp, c.fileTransfer) << c.what;
    // Evaluate may have reported something of its own; it is removed so that the list below holds
    // only what CheckRequirements says.
    console.Take();
    EXPECT_EQ(builder.CheckRequirements(kxt, access), c.ok) << c.what;
    // The vectors compare element by element, so the order of the messages counts too: explicit
    // addressing first, then application messages, then the suspect interface.
    EXPECT_EQ(console.TakeProblems(), c.problems) << c.what;
    EXPECT_EQ(builder.GetExplicitAddressing(), c.explicitAddressing) << c.what;
    EXPECT_EQ(builder.GetApplicationMessages(), c.applicationMessages) << c.what;
    EXPECT_EQ(preferences.GetWantExplicitAddressing(), c.explicitAddressing) << c.what;
  }
}

} // namespace
