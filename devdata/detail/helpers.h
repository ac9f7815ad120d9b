// Helpers inside devdata: debugger output, blank-insensitive comparison, and file tests.
#pragma once
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace devdata_detail {

/// The debugger output of the original: written to standard error when NEXORA_DEBUG_OUTPUT is
/// set, otherwise dropped.
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Byte comparison that skips white space wherever it stands in either text; false for a null.
bool EqualIgnoringBlanks(const char* a, const char* b);
bool EqualIgnoringBlanksNoCase(const char* a, const char* b);
/// The absolute difference is at most 2^-52.
bool NearlyEqual(double a, double b);
/// A file or folder of that path exists.
bool PathExists(const char* path);
/// The whole text as a number (strtol, strtoul with base 0; strtod); text left over after the
/// number throws CDXVException 101 with the text. An empty text is 0.
long ToLong(const std::string& text);
unsigned long ToULong(const std::string& text);
double ToDouble(const std::string& text);
/// The decimal number at the start of a text (after blanks and a sign), kept within the range
/// of int; 0 when the text does not begin with one.
int LeadingInt(const char* text);
/// Every element of that name at any depth below `element`, in document order.
std::vector<pugi::xml_node> ElementsNamed(pugi::xml_node element, const char* name);

} // namespace devdata_detail
