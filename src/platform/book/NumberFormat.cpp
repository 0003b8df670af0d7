#include "platform/book/NumberFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace gridmont {

namespace {

// [MS-XLS] 2.4.126 the built-in number formats. 14 and 22 are shown with the
// day first, as typed dates are read; 23..36 are locale formats shown as
// General.
struct BuiltinFormat {
    std::uint16_t id;
    std::string_view code;     // the BIFF8 format string
    std::string_view display;  // what the book shows with (empty: code)
};
constexpr std::array<BuiltinFormat, 39> kFormats{{
    {0, "General", ""},
    {1, "0", ""},
    {2, "0.00", ""},
    {3, "#,##0", ""},
    {4, "#,##0.00", ""},
    {5, "\"$\"#,##0_);(\"$\"#,##0)", ""},
    {6, "\"$\"#,##0_);[Red](\"$\"#,##0)", ""},
    {7, "\"$\"#,##0.00_);(\"$\"#,##0.00)", ""},
    {8, "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)", ""},
    {9, "0%", ""},
    {10, "0.00%", ""},
    {11, "0.00E+00", ""},
    {12, "# ?/?", ""},
    {13, "# ?\?/??", ""},
    {14, "m/d/yy", "dd/mm/yyyy"},
    {15, "d-mmm-yy", ""},
    {16, "d-mmm", ""},
    {17, "mmm-yy", ""},
    {18, "h:mm AM/PM", ""},
    {19, "h:mm:ss AM/PM", ""},
    {20, "h:mm", ""},
    {21, "h:mm:ss", ""},
    {22, "m/d/yy h:mm", "dd/mm/yyyy hh:mm"},
    {37, "#,##0_);(#,##0)", ""},
    {38, "#,##0_);[Red](#,##0)", ""},
    {39, "#,##0.00_);(#,##0.00)", ""},
    {40, "#,##0.00_);[Red](#,##0.00)", ""},
    {41, "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)", ""},
    {42, "_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)", ""},
    {43, "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)", ""},
    {44, "_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)", ""},
    {45, "mm:ss", ""},
    {46, "[h]:mm:ss", ""},
    {47, "mm:ss.0", ""},
    {48, "##0.0E+0", ""},
    {49, "@", ""},
    {164, "dd/mm/yy", ""},
    {165, "dd\\.mmmm\\.yy", ""},
    {0xFFFF, "", ""},
}};

constexpr std::array<std::string_view, 12> kMonths{"January", "February", "March",     "April",   "May",      "June",
                                                   "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kDays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                "Thursday", "Friday", "Saturday"};

const BuiltinFormat* findFormat(std::uint16_t id) {
    for (const auto& f : kFormats)
        if (f.id == id) return &f;
    return nullptr;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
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
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

int daysInMonth(int y, int m) {
    static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return kDaysIn[m - 1];
}

const long long kEpoch1900 = daysFromCivil(1899, 12, 31);  // serial 0 ("0 January 1900")
const long long kEpoch1904 = daysFromCivil(1904, 1, 1);    // serial 0 in the 1904 system
constexpr double kMaxSerial = 2958465.0;                   // 31 December 9999

char thousandsSeparator(const Locale& l) { return l.decimalSeparator == ',' ? '.' : ','; }

std::string groupThousands(const std::string& digits, char sep) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[i];
        if (i + 1 < n && (n - i - 1) % 3 == 0) out += sep;
    }
    return out;
}

// Fixed-point text of a non-negative value with `decimals` digits, split.
// The value is first taken to 15 significant digits and then rounded half
// away from zero on those decimal digits, as spreadsheets show numbers
// (1.005 shows as 1.01 with two decimals, 2.5 as 3 with none).
void fixedParts(double v, int decimals, std::string& intPart, std::string& fracPart) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    std::string sci(buf, res.ptr);
    const auto epos = sci.find('e');
    int exp10 = std::stoi(sci.substr(epos + 1));
    std::string digits;
    for (std::size_t i = 0; i < epos; ++i)
        if (sci[i] != '.') digits += sci[i];
    // value = 0.d1d2d3... x 10^(exp10 + 1); point sits after `point` digits.
    int point = exp10 + 1;
    if (point < 0) {
        digits.insert(0, static_cast<std::size_t>(-point), '0');
        point = 0;
    }
    if (static_cast<int>(digits.size()) < point) digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
    const int keep = point + decimals;
    if (static_cast<int>(digits.size()) > keep) {
        const bool up = keep >= 0 && digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(std::max(keep, 0)));
        if (up) {
            int i = keep - 1;
            for (; i >= 0; --i) {
                if (digits[static_cast<std::size_t>(i)] == '9') {
                    digits[static_cast<std::size_t>(i)] = '0';
                } else {
                    ++digits[static_cast<std::size_t>(i)];
                    break;
                }
            }
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
    } else {
        digits.append(static_cast<std::size_t>(keep) - digits.size(), '0');
    }
    intPart = digits.substr(0, static_cast<std::size_t>(point));
    fracPart = digits.substr(static_cast<std::size_t>(point));
    const auto nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
}

