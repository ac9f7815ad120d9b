// The encodings of document files.
#include "devdata/detail/xml_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "platform/strings.h"

namespace devdata_detail {
namespace {

/// The encoding named in an XML declaration at the start of the bytes; "" when there is none.
std::string DeclaredEncoding(const std::string& bytes) {
  if (bytes.compare(0, 5, "<?xml") != 0)
    return "";
  size_t end = bytes.find("?>");
  if (end == std::string::npos)
    return "";
  std::string declaration = bytes.substr(0, end);
  size_t at = declaration.find("encoding");
  if (at == std::string::npos)
    return "";
  at = declaration.find_first_not_of(" \t\r\n", at + 8);
  if (at == std::string::npos || declaration[at] != '=')
    return "";
  at = declaration.find_first_not_of(" \t\r\n", at + 1);
  if (at == std::string::npos || (declaration[at] != '"' && declaration[at] != '\''))
    return "";
  size_t close = declaration.find(declaration[at], at + 1);
  if (close == std::string::npos)
    return "";
  return declaration.substr(at + 1, close - at - 1);
}

/// Encodings the parser reads itself.
bool ReadAsItStands(const std::string& encoding) {
  static const char* const kNames[] = {"",       "UTF-8", "UTF8",     "UTF-16", "UTF16",
                                       "UTF-32", "UTF32", "US-ASCII", "ASCII"};
  for (const char* name : kNames)
    if (plat::EqualsNoCase(encoding, name))
      return true;
  return false;
}

/// Closes a converter when it goes out of scope.
struct Converter {
  explicit Converter(const char* from) : cd(iconv_open("UTF-8", from)) {}
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1))
      iconv_close(cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  iconv_t cd;
};

} // namespace

bool DocumentAsUtf8(std::string& bytes, bool& converted) {
  converted = false;
  std::string encoding = DeclaredEncoding(bytes);
  if (ReadAsItStands(encoding))
    return true;
  Converter converter(encoding.c_str());
  if (converter.cd == reinterpret_cast<iconv_t>(-1))
    return false;
  std::string out;
  char* in = bytes.data();
  size_t left = bytes.size();
  char buffer[4096];
  while (left > 0) {
    char* next = buffer;
    size_t room = sizeof buffer;
    size_t done = iconv(converter.cd, &in, &left, &next, &room);
    out.append(buffer, static_cast<size_t>(next - buffer));
    if (done == static_cast<size_t>(-1) && errno != E2BIG)
      return false; // a byte the encoding does not have, or one cut off at the end
  }
  bytes = std::move(out);
  converted = true;
  return true;
}

} // namespace devdata_detail
