// The standard transceiver lookup: which record applies, its fields as numbers, the hint when
// the project's choice is not the server's, and every failure with its code and text.
#include "builder/project/std_transceiver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "builder/model/xif_file.h"
#include "builder/project/preferences.h"
#include "builder/tests/project_support.h"
#include "builder/tests/test_support.h"

namespace {

using builder_test::DataPath;
using builder_test::Line;
using builder_test::RecordingConsole;
using builder_test::ScopedMacro;
using builder_test::ThrownText;

/// A lookup on the test transceivers for the project's transceiver `name` and a server whose
/// interface file declares `flag` and `id` (a negative flag: declares nothing).
class Lookup {
public:
  // Row 3 of the interface file holds the flag in field 0 and the id in field 1. With a negative
  // flag field 0 is never set, so reading it throws the uninitialized property error; the id is
  // set in every case.
  Lookup(const char* name, int flag, int id) {
    preferences.SetTransceiver(name);
    if (flag >= 0)
      server.GetRow(3)[0].Set(flag);
    server.GetRow(3)[1].Set(id);
  }
  // The macro leads the lookup to the test database for as long as this object lives, and the old
  // path returns afterwards.
  ScopedMacro documents{"$StdXcvrTyp$", DataPath("msdb/StdXcvr.xml")};
  RecordingConsole console;
  CPreferences preferences;
  CXifFile server;
  // Declared last because it takes the addresses of the console, the preferences and the server.
  // It does not search when constructed, so the constructor's body can still fill in the name and
  // the row, and tests can change them before the first getter.
  CStdTransceiver transceiver{&console, &preferences, &server};
};

TEST(StdTransceiver, ServesEveryFieldOfTheRecordAsANumber) {
  Lookup lookup("Distinct", 1, 41);
  CStdTransceiver& t = lookup.transceiver;
  // The expected values all differ, so a getter that reads a neighbour's field fails here. The
  // getters run one after another on one lookup, which is what the single trace line below relies
  // on.
  const struct {
    const char* getter;
    std::function<int()> get;
    int value;
  } fields[] = {
      {"ChannelTypeNumber", [&] { return t.GetChannelTypeNumber(); }, 42},
      {"StdId", [&] { return t.GetStdId(); }, 41},
      {"RcvStartDelay", [&] { return t.GetRcvStartDelay(); }, 101},
      {"RcvEndDelay", [&] { return t.GetRcvEndDelay(); }, 102},
      {"IndeterminateTime", [&] { return t.GetIndeterminateTime(); }, 103},
      {"MinInterpacket", [&] { return t.GetMinInterpacket(); }, 104},
      {"Preamble", [&] { return t.GetPreamble(); }, 105},
      {"Turnaround", [&] { return t.GetTurnaround(); }, 106},
      {"MissedPreamble", [&] { return t.GetMissedPreamble(); }, 107},
      {"PacketQual", [&] { return t.GetPacketQual(); }, 108},
      {"OscAccuracy", [&] { return t.GetOscAccuracy(); }, 111},
      {"OscWakeup", [&] { return t.GetOscWakeup(); }, 112},
      {"CommRate", [&] { return t.GetCommRate(); }, 113},
      {"MaxPriority", [&] { return t.GetMaxPriority(); }, 114},
      {"MinClockId", [&] { return t.GetMinClockId(); }, 115},
      {"AvgPacketSize", [&] { return t.GetAvgPacketSize(); }, 116},
      {"ChannelBitRate", [&] { return t.GetChannelBitRate(); }, 121},
      {"AltBitRate", [&] { return t.GetAltBitRate(); }, 122},
      {"XcvrCntrlsPream", [&] { return t.GetXcvrCntrlsPream(); }, 123},
      {"WakeupPinDir", [&] { return t.GetWakeupPinDir(); }, 124},
      {"AllowNodeOverride", [&] { return t.GetAllowNodeOverride(); }, 125},
      {"CommType", [&] { return t.GetCommType(); }, 5},
  };
  for (const auto& field : fields)
    EXPECT_EQ(field.get(), field.value) << field.getter;
  EXPECT_EQ(t.GetName(), "Distinct");
  // The same field as GetChannelTypeNumber, served as text instead of a number.
  EXPECT_EQ(t.GetChannelType(), "42");
  // The record was looked up once, with one trace line.
  EXPECT_EQ(lookup.console.Take(),
            (std::vector<Line>{{128, "Loaded data for the Distinct transceiver"}}));
}

TEST(StdTransceiver, TakesTheServersOwnTransceiverWhenTheProjectNamesNone) {
  // With an empty name the server's id decides: 50 is the record named Broken. No project choice
  // exists here that could differ from the server's.
  Lookup lookup("", 1, 50);
  EXPECT_EQ(lookup.transceiver.GetName(), "Broken");
}

TEST(StdTransceiver, HintsWhenTheChosenTransceiverIsNotTheServers) {
  // The Distinct record has the id 41, so a server that declares 50 doesn't match it.
  Lookup lookup("Distinct", 1, 50);
  EXPECT_EQ(lookup.transceiver.GetName(), "Distinct") << "the project's choice is kept";
  // Both calls must give the same record, and the console below holds the hint and the trace line
  // once each, so later calls are served from the first search.
  EXPECT_EQ(lookup.transceiver.GetRecord(), lookup.transceiver.GetRecord());
  EXPECT_EQ(lookup.console.Take(),
            (std::vector<Line>{{128, "Hint: the Micro Server's default transceiver (Id 50) does "
                                     "not match the chosen Distinct transceiver [WZF#8002]"},
                               {128, "Loaded data for the Distinct transceiver"}}));
}

TEST(StdTransceiver, FailsWithTheCodeOfEachMissingRecordOnEveryCall) {
  // An empty name goes by the server: flag 0 gives BVK#13, and an id without a record BVK#14. A
  // name without a record gives BVK#15, and "distinct" shows that case matters. The last case
  // names a valid transceiver and still fails, because the flag is read even then.
  const struct {
    const char* name;
    int flag, id;
    const char* text;
  } cases[] = {
      {"", 0, 41, "The selected Brevik Micro Server does not use a supported transceiver [BVK#13]"},
      {"", 1, 99,
       "The standard transceiver (Id 99) cannot be found in the standard transceiver database "
       "stdxcvr.xml [BVK#14]"},
      {"Nope", 1, 41,
       "The Nope transceiver cannot be found in the standard transceiver database stdxcvr.xml "
       "[BVK#15]"},
      {"distinct", 1, 41,
       "The distinct transceiver cannot be found in the standard transceiver database "
       "stdxcvr.xml [BVK#15]"},
      {"Distinct", -1, 41, "An uninitialized property has been queried [BVK#4]"},
  };
  for (const auto& c : cases) {
    Lookup lookup(c.name, c.flag, c.id);
    // The second call must throw the same text, so a failed search isn't kept as a result.
    for (int call = 0; call < 2; ++call)
      EXPECT_EQ(ThrownText([&] { lookup.transceiver.GetRecord(); }), c.text) << c.name;
    // Failures reach the caller as exceptions only; nothing is reported on the console as well.
    EXPECT_EQ(lookup.console.TakeProblems(), std::vector<std::string>{});
    // The search is made again by the next call.
    lookup.preferences.SetTransceiver("Mode0");
    // Setting the name alone would not help the cases with flag 0 or no flag, as the flag is read
    // for a named transceiver too.
    lookup.server.GetRow(3)[0].Set(1);
    EXPECT_EQ(lookup.transceiver.GetName(), "Mode0") << c.name;
  }
}

TEST(StdTransceiver, TriesADocumentThatCannotBeLoadedAgain) {
  Lookup lookup("Distinct", 1, 41);
  {
    // Placed over the fixture's own macro. Its destructor puts back the good path at the end of
    // the block, so the call after it finds the document with the same lookup object.
    ScopedMacro missing("$StdXcvrTyp$", DataPath("msdb/missing.xml"));
    EXPECT_EQ(ThrownText([&] { lookup.transceiver.GetRecord(); }),
              "Cannot access standard transceiver database (stdxcvr.xml), result code 80040004 "
              "[BVK#12]");
  }
  EXPECT_EQ(lookup.transceiver.GetName(), "Distinct");
}

// Fields are turned into numbers by their own getters, not when the record is loaded. The bad
// Preamble thus fails alone, and Turnaround and PacketQual of the same record still give 7 and 12.
TEST(StdTransceiver, AFieldThatIsNoNumberFailsOnlyItsGetter) {
  Lookup lookup("Broken", 1, 50);
  EXPECT_EQ(ThrownText([&] { lookup.transceiver.GetPreamble(); }),
            "The transceiver data appears to be malformed: field Preamble can not be read "
            "[BVK#16]");
  EXPECT_EQ(lookup.transceiver.GetTurnaround(), 7);
  EXPECT_EQ(lookup.transceiver.GetPacketQual(), 12);
}

TEST(StdTransceiver, MapsTheCommunicationModeToItsType) {
  const struct {
    const char* name;
    int type;
  } cases[] = {{"Mode0", 1}, {"Distinct", 5}, {"Mode2", 2}, {"Broken", 0}};
  for (const auto& c : cases) {
    // The name picks the record, so the id 0 has no part in the result; a hint about it would go
    // to the console, which this test doesn't read.
    Lookup lookup(c.name, 1, 0);
    EXPECT_EQ(lookup.transceiver.GetCommType(), c.type) << c.name;
  }
}

} // namespace
