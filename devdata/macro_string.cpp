// Character navigation, the macro table and macro expansion.
#include "devdata/macro_string.h"

#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "devdata/detail/helpers.h"
#include "devdata/filename.h"
#include "platform/installation.h"
#include "platform/registry.h"
#include "platform/strings.h"

// ---- CMBString

CMBString::~CMBString() = default;

CMBString& CMBString::operator=(const CMBString& other) {
  // A fresh copy up to the first NUL, never shared with the source.
  std::string::assign(other.c_str());
  return *this;
}

// Going through c_str() cuts the text at its first NUL, so size() and the C view of the string
// agree after the assignment.
CMBString& CMBString::operator=(const std::string& text) {
  std::string::assign(text.c_str());
  return *this;
}

CMBString& CMBString::operator=(const char* text) {
  std::string::assign(text ? text : "");
  return *this;
}

// Stays on the terminating NUL, so a scan cannot step past the end. A character is one byte here,
// as in the other navigation methods.
const char* CMBString::GetCharNext(const char* p) const {
  return *p ? p + 1 : p;
}

const char* CMBString::GetCharPrev(const char* start, const char* p) const {
  return p > start ? p - 1 : start;
}

const char* CMBString::GetCharLast() const {
  return empty() ? c_str() : c_str() + size() - 1;
}

// Clamps at both ends: for "abc", -2 gives the "a" and 7 gives the terminating NUL.
const char* CMBString::GetCharAt(int n) const {
  size_t i = n < 0 ? 0 : static_cast<size_t>(n);
  return c_str() + std::min(i, size());
}

std::string CMBString::LeftChar(int n) const {
  return Left(n);
}

std::string CMBString::MidChar(int n) const {
  return Mid(n);
}

std::string CMBString::Left(int n) const {
  return substr(0, n < 0 ? 0 : static_cast<size_t>(n));
}

std::string CMBString::Right(int n) const {
  size_t count = n < 0 ? 0 : static_cast<size_t>(n);
  // The size test comes first because size() - count is unsigned and would wrap for a count larger
  // than the text.
  return count >= size() ? std::string(*this) : substr(size() - count);
}

std::string CMBString::Mid(int start) const {
  size_t i = start < 0 ? 0 : static_cast<size_t>(start);
  // substr throws when the start lies beyond the end; this test turns that case into an empty
  // result.
  return i >= size() ? std::string() : substr(i);
}

std::string CMBString::Mid(int start, int count) const {
  size_t i = start < 0 ? 0 : static_cast<size_t>(start);
  return i >= size() ? std::string() : substr(i, count < 0 ? 0 : static_cast<size_t>(count));
}

// ---- CMacroString

std::vector<CMacroString::CMacro>& CMacroString::oMacros() {
  // Built on first use, so macro strings that are themselves static objects find it ready whatever
  // the order of initialisation.
  static std::vector<CMacro> table;
  return table;
}

int CMacroString::GetMacroCount() {
  return static_cast<int>(oMacros().size());
}

CMacroString::CMacro::CMacro(std::string name, std::string value)
    : m_name(std::move(name)), m_value(std::move(value)) {}

CMacroString::CMacro::~CMacro() = default;

CMacroString::CMacroString() {
  FillTableOnce();
}

CMacroString::CMacroString(const char* text) : CMBString(text) {
  FillTableOnce();
}

CMacroString::CMacroString(const std::string& text) : CMBString(text) {
  FillTableOnce();
}

CMacroString::~CMacroString() = default;

CMacroString& CMacroString::operator=(const CMacroString& other) {
  CMBString::operator=(other);
  return *this;
}

void CMacroString::FillTableOnce() {
  // The table's own content serves as the "already filled" mark. Once SetupDefaultMacros has added
  // its first entry, macro strings created during the rest of the setup no longer start it again.
  if (oMacros().empty())
    SetupDefaultMacros();
}

namespace {
// Names of the default macros and their values, in the table's order; the first and the last
// get their values from the installation.
const char* const kDefaultMacros[][2] = {
    {"$Nexora$", nullptr},
    {"$StdTypes$", "$Nexora$/Types"},
    {"$StdImages$", "$Nexora$/Images"},
    {"$StdInclude$", "$Nexora$/KestrixC/Include"},
    {"$StdXcvrTyp$", "$StdTypes$/StdXcvr.xml"},
    {"$StdNexoraUI$", "$StdTypes$/NexoraUI.xml"},
    {"$StdKestrixTyp$", "$StdTypes$/Kestrix.xml"},
    {"$StdSpidData$", "$StdTypes$/spidData.xml"},
    {"$IMG$", "$StdImages$"},
    {"$STD$", "$NEXORA$/KestrixC/Libraries"},
    {"$DEVFORGE$", "$NEXORA$/Devforge"},
    {"$TEMPLATES$", "$DEVFORGE$/Templates"},
    {"$HARDWARETEMPLATES$", "$TEMPLATES$/Hardware/Standard"},
    {"$SFTEMPLATES$", "$TEMPLATES$/Scaffolder"},
    {"$SFDEFAULTTEMPLATES$", "$SFTEMPLATES$/v3"},
    {"$USERHWTFOLDER$", nullptr},
};

/// Names of the macros being expanded on this thread, innermost last, so that a macro that
/// refers back to itself is found instead of recursing without end.
thread_local std::vector<std::string> tExpanding;
// Set by GetValue when it meets a macro already being expanded; it keeps Explode from trying the
// environment for that name.
thread_local bool tCycle = false;
} // namespace

