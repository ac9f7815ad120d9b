// The encodings of document files and the characters of XML 1.0.
#include "devdata/detail/xml_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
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

bool IsXmlText(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    uint32_t c = *p;
    int more = c < 0x80             ? 0
               : (c & 0xE0) == 0xC0 ? 1
               : (c & 0xF0) == 0xE0 ? 2
               : (c & 0xF8) == 0xF0 ? 3
                                    : -1;
    if (more < 0)
      return false;
    c &= more == 0 ? 0x7F : 0x3F >> more;
    for (int i = 1; i <= more; ++i) {
      if ((p[i] & 0xC0) != 0x80)
        return false;
      c = (c << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points past Unicode are no UTF-8 either.
    static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[more] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
      return false;
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF)
      return false;
    p += more + 1;
  }
  return true;
}

} // namespace devdata_detail
