// What a document file's text may hold: its bytes turned into UTF-8 from the encoding it
// declares, and the characters that XML 1.0 can carry.
#pragma once
#include <string>

namespace devdata_detail {

/// Turns the bytes of a document into UTF-8 when its declaration names another 8-bit
/// encoding (windows-1252, ISO-8859-1 and the like), through the system's converters. A
/// document with a byte-order mark, without a declared encoding or declared as UTF-8, UTF-16 or
/// ASCII stays as it is. False when there is no converter for the encoding or a byte does not
/// belong to it; `converted` tells whether the bytes were changed.
bool DocumentAsUtf8(std::string& bytes, bool& converted);

/// True when the text is valid UTF-8 of characters that an XML 1.0 document can hold (no
/// control character but tab, line feed and carriage return; no U+FFFE or U+FFFF).
bool IsXmlText(const char* text);

} // namespace devdata_detail
