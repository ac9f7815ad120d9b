// The installed micro-server database: every query the loader makes finds its node, the data
// agree with the transceiver and chip-model documents and with the builder's defaults, and every
// file a server names is in the installation, readable as the build reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "devdata/kestrix_typ.h"
#include "devdata/std_xcvr.h"
#include "outside/evalcore/evalcore.h"
#include "outside/ifpacker/xif_reader.h"
#include "platform/strings.h"
#include "platform/text_file.h"

namespace {

namespace fs = std::filesystem;

const std::string kFolder = NEXORA_MICROSERVER_DIR;

// ---- Reading the database as the loader reads it

/// The node's text as the parser's text property gives it: all text below it, or an
/// attribute's value.
std::string Text(const pugi::xpath_node& n) {
  if (n.attribute())
    return n.attribute().value();
  return pugi::xpath_query("string(.)").evaluate_string(n.node());
}

/// The loader's unsigned conversion: the whole text in C notation, or a number and, where a
/// second is allowed, a point and a second number.
bool ParseUnsigned(const std::string& text, int& out, bool second = false) {
  if (text.empty())
    return false;
  char* end = nullptr;
  errno = 0;
  unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (errno == ERANGE)
    return false;
  out = static_cast<int>(v);
  if (*end == '\0')
    return true;
  int ignored;
  return second && *end == '.' && ParseUnsigned(end + 1, ignored);
}

bool ParseDouble(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0';
}

struct Multiplier {
  double value = 0.5;
  std::string display = "1/2", encoding = "0.5";
  int cpu = 5, mac = 5;
};
struct ClockRate {
  int encoding = 0;
  double factor = 1.0;
  std::string value;
  std::vector<Multiplier> multipliers;
  std::string defaultMultiplier; ///< its display
  double Frequency() const { return 625000.0 * std::pow(2.0, encoding - 1) * factor; }
};
struct Transceiver {
  int channel = 0, stdId = 0;
  std::string name;
  std::vector<ClockRate> clocks;
  std::string defaultClock;
};
struct Server {
  std::string name, description, pattern, placeholder;
  std::vector<Transceiver> transceivers;
  std::string defaultTransceiver;
  int family = 7700, capacityModel = 1, clockingScheme = 5, algorithm = 1;
};

/// Reads the database with the loader's queries; each query that finds nothing the loader
/// requires is a failure naming it.
class DatabaseReader {
public:
  std::vector<Server> servers;
  std::string defaultServer;

  void Read(const pugi::xml_document& doc) {
    pugi::xpath_node list = doc.select_node("/MicroServerDb/MicroServers");
    ASSERT_TRUE(list) << "/MicroServerDb/MicroServers";
    defaultServer = Required(list.node(), "MicroServer[Name=../@default]", "Name");
    for (const pugi::xpath_node& s : list.node().select_nodes("MicroServer"))
      servers.push_back(ReadServer(s.node()));
  }

private:
  /// The text of a node the loader requires; with `field`, that node's child of that name.
  std::string Required(pugi::xml_node at, const char* query, const char* field = nullptr) {
    pugi::xpath_node n = at.select_node(query);
    EXPECT_TRUE(n) << at.path() << " " << query;
    if (n && field)
      n = n.node().select_node(field);
    return n ? Text(n) : std::string();
  }
  int Unsigned(pugi::xml_node at, const char* query, int fallback, bool second = false) {
    pugi::xpath_node n = at.select_node(query);
    int v = fallback;
    if (n) {
      EXPECT_TRUE(ParseUnsigned(Text(n), v, second)) << at.path() << " " << query;
    }
    return v;
  }
  double Double(pugi::xml_node at, const char* query, double fallback) {
    pugi::xpath_node n = at.select_node(query);
    double v = fallback;
    if (n) {
      EXPECT_TRUE(ParseDouble(Text(n), v)) << at.path() << " " << query;
    }
    return v;
  }

  Server ReadServer(pugi::xml_node n) {
    Server s;
    s.name = Required(n, "Name");
    s.description = Required(n, "Description");
    s.pattern = Required(n, "Image");
    s.placeholder = Required(n, "Image/@clock");
    Required(n, "Transceivers/@default");
    s.defaultTransceiver = Required(n, "Transceivers/Transceiver[Name=../@default]", "Name");
    for (const pugi::xpath_node& x : n.select_nodes("Transceivers/Transceiver"))
      s.transceivers.push_back(ReadTransceiver(x.node()));
    s.family = Unsigned(n, "Family", 7700);
    s.capacityModel = Unsigned(n, "CapacityModel", 1);
    s.clockingScheme = Unsigned(n, "ClockingScheme", 5);
    s.algorithm = Unsigned(n, "Algorithm", 1);
    return s;
  }

