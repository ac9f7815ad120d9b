// Date and time texts with English day and month names whatever the locale, in local time.
#pragma once
#include <ctime>
#include <string>

#include "platform/api.h"

namespace plat {

/// Formats a time as strftime does for %A %a %B %b %d %e %H %I %M %S %p %y %Y %m %j %%, always
/// with the English names; other conversions are copied as they stand.
PLATFORM_API std::string FormatTime(const char* format, std::time_t when);
/// The same for the current time.
PLATFORM_API std::string FormatNow(const char* format);

} // namespace plat
