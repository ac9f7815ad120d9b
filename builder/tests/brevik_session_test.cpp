// Brevik and Dorv builds as the wizard runs them: the command engine with gen_brevik or
// gen_quendel as its secondary, the project's settings sent by number, Execute, and what the
// build leaves in the output folder and says on the way. The builder compiles through a nested
// engine session on the tests' compilers, whose empty interface files are filled from fixtures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "builder/tests/installation_support.h"
#include "cmdengine/cmx_client.h"
#include "platform/dynamic_library.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;
using Row = std::vector<long>;

// The builder's command ids that the wizard sends.
enum : int {
  kServer = 0,
  kTransceiver = 1,
  kPid = 2,
  kClock = 6,
  kVerbose = 8,
  kSource = 9,
  kBaseName = 10,
  kOut = 11,
  kMultiplier = 40
};

/// The lines the engine hands the wizard's callback, kept for the test to read.
struct Transcript {
  static void Add(int level, const char* text) { lines.emplace_back(level, text); }
  static bool Has(const std::string& text) {
    for (const auto& line : lines)
      if (line.second == text)
        return true;
    return false;
  }
  static int Errors() {
    int errors = 0;
    for (const auto& line : lines)
      errors += (line.first & 0x0F) == 2;
    return errors;
  }
  static std::string Text() {
    std::string text;
    for (const auto& line : lines)
      text += std::to_string(line.first) + " " + line.second + "\n";
    return text;
  }
  static inline std::vector<std::pair<int, std::string>> lines;
};

