// Serial day numbers and calendar dates of both date systems, and the
// English day and month names the format codes show.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace gridmont {

struct CivilDate {
    int year = 1900;
    int month = 1;  // 1..12
    int day = 1;    // 1..31 (0 only for serial 0 of the 1900 system)
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// The last serial day with a date: 31 December 9999.
inline constexpr double kMaxDateSerial = 2958465.0;

// Serial day numbers <-> calendar dates. The 1900 system counts the
// non-existent 29 February 1900 (serial 60) as Excel does; serial 0 is
// 0 January 1900. The 1904 system starts at 1 January 1904 = 0.
std::optional<double> dateToSerial(const CivilDate& date, bool date1904);
std::optional<CivilDate> serialToDate(double serial, bool date1904);

// Day of the week of a serial day, 0 = Sunday. In the 1900 system serial 1
// is a Sunday and serial 0 a Saturday, as Excel counts them.
int weekdayOfSerial(long long serialDay, bool date1904);

int daysInMonth(int year, int month);

inline constexpr std::array<std::string_view, 12> kMonthNames{"January",   "February", "March",    "April",
                                                              "May",       "June",     "July",     "August",
                                                              "September", "October",  "November", "December"};
inline constexpr std::array<std::string_view, 7> kDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                           "Thursday", "Friday", "Saturday"};

}  // namespace gridmont
