// The micro-server records: clock texts and image names, lookups by key, how a copy gets its
// default, empty lists, and the servers listed generically for an interface file.
#include "builder/project/micro_servers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "builder/tests/project_support.h"
#include "platform/strings.h"

namespace {

using namespace MicroServerDb;
using builder_test::ThrownText;

/// A record loaded from an XML text, which must load.
template <class Record> Record Loaded(const char* xml) {
  pugi::xml_document document;
  // EXPECT is used because ASSERT needs a function that returns void. A text that fails to load
  // therefore still gives the caller a record, with the failure already reported.
  EXPECT_TRUE(document.load_string(xml));
  Record record;
  std::string errors;
  EXPECT_TRUE(record.Load(document.document_element(), errors)) << errors;
  EXPECT_EQ(errors, "");
  return record;
}

/// A server whose only clock rate is 20 MHz with the multipliers 1/2 and 1.
std::string TwentyMegahertzServer(int family) {
  // Encoding 6 stands for 625000 * 2^5 = 20,000,000 Hz, which agrees with the value text. The
  // family is the only part that varies, so any difference between two of these servers comes from
  // the family alone.
  return "<MicroServer><Name>S</Name><Description>d</Description>"
         "<Image clock=\"*\">BK_7704_*</Image>"
         "<Transceivers default=\"TP/FT-10\"><Transceiver channel=\"4\" std=\"7\">"
         "<Name>TP/FT-10</Name><ClockRates default=\"20 MHz\"><Clock encoded=\"6\">"
         "<Value>20 MHz</Value><Multipliers Default=\"0.5\">"
         "<Multiplier Value=\"0.5\"><Display>1/2</Display></Multiplier>"
         "<Multiplier Value=\"1.0\"><Display>1</Display></Multiplier>"
         "</Multipliers></Clock></ClockRates></Transceiver></Transceivers>"
         "<Family>" +
         std::to_string(family) + "</Family></MicroServer>";
}

// Keeps the order of the list, so a comparison with the result checks the order of the
// transceivers as well as their names.
std::vector<std::string> Names(const CTransceivers& list) {
  std::vector<std::string> names;
  for (const CTransceiver& t : list)
    names.push_back(t.GetName());
  return names;
}

TEST(MicroServerRecords, GivesTheFrequencyOfAnEncoding) {
  // The frequency doubles with each encoding: 1 gives 625 kHz, 5 gives 625000 * 16 = 10 MHz and 7
  // gives 40 MHz.
  for (int encoding = 1; encoding <= 7; ++encoding)
    EXPECT_DOUBLE_EQ(CClockRate(encoding, 1.0, "").GetFrequency(),
                     625000.0 * std::pow(2.0, encoding - 1))
        << encoding;
  // Encoding 0 carries the same doubling one step down, to half of 625000.
  EXPECT_DOUBLE_EQ(CClockRate(0, 1.0, "").GetFrequency(), 312500.0);
  // The factor scales the standard frequency: encoding 4 is 5 MHz, and 5,000,000 * 1.31072 =
  // 6,553,600.
  EXPECT_DOUBLE_EQ(CClockRate(4, 1.31072, "").GetFrequency(), 6553600.0);
}

TEST(MicroServerRecords, WritesTheClockInKilohertzRoundedUp) {
  // The text has five digits with leading zeros. Encoding 4 with factor 1.31072 is 6553.6 kHz and
  // gives 06554; at multiplier 0.5 it is 3276.8 and gives 03277. Encoding 0 is 312.5 kHz and gives
  // 00313.
  const struct {
    int encoding;
    double factor, multiplier;
    const char* text;
  } cases[] = {
      {4, 1.31072, 1.0, "06554kHz"}, {4, 1.31072, 0.5, "03277kHz"}, {7, 1.0, 0.5, "20000kHz"},
      {5, 1.0, 1.0, "10000kHz"},     {1, 1.0, 1.0, "00625kHz"},     {0, 1.0, 1.0, "00313kHz"},
  };
  for (const auto& c : cases) {
    std::string text;
    CClockRate(c.encoding, c.factor, "").FormatKHz(text, c.multiplier);
    EXPECT_EQ(text, c.text) << c.encoding << " " << c.factor << " " << c.multiplier;
  }
}

TEST(MicroServerRecords, NamesAnImageByItsPatternWithEveryPlaceholderReplaced) {
  // Encoding 5 at multiplier 1.0 is 10000 kHz, so that text takes the place of each placeholder.
  // The last pattern has none, and its name is then the pattern itself, whatever the clock.
  const struct {
    const char* pattern;
    const char* placeholder;
    const char* name;
  } cases[] = {
      {"BK_7704_*", "*", "BK_7704_10000kHz"},
      {"A_*_b_*", "*", "A_10000kHz_b_10000kHz"},
      {"X$CLK$", "$CLK$", "X10000kHz"},
      {"FT 7702 Omnicell", "*", "FT 7702 Omnicell"},
  };
  for (const auto& c : cases) {
    // The old content must be gone afterwards, which shows that the name is replaced and not
    // appended to.
    std::string name = "left over";
    EXPECT_TRUE(CImage(c.pattern, c.placeholder).GetFileName(CClockRate(5, 1.0, ""), 1.0, name));
    EXPECT_EQ(name, c.name) << c.pattern;
  }
}

TEST(MicroServerRecords, A7900HasAnImageAtEachMultiplier) {
  // Both servers offer 20 MHz with the multipliers 1/2 and 1. For family 7700 only the clock rate
  // itself names an image. For 7900 each multiplier does: 20000 * 0.5 = 10000 kHz and 20000 * 1 =
  // 20000 kHz. Neither has 40000, since no multiplier is 2.
  const CMicroServer kx7700 = Loaded<CMicroServer>(TwentyMegahertzServer(7700).c_str());
  const CMicroServer kx7900 = Loaded<CMicroServer>(TwentyMegahertzServer(7900).c_str());
  EXPECT_TRUE(kx7700.HasImage("BK_7704_20000kHz"));
  EXPECT_FALSE(kx7700.HasImage("BK_7704_10000kHz"));
  EXPECT_TRUE(kx7900.HasImage("BK_7704_20000kHz"));
  EXPECT_TRUE(kx7900.HasImage("bk_7704_10000khz")) << "names compare ignoring case";
  EXPECT_FALSE(kx7900.HasImage("BK_7704_40000kHz"));
}

TEST(MicroServerRecords, ComparesTextsIgnoringCaseAndWhiteSpace) {
  // White space is ignored inside a text as well as around it, so an empty text equals one of
  // blanks only. A null equals nothing here, not even an empty text, and may stand on either side.
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"10 MHz", "10mhz", true},     {"10 MHz", " 10 MHZ ", true}, {"10 MHz", "1 0MHz", true},
      {"10 MHz", "10 MHz x", false}, {"10 MHz", "10", false},      {"", " \t", true},
      {"1/2", "1 / 2", true},        {nullptr, "", false},         {"", nullptr, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EqualsIgnoringCaseAndSpace(c.a, c.b), c.equal)
        << (c.a ? c.a : "null") << " | " << (c.b ? c.b : "null");
}