std::string Fixture(const std::string& name) {
  return std::string(NEXORA_TEST_DATA) + "/brevik/" + name;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The five number rows of an external interface file as written: the lines after the
/// program-ID line.
std::vector<Row> Rows(const std::string& path) {
  std::istringstream text(Bytes(path));
  std::vector<Row> rows;
  std::string line;
  // The three header lines, the blank line and the program-ID line.
  for (int i = 0; i < 5; ++i)
    std::getline(text, line);
  while (rows.size() < 5 && std::getline(text, line)) {
    std::istringstream numbers(line);
    Row row;
    for (long n; numbers >> n;)
      row.push_back(n);
    rows.push_back(row);
  }
  return rows;
}

Row Numbers(const char* text) {
  std::istringstream numbers(text);
  Row row;
  for (long n; numbers >> n;)
    row.push_back(n);
  return row;
}

/// The names of the files a folder holds.
std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

/// The micro-server folder of the build tree's installation.
std::string ServerFile(const std::string& name) {
  return builder_test::BuildRoot() + "/Brevik/MicroServers/" + name;
}

/// One build's settings, as the wizard's pages give them.
struct Project {
  const char* library = "gen_brevik";
  std::string model = Fixture("dev.kx");
  const char* server = "FT 7702 Omnicell";
  const char* transceiver = "TP/FT-10";
  const char* clock = "20";
  const char* multiplier = "1/2";
  int verbosity = 1;
};

class BrevikSession : public ::testing::Test {
protected:
  BrevikSession() { Transcript::lines.clear(); }

  /// Runs one build through the engine and gives its result.
  int Build(const Project& p) {
    CCmxClient engine("cmdengine");
    EXPECT_EQ(engine.Init(builder_test::BuildRoot(), Transcript::Add, p.library), CMX_OK)
        << Transcript::Text();
    if (p.server) {
      EXPECT_EQ(engine.SetOptionString(kServer, p.server), CMX_OK);
      EXPECT_EQ(engine.SetOptionString(kTransceiver, p.transceiver), CMX_OK);
      EXPECT_EQ(engine.SetOptionString(kMultiplier, p.multiplier), CMX_OK);
    }
    EXPECT_EQ(engine.SetOptionString(kPid, "9F:FF:FF:05:00:0A:04:01"), CMX_OK);
    EXPECT_EQ(engine.SetOptionString(kClock, p.clock), CMX_OK);
    EXPECT_EQ(engine.SetOptionString(kSource, p.model.c_str()), CMX_OK);
    EXPECT_EQ(engine.SetOptionString(kBaseName, "dev"), CMX_OK);
    EXPECT_EQ(engine.SetOptionString(kOut, out.c_str()), CMX_OK);
    EXPECT_EQ(engine.SetOptionNumber(kVerbose, p.verbosity), CMX_OK);
    return engine.Execute(0, nullptr).code;
  }
  std::string Output(const std::string& name) const { return out + "/" + name; }

  /// Whether the generated device files compile with the framework's sources.
  void ExpectFrameworkCompiles() {
    for (const char* source : {"BrevikDev.c", "BrevikApi.c"}) {
      const plat::ProcessResult gcc =
          plat::RunProcess("/usr/bin/gcc",
                           {"-std=c99", "-Wall", "-Wextra", "-Werror", "-I", out, "-c",
                            Output(source), "-o", folder.Path(std::string(source) + ".o")},
                           60000);
      EXPECT_EQ(gcc.exitCode, 0) << source;
    }
  }

  builder_test::TestHive hive;
  plat_test::ScratchFolder folder;
  const std::string out = folder.Path("out");
};

TEST_F(BrevikSession, BuildsForTheDefaultMicroServer) {
  ASSERT_EQ(Build(Project{}), 0) << Transcript::Text();
  EXPECT_EQ(Transcript::Errors(), 0) << Transcript::Text();

  const std::vector<Row> server = Rows(ServerFile("FT 7702 Omnicell.xif"));
  const std::vector<Row> xif = Rows(Output("dev.xif"));
  ASSERT_EQ(xif.size(), 5u);
  ASSERT_EQ(xif[0].size(), 43u);
  // Row 1 cell by cell: the .bif's row 1 is 2 15 0 2 1 3 * * * * 3 11 9 2 4 2 0 2 0 * *; the
  // model has two variables; the server's symbols give version 2 and capabilities 1 once the
  // constant mask 0xC000 is off.
  const struct {
    int first, last;
    const char* rule;
    long value; // -1: the server's cell
  } rules[] = {
      {0, 0, "domains", 2},         {1, 1, "server's addresses", -1},
      {2, 2, "the .bif's", 0},      {3, 3, "network variables", 2},
      {4, 4, "the .bif's tags", 1}, {5, 14, "server's buffers", -1},
      {15, 15, "fixed", 6},         {16, 16, "fixed", 0},
      {17, 21, "server's", -1},     {22, 22, "cell 3", 2},
      {23, 31, "server's", -1},     {32, 32, "cell 0", 2},
      {33, 33, "cell 1", 15},       {34, 34, "cell 4", 1},
      {35, 38, "server's", -1},     {39, 39, "version", 2},
      {40, 40, "capabilities", 1},  {41, 41, "server's", -1},
      {42, 42, "fixed", 0},
  };
  for (const auto& r : rules)
    for (int cell = r.first; cell <= r.last; ++cell)
      EXPECT_EQ(xif[0][cell], r.value < 0 ? server[0][cell] : r.value)
          << "row 1 cell " << cell << ": " << r.rule;
  // Row 2: the server's with the build's clock code (20 MHz: 6) and the standard input clock.
  Row row2 = server[1];
  row2[1] = 6;
  row2[12] = 10000000;
  EXPECT_EQ(xif[1], row2);
  // Rows 3 to 5: TP/FT-10 of the transceiver document, and the calculator's bytes 9 to 15 and
  // 2 to 6 at 20 MHz with the multiplier 1/2.
  EXPECT_EQ(xif[2], Numbers("1 7 1 5 78125 127 4 15 200 0"));
  EXPECT_EQ(xif[3], Numbers("78125 0 1 0 1 14 4 0 0 0 0 6"));
  EXPECT_EQ(xif[4], Numbers("0 0 0 4 0 0 0 12 1 6 1 128 24 0 8"));
  EXPECT_TRUE(fs::file_size(Output("dev.xfb")) > 0);

  // The server's images of the 20 MHz clock, under the project's base name, and its header.
  for (const char* kind : {".nei", ".nfi", ".nxe"}) {
    const std::string source = ServerFile(std::string("FT 7702 Omnicell") + kind + ".200");
    EXPECT_EQ(Bytes(Output(std::string("dev") + kind)), Bytes(source)) << kind;
    EXPECT_TRUE(
        Transcript::Has("Copied Micro Server image " + source + " into project folder [WZF#8004]"))
        << Transcript::Text();
  }
  EXPECT_EQ(Bytes(Output("BrevikApxHandlers.h")), Bytes(ServerFile("FT 7702 Omnicell.h")));
  EXPECT_TRUE(Transcript::Has("Hint: At least one persistent network variable has been declared "
                              "by your application. You must make sure to add support for "
                              "persistency [WZF#8003]"))
      << Transcript::Text();

  // What is left: the interface, the images, the generated files and the framework's sources.
  EXPECT_EQ(Files(out),
            (std::vector<std::string>{"BrevikApi.c", "BrevikApi.h", "BrevikApxHandlers.h",
                                      "BrevikDev.c", "BrevikDev.h", "VynCpTypes.h",
                                      "VynMemoryCallbacks.h", "VynNvTypes.h", "VynPlatform.h",
                                      "dev.nei", "dev.nfi", "dev.nxe", "dev.xfb", "dev.xif"}));
  ExpectFrameworkCompiles();
}

TEST_F(BrevikSession, BuildsForAServerWhoseImagesHaveNoClockSuffix) {
  Project p;
  p.server = "Brevik7704_v2_20000kHz";
  p.transceiver = "PL-20A";
  ASSERT_EQ(Build(p), 0) << Transcript::Text();

  const std::vector<Row> server = Rows(ServerFile("Brevik7704_v2_20000kHz.xif"));
  const std::vector<Row> xif = Rows(Output("dev.xif"));
  ASSERT_EQ(xif.size(), 5u);
  EXPECT_EQ(xif[0][1], server[0][1]);
  EXPECT_EQ(std::vector<long>(xif[0].begin() + 5, xif[0].begin() + 15),
            std::vector<long>(server[0].begin() + 5, server[0].begin() + 15));
  // Network-management version 3 and capabilities 5 from this server's symbols.
  EXPECT_EQ(xif[0][39], 3);
  EXPECT_EQ(xif[0][40], 5);
  EXPECT_EQ(xif[1][2], server[1][2]) << "the firmware version";
  // PL-20A: standard id 20, communication mode 2 (type 2), 5400 bit/s, priority 63, lowest
  // clock 5, packets of 18 bytes, an accuracy of 100.
  EXPECT_EQ(xif[2], Numbers("1 20 1 2 5400 63 5 18 100 0"));

  for (const char* kind : {".nei", ".nri", ".apb"})
    EXPECT_EQ(Bytes(Output(std::string("dev") + kind)),
              Bytes(ServerFile(std::string("Brevik7704_v2_20000kHz") + kind)))
        << kind;
  EXPECT_EQ(Bytes(Output("BrevikApxHandlers.h")), Bytes(ServerFile("Brevik7704_v2_20000kHz.h")));
  // The program ID's channel type is TP/FT-10's, not PL-20A's.
  EXPECT_TRUE(Transcript::Has("Warning: The channel type advertised in the program Id (4) does "
                              "not match the selected transceiver's identifier (PL-20A:15) "
                              "[WZF#4012]"))
      << Transcript::Text();
  ExpectFrameworkCompiles();
}

TEST_F(BrevikSession, TurnsOnWhatTheModelNeedsAndFailsWhereTheServerLacksIt) {
  // A message tag that cannot be bound needs explicit addressing, which this server's firmware
  // does not offer; the build writes its files and does not succeed.
  Project p;
  p.model = Fixture("nonbind.kx");
  p.server = "BK_PL3_10000kHz";
  p.transceiver = "PL-20A";
  p.clock = "10";
  EXPECT_EQ(Build(p), 100);
  EXPECT_TRUE(Transcript::Has("Warning: Explicit addressing support has been enabled to meet the "
                              "application's requirements [WZF#4013]"))
      << Transcript::Text();
  EXPECT_TRUE(Transcript::Has("Warning: Application message support has been enabled to meet "
                              "the application's requirements [WZF#4021]"))
      << Transcript::Text();
  EXPECT_TRUE(Transcript::Has(
      "Error: The chosen Micro Server does not support explicit addressing [WZF#43]"))
      << Transcript::Text();
  EXPECT_EQ(Transcript::Errors(), 1) << Transcript::Text();
  // The server's network-variable limit went to the compiler.
  EXPECT_TRUE(Transcript::Has("compiler option 31=62")) << Transcript::Text();
  const std::string header = Bytes(Output("BrevikDev.h"));
  EXPECT_NE(header.find("#define VYN_EXPLICIT_ADDRESSING (0x20|"), std::string::npos) << header;
  EXPECT_NE(header.find("#define VYN_APPLICATION_MESSAGES  1"), std::string::npos) << header;
  for (const char* kind : {".nfi", ".nxe", ".ndl"})
    EXPECT_EQ(Bytes(Output(std::string("dev") + kind)),
              Bytes(ServerFile(std::string("BK_PL3_10000kHz") + kind + ".100")))
        << kind;
}

TEST_F(BrevikSession, TheFlagsABuildTurnsOnDoNotCarryIntoTheNextBuild) {
  // gen_brevik stays loaded, as the wizard links it, so that its service keeps its settings
  // from one build to the next.
  plat::DynamicLibrary keep;
  ASSERT_TRUE(keep.Open("gen_brevik", reinterpret_cast<const void*>(&Transcript::Add)))
      << keep.Error();
  Project p;
  p.model = Fixture("nonbind.kx");
  ASSERT_EQ(Build(p), 0) << Transcript::Text();
  EXPECT_NE(Bytes(Output("BrevikDev.h")).find("#define VYN_EXPLICIT_ADDRESSING (0x20|"),
            std::string::npos);

  Transcript::lines.clear();
  p.model = Fixture("plain.kx");
  ASSERT_EQ(Build(p), 0) << Transcript::Text();
  const std::string header = Bytes(Output("BrevikDev.h"));
  EXPECT_NE(header.find("#define VYN_EXPLICIT_ADDRESSING (0x00|"), std::string::npos) << header;
  EXPECT_NE(header.find("#define VYN_APPLICATION_MESSAGES  0"), std::string::npos) << header;
}

TEST_F(BrevikSession, AnExceptionStopsTheBuildWithItsTextAndTheIntermediatesAreCleaned) {
  // The interface file lacks a cell that the merge reads.
  Project p;
  p.model = Fixture("unset.kx");
  EXPECT_EQ(Build(p), 100);
  EXPECT_TRUE(Transcript::Has("Error: An uninitialized property has been queried [BVK#4]"))
      << Transcript::Text();
  for (const char* gone : {"dev.bif", "dev.bf2", "dev.kxt"})
    EXPECT_FALSE(fs::exists(Output(gone))) << gone;
}

/// A session on an installation of its own, whose micro-server folder holds besides the
/// installed servers one that only its interface and symbol files describe.
class CustomServerSession : public BrevikSession {
protected:
  CustomServerSession() : root(MakeRoot()), rootHive(root) {}
  std::string MakeRoot() {
    const std::string path = folder.Path("root");
    const std::string servers = path + "/Brevik/MicroServers";
    fs::create_directories(servers);
    for (const auto& entry : fs::directory_iterator(builder_test::BuildRoot()))
      if (entry.path().filename() != "Brevik")
        fs::create_directory_symlink(entry.path(), path + "/" + entry.path().filename().string());
    for (const auto& entry : fs::directory_iterator(ServerFile("")))
      fs::create_symlink(entry.path(), servers + "/" + entry.path().filename().string());
    fs::copy_file(ServerFile("FT 7702 Omnicell.xif"), servers + "/Custom7702.xif");
    fs::copy_file(ServerFile("FT 7702 Omnicell.sym"), servers + "/Custom7702.sym");
    return path;
  }
  std::string root;
  builder_test::TestHive rootHive;
};

TEST_F(CustomServerSession, ListsTheServerFromItsInterfaceFileAndWarnsThatItHasNoImages) {
  Project p;
  p.server = "Custom7702";
  ASSERT_EQ(Build(p), 0) << Transcript::Text();
  EXPECT_TRUE(Transcript::Has(
      "Warning: No image files were found matching the Custom7702 Micro Server [WZF#4019]"))
      << Transcript::Text();
  EXPECT_FALSE(fs::exists(Output("dev.nei")));
  EXPECT_FALSE(fs::exists(Output("BrevikApxHandlers.h")));
  EXPECT_TRUE(fs::exists(Output("dev.xif")));
}

TEST_F(BrevikSession, RefusesAChoiceTheDatabaseDoesNotKnow) {
  const struct {
    const char* server;
    const char* transceiver;
    const char* clock;
    const char* multiplier;
    std::string error;
  } cases[] = {
      {"FT 7702 Omnicell", "PL-20A", "20", "1/2",
       "Error: The FT 7702 Omnicell Micro Server does not support transceiver PL-20A in the "
       "chosen configuration [WZF#68]"},
      {"FT 7702 Omnicell", "TP/FT-10", "2.5", "1/2",
       "Error: The FT 7702 Omnicell Micro Server does not support clock 2.5 MHz in the chosen "
       "configuration [WZF#67]"},
      {"FT 7702 Omnicell", "TP/FT-10", "20", "2",
       "Error: The FT 7702 Omnicell Micro Server does not support clock multiplier 2 in the "
       "chosen configuration [WZF#66]"},
      {"../FT 7702 Omnicell", "TP/FT-10", "20", "1/2",
       "Error: The Micro Server name ../FT 7702 Omnicell is refused: a Micro Server's files must "
       "lie in the Micro Server folder " +
           builder_test::BuildRoot() + "/Brevik/MicroServers [WZF#69]"},
  };
  for (const auto& c : cases) {
    Transcript::lines.clear();
    Project p;
    p.server = c.server;
    p.transceiver = c.transceiver;
    p.clock = c.clock;
    p.multiplier = c.multiplier;
    EXPECT_EQ(Build(p), 100) << c.error;
    EXPECT_TRUE(Transcript::Has(c.error)) << Transcript::Text();
    EXPECT_FALSE(Transcript::Has("Compiling " + Fixture("dev.kx") + "...")) << c.error;
  }
}

/// Dorv builds by gen_quendel, for the installed Dorv framework (capabilities 0x3) or, on a
/// machine whose Dorv framework has no capabilities, for that one.
class DorvSession : public BrevikSession {
protected:
  int BuildDorv() {
    Project p;
    p.library = "gen_quendel";
    p.server = nullptr;
    p.model = Fixture("props.kx");
    return Build(p);
  }
};

TEST_F(DorvSession, WritesTheFixedInterfaceWithTheFilesAndTagsItsCapabilitiesCarry) {
  ASSERT_EQ(BuildDorv(), 0) << Transcript::Text();
  std::vector<Row> xif = Rows(Output("dev.xif"));
  ASSERT_EQ(xif.size(), 5u);
  EXPECT_EQ(xif[0], Numbers("2 15 1 3 15 4 4 2 2 4 4 0 0 0 0 3 0 16 0 1 1 64 3 0 1 3 193 0 0 0 0 "
                            "0 2 15 1 0 0 0 0 2 1 0 0"));
  EXPECT_EQ(xif[1], Numbers("128 5 128 0 0 0 0 15 5 8 0 10 10000000 1"));
  EXPECT_EQ(xif[2], Numbers("1 7 1 1 4 4 4 15 200 0"));
  EXPECT_EQ(xif[3], Numbers("78125 0 0 0 0 0 164 0 0 0 0 0"));
  EXPECT_EQ(xif[4], Numbers("90 0 240 0 0 0 40 40 0 5 8 5 12 14 15"));
  const std::string text = Bytes(Output("dev.xif"));
  EXPECT_NE(text.find("FILE template 0 2"), std::string::npos) << text;
  EXPECT_NE(text.find("NVVAL\n0x00 0x14"), std::string::npos) << text;
  EXPECT_TRUE(fs::file_size(Output("dev.xfb")) > 0);
  // No C files, and no intermediates.
  EXPECT_EQ(Files(out), (std::vector<std::string>{"dev.xfb", "dev.xif"}));
  EXPECT_EQ(Transcript::Errors(), 0) << Transcript::Text();
}

/// A machine whose Dorv framework has none of the capability bits.
class BareDorvSession : public DorvSession {
protected:
  builder_test::TestHive bare{builder_test::BuildRoot(),
                              "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Parlane Dizerizud "
                              "Ivivuvovi\\Targets\\Dorv]\n\"Capabilities\"=dword:00000000\n"};
};

TEST_F(BareDorvSession, LeavesOutTagsAndFilesWithAWarningForEach) {
  ASSERT_EQ(BuildDorv(), 0) << Transcript::Text();
  const std::vector<Row> xif = Rows(Output("dev.xif"));
  ASSERT_EQ(xif.size(), 5u);
  EXPECT_EQ(xif[0][2], 0);
  EXPECT_EQ(xif[0][4], 0);
  EXPECT_EQ(xif[0][34], 1);
  const std::string text = Bytes(Output("dev.xif"));
  EXPECT_EQ(text.find("FILE "), std::string::npos) << text;
  EXPECT_NE(text.find("NVVAL\n0x00 0x14"), std::string::npos) << text;
  EXPECT_TRUE(Transcript::Has("Warning: Message tags are not supported on this platform and will "
                              "be ignored [WZF#4027]"))
      << Transcript::Text();
  EXPECT_TRUE(Transcript::Has("Warning: CP implemented in files are not supported on this "
                              "platform and will be ignored [WZF#4028]"))
      << Transcript::Text();
}

} // namespace
