/*
 * Turns text typed into a cell into a value, and a number back into text an editor can start with.
 * parseTypedInput tries its readings in a fixed order: the text format, a leading apostrophe, a
 * formula, TRUE/FALSE, the error texts, a number, then a date or time, and falls back to the text
 * itself. A number passes through parseNumber, which takes off parentheses, sign, '$', '%' and
 * thousands groups and then hands the rest to textToNumber, the strict whole-text decimal test.
 * Dates and times pass through parseDate and parseTime, whose serials come from dateToSerial. Each
 * reading also gives the built-in format the cell should take. numberEditText writes dates and
 * times in forms that parseTypedInput reads back.
 */
#include "platform/book/numberformat/TypedInput.h"

#include "platform/book/numberformat/Calendar.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace gridmont {

std::optional<double> textToNumber(std::string_view text, char decimalSeparator) {
    // A trailing E is refused before any scanning, so "12E" is no number even though it has
    // digits.
    if (text.empty() || text.back() == 'E' || text.back() == 'e') return std::nullopt;
    // Blanks here are every byte up to ' ', control characters included, which is wider than
    // trim() below (space and tab only).
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    // s is rebuilt in the form std::from_chars reads: no sign, and '.' in place of the locale's
    // separator, so "1,5" read with ',' becomes "1.5".
    std::string s;
    s.reserve(e - b);
    std::size_t i = b;
    bool negative = false;
    // std::from_chars does not accept a leading '+', so the sign is kept apart here and applied to
    // the result at the end.
    if (i < e && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int digits = 0;
    bool dot = false;
    for (; i < e; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            s += c;
            ++digits;
        } else if (c == decimalSeparator && !dot) {
            s += '.';
            dot = true;
        } else {
            break;
        }
    }
    // A sign or a separator with no digits, such as "-" or ".", is not a number.
    if (digits == 0) return std::nullopt;
    if (i < e && (text[i] == 'e' || text[i] == 'E')) {
        s += 'e';
        ++i;
        if (i < e && (text[i] == '+' || text[i] == '-')) s += text[i++];
        int expDigits = 0;
        for (; i < e && text[i] >= '0' && text[i] <= '9'; ++i, ++expDigits) s += text[i];
        // An 'e' with no digits after it, as in "12e+", fails here.
        if (expDigits == 0) return std::nullopt;
    }
    // Anything left over, such as letters, an inner blank or a second separator, means the text as
    // a whole is no number.
    if (i != e) return std::nullopt;
    double v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    // Out-of-range input such as "1e400" sets an error code in std::from_chars and is refused
    // here.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    // This also refuses finite doubles between 1.7e308 and the largest double.
    if (std::fabs(v) > 1.7e308) return std::nullopt;
    return negative ? -v : v;
}

