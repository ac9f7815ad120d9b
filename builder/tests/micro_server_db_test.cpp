// Loading the micro-server database: the installation's own, the schema's conversions and
// defaults, every reason a database is refused, the user's file, and the servers listed from
// interface files, with the names that may not lead out of the folder.
#include "builder/project/micro_server_db.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "builder/tests/project_support.h"
#include "platform/tests/scratch_folder.h"
#include "platform/text_file.h"

namespace {

using namespace MicroServerDb;
using builder_test::Expand;
using builder_test::ScopedMacro;

// Every clock made by Server() carries these two multipliers, 0.5 and 1.0, with 0.5 as the
// default. The attribute is spelled Default here, while the lists of servers, transceivers and
// clock rates use default in lower case.
const char kMultipliers[] =
    "<Multipliers Default=\"0.5\">"
    "<Multiplier Value=\"0.5\"><Display>1/2</Display><Encoding>0.5</Encoding>"
    "<Cpu>6</Cpu><Mac>6</Mac></Multiplier>"
    "<Multiplier Value=\"1.0\"><Display>1</Display><Encoding>1</Encoding>"
    "<Cpu>6</Cpu><Mac>6</Mac></Multiplier></Multipliers>";

/// A server with TP/FT-10 at 20 MHz; `numbers` goes after its transceivers.
std::string Server(const std::string& name, const std::string& image,
                   const std::string& numbers = "") {
  // The texts are joined without XML escaping, so tests may pass markup in numbers but must not
  // put special characters in name by accident. The clock attribute makes * the placeholder, so an
  // image such as Known_* stands for one file per clock.
  return "<MicroServer><Name>" + name + "</Name><Description>" + name +
         "</Description><Image clock=\"*\">" + image +
         "</Image><Transceivers default=\"TP/FT-10\"><Transceiver channel=\"4\" std=\"7\">"
         "<Name>TP/FT-10</Name><ClockRates default=\"20 MHz\"><Clock encoded=\"6\">"
         "<Value>20 MHz</Value>" +
         kMultipliers + "</Clock></ClockRates></Transceiver></Transceivers>" + numbers +
         "</MicroServer>";
}

// A load succeeds only if defaultServer is the Name of one of the servers; the refusal cases pass
// a name that is absent to provoke the fault.
std::string Database(const std::string& defaultServer, const std::string& servers) {
  return "<MicroServerDb><MicroServers default=\"" + defaultServer + "\">" + servers +
         "</MicroServers></MicroServerDb>";
}

/// The header of a server's interface file with the two lines the database reads.
std::string InterfaceHeader(const std::string& chipLine, const std::string& transceiverLine) {
  // The position of the lines matters, not their labels: six lines come first, one of them blank,
  // so chipLine is the seventh and transceiverLine the eighth.
  return "File: x.xif\nCopyright\nrun\n\n9F:FF:FF:05:00:01:04:01\n2 15 1 0\n" + chipLine + "\n" +
         transceiverLine + "\n0 0 0\n";
}

/// The scratch folder's own path.
std::string FolderOf(const plat_test::ScratchFolder& folder) {
  // An empty name gives the folder with a separator at its end. It is cut off so that paths built
  // from the macro have the same text as Folder(), which the tests compare inside error messages.
  std::string path = folder.Path("");
  path.pop_back();
  return path;
}

// The names come in the list's own order and duplicates are kept, so comparing the result checks
// sorting and repeated servers as well as presence.
std::vector<std::string> Names(const CMicroServers& servers) {
  std::vector<std::string> names;
  for (const CMicroServer& s : servers)
    names.push_back(s.GetName());
  return names;
}

/// An installation root of its own, with the installation's device documents unless a test
/// gives others.
class MicroServerDatabase : public ::testing::Test {
protected:
  std::string Folder() const { return root.Path("Brevik/MicroServers"); }
  // The folder is created on the first write, so a test that writes nothing runs without a Micro
  // Server folder at all. Writing the same name again replaces the text, which the table tests
  // rely on.
  std::string Write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories(Folder());
    return root.Write("Brevik/MicroServers/" + name, text);
  }
  std::string StdFile() const { return Folder() + "/StdServers.xml"; }