  Transceiver ReadTransceiver(pugi::xml_node n) {
    Transceiver t;
    t.channel = Unsigned(n, "@channel", 0);
    t.stdId = Unsigned(n, "@std", 0);
    t.name = plat::Trim(Required(n, "Name"));
    // Optional for the loader, but a server without clock rates cannot be built for.
    t.defaultClock = Required(n, "ClockRates/Clock[Value=../@default]", "Value");
    for (const pugi::xpath_node& c : n.select_nodes("ClockRates/Clock"))
      t.clocks.push_back(ReadClock(c.node()));
    return t;
  }

  ClockRate ReadClock(pugi::xml_node n) {
    ClockRate c;
    c.encoding = Unsigned(n, "@encoded", 0, true);
    c.factor = Double(n, "@factor", 1.0);
    c.value = plat::Trim(Required(n, "Value"));
    c.defaultMultiplier = Required(n, "Multipliers/Multiplier[@Value=../@Default]", "Display");
    for (const pugi::xpath_node& m : n.select_nodes("Multipliers/Multiplier")) {
      Multiplier x;
      x.value = Double(m.node(), "@Value", 0.5);
      x.display = plat::Trim(Required(m.node(), "Display"));
      x.encoding = plat::Trim(Required(m.node(), "Encoding"));
      x.cpu = Unsigned(m.node(), "Cpu", 5);
      x.mac = Unsigned(m.node(), "Mac", 5);
      c.multipliers.push_back(x);
    }
    return c;
  }
};

/// The image file name of a clock rate at a multiplier: the pattern with its placeholder
/// replaced by the rounded-up clock in kHz, at least five digits.
std::string ImageName(const Server& s, const ClockRate& c, double multiplier) {
  std::string khz =
      plat::Format("%5.5dkHz", static_cast<int>(std::ceil(c.Frequency() * multiplier / 1000)));
  std::string name = s.pattern;
  for (size_t at; (at = name.find(s.placeholder)) != std::string::npos;)
    name.replace(at, s.placeholder.size(), khz);
  return name;
}

/// One buildable choice: a server's transceiver, clock rate and multiplier, with the image
/// name the wizard sends for it.
struct Choice {
  const Server* server;
  const Transceiver* transceiver;
  const ClockRate* clock;
  const Multiplier* multiplier;
  std::string image;
};

std::vector<Choice> Choices(const std::vector<Server>& servers) {
  std::vector<Choice> all;
  for (const Server& s : servers)
    for (const Transceiver& t : s.transceivers)
      for (const ClockRate& c : t.clocks)
        for (const Multiplier& m : c.multipliers)
          all.push_back({&s, &t, &c, &m, ImageName(s, c, s.family >= 7900 ? m.value : 1.0)});
  return all;
}

/// The clock suffix of the image files for a clock rate.
std::string ClockSuffix(const ClockRate& c) {
  static const char* kSuffixes[] = {"", ".006", ".012", ".025", ".050", ".100", ".200", ".400"};
  if (c.encoding == 4 && c.factor != 1.0)
    return ".065";
  return c.encoding >= 1 && c.encoding <= 7 ? kSuffixes[c.encoding] : "";
}

/// A symbol's value as the build's symbol table reads it: the first line whose text from the
/// symbol's first occurrence on is exactly the symbol. Absent: nullopt; found with a value
/// that does not convert: -1.
std::optional<long> Symbol(const std::string& file, const std::string& symbol) {
  plat::LineReader reader;
  EXPECT_TRUE(reader.Open(file)) << file;
  for (std::string line; reader.ReadLine(line);) {
    line = plat::TrimLeft(line);
    if (line.empty() || line[0] == '#' || line[0] == ';')
      continue;
    size_t at = line.find(symbol);
    if (at == std::string::npos || plat::Trim(line.substr(at)) != symbol)
      continue;
    std::string value = plat::Trim(line.substr(0, at));
    char* end = nullptr;
    long v = std::strtol(value.c_str(), &end, 16);
    return value.empty() || *end ? -1 : v;
  }
  return std::nullopt;
}

// ---- The fixture: the database and the two documents, read once

class MicroServerData : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    db_ = new DatabaseReader;
    pugi::xml_parse_result parsed = doc_.load_file((kFolder + "/StdServers.xml").c_str());
    ASSERT_TRUE(parsed) << parsed.description();
    db_->Read(doc_);
    ASSERT_EQ(xcvrs_.LoadFromFile("$StdXcvrTyp$"), 0);
    ASSERT_EQ(chips_.LoadFromFile("$StdKestrixTyp$"), 0);
  }
  static void TearDownTestSuite() { delete db_; }

  static CKestrixModel4* ChipOf(int modelNumber) {
    for (int i = 0; i < chips_.oKestrixModels4.Count(); ++i)
      if (static_cast<int>(chips_.oKestrixModels4[i]->oModelNum) == modelNumber)
        return chips_.oKestrixModels4[i];
    return nullptr;
  }

  static pugi::xml_document doc_;
  static DatabaseReader* db_;
  static CStdXcvr3 xcvrs_;
  static CKestrixTyp4 chips_;
};
pugi::xml_document MicroServerData::doc_;
DatabaseReader* MicroServerData::db_;
CStdXcvr3 MicroServerData::xcvrs_;
CKestrixTyp4 MicroServerData::chips_;