TEST(MicroServerRecords, FindsByKeyAsEachListCompares) {
  // The joined string is a temporary that lives until the end of the full expression, so the
  // pointer from c_str() stays valid while Loaded parses it.
  const CMicroServers servers = Loaded<CMicroServers>(
      ("<MicroServers default=\"S\">" + TwentyMegahertzServer(7700) + "</MicroServers>").c_str());
  EXPECT_NE(servers.Find("S"), servers.end());
  EXPECT_EQ(servers.Find("s"), servers.end()) << "server names are case-sensitive";
  const CTransceivers& transceivers = servers.GetDefault().GetTransceivers();
  EXPECT_NE(transceivers.Find("tp/ft-10"), transceivers.end());
  EXPECT_EQ(transceivers.Find("TP / FT-10"), transceivers.end()) << "white space counts";
  const CTransceiver& transceiver = *transceivers.Find("TP/FT-10");
  // Clock rates and multipliers are found ignoring case and white space, which is looser than the
  // search by transceiver name above: "20mhz" finds "20 MHz".
  auto rate = transceiver.FindClockRate("20mhz");
  // The iterator is dereferenced below, so the test has to stop here if nothing was found.
  ASSERT_NE(rate, transceiver.GetClockRates().end());
  EXPECT_STREQ(rate->GetValue(), "20 MHz");
  EXPECT_EQ(transceiver.FindClockRate("10 MHz"), transceiver.GetClockRates().end());
  EXPECT_NE(rate->GetMultipliers().Find(" 1 / 2 "), rate->GetMultipliers().end());
  EXPECT_EQ(rate->GetMultipliers().Find("2"), rate->GetMultipliers().end());
}