  // The order of these members matters. The folder must exist before $Nexora$ is pointed at it,
  // and $StdTypes$ is expanded before that happens, so that its value still leads to the
  // installation's documents. Destruction runs in reverse, so both macros end before the folder
  // does.
  plat_test::ScratchFolder root;
  const std::string types = Expand("$StdTypes$");
  ScopedMacro nexora{"$Nexora$", FolderOf(root)};
  ScopedMacro stdTypes{"$StdTypes$", types};
};

// This test does without the fixture, so it reads the installation that the test environment's
// macros name and not a scratch folder.
TEST(MicroServerInstallation, LoadsTheServersTheInstallationHolds) {
  CMicroServerDb db;
  std::string errors;
  ASSERT_TRUE(db.Load(errors)) << errors;
  EXPECT_EQ(errors, "");
  // Every interface file of the folder is an image of these, so none is listed anew.
  EXPECT_EQ(Names(db.GetServers()),
            (std::vector<std::string>{"BK PL3 Power Line", "BK Qmx10 7900", "Brevik 7704 v2",
                                      "FT 7702 Omnicell"}));
  EXPECT_STREQ(db.GetServers().GetDefault().GetName(), "FT 7702 Omnicell");
  // The builder's default choice: the server by its image name, TP/FT-10, 20 MHz and 1/2.
  auto server = db.GetServers().FindByImage("FT 7702 Omnicell");
  // Each lookup returns an iterator that the next step dereferences, so a miss has to stop the
  // test here and not just be recorded.
  ASSERT_NE(server, db.GetServers().end());
  auto transceiver = server->FindTransceiver("TP/FT-10");
  ASSERT_NE(transceiver, server->GetTransceivers().end());
  auto clock = transceiver->FindClockRate("20 MHz");
  ASSERT_NE(clock, transceiver->GetClockRates().end());
  EXPECT_NE(clock->GetMultipliers().Find("1/2"), clock->GetMultipliers().end());
  EXPECT_STREQ(transceiver->GetClockRates().GetDefault().GetValue(), "20 MHz");
  // A 7900 server has an image for each multiplier.
  EXPECT_STREQ(db.GetServers().FindByImage("BK_Qmx10_10000kHz")->GetName(), "BK Qmx10 7900");
}