std::string CMacroString::GetNexoraFolder() {
  std::string folder;
  if (plat::RegQueryString(plat::RegHive::LocalMachine, "SOFTWARE\\Nexora", "Nexora Path", folder,
                           PATH_MAX))
    return folder;
  return plat::DefaultNexoraRoot();
}

void CMacroString::SetupDefaultMacros() {
  std::string root = GetNexoraFolder();
  // The folder of user templates comes last; it is worked out with CFilename, whose macro
  // strings must find the table already holding the other entries, or they would fill it
  // again.
  for (const auto& entry : kDefaultMacros) {
    if (entry[1])
      AddMacro(entry[0], entry[1]);
    else if (std::string(entry[0]) == "$Nexora$")
      AddMacro(entry[0], root.c_str());
  }
  // This default hangs from the root of the installation path; a folder found in the registry
  // replaces it whole.
  CFilename userFolder = CFilename(root.c_str()).GetRoot();
  userFolder += "gv/Source/Templates/Hardware";
  std::string registered;
  if (plat::RegQueryString(plat::RegHive::CurrentUser, "Software\\Nexora\\Devforge\\Folders",
                           "userHwFolder", registered, PATH_MAX)) {
    userFolder = registered; // normalised by the assignment
  }
  AddMacro("$USERHWTFOLDER$", userFolder.c_str());
}

bool CMacroString::AddMacro(const char* name, const char* value) {
  // Names are stored in upper case, which lets GetValue compare them with a plain ==.
  std::string upper = plat::ToUpper(name ? name : "");
  int index = FindMacro(upper.c_str());
  if (index >= 0)
    oMacros().erase(oMacros().begin() + index);
  oMacros().emplace_back(upper, value ? value : "");
  return true;
}

std::string CMacroString::GetMacroName(int index) {
  if (index < 0 || index >= GetMacroCount())
    throw std::invalid_argument("macro index");
  return oMacros()[static_cast<size_t>(index)].m_name;
}

std::string CMacroString::GetMacroValue(int index) {
  if (index < 0 || index >= GetMacroCount())
    throw std::invalid_argument("macro index");
  return oMacros()[static_cast<size_t>(index)].m_value;
}

// Ignores letter case, so "$Nexora$" and "$NEXORA$" are the same macro; -1 means there is none.
int CMacroString::FindMacro(const char* name) {
  for (size_t i = 0; i < oMacros().size(); ++i)
    if (plat::EqualsNoCase(oMacros()[i].m_name, name ? name : ""))
      return static_cast<int>(i);
  return -1;
}

bool CMacroString::GetValue(const char* name, std::string& out, int depth) const {
  int index = FindMacro(name);
  if (index < 0)
    return false;
  const std::string& key = oMacros()[static_cast<size_t>(index)].m_name;
  // With $A$ defined as "$B$" and $B$ as "$A$", expanding $A$ puts both on the list and then meets
  // $A$ again. The false returned here passes up through every level.
  for (const std::string& active : tExpanding) {
    if (active == key) {
      devdata_detail::DebugTrace("CMacroString. Macro %s refers back to itself\n", key.c_str());
      tCycle = true;
      return false;
    }
  }
  out = oMacros()[static_cast<size_t>(index)].m_value;
  // Depth 0 asks for the value as stored, with its own references left in.
  if (depth == 0)
    return true;
  // The name must be on the list during the nested Explode and off it afterwards, or a second,
  // unrelated use of the macro would look like a cycle.
  tExpanding.push_back(key);
  CMacroString value;
  value.std::string::assign(out);
  bool ok = value.Explode(out, depth - 1);
  tExpanding.pop_back();
  return ok;
}

bool CMacroString::Explode(std::string& out, int depth) const {
  // An empty list means this is not a nested call, so a mark left by an earlier expansion on this
  // thread is cleared.
  if (tExpanding.empty())
    tCycle = false;
  std::string text = *this;
  bool result = true;
  int replaced = 0;
  for (;;) {
    // Each round searches from the start, so text just put in is scanned too. A single "$" without
    // a partner is ordinary text.
    size_t first = text.find('$');
    if (first == std::string::npos)
      break;
    size_t second = text.find('$', first + 1);
    if (second == std::string::npos)
      break;
    std::string reference = text.substr(first, second - first + 1);
    ++replaced;
    std::string value;
    // With $Nexora$ as "/opt/nx", "$StdTypes$/a.xml" becomes "/opt/nx/Types/a.xml". The 10 is the
    // same at every level, so nesting is bounded by the cycle test and not by this number.
    if (GetValue(reference.c_str(), value, 10)) {
      text = text.substr(0, first) + value + text.substr(second + 1);
      continue;
    }
    // An unknown name is tried as an environment variable without its "$" signs; an empty variable
    // counts as missing. Either way the expansion stops with false, and out holds the text so far
    // with later references untouched.
    if (!tCycle) {
      std::string variable = plat::Trim(reference, " $");
      const char* env = std::getenv(variable.c_str());
      if (env && *env)
        text = text.substr(0, first) + env + text.substr(second + 1);
    }
    out = text;
    return false;
  }
  if (result && replaced > 0 && depth != 0) {
    CMacroString again;
    again.std::string::assign(text);
    result = again.Explode(text, depth - 1);
  }
  out = text;
  return result;
}