TEST_F(MicroServerData, AnswersEveryQueryTheLoaderMakes) {
  // The queries ran in the set-up; here what they found.
  ASSERT_GE(db_->servers.size(), 4u);
  EXPECT_EQ(db_->defaultServer, "FT 7702 Omnicell");
  for (const Server& s : db_->servers) {
    EXPECT_FALSE(s.description.empty()) << s.name;
    EXPECT_EQ(s.placeholder, "*") << s.name;
    EXPECT_FALSE(s.transceivers.empty()) << s.name;
    for (const Transceiver& t : s.transceivers) {
      EXPECT_FALSE(t.clocks.empty()) << s.name << " " << t.name;
      for (const ClockRate& c : t.clocks)
        EXPECT_EQ(c.multipliers.size(), 2u) << s.name << " " << t.name << " " << c.value;
    }
  }
}

TEST_F(MicroServerData, OffersTheBuildersDefaultChoice) {
  // The builder's preferences start with this server, TP/FT-10, 20 MHz at 1/2, and the chip
  // numbers 7700, 1 and 5; the server is found by its image name.
  std::vector<Choice> all = Choices(db_->servers);
  auto match = std::find_if(all.begin(), all.end(), [](const Choice& c) {
    return c.image == "FT 7702 Omnicell" && c.transceiver->name == "TP/FT-10" &&
           c.clock->value == "20 MHz" && c.multiplier->display == "1/2";
  });
  ASSERT_NE(match, all.end());
  EXPECT_EQ(match->server->name, db_->defaultServer);
  EXPECT_EQ(match->server->family, 7700);
  EXPECT_EQ(match->server->capacityModel, 1);
  EXPECT_EQ(match->server->clockingScheme, 5);
  EXPECT_EQ(match->server->defaultTransceiver, "TP/FT-10");
  EXPECT_EQ(match->transceiver->defaultClock, "20 MHz");
  EXPECT_EQ(match->clock->defaultMultiplier, "1/2");
}

TEST_F(MicroServerData, AgreesWithTheTransceiverAndChipDocuments) {
  for (const Server& s : db_->servers) {
    CClockingScheme* scheme = chips_.oClockingSchemes.Find(s.clockingScheme);
    ASSERT_NE(scheme, nullptr) << s.name;
    EXPECT_EQ(static_cast<int>(scheme->oAlgorithm), s.algorithm) << s.name;
    for (const Transceiver& t : s.transceivers) {
      CTransceiver3* x = xcvrs_.oTransceivers3.Find(t.name.c_str());
      ASSERT_NE(x, nullptr) << t.name;
      EXPECT_EQ(static_cast<int>(x->oChannelTypeNumber), t.channel) << t.name;
      EXPECT_EQ(static_cast<int>(x->oStd_id), t.stdId) << t.name;
      for (const ClockRate& c : t.clocks) {
        CClock* clock = scheme->oClocks.FindByDisplay(c.value.c_str());
        ASSERT_NE(clock, nullptr) << s.name << " " << c.value;
        EXPECT_EQ(static_cast<int>(clock->oEncoding), c.encoding) << c.value;
        EXPECT_DOUBLE_EQ(std::strtod(clock->oCycleDivider.c_str(), nullptr), c.factor);
        EXPECT_GE(c.encoding, static_cast<int>(x->oChannel.oMin_clockID)) << t.name << c.value;
        for (const Multiplier& m : c.multipliers) {
          CMultiplier* cm = clock->oMultipliers.FindByDisplay(m.display.c_str());
          ASSERT_NE(cm, nullptr) << c.value << " " << m.display;
          EXPECT_DOUBLE_EQ(std::strtod(cm->oValue.c_str(), nullptr), m.value);
          EXPECT_EQ(cm->oEncoding, m.encoding);
          EXPECT_EQ(static_cast<int>(cm->oCpu), m.cpu);
          EXPECT_EQ(static_cast<int>(cm->oMac), m.mac);
        }
      }
    }
  }
}

