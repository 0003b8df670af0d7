// Rendering a value under a compiled format code: picking the section,
// then numbers (digits, grouping, scaling, percent, exponent), fractions,
// dates and times, and texts.
#include "platform/book/numberformat/FormatCode.h"

#include "platform/book/numberformat/Calendar.h"
#include "platform/book/numberformat/FormatSections.h"
#include "platform/book/numberformat/NumberDigits.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace gridmont {

using numfmt::Section;
using numfmt::Tok;
using numfmt::Token;

struct FormatCode::Compiled : numfmt::Compiled {};

namespace {

// The text being written and its fill position.
struct Writer {
    FormattedText& out;
    void add(std::string_view s) { out.text += s; }
    void add(char c) { out.text += c; }
    void fill(const std::string& c) {
        if (out.fillAt != std::string::npos) return;  // only the first fill counts
        out.fillAt = out.text.size();
        out.fillChar = c;
    }
    // Literal, "_x" and "*x" tokens; false for any other kind.
    bool common(const Token& t) {
        switch (t.kind) {
        case Tok::Literal: add(t.text); return true;
        case Tok::Skip: add(' '); return true;
        case Tok::Fill: fill(t.text); return true;
        default: return false;
        }
    }
};

// The separators numbers show under a code that names its own locale
// ("[$-C0A]#,##0.00" shows 1.234,57 wherever it is opened, as its author saw
// it, and as LibreOffice shows it). Windows locale ids: a few countries
// differ from their language's usual form; other languages group with ','
// and mark decimals with '.'. The system's own formats (0xF400 time, 0xF800
// long date) and unknown ids keep the user's separators.
Locale separatorsOf(std::uint16_t lcid, const Locale& user) {
    if (lcid == 0 || lcid >= 0xF000) return user;
    // Countries whose separators differ from their language's: Spanish of
    // Mexico, Central America, the Caribbean and the US; German, Italian
    // and French of Switzerland and Liechtenstein.
    static constexpr std::uint16_t kDotCountries[] = {0x080A, 0x100A, 0x180A, 0x1C0A, 0x440A,
                                                      0x480A, 0x4C0A, 0x500A, 0x540A};
    static constexpr std::uint16_t kSwissCountries[] = {0x0807, 0x1407, 0x0810, 0x100C};
    // Languages (low 10 bits) with a decimal comma: grouping with '.' (ca da
    // de el es is it nl pt ro hr tr id sl eu gl) or with a space (bg cs fi fr
    // hu nb pl ru sk sv uk et lv lt).
    static constexpr std::uint16_t kCommaDot[] = {0x03, 0x06, 0x07, 0x08, 0x0A, 0x0F, 0x10, 0x13,
                                                  0x16, 0x18, 0x1A, 0x1F, 0x21, 0x24, 0x2D, 0x56};
    static constexpr std::uint16_t kCommaSpace[] = {0x02, 0x05, 0x0B, 0x0C, 0x0E, 0x14, 0x15,
                                                    0x19, 0x1B, 0x1D, 0x22, 0x25, 0x26, 0x27};
    const auto in = [](const auto& ids, std::uint16_t id) { return std::ranges::find(ids, id) != std::end(ids); };
    Locale l = user;
    l.decimalSeparator = '.';
    l.thousandsSeparator = ',';
    const std::uint16_t language = lcid & 0x3FF;
    if (in(kSwissCountries, lcid)) {
        l.thousandsSeparator = '\'';
    } else if (in(kDotCountries, lcid)) {
        return l;
    } else if (in(kCommaDot, language)) {
        l.decimalSeparator = ',';
        l.thousandsSeparator = '.';
    } else if (in(kCommaSpace, language)) {
        l.decimalSeparator = ',';
        l.thousandsSeparator = ' ';
    }
    return l;
}

void overflow(FormattedText& out) {
    out.text = "########";
    out.fillAt = std::string::npos;
    out.fillChar.clear();
    out.overflow = true;
}

// --- numbers -------------------------------------------------------------------

// Integer digits spread over placeholders: digits fill them from the right,
// the first placeholder takes any digits beyond them; '0' pads with zeros,
// '?' with blanks, '#' with nothing. Grouping puts a separator after every
// digit whose place (counted from the right) is a positive multiple of 3;
// a space separator is a no-break space, as the locales that group with
// spaces write it.
class IntegerDigits {
public:
    IntegerDigits(std::string digits, int placeholders, bool grouping, char separator)
        : digits_(std::move(digits)), n_(placeholders), grouping_(grouping), separator_(separator) {}