namespace {

// Takes off only spaces and tabs.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool equalsNoCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<int> parseInt(std::string_view s) {
    // Nine digits at most, so v cannot overflow an int (999,999,999 < 2^31). A sign is refused as
    // a non-digit.
    if (s.empty() || s.size() > 9) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::optional<int> monthByName(std::string_view s) {
    // The text must equal a whole name in kMonthNames or its first three letters (ASCII case
    // ignored), and the result is the 1-based index; a text under three letters never matches.
    if (s.size() < 3) return std::nullopt;
    for (int i = 0; i < 12; ++i)
        if (equalsNoCaseAscii(s, kMonthNames[i]) || equalsNoCaseAscii(s, kMonthNames[i].substr(0, 3))) return i + 1;
    return std::nullopt;
}

std::vector<std::string_view> splitOn(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Empty parts are kept: "1//2" gives "1", "" and "2", and a text with no separator gives one
    // part, so p.size() != 3 rejects both.
    for (std::size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

int fullYear(int y, std::size_t digits) {
    // Two-digit years 0–29 fall in the 2000s and 30–99 in the 1900s: "29" gives 2029 and "30"
    // gives 1930.
    if (digits <= 2) return y < 30 ? 2000 + y : 1900 + y;
    return y;
}

// d/m/yyyy, d-m-yyyy, d.m.yyyy, d-mmm-yyyy, d mmm yyyy, yyyy-mm-dd.
std::optional<double> parseDate(std::string_view s, bool date1904) {
    // The first separator that yields three parts which all parse wins. A space is tried last, for
    // "31 Dec 2007".
    for (char sep : {'/', '-', '.', ' '}) {
        auto p = splitOn(s, sep);
        if (p.size() != 3) continue;
        // The year-first order is read only with '-' and a four-character first part, as in
        // "2007-12-31". If it fails to parse, the other separators are still tried.
        if (sep == '-' && p[0].size() == 4) {  // ISO
            auto y = parseInt(p[0]), m = parseInt(p[1]), d = parseInt(p[2]);
            if (y && m && d) return dateToSerial({*y, *m, *d}, date1904);
            continue;
        }
        auto d = parseInt(p[0]);
        auto m = parseInt(p[1]);
        // A month given by name, as in "31-Dec-2007".
        if (!m) m = monthByName(p[1]);
        auto y = parseInt(p[2]);
        // The day has at most two characters and the year two or four, so "123/1/2007" and
        // "1/1/207" are refused.
        if (!d || !m || !y || (p[2].size() != 2 && p[2].size() != 4) || p[0].size() > 2) continue;
        return dateToSerial({fullYear(*y, p[2].size()), *m, *d}, date1904);
    }
    return std::nullopt;
}

// h:mm, h:mm:ss, optional AM/PM; the fraction of a day.
std::optional<std::pair<double, bool>> parseTime(std::string_view s, bool& ampm) {
    ampm = false;
    int shift = -1;
    std::string_view body = s;
    // Only all-upper or all-lower suffixes count ("Pm" does not). The size check keeps "PM" alone
    // from counting as a time.
    for (std::string_view suffix : {"AM", "PM", "am", "pm"}) {
        if (body.size() > suffix.size() && body.substr(body.size() - suffix.size()) == suffix) {
            shift = (suffix == "PM" || suffix == "pm") ? 12 : 0;
            body = trim(body.substr(0, body.size() - suffix.size()));
            ampm = true;
            break;
        }
    }
    auto p = splitOn(body, ':');
    if (p.size() < 2 || p.size() > 3) return std::nullopt;
    auto h = parseInt(p[0]), m = parseInt(p[1]);
    std::optional<int> sec = p.size() == 3 ? parseInt(p[2]) : std::optional<int>(0);
    // Minutes and seconds need exactly two digits, so "9:5" is refused. Hours may have any width
    // parseInt takes.
    if (!h || !m || !sec || p[1].size() != 2 || (p.size() == 3 && p[2].size() != 2)) return std::nullopt;
    if (*m > 59 || *sec > 59) return std::nullopt;
    int hour = *h;
    if (ampm) {
        if (hour < 1 || hour > 12) return std::nullopt;
        // 12 AM gives 0, 12 PM gives 0+12=12, and 1 PM gives 1+12=13.
        hour = hour % 12 + shift;
    } else if (hour > 23) {
        return std::nullopt;
    }
    // The second member says whether seconds were given. "13:30" gives 48600/86400 = 0.5625.
    return std::make_pair((hour * 3600 + *m * 60 + *sec) / 86400.0, p.size() == 3);
}

// A number with optional thousands grouping, currency sign, percent and
// parentheses for negatives; returns value and the format it suggests.
std::optional<std::pair<double, std::optional<std::uint16_t>>> parseNumber(std::string_view s, const Locale& l) {
    // The marks are taken off in this order: parentheses, sign, '$', '%'. So "($1,234.50)" reads
    // as -1234.5.
    bool negative = false, percent = false, currency = false, grouped = false;
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        negative = true;
        s = trim(s.substr(1, s.size() - 2));
    }
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        // A sign inside parentheses flips the sign again: in "(-5)" negative becomes true != true,
        // that is false, so the text reads as 5.
        negative = negative != (s.front() == '-');
        s = trim(s.substr(1));
    }
    if (!s.empty() && s.front() == '$') {
        currency = true;
        s = trim(s.substr(1));
    }
    if (!s.empty() && s.back() == '%') {
        percent = true;
        s = trim(s.substr(0, s.size() - 1));
    } else if (!s.empty() && s.front() == '%') {
        percent = true;
        s = trim(s.substr(1));
    }
    if (s.empty()) return std::nullopt;
    // Thousands grouping: groups of three digits before the decimal separator.
    const char group = l.groupSeparator();
    std::string plain;
    // The first group may hold 1–3 digits and every later one exactly 3. With ',' as the group
    // separator, "12,345.6" becomes "12345.6", and "1,23" or ",123" is refused.
    if (s.find(group) != std::string_view::npos) {
        const auto dec = s.find(l.decimalSeparator);
        std::string_view intPart = s.substr(0, dec);
        auto groups = splitOn(intPart, group);
        if (groups.front().empty() || groups.front().size() > 3) return std::nullopt;
        for (std::size_t i = 1; i < groups.size(); ++i)
            if (groups[i].size() != 3) return std::nullopt;
        for (auto g : groups) plain += g;
        if (dec != std::string_view::npos) plain += s.substr(dec);
        grouped = true;
    } else {
        plain.assign(s);
    }
    // A second sign left after '$' or '%' (as in "$-5" or "--5") is refused here, since
    // textToNumber would accept it.
    if (plain.find_first_of("+-") == 0) return std::nullopt;
    auto v = textToNumber(plain, l.decimalSeparator);
    if (!v) return std::nullopt;
    double value = negative ? -*v : *v;
    const bool decimals = plain.find(l.decimalSeparator) != std::string::npos;
    const bool exponent = plain.find_first_of("eE") != std::string::npos;
    std::optional<std::uint16_t> format;
    // The format chosen goes by priority: percent, then currency, then grouping, then exponent. A
    // plain "12.5" gets none and keeps the cell's format. "12%" gives 0.12 with format 9, and
    // "12.5%" gives 0.125 with 10.
    if (percent) {
        value /= 100;
        format = decimals ? 10 : 9;
    } else if (currency) {
        format = decimals ? 7 : 5;
    } else if (grouped) {
        format = decimals ? 4 : 3;
    } else if (exponent) {
        format = 11;
    }
    return std::make_pair(value, format);
}

// A time, a date, or a date and a time separated by a blank, with the
// built-in format it suggests.
std::optional<std::pair<double, std::uint16_t>> parseDateTime(std::string_view t, bool date1904) {
    // A time alone takes 18/19 with AM/PM (without/with seconds) or 20/21 without. A date takes 14
    // and a date with a time takes 22.
    bool ampm = false;
    if (auto tm = parseTime(t, ampm))
        return std::make_pair(tm->first,
                              static_cast<std::uint16_t>(ampm ? (tm->second ? 19 : 18) : (tm->second ? 21 : 20)));
    if (auto d = parseDate(t, date1904)) return std::make_pair(*d, std::uint16_t{14});
    // Every blank is tried as the split, because dates may hold blanks. For "31 Dec 2007 13:30",
    // the splits after "31" and "31 Dec" give no date, and the split after "31 Dec 2007" gives
    // date plus time.
    for (std::size_t cut = t.find(' '); cut != std::string_view::npos; cut = t.find(' ', cut + 1)) {
        auto d = parseDate(trim(t.substr(0, cut)), date1904);
        auto tm = d ? parseTime(trim(t.substr(cut + 1)), ampm) : std::nullopt;
        if (d && tm) return std::make_pair(*d + tm->first, std::uint16_t{22});
    }
    return std::nullopt;
}

}  // namespace

