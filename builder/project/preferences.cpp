// The preferences: defaults, change-testing setters, the clock rules and the text rules.
#include "builder/project/preferences.h"

#include <cfloat>
#include <cmath>

#include "builder/project/text_rules.h"
#include "platform/strings.h"

namespace {

// Keeps one project's settings in memory, with their defaults, conversions from text and change
// tracking. SetDefaults fills the fields and takes a snapshot of the Tarvo stack. After that the
// setters raise the modified flag, but callers may write the Tarvo fields directly, so IsModified
// also compares those with the snapshot. The clock is held as a pair, the standard text in Clock
// and a ClockFactor, which the clock methods turn into the displayed rate and back. Load and Save
// work on the same fields and end a completed transfer by clearing the flag and renewing the
// snapshot.
constexpr double kAlternateClockFactor = 1.31072;

/// Clock texts in the order the encoding is looked for; "625" counts only after the first
/// character, and "5" comes before "10" on purpose.
struct ClockCode {
  const char* text;
  int code;
};
constexpr ClockCode kClockCodes[] = {{"625", 1}, {"1.25", 2}, {"2.5", 3}, {"5", 4},
                                     {"10", 5},  {"20", 6},   {"40", 7}};

/// Alternate-rate clock texts and the standard clock each stands for.
struct AlternateClock {
  const char* display;
  const char* clock;
  int code;
};
// Each displayed rate is its clock times 1.31072: 5 gives 6.5536 and 2.5 gives 3.2768. The code
// must equal what GetClockCode returns for that clock, because GetClockDisplay finds the row by
// it.
constexpr AlternateClock kAlternateClocks[] = {{"6.5536", "5", 4}, {"3.2768", "2.5", 3}};

} // namespace

int TarvoStackConfig::GetBufferSpace() const {
  if (bufferSpace != 0)
    return bufferSpace;
  return transceiver == 7708 ? 1123 : 24576;
}

CPreferences::CPreferences() {
  SetDefaults();
}

CPreferences::~CPreferences() = default;

void CPreferences::SetDefaults() {
  // The code-generator and output settings keep their values.
  ProjectFile.clear();
  ServicePinHeldNotification = true;
  ServicePinNotificationDelay = 10;
  MicroServer = "FT 7702 Omnicell";
  Transceiver = "TP/FT-10";
  Clock = "20";
  UseExplicitProgramID = true;
  ProgramID = "9F:FF:FF:00:00:00:04:00";
  ProgramIdSpecified = true;
  ModelFile.clear();
  IncludeSearchPath.clear();
  Defines.clear();
  Verbosity = 0;
  ClockFactor = 1.0;
  Mac = false;
  Attenuation = false;
  IncludeExtApi = false;
  IncludeUpdateApi = false;
  IncludeApx = false;
  FawOverrideStart = 0;
  FawOverrideSize = 0;
  FawOverridden = false;
  ShowAll = true;
  UsOp = false;
  Target.clear();
  Tarvo = TarvoStackConfig();
  ClockMultiplier = "1/2";
  Family = 7700;
  CapacityModel = 1;
  ClockingScheme = 5;
  // The snapshot must follow the Tarvo reset, or IsModified would report the fresh defaults as a
  // change.
  SnapshotTarvoConfig();
  modified = false;
}

std::string CPreferences::GetProjectFolder() const {
  return GetPathFolder(ProjectFile.c_str());
}

std::string CPreferences::GetOutputFolder(bool withSeparator) const {
  std::string folder = OutputFolder;
  // An empty folder stays empty, since a lone "/" would mean the root.
  if (withSeparator && !folder.empty() && folder.back() != '/' && folder.back() != '\\')
    folder += '/';
  return folder;
}

void CPreferences::SetProgramID(const std::string& text) {
  // An unchanged ID returns before UseExplicitProgramID is touched, so Load sets that flag itself
  // afterwards.
  if (text == ProgramID)
    return;
  modified = true;
  ProgramID = text;
  UseExplicitProgramID = true;
}

int CPreferences::GetClockCode() const {
  std::string clock = Clock;
  for (char& c : clock)
    if (c == ',')
      c = '.';
  // The first match wins, so "1.25" and "2.5" must come before the "5" they both contain. "0.625"
  // has "625" at position 2 and gives 1, while a bare "625" is passed over there and gives 4
  // through its "5".
  for (const ClockCode& entry : kClockCodes) {
    if (clock.find(entry.text, entry.code == 1 ? 1 : 0) != std::string::npos)
      return entry.code;
  }
  if (!clock.empty() && clock[0] == '*')
    return 0;
  return -1;
}

