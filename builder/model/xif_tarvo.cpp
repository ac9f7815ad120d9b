// The external interface of a Tarvo device: its node values from the Tarvo stack configuration,
// and the transceiver rows by Tarvo transceiver, clock and clock multiplier.
#include <string>

#include "builder/common/helpers.h"
#include "builder/model/xif_file.h"
#include "builder/project/preferences.h"
#include "builder/service/builder_console.h"
#include "platform/strings.h"

namespace {

// Strings and message codes of the Tarvo creation.
constexpr unsigned kStrNoTarvoXcvr = 167, kStrMultiplier = 168, kStrClock = 169, kStrNoClock = 170;
// Error 72 goes with two texts: a clock that has no rows, and a clock that was not given
// explicitly.
constexpr int kErrNoTarvoXcvr = 15, kErrMultiplier = 71, kErrClock = 72;

// Cell 1, here 5, holds only until a clock code is written over it.
constexpr const char* kRow2 = "128 5 128 0 0 0 0 15 5 8 0 10 10000000 1";
constexpr const char* kRow3 = "1 7 1 1 4 4 4 15 200 0";

/// Rows 4 and 5 of a Tarvo transceiver at one clock, with the clock code of row 2 cell 1.
struct ClockRows {
  // Search key for the 7708 and also the value that setRows writes into row 2.
  int clockCode;
  const char* row4;
  const char* row5;
};

// The 7708 by clock code 4 to 7.
constexpr ClockRows k7708Rows[] = {
    {4, "78125 0 0 0 0 0 76 0 0 0 0 0", "90 0 240 0 0 0 40 40 0 4 1 2 5 0 1"},
    {5, "78125 0 0 0 0 0 164 0 0 0 0 0", "90 0 240 0 0 0 40 40 0 5 8 5 12 14 15"},
    {6, "78125 0 0 0 0 0 252 0 0 0 0 0", "90 0 240 0 0 0 40 40 0 6 22 9 26 43 44"},
    {7, "78125 0 0 0 0 0 252 0 0 0 0 0", "90 0 240 0 0 0 40 40 0 7 50 19 54 100 103"},
};

// The 7900 at clock code 5, by clock multiplier.
constexpr ClockRows k7900HalfRows = {5, "78125 0 0 0 0 0 164 0 0 0 0 0",
                                     "90 0 240 0 0 0 40 40 0 5 8 5 12 14 15"};
constexpr ClockRows k7900WholeRows = {6, "78125 0 0 0 0 0 252 0 0 0 0 0",
                                      "90 0 240 0 0 0 40 40 0 5 22 9 26 43 44"};
// Compared as text, so the spelling must match exactly: "0.5" is found, ".5" is not.
constexpr const char* kHalfMultipliers[] = {"1/2", "0.5"};
constexpr const char* kWholeMultipliers[] = {"1", "2", "4", "8"};

// N is taken from the array, so a list can grow without a count to keep in step. The == compares
// characters, not pointers, because text is a std::string.
template <size_t N> bool IsOneOf(const std::string& text, const char* const (&set)[N]) {
  for (const char* entry : set)
    if (text == entry)
      return true;
  return false;
}

} // namespace

