// Composing and splitting standard program IDs against the program-ID data.
#include "progbench/progid_mgr.h"

#include <cctype>
#include <exception>
#include <limits>
#include <optional>

#include "platform/installation.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/strings.h"

namespace {

const char kDefaultProgramId[] = "90:00:00:00:00:00:00:00";
const char kSettingsKey[] = "Software\\Nexora";
// Where the fields start in the text.
constexpr int kManufacturerAt = 1, kClassAt = 9, kUsageAt = 15, kChannelAt = 18, kModelAt = 21;

bool HasBlank(const std::string& text) {
  return text.find(' ') != std::string::npos;
}

// With this layout the colons fall on positions 2, 5, 8 and so on up to 20, so the rule needs no
// table. Position 23, just past the end, also counts as one, which WriteDigits relies on its
// length test to catch.
bool IsColonPosition(int position) {
  return position % 3 == 2;
}

/// The number at the start of a text in a base, after leading white space and a sign, held
/// within the range of a long long; nothing when the text starts with no digit.
std::optional<long long> LeadingNumber(const std::string& text, int base) {
  // The parts are read in strtoll's order: white space, one sign, then digits up to the first
  // character that is no digit of the base. "12a" gives 12 in base 10 and 298 in base 16.
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  long long value = 0;
  bool digits = false;
  for (; i < text.size(); ++i) {
    int c = static_cast<unsigned char>(text[i]);
    // A character that is no hexadecimal digit is given the value of the base itself, so the one
    // test below ends the loop for it and for a letter in a decimal text alike.
    int digit = std::isdigit(c) ? c - '0' : std::isxdigit(c) ? std::tolower(c) - 'a' + 10 : base;
    if (digit >= base)
      break;
    digits = true;
    // The test comes before the multiplication, as signed overflow is undefined. Once the value is
    // held at the maximum, further digits keep it there, so an overlong number still fails the
    // setters' range checks.
    if (value <= (std::numeric_limits<long long>::max() - digit) / base)
      value = value * base + digit;
    else
      value = std::numeric_limits<long long>::max();
  }
  if (!digits)
    return std::nullopt;
  return negative ? -value : value;
}

/// A decimal text as atoi reads it: no digits read as 0.
long long DecimalValue(const std::string& text) {
  return LeadingNumber(text, 10).value_or(0);
}

unsigned long HexValue(const std::string& digits) {
  return static_cast<unsigned long>(LeadingNumber(digits, 16).value_or(0));
}

std::string ReadSetting(const char* name, const std::string& fallback) {
  // The fallback stands in when the query fails; a value that was read is returned as it is, even
  // when empty.
  std::string value;
  if (!plat::RegQueryString(plat::RegHive::LocalMachine, kSettingsKey, name, value,
                            std::numeric_limits<std::size_t>::max()))
    return fallback;
  return value;
}

// A plain pointer with no ownership: whoever publishes a manager must keep it alive, or publish
// null before destroying it.
CProgIDMgr* gPublished = nullptr;

} // namespace

CProgIDMgr* PublishedManager() {
  return gPublished;
}

void PublishManager(CProgIDMgr* manager) {
  gPublished = manager;
}

CProgIDMgr::CProgIDMgr() : m_programId(kDefaultProgramId) {}

CProgIDMgr::~CProgIDMgr() = default;

std::string CProgIDMgr::EnterNumberText() {
  return nxThisModule().LoadString(102);
}

bool CProgIDMgr::Load() {
  // Without a root in the registry the installation's own root serves, as it does for the
  // other device data.
  std::string root = GetInstallPath();
  if (root.empty())
    root = plat::DefaultNexoraRoot();
  std::string path = plat::JoinPath(root, "Types/spidData.xml");
  int32_t result;
  try {
    // Loading can fail in two ways, by an exception or by a negative result, and both end as false
    // before the list pointers are touched. After a failed first load they stay null, and the name
    // getters answer with string 102.
    result = m_document.LoadFromFile(path.c_str());
  } catch (const std::exception&) {
    return false;
  }
  if (result < 0)
    return false;
  // The lists point into m_document, a member of this same object, so they live as long as the
  // manager. A copied manager would point into the other one's document, so copying must stay
  // deleted.
  m_manufacturers = &m_document.oManufacturerIDs2;
  m_deviceClasses = &m_document.oDeviceClasses2;
  m_usages = &m_document.oDeviceSubClasses2;
  m_channelTypes = &m_document.oChannelTypes2;
  m_dataFileVersion = m_document.oContents.oContent;
  return true;
}

