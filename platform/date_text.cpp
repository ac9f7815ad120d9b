// Date and time texts built by hand, so that day and month names stay English under any locale.
#include "platform/date_text.h"

#include <cstdio>

namespace plat {
namespace {

// Keep in the order of tm_wday (Sunday first) and tm_mon (January first).
const char* const kDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                              "Thursday", "Friday", "Saturday"};
const char* const kMonths[12] = {"January",   "February", "March",    "April",
                                 "May",       "June",     "July",     "August",
                                 "September", "October",  "November", "December"};

void AppendNumber(std::string& out, const char* format, long long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  out += buffer;
}

/// Appends one conversion; false when it is not one of ours.
bool AppendConversion(std::string& out, char conversion, const std::tm& t) {
  // localtime_r keeps the fields in range, but a name is never looked up out of range.
  const char* day = t.tm_wday >= 0 && t.tm_wday < 7 ? kDays[t.tm_wday] : "?";
  const char* month = t.tm_mon >= 0 && t.tm_mon < 12 ? kMonths[t.tm_mon] : "?";
  int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  long long year = 1900LL + t.tm_year;
  switch (conversion) {
  case 'A':
    out += day;
    break;
  case 'a':
    out.append(day, 3);
    break;
  case 'B':
    out += month;
    break;
  case 'b':
    out.append(month, 3);
    break;
  case 'd':
    AppendNumber(out, "%02lld", t.tm_mday);
    break;
  case 'e':
    AppendNumber(out, "%2lld", t.tm_mday);
    break;
  case 'H':
    AppendNumber(out, "%02lld", t.tm_hour);
    break;
  case 'I':
    AppendNumber(out, "%02lld", hour12);
    break;
  case 'M':
    AppendNumber(out, "%02lld", t.tm_min);
    break;
  case 'S':
    AppendNumber(out, "%02lld", t.tm_sec);
    break;
  case 'p':
    out += t.tm_hour < 12 ? "AM" : "PM";
    break;
  case 'y':
    AppendNumber(out, "%02lld", (year % 100 + 100) % 100);
    break;
  case 'Y':
    AppendNumber(out, "%lld", year);
    break;
  case 'm':
    AppendNumber(out, "%02lld", t.tm_mon + 1);
    break;
  case 'j':
    AppendNumber(out, "%03lld", t.tm_yday + 1);
    break;
  case '%':
    out += '%';
    break;
  default:
    return false;
  }
  return true;
}

} // namespace

std::string FormatTime(const char* format, std::time_t when) {
  std::tm t{};
  if (!format || !localtime_r(&when, &t))
    return {};
  std::string out;
  for (const char* p = format; *p; ++p) {
    if (*p != '%' || !p[1]) {
      out += *p;
      continue;
    }
    ++p;
    if (!AppendConversion(out, *p, t)) {
      out += '%';
      out += *p;
    }
  }
  return out;
}

std::string FormatNow(const char* format) {
  return FormatTime(format, std::time(nullptr));
}

} // namespace plat
