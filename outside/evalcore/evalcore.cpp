// evalcore: a transceiver's communication parameters by the rules of README.md, from its record
// in the standard transceiver document, the clock family's divider and the chip's clocks.
#include "outside/evalcore/evalcore.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "devdata/std_xcvr.h"
#include "platform/exception.h"
#include "platform/module.h"

/// What the rules need of one transceiver record, read and checked once.
struct EvcTransceiver {
  uint32_t baseHz = 625000; ///< clock id 1 of the chip's clock family; id k runs at base << (k-1)
  bool alternateClocks = false;
  int commMode = 0;
  int oscWakeup = 0;
  int prioritySlots = 0;
  int chanBitRate = 0;
  bool altBitRate = false;
  bool controlsPreamble = false;
  bool wakeupPinOut = false;
  int rcvStartDelay = 0, rcvEndDelay = 0, indeterminateTime = 0, minInterpacket = 0;
  int turnaround = 0, packetQual = 0;
  uint64_t gpData = 0; ///< the eight general-purpose bytes, the first the most significant
};

namespace {

constexpr uint32_t kStandardBaseHz = 625000;
constexpr uint32_t kAlternateBaseHz = 819200; // 625 kHz times the divider 1.31072
constexpr double kAlternateDivider = 1.31072;
constexpr int kFirstClockId = 1;
constexpr int kLastClockId = 7;
constexpr double kClockTolerance = 1e-6; // relative

// Ids of evalcore's string table: the text of error value n is string 100 + n.
constexpr unsigned kErrorTextBase = 100;
constexpr unsigned kUnknownErrorText = 199;

/// The handles given out and not yet disposed of, so that a stale or foreign one is refused.
std::mutex handlesLock;
std::set<EvcTransceiver*>& Handles() {
  static std::set<EvcTransceiver*> handles;
  return handles;
}

EvcTransceiver* Lookup(EvcHandle handle) {
  std::lock_guard<std::mutex> lock(handlesLock);
  return Handles().count(handle) ? handle : nullptr;
}

/// Runs an entry's body; nothing it throws leaves the library.
template <class Body> int Guard(Body body) {
  try {
    return body();
  } catch (const CException&) {
    return EVC_BAD_TRANSCEIVER_DATA; // a record's value that the document cannot convert
  } catch (...) {
    return EVC_INTERNAL;
  }
}

/// Runs the body of an entry that reads a handle into an output (the one the body gets): a
/// handle not given out and a null output are refused before it runs.
template <class Out, class Body> int OnHandle(EvcHandle handle, Out* out, Body body) {
  return Guard([&]() -> int {
    EvcTransceiver* t = Lookup(handle);
    if (!t)
      return EVC_BAD_HANDLE;
    if (!out)
      return EVC_BAD_ARGUMENT;
    return body(*t, out);
  });
}

/// A whole text as a decimal number from `low` to `high`.
bool ReadNumber(const std::string& text, int low, int high, int& out) {
  if (text.empty())
    return false;
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE || value < low || value > high)
    return false;
  out = static_cast<int>(value);
  return true;
}

/// Up to sixteen hexadecimal digits, as the document keeps the general-purpose bytes.
bool ReadHex64(const std::string& text, uint64_t& out) {
  if (text.empty() || text.size() > 16)
    return false;
  out = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
    if (digit < 0)
      return false;
    out = out << 4 | static_cast<unsigned>(digit);
  }
  return true;
}

