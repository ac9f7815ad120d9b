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
/// Every element of that name at any depth below `element`, in document order.
std::vector<pugi::xml_node> ElementsNamed(pugi::xml_node element, const char* name);

} // namespace devdata_detail
