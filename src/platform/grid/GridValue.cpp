/*
 * Gives grid values their order, equality, case-blind text search, display text, and the parsing
 * of typed text per column type. compareValues puts null before the numeric kinds (Number, Date
 * and Currency alike), and those before text. parseValue reads text for a column type using
 * parseNumber, which allows comma grouping, and parseDateText, which allows fixed-width year-first
 * dates and times. The resulting day serials count from 1899-12-30. displayText gives the text
 * each kind shows, which the filter's contains and begins with search.
 */
#include "platform/grid/GridValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace gridmont::grid {

namespace {

int kindRank(ValueKind k) {
    switch (k) {
    case ValueKind::Null: return 0;
    case ValueKind::Number:
    case ValueKind::Date:
    case ValueKind::Currency: return 1;
    case ValueKind::Text: return 2;
    }
    return 0;
}

// Only ASCII A–Z fold; every other byte is kept.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Reads exactly `width` digits at `pos`.
bool digits(std::string_view s, std::size_t pos, std::size_t width, int& out) {
    // The bounds are checked first; a sign counts as a non-digit.
    if (pos + width > s.size()) return false;
    out = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Moves January and February to the end of the previous year so the leap day falls last.
    // 1970-01-01 gives 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool parseDate(std::string_view s, double& serial) {
    int y, m, d;
    if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !digits(s, 0, 4, y) || !digits(s, 5, 2, m) ||
        !digits(s, 8, 2, d))
        return false;
    if (y == 1900 && m == 2 && d == 29) {  // Excel's phantom day
        serial = 60;
        return true;
    }
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Years before 1900 are refused; there is no upper limit.
    if (y < 1900 || m < 1 || m > 12 || d < 1) return false;
    if (d > kDays[m - 1] + (m == 2 && leapYear(y) ? 1 : 0)) return false;
    // Serial days count from 1899-12-30 (25,569 days before 1970-01-01); the
    // days before 1900-03-01 are one less because of the phantom day.
    long long days = daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) + 25569;
    // 1900-01-01 gives -25567+25569=2 and then 1. 1900-02-28 gives 60 and then 59. 1900-03-01
    // gives 61 and keeps it, leaving 60 for the phantom day.
    if (days < 61) --days;
    serial = static_cast<double>(days);
    return true;
}

bool parseTime(std::string_view s, double& fraction) {
    int h, mi, sec = 0;
    // Only "hh:mm" or "hh:mm:ss" with two-digit hours; "9:30" is refused.
    if (s.size() != 5 && s.size() != 8) return false;
    if (s[2] != ':' || !digits(s, 0, 2, h) || !digits(s, 3, 2, mi)) return false;
    if (s.size() == 8 && (s[5] != ':' || !digits(s, 6, 2, sec))) return false;
    if (h > 23 || mi > 59 || sec > 59) return false;
    // 12:00 gives 43200/86400 = 0.5.
    fraction = (h * 3600 + mi * 60 + sec) / 86400.0;
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal number; the integer part may group its digits by threes
// with commas ("1,234,567.5").
bool parseNumber(std::string_view s, double& out) {
    s = trimmed(s);
    if (s.empty()) return false;
    std::string plain;
    plain.reserve(s.size());
    std::size_t i = 0;
    if (s[0] == '+' || s[0] == '-') plain += s[i++];
    std::size_t lead = 0;
    while (i + lead < s.size() && isDigit(s[i + lead])) ++lead;
    // Grouping is tried only when a comma follows the leading digits. "1,234,567.5" becomes
    // "1234567.5", while "1,23" and "1,2345" are refused.
    if (i + lead < s.size() && s[i + lead] == ',') {
        if (lead == 0 || lead > 3) return false;
        plain.append(s.substr(i, lead));
        i += lead;
        while (i < s.size() && s[i] == ',') {
            if (i + 4 > s.size() || !isDigit(s[i + 1]) || !isDigit(s[i + 2]) || !isDigit(s[i + 3])) return false;
            if (i + 4 < s.size() && isDigit(s[i + 4])) return false;
            plain.append(s.substr(i + 1, 3));
            i += 4;
        }
    }
    plain.append(s.substr(i));
    const char* begin = plain.data();
    // std::from_chars does not take a '+', so it is skipped.
    if (*begin == '+') ++begin;
    const char* end = plain.data() + plain.size();
    const auto r = std::from_chars(begin, end, out);
    // std::from_chars also reads "inf" and "nan", which isfinite refuses. Out-of-range input sets
    // ec.
    return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

void groupThousands(std::string& digitsText) {
    const std::size_t dot = digitsText.find('.');
    std::size_t intEnd = dot == std::string::npos ? digitsText.size() : dot;
    std::string out;
    for (std::size_t i = 0; i < intEnd; ++i) {
        // Puts a comma wherever the number of integer digits left is a multiple of three:
        // "1234567.50" becomes "1,234,567.50". The text must have no sign.
        if (i > 0 && (intEnd - i) % 3 == 0) out += ',';
        out += digitsText[i];
    }
    out.append(digitsText, intEnd, std::string::npos);
    digitsText = std::move(out);
}

}  // namespace

bool operator==(const GridValue& a, const GridValue& b) {
    // Kinds must match exactly, so Number 5 and Currency 5 differ here even though compareValues
    // returns 0 for them.
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case ValueKind::Null: return true;
    case ValueKind::Text: return a.text == b.text;
    default: return a.number == b.number;
    }
}