std::string CProgIDMgr::GetRegisteredManufacturerID() {
  return ReadSetting("RegisteredManufacturerID", "0");
}

std::string CProgIDMgr::GetInstallPath() {
  return ReadSetting("Nexora Path", "");
}

bool CProgIDMgr::ToHexField(const std::string& decimal, int width, std::string& out) {
  // The blank test comes before the number is read, because LeadingNumber would skip a leading
  // blank and take " 5" as 5 instead of as a field not given.
  if (decimal.empty() || HasBlank(decimal)) {
    out.assign(static_cast<std::size_t>(width), ' ');
    return true;
  }
  // Each hexadecimal digit holds four bits: width 2 allows up to 255, width 5 up to 1048575.
  const long long maximum = width <= 0 ? 0 : (1LL << (4 * width)) - 1;
  const long long value = DecimalValue(decimal);
  // The range must be checked before formatting, as the width in the format is a minimum. 256 in a
  // two-digit field would come out as "100", and WriteDigits would run its last digit into the
  // next field.
  if (value < 0 || value > maximum)
    return false;
  out = plat::Format("%0*llX", width, value);
  return true;
}

// Overwrites the ID in place, stepping over colons, so its length and layout stay the same.
// Manufacturer 1234 arrives as "004D2" with start 1; the digits go to positions 1, 3, 4, 6 and 7
// and give "90:04:D2".
void CProgIDMgr::WriteDigits(const std::string& digits, int start) {
  int position = start;
  for (char c : digits) {
    while (IsColonPosition(position))
      ++position;
    if (position >= kLength)
      return;
    m_programId[static_cast<std::size_t>(position++)] = c;
  }
}

// The positions are not checked: callers must leave out the colons and stay below kLength.
std::string CProgIDMgr::Field(std::initializer_list<int> positions) const {
  std::string field;
  for (int p : positions)
    field += m_programId[static_cast<std::size_t>(p)];
  return field;
}

void CProgIDMgr::SetProgramID(const std::string& text, bool useRegisteredDefault) {
  // The comparison is exact, so the same default ID written with colons takes the general path
  // below and keeps its zero manufacturer.
  if (useRegisteredDefault && text == "9000000000000000") {
    WriteDigits(text, 0);
    SetManufacturer(GetRegisteredManufacturerID());
    return;
  }
  std::string digits;
  for (char c : text)
    if (c != ':' && (std::isxdigit(static_cast<unsigned char>(c)) || c == ' '))
      digits += c;
  // The digits are counted before anything is written, so a text is taken whole or leaves the ID
  // untouched.
  if (digits.size() == 16)
    WriteDigits(digits, 0);
}

bool CProgIDMgr::SetFormat(bool development) {
  m_programId[0] = development ? '9' : '8';
  return true;
}

bool CProgIDMgr::SetManufacturer(const std::string& number) {
  std::string digits;
  // ToHexField would turn an empty text into blanks; here empty means zero, so it is replaced
  // first.
  if (!ToHexField(number.empty() ? "0" : number, 5, digits))
    return false;
  WriteDigits(digits, kManufacturerAt);
  return true;
}

bool CProgIDMgr::SetDeviceClass(const std::string& classNumber, const std::string& subclassNumber) {
  std::string major, minor;
  // Both halves are converted before either is written, so a subclass out of range leaves the
  // class digits alone too. Class 1 and subclass 2 become "0102", which WriteDigits spreads as
  // "01:02".
  if (!ToHexField(classNumber.empty() ? "0" : classNumber, 2, major) ||
      !ToHexField(subclassNumber.empty() ? "0" : subclassNumber, 2, minor))
    return false;
  WriteDigits(major + minor, kClassAt);
  return true;
}

bool CProgIDMgr::SetTwoDigitField(const std::string& text, std::optional<long long> value,
                                  int start) {
  std::string digits;
  if (!value) {
    // No number: blanks leave the field not given, anything else is refused.
    if (!HasBlank(text))
      return false;
    ToHexField(text, 2, digits);
  } else if (!ToHexField(std::to_string(*value), 2, digits)) {
    return false;
  }
  WriteDigits(digits, start);
  return true;
}

bool CProgIDMgr::SetUsage(const std::string& number, bool changeable, bool byProfile) {
  // The usage has six bits, 0 to 63, since the top two bits of its byte carry the flags. Usage 5
  // with both flags set is 0x80 + 0x40 + 5, written as "C5".
  std::optional<long long> value = LeadingNumber(number.empty() ? "0" : number, 10);
  if (value) {
    if (*value < 0 || *value > 63)
      return false;
    *value |= (changeable ? 0x80 : 0) | (byProfile ? 0x40 : 0);
  }
  // A blank usage has no value to carry the flags, so both are dropped and the field becomes two
  // blanks.
  return SetTwoDigitField(number, value, kUsageAt);
}