TEST_F(MicroServerData, InstallsEveryFileAServerNames) {
  std::set<std::string> images;
  for (const Choice& c : Choices(db_->servers)) {
    images.insert(c.image);
    for (const char* ext : {".xif", ".sym", ".h"})
      EXPECT_TRUE(fs::is_regular_file(kFolder + "/" + c.image + ext)) << c.image << ext;
    // The build copies the images of the clock's suffix, else those without one.
    int found = 0;
    for (const std::string& suffix : {ClockSuffix(*c.clock), std::string()})
      for (const char* ext : {".nei", ".nfi", ".nri", ".nxe", ".apb", ".ndl"})
        found += fs::is_regular_file(kFolder + "/" + c.image + ext + suffix);
    EXPECT_GT(found, 0) << c.image << " at " << c.clock->value;
  }
  // Every interface file in the folder is a known server's image, so none is listed anew.
  for (const auto& entry : fs::directory_iterator(kFolder)) {
    if (entry.path().extension() != ".xif")
      continue;
    std::string name = entry.path().filename().string();
    name = name.substr(0, name.find('.'));
    EXPECT_EQ(images.count(name), 1u) << entry.path();
  }
}

TEST_F(MicroServerData, DescribesEachImageInItsInterfaceFileAsTheBuildComputesIt) {
  std::set<std::string> checked;
  for (const Choice& c : Choices(db_->servers)) {
    // An image's file describes its transceiver at its clock and that clock's default
    // multiplier (on a 7900 the multiplier of the image).
    std::string path = kFolder + "/" + c.image + ".xif";
    std::string text;
    ASSERT_TRUE(plat::ReadFileText(path, text)) << path;
    std::istringstream lines(text);
    std::string line;
    for (int i = 0; i < 7; ++i)
      std::getline(lines, line);
    int model = 0, clock = 0, marker = 0, stdId = 0;
    std::istringstream(line) >> model >> clock;
    std::getline(lines, line);
    std::istringstream(line) >> marker >> stdId;
    EXPECT_EQ(marker, 1) << path;
    if (stdId != c.transceiver->stdId || clock != c.clock->encoding ||
        (c.server->family < 7900 && c.multiplier->display != c.clock->defaultMultiplier))
      continue;
    checked.insert(c.image);

    ifpacker::XifContent xif;
    ifpacker::XifReport report;
    ASSERT_TRUE(ifpacker::ReadXif(text, xif, report)) << path << " line " << report.line;
    EXPECT_EQ(xif.major, 4);
    EXPECT_EQ(xif.minor, 402);
    // The merge copies these cells from the server's file, so all must be there.
    const int counts[] = {43, 14, 10, 12, 15};
    for (int row = 0; row < 5; ++row)
      for (int cell = 0; cell < counts[row]; ++cell)
        EXPECT_TRUE(xif.rows[row][cell].set) << path << " row " << row + 1 << " cell " << cell;
    CKestrixModel4* chip = ChipOf(model);
    ASSERT_NE(chip, nullptr) << path;
    EXPECT_EQ(chip->Family(), c.server->family) << path;
    EXPECT_EQ(static_cast<int>(chip->CapacityModel()), c.server->capacityModel) << path;
    EXPECT_EQ(chip->ClockingScheme(), c.server->clockingScheme) << path;
    std::set<std::string> onChip;
    std::istringstream list(chip->oTransceiverList);
    for (std::string name; std::getline(list, name, ';');)
      onChip.insert(name);
    for (const Transceiver& t : c.server->transceivers)
      EXPECT_EQ(onChip.count(t.name), 1u) << path << " " << t.name;
    EXPECT_EQ(xif.rows[1][12].value, 10000000) << path; // no clock sub-code
    EXPECT_LE(xif.rows[0][16].value, 254) << path;

    // Rows 3 to 5 hold the standard transceiver and the calculator's figures.
    CTransceiver3* x = xcvrs_.oTransceivers3.Find(c.transceiver->name.c_str());
    auto n = [](const std::string& text) { return std::atoi(text.c_str()); };
    const int commType[] = {1, 5, 2};
    std::vector<int> row3 = {1,
                             n(x->oStd_id),
                             1,
                             commType[n(x->oChannel.oComm_mode)],
                             n(x->oChannel.oComm_rate),
                             n(x->oChannel.oMax_priority),
                             n(x->oChannel.oMin_clockID),
                             n(x->oChannel.oAvg_pkt_size),
                             n(x->oChannel.oOsc_accuracy),
                             n(x->oChannel.oOsc_wakeup)};
    EvcHandle h = nullptr;
    ASSERT_EQ(GetTransceiverByName(c.transceiver->name.c_str(), &h), EVC_OK);
    unsigned char raw[5], gp[7], code;
    EXPECT_EQ(SetMinorClockDivider(h, c.clock->factor), EVC_OK);
    EXPECT_EQ(GetEffectiveCommClock(h, c.server->algorithm,
                                    c.clock->Frequency() * c.multiplier->value, &code),
              EVC_OK);
    EXPECT_EQ(GetRawXcvrData(h, c.multiplier->mac, raw), EVC_OK);
    EXPECT_EQ(GetXcvrGpData(h, c.multiplier->mac, gp), EVC_OK);
    EXPECT_EQ(DisposeTransceiver(h), EVC_OK);
    const CTransceiverModeSpec2& m = x->oModeSpec2;
    std::vector<int> row4 = {n(m.oChan_bit_rate), n(m.oAlt_rate_tag), n(m.oXcvr_cntrls_pream),
                             n(m.oWakeup_pin_dir), n(m.oAllow_node_override)};
    row4.insert(row4.end(), gp, gp + 7);
    const CTransceiverTiming& tm = x->oTiming;
    std::vector<int> row5 = {n(tm.oRcv_start_delay), n(tm.oRcv_end_delay), n(tm.oIndeterm_time),
                             n(tm.oMin_interpkt),    n(tm.oPreamble),      n(tm.oTurnaround),
                             n(tm.oMissed_pream),    n(tm.oPacket_qual),   1,
                             c.clock->encoding};
    row5.insert(row5.end(), raw, raw + 5);
    for (auto [row, want] : {std::pair{2, &row3}, {3, &row4}, {4, &row5}})
      for (size_t cell = 0; cell < want->size(); ++cell)
        EXPECT_EQ(xif.rows[row][cell].value, (*want)[cell])
            << path << " row " << row + 1 << " cell " << cell;
  }
  std::set<std::string> images;
  for (const Choice& c : Choices(db_->servers))
    images.insert(c.image);
  EXPECT_EQ(checked, images) << "an image whose file declares no choice of its server";
}