// --- format code interpreter ---------------------------------------------------

struct Section {
    std::string code;
};

std::vector<std::string> splitSections(std::string_view code) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '\\' && i + 1 < code.size()) {
            out.back() += c;
            out.back() += code[++i];
            continue;
        }
        if (!quoted && c == ';') {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

enum class Tok { Literal, Digit, Dot, Comma, Percent, Exp, Slash, Date, Text };
struct Token {
    Tok kind;
    std::string text;  // literal text, digit char, date code, exponent sign
};

bool isDateLetter(char c) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 's';
}

std::vector<Token> tokenize(const std::string& code) {
    std::vector<Token> out;
    auto lit = [&](std::string t) {
        if (!out.empty() && out.back().kind == Tok::Literal)
            out.back().text += t;
        else
            out.push_back({Tok::Literal, std::move(t)});
    };
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '"') {
            const auto end = code.find('"', i + 1);
            lit(code.substr(i + 1, (end == std::string::npos ? code.size() : end) - i - 1));
            i = end == std::string::npos ? code.size() : end;
        } else if (c == '\\' && i + 1 < code.size()) {
            lit(std::string(1, code[++i]));
        } else if (c == '_' && i + 1 < code.size()) {
            ++i;
            lit(" ");
        } else if (c == '*' && i + 1 < code.size()) {
            ++i;  // fill character: no column width to fill here
        } else if (c == '[') {
            const auto end = code.find(']', i);
            std::string inner = code.substr(i + 1, (end == std::string::npos ? code.size() : end) - i - 1);
            std::string low;
            for (char ch : inner) low += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (low == "h" || low == "hh" || low == "m" || low == "mm" || low == "s" || low == "ss")
                out.push_back({Tok::Date, "[" + low + "]"});
            i = end == std::string::npos ? code.size() : end;
        } else if (c == '0' || c == '#' || c == '?') {
            out.push_back({Tok::Digit, std::string(1, c)});
        } else if (c == '.') {
            out.push_back({Tok::Dot, "."});
        } else if (c == ',') {
            out.push_back({Tok::Comma, ","});
        } else if (c == '%') {
            out.push_back({Tok::Percent, "%"});
        } else if (c == '/') {
            out.push_back({Tok::Slash, "/"});
        } else if ((lc == 'e') && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
            out.push_back({Tok::Exp, std::string(1, code[i + 1])});
            ++i;
        } else if (c == '@') {
            out.push_back({Tok::Text, "@"});
        } else if (lc == 'a' && (code.compare(i, 5, "AM/PM") == 0 || code.compare(i, 5, "am/pm") == 0)) {
            out.push_back({Tok::Date, "ampm"});
            i += 4;
        } else if (lc == 'a' && (code.compare(i, 3, "A/P") == 0 || code.compare(i, 3, "a/p") == 0)) {
            out.push_back({Tok::Date, "ap"});
            i += 2;
        } else if (isDateLetter(c)) {
            std::size_t j = i;
            while (j < code.size() && std::tolower(static_cast<unsigned char>(code[j])) == lc) ++j;
            out.push_back({Tok::Date, std::string(j - i, lc)});
            i = j - 1;
        } else {
            lit(std::string(1, c));
        }
    }
    return out;
}