int compareText(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = fold(a[i]), y = fold(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    // Only texts that are equal after folding and of equal length reach the raw comparison. That
    // breaks ties by bytes: "ABC" < "abc", since 'A' (65) < 'a' (97).
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int raw = a.compare(b);
    return raw < 0 ? -1 : raw > 0 ? 1 : 0;
}

int compareValues(const GridValue& a, const GridValue& b) {
    const int ra = kindRank(a.kind), rb = kindRank(b.kind);
    if (ra != rb) return ra < rb ? -1 : 1;
    // The numeric kinds compare by number alone, even across kinds.
    if (ra == 1) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    if (ra == 2) return compareText(a.text, b.text);
    return 0;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (fold(text[i]) != fold(prefix[i])) return false;
    return true;
}

bool containsNoCase(std::string_view text, std::string_view part) {
    // The empty part is found in every text, the empty one included.
    if (part.empty()) return true;
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i)
        if (startsWithNoCase(text.substr(i), part)) return true;
    return false;
}

bool parseDateText(std::string_view text, double& serial) {
    text = trimmed(text);
    double date = 0, time = 0;
    // The length decides the form: 10 is a date, 5 or 8 a time, and longer a date, one blank and a
    // time ("2007-12-31 13:30" is 16).
    if (text.size() == 10) return parseDate(text, serial);
    if (text.size() == 5 || text.size() == 8) {
        if (!parseTime(text, time)) return false;
        serial = time;
        return true;
    }
    if (text.size() < 16 || text[10] != ' ') return false;
    if (!parseDate(text.substr(0, 10), date) || !parseTime(text.substr(11), time)) return false;
    serial = date + time;
    return true;
}

std::string dateSerialText(double serial) {
    std::string out;
    if (tables::dateText(serial, false, out)) return out;
    return tables::numberText(serial);
}

std::string numberDisplay(double v) { return tables::numberText(v); }

std::string roundedNumberDisplay(double v) {
    if (!std::isfinite(v)) return tables::numberText(v);
    char buf[40];
    // %.15g gives at most 15 significant digits. Negative zero prints "-0" and is shown as "0",
    // and exponents are upper-cased ("1E+20").
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string s(buf);
    if (s == "-0") s = "0";
    for (auto& c : s)
        if (c == 'e') c = 'E';
    return s;
}

std::string currencyDisplay(double v) {
    if (!std::isfinite(v)) return tables::numberText(v);
    char buf[400];
    // Half a cent rounds away from zero, as spreadsheets show money.
    std::snprintf(buf, sizeof buf, "%.2f", std::round(std::fabs(v) * 100) / 100);
    std::string amount(buf);
    groupThousands(amount);
    // The minus sign appears only if a non-zero digit is shown, so -0.004 gives "$0.00".
    const bool negative = v < 0 && amount.find_first_not_of("0.,") != std::string::npos;
    return (negative ? "-$" : "$") + amount;
}

std::string displayText(const GridValue& v) {
    switch (v.kind) {
    case ValueKind::Null: return {};
    case ValueKind::Number: return numberDisplay(v.number);
    case ValueKind::Date: return dateSerialText(v.number);
    case ValueKind::Currency: return currencyDisplay(v.number);
    case ValueKind::Text: return std::string(v.text);
    }
    return {};
}

bool parseValue(ColumnType type, std::string_view text, OwnedValue& out) {
    out = OwnedValue();
    if (type == ColumnType::Text) {
        // Text keeps its blanks. An empty text leaves the default value set above.
        if (!text.empty()) {
            out.kind = ValueKind::Text;
            out.text = std::string(text);
        }
        return true;
    }
    text = trimmed(text);
    // Blank input in the other types also succeeds with the default value.
    if (text.empty()) return true;
    double v = 0;
    switch (type) {
    case ColumnType::Numeric:
        if (!parseNumber(text, v)) return false;
        out.kind = ValueKind::Number;
        break;
    case ColumnType::Currency: {
        std::string plain(text);
        const std::size_t dollar = plain.find('$');
        // A '$' is dropped only at index 0 or 1, so "$5" reads as 5 and "-$5" as -5, while "5$"
        // fails.
        if (dollar != std::string::npos && dollar <= 1) plain.erase(dollar, 1);
        if (!parseNumber(plain, v)) return false;
        out.kind = ValueKind::Currency;
        break;
    }
    case ColumnType::DateTime:
        if (!parseDateText(text, v)) return false;
        out.kind = ValueKind::Date;
        break;
    case ColumnType::Text: break;
    }
    out.number = v;
    return true;
}

}  // namespace gridmont::grid