// Alpha leaves out every optional number to show the defaults, and Beta gives each one a value
// that differs from its default. Beta's transceivers, clocks and multipliers are written out of
// order to show the sorting.
TEST_F(MicroServerDatabase, ReadsEveryNodeOfTheSchema) {
  Write("StdServers.xml",
        "<MicroServerDb><MicroServers default=\"Beta\">" + Server("Alpha", "A_*") +
            "<MicroServer><Name>Beta</Name>"
            "<Description>Two\r\nlines\tand   blanks</Description>"
            "<Image clock=\"%CLK%\">B_%CLK%</Image>"
            "<Transceivers default=\"TP/FT-10\">"
            "<Transceiver channel=\"0x10\" std=\"8\"><Name> PL-20C </Name></Transceiver>"
            "<Transceiver channel=\"4\" std=\"7\"><Name>TP/FT-10</Name>"
            "<ClockRates default=\"6.5536 MHz\">"
            "<Clock encoded=\"6\"><Value> 20 MHz </Value></Clock>"
            "<Clock encoded=\"4.1\" factor=\"1.31072\"><Value>6.5536 MHz</Value>"
            "<Multipliers Default=\"1.0\"><Multiplier Value=\"1.0\"><Display>1</Display>"
            "<Encoding>1</Encoding><Cpu>4</Cpu><Mac>3</Mac></Multiplier>"
            "<Multiplier Value=\"0.5\"/></Multipliers></Clock>"
            "</ClockRates></Transceiver></Transceivers>"
            "<Family>0x1EDC</Family><CapacityModel>4</CapacityModel>"
            "<ClockingScheme>6</ClockingScheme><Algorithm>2</Algorithm></MicroServer>"
            "</MicroServers></MicroServerDb>");
  CMicroServerDb db;
  std::string errors;
  ASSERT_TRUE(db.Load(errors)) << errors;
  const CMicroServers& servers = db.GetServers();
  EXPECT_EQ(Names(servers), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_STREQ(servers.GetDefault().GetName(), "Beta");

  // The result of Find is dereferenced unchecked; the comparison of names above shows whether both
  // servers are there.
  const CMicroServer& alpha = *servers.Find("Alpha");
  EXPECT_EQ(alpha.GetFamily(), 7700) << "absent numbers keep their defaults";
  EXPECT_EQ(alpha.GetCapacityModel(), 1);
  EXPECT_EQ(alpha.GetClockingScheme(), 5);
  EXPECT_EQ(alpha.GetAlgorithm(), 1);

  const CMicroServer& beta = *servers.Find("Beta");
  // Each run of white space becomes one blank: the line break of two characters, the tab and the
  // three blanks in the source text.
  EXPECT_STREQ(beta.GetDescription(), "Two lines and blanks");
  // The pattern is kept as written, with its placeholder unreplaced. The placeholder comes from
  // the clock attribute, so it may be a word and not only *.
  EXPECT_STREQ(beta.GetImage().GetPattern(), "B_%CLK%");
  EXPECT_STREQ(beta.GetImage().GetPlaceholder(), "%CLK%");
  // The file gives the family as 0x1EDC, which is 4096 + 3584 + 208 + 12 = 7900, so numbers may be
  // hexadecimal.
  EXPECT_EQ(beta.GetFamily(), 7900);
  EXPECT_EQ(beta.GetCapacityModel(), 4);
  EXPECT_EQ(beta.GetClockingScheme(), 6);
  EXPECT_EQ(beta.GetAlgorithm(), 2);

  const CTransceivers& transceivers = beta.GetTransceivers();
  ASSERT_EQ(transceivers.size(), 2u);
  EXPECT_STREQ(transceivers.begin()->GetName(), "PL-20C") << "sorted by name, trimmed";
  EXPECT_EQ(transceivers.begin()->GetChannel(), 16);
  EXPECT_EQ(transceivers.begin()->GetStdId(), 8);
  // This transceiver has no ClockRates element. That is not a fault: the list stays empty, and
  // HasDefault tells a caller that there is no default to ask for.
  EXPECT_TRUE(transceivers.begin()->GetClockRates().empty());
  EXPECT_FALSE(transceivers.begin()->GetClockRates().HasDefault());

  const CTransceiver& tp = transceivers.GetDefault();
  EXPECT_STREQ(tp.GetName(), "TP/FT-10");
  std::vector<std::string> values;
  for (const CClockRate& rate : tp.GetClockRates())
    values.push_back(rate.GetValue());
  // The file lists 20 MHz first, and as plain text "20 MHz" would also sort first. Only a
  // comparison of the numbers puts 6.5536 before 20.
  EXPECT_EQ(values, (std::vector<std::string>{"6.5536 MHz", "20 MHz"})) << "by frequency";
  const CClockRate& alternate = tp.GetClockRates().GetDefault();
  // The attribute is 4.1, and only the 4 is kept as the encoding.
  EXPECT_EQ(alternate.GetEncoding(), 4) << "the number after the point is dropped";
  EXPECT_DOUBLE_EQ(alternate.GetFactor(), 1.31072);
  // The second rate is 20 MHz, whose element has no Multipliers; that too is accepted as an empty
  // list.
  EXPECT_TRUE(std::next(tp.GetClockRates().begin())->GetMultipliers().empty());

  const CClockMultipliers& multipliers = alternate.GetMultipliers();
  ASSERT_EQ(multipliers.size(), 2u);
  // The file gives 1.0 before 0.5, so finding 0.5 at the front proves the sorting. Its element
  // holds nothing but Value, so the other four fields show the defaults.
  const CClockMultiplier& half = *multipliers.begin();
  EXPECT_DOUBLE_EQ(half.GetValue(), 0.5) << "sorted by value";
  EXPECT_STREQ(half.GetDisplay(), "1/2") << "absent texts and numbers keep their defaults";
  EXPECT_STREQ(half.GetEncoding(), "0.5");
  EXPECT_EQ(half.GetCpu(), 5);
  EXPECT_EQ(half.GetMac(), 5);
  const CClockMultiplier& one = multipliers.GetDefault();
  EXPECT_STREQ(one.GetDisplay(), "1");
  // Cpu and Mac are given different numbers, 4 and 3, so that swapping the two fields would be
  // noticed.
  EXPECT_EQ(one.GetCpu(), 4);
  EXPECT_EQ(one.GetMac(), 3);
}

// Two kinds of refusal appear here. Faults of structure name the file and the path of the element;
// numbers that do not convert name only the node and its text. The last case shows that a bad
// number does not end the reading: the faults of both servers are reported, joined by a carriage
// return and line feed.
TEST_F(MicroServerDatabase, RefusesAMalformedOrIncompleteDatabaseNamingWhatIsWrong) {
  const std::string list = "/MicroServerDb/MicroServers";
  const std::string server = list + "/MicroServer";
  const struct {
    const char* what;
    std::string xml;
    // The texts are compared in full, positions included. In the first case the second line has
    // two blanks and the 13 characters of <MicroServer>, so the closing tag starts in column 16
    // and its name in column 18, the column reported.
    std::string errors; // "%f" stands for the file's path
  } cases[] = {
      {"not XML", "<MicroServerDb><MicroServers>\n  <MicroServer></MicroServers>",
       "Cannot load %f: Start-end tags mismatch (line 2, column 18)"},
      {"no server list", "<MicroServerDb/>",
       "Corrupt XML data in %f: /MicroServerDb has no /MicroServerDb/MicroServers"},
      {"no default server",
       "<MicroServerDb><MicroServers>" + Server("A", "A") + "</MicroServers></MicroServerDb>",
       "Corrupt XML data in %f: " + list + " has no @default"},
      {"an unknown default server", Database("B", Server("A", "A")),
       "Corrupt XML data in %f: " + list +
           " names the default 'B', but none of its MicroServer elements has that Name"},
      {"a server without an image",
       Database("A", "<MicroServer><Name>A</Name><Description/></MicroServer>"),
       "Corrupt XML data in %f: " + server + " has no Image"},
      {"an image without its clock",
       Database("A", "<MicroServer><Name>A</Name><Description/><Image>A</Image>"
                     "<Transceivers default=\"x\"/></MicroServer>"),
       "Corrupt XML data in %f: " + server + "/Image has no @clock"},
      {"a transceiver without its id",
       Database("A", "<MicroServer><Name>A</Name><Description/><Image clock=\"*\">A</Image>"
                     "<Transceivers default=\"x\"><Transceiver channel=\"4\"><Name>x</Name>"
                     "</Transceiver></Transceivers></MicroServer>"),
       "Corrupt XML data in %f: " + server + "/Transceivers/Transceiver has no @std"},
      {"a default transceiver named with blanks around it",
       Database("A", "<MicroServer><Name>A</Name><Description/><Image clock=\"*\">A</Image>"
                     "<Transceivers default=\"x\"><Transceiver channel=\"4\" std=\"7\">"
                     "<Name> x </Name></Transceiver></Transceivers></MicroServer>"),
       "Corrupt XML data in %f: " + server +
           "/Transceivers names the default 'x', but none of its Transceiver elements has "
           "that Name"},
      {"a family that is no number", Database("A", Server("A", "A", "<Family>x12</Family>")),
       "Corrupt XML data: Family::x12 is not of type 'unsigned int'"},
      {"an empty algorithm", Database("A", Server("A", "A", "<Algorithm/>")),
       "Corrupt XML data: Algorithm:: is not of type 'unsigned int'"},
      {"two servers with faults",
       Database("A",
                Server("A", "A", "<Family>1x</Family>") + Server("B", "B", "<Family>2x</Family>")),
       "Corrupt XML data: Family::1x is not of type 'unsigned int'\r\n"
       "Corrupt XML data: Family::2x is not of type 'unsigned int'"},
  };
  for (const auto& c : cases) {
    Write("StdServers.xml", c.xml);
    // A new database for each case keeps servers and faults of the previous one out of the result.
    CMicroServerDb db;
    std::string errors;
    EXPECT_FALSE(db.Load(errors)) << c.what;
    std::string expected = c.errors;
    // Conversion messages carry no path and so no %f; for them the expected text is used as it
    // stands.
    if (size_t at = expected.find("%f"); at != std::string::npos)
      expected.replace(at, 2, StdFile());
    EXPECT_EQ(errors, expected) << c.what;
  }
}

// The first row is the control: 5.1 loads. The part after the point is dropped but must still be a
// number, which is why 5.x is refused with only x quoted. Nothing may follow a number either, be
// it a comma or a single blank, as in "1.0 ".
TEST_F(MicroServerDatabase, RefusesAClockWhoseNumbersDoNotConvert) {
  const struct {
    // The attributes go into the Clock tag and the multiplier goes after a valid one of 0.5.
    // Leaving out encoded or factor is not itself a fault, as the rows that give only one of them,
    // or neither, expect no other message.
    const char* attributes;
    const char* multiplier;
    const char* errors;
  } cases[] = {
      {"encoded=\"5.1\"", "", ""},
      {"encoded=\"5.x\"", "", "Corrupt XML data: @encoded::x is not of type 'unsigned int'"},
      {"encoded=\"5,\"", "", "Corrupt XML data: @encoded::5, is not of type 'unsigned int'"},
      {"factor=\"1.0 \"", "", "Corrupt XML data: @factor::1.0  is not of type 'double float'"},
      {"", "<Multiplier Value=\"2\"><Cpu>z</Cpu></Multiplier>",
       "Corrupt XML data: Cpu::z is not of type 'unsigned int'"},
      {"", "<Multiplier Value=\"half\"/>",
       "Corrupt XML data: @Value::half is not of type 'double float'"},
  };
  for (const auto& c : cases) {
    // The clock's valid multipliers and its valid default do not save it.
    Write("StdServers.xml",
          Database("A", "<MicroServer><Name>A</Name><Description/><Image clock=\"*\">A</Image>"
                        "<Transceivers default=\"x\"><Transceiver channel=\"4\" std=\"7\">"
                        "<Name>x</Name><ClockRates default=\"10 MHz\"><Clock " +
                            std::string(c.attributes) +
                            "><Value>10 MHz</Value><Multipliers Default=\"0.5\">"
                            "<Multiplier Value=\"0.5\"/>" +
                            c.multiplier +
                            "</Multipliers></Clock></ClockRates></Transceiver></Transceivers>"
                            "</MicroServer>"));
    CMicroServerDb db;
    std::string errors;
    // An empty expected text means that the load must succeed: its first character is then the
    // terminating zero, so the negation gives true.
    EXPECT_EQ(db.Load(errors), !*c.errors) << c.attributes << c.multiplier;
    EXPECT_EQ(errors, c.errors) << c.attributes << c.multiplier;
  }
}

// Nothing is written first, so the standard file is missing. Unlike the user's file, which other
// tests leave out without harm, it is required.
TEST_F(MicroServerDatabase, ReportsAStandardFileThatCannotBeRead) {
  CMicroServerDb db;
  std::string errors;
  EXPECT_FALSE(db.Load(errors));
  EXPECT_EQ(errors, "Cannot load " + StdFile() +
                        ": The file cannot be read (The system cannot find the file specified.)");
}

TEST_F(MicroServerDatabase, AddsTheUsersServersAfterTheStandardOnes) {
  // Both files hold a server named Same but with different images, S1 and S2, so the test can tell
  // which of the two a lookup finds.
  Write("StdServers.xml", Database("Same", Server("Same", "S1") + Server("Zed", "Z")));
  Write("UserServers.xml", Database("Mine", Server("Same", "S2") + Server("Mine", "M")));
  CMicroServerDb db;
  std::string errors;
  ASSERT_TRUE(db.Load(errors)) << errors;
  // The servers of both files are merged into one order by name, and equal names are both kept.
  EXPECT_EQ(Names(db.GetServers()), (std::vector<std::string>{"Mine", "Same", "Same", "Zed"}));
  // Of two servers with the same name, Find gives the one loaded first, so a user's server does
  // not hide a standard one.
  EXPECT_STREQ(db.GetServers().Find("Same")->GetImage().GetPattern(), "S1");
  // The user's default is loaded into the standard default: its name wins, the transceivers
  // add up.
  EXPECT_STREQ(db.GetServers().GetDefault().GetName(), "Mine");
  // Server() gives each default one transceiver, so 1 + 1 = 2. Both are named TP/FT-10, which
  // shows that equal names are not merged.
  EXPECT_EQ(db.GetServers().GetDefault().GetTransceivers().size(), 2u);
}

TEST_F(MicroServerDatabase, AUserFileWithoutDefaultFailsTheLoad) {
  Write("StdServers.xml", Database("A", Server("A", "A")));
  Write("UserServers.xml",
        "<MicroServerDb><MicroServers>" + Server("B", "B") + "</MicroServers></MicroServerDb>");
  // A successful load would list this file, as the header need not name a standard transceiver.
  // Its absence below shows that the load ended before the folder was searched.
  Write("listed.xif", InterfaceHeader("36 6", "2 0"));
  CMicroServerDb db;
  std::string errors;
  EXPECT_FALSE(db.Load(errors));
  EXPECT_EQ(errors, "Corrupt XML data in " + Folder() +
                        "/UserServers.xml: /MicroServerDb/MicroServers has no @default");
  // B is present although its file was refused: a failed load does not undo what it has already
  // added, so callers must go by the result and not by the list.
  EXPECT_EQ(Names(db.GetServers()), (std::vector<std::string>{"A", "B"}))
      << "the standard servers stay, and no interface file is listed";
}

TEST_F(MicroServerDatabase, ReadsTheHeaderOfAnInterfaceFile) {
  // At 300 characters the line is read as pieces of 255 and 45, which shifts each later line down
  // by one.
  const std::string long_line(300, 'x');
  const struct {
    const char* what;
    std::string text;
    bool read;
    // The model and clock are the first two numbers of the seventh line, and clockSub is the
    // thirteenth, 3 in the first case. With fewer than thirteen it becomes 10000000. The
    // transceiver id is the second number of the eighth line and is accepted only after a leading
    // 1. A number too large for an int is held at 2147483647.
    int model, clock, clockSub, transceiverId;
  } cases[] = {
      {"thirteen numbers", InterfaceHeader("37 5 16 0 0 0 0 15 5 8 0 10 3 1", "1 20"), true, 37, 5,
       3, 20},
      {"two numbers", InterfaceHeader("36 6", "1 7 1 5"), true, 36, 6, 10000000, 7},
      {"twelve numbers", InterfaceHeader("36 6 1 1 1 1 1 1 1 1 1 1", "1 7"), true, 36, 6, 10000000,
       7},
      {"one number", InterfaceHeader("36", "1 7"), false, 0, 0, 0, 0},
      {"no standard transceiver", InterfaceHeader("36 6", "2 7"), false, 0, 0, 0, 0},
      {"no eighth line", "1\n2\n3\n4\n5\n6\n36 6\n", false, 0, 0, 0, 0},
      // A line of more than 255 characters counts as two, so the seventh is the file's sixth.
      {"a long line", "1\n" + long_line + "\n3\n4\n5\n36 6\n1 7\nx\n", true, 36, 6, 10000000, 7},
      {"an overflowing number", InterfaceHeader("99999999999 6", "1 7"), true, 2147483647, 6,
       10000000, 7},
  };
  for (const auto& c : cases) {
    Write("header.xif", c.text);
    int model = 0, clock = 0, clockSub = 0, transceiverId = 0;
    // The name is given without its extension and is looked up in the Micro Server folder, where
    // Write has just put header.xif.
    EXPECT_EQ(CMicroServers::ReadInterfaceHeader("header", model, clock, clockSub, transceiverId),
              c.read)
        << c.what;
    // After a refusal the four outputs are not compared, so the zeros in those rows promise
    // nothing about their values.
    if (!c.read)
      continue;
    EXPECT_EQ(model, c.model) << c.what;
    EXPECT_EQ(clock, c.clock) << c.what;
    EXPECT_EQ(clockSub, c.clockSub) << c.what;
    EXPECT_EQ(transceiverId, c.transceiverId) << c.what;
  }
}

// Only names that no loaded server covers are added. A readable header describes the server in
// full; otherwise it is still listed, with a generic set of transceivers.
TEST_F(MicroServerDatabase, ListsTheServersOfInterfaceFilesNothingDescribes) {
  Write("StdServers.xml", Database("Known", Server("Known", "Known_*")));
  // Known's pattern is Known_*, and 20000kHz fits the placeholder, so this file belongs to Known
  // and gets no entry of its own.
  Write("Known_20000kHz.xif", InterfaceHeader("36 6", "1 7")); // an image of Known
  Write("generic.xif", InterfaceHeader("36 6", "2 7"));        // no standard transceiver
  // The extension in capitals checks that case does not matter, both for finding the file and for
  // reading its header again by name.
  Write("described.XIF", InterfaceHeader("36 6", "1 7"));      // a 7702 at 20 MHz
  Write("kx7900.xif", InterfaceHeader("40 6", "1 9"));         // a 7900 on PL-20N
  // The name is cut at its first point, so the header is then looked for under abc and not found.
  Write("abc.def.xif", InterfaceHeader("36 6", "1 7"));        // listed as abc
  Write("notes.txt", "not an interface file");
  CMicroServerDb db;
  std::string errors;
  ASSERT_TRUE(db.Load(errors)) << errors;
  const CMicroServers& servers = db.GetServers();
  // Capitals sort before small letters, so Known comes ahead of abc.
  EXPECT_EQ(Names(servers),
            (std::vector<std::string>{"Known", "abc", "described", "generic", "kx7900"}));

  // abc.xif does not exist, so abc is listed generically, like generic.
  for (const char* name : {"abc", "generic"})
    EXPECT_EQ(servers.Find(name)->GetTransceivers().size(), 7u) << name;

  const CMicroServer& described = *servers.Find("described");
  // Model 36 in the header leads to family 7700 with capacity model 1; model 40 below leads to
  // 7900 with capacity model 4.
  EXPECT_EQ(described.GetFamily(), 7700);
  EXPECT_EQ(described.GetCapacityModel(), 1);
  EXPECT_EQ(described.GetClockingScheme(), 5);
  EXPECT_EQ(described.GetAlgorithm(), 1);
  EXPECT_STREQ(described.GetImage().GetPattern(), "described");
  ASSERT_EQ(described.GetTransceivers().size(), 1u);
  const CTransceiver& tp = described.GetTransceivers().GetDefault();
  EXPECT_STREQ(tp.GetName(), "TP/FT-10");
  // Servers taken from the XML give channel and std separately, 4 and 7 in Server(). Here both
  // come from the header's one id, 7.
  EXPECT_EQ(tp.GetChannel(), 7) << "the transceiver's std_xcvr_id";
  EXPECT_EQ(tp.GetStdId(), 7);
  ASSERT_EQ(tp.GetClockRates().size(), 1u) << "a 7700 runs at the clock its header names";
  const CClockRate& rate = tp.GetClockRates().GetDefault();
  EXPECT_STREQ(rate.GetValue(), "20 MHz");
  EXPECT_EQ(rate.GetEncoding(), 6);
  EXPECT_DOUBLE_EQ(rate.GetFactor(), 1.0);
  ASSERT_EQ(rate.GetMultipliers().size(), 2u);
  EXPECT_STREQ(rate.GetMultipliers().GetDefault().GetDisplay(), "1/2");
  EXPECT_EQ(rate.GetMultipliers().GetDefault().GetCpu(), 6);

  // The header names the same clock code, 6, that gave the 7702 its single 20 MHz rate. For a 7900
  // it does not narrow the choice.
  const CMicroServer& kx7900 = *servers.Find("kx7900");
  EXPECT_EQ(kx7900.GetFamily(), 7900);
  EXPECT_EQ(kx7900.GetCapacityModel(), 4);
  const CTransceiver& pl = kx7900.GetTransceivers().GetDefault();
  EXPECT_STREQ(pl.GetName(), "PL-20N");
  std::vector<std::string> values;
  for (const CClockRate& r : pl.GetClockRates())
    values.push_back(r.GetValue());
  EXPECT_EQ(values, (std::vector<std::string>{"40 MHz", "20 MHz", "10 MHz", "6.5536 MHz", "5 MHz"}))
      << "every clock of the scheme, last first";
  EXPECT_STREQ(pl.GetClockRates().GetDefault().GetValue(), "5 MHz");
}

TEST_F(MicroServerDatabase, RefusesServerNamesThatLeadOutOfTheFolder) {
  Write("StdServers.xml", Database("A", Server("A", "A")));
  Write("inside.xif", InterfaceHeader("36 6", "1 7"));
  // This file exists and has a valid header, so a refusal of the names that lead to it can come
  // only from the check of the name, not from a missing file.
  root.Write("Brevik/outside.xif", InterfaceHeader("36 6", "1 7"));
  CMicroServerDb db;
  std::string errors;
  ASSERT_TRUE(db.Load(errors)) << errors;
  // The names cover an absolute path, steps upwards with either kind of slash, a way out through a
  // subfolder, a macro that expands to an outside path, and no name at all.
  for (std::string name : {"/etc/hosts", "../outside", "sub/../../outside", "..\\outside",
                           "$Nexora$/Brevik/outside", ""}) {
    errors.clear();
    EXPECT_FALSE(db.AddServer(name.c_str(), errors)) << name;
    // The message quotes the name as it was passed, with its macro unexpanded. For the empty name
    // this leaves two blanks before "is".
    EXPECT_EQ(errors, "The Micro Server name " + name +
                          " is refused: a Micro Server's files must lie in the Micro Server "
                          "folder " +
                          Folder())
        << name;
    int model, clock, clockSub, id;
    // Reading a header applies the same rule, so a caller cannot get round it by skipping
    // AddServer.
    EXPECT_FALSE(CMicroServers::ReadInterfaceHeader(name.c_str(), model, clock, clockSub, id))
        << name;
  }
  // The refused names have left no entry behind; inside was listed by the load itself.
  EXPECT_EQ(Names(db.GetServers()), (std::vector<std::string>{"A", "inside"}));

  // Names that stay inside are listed; one with a point still gets its extension.
  Write("v1.5.xif", InterfaceHeader("36 6", "1 7"));
  // The last refusal left its text here, and the check after the loop expects that none of the
  // accepted names adds one.
  errors.clear();
  for (const char* name : {"sub/../v1.5", "v1.5", "missing"})
    EXPECT_TRUE(db.AddServer(name, errors)) << name;
  EXPECT_EQ(errors, "");
  // A name passed to AddServer keeps its point, whereas a file found by searching the folder is
  // listed under the part before its first point.
  auto v15 = db.GetServers().Find("v1.5");
  ASSERT_NE(v15, db.GetServers().end());
  EXPECT_EQ(v15->GetTransceivers().size(), 1u) << "described from v1.5.xif";
  // A missing interface file is no fault: the server is still added, with the seven generic
  // transceivers.
  EXPECT_EQ(db.GetServers().Find("missing")->GetTransceivers().size(), 7u) << "generic";
}

TEST_F(MicroServerDatabase, ReportsAFaultOfTheDeviceDocumentsInsteadOfThrowing) {
  // A chip model whose number is not a number: listing a server reads every model's number.
  plat_test::ScratchFolder ownTypes;
  std::string chips;
  ASSERT_TRUE(plat::ReadFileText(types + "/Kestrix.xml", chips));
  // The count of 23 is the length of the text searched for: 10 for the opening tag, 2 for the
  // number and 11 for the closing tag. If that text were absent, replace would throw and the test
  // would fail.
  chips.replace(chips.find("<ModelNum>36</ModelNum>"), 23, "<ModelNum>3x</ModelNum>");
  ownTypes.Write("Kestrix.xml", chips);
  // The transceiver document is copied unchanged, so that the chip model's number is the only
  // fault in the folder.
  std::filesystem::copy_file(types + "/StdXcvr.xml", ownTypes.Path("StdXcvr.xml"));
  // This covers the fixture's own setting of the macro. It is declared after ownTypes, so it ends
  // before that folder does.
  ScopedMacro badTypes("$StdTypes$", FolderOf(ownTypes));

  Write("StdServers.xml", Database("A", Server("A", "A")));
  Write("bad.xif", InterfaceHeader("36 6", "1 7"));
  CMicroServerDb db;
  std::string errors;
  EXPECT_FALSE(db.Load(errors));
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the message begins with this text.
  EXPECT_EQ(errors.rfind("The bad Micro Server cannot be listed: ", 0), 0u) << errors;
  // The code from the device documents must survive in the message, so that the cause is reported
  // along with the server's name.
  EXPECT_NE(errors.find("[DXV#101]"), std::string::npos) << errors;

  errors.clear();
  // Adding the server directly must turn the same fault into a message too, not only the load that
  // searches the folder.
  EXPECT_FALSE(db.AddServer("bad", errors));
  EXPECT_EQ(errors.rfind("The bad Micro Server cannot be listed: ", 0), 0u) << errors;
}

} // namespace