bool hasDateTokens(const std::vector<Token>& toks) {
    return std::any_of(toks.begin(), toks.end(), [](const Token& t) { return t.kind == Tok::Date; });
}

std::string formatDate(double v, std::vector<Token> toks, bool date1904) {
    // Minutes: an "m" right after an hour or right before a second is minutes.
    for (std::size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].kind != Tok::Date || toks[i].text[0] != 'm' || toks[i].text.size() > 2) continue;
        auto prevDate = [&]() -> const Token* {
            for (std::size_t j = i; j-- > 0;)
                if (toks[j].kind == Tok::Date) return &toks[j];
            return nullptr;
        }();
        auto nextDate = [&]() -> const Token* {
            for (std::size_t j = i + 1; j < toks.size(); ++j)
                if (toks[j].kind == Tok::Date) return &toks[j];
            return nullptr;
        }();
        if ((prevDate && (prevDate->text[0] == 'h' || prevDate->text.rfind("[h", 0) == 0)) ||
            (nextDate && (nextDate->text[0] == 's' || nextDate->text.rfind("[s", 0) == 0)))
            toks[i].text = toks[i].text == "m" ? "n" : "nn";
    }
    bool tenths = false, ampm = false;
    for (std::size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].kind == Tok::Date && (toks[i].text == "ampm" || toks[i].text == "ap")) ampm = true;
        if (toks[i].kind == Tok::Dot && i + 1 < toks.size() && toks[i + 1].kind == Tok::Digit) tenths = true;
    }
    const double unit = tenths ? 864000.0 : 86400.0;
    const double total = std::floor(v * unit + 0.5);
    const long long day = static_cast<long long>(std::floor(total / unit));
    long long rest = static_cast<long long>(total - static_cast<double>(day) * unit);
    const int tenth = tenths ? static_cast<int>(rest % 10) : 0;
    if (tenths) rest /= 10;
    const int hour = static_cast<int>(rest / 3600), minute = static_cast<int>(rest / 60 % 60),
              second = static_cast<int>(rest % 60);
    const auto date = serialToDate(static_cast<double>(day), date1904);
    if (!date) return {};
    const long long weekdayBase = date1904 ? daysFromCivil(1904, 1, 1) : daysFromCivil(1899, 12, 31);
    // Weekday of the calendar date (the phantom 29 February 1900 falls on a Wednesday).
    long long days = date1904 ? weekdayBase + day : (day < 61 ? weekdayBase + day : daysFromCivil(1899, 12, 30) + day);
    if (!date1904 && day == 60) days = daysFromCivil(1900, 2, 28) + 1;
    const int weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday

    auto two = [](long long n) {
        std::string s = std::to_string(n);
        return s.size() < 2 ? "0" + s : s;
    };
    std::string out;
    for (std::size_t i = 0; i < toks.size(); ++i) {
        const Token& t = toks[i];
        switch (t.kind) {
        case Tok::Literal: out += t.text; break;
        case Tok::Dot:
            if (tenths && i + 1 < toks.size() && toks[i + 1].kind == Tok::Digit) {
                out += '.';
                out += static_cast<char>('0' + tenth);
                while (i + 1 < toks.size() && toks[i + 1].kind == Tok::Digit) ++i;
            } else {
                out += '.';
            }
            break;
        case Tok::Date: {
            const std::string& c = t.text;
            const int h12 = hour % 12 == 0 ? 12 : hour % 12;
            if (c == "d") out += std::to_string(date->day);
            else if (c == "dd") out += two(date->day);
            else if (c == "ddd") out += kDays[weekday].substr(0, 3);
            else if (c[0] == 'd') out += kDays[weekday];
            else if (c == "m") out += std::to_string(date->month);
            else if (c == "mm") out += two(date->month);
            else if (c == "mmm") out += kMonths[date->month - 1].substr(0, 3);
            else if (c == "mmmmm") out += kMonths[date->month - 1].substr(0, 1);
            else if (c[0] == 'm') out += kMonths[date->month - 1];
            else if (c == "yy" || c == "y") out += two(date->year % 100);
            else if (c[0] == 'y') out += std::to_string(date->year);
            else if (c == "h") out += std::to_string(ampm ? h12 : hour);
            else if (c[0] == 'h') out += two(ampm ? h12 : hour);
            else if (c == "n") out += std::to_string(minute);
            else if (c == "nn") out += two(minute);
            else if (c == "s") out += std::to_string(second);
            else if (c[0] == 's') out += two(second);
            else if (c == "[h]" || c == "[hh]") out += std::to_string(day * 24 + hour);
            else if (c == "[m]" || c == "[mm]") out += std::to_string((day * 24 + hour) * 60 + minute);
            else if (c == "[s]" || c == "[ss]") out += std::to_string(((day * 24 + hour) * 60 + minute) * 60 + second);
            else if (c == "ampm") out += hour < 12 ? "AM" : "PM";
            else if (c == "ap") out += hour < 12 ? "A" : "P";
            break;
        }
        default: out += t.text; break;
        }
    }
    return out;
}