/// Takes what the rules need from a record; false when a value is missing or out of its range.
bool ReadRecord(const CTransceiver3& x, EvcTransceiver& t) {
  int maxPriority = 0, altRate = 0, controls = 0, wakeupDir = 0;
  const CTransceiverChannel& c = x.oChannel;
  const CTransceiverTiming& tm = x.oTiming;
  const CTransceiverModeSpec2& m = x.oModeSpec2;
  bool ok =
      ReadNumber(c.oComm_mode, 0, 2, t.commMode) && ReadNumber(c.oOsc_wakeup, 0, 31, t.oscWakeup) &&
      ReadNumber(c.oMax_priority, 0, 255, maxPriority) &&
      ReadNumber(c.oDefault_priority_slots, 0, maxPriority, t.prioritySlots) &&
      ReadNumber(m.oChan_bit_rate, 1, INT_MAX, t.chanBitRate) &&
      ReadNumber(m.oAlt_rate_tag, 0, INT_MAX, altRate) &&
      ReadNumber(m.oXcvr_cntrls_pream, 0, INT_MAX, controls) &&
      ReadNumber(m.oWakeup_pin_dir, 0, INT_MAX, wakeupDir) && ReadHex64(m.oXcvr_gp_data, t.gpData);
  for (auto [text, field] : {std::pair{&tm.oRcv_start_delay, &t.rcvStartDelay},
                             {&tm.oRcv_end_delay, &t.rcvEndDelay},
                             {&tm.oIndeterm_time, &t.indeterminateTime},
                             {&tm.oMin_interpkt, &t.minInterpacket},
                             {&tm.oTurnaround, &t.turnaround},
                             {&tm.oPacket_qual, &t.packetQual}})
    ok = ok && ReadNumber(*text, 0, 255, *field);
  t.altBitRate = altRate != 0;
  t.controlsPreamble = controls != 0;
  t.wakeupPinOut = wakeupDir != 0;
  t.alternateClocks = static_cast<int>(x.oSupportAlternateClockRates) != 0;
  return ok;
}

/// A figure of sixty-fourths of a bit period in units of the bit clock (t per bit), rounded up.
bool BitClockUnits(int sixtyFourths, uint32_t unitsPerBit, unsigned char& out) {
  uint32_t units = (static_cast<uint32_t>(sixtyFourths) * unitsPerBit + 63) / 64;
  if (units > 255)
    return false;
  out = static_cast<unsigned char>(units);
  return true;
}

bool IsClockId(int id) {
  return id >= kFirstClockId && id <= kLastClockId;
}

} // namespace

