// evalcore through its entries, loaded by name as the builders load it: the communication
// parameters of the installation's transceivers at the chip's clocks, and every refusal.
#include "outside/evalcore/evalcore.h"
#include "outside/evalcore/evalcore_library.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>

#include "devdata/macro_string.h"
#include "devdata/tests/test_support.h"
#include "platform/dynamic_library.h"
#include "platform/text_file.h"

namespace {

using Params = std::array<int, 16>;

/// The library loaded by name, with its entries found in it.
struct Evalcore : EvalcoreLibrary {
  Evalcore() : EvalcoreLibrary(reinterpret_cast<const void*>(&Anchor)) {}
  static void Anchor() {}
};

/// What the build hands the calculator: the transceiver, the clock family's divider, the
/// communication clock (the clock rate's frequency times the multiplier), the server's
/// algorithm and the multiplier's CPU and MAC values, and the two media-access preferences.
struct Choice {
  const char* transceiver;
  double divider;
  double clockHz;
  int algorithm;
  int cpu;
  int mac;
  bool masterSlave = false;
  bool attenuation = false;
};

class EvalcoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    devdata_test::ResetMacros();
    ASSERT_TRUE(ev_.complete) << ev_.lib.Error();
  }
  void TearDown() override { devdata_test::ResetMacros(); }

  /// The sixteen bytes in the order of the build's calls; the first failing call's error ends
  /// it. The handle is always released.
  int Compute(const Choice& c, Params& out) {
    EvcHandle h = nullptr;
    int e = ev_.getByName(c.transceiver, &h);
    if (e != EVC_OK)
      return e;
    unsigned char b[16] = {};
    unsigned char code = 0;
    (e = ev_.setDivider(h, c.divider)) || (e = ev_.commClock(h, c.algorithm, c.clockHz, &code)) ||
        (e = ev_.commCnfg(h, c.masterSlave, c.attenuation, &b[1])) ||
        (e = ev_.rawData(h, c.mac, &b[2])) || (e = ev_.prioritySlots(h, &b[8])) ||
        (e = ev_.gpData(h, c.mac, &b[9]));
    b[0] = static_cast<unsigned char>((c.cpu & 7) | code << 3);
    EXPECT_EQ(ev_.dispose(h), EVC_OK);
    for (int i = 0; i < 16; ++i)
      out[i] = b[i];
    return e;
  }

  Evalcore ev_;
};

TEST_F(EvalcoreTest, ComputesTheParametersOfTheInstallationsTransceivers) {
  struct Case {
    Choice choice;
    Params bytes;
  } cases[] = {
      // 20 MHz at 1/2: a 10 MHz communication clock, the bit clock at half the 20 MHz MAC clock.
      {{"TP/FT-10", 1.0, 10e6, 1, 6, 6}, {46, 17, 1, 128, 24, 0, 8, 0, 4, 14, 4, 0, 0, 0, 0, 6}},
      // The 6.5536 MHz family: its frequency holds the factor once.
      {{"TP/FT-10", 1.31072, 6.5536e6, 1, 4, 4, true, true},
       {36, 29, 0, 84, 16, 0, 6, 0, 4, 14, 4, 0, 0, 0, 0, 4}},
      {{"TP/FT-10", 1.0, 2.5e6, 1, 4, 4}, {28, 17, 0, 64, 12, 0, 4, 0, 4, 14, 4, 0, 0, 0, 0, 4}},
      {{"PL-20A", 1.0, 10e6, 1, 5, 5}, {45, 66, 3, 231, 130, 44, 80, 0, 2, 10, 20, 2, 0, 0, 0, 5}},
      // The second algorithm marks its code with bit 3.
      {{"PL-20C", 1.0, 10e6, 2, 6, 6}, {110, 66, 5, 174, 104, 33, 60, 0, 2, 10, 16, 2, 0, 0, 0, 6}},
      {{"PL-20N-LOW", 1.0, 40e6, 1, 7, 7},
       {63, 66, 5, 231, 130, 44, 80, 0, 2, 10, 24, 2, 1, 0, 0, 7}},
  };
  for (const Case& c : cases) {
    Params bytes{};
    EXPECT_EQ(Compute(c.choice, bytes), EVC_OK) << c.choice.transceiver;
    EXPECT_EQ(bytes, c.bytes) << c.choice.transceiver << " at " << c.choice.clockHz;
  }
}