TEST(MicroServerRecords, ACopiedTransceiverTakesItsClockDefaultFromItsOwnList) {
  CTransceiver transceiver("X", 4, 7);
  transceiver.GetClockRates().Append(CClockRate(5, 1.0, "10 MHz"));
  transceiver.GetClockRates().Append(CClockRate(6, 1.0, "20 MHz"));
  // The default is given as a value of its own, equal to the second element. The copy below has to
  // find that element in its own list.
  transceiver.GetClockRates().SetDefault(CClockRate(6, 1.0, "20 MHz"), true);
  EXPECT_STREQ(CTransceiver(transceiver).GetClockRates().GetDefault().GetValue(), "20 MHz");

  // A default that no element of the list has is lost by a copy, but kept by an assignment.
  transceiver.GetClockRates().SetDefault(CClockRate(7, 1.0, "40 MHz"), true);
  // The list holds 10 MHz and 20 MHz only, so the copy finds no element for the 40 MHz default and
  // ends up with none. GetDefault then throws instead of returning a substitute.
  const CTransceiver copy(transceiver);
  EXPECT_FALSE(copy.GetClockRates().HasDefault());
  EXPECT_EQ(ThrownText([&] { copy.GetClockRates().GetDefault(); }),
            "The ClockRates collection has no default value. [BVK#4]");
  CTransceiver assigned;
  assigned = transceiver;
  EXPECT_STREQ(assigned.GetClockRates().GetDefault().GetValue(), "40 MHz");
}

TEST(MicroServerRecords, AnEmptyListFindsNothingAndHasNoDefault) {
  // Even an empty key finds nothing in an empty list; the result is end(), not an error.
  CMicroServers servers;
  EXPECT_EQ(servers.Find(""), servers.end());
  EXPECT_EQ(servers.FindByImage("BK_7704_10000kHz"), servers.end());
  const CTransceivers transceivers;
  EXPECT_EQ(transceivers.Find("TP/FT-10"), transceivers.end());
  // Each call builds an empty list of its own and asks for its default. The name is the part of
  // the message that differs between the list types.
  const struct {
    const char* name;
    std::function<void()> call;
  } lists[] = {
      {"MicroServers", [] { CMicroServers().GetDefault(); }},
      {"Transceivers", [] { CTransceivers().GetDefault(); }},
      {"ClockRates", [] { CClockRates().GetDefault(); }},
      {"Multipliers", [] { CClockMultipliers().GetDefault(); }},
  };
  for (const auto& list : lists)
    EXPECT_EQ(ThrownText(list.call),
              std::string("The ") + list.name + " collection has no default value. [BVK#4]");

  CClockMultipliers multipliers;
  // The last argument says whether a default that is already set may be replaced. With false, only
  // the first call takes effect and 1/2 stays; with true, the new value wins.
  multipliers.SetDefault(CClockMultiplier(0.5, "1/2", "0.5", 5, 5), false);
  multipliers.SetDefault(CClockMultiplier(1.0, "1", "1", 5, 5), false);
  EXPECT_STREQ(multipliers.GetDefault().GetDisplay(), "1/2") << "a set default stays";
  multipliers.SetDefault(CClockMultiplier(1.0, "1", "1", 5, 5), true);
  EXPECT_STREQ(multipliers.GetDefault().GetDisplay(), "1");
}