extern "C" {

EVALCORE_API int GetTransceiverByName(const char* name, EvcHandle* handle) {
  return Guard([&] {
    if (!handle)
      return EVC_BAD_ARGUMENT;
    *handle = nullptr;
    if (!name || !*name)
      return EVC_BAD_ARGUMENT;
    CStdXcvr3 document;
    if (document.LoadFromFile("$StdXcvrTyp$") < 0)
      return EVC_NO_DOCUMENT;
    CTransceiver3* record = document.oTransceivers3.Find(name);
    if (!record)
      return EVC_UNKNOWN_TRANSCEIVER;
    auto t = std::make_unique<EvcTransceiver>();
    if (!ReadRecord(*record, *t))
      return EVC_BAD_TRANSCEIVER_DATA;
    std::lock_guard<std::mutex> lock(handlesLock);
    Handles().insert(t.get());
    *handle = t.release();
    return EVC_OK;
  });
}

EVALCORE_API int SetMinorClockDivider(EvcHandle handle, double divider) {
  return OnHandle(handle, &divider, [](EvcTransceiver& t, const double* d) {
    if (std::fabs(*d - 1.0) <= kClockTolerance) {
      t.baseHz = kStandardBaseHz;
      return EVC_OK;
    }
    if (std::fabs(*d - kAlternateDivider) > kClockTolerance * kAlternateDivider ||
        !t.alternateClocks)
      return EVC_BAD_DIVIDER;
    t.baseHz = kAlternateBaseHz;
    return EVC_OK;
  });
}

EVALCORE_API int GetEffectiveCommClock(EvcHandle handle, int algorithm, double clockHz,
                                       unsigned char* code) {
  return OnHandle(handle, code, [&](EvcTransceiver& t, unsigned char* code) {
    int id = 0;
    for (int k = kFirstClockId; k <= kLastClockId && !id; ++k) {
      double hz = static_cast<double>(t.baseHz << (k - 1));
      if (std::isfinite(clockHz) && std::fabs(clockHz - hz) <= kClockTolerance * hz)
        id = k;
    }
    if (!id)
      return EVC_BAD_CLOCK;
    if (algorithm != 1 && algorithm != 2)
      return EVC_BAD_ALGORITHM;
    // The second algorithm divides the communication clock through the chip's own divider
    // chain, which its code marks with bit 3.
    *code = static_cast<unsigned char>(algorithm == 1 ? id : id | 0x08);
    return EVC_OK;
  });
}

EVALCORE_API int GetCommCnfg(EvcHandle handle, int masterSlave, int attenuation,
                             unsigned char* config) {
  return OnHandle(handle, config, [&](EvcTransceiver& t, unsigned char* config) {
    *config = static_cast<unsigned char>(
        t.commMode | (masterSlave ? 0x04 : 0) | (attenuation ? 0x08 : 0) |
        (t.controlsPreamble ? 0x10 : 0) | (t.wakeupPinOut ? 0x20 : 0) | (t.altBitRate ? 0x40 : 0));
    return EVC_OK;
  });
}

EVALCORE_API int GetRawXcvrData(EvcHandle handle, int macClock, unsigned char data[5]) {
  return OnHandle(handle, data, [&](EvcTransceiver& t, unsigned char* data) {
    if (!IsClockId(macClock))
      return EVC_BAD_CLOCK;
    // The bit clock divides the media-access clock by 2^s so that one bit period, rounded, is
    // at most 255 of its units.
    const uint64_t hz = static_cast<uint64_t>(t.baseHz) << (macClock - 1);
    const uint64_t rate = static_cast<uint64_t>(t.chanBitRate);
    int s = 0;
    uint64_t perBit = 0;
    for (; s <= 15; ++s) {
      uint64_t divisor = rate << s;
      perBit = (2 * hz + divisor) / (2 * divisor);
      if (perBit <= 255)
        break;
    }
    if (s > 15)
      return EVC_OUT_OF_RANGE;
    if (perBit < 8)
      return EVC_BAD_CLOCK; // too slow to sample a bit
    unsigned char raw[5] = {static_cast<unsigned char>(s), static_cast<unsigned char>(perBit)};
    const uint32_t units = static_cast<uint32_t>(perBit);
    if (!BitClockUnits(t.rcvStartDelay + t.packetQual, units, raw[2]) ||
        !BitClockUnits(t.rcvEndDelay + t.indeterminateTime, units, raw[3]) ||
        !BitClockUnits(t.minInterpacket + t.turnaround, units, raw[4]))
      return EVC_OUT_OF_RANGE;
    for (int i = 0; i < 5; ++i)
      data[i] = raw[i];
    return EVC_OK;
  });
}

EVALCORE_API int GetPrioritySlots(EvcHandle handle, unsigned char* slots) {
  return OnHandle(handle, slots, [](EvcTransceiver& t, unsigned char* slots) {
    *slots = static_cast<unsigned char>(t.prioritySlots);
    return EVC_OK;
  });
}

EVALCORE_API int GetXcvrGpData(EvcHandle handle, int macClock, unsigned char data[7]) {
  return OnHandle(handle, data, [&](EvcTransceiver& t, unsigned char* data) {
    if (!IsClockId(macClock))
      return EVC_BAD_CLOCK;
    for (int i = 0; i < 6; ++i)
      data[i] = static_cast<unsigned char>(t.gpData >> (56 - 8 * i));
    data[6] = static_cast<unsigned char>(macClock | t.oscWakeup << 3);
    return EVC_OK;
  });
}

EVALCORE_API int DisposeTransceiver(EvcHandle handle) {
  return Guard([&] {
    std::unique_ptr<EvcTransceiver> owned;
    {
      std::lock_guard<std::mutex> lock(handlesLock);
      if (!Handles().erase(handle))
        return EVC_BAD_HANDLE;
      owned.reset(handle);
    }
    return EVC_OK;
  });
}

EVALCORE_API const char* GetEvalErrorText(int error) {
  const char* text = error >= EVC_OK && error <= EVC_INTERNAL
                         ? nxThisModule().LoadString(kErrorTextBase + static_cast<unsigned>(error))
                         : "";
  return *text ? text : nxThisModule().LoadString(kUnknownErrorText);
}

} // extern "C"