std::string CPreferences::GetClockDisplay() const {
  if (Clock.empty())
    return "Server default";
  if (!IsStandardClockFactor()) {
    int code = GetClockCode();
    for (const AlternateClock& alternate : kAlternateClocks)
      if (alternate.code == code)
        return std::string(alternate.display) + " MHz";
  }
  return Clock + " MHz";
}

void CPreferences::SetClock(const std::string& text) {
  if (text.find("Server") != std::string::npos) {
    // The server's default clock; the factor stays. A change is a change to save.
    if (!Clock.empty())
      modified = true;
    Clock.clear();
    return;
  }
  std::string clock = plat::Trim(text);
  size_t unit = clock.find("MHz");
  if (unit != std::string::npos)
    clock = plat::Trim(clock.substr(0, unit));
  double factor = 1.0;
  for (const AlternateClock& alternate : kAlternateClocks)
    if (clock == alternate.display) {
      clock = alternate.clock;
      factor = kAlternateClockFactor;
    }
  // This call marks the change for both values, as Clock is then assigned directly. "6.5536 MHz"
  // ends as clock "5" with factor 1.31072; "10" puts the factor back to 1.
  SetClockFactor(factor);
  Clock = clock;
}

double CPreferences::GetClockFactor(std::string* text) const {
  if (text)
    *text = plat::Format("%lf", ClockFactor);
  return ClockFactor;
}

void CPreferences::SetClockFactor(double factor) {
  ClockFactor = factor;
  modified = true;
}

bool CPreferences::SetClockFactorText(const std::string& text) {
  double factor;
  if (plat::EqualsNoCase(text, "std"))
    factor = 1.0;
  else if (plat::EqualsNoCase(text, "alt"))
    factor = kAlternateClockFactor;
  else
    factor = DecimalFromText(text, -1.0);
  // Written this way, the test also turns away NaN, and the -1 fallback makes a text that is no
  // number fail here.
  if (!(factor > 0))
    return false;
  SetClockFactor(factor);
  return true;
}

bool CPreferences::IsStandardClockFactor() const {
  // The tolerance is about 2.2e-16, so a factor of 1.000001 already counts as not standard.
  return std::fabs(ClockFactor - 1.0) < DBL_EPSILON;
}

void CPreferences::SetMacText(const std::string& text) {
  if (plat::EqualsNoCase(text, "standard") || plat::EqualsNoCase(text, "std"))
    SetMac(false);
  else if (plat::EqualsNoCase(text, "master/slave") || plat::EqualsNoCase(text, "m/s"))
    SetMac(true);
  else
    SetMac(BoolFromText(text));
}

void CPreferences::SetFamilyText(const std::string& text) {
  SetFamily(NumberFromText(text, 7700));
}

void CPreferences::SetCapacityModelText(const std::string& text) {
  SetCapacityModel(NumberFromText(text, 1));
}

void CPreferences::SetClockingSchemeText(const std::string& text) {
  SetClockingScheme(NumberFromText(text, 5));
}

bool CPreferences::IsModified() const {
  // The Tarvo transceiver is kept in the project file like the covered settings, so a change of
  // it alone must be saved too.
  return modified || snapshot != static_cast<const TarvoStackSettings&>(Tarvo) ||
         snapshotTransceiver != Tarvo.transceiver;
}

void CPreferences::SnapshotTarvoConfig() {
  // The assignment copies only the TarvoStackSettings part, so the transceiver needs its own copy.
  // bufferSpace is not tracked.
  snapshot = Tarvo;
  snapshotTransceiver = Tarvo.transceiver;
}

bool CPreferences::BoolFromText(const std::string& text) {
  for (const char* word : {"yes", "on", "true", "1"})
    if (plat::EqualsNoCase(text, word))
      return true;
  return false;
}

int CPreferences::NumberFromText(const std::string& text, int fallback) {
  if (text.empty())
    return 0;
  // The parse result is ignored: the fallback holds because value starts with it. "0x1E14" gives
  // 7700, just as "7700" does.
  int value = fallback;
  ParseInt32(text.c_str(), 0, value);
  return value;
}

double CPreferences::DecimalFromText(const std::string& text, double fallback) {
  double value = fallback;
  ParseDecimal(text.c_str(), value);
  return value;
}