TEST_F(EvalcoreTest, FindsATransceiverOnlyByItsExactName) {
  for (const char* name : {"TP/FT-11", "tp/ft-10", "TP/FT-10 ", ""}) {
    EvcHandle h = reinterpret_cast<EvcHandle>(&h);
    EXPECT_EQ(ev_.getByName(name, &h), name[0] ? EVC_UNKNOWN_TRANSCEIVER : EVC_BAD_ARGUMENT)
        << name;
    EXPECT_EQ(h, nullptr) << name;
  }
  EvcHandle h;
  EXPECT_EQ(ev_.getByName(nullptr, &h), EVC_BAD_ARGUMENT);
  EXPECT_EQ(ev_.getByName("TP/FT-10", nullptr), EVC_BAD_ARGUMENT);
}

TEST_F(EvalcoreTest, RefusesClocksAndDividersTheChipOrTransceiverLacks) {
  struct Case {
    const char* what;
    Choice choice;
    int error;
  } cases[] = {
      // The alternate factor taken twice: 6.5536 MHz times 1.31072 is no clock of the family.
      {"factor twice", {"TP/FT-10", 1.31072, 6.5536e6 * 1.31072 * 0.5, 1, 4, 4}, EVC_BAD_CLOCK},
      {"standard divider, alternate clock", {"TP/FT-10", 1.0, 6.5536e6, 1, 4, 4}, EVC_BAD_CLOCK},
      {"not a clock", {"TP/FT-10", 1.0, 7e6, 1, 5, 5}, EVC_BAD_CLOCK},
      {"above the fastest", {"TP/FT-10", 1.0, 80e6, 1, 7, 7}, EVC_BAD_CLOCK},
      {"no alternate clocks", {"PL-20A", 1.31072, 6.5536e6, 1, 4, 4}, EVC_BAD_DIVIDER},
      {"no such divider", {"TP/FT-10", 2.0, 10e6, 1, 5, 5}, EVC_BAD_DIVIDER},
      {"no such algorithm", {"TP/FT-10", 1.0, 10e6, 3, 5, 5}, EVC_BAD_ALGORITHM},
      {"MAC clock 0", {"TP/FT-10", 1.0, 10e6, 1, 5, 0}, EVC_BAD_CLOCK},
      {"MAC clock 8", {"TP/FT-10", 1.0, 10e6, 1, 5, 8}, EVC_BAD_CLOCK},
  };
  for (const Case& c : cases) {
    Params bytes{};
    EXPECT_EQ(Compute(c.choice, bytes), c.error) << c.what;
  }
}

TEST_F(EvalcoreTest, RefusesHandlesItDidNotGiveOrHasTakenBack) {
  EvcHandle h = nullptr;
  ASSERT_EQ(ev_.getByName("TP/FT-10", &h), EVC_OK);
  unsigned char byte = 0;
  ASSERT_EQ(ev_.prioritySlots(h, &byte), EVC_OK);
  EXPECT_EQ(ev_.commClock(h, 1, 10e6, nullptr), EVC_BAD_ARGUMENT);
  EXPECT_EQ(ev_.rawData(h, 5, nullptr), EVC_BAD_ARGUMENT);
  EXPECT_EQ(ev_.dispose(h), EVC_OK);
  EXPECT_EQ(ev_.dispose(h), EVC_BAD_HANDLE);
  EXPECT_EQ(ev_.prioritySlots(h, &byte), EVC_BAD_HANDLE);
  EXPECT_EQ(ev_.setDivider(h, 1.0), EVC_BAD_HANDLE);
  int foreign = 0;
  EXPECT_EQ(ev_.commCnfg(reinterpret_cast<EvcHandle>(&foreign), 0, 0, &byte), EVC_BAD_HANDLE);
  EXPECT_EQ(ev_.dispose(nullptr), EVC_BAD_HANDLE);
}