std::string formatFraction(double v, const std::vector<Token>& toks) {
    // "# ?/?" and "# ??/??": whole part, then the nearest fraction whose
    // denominator has at most as many digits as the format's denominator.
    int denDigits = 0;
    bool afterSlash = false;
    for (const Token& t : toks) {
        if (t.kind == Tok::Slash) afterSlash = true;
        else if (afterSlash && t.kind == Tok::Digit) ++denDigits;
    }
    const int maxDen = denDigits >= 2 ? 99 : 9;
    double whole = std::floor(v);
    const double frac = v - whole;
    int bestNum = 0, bestDen = 1;
    double bestErr = frac;
    for (int den = 1; den <= maxDen; ++den) {
        const int num = static_cast<int>(std::lround(frac * den));
        const double err = std::fabs(frac - static_cast<double>(num) / den);
        if (err < bestErr - 1e-12) {
            bestErr = err;
            bestNum = num;
            bestDen = den;
        }
    }
    if (bestNum == bestDen) {
        whole += 1;
        bestNum = 0;
    }
    std::string out = whole != 0 || bestNum == 0 ? std::to_string(static_cast<long long>(whole)) : std::string();
    if (bestNum != 0) {
        if (!out.empty()) out += ' ';
        out += std::to_string(bestNum) + "/" + std::to_string(bestDen);
    }
    return out;
}