    // The next placeholder (left to right).
    void placeholder(Writer& w, char kind) {
        const int len = static_cast<int>(digits_.size());
        if (next_ == 0)
            for (int j = 0; j < len - n_; ++j) digit(w, digits_[static_cast<std::size_t>(j)], len - 1 - j);
        const int place = n_ - 1 - next_++;
        if (place < len) digit(w, digits_[static_cast<std::size_t>(len - 1 - place)], place);
        else if (kind == '0') digit(w, '0', place);
        else if (kind == '?') w.add(' ');
    }
    // All digits at once, where a code has no integer placeholders (".00").
    void all(Writer& w) {
        const int len = static_cast<int>(digits_.size());
        for (int j = 0; j < len; ++j) digit(w, digits_[static_cast<std::size_t>(j)], len - 1 - j);
    }

private:
    void digit(Writer& w, char c, int place) {
        w.add(c);
        if (!grouping_ || place <= 0 || place % 3 != 0) return;
        if (separator_ == ' ') w.add("\u00A0");
        else w.add(separator_);
    }
    std::string digits_;
    int n_;
    bool grouping_;
    char separator_;
    int next_ = 0;
};

// "0.00E+00", "##0.0E+0", "00.0E+0": the exponent is a multiple of the
// number of integer placeholders (engineering notation with three), and
// the mantissa keeps fewer digits than places where the multiple asks it.
int exponentFor(const Section& s, double& a) {
    if (a == 0) return 0;
    const int step = std::max(s.intDigits, 1);
    int exp10 = numfmt::significantDigits(a).point - 1;
    exp10 = static_cast<int>(std::floor(static_cast<double>(exp10) / step)) * step;
    double m = static_cast<double>(static_cast<long double>(a) / std::pow(10.0L, exp10));
    std::string ip, fp;
    numfmt::fixedParts(m, s.fracDigits, ip, fp);
    if (static_cast<int>(ip.size()) > step) {  // rounding carried to one more digit
        exp10 += step;
        m = static_cast<double>(static_cast<long double>(a) / std::pow(10.0L, exp10));
    }
    a = m;
    return exp10;
}

void renderGeneral(const Section& s, double a, const FormatOptions& o, const Locale& l, Writer& w) {
    for (const Token& t : s.tokens) {
        if (w.common(t)) continue;
        if (t.kind == Tok::General) {
            auto text = generalNumberText(a, o.generalWidth, l.decimalSeparator);
            if (!text) return overflow(w.out);
            w.add(*text);
            w.out.general = true;
        } else if (t.kind == Tok::Percent) {
            w.add('%');
        }
    }
}

// The digits of a fraction's numerator or denominator in their placeholders:
// right-aligned (numerator) or left-aligned (denominator).
void fractionPart(Writer& w, const std::string& digits, const std::vector<char>& places, bool rightAligned) {
    const int pad = static_cast<int>(places.size()) - static_cast<int>(digits.size());
    auto padding = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const char k = places[static_cast<std::size_t>(i)];
            if (k == '?') w.add(' ');
            else if (k == '0') w.add('0');
        }
    };
    if (rightAligned) padding(0, pad);
    w.add(digits);
    if (!rightAligned) padding(static_cast<int>(digits.size()), static_cast<int>(places.size()));
}

// The nearest fraction num/den with den <= maxDen (ties: the smaller den).
std::pair<long long, long long> nearestFraction(double frac, long long maxDen) {
    long long bestNum = 0, bestDen = 1;
    double bestErr = frac;
    for (long long den = 1; den <= maxDen; ++den) {
        const long long num = std::llround(frac * static_cast<double>(den));
        const double err = std::fabs(frac - static_cast<double>(num) / static_cast<double>(den));
        if (err < bestErr - 1e-12) {
            bestErr = err;
            bestNum = num;
            bestDen = den;
        }
    }
    return {bestNum, bestDen};
}

