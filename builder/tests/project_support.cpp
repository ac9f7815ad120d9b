// Scoped path macros and thrown texts.
#include "builder/tests/project_support.h"

#include "cmdengine/vyn_exception.h"
#include "devdata/filename.h"
#include "platform/strings.h"

namespace builder_test {

ScopedMacro::ScopedMacro(const char* name, const std::string& value) : name(name) {
  CMacroString fill; // the first macro string fills the table
  // The loop doesn't stop at a match, so the last entry with this name, compared without case,
  // gives the old value. If no entry matches, previous stays empty and the destructor sets the
  // macro to an empty text.
  for (const CMacroString::CMacro& macro : CMacroString::oMacros())
    if (plat::EqualsNoCase(macro.m_name, name))
      previous = macro.m_value;
  CMacroString::AddMacro(name, value.c_str());
}

ScopedMacro::~ScopedMacro() {
  CMacroString::AddMacro(name.c_str(), previous.c_str());
}

std::string Expand(const char* text) {
  CFilename absolute;
  CFilename(text).GetAbsolute(absolute, nullptr);
  return absolute;
}

std::string ThrownText(const std::function<void()>& call) {
  // Only CVynException is turned into text; another exception type passes through to the caller.
  try {
    call();
  } catch (const CVynException& e) {
    return e.GetText();
  }
  return "nothing thrown";
}

} // namespace builder_test