std::string formatNumberSection(double v, const std::vector<Token>& toks, const Locale& locale) {
    if (std::any_of(toks.begin(), toks.end(), [](const Token& t) { return t.kind == Tok::Slash; }))
        return formatFraction(v, toks);
    int intZeros = 0, intPlaces = 0, fracZeros = 0, fracPlaces = 0, expDigits = 0, percents = 0;
    bool seenDot = false, seenExp = false, grouping = false;
    std::string expSign;
    std::size_t first = toks.size(), last = 0;
    for (std::size_t i = 0; i < toks.size(); ++i) {
        const Token& t = toks[i];
        switch (t.kind) {
        case Tok::Digit:
            first = std::min(first, i);
            last = i;
            if (seenExp) ++expDigits;
            else if (seenDot) {
                ++fracPlaces;
                if (t.text == "0") ++fracZeros;
            } else {
                ++intPlaces;
                if (t.text == "0") ++intZeros;
            }
            break;
        case Tok::Dot:
            if (!seenExp) seenDot = true;
            first = std::min(first, i);
            last = std::max(last, i);
            break;
        case Tok::Comma:
            if (first < toks.size() && !seenDot) grouping = true;
            break;
        case Tok::Percent: ++percents; break;
        case Tok::Exp:
            seenExp = true;
            expSign = t.text;
            last = std::max(last, i);
            break;
        default: break;
        }
    }
    for (int i = 0; i < percents; ++i) v *= 100;

    std::string number;
    if (first < toks.size()) {
        int exponent = 0;
        if (seenExp && v != 0) {
            exponent = static_cast<int>(std::floor(std::log10(v)));
            // "##0.0E+0": engineering notation, exponent a multiple of the
            // integer places.
            const int step = intPlaces > 1 && intZeros < intPlaces ? intPlaces : 1;
            exponent = static_cast<int>(std::floor(static_cast<double>(exponent) / step)) * step;
            if (step == 1 && intZeros > 1) exponent -= intZeros - 1;
            v /= std::pow(10.0, exponent);
            // Rounding may carry the mantissa to the next power.
            std::string ip, fp;
            fixedParts(v, fracPlaces, ip, fp);
            if (step == 1 && ip.size() > static_cast<std::size_t>(std::max(intZeros, 1))) {
                v /= 10;
                ++exponent;
            }
        }
        std::string ip, fp;
        fixedParts(v, fracPlaces, ip, fp);
        while (static_cast<int>(fp.size()) > fracZeros && !fp.empty() && fp.back() == '0') fp.pop_back();
        if (ip == "0" && intZeros == 0) ip.clear();
        while (static_cast<int>(ip.size()) < intZeros) ip.insert(ip.begin(), '0');
        if (grouping) ip = groupThousands(ip, thousandsSeparator(locale));
        number = ip;
        if (fracPlaces > 0 && (!fp.empty() || fracZeros > 0)) number += locale.decimalSeparator + fp;
        if (seenExp) {
            std::string e = std::to_string(std::abs(exponent));
            while (static_cast<int>(e.size()) < expDigits) e.insert(e.begin(), '0');
            number += 'E';
            if (exponent < 0) number += '-';
            else if (expSign == "+") number += '+';
            number += e;
        }
    }
    std::string out;
    for (std::size_t i = 0; i < toks.size(); ++i) {
        const Token& t = toks[i];
        if (i == first) out += number;
        if (first < toks.size() && i >= first && i <= last) continue;
        if (t.kind == Tok::Literal || t.kind == Tok::Percent) out += t.text;
        else if (t.kind == Tok::Comma && first == toks.size()) out += t.text;
    }
    return out;
}

}  // namespace

std::string_view builtinFormatString(std::uint16_t format) {
    const BuiltinFormat* f = findFormat(format);
    return f ? f->code : std::string_view();
}

bool isDateFormat(std::uint16_t f) {
    return (f >= 14 && f <= 22) || (f >= 45 && f <= 47) || f == kFormatShortDate || f == kFormatLongDate;
}

std::optional<double> dateToSerial(const CivilDate& d, bool date1904) {
    if (d.month < 1 || d.month > 12 || d.day < 1) return std::nullopt;
    if (!date1904 && d.year == 1900 && d.month == 2 && d.day == 29) return 60.0;
    if (d.day > daysInMonth(d.year, d.month)) return std::nullopt;
    const long long days = daysFromCivil(d.year, d.month, d.day);
    double serial;
    if (date1904) {
        serial = static_cast<double>(days - kEpoch1904);
    } else {
        serial = static_cast<double>(days - kEpoch1900);
        if (serial >= 60) serial += 1;  // past the phantom 29 February 1900
    }
    if (serial < (date1904 ? 0 : 1) || serial > kMaxSerial) return std::nullopt;
    return serial;
}

