/*
 * Checks plat::FormatTime against fixed English texts, against strftime in the C locale, under a
 * foreign locale and in several time zones. Each test sets TZ through the TimeZone guard before
 * formatting, so results do not depend on the machine's zone. TZ and the locale belong to the
 * whole process, so every test that changes them puts them back for the next.
 */
#include "platform/date_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr std::time_t kThursday = 1772719629;    // 2026-03-05 14:07:09 UTC
constexpr std::time_t kNewYearsEve = 1735686000; // 2024-12-31 23:00:00 UTC, a leap year

/// Sets TZ for one test and puts the old value back.
class TimeZone {
public:
  // Copies the old value before setenv, which may invalidate the pointer from getenv. tzset makes
  // the C library take up the new zone, since localtime_r need not reread TZ by itself.
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ"))
      old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (old_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", old_.c_str(), 1);
    tzset();
  }

private:
  std::string old_;
};

TEST(DateText, FormatsTheSystemsDateTexts) {
  TimeZone utc("UTC");
  struct Case {
    const char* format;
    std::time_t when;
    const char* text;
  };
  // The rows cover the edges: hour 14 is 02 PM and hour 0 is 12 AM, March 5 is day 31 + 28 + 5 =
  // 064, the leap year ends on day 366, and unknown conversions and a lone % stay as written.
  const Case cases[] = {
      {"%A, %B %d, %Y, at %H:%M:%S", kThursday, "Thursday, March 05, 2026, at 14:07:09"},
      {"%a %b %d %H:%M:%S %Y", kThursday, "Thu Mar 05 14:07:09 2026"},
      {"%e|%I %p|%y|%m|%j|100%%", kThursday, " 5|02 PM|26|03|064|100%"},
      {"%A %j %I %p", kNewYearsEve, "Tuesday 366 11 PM"},
      {"%I %p", 0, "12 AM"},
      {"unknown %Q %x and a lone %", kThursday, "unknown %Q %x and a lone %"},
      {"", kThursday, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(plat::FormatTime(c.format, c.when), c.text);
  }
}

TEST(DateText, AgreesWithTheCLocaleForEveryConversion) {
  TimeZone utc("UTC");
  // Steps of 37 days, 5 hours, 13 minutes and 7 seconds reach every weekday, month, hour and
  // both halves of the day, across leap and common years.
  const std::time_t step = ((37 * 24 + 5) * 60 + 13) * 60 + 7;
  // 120 steps of 3215587 seconds span about twelve years, centred on kThursday.
  for (std::time_t when = kThursday - 60 * step; when < kThursday + 60 * step; when += step) {
    std::tm t{};
    ASSERT_TRUE(localtime_r(&when, &t));
    for (const char* conversion : {"%A", "%a", "%B", "%b", "%d", "%e", "%H", "%I", "%M", "%S", "%p",
                                   "%y", "%Y", "%m", "%j"}) {
      char expected[64];
      // strftime returns 0 when the text does not fit, and the buffer's contents are then
      // undefined, so this must hold before the comparison.
      ASSERT_GT(std::strftime(expected, sizeof expected, conversion, &t), 0u);
      ASSERT_EQ(plat::FormatTime(conversion, when), expected) << conversion << " at " << when;
    }
  }
}

TEST(DateText, KeepsEnglishNamesUnderAnotherLocale) {
  TimeZone utc("UTC");
  // Machines without other locales make setlocale fail; the names must not depend on it.
  const char* chosen = nullptr;
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8", "de_DE", "fr_FR"}) {
    // A failed setlocale returns null and leaves the locale alone; the first one that is installed
    // is used.
    if (std::setlocale(LC_ALL, name)) {
      chosen = name;
      break;
    }
  }
  SCOPED_TRACE(chosen ? chosen : "no other locale installed");
  if (chosen) {
    std::tm t{};
    localtime_r(&kThursday, &t);
    char local[64];
    std::strftime(local, sizeof local, "%A %B", &t);
    // Shows that strftime does follow the chosen locale; without this the final check could pass
    // with no foreign names in play.
    EXPECT_STRNE(local, "Thursday March") << "the locale is in force";
  }
  std::string text = plat::FormatTime("%A %a %B %b %p", kThursday);
  // The text is taken while the foreign locale is in force; the C locale is then restored for the
  // other tests, one of which compares with strftime.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(text, "Thursday Thu March Mar PM");
}

TEST(DateText, UsesLocalTime) {
  struct Case {
    const char* zone;
    std::time_t when;
    const char* text;
  };
  // POSIX zone offsets count westward, so "-5:30" lies east of UTC: 14:07:09 becomes 19:37:09, and
  // 23:00 on Tuesday becomes 04:30 on Wednesday.
  const Case cases[] = {
      {"<+0530>-5:30", kThursday, "Thursday 19:37:09"},
      {"<+0530>-5:30", kNewYearsEve, "Wednesday 04:30:00"},
      {"<-08>8", kThursday, "Thursday 06:07:09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    TimeZone zone(c.zone);
    EXPECT_EQ(plat::FormatTime("%A %H:%M:%S", c.when), c.text);
  }
  TimeZone utc("UTC");
  // One hour after 23:00 is midnight, so day, month and year all roll over together.
  EXPECT_EQ(plat::FormatTime("%Y-%m-%d", kNewYearsEve + 3600), "2025-01-01");
}

} // namespace