TEST(MicroServerRecords, ListsAGenericServerForAnInterfaceFile) {
  const CMicroServer server = CMicroServer::Generic("My Server");
  EXPECT_STREQ(server.GetName(), "My Server");
  EXPECT_STREQ(server.GetDescription(),
               "This Micro Server has automatically been listed for convenience and for backward "
               "compatibility, but details about this Micro Server are not available. "
               "Transceivers and clock rates listed are therefore generic, and some combinations "
               "may not work with this Micro Server. ");
  EXPECT_TRUE(server.HasImage("my server")) << "the pattern is the name, without a clock";
  EXPECT_EQ(server.GetFamily(), 7700);
  EXPECT_EQ(server.GetCapacityModel(), 1);
  EXPECT_EQ(server.GetClockingScheme(), 5);
  EXPECT_EQ(server.GetAlgorithm(), 1);

  // The order is part of what is checked, for the names here and for the channel and standard ID
  // pairs below.
  const CTransceivers& transceivers = server.GetTransceivers();
  EXPECT_EQ(Names(transceivers),
            (std::vector<std::string>{"PL-20N-LOW", "PL-20N", "PL-20C-LOW", "PL-20C", "PL-20A-LOW",
                                      "PL-20A", "TP/FT-10"}));
  std::vector<std::pair<int, int>> ids;
  for (const CTransceiver& t : transceivers)
    ids.emplace_back(t.GetChannel(), t.GetStdId());
  EXPECT_EQ(ids, (std::vector<std::pair<int, int>>{
                     {17, 19}, {17, 9}, {16, 18}, {16, 8}, {15, 21}, {15, 20}, {4, 7}}));
  EXPECT_STREQ(transceivers.GetDefault().GetName(), "TP/FT-10");

  // Every generic transceiver offers the same five clock rates with the same two multipliers, so
  // one set of expectations serves the whole list.
  for (const CTransceiver& t : transceivers) {
    const CClockRates& rates = t.GetClockRates();
    std::vector<std::string> values;
    for (const CClockRate& rate : rates) {
      values.push_back(rate.GetValue());
      std::vector<std::string> multipliers;
      for (const CClockMultiplier& m : rate.GetMultipliers()) {
        // Display text, value and encoding are joined into one string, so "1/2 0.5 1/2" checks all
        // three at once. The encoding of a multiplier is a text too.
        multipliers.push_back(
            plat::Format("%s %.1f %s", m.GetDisplay(), m.GetValue(), m.GetEncoding()));
        // The processor and media access codes of a generic multiplier both repeat the encoding of
        // the clock rate it belongs to.
        EXPECT_EQ(m.GetCpu(), rate.GetEncoding());
        EXPECT_EQ(m.GetMac(), rate.GetEncoding());
      }
      EXPECT_EQ(multipliers, (std::vector<std::string>{"1/2 0.5 1/2", "1 1.0 1"}));
      EXPECT_STREQ(rate.GetMultipliers().GetDefault().GetDisplay(), "1/2");
    }
    EXPECT_EQ(values,
              (std::vector<std::string>{"5 MHz", "6.5536 MHz", "10 MHz", "20 MHz", "40 MHz"}))
        << t.GetName();
    EXPECT_STREQ(rates.GetDefault().GetValue(), "10 MHz");
    // Encoding 5 matches the 10 MHz text: 625000 * 2^4 = 10,000,000.
    EXPECT_EQ(rates.GetDefault().GetEncoding(), 5);
  }
}

} // namespace
