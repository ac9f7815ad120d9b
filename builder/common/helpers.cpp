// Message texts and formatting helpers.
#include "builder/common/helpers.h"

#include <cstdarg>

#include "platform/exception.h"
#include "platform/strings.h"
#include "platform/system_error.h"

namespace {

// The set is searched up to its terminator, which is not part of it, so zero bytes in the text are
// kept.
std::string Without(std::string text, const char* characters) {
  std::string out;
  for (char c : text)
    if (!std::char_traits<char>::find(characters, std::char_traits<char>::length(characters), c))
      out += c;
  return out;
}

} // namespace

// Line ends are removed, not replaced by a blank: words separated only by a line break run
// together.
std::string GetErrorText(uint32_t code) {
  return Without(plat::SystemErrorText(code), "\r\n");
}

std::string GetFileExceptionText(CFileException* exception) {
  return GetExceptionText(exception);
}

// A null exception, a failed query and an empty message all give "?", so the result is never empty
// before the line feeds are removed. Carriage returns stay, unlike in GetErrorText.
std::string GetExceptionText(CException* exception) {
  char buffer[256] = "";
  if (!exception || !exception->GetErrorMessage(buffer, sizeof buffer) || !*buffer)
    return "?";
  return Without(buffer, "\n");
}

// The arguments must match the format's conversions; the compiler cannot check this through the
// variable argument list.
std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = plat::FormatV(format, args);
  va_end(args);
  return text;
}

std::string BoolText(bool value) {
  return value ? "1" : "0";
}

// 255 gives "255" or "FF". Hexadecimal shows a negative value as its unsigned bit pattern, without
// a sign.
std::string NumberText(int value, bool decimal) {
  return plat::Format(decimal ? "%d" : "%X", value);
}