// "# ?/?", "# ??/??", "?/8", "0 ?/100": a whole part (when the code has
// integer digits before the numerator) and the nearest fraction.
void renderFraction(const Section& s, double a, const Locale& l, Writer& w) {
    const std::vector<Token>& t = s.tokens;
    const auto slash = static_cast<std::size_t>(
        std::find_if(t.begin(), t.end(), [](const Token& k) { return k.kind == Tok::Slash; }) - t.begin());
    std::size_t numStart = slash;
    while (numStart > 0 && t[numStart - 1].kind == Tok::Digit) --numStart;
    std::vector<char> numPlaces, denPlaces;
    for (std::size_t i = numStart; i < slash; ++i) numPlaces.push_back(t[i].ch);
    std::size_t denEnd = slash + 1;
    long long fixedDen = 0;
    if (denEnd < t.size() && t[denEnd].kind == Tok::Literal) {
        const std::string& lit = t[denEnd].text;
        std::size_t n = 0;
        while (n < lit.size() && n < 9 && lit[n] >= '0' && lit[n] <= '9') fixedDen = fixedDen * 10 + (lit[n++] - '0');
    }
    while (denEnd < t.size() && t[denEnd].kind == Tok::Digit) denPlaces.push_back(t[denEnd++].ch);
    int wholeDigits = 0;
    for (std::size_t i = 0; i < numStart; ++i) wholeDigits += t[i].kind == Tok::Digit;
    const bool mixed = wholeDigits > 0;

    double whole = mixed ? std::floor(a) : 0;
    const double frac = a - whole;
    long long num, den;
    if (fixedDen > 0) {
        den = fixedDen;
        num = std::llround(frac * static_cast<double>(den));
    } else {
        long long maxDen = 1;
        for (std::size_t i = 0; i < std::min<std::size_t>(denPlaces.size(), 4); ++i) maxDen *= 10;
        std::tie(num, den) = nearestFraction(frac, std::max<long long>(maxDen - 1, 1));
    }
    if (mixed && num == den) {
        whole += 1;
        num = 0;
    }
    std::string ip, fp;
    numfmt::fixedParts(whole, 0, ip, fp);
    // A whole number shows no fraction unless the numerator asks for a
    // zero ("0 0/0" shows "3 0/1"); a pure fraction no zero before it.
    const bool noFraction = mixed && num == 0 && std::find(numPlaces.begin(), numPlaces.end(), '0') == numPlaces.end();
    if (ip == "0" && num != 0) ip.clear();
    IntegerDigits wholePart(ip, wholeDigits, s.grouping, l.groupSeparator());
    bool wholeWritten = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const Token& k = t[i];
        if (i < numStart) {
            if (k.kind == Tok::Digit) {
                wholePart.placeholder(w, k.ch);
                wholeWritten = true;
            } else if (!(noFraction && wholeWritten)) {
                w.common(k);  // literals after the whole part belong to the fraction
            } else if (k.kind == Tok::Literal) {
                for (std::size_t c = 0; c < k.text.size(); ++c) w.add(' ');
            }
        } else if (i == numStart) {
            if (noFraction) {
                for (std::size_t c = 0; c < numPlaces.size() + 1 + denPlaces.size(); ++c) w.add(' ');
            } else {
                fractionPart(w, std::to_string(num), numPlaces, true);
                w.add('/');
                if (fixedDen > 0) w.add(std::to_string(den));
                else fractionPart(w, std::to_string(den), denPlaces, false);
            }
        } else if (i < denEnd) {
            // the numerator, bar and denominator were written above
        } else if (k.kind == Tok::Literal && fixedDen > 0 && i == slash + 1) {
            const std::size_t digits = std::to_string(fixedDen).size();
            w.add(std::string_view(k.text).substr(std::min(digits, k.text.size())));
        } else if (!w.common(k) && k.kind == Tok::Percent) {
            w.add('%');
        }
    }
}

