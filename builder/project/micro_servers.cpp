// The micro-server records: copies, lookups, image names, and the servers listed for interface
// files, generically or from the device documents.
#include "builder/project/micro_servers.h"

#include <cctype>
#include <cmath>

#include "devdata/clocking_schemes.h"
#include "devdata/kestrix_typ.h"
#include "devdata/std_xcvr.h"
#include "platform/module.h"
#include "platform/strings.h"

namespace MicroServerDb {
namespace {

constexpr unsigned kListedDescription = 165; // the description of a server listed for a file

/// Transceivers of a generically listed server, in list order; TP/FT-10 is the default.
struct GenericTransceiver {
  // The fields are passed, in this order, to the CTransceiver constructor as its name, channel and
  // stdId.
  const char* name;
  int channel;
  int stdId;
};
// A generically listed server offers its transceivers in the order of these rows. The name in
// `kGenericDefaultTransceiver` must match a row exactly, or the server gets no default and
// GetDefault throws.
constexpr GenericTransceiver kGenericTransceivers[] = {
    {"PL-20N-LOW", 17, 19}, {"PL-20N", 17, 9},  {"PL-20C-LOW", 16, 18}, {"PL-20C", 16, 8},
    {"PL-20A-LOW", 15, 21}, {"PL-20A", 15, 20}, {"TP/FT-10", 4, 7},
};
constexpr const char* kGenericDefaultTransceiver = "TP/FT-10";

/// Clock rates of a generically listed server, by ascending frequency; 10 MHz is the default.
struct GenericClock {
  const char* value;
  // The exponent and factor that CClockRate::GetFrequency combines. For 6.5536 MHz, 625000 * 2^3 *
  // 1.31072 gives 6553600 Hz; for 10 MHz, 625000 * 2^4 gives 10000000 Hz.
  int encoding;
  double factor;
};
constexpr GenericClock kGenericClocks[] = {
    {"5 MHz", 4, 1.0},  {"6.5536 MHz", 4, 1.31072}, {"10 MHz", 5, 1.0},
    {"20 MHz", 6, 1.0}, {"40 MHz", 7, 1.0},
};
constexpr const char* kGenericDefaultClock = "10 MHz";

std::string ListedDescription() {
  return nxThisModule().LoadString(kListedDescription);
}

/// The generic clock-rate list: each rate with the multipliers 1/2 (the default) and 1, whose
/// Cpu and Mac are the rate's encoding.
CClockRates GenericClockRates() {
  CClockRates rates;
  for (const GenericClock& g : kGenericClocks) {
    CClockRate rate(g.encoding, g.factor, g.value);
    CClockMultiplier half(0.5, "1/2", "1/2", g.encoding, g.encoding);
    rate.GetMultipliers().Append(half);
    rate.GetMultipliers().Append(CClockMultiplier(1.0, "1", "1", g.encoding, g.encoding));
    // The default is a copy held beside the list, so it has to be set from a record equal to one
    // appended.
    rate.GetMultipliers().SetDefault(half, true);
    // Append and SetDefault both copy the rate, so its multipliers must be complete by now; later
    // changes to `rate` would reach neither copy.
    rates.Append(rate);
    if (std::string(g.value) == kGenericDefaultClock)
      rates.SetDefault(rate, true);
  }
  return rates;
}

} // namespace

CInstance::~CInstance() = default;

// Walks both texts in step, skipping white space before each comparison, so "10 MHz" equals
// "10mhz" and two blank texts are equal.
bool EqualsIgnoringCaseAndSpace(const char* a, const char* b) {
  if (!a || !b)
    return false;
  // The cast matters because isspace and tolower are undefined for negative char values other than
  // EOF.
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  for (;;) {
    while (space(*a))
      ++a;
    while (space(*b))
      ++b;
    // Trailing white space is already skipped here, so the texts are equal only if both end
    // together.
    if (!*a)
      return !*b;
    if (!*b || lower(*a) != lower(*b))
      return false;
    ++a;
    ++b;
  }
}

// ---- Image names

double CClockRate::GetFrequency() const {
  // An encoding of 1 gives the 625 kHz base, and each further step doubles it.
  return std::ldexp(625000.0, encoding - 1) * factor;
}

void CClockRate::FormatKHz(std::string& out, double multiplier) const {
  // The precision of 5 pads with zeros: 5 MHz gives "05000kHz", and 6.5536 MHz at 1/2 is 3276.8
  // kHz, rounded up to "03277kHz".
  out = plat::Format("%5.5dkHz", static_cast<int>(std::ceil(GetFrequency() * multiplier / 1000)));
}

// A pattern without the placeholder is returned unchanged, whatever the rate. The result is always
// true.
bool CImage::GetFileName(const CClockRate& rate, double multiplier, std::string& out) const {
  std::string khz;
  rate.FormatKHz(khz, multiplier);
  out = pattern;
  if (placeholder.empty())
    return true;
  // The search resumes behind the inserted text, so that text is never scanned again. An empty
  // placeholder would match at every position, hence the early return above.
  for (size_t at = out.find(placeholder); at != std::string::npos;
       at = out.find(placeholder, at + khz.size()))
    out.replace(at, placeholder.size(), khz);
  return true;
}

// Names are built per clock rate, so a server whose transceivers have no rates has no image at
// all, not even one equal to its pattern.
bool CMicroServer::HasImage(const char* fileName) const {
  std::string name;
  for (const CTransceiver& transceiver : transceivers)
    for (const CClockRate& rate : transceiver.GetClockRates()) {
      image.GetFileName(rate, 1.0, name);
      if (plat::EqualsNoCase(name, fileName))
        return true;
      // Below 7900 the multiplier plays no part in the image name.
      if (Family < 7900)
        continue;
      for (const CClockMultiplier& multiplier : rate.GetMultipliers()) {
        image.GetFileName(rate, multiplier.GetValue(), name);
        if (plat::EqualsNoCase(name, fileName))
          return true;
      }
    }
  return false;
}

// ---- Copies and lookups

CClockRates::CClockRates(const CClockRates& other) : CRecordList(other) {
  // The copied default is matched to the list by key. If no element has that key, the copy ends up
  // without a default, whereas assignment keeps the default as it was.
  RederiveDefault();
}

CTransceivers::CTransceivers(const CTransceivers& other) : CRecordList(other) {
  RederiveDefault();
}

CClockMultipliers::const_iterator CClockMultipliers::Find(const char* text) const {
  // A null text matches nothing, since the comparison is false for null.
  for (auto it = begin(); it != end(); ++it)
    if (EqualsIgnoringCaseAndSpace(it->GetDisplay(), text))
      return it;
  return end();
}

CClockRates::const_iterator CTransceiver::FindClockRate(const char* text) const {
  for (auto it = clockRates.begin(); it != clockRates.end(); ++it)
    if (EqualsIgnoringCaseAndSpace(it->GetValue(), text))
      return it;
  return clockRates.end();
}

CTransceivers::const_iterator CTransceivers::Find(const char* name) const {
  for (auto it = begin(); it != end(); ++it)
    if (name && plat::EqualsNoCase(it->GetName(), name))
      return it;
  return end();
}

CTransceivers::const_iterator CMicroServer::FindTransceiver(const char* name) const {
  return transceivers.Find(name);
}

CMicroServers::const_iterator CMicroServers::Find(const char* name) const {
  for (auto it = begin(); it != end(); ++it)
    if (name && std::string(it->GetName()) == name)
      return it;
  return end();
}

CMicroServers::const_iterator CMicroServers::FindByImage(const char* fileName) const {
  for (auto it = begin(); it != end(); ++it)
    if (it->HasImage(fileName))
      return it;
  return end();
}

void CMicroServers::SortByName() {
  // The list sort is stable and moves no elements in memory: servers of equal name keep their
  // order and iterators stay valid. The default is a separate copy and is unaffected.
  list.sort([](const CMicroServer& a, const CMicroServer& b) { return a < b; });
}

// ---- Servers listed for interface files

CMicroServer CMicroServer::Generic(const char* name) {
  // Family, CapacityModel, ClockingScheme and Algorithm keep their member initialisers, so the
  // server counts as a 7700 and HasImage tries multiplier 1 only.
  CMicroServer server;
  server.Name = name;
  server.Description = ListedDescription();
  // The pattern is the file's own name. Without a "*" in it, every rate yields that same name,
  // which is how FindByImage recognises the server later.
  server.image = CImage(name, "*");
  for (const GenericTransceiver& g : kGenericTransceivers) {
    CTransceiver transceiver(g.name, g.channel, g.stdId);
    // Must precede Append, which copies the transceiver with its rates.
    transceiver.GetClockRates() = GenericClockRates();
    server.transceivers.Append(transceiver);
    if (std::string(g.name) == kGenericDefaultTransceiver)
      server.transceivers.SetDefault(transceiver, true);
  }
  return server;
}

CClockRate CClockRate::FromSchemeClock(CClock& clock) {
  // The encoding may carry a point and a second number, which is dropped; a text that does not
  // convert gives 0, and nothing is reported.
  int encoding = 0, second = 0;
  std::string ignored;
  ParseUnsigned(clock.Encoding(), "Encoding", encoding, &second, ignored);
  CClockRate rate(encoding, clock.CycleDivider(), clock.Display());
  CMultipliers* multipliers = clock.Multipliers();
  for (int i = 0; i < multipliers->Count(); ++i) {
    const CMultiplier& m = *(*multipliers)[i];
    CClockMultiplier multiplier(m.Value(), m.Display(), m.Encoding(), m.Cpu(), m.Mac());
    rate.multipliers.Append(multiplier);
    // Without force only the first call takes effect, so the scheme's first multiplier becomes the
    // default. A clock without multipliers leaves none, and GetDefault then throws.
    rate.multipliers.SetDefault(multiplier, false);
  }
  return rate;
}

CMicroServer CMicroServer::Described(const char* name, const CKestrixModel4& model,
                                     const CTransceiver3& standard, CClockingScheme& scheme,
                                     int clock, int clockSub) {
  CMicroServer server;
  server.Name = name;
  server.Description = ListedDescription();
  server.image = CImage(name, "*");
  server.Family = model.Family();
  server.CapacityModel = static_cast<int>(model.CapacityModel());
  server.ClockingScheme = scheme.Id();
  server.Algorithm = scheme.Algorithm();

  CTransceiver transceiver(standard.oName, static_cast<int>(standard.oStd_xcvr_id),
                           static_cast<int>(standard.oStd_id));
  // Refers into the local transceiver, so the rates must be filled in before it is appended to the
  // server below.
  CClockRates& rates = transceiver.GetClockRates();
  CClocks* clocks = scheme.Clocks();
  // A `clockSub` of 10000000 means no sub-code: clock 5 looks up "5", while clock 5 with sub-code
  // 3 looks up "5.3". If the scheme has no such clock, the transceiver keeps an empty rate list
  // without a default.
  if (server.Family == 7700) {
    // A 7700 runs at the one clock its header names.
    std::string encoding =
        clockSub == 10000000 ? plat::Format("%d", clock) : plat::Format("%d.%d", clock, clockSub);
    if (CClock* c = clocks->FindByEncoding(encoding.c_str())) {
      CClockRate rate = CClockRate::FromSchemeClock(*c);
      rates.Append(rate);
      rates.SetDefault(rate, true);
    }
  } else if (clocks->Count() > 0) {
    // Every clock of the scheme, last first; the default is the scheme's first clock.
    for (int i = clocks->Count() - 1; i >= 0; --i)
      rates.Append(CClockRate::FromSchemeClock(*(*clocks)[i]));
    // Converted anew from the same clock, so its key equals that of the last element appended;
    // copying the list relies on this match to keep the default.
    rates.SetDefault(CClockRate::FromSchemeClock(*(*clocks)[0]), true);
  }
  server.transceivers.Append(transceiver);
  server.transceivers.SetDefault(transceiver, true);
  return server;
}

} // namespace MicroServerDb