TypedInput parseTypedInput(std::string_view text, FormatKind cellFormat, const Locale& locale, bool date1904) {
    TypedInput in;
    if (text.empty()) return in;
    // Under the text format even "'x" and "=1" stay exactly as typed.
    if (cellFormat == FormatKind::Text) {
        in.value = Value{std::string(text)};
        return in;
    }
    if (text.front() == '\'') {
        in.value = Value{std::string(text.substr(1))};
        return in;
    }
    // "=" alone is no formula. It falls through and ends up as text. For a formula, value is left
    // default-constructed.
    if (text.front() == '=' && text.size() > 1) {
        in.formula = true;
        return in;
    }
    // Trimming happens only after the apostrophe and formula checks, so " =1" is not a formula.
    const std::string_view t = trim(text);
    if (equalsNoCaseAscii(t, kTrueText)) {
        in.value = Value{true};
        return in;
    }
    if (equalsNoCaseAscii(t, kFalseText)) {
        in.value = Value{false};
        return in;
    }
    if (auto e = errorFromText(t)) {
        in.value = Value{*e};
        return in;
    }
    // Matched exactly, with case.
    if (t == "#NAME?") {
        in.value = Value{ErrorValue::Name};
        return in;
    }
    if (t == "#N/A") {
        in.value = Value{ErrorValue::NA};
        return in;
    }
    // Numbers are tried before dates, so "1.5" is a number even where '.' could separate a date.
    if (auto n = parseNumber(t, locale)) {
        in.value = Value{n->first};
        in.format = n->second;
        return in;
    }
    // The length cap bounds the split loop in parseDateTime.
    if (t.size() <= kMaxDateTimeText) {
        if (auto dt = parseDateTime(t, date1904)) {
            in.value = Value{dt->first};
            in.format = dt->second;
            return in;
        }
    }
    // The fallback keeps the untrimmed text.
    in.value = Value{std::string(text)};
    return in;
}

std::string numberEditText(double value, FormatKind kind, const Locale& locale, bool date1904) {
    // Negative values and values past the last date serial are edited as plain numbers.
    const bool inCalendar = value >= 0 && value < kMaxDateSerial + 1;
    if ((kind == FormatKind::Date || kind == FormatKind::Time) && inCalendar) {
        // A time alone, or a time on the 1900 system's day 0, has no date to show.
        const bool timeOnly = kind == FormatKind::Time || (!date1904 && value < 1);
        const bool hasTime = value != std::floor(value);
        const char* code = timeOnly ? "hh:mm:ss" : hasTime ? "dd/mm/yyyy hh:mm:ss" : "dd/mm/yyyy";
        // A Time-kind value of a day or more, such as 1.5, falls through to numberText and is
        // edited as a plain number rather than as a time of day.
        if (!(timeOnly && value >= 1)) return formatWithCode(Value{value}, code, locale, date1904).text;
    }
    return numberText(value, locale.decimalSeparator);
}

}  // namespace gridmont