void renderNumber(const Section& s, double a, const Locale& l, const FormatOptions& o, bool negative, Writer& w) {
    if (s.general && !s.hasDigits()) {
        if (negative) w.add('-');
        return renderGeneral(s, a, o, l, w);
    }
    for (int i = 0; i < s.percents; ++i) a *= 100;
    for (int i = 0; i < s.scales; ++i) a /= 1000;
    if (s.fraction) {
        // The sign goes in front unless the fraction shows zero.
        const std::size_t at = w.out.text.size();
        renderFraction(s, a, l, w);
        if (negative && w.out.text.find_first_of("123456789", at) != std::string::npos) {
            w.out.text.insert(at, 1, '-');
            if (w.out.fillAt != std::string::npos && w.out.fillAt >= at) ++w.out.fillAt;
        }
        return;
    }
    const int exp10 = s.hasExponent ? exponentFor(s, a) : 0;
    std::string ip, fp;
    numfmt::fixedParts(a, s.fracDigits, ip, fp);
    // A zero integer part shows only in '0' places; a mantissa with no
    // point keeps its digit ("#E+0" shows 0 as "0E+0").
    if (ip == "0" && !(s.hasExponent && !s.hasPoint)) ip.clear();
    // A negative number that rounds to zero keeps its minus ("-0.00"), as
    // in Excel.
    if (negative) w.add('-');

    // The fraction digits: trailing zeros in '#' places vanish, in '?'
    // places become blanks.
    std::vector<std::string> fracOut;
    std::vector<char> fracKinds;
    bool afterPoint = false, inExponent = false;
    for (const Token& t : s.tokens) {
        if (t.kind == Tok::Point) afterPoint = true;
        if (t.kind == Tok::Exponent) inExponent = true;
        if (t.kind == Tok::Digit && afterPoint && !inExponent) fracKinds.push_back(t.ch);
    }
    for (std::size_t i = 0; i < fracKinds.size(); ++i) fracOut.emplace_back(1, fp[i]);
    for (std::size_t i = fracKinds.size(); i-- > 0;) {
        if (fp[i] != '0' || fracKinds[i] == '0') break;
        fracOut[i] = fracKinds[i] == '?' ? " " : "";
    }

    IntegerDigits integer(ip, s.intDigits, s.grouping, l.groupSeparator());
    bool integerDone = s.intDigits > 0;
    auto integerHere = [&] {
        if (!integerDone) integer.all(w);
        integerDone = true;
    };
    std::string exponent = std::to_string(std::abs(exp10));
    std::size_t fracIndex = 0;
    bool point = false, expo = false, expWritten = false;
    for (const Token& t : s.tokens) {
        if (w.common(t)) continue;
        switch (t.kind) {
        case Tok::Percent: w.add('%'); break;
        case Tok::General: {
            auto text = generalNumberText(a, o.generalWidth, l.decimalSeparator);
            w.add(text ? *text : std::string("#"));
            break;
        }
        case Tok::Point:
            integerHere();
            w.add(l.decimalSeparator);
            point = true;
            break;
        case Tok::Exponent:
            integerHere();
            w.add(t.text[0]);
            if (exp10 < 0) w.add('-');
            else if (t.ch == '+') w.add('+');
            expo = true;
            break;
        case Tok::Digit:
            if (expo) {
                if (!expWritten) {
                    // At least as many digits as the exponent has places.
                    while (static_cast<int>(exponent.size()) < s.expDigits) exponent.insert(exponent.begin(), '0');
                    w.add(exponent);
                    expWritten = true;
                }
            } else if (point) {
                if (fracIndex < fracOut.size()) w.add(fracOut[fracIndex++]);
            } else {
                integer.placeholder(w, t.ch);
            }
            break;
        default: break;
        }
    }
}

// --- dates and times -------------------------------------------------------------

