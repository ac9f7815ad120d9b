// Clocking schemes, clocks and multipliers.
#include "devdata/clocking_schemes.h"

#include "devdata/detail/helpers.h"
#include "devdata/dxv_exception.h"
#include "platform/strings.h"

using devdata_detail::EqualIgnoringBlanks;
using devdata_detail::EqualIgnoringBlanksNoCase;
using devdata_detail::NearlyEqual;
using devdata_detail::ToDouble;
using devdata_detail::ToLong;

namespace {

/// The first item of a collection that satisfies the test, in collection order.
template <class Collection, class Test>
auto FirstWhere(const Collection& items, Test test) -> decltype(items[0]) {
  for (int i = 0; i < items.Count(); ++i)
    if (test(*items[i]))
      return items[i];
  // An empty collection ends here too. The Find methods pass this null on, so their callers must
  // test for it.
  return nullptr;
}

} // namespace

// ---- CMultiplier

CMultiplier::CMultiplier() {
  PutTag("Multiplier");
  SetValueText("Multiplier");
  // Named with its class, so the call stays with this Init and cannot mean one of a derived class,
  // whose part is not built yet.
  CMultiplier::Init();
}

CMultiplier::~CMultiplier() = default;

void CMultiplier::Init() {
  // The defaults describe one multiplier: value 0.5, shown as 1/2 and encoded as 0.5. Cpu and Mac
  // hold text that is no number until they are set.
  oValue.Init("Value", "0.5");
  oDisplay.Init("Display", "1/2");
  oDescription.Init("Description", "Unassigned");
  oEncoding.Init("Encoding", "0.5");
  oCpu.Init("Cpu", "Unassigned");
  oMac.Init("Mac", "Unassigned");
  pushMembers();
}

void CMultiplier::pushMembers() {
  // The list takes the addresses of this object's own fields, so a new field has to be added here
  // as well as in Init.
  SetMembers({&oValue, &oDisplay, &oDescription, &oEncoding, &oCpu, &oMac});
}

double CMultiplier::Value() const {
  return ToDouble(oValue);
}
int CMultiplier::Cpu() const {
  return static_cast<int>(ToLong(oCpu));
}
int CMultiplier::Mac() const {
  return static_cast<int>(ToLong(oMac));
}

// ---- CMultipliers

CMultipliers::CMultipliers() {
  SetValueText("Multipliers");
  CMultipliers::Init();
}

CMultipliers::~CMultipliers() = default;

void CMultipliers::Init() {
  // The third name is the child field that Find compares; CClockingSchemes names Id in the same
  // place.
  setTags("Multipliers", "Multiplier", "Value");
}

CMultiplier* CMultipliers::Find(double value) const {
  // The stored value is converted from text, so it is matched by nearness and not by exact
  // equality. With duplicates the earlier multiplier wins.
  return FirstWhere(*this, [&](const CMultiplier& m) { return NearlyEqual(m.Value(), value); });
}

CMultiplier* CMultipliers::FindByDisplay(const char* text) const {
  // Compares the shown text, not the number: a multiplier with the default fields is found by
  // "1/2" but not by "0.5".
  return FirstWhere(*this,
                    [&](const CMultiplier& m) { return EqualIgnoringBlanks(m.Display(), text); });
}

CMultiplier* CMultipliers::FindByEncoding(const char* text) const {
  return FirstWhere(*this,
                    [&](const CMultiplier& m) { return EqualIgnoringBlanks(m.Encoding(), text); });
}

// ---- CClock

CClock::CClock() {
  PutTag("Clock");
  SetValueText("Clock");
  CClock::Init();
}

CClock::~CClock() = default;

void CClock::Init() {
  // Value counts in kHz, as the defaults show: 10000 is displayed as 10 MHz. The encoding is a
  // separate text and is not derived from either.
  oValue.Init("Value", "10000");
  oDisplay.Init("Display", "10 MHz");
  oDescription.Init("Description", "Unassigned");
  oCycleDivider.Init("CycleDivider", "1.0");
  oEncoding.Init("Encoding", "5");
  oUart.Init("Uart", "True");
  pushMembers();
}

void CClock::pushMembers() {
  // oMultipliers is a member like the text fields, but Init gives it no default: its own
  // constructor has set it up, and Init does not empty it.
  SetMembers(
      {&oValue, &oDisplay, &oDescription, &oCycleDivider, &oEncoding, &oMultipliers, &oUart});
}

double CClock::Value() const {
  return ToDouble(oValue);
}
double CClock::CycleDivider() const {
  return ToDouble(oCycleDivider);
}

// Accepts TRUE, YES or 1 and FALSE, NO or 0, the words in either case. Other text, such as
// "Unassigned", throws instead of counting as false, so a caller must be ready for the exception.
bool CClock::Uart() const {
  const char* text = oUart.c_str();
  for (const char* word : {"TRUE", "YES"})
    if (EqualIgnoringBlanksNoCase(text, word))
      return true;
  if (EqualIgnoringBlanks(text, "1"))
    return true;
  for (const char* word : {"FALSE", "NO"})
    if (EqualIgnoringBlanksNoCase(text, word))
      return false;
  if (EqualIgnoringBlanks(text, "0"))
    return false;
  throw CDXVException(132u, text);
}

// ---- CClocks

CClocks::CClocks() {
  SetValueText("Clocks");
  CClocks::Init();
}

CClocks::~CClocks() = default;

void CClocks::Init() {
  setTags("Clocks", "Clock", "Value");
}

CClock* CClocks::Find(double value) const {
  // The key is in the unit of the Value field, so the default clock is found by 10000, not by 10.
  return FirstWhere(*this, [&](const CClock& c) { return NearlyEqual(c.Value(), value); });
}