std::optional<CivilDate> serialToDate(double serial, bool date1904) {
    if (!(serial >= 0) || serial > kMaxSerial) return std::nullopt;
    const long long n = static_cast<long long>(std::floor(serial));
    if (date1904) return civilFromDays(kEpoch1904 + n);
    if (n == 0) return CivilDate{1900, 1, 0};
    if (n == 60) return CivilDate{1900, 2, 29};
    return civilFromDays(kEpoch1900 + (n > 60 ? n - 1 : n));
}

std::optional<double> textToNumber(std::string_view text, char decimalSeparator) {
    if (text.empty() || text.back() == 'E' || text.back() == 'e') return std::nullopt;
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    std::string s;
    s.reserve(e - b);
    std::size_t i = b;
    bool negative = false;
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
    if (digits == 0) return std::nullopt;
    if (i < e && (text[i] == 'e' || text[i] == 'E')) {
        s += 'e';
        ++i;
        if (i < e && (text[i] == '+' || text[i] == '-')) s += text[i++];
        int expDigits = 0;
        for (; i < e && text[i] >= '0' && text[i] <= '9'; ++i, ++expDigits) s += text[i];
        if (expDigits == 0) return std::nullopt;
    }
    if (i != e) return std::nullopt;
    double v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    if (std::fabs(v) > 1.7e308) return std::nullopt;
    return negative ? -v : v;
}

std::string formatValue(const Value& value, std::uint16_t format, const Locale& locale, bool date1904) {
    switch (value.kind()) {
    case Value::Kind::Empty: return {};
    case Value::Kind::Text: return value.text();
    case Value::Kind::Bool: return std::string(value.boolean() ? kTrueText : kFalseText);
    case Value::Kind::Error: return std::string(errorText(value.error()));
    case Value::Kind::Number: break;
    }
    const double v = value.number();
    const BuiltinFormat* f = findFormat(format);
    if (!f || format == kFormatGeneral || format == kFormatText || (format >= 23 && format <= 36) || !std::isfinite(v))
        return numberText(v, locale.decimalSeparator);
    const std::vector<std::string> sections = splitSections(f->display.empty() ? f->code : f->display);
    std::size_t pick = 0;
    bool sign = false;
    if (v < 0) {
        if (sections.size() > 1) pick = 1;
        else sign = true;
    } else if (v == 0 && sections.size() > 2) {
        pick = 2;
    }
    const std::vector<Token> toks = tokenize(sections[pick]);
    if (hasDateTokens(toks)) {
        std::string s = formatDate(v, toks, date1904);
        // A serial outside the calendar shows as a plain number.
        return s.empty() ? numberText(v, locale.decimalSeparator) : s;
    }
    std::string s = formatNumberSection(std::fabs(v), toks, locale);
    if (sign && v < 0) {
        // No minus for a value that rounds to zero.
        if (s.find_first_of("123456789") != std::string::npos) s.insert(s.begin(), '-');
    }
    return s;
}

// --- typed input -----------------------------------------------------------------