bool CProgIDMgr::SetChannelType(const std::string& number) {
  std::string digits;
  if (!ToHexField(number.empty() ? "0" : number, 2, digits))
    return false;
  WriteDigits(digits, kChannelAt);
  return true;
}

bool CProgIDMgr::SetModel(const std::string& hexNumber) {
  // The text is read in base 16, so "10" means sixteen; anything above FF is refused by the
  // two-digit limit.
  return SetTwoDigitField(hexNumber, LeadingNumber(hexNumber.empty() ? "00" : hexNumber, 16),
                          kModelAt);
}

std::string CProgIDMgr::LookUpPair(CXMLPairCollection* list, const std::string& number) const {
  // A list that was not loaded and a number that it does not hold give the same answer.
  CXMLPair* pair = list ? list->FindByNumber(number.c_str()) : nullptr;
  return pair ? std::string(pair->oName) : EnterNumberText();
}

std::string CProgIDMgr::GetPairField(int start, int width, CXMLPairCollection* list,
                                     std::string& number,
                                     bool (CProgIDMgr::*set)(const std::string&)) {
  std::string digits;
  for (int p = start; static_cast<int>(digits.size()) < width; ++p)
    if (!IsColonPosition(p))
      digits += m_programId[static_cast<std::size_t>(p)];
  // A field with even one blank is handed out as its raw characters, since part of a number has no
  // value. The setter then sees the blank and blanks the whole field.
  number = HasBlank(digits) ? digits : std::to_string(HexValue(digits));
  // Writing the number back puts the field in its canonical form (all blanks when it held one).
  if (!(this->*set)(number))
    return "";
  return LookUpPair(list, number);
}

std::string CProgIDMgr::GetManufacturer(std::string& number) {
  // Start, width and setter must belong to the same field, as GetPairField writes through the
  // setter what it read at the start.
  return GetPairField(kManufacturerAt, 5, m_manufacturers, number, &CProgIDMgr::SetManufacturer);
}

std::string CProgIDMgr::GetChannelType(std::string& number) {
  return GetPairField(kChannelAt, 2, m_channelTypes, number, &CProgIDMgr::SetChannelType);
}

std::string CProgIDMgr::GetDeviceClass(std::string& classNumber, std::string& subclassNumber) {
  std::string major = Field({9, 10}), minor = Field({12, 13});
  // One blank in either half makes the whole class count as not given. Otherwise the numbers are
  // decimal with at least two digits: 07 stays "07" and 1F becomes "31".
  if (!HasBlank(major) && !HasBlank(minor)) {
    classNumber = plat::Format("%02lu", HexValue(major));
    subclassNumber = plat::Format("%02lu", HexValue(minor));
  } else {
    classNumber.clear();
    subclassNumber.clear();
  }
  if (!SetDeviceClass(classNumber, subclassNumber))
    return "";
  // A class that was not given is rewritten as 00:00 but names no class of the data.
  if (classNumber.empty())
    return EnterNumberText();
  CGVDeviceClass2* found = m_deviceClasses
                               ? m_deviceClasses->FindByNumber(static_cast<int>(HexValue(major)),
                                                               static_cast<int>(HexValue(minor)))
                               : nullptr;
  return found ? std::string(found->oName) : EnterNumberText();
}

std::string CProgIDMgr::GetUsage(std::string& number) {
  std::string digits = Field({15, 16});
  // The mask removes the two flag bits, so "C5" gives usage 5. Unlike GetPairField this writes
  // nothing back, and the flags in the ID survive the reading.
  number = HasBlank(digits) ? digits : std::to_string(HexValue(digits) & 0x3F);
  return LookUpPair(m_usages, number);
}

std::string CProgIDMgr::GetModel() const {
  // The two characters are returned as they stand, in the hexadecimal form that SetModel reads.
  return Field({21, 22});
}

bool CProgIDMgr::IsChangeableInterface() const {
  std::string digits = Field({15, 16});
  // Blanks are ruled out first, so that a field not given reads as a flag not set.
  return !HasBlank(digits) && (HexValue(digits) & 0x80) != 0;
}

bool CProgIDMgr::IsUsageByProfile() const {
  std::string digits = Field({15, 16});
  return !HasBlank(digits) && (HexValue(digits) & 0x40) != 0;
}
