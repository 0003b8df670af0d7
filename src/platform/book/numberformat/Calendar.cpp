/*
 * Converts between serial day numbers and dates by counting days from 1970-01-01 in the proleptic
 * Gregorian calendar and subtracting each system's epoch. The 1900 system adds one for days after
 * 28 February 1900 and maps serials 0 and 60 to dates that do not exist, so both directions treat
 * these as special cases.
 */
#include "platform/book/numberformat/Calendar.h"

#include <cmath>

namespace gridmont {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long daysFromCivil(int y, int m, int d) {
    // Counting years from March puts the leap day at the end of the year, so January and February
    // belong to the previous year.
    y -= m <= 2;
    // Floors the division for negative years so the 400-year era of 146097 days is right; yoe then
    // lies in 0..399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = static_cast<unsigned>((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

CivilDate civilFromDays(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // The month is March-based at this point, so January and February move back into the following
    // year.
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

const long long kEpoch1900 = daysFromCivil(1899, 12, 31);  // serial 0 ("0 January 1900")
const long long kEpoch1904 = daysFromCivil(1904, 1, 1);    // serial 0 in the 1904 system

}  // namespace

int daysInMonth(int y, int m) {
    static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12, because the table is indexed by m - 1.
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return kDaysIn[m - 1];
}

std::optional<double> dateToSerial(const CivilDate& d, bool date1904) {
    if (d.month < 1 || d.month > 12 || d.day < 1) return std::nullopt;
    // This is checked before daysInMonth, which would reject 29 February 1900.
    if (!date1904 && d.year == 1900 && d.month == 2 && d.day == 29) return 60.0;
    if (d.day > daysInMonth(d.year, d.month)) return std::nullopt;
    const long long days = daysFromCivil(d.year, d.month, d.day);
    double serial;
    if (date1904) {
        serial = static_cast<double>(days - kEpoch1904);
    } else {
        serial = static_cast<double>(days - kEpoch1900);
        // 1 March 1900 is 60 days past the epoch and becomes serial 61.
        if (serial >= 60) serial += 1;  // past the phantom 29 February 1900
    }
    // Rejects days before 1 January 1900 (serial 1) or before 1 January 1904, and any day after 31
    // December 9999.
    if (serial < (date1904 ? 0 : 1) || serial > kMaxDateSerial) return std::nullopt;
    return serial;
}

std::optional<CivilDate> serialToDate(double serial, bool date1904) {
    // The negated comparison also rejects NaN.
    if (!(serial >= 0) || serial >= kMaxDateSerial + 1) return std::nullopt;
    const long long n = static_cast<long long>(std::floor(serial));
    if (date1904) return civilFromDays(kEpoch1904 + n);
    if (n == 0) return CivilDate{1900, 1, 0};
    if (n == 60) return CivilDate{1900, 2, 29};
    // Serials past 60 step back one day: serial 61 is 1 March 1900, while serial 59 is 28 February
    // 1900.
    return civilFromDays(kEpoch1900 + (n > 60 ? n - 1 : n));
}

int weekdayOfSerial(long long serialDay, bool date1904) {
    // 1 January 1904 (1904 serial 0) was a Friday; 1900 serial 1 counts as
    // a Sunday (the phantom leap day keeps later serials right).
    const long long shift = date1904 ? 5 : 6;
    // The second modulo keeps the result of a negative serial in 0..6.
    return static_cast<int>(((serialDay + shift) % 7 + 7) % 7);
}

}  // namespace gridmont