namespace {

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
    if (s.empty() || s.size() > 9) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::optional<int> monthByName(std::string_view s) {
    if (s.size() < 3) return std::nullopt;
    for (int i = 0; i < 12; ++i)
        if (equalsNoCaseAscii(s, kMonths[i]) || equalsNoCaseAscii(s, kMonths[i].substr(0, 3))) return i + 1;
    return std::nullopt;
}

std::vector<std::string_view> splitOn(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

int fullYear(int y, std::size_t digits) {
    if (digits <= 2) return y < 30 ? 2000 + y : 1900 + y;
    return y;
}

// d/m/yyyy, d-m-yyyy, d.m.yyyy, d-mmm-yyyy, d mmm yyyy, yyyy-mm-dd.
std::optional<double> parseDate(std::string_view s, bool date1904) {
    for (char sep : {'/', '-', '.', ' '}) {
        auto p = splitOn(s, sep);
        if (p.size() != 3) continue;
        if (sep == '-' && p[0].size() == 4) {  // ISO
            auto y = parseInt(p[0]), m = parseInt(p[1]), d = parseInt(p[2]);
            if (y && m && d) return dateToSerial({*y, *m, *d}, date1904);
            continue;
        }
        auto d = parseInt(p[0]);
        auto m = parseInt(p[1]);
        if (!m) m = monthByName(p[1]);
        auto y = parseInt(p[2]);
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
    if (!h || !m || !sec || p[1].size() != 2 || (p.size() == 3 && p[2].size() != 2)) return std::nullopt;
    if (*m > 59 || *sec > 59) return std::nullopt;
    int hour = *h;
    if (ampm) {
        if (hour < 1 || hour > 12) return std::nullopt;
        hour = hour % 12 + shift;
    } else if (hour > 23) {
        return std::nullopt;
    }
    return std::make_pair((hour * 3600 + *m * 60 + *sec) / 86400.0, p.size() == 3);
}

// A number with optional thousands grouping, currency sign, percent and
// parentheses for negatives; returns value and the format it suggests.
std::optional<std::pair<double, std::optional<std::uint16_t>>> parseNumber(std::string_view s, const Locale& l) {
    bool negative = false, percent = false, currency = false, grouped = false;
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        negative = true;
        s = trim(s.substr(1, s.size() - 2));
    }
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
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
    const char group = thousandsSeparator(l);
    std::string plain;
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
    if (plain.find_first_of("+-") == 0) return std::nullopt;
    auto v = textToNumber(plain, l.decimalSeparator);
    if (!v) return std::nullopt;
    double value = negative ? -*v : *v;
    const bool decimals = plain.find(l.decimalSeparator) != std::string::npos;
    const bool exponent = plain.find_first_of("eE") != std::string::npos;
    std::optional<std::uint16_t> format;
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

}  // namespace

TypedInput parseTypedInput(std::string_view text, std::uint16_t cellFormat, const Locale& locale, bool date1904) {
    TypedInput in;
    if (text.empty()) return in;
    if (cellFormat == kFormatText) {
        in.value = Value{std::string(text)};
        return in;
    }
    if (text.front() == '\'') {
        in.value = Value{std::string(text.substr(1))};
        return in;
    }
    if (text.front() == '=' && text.size() > 1) {
        in.formula = true;
        return in;
    }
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
    if (t == "#NAME?") {
        in.value = Value{ErrorValue::Name};
        return in;
    }
    if (t == "#N/A") {
        in.value = Value{ErrorValue::NA};
        return in;
    }
    if (auto n = parseNumber(t, locale)) {
        in.value = Value{n->first};
        in.format = n->second;
        return in;
    }
    bool ampm = false;
    if (auto tm = parseTime(t, ampm)) {
        in.value = Value{tm->first};
        in.format = ampm ? (tm->second ? 19 : 18) : (tm->second ? 21 : 20);
        return in;
    }
    if (auto d = parseDate(t, date1904)) {
        in.value = Value{*d};
        in.format = 14;
        return in;
    }
    // Date and time separated by a blank.
    if (auto sp = t.find(' '); sp != std::string_view::npos) {
        for (std::size_t cut = t.find(' '); cut != std::string_view::npos; cut = t.find(' ', cut + 1)) {
            auto d = parseDate(trim(t.substr(0, cut)), date1904);
            auto tm = parseTime(trim(t.substr(cut + 1)), ampm);
            if (d && tm) {
                in.value = Value{*d + tm->first};
                in.format = 22;
                return in;
            }
        }
    }
    in.value = Value{std::string(text)};
    return in;
}

}  // namespace gridmont