TEST_F(MicroServerData, SymbolFilesHoldWhatTheBuildReads) {
  for (const Choice& c : Choices(db_->servers)) {
    std::string sym = kFolder + "/" + c.image + ".sym";
    std::optional<long> mask = Symbol(sym, "_const_mask");
    ASSERT_TRUE(mask && *mask >= 0) << sym;
    // The build asks for _memory_forwarding only when _direct_memory_forwarding is missing;
    // otherwise the shorter name is found inside the longer one's line.
    std::vector<const char*> names = {
        "_alternate_clocking", "_supports_explicit_addressing", "_nm_version",
        "_nm_capabilities",    "_file_access_window_start",     "_file_access_window_size"};
    names.push_back(Symbol(sym, "_direct_memory_forwarding") ? "_direct_memory_forwarding"
                                                             : "_memory_forwarding");
    for (const char* name : names) {
      std::optional<long> v = Symbol(sym, name);
      EXPECT_TRUE(!v || *v >= 0) << sym << " " << name << " does not convert";
    }
    if (c.clock->factor != 1.0) {
      EXPECT_EQ(Symbol(sym, "_alternate_clocking").value_or(0) & ~*mask, 1) << sym;
    }
    // The network-management words agree with the server's interface file.
    std::string text;
    ASSERT_TRUE(plat::ReadFileText(kFolder + "/" + c.image + ".xif", text));
    ifpacker::XifContent xif;
    ifpacker::XifReport report;
    ASSERT_TRUE(ifpacker::ReadXif(text, xif, report));
    EXPECT_EQ(Symbol(sym, "_nm_version").value_or(-1) & ~*mask, xif.rows[0][39].value) << sym;
    EXPECT_EQ(Symbol(sym, "_nm_capabilities").value_or(-1) & ~*mask, xif.rows[0][40].value) << sym;
    long start = Symbol(sym, "_file_access_window_start").value_or(0xA100);
    long size = Symbol(sym, "_file_access_window_size").value_or(0x2E00) & ~*mask;
    EXPECT_LT(start + size, 0x10000) << sym;
  }
}

} // namespace
