// String helpers that the class library's string class gave: printf-style formatting,
// case-insensitive comparison in ASCII and trimming.
#pragma once
#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/api.h"

namespace plat {

PLATFORM_API std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
PLATFORM_API std::string FormatV(const char* format, va_list args);
/// Formats with a text that is not a literal (a string-table entry) as the format.
PLATFORM_API std::string FormatDynamic(const char* format, ...);

/// <0, 0 or >0 as strcmp, with ASCII letters folded to lower case.
PLATFORM_API int CompareNoCase(std::string_view a, std::string_view b);
PLATFORM_API bool EqualsNoCase(std::string_view a, std::string_view b);
PLATFORM_API std::string ToLower(std::string_view text);
PLATFORM_API std::string ToUpper(std::string_view text);

/// Removes leading and trailing characters of `set` (blanks, tabs and line ends by default).
PLATFORM_API std::string Trim(std::string_view text, std::string_view set = " \t\r\n");
PLATFORM_API std::string TrimLeft(std::string_view text, std::string_view set = " \t\r\n");
PLATFORM_API std::string TrimRight(std::string_view text, std::string_view set = " \t\r\n");

} // namespace plat