std::string twoDigits(long long v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// The Japanese eras since 1868: first day, Latin initial, name.
struct Era {
    CivilDate start;
    const char* initial;
    const char* name;  // UTF-8
};
constexpr Era kEras[] = {
    {{2019, 5, 1}, "R", "\xE4\xBB\xA4\xE5\x92\x8C"},    // Reiwa
    {{1989, 1, 8}, "H", "\xE5\xB9\xB3\xE6\x88\x90"},    // Heisei
    {{1926, 12, 25}, "S", "\xE6\x98\xAD\xE5\x92\x8C"},  // Showa
    {{1912, 7, 30}, "T", "\xE5\xA4\xA7\xE6\xAD\xA3"},   // Taisho
    {{1868, 1, 1}, "M", "\xE6\x98\x8E\xE6\xB2\xBB"},    // Meiji
};

const Era& eraOf(const CivilDate& d) {
    for (const Era& e : kEras)
        if (std::tie(d.year, d.month, d.day) >= std::tie(e.start.year, e.start.month, e.start.day)) return e;
    return kEras[std::size(kEras) - 1];
}

// "e", "ee", "g", "gg", "ggg": the era's year and name under the Japanese
// calendar; elsewhere "e" is the year and "g" shows nothing.
void eraToken(const Token& t, const CivilDate& date, bool japanese, Writer& w) {
    if (!japanese) {
        if (t.kind == Tok::EraYear) w.add(std::to_string(date.year));
        return;
    }
    const Era& era = eraOf(date);
    if (t.kind == Tok::EraYear) {
        const int year = date.year - era.start.year + 1;
        w.add(t.count == 1 ? std::to_string(year) : twoDigits(year));
    } else if (t.count == 1) {
        w.add(era.initial);
    } else {
        w.add(t.count == 2 ? std::string_view(era.name, 3) : std::string_view(era.name));
    }
}

void renderDate(const Section& s, double v, bool date1904, const Locale& l, Writer& w) {
    if (!(v >= 0) || v >= kMaxDateSerial + 1) return overflow(w.out);
    // Round to what the code shows (whole seconds, or tenths to
    // thousandths), then take days, hours, minutes and seconds apart.
    long long unit = 1;
    for (int i = 0; i < s.subSecondDigits; ++i) unit *= 10;
    const long long perDay = 86400 * unit;
    const auto total = static_cast<long long>(std::llround(static_cast<long double>(v) * perDay));
    const long long day = total / perDay;
    const long long inDay = total % perDay;
    const long long secs = inDay / unit;
    const long long part = inDay % unit;
    const long long hour = secs / 3600, minute = secs / 60 % 60, second = secs % 60;
    std::optional<CivilDate> date;
    for (const Token& t : s.tokens)
        if (t.kind == Tok::Year || t.kind == Tok::Month || t.kind == Tok::Day || t.kind == Tok::EraYear ||
            t.kind == Tok::EraName) {
            date = serialToDate(static_cast<double>(day), date1904);
            if (!date) return overflow(w.out);
            break;
        }
    for (const Token& t : s.tokens) {
        if (w.common(t)) continue;
        switch (t.kind) {
        case Tok::Year: w.add(t.count <= 2 ? twoDigits(date->year % 100) : std::to_string(date->year)); break;
        case Tok::Month: {
            const std::string_view name = kMonthNames[static_cast<std::size_t>(date->month - 1)];
            if (t.count == 1) w.add(std::to_string(date->month));
            else if (t.count == 2) w.add(twoDigits(date->month));
            else if (t.count == 3) w.add(name.substr(0, 3));
            else if (t.count == 5) w.add(name.substr(0, 1));
            else w.add(name);
            break;
        }
        case Tok::Day: {
            const std::string_view name = kDayNames[static_cast<std::size_t>(weekdayOfSerial(day, date1904))];
            if (t.count == 1) w.add(std::to_string(date->day));
            else if (t.count == 2) w.add(twoDigits(date->day));
            else if (t.count == 3) w.add(name.substr(0, 3));
            else w.add(name);
            break;
        }
        case Tok::Hour: {
            const long long h = s.ampm ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
            w.add(t.count == 1 ? std::to_string(h) : twoDigits(h));
            break;
        }
        case Tok::EraYear:
        case Tok::EraName: eraToken(t, *date, s.japaneseEra, w); break;
        case Tok::Minute: w.add(t.count == 1 ? std::to_string(minute) : twoDigits(minute)); break;
        case Tok::Second: w.add(t.count == 1 ? std::to_string(second) : twoDigits(second)); break;
        case Tok::Elapsed: {
            const long long n = t.ch == 'h' ? total / unit / 3600 : t.ch == 'm' ? total / unit / 60 : total / unit;
            w.add(t.count == 1 ? std::to_string(n) : twoDigits(n));
            break;
        }
        case Tok::SubSecond: {
            std::string digits = std::to_string(part);
            while (static_cast<int>(digits.size()) < s.subSecondDigits) digits.insert(digits.begin(), '0');
            w.add(l.decimalSeparator);
            w.add(std::string_view(digits).substr(0, t.count));
            break;
        }
        case Tok::AmPm: {
            const bool pm = hour >= 12;
            if (t.text.size() == 3) {  // A/P: the letter as the code writes it
                w.add(pm ? t.text[2] : t.text[0]);
            } else {
                const bool lowerCase = t.text[0] == 'a' || t.text[0] == 'p';
                w.add(pm ? (lowerCase ? "pm" : "PM") : (lowerCase ? "am" : "AM"));
            }
            break;
        }
        default: break;
        }
    }
}

// --- sections ----------------------------------------------------------------------

struct Pick {
    const Section* section = nullptr;
    bool minus = false;  // a negative number shows its minus sign
};

// Without conditions: one section takes every number, two split at zero,
// three give zero its own. With conditions: the first section whose
// condition holds, else the first without one. Only the first section shows
// a negative number's minus, and not when its condition is "<0" or "<=0"
// (which makes it the negative section).
Pick pickSection(const numfmt::Compiled& c, double v) {
    const std::vector<Section>& n = c.numeric;
    const bool conditions = std::any_of(n.begin(), n.end(), [](const Section& s) { return s.condition.has_value(); });
    std::size_t i = 0;
    if (!conditions) {
        i = n.size() == 1 || v > 0 || (v == 0 && n.size() == 2) ? 0 : v < 0 ? 1 : 2;
    } else {
        while (i < n.size() && !(n[i].condition && n[i].condition->holds(v))) ++i;
        if (i == n.size()) i = 0;
        while (i < n.size() && n[i].condition && !n[i].condition->holds(v)) ++i;
        if (i == n.size()) return {};
    }
    const Section& s = n[i];
    const bool negativeSection =
        s.condition && s.condition->value == 0 &&
        (s.condition->op == numfmt::Condition::Op::Lt || s.condition->op == numfmt::Condition::Op::Le);
    return {&s, i == 0 && !negativeSection};
}

void renderText(const Section& s, const std::string& text, Writer& w) {
    for (const Token& t : s.tokens)
        if (!w.common(t) && t.kind == Tok::Text) w.add(text);
}

}  // namespace

