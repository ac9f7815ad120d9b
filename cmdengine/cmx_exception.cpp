// The protocol exception and the texts of its codes.
#include "cmdengine/cmx_exception.h"

#include "platform/module.h"
#include "platform/strings.h"

// Builds the protocol's exceptions and turns them into readable text. The constructors mark the
// CMX origin in the base class and, apart from the empty one, fill in the message through its
// setters. The string-id forms first make this code's own module current, so the text comes from
// that module's string table. GetText later joins the message, the short text of the code and the
// origin tag.
CCmxException::CCmxException() : CVynException(kOriginCMX) {}

// Passes 0 as the code, so GetText shows the message with the bare tag.
CCmxException::CCmxException(StringId stringId, ...) : CVynException(kOriginCMX) {
  plat::ModuleScope scope(nxThisModule());
  va_list args;
  va_start(args, stringId);
  SetMessageV(0, stringId.id, args);
  va_end(args);
}

CCmxException::CCmxException(const std::string& message) : CVynException(kOriginCMX) {
  SetMessageText(message);
}

// The message is taken as finished text; there are no arguments to format into it.
CCmxException::CCmxException(const std::string& message, int32_t code) : CVynException(kOriginCMX) {
  SetMessageText(message);
  SetCode(code);
}

CCmxException::CCmxException(int32_t code, StringId stringId, ...) : CVynException(kOriginCMX) {
  plat::ModuleScope scope(nxThisModule());
  va_list args;
  va_start(args, stringId);
  SetMessageV(code, stringId.id, args);
  va_end(args);
}

// The format is expanded here and stored as finished text, so no string table and no module scope
// are involved.
CCmxException::CCmxException(int32_t code, const char* format, ...) : CVynException(kOriginCMX) {
  va_list args;
  va_start(args, format);
  SetMessageText(plat::FormatV(format, args));
  va_end(args);
  SetCode(code);
}

const char* CCmxException::GetCodeText(int32_t code) {
  static const char kWrongContext[] =
      "The requested action can not be performed in the current context";
  // Indexed by code; keep in order.
  static const char* const kTexts[] = {"",
                                       "Service is locked",
                                       "Service not found",
                                       "Secondary service is locked",
                                       "Secondary service failure",
                                       "Invalid option",
                                       "Invalid value",
                                       "Feature not available",
                                       "Client not initialized",
                                       kWrongContext,
                                       "Syntax error",
                                       "Bad command set",
                                       "File I/O error"};
  // The table covers codes 0 to 12. Negative codes, 13, 14 and the service-specific ones from 100
  // up get the general text below.
  if (code >= 0 && code < static_cast<int32_t>(sizeof kTexts / sizeof kTexts[0]))
    return kTexts[code];
  return "Unspecified CMX error";
}

std::string CCmxException::GetText() const {
  const char* tag = GetOriginName(static_cast<unsigned>(GetOrigin()));
  // A message "m" with code 2 becomes "m (Service not found) [CMX#2]". Code 0 has an empty text,
  // so the parentheses and the number are left out.
  if (GetCode() != 0)
    return plat::Format("%s (%s) [%s#%ld]", GetMessage().c_str(), GetCodeText(GetCode()), tag,
                        static_cast<long>(GetCode()));
  return plat::Format("%s [%s]", GetMessage().c_str(), tag);
}