TEST_F(EvalcoreTest, ReportsADocumentItCannotLoad) {
  devdata_test::TempFolder root;
  devdata_test::UseHives(root,
                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n\"Nexora Path\"=\"" +
                             root.Path().string() + "\"\n",
                         "");
  EvcHandle h = nullptr;
  EXPECT_EQ(ev_.getByName("TP/FT-10", &h), EVC_NO_DOCUMENT);
  EXPECT_EQ(h, nullptr);
}

TEST_F(EvalcoreTest, RefusesTransceiverDataItCannotUse) {
  // The developer's own transceivers, each the installation's TP/FT-10 with one value changed.
  std::string installed, nexora, standard;
  ASSERT_TRUE(CMacroString("$StdXcvrTyp$").Explode(installed));
  ASSERT_TRUE(CMacroString("$Nexora$").Explode(nexora));
  ASSERT_TRUE(plat::ReadFileText(installed, standard));
  // The document's place below the installation root, which the test root copies.
  const std::string place = installed.substr(nexora.size() + 1);
  const std::string userPlace = place.substr(0, place.rfind('/') + 1) + "UserXcvr.xml";
  size_t from = standard.find("<Transceiver ");
  size_t to = standard.find("</Transceiver>", from) + std::string("</Transceiver>").size();
  const std::string tp = standard.substr(from, to - from);
  auto variant = [&](const char* name, int id, const std::string& was, const std::string& is) {
    std::string x = tp;
    x.replace(x.find("\"TP/FT-10\""), 10, std::string("\"") + name + "\"");
    x.replace(x.find("<std_id>7<"), 10, "<std_id>" + std::to_string(id) + "<");
    x.replace(x.find(was), was.size(), is);
    return x;
  };
  std::string user = standard.substr(0, from) +
                     variant("Fast", 101, "<chan_bit_rate>78125", "<chan_bit_rate>200000") +
                     variant("Wide", 102, "<packet_qual>12", "<packet_qual>255") +
                     variant("Odd", 103, "<comm_mode>1", "<comm_mode>x") +
                     variant("Unsure", 104, "SupportAlternateClockRates=\"TRUE\"",
                             "SupportAlternateClockRates=\"maybe\"") +
                     standard.substr(standard.find("</Transceivers>"));
  devdata_test::TempFolder root;
  root.Write(place, standard);
  root.Write(userPlace, user);
  devdata_test::UseHives(root,
                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n\"Nexora Path\"=\"" +
                             root.Path().string() + "\"\n",
                         "");
  struct Case {
    Choice choice;
    int error;
  } cases[] = {
      {{"Fast", 1.0, 10e6, 1, 5, 1}, EVC_BAD_CLOCK}, // three MAC cycles a bit are too few
      {{"Fast", 1.0, 10e6, 1, 5, 5}, EVC_OK},
      {{"Wide", 1.0, 10e6, 1, 5, 5}, EVC_OUT_OF_RANGE},
      {{"Odd", 1.0, 10e6, 1, 5, 5}, EVC_BAD_TRANSCEIVER_DATA},
      {{"Unsure", 1.0, 10e6, 1, 5, 5}, EVC_BAD_TRANSCEIVER_DATA},
  };
  for (const Case& c : cases) {
    Params bytes{};
    EXPECT_EQ(Compute(c.choice, bytes), c.error) << c.choice.transceiver << " " << c.choice.mac;
  }
}

TEST_F(EvalcoreTest, GivesATextOfItsOwnForEveryErrorValue) {
  std::set<std::string> texts;
  for (int e = EVC_OK; e <= EVC_INTERNAL; ++e) {
    std::string text = ev_.errorText(e);
    EXPECT_FALSE(text.empty()) << e;
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), static_cast<size_t>(EVC_INTERNAL + 1));
  EXPECT_STREQ(ev_.errorText(EVC_BAD_CLOCK),
               "the clock is not a communication or media-access clock of the chip");
  EXPECT_STREQ(ev_.errorText(-1), "unknown error");
  EXPECT_STREQ(ev_.errorText(11), "unknown error");
}

} // namespace