FormatCode::FormatCode() : FormatCode("General") {}

FormatCode::FormatCode(std::string_view code) : c_(std::make_unique<Compiled>()) { numfmt::compile(code, *c_); }

FormatCode::~FormatCode() = default;
FormatCode::FormatCode(FormatCode&&) noexcept = default;
FormatCode& FormatCode::operator=(FormatCode&&) noexcept = default;

const std::string& FormatCode::code() const { return c_->code; }
FormatKind FormatCode::kind() const { return c_->kind; }

FormattedText FormatCode::format(const Value& value, const Locale& userLocale, bool date1904,
                                 const FormatOptions& options) const {
    const Locale locale = c_->language ? separatorsOf(c_->language, userLocale) : userLocale;
    FormattedText out;
    Writer w{out};
    switch (value.kind()) {
    case Value::Kind::Empty: return out;
    case Value::Kind::Text:
        if (c_->textSection) {
            out.color = c_->textSection->color;
            renderText(*c_->textSection, value.text(), w);
        } else {
            out.text = value.text();
        }
        return out;
    case Value::Kind::Bool: out.text = value.boolean() ? kTrueText : kFalseText; return out;
    case Value::Kind::Error: out.text = errorText(value.error()); return out;
    case Value::Kind::Number: break;
    }
    double v = value.number();
    if (v == 0) v = 0;  // no "-0"
    if (!std::isfinite(v)) {
        out.text = numberText(v, locale.decimalSeparator);
        return out;
    }
    if (c_->numeric.empty()) {
        auto text = generalNumberText(v, options.generalWidth, locale.decimalSeparator);
        if (!text) overflow(out);
        else out.text = *text;
        out.general = true;
        return out;
    }
    const Pick pick = pickSection(*c_, v);
    if (!pick.section) {
        overflow(out);
        return out;
    }
    out.color = pick.section->color;
    if (pick.section->date) renderDate(*pick.section, pick.minus ? v : std::fabs(v), date1904, locale, w);
    else renderNumber(*pick.section, std::fabs(v), locale, options, pick.minus && v < 0, w);
    return out;
}

FormattedText formatWithCode(const Value& value, std::string_view code, const Locale& locale, bool date1904,
                             const FormatOptions& options) {
    // The codes met last, compiled: TEXT() over a column asks for one code
    // again and again.
    struct Entry {
        std::string code;
        FormatCode compiled;
    };
    thread_local std::vector<Entry> cache;
    thread_local std::size_t nextSlot = 0;
    constexpr std::size_t kSlots = 16;
    for (const Entry& e : cache)
        if (e.code == code) return e.compiled.format(value, locale, date1904, options);
    Entry entry{std::string(code), FormatCode(code)};
    if (cache.size() < kSlots) {
        cache.push_back(std::move(entry));
        return cache.back().compiled.format(value, locale, date1904, options);
    }
    Entry& slot = cache[nextSlot];
    nextSlot = (nextSlot + 1) % kSlots;
    slot = std::move(entry);
    return slot.compiled.format(value, locale, date1904, options);
}

}  // namespace gridmont