// Rows 1 and 2 are filled first; transceiver, clock and multiplier then pick rows 3 to 5. A
// combination without rows is reported and gives false, but the function runs on: rows 1 and 2 are
// changed by then and the .bf2's lists are still taken over, so false leaves a partly completed
// model.
bool CXifFile::CreateForTarvo(const CXifFile& bf2, CPreferences* preferences, int nvCount,
                              int bindableTags) {
  const TarvoStackConfig& c = preferences->GetTarvoConfig();
  const int k = preferences->GetClockCode();
  major = 4;
  minor = 402;

  Row& row1 = rows[0];
  // The position is the cell number. Cell 1 is at least 15, while cell 33 keeps the configured
  // addresses: 10 give 15 and 10. Cell 22 is capped, so 4000 dynamic and 200 counted variables
  // give 4096, not 4200. A buffer count or size outside its code table becomes 0.
  const int cells[] = {c.domains,
                       Max(15, c.addresses),
                       1,
                       0, // cell 3, the network variables, stays as the compiler counted them
                       Min(15, bindableTags),
                       EncodeBufferCount(c.ni),
                       EncodeBufferCount(c.no),
                       EncodeBufferCount(c.nop),
                       EncodeBufferCount(c.aop),
                       EncodeBufferCount(c.ao),
                       EncodeBufferCount(c.ai),
                       EncodeBufferSize(c.nis),
                       EncodeBufferSize(c.nos),
                       EncodeBufferSize(255),
                       EncodeBufferSize(255),
                       3,
                       0,
                       c.receiveTransactions,
                       c.aliases,
                       1,
                       1,
                       64,
                       Min(4096, c.dynamicNvs + nvCount),
                       0,
                       1,
                       3,
                       193,
                       0,
                       0,
                       0,
                       0,
                       0,
                       c.domains,
                       c.addresses,
                       bindableTags,
                       0,
                       0,
                       0,
                       0,
                       2,
                       1,
                       0,
                       0};
  static_assert(sizeof cells / sizeof cells[0] == 43, "row 1 of a version 4 file has 43 cells");
  for (size_t i = 0; i < 43; ++i)
    if (i != 3)
      row1[i].Set(cells[i]);

  // Must come before any clock code is set, because this text fills cell 1 as well.
  SetRowValues(rows[1], kRow2);
  if (major * 1000 + minor >= 4402)
    rows[1][13].Set(1);

  // Called only once a set of rows is chosen, so after a failure rows 3 to 5 keep what they held.
  auto setRows = [&](const ClockRows& clock) {
    rows[1][1].Set(clock.clockCode);
    SetRowValues(rows[2], kRow3);
    SetRowValues(rows[3], clock.row4);
    SetRowValues(rows[4], clock.row5);
  };
  bool result = true;
  if (c.transceiver == 7708) {
    // Set before the search, so row 2 carries the preferences' code even when no rows match it, as
    // with code 3.
    rows[1][1].Set(k);
    const ClockRows* found = nullptr;
    for (const ClockRows& clock : k7708Rows)
      if (clock.clockCode == k)
        found = &clock;
    if (found) {
      setRows(*found);
    } else {
      console->error(kErrClock, kStrClock, preferences->GetClockDisplay().c_str());
      result = false;
    }
  } else if (c.transceiver == 7900) {
    const std::string multiplier = preferences->GetClockMultiplier();
    // These two codes are split from the other refused ones only to give a different text; both
    // branches report error 72.
    if (k == -1 || k == 0) {
      // The 7900 runs only on an explicit clock.
      console->error(kErrClock, kStrNoClock, preferences->GetClockDisplay().c_str());
      result = false;
    } else if (k != 5) {
      console->error(kErrClock, kStrClock, preferences->GetClockDisplay().c_str());
      result = false;
    } else if (IsOneOf(multiplier, kHalfMultipliers)) {
      setRows(k7900HalfRows);
    } else if (IsOneOf(multiplier, kWholeMultipliers)) {
      setRows(k7900WholeRows);
    } else {
      console->error(kErrMultiplier, kStrMultiplier, multiplier.c_str());
      result = false;
    }
  } else {
    console->error(kErrNoTarvoXcvr, kStrNoTarvoXcvr, plat::Format("%d", c.transceiver).c_str());
    result = false;
  }

  // Done after a failure too. Both lists replace the model's own, unless the caller passed this
  // same model as bf2.
  if (&bf2 != this) {
    fileRecords = bf2.fileRecords;
    nvvalBytes = bf2.nvvalBytes;
  }
  console->trace("External interface data created (%s)", result ? "ok" : "failure");
  return result;
}