CClock* CClocks::FindByDisplay(const char* text) const {
  return FirstWhere(*this, [&](const CClock& c) { return EqualIgnoringBlanks(c.Display(), text); });
}

CClock* CClocks::FindByEncoding(const char* text) const {
  return FirstWhere(*this,
                    [&](const CClock& c) { return EqualIgnoringBlanks(c.Encoding(), text); });
}

// ---- CClockingScheme

CClockingScheme::CClockingScheme() {
  PutTag("ClockingScheme");
  SetValueText("ClockingScheme");
  CClockingScheme::Init();
}

CClockingScheme::~CClockingScheme() = default;

void CClockingScheme::Init() {
  // The default is no number, so a scheme needs a real Id before a lookup by id can be expected to
  // find it.
  oId.Init("Id", "Unassigned");
  oDescription.Init("Description", "");
  oAlgorithm.Init("Algorithm", "1");
  pushMembers();
}

void CClockingScheme::pushMembers() {
  // As with a clock's multipliers, oClocks is listed here but gets no default in Init.
  SetMembers({&oId, &oDescription, &oAlgorithm, &oClocks});
}

int CClockingScheme::Id() const {
  return static_cast<int>(ToLong(oId));
}
int CClockingScheme::Algorithm() const {
  return static_cast<int>(ToLong(oAlgorithm));
}

namespace {
/// Finds the clock and then its multiplier with the same kind of lookup on both levels.
template <class Key, class ClockFind, class MultiplierFind>
bool FindPair(CClocks& clocks, Key clockKey, Key multiplierKey, CClock** clockOut,
              CMultiplier** multiplierOut, ClockFind findClock, MultiplierFind findMultiplier) {
  // Only the first clock that matches is searched. If a second clock has the same key, its
  // multipliers are not tried, even when the first clock lacks the wanted one.
  CClock* clock = findClock(clocks, clockKey);
  // Written before the test for null, so a failed lookup still tells how far it came. With no
  // clock, clockOut gets null and multiplierOut is left untouched; with a clock but no multiplier,
  // clockOut holds the clock and multiplierOut gets null. Either pointer may be null if the caller
  // does not want that result.
  if (clockOut)
    *clockOut = clock;
  if (!clock)
    return false;
  CMultiplier* multiplier = findMultiplier(*clock->Multipliers(), multiplierKey);
  if (multiplierOut)
    *multiplierOut = multiplier;
  return multiplier != nullptr;
}
} // namespace

bool CClockingScheme::FindByDisplay(const char* clockDisplay, const char* multiplierDisplay,
                                    CClock** clockOut, CMultiplier** multiplierOut) {
  // Both keys share the one type Key, so a lookup cannot mix a display text with a number. The
  // lambdas choose the method used on each level.
  return FindPair(
      oClocks, clockDisplay, multiplierDisplay, clockOut, multiplierOut,
      [](CClocks& c, const char* k) { return c.FindByDisplay(k); },
      [](CMultipliers& m, const char* k) { return m.FindByDisplay(k); });
}

bool CClockingScheme::FindByEncoding(const char* clockEncoding, const char* multiplierEncoding,
                                     CClock** clockOut, CMultiplier** multiplierOut) {
  return FindPair(
      oClocks, clockEncoding, multiplierEncoding, clockOut, multiplierOut,
      [](CClocks& c, const char* k) { return c.FindByEncoding(k); },
      [](CMultipliers& m, const char* k) { return m.FindByEncoding(k); });
}

bool CClockingScheme::FindByValue(double clockValue, double multiplierValue, CClock** clockOut,
                                  CMultiplier** multiplierOut) {
  return FindPair(
      oClocks, clockValue, multiplierValue, clockOut, multiplierOut,
      [](CClocks& c, double k) { return c.Find(k); },
      [](CMultipliers& m, double k) { return m.Find(k); });
}

// ---- CClockingSchemes

CClockingSchemes::CClockingSchemes() {
  SetValueText("ClockingSchemes");
  CClockingSchemes::Init();
}

CClockingSchemes::~CClockingSchemes() = default;

void CClockingSchemes::Init() {
  setTags("ClockingSchemes", "ClockingScheme", "Id");
}

CClockingScheme* CClockingSchemes::Find(int id) const {
  // Converts the stored Id text of each scheme it passes until one equals id; no index is kept, so
  // a changed Id takes effect at once.
  return FirstWhere(*this, [&](const CClockingScheme& s) { return s.Id() == id; });
}

bool CClockingSchemes::FindByDisplay(int id, const char* clockDisplay,
                                     const char* multiplierDisplay, CClock** clockOut,
                                     CMultiplier** multiplierOut) const {
  CClockingScheme* scheme = Find(id);
  // An unknown id returns false before either output is written, unlike a missing clock, which
  // sets clockOut to null. Callers should set both outputs beforehand or read them only after
  // true.
  return scheme && scheme->FindByDisplay(clockDisplay, multiplierDisplay, clockOut, multiplierOut);
}

bool CClockingSchemes::FindByEncoding(int id, const char* clockEncoding,
                                      const char* multiplierEncoding, CClock** clockOut,
                                      CMultiplier** multiplierOut) const {
  CClockingScheme* scheme = Find(id);
  return scheme &&
         scheme->FindByEncoding(clockEncoding, multiplierEncoding, clockOut, multiplierOut);
}

bool CClockingSchemes::FindByValue(int id, double clockValue, double multiplierValue,
                                   CClock** clockOut, CMultiplier** multiplierOut) const {
  CClockingScheme* scheme = Find(id);
  // Takes the numbers behind the texts: 10000 with 0.5 finds a clock and multiplier that still
  // have their default values.
  return scheme && scheme->FindByValue(clockValue, multiplierValue, clockOut, multiplierOut);
}
