// The library's exception: messages from the library's own string table, optionally with the
// system's text for an error.
#include "buildtrack/dependency_exception.h"

#include <cstdarg>

#include "platform/module.h"
#include "platform/strings.h"
#include "platform/system_error.h"

CDependencyException::CDependencyException() : CVynException(kOriginBTR) {}

void CDependencyException::LoadMessage(BuildtrackCode code, unsigned stringId, va_list args) {
  // The texts are this library's, whichever module raises.
  plat::ModuleScope guard(nxThisModule());
  // Must run while guard is alive, since the string id is looked up during this call. It consumes
  // args; the constructor that started the list ends it.
  SetMessageV(code, stringId, args);
}

CDependencyException::CDependencyException(BuildtrackCode code, unsigned stringId, ...)
    : CVynException(kOriginBTR) {
  va_list args;
  va_start(args, stringId);
  LoadMessage(code, stringId, args);
  va_end(args);
}

// A plain number does not convert to BuildtrackCode, so a system error as first argument selects
// this constructor rather than the one above.
CDependencyException::CDependencyException(uint32_t error, BuildtrackCode code, unsigned stringId,
                                           ...)
    : CVynException(kOriginBTR) {
  va_list args;
  va_start(args, stringId);
  LoadMessage(code, stringId, args);
  va_end(args);
  // The library's message has to be loaded first, as it is read back here and extended. Both texts
  // are passed as arguments, so a percent sign in a path is not taken for a format.
  SetMessageText(plat::Format("%s (%s)", GetMessage().c_str(), ReportSystemError(error).c_str()));
}

CDependencyException::CDependencyException(BuildtrackCode code, std::string text)
    : CVynException(kOriginBTR) {
  // The text is used without a string id or format arguments.
  SetMessageText(std::move(text));
  SetCode(code);
}

CDependencyException::~CDependencyException() = default;

bool CDependencyException::GetErrorMessage(char* buffer, unsigned size, unsigned* helpContext) {
  return CVynException::GetErrorMessage(buffer, size, helpContext);
}

std::string CDependencyException::ReportSystemError(uint32_t error) {
  std::string text = plat::SystemErrorText(error);
  std::string out;
  // Line breaks are removed, not replaced by spaces, so that the text fits inside the parentheses:
  // "Denied.\r\n" becomes "Denied.".
  for (char c : text)
    if (c != '\r' && c != '\n')
      out += c;
  return out;
}
