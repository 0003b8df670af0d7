// The worksheet functions and operators with spreadsheet semantics:
// arguments are coerced as Excel coerces them, the first error met is the
// result, ranges contribute only the values each function counts.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "platform/book/formula/Evaluation.h"

namespace gridmont {

using Kind = Operand::Kind;

Operand toOperand(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Empty: return {};
    case Value::Kind::Number: return Operand::num(v.number());
    case Value::Kind::Text: return Operand::str(v.text());
    case Value::Kind::Bool: return Operand::boolean_(v.boolean());
    case Value::Kind::Error: return Operand::err(v.error());
    }
    return {};
}

Value toValue(Operand&& o) {
    switch (o.kind) {
    case Kind::Number:
        if (!std::isfinite(o.number)) return Value(ErrorValue::Num);
        return Value(o.number);
    case Kind::Text: return Value(std::move(o.text));
    case Kind::Bool: return Value(o.boolean);
    case Kind::Error: return Value(o.error);
    case Kind::Empty:
    case Kind::Missing: return Value(0.0);  // a formula showing an empty cell shows 0
    default: return Value(ErrorValue::Value);
    }
}

bool parseNumberText(std::string_view t, char decimalSeparator, double& out) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (t.empty()) return false;
    std::string s;
    s.reserve(t.size());
    std::size_t i = 0;
    if (t[0] == '+' || t[0] == '-') s += t[i++];
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            s += c, digits = true;
        } else if (c == decimalSeparator && !point) {
            s += '.', point = true;
        } else {
            break;
        }
    }
    if (!digits) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        s += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) s += t[i++];
        bool expDigits = false;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) s += t[i], expDigits = true;
        if (!expDigits) return false;
    }
    if (i != t.size()) return false;
    const char* begin = s.data() + (s[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

namespace {

template <class T>
struct Got {
    T v{};
    std::optional<ErrorValue> err;
};

Got<double> num(Evaluator& ev, const Operand& arg) {
    const Operand s = ev.scalar(arg);
    switch (s.kind) {
    case Kind::Empty:
    case Kind::Missing: return {0.0, {}};
    case Kind::Number: return {s.number, {}};
    case Kind::Bool: return {s.boolean ? 1.0 : 0.0, {}};
    case Kind::Text: {
        double d;
        if (parseNumberText(s.text, ev.decimalSeparator(), d)) return {d, {}};
        return {0.0, ErrorValue::Value};
    }
    case Kind::Error: return {0.0, s.error};
    default: return {0.0, ErrorValue::Value};
    }
}

std::string textOf(Evaluator& ev, const Operand& s) {
    switch (s.kind) {
    case Kind::Number: return numberText(s.number, ev.decimalSeparator());
    case Kind::Text: return s.text;
    case Kind::Bool: return std::string(s.boolean ? kTrueText : kFalseText);
    default: return {};
    }
}

Got<std::string> str(Evaluator& ev, const Operand& arg) {
    const Operand s = ev.scalar(arg);
    if (s.kind == Kind::Error) return {{}, s.error};
    if (s.isReference()) return {{}, ErrorValue::Value};
    return {textOf(ev, s), {}};
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameTextNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

Got<bool> boolean(Evaluator& ev, const Operand& arg) {
    const Operand s = ev.scalar(arg);
    switch (s.kind) {
    case Kind::Empty:
    case Kind::Missing: return {false, {}};
    case Kind::Number: return {s.number != 0, {}};
    case Kind::Bool: return {s.boolean, {}};
    case Kind::Text:
        if (sameTextNoCase(s.text, kTrueText)) return {true, {}};
        if (sameTextNoCase(s.text, kFalseText)) return {false, {}};
        return {false, ErrorValue::Value};
    case Kind::Error: return {false, s.error};
    default: return {false, ErrorValue::Value};
    }
}

Operand numberResult(double d) {
    if (!std::isfinite(d)) return Operand::err(ErrorValue::Num);
    return Operand::num(d);
}

// Rounds to 15 significant digits, so that 2.675 * 100 is 267.5 and not
// 267.49999999999997 before rounding, as Excel's decimal results suggest.
double clean15(double x) {
    if (x == 0 || !std::isfinite(x)) return x;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.14e", x);
    // %e may print the locale's decimal comma; from_chars wants a point.
    for (char& c : buf)
        if (c == ',') c = '.';
    double y = x;
    std::from_chars(buf, buf + std::char_traits<char>::length(buf), y);
    return y;
}

enum class RoundMode { Nearest, Up, Down };

double roundDigits(double x, double digits, RoundMode mode) {
    const int d = static_cast<int>(std::trunc(digits));
    const double scale = std::pow(10.0, std::abs(d));
    const double scaled = clean15(d >= 0 ? x * scale : x / scale);
    const double a = std::fabs(scaled);
    double r = 0;
    switch (mode) {
    case RoundMode::Nearest: r = std::floor(a + 0.5); break;
    case RoundMode::Up: r = std::ceil(a); break;
    case RoundMode::Down: r = std::floor(a); break;
    }
    r = std::copysign(r, x);
    return d >= 0 ? r / scale : r * scale;
}

std::size_t utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Byte offset of code point `index` (clamped to the end).
std::size_t utf8Offset(std::string_view s, std::size_t index) {
    std::size_t i = 0;
    for (; i < s.size() && index > 0; --index) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

// ---- dates: serial days in the book's date system -------------------------

long long daysFromCivil(long long y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(long long z, long long& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

const long long kEpoch1900 = daysFromCivil(1899, 12, 31);
const long long kEpoch1904 = daysFromCivil(1904, 1, 1);
constexpr double kLastSerial1900 = 2958465;  // 31 Dec 9999

// DATE(y, m, d): months and days overflow into the next units. The 1900
// system counts the non-existent 29 February 1900 as serial 60, so every
// later date is one more than the real day count.
std::optional<double> dateSerial(double year, double month, double day, DateSystem system) {
    long long y = static_cast<long long>(std::trunc(year));
    if (y >= 0 && y < 1900) y += 1900;
    if (y < 0 || y > 9999) return std::nullopt;
    const long long months = y * 12 + static_cast<long long>(std::trunc(month)) - 1;
    const long long yy = months >= 0 ? months / 12 : (months - 11) / 12;
    const int mm = static_cast<int>(months - yy * 12) + 1;
    long long start;
    if (system == DateSystem::Date1900) {
        start = daysFromCivil(yy, mm, 1) - kEpoch1900;
        if (start >= 60) ++start;
    } else {
        start = daysFromCivil(yy, mm, 1) - kEpoch1904;
    }
    const double serial = static_cast<double>(start) + std::trunc(day) - 1;
    const double last = system == DateSystem::Date1900 ? kLastSerial1900 : kLastSerial1900 - 1462;
    if (serial < 0 || serial > last) return std::nullopt;
    return serial;
}

struct Civil {
    long long year;
    int month, day;
};

std::optional<Civil> civilDate(double serial, DateSystem system) {
    const double last = system == DateSystem::Date1900 ? kLastSerial1900 : kLastSerial1900 - 1462;
    if (serial < 0 || serial >= last + 1) return std::nullopt;
    long long s = static_cast<long long>(std::floor(serial));
    Civil c{};
    if (system == DateSystem::Date1900) {
        if (s == 0) return Civil{1900, 1, 0};
        if (s == 60) return Civil{1900, 2, 29};
        if (s > 60) --s;
        civilFromDays(s + kEpoch1900, c.year, c.month, c.day);
    } else {
        civilFromDays(s + kEpoch1904, c.year, c.month, c.day);
    }
    return c;
}

// Seconds of the day, rounded to the nearest second.
std::optional<long long> secondsOfDay(double serial) {
    if (serial < 0) return std::nullopt;
    long long secs = std::llround((serial - std::floor(serial)) * 86400.0);
    if (secs >= 86400) secs = 0;
    return secs;
}

double nowSerial(Evaluator& ev, bool withTime) {
    const LocalDateTime t = ev.now();
    const auto date = dateSerial(t.year, t.month, t.day, ev.dateSystem());
    double serial = date.value_or(0);
    if (withTime) serial += (t.hour * 3600.0 + t.minute * 60.0 + t.second) / 86400.0;
    return serial;
}

// ---- comparison --------------------------------------------------------

// Excel's order across types: numbers < texts < booleans; texts compare
// without regard to case; an empty cell is 0, "" or FALSE as the other side
// needs.
int compareValues(const Operand& a0, const Operand& b0) {
    Operand a = a0, b = b0;
    auto fillEmpty = [](Operand& e, const Operand& other) {
        if (e.kind != Kind::Empty && e.kind != Kind::Missing) return;
        if (other.kind == Kind::Text) e = Operand::str("");
        else if (other.kind == Kind::Bool) e = Operand::boolean_(false);
        else e = Operand::num(0);
    };
    fillEmpty(a, b);
    fillEmpty(b, a);
    auto rank = [](const Operand& o) { return o.kind == Kind::Number ? 0 : o.kind == Kind::Text ? 1 : 2; };
    if (rank(a) != rank(b)) return rank(a) < rank(b) ? -1 : 1;
    if (a.kind == Kind::Number) {
        // Numbers equal to 15 significant digits are equal, so that
        // 0.1+0.2=0.3 holds as it does in Excel.
        const double scale = std::max(std::fabs(a.number), std::fabs(b.number));
        if (a.number == b.number || std::fabs(a.number - b.number) <= scale * 1e-15) return 0;
        return a.number < b.number ? -1 : 1;
    }
    if (a.kind == Kind::Bool) return a.boolean == b.boolean ? 0 : (a.boolean ? 1 : -1);
    const std::size_t n = std::min(a.text.size(), b.text.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = lower(a.text[i]), y = lower(b.text[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    return a.text.size() == b.text.size() ? 0 : (a.text.size() < b.text.size() ? -1 : 1);
}

Operand power(double x, double y) {
    if (x == 0 && y == 0) return Operand::err(ErrorValue::Num);
    if (x == 0 && y < 0) return Operand::err(ErrorValue::Div0);
    if (x < 0 && y != std::trunc(y)) return Operand::err(ErrorValue::Num);
    return numberResult(std::pow(x, y));
}

// ---- aggregates --------------------------------------------------------

struct Stats {
    double sum = 0, sumsq = 0, count = 0;
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    void add(double d) {
        sum += d, sumsq += d * d, count += 1;
        min = std::min(min, d), max = std::max(max, d);
    }
};

// SUM, AVERAGE, MIN, MAX, SUMSQ (textAndBools false) and AVERAGEA (true).
// Values typed as arguments are coerced; in ranges only numbers count
// (AVERAGEA also counts texts as 0 and booleans as 1 or 0); any error is
// the result.
std::optional<ErrorValue> collect(Evaluator& ev, const Args& args, bool textAndBools, Stats& st) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Operand& a = args[i];
        if (a.isReference()) {
            std::optional<ErrorValue> err;
            forEachCell(ev, a, [&](const Operand& v) {
                if (err) return;
                if (v.kind == Kind::Number) st.add(v.number);
                else if (v.kind == Kind::Error) err = v.error;
                else if (textAndBools && v.kind == Kind::Bool) st.add(v.boolean ? 1 : 0);
                else if (textAndBools && v.kind == Kind::Text) st.add(0);
            });
            if (err) return err;
        } else {
            const auto n = num(ev, a);
            if (n.err) return n.err;
            st.add(n.v);
        }
    }
    return std::nullopt;
}

Operand aggregate(Evaluator& ev, std::uint16_t number, const Args& args) {
    Stats st;
    if (auto e = collect(ev, args, number == 361, st)) return Operand::err(*e);
    switch (number) {
    case 4: return numberResult(st.sum);
    case 321: return numberResult(st.sumsq);
    case 6: return Operand::num(st.count ? st.min : 0);
    case 7: return Operand::num(st.count ? st.max : 0);
    default:  // AVERAGE, AVERAGEA
        if (st.count == 0) return Operand::err(ErrorValue::Div0);
        return numberResult(st.sum / st.count);
    }
}

// COUNT counts numbers (and arguments that are or read as numbers); COUNTA
// counts every non-empty value. Errors are counted by COUNTA, never raised.
Operand count(Evaluator& ev, const Args& args, bool all) {
    double n = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Operand& a = args[i];
        if (a.isReference()) {
            forEachCell(ev, a, [&](const Operand& v) {
                if (all ? v.kind != Kind::Empty : v.kind == Kind::Number) ++n;
            });
        } else if (all) {
            if (a.kind != Kind::Missing) ++n;
        } else {
            double d;
            if (a.kind == Kind::Number || a.kind == Kind::Bool ||
                (a.kind == Kind::Text && parseNumberText(a.text, ev.decimalSeparator(), d)))
                ++n;
        }
    }
    return Operand::num(n);
}

Operand logical(Evaluator& ev, const Args& args, bool isAnd) {
    bool any = false, result = isAnd;
    auto take = [&](bool b) {
        any = true;
        result = isAnd ? (result && b) : (result || b);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Operand& a = args[i];
        if (a.isReference()) {
            std::optional<ErrorValue> err;
            forEachCell(ev, a, [&](const Operand& v) {
                if (err) return;
                if (v.kind == Kind::Number) take(v.number != 0);
                else if (v.kind == Kind::Bool) take(v.boolean);
                else if (v.kind == Kind::Error) err = v.error;
            });
            if (err) return Operand::err(*err);
        } else if (a.kind != Kind::Missing && a.kind != Kind::Empty) {
            const auto b = boolean(ev, a);
            if (b.err) return Operand::err(*b.err);
            take(b.v);
        }
    }
    if (!any) return Operand::err(ErrorValue::Value);
    return Operand::boolean_(result);
}

// ---- COUNTIF criteria ---------------------------------------------------

bool wildcardMatch(std::string_view pattern, std::string_view text) {
    // Iterative match with backtracking on the last "*"; "~" escapes.
    std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++, mark = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' ||
                    (pattern[p] == '~' && p + 1 < pattern.size() && lower(pattern[p + 1]) == lower(text[t])) ||
                    (pattern[p] != '~' && lower(pattern[p]) == lower(text[t])))) {
            p += pattern[p] == '~' ? 2 : 1;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1, t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

struct Criteria {
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge } op = Op::Eq;
    Operand operand;  // Number, Bool or Text

    bool test(int cmp) const {
        switch (op) {
        case Op::Eq: return cmp == 0;
        case Op::Ne: return cmp != 0;
        case Op::Lt: return cmp < 0;
        case Op::Le: return cmp <= 0;
        case Op::Gt: return cmp > 0;
        case Op::Ge: return cmp >= 0;
        }
        return false;
    }

    bool matches(const Operand& v) const {
        const bool empty = v.kind == Kind::Empty || (v.kind == Kind::Text && v.text.empty());
        if (operand.kind == Kind::Text) {
            if (op == Op::Eq || op == Op::Ne) {
                const bool eq = operand.text.empty() ? empty
                                                     : v.kind == Kind::Text && wildcardMatch(operand.text, v.text);
                return op == Op::Eq ? eq : !eq;
            }
            return v.kind == Kind::Text && test(compareValues(v, operand));
        }
        if (v.kind != operand.kind) return op == Op::Ne;
        return test(compareValues(v, operand));
    }
};

Criteria parseCriteria(Evaluator& ev, const Operand& c) {
    Criteria cr;
    if (c.kind != Kind::Text) {
        cr.operand = (c.kind == Kind::Empty || c.kind == Kind::Missing) ? Operand::str("") : c;
        return cr;
    }
    std::string_view t = c.text;
    static constexpr std::pair<std::string_view, Criteria::Op> kOps[] = {
        {"<=", Criteria::Op::Le}, {">=", Criteria::Op::Ge}, {"<>", Criteria::Op::Ne},
        {"<", Criteria::Op::Lt},  {">", Criteria::Op::Gt},  {"=", Criteria::Op::Eq}};
    for (const auto& [prefix, op] : kOps) {
        if (t.substr(0, prefix.size()) == prefix) {
            cr.op = op;
            t.remove_prefix(prefix.size());
            break;
        }
    }
    double d;
    if (parseNumberText(t, ev.decimalSeparator(), d)) cr.operand = Operand::num(d);
    else if (sameTextNoCase(t, kTrueText)) cr.operand = Operand::boolean_(true);
    else if (sameTextNoCase(t, kFalseText)) cr.operand = Operand::boolean_(false);
    else cr.operand = Operand::str(std::string(t));
    return cr;
}

Operand countIf(Evaluator& ev, const Args& args) {
    if (!args[0].isReference()) return Operand::err(ErrorValue::Value);
    Operand c = ev.scalar(args[1]);
    if (c.kind == Kind::Error) return c;
    const Criteria cr = parseCriteria(ev, c);
    double matched = 0, visited = 0;
    forEachCell(ev, args[0], [&](const Operand& v) {
        ++visited;
        if (cr.matches(v)) ++matched;
    });
    if (cr.matches(Operand{})) matched += ev.cellCount(args[0]) - visited;
    return Operand::num(matched);
}

Operand countBlank(Evaluator& ev, const Args& args) {
    if (!args[0].isReference()) return Operand::err(ErrorValue::Value);
    double visited = 0, emptyTexts = 0;
    forEachCell(ev, args[0], [&](const Operand& v) {
        ++visited;
        if (v.kind == Kind::Empty || (v.kind == Kind::Text && v.text.empty())) ++emptyTexts;
    });
    return Operand::num(ev.cellCount(args[0]) - visited + emptyTexts);
}

// ---- text --------------------------------------------------------------

// FIXED and DOLLAR: rounded to `decimals` places (left of the point when
// negative), with thousands separators unless told otherwise.
std::string fixedText(double x, int decimals, bool separators, char decimal) {
    const double r = roundDigits(x, decimals, RoundMode::Nearest);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(decimals, 0), std::fabs(r));
    std::string digits(buf);
    std::string intPart = digits, frac;
    if (const auto dot = digits.find_first_of(".,"); dot != std::string::npos) {
        intPart = digits.substr(0, dot);
        frac = digits.substr(dot + 1);
    }
    std::string out;
    const char thousands = decimal == ',' ? '.' : ',';
    for (std::size_t i = 0; i < intPart.size(); ++i) {
        if (separators && i > 0 && (intPart.size() - i) % 3 == 0) out += thousands;
        out += intPart[i];
    }
    if (!frac.empty()) out += decimal + frac;
    return out;
}

Operand textFunction(Evaluator& ev, std::uint16_t number, const Args& args) {
    const auto s = str(ev, args[0]);
    if (s.err) return Operand::err(*s.err);
    switch (number) {
    case 32: return Operand::num(static_cast<double>(utf8Length(s.v)));
    case 112:
    case 113: {
        std::string out = s.v;
        for (char& c : out) {
            if (number == 112 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (number == 113 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return Operand::str(out);
    }
    case 118: {  // TRIM: no blanks at the ends, single blanks inside
        std::string out;
        for (char c : s.v) {
            if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
            out += c;
        }
        if (!out.empty() && out.back() == ' ') out.pop_back();
        return Operand::str(out);
    }
    case 115:
    case 116: {  // LEFT, RIGHT
        double n = 1;
        if (args.size() > 1) {
            const auto g = num(ev, args[1]);
            if (g.err) return Operand::err(*g.err);
            n = std::trunc(g.v);
        }
        if (n < 0) return Operand::err(ErrorValue::Value);
        const std::size_t len = utf8Length(s.v);
        const std::size_t k = static_cast<std::size_t>(std::min<double>(n, static_cast<double>(len)));
        if (number == 115) return Operand::str(s.v.substr(0, utf8Offset(s.v, k)));
        return Operand::str(s.v.substr(utf8Offset(s.v, len - k)));
    }
    case 31: {  // MID
        const auto start = num(ev, args[1]);
        if (start.err) return Operand::err(*start.err);
        const auto n = num(ev, args[2]);
        if (n.err) return Operand::err(*n.err);
        const double first = std::trunc(start.v), k = std::trunc(n.v);
        if (first < 1 || k < 0) return Operand::err(ErrorValue::Value);
        const std::size_t len = utf8Length(s.v);
        if (first > static_cast<double>(len)) return Operand::str("");
        const std::size_t from = utf8Offset(s.v, static_cast<std::size_t>(first) - 1);
        const std::size_t to = utf8Offset(s.v, static_cast<std::size_t>(std::min<double>(first - 1 + k, static_cast<double>(len))));
        return Operand::str(s.v.substr(from, to - from));
    }
    default: return Operand::err(ErrorValue::Value);
    }
}

Operand fixedOrDollar(Evaluator& ev, std::uint16_t number, const Args& args) {
    const auto x = num(ev, args[0]);
    if (x.err) return Operand::err(*x.err);
    double decimals = 2;
    if (args.size() > 1 && args[1].kind != Kind::Missing) {
        const auto d = num(ev, args[1]);
        if (d.err) return Operand::err(*d.err);
        decimals = std::trunc(d.v);
    }
    if (decimals > 127) return Operand::err(ErrorValue::Value);
    decimals = std::max(decimals, -308.0);
    bool separators = true;
    if (number == 14 && args.size() > 2) {
        const auto b = boolean(ev, args[2]);
        if (b.err) return Operand::err(*b.err);
        separators = !b.v;
    }
    const std::string body = fixedText(x.v, static_cast<int>(decimals), separators, ev.decimalSeparator());
    const bool negative = roundDigits(x.v, decimals, RoundMode::Nearest) < 0;
    if (number == 13) return Operand::str(negative ? "($" + body + ")" : "$" + body);
    return Operand::str(negative ? "-" + body : body);
}

// ---- numbers -----------------------------------------------------------

Operand unaryMath(std::uint16_t number, double x) {
    constexpr double kPi = 3.14159265358979323846;
    switch (number) {
    case 15: return numberResult(std::sin(x));
    case 16: return numberResult(std::cos(x));
    case 17: return numberResult(std::tan(x));
    case 18: return numberResult(std::atan(x));
    case 20: return x < 0 ? Operand::err(ErrorValue::Num) : numberResult(std::sqrt(x));
    case 21: return numberResult(std::exp(x));
    case 22: return x <= 0 ? Operand::err(ErrorValue::Num) : numberResult(std::log(x));
    case 23: return x <= 0 ? Operand::err(ErrorValue::Num) : numberResult(std::log10(x));
    case 24: return Operand::num(std::fabs(x));
    case 25: return Operand::num(std::floor(x));
    case 26: return Operand::num(x > 0 ? 1 : x < 0 ? -1 : 0);
    case 98: return std::fabs(x) > 1 ? Operand::err(ErrorValue::Num) : numberResult(std::asin(x));
    case 99: return std::fabs(x) > 1 ? Operand::err(ErrorValue::Num) : numberResult(std::acos(x));
    case 184: {  // FACT
        if (x < 0) return Operand::err(ErrorValue::Num);
        double f = 1;
        for (double k = 2; k <= std::floor(x); ++k) {
            f *= k;
            if (!std::isfinite(f)) return Operand::err(ErrorValue::Num);
        }
        return Operand::num(f);
    }
    case 229: return numberResult(std::sinh(x));
    case 230: return numberResult(std::cosh(x));
    case 231: return numberResult(std::tanh(x));
    case 232: return numberResult(std::asinh(x));
    case 233: return x < 1 ? Operand::err(ErrorValue::Num) : numberResult(std::acosh(x));
    case 234: return std::fabs(x) >= 1 ? Operand::err(ErrorValue::Num) : numberResult(std::atanh(x));
    case 279: {  // EVEN: away from zero to an even integer
        const double r = std::ceil(clean15(std::fabs(x)) / 2) * 2;
        return Operand::num(std::copysign(r, x));
    }
    case 298: {  // ODD: away from zero to an odd integer; ODD(0) is 1
        double r = std::ceil(clean15(std::fabs(x)));
        if (std::fmod(r, 2) == 0) r += 1;
        return Operand::num(x < 0 ? -r : r);
    }
    case 342: return Operand::num(x * kPi / 180);
    case 343: return Operand::num(x * 180 / kPi);
    default: return Operand::err(ErrorValue::Value);
    }
}

// FLOOR and CEILING as Excel 97-2003 define them: number and significance
// must share their sign; FLOOR rounds towards zero, CEILING away from it.
Operand floorCeiling(bool ceiling, double x, double s) {
    if (x == 0) return Operand::num(0);
    if (s == 0) return ceiling ? Operand::num(0) : Operand::err(ErrorValue::Div0);
    if ((x > 0) != (s > 0)) return Operand::err(ErrorValue::Num);
    const double q = clean15(x / s);
    return numberResult((ceiling ? std::ceil(q) : std::floor(q)) * s);
}

Operand dateFunction(Evaluator& ev, std::uint16_t number, const Args& args) {
    const DateSystem system = ev.dateSystem();
    double a[3] = {0, 0, 0};
    for (std::size_t i = 0; i < args.size() && i < 3; ++i) {
        const auto g = num(ev, args[i]);
        if (g.err) return Operand::err(*g.err);
        a[i] = g.v;
    }
    switch (number) {
    case 65: {
        const auto s = dateSerial(a[0], a[1], a[2], system);
        return s ? Operand::num(*s) : Operand::err(ErrorValue::Num);
    }
    case 66: {  // TIME: the fraction of a day, wrapping past midnight
        const double secs = std::trunc(a[0]) * 3600 + std::trunc(a[1]) * 60 + std::trunc(a[2]);
        if (secs < 0 || secs > 32767.0 * 3600) return Operand::err(ErrorValue::Num);
        return Operand::num(std::fmod(secs, 86400.0) / 86400.0);
    }
    case 67:
    case 68:
    case 69: {
        const auto c = civilDate(a[0], system);
        if (!c) return Operand::err(ErrorValue::Num);
        return Operand::num(number == 67 ? c->day : number == 68 ? c->month : static_cast<double>(c->year));
    }
    case 70: {  // WEEKDAY(serial, type): 1 Sunday..7, 2 Monday=1..7, 3 Monday=0..6
        if (!civilDate(a[0], system)) return Operand::err(ErrorValue::Num);
        const double type = args.size() > 1 ? std::trunc(a[1]) : 1;
        long long s = static_cast<long long>(std::floor(a[0]));
        if (system == DateSystem::Date1904) s += 1462;
        if (type == 1) return Operand::num(static_cast<double>((s + 6) % 7 + 1));
        if (type == 2) return Operand::num(static_cast<double>((s + 5) % 7 + 1));
        if (type == 3) return Operand::num(static_cast<double>((s + 5) % 7));
        return Operand::err(ErrorValue::Num);
    }
    case 71:
    case 72:
    case 73: {
        const auto secs = secondsOfDay(a[0]);
        if (!secs) return Operand::err(ErrorValue::Num);
        const long long v = number == 71 ? *secs / 3600 : number == 72 ? *secs / 60 % 60 : *secs % 60;
        return Operand::num(static_cast<double>(v));
    }
    default: return Operand::err(ErrorValue::Value);
    }
}

}  // namespace

Operand binaryOperator(Evaluator& ev, std::uint8_t op, const Operand& l, const Operand& r) {
    if (l.kind == Kind::Error) return l;
    if (r.kind == Kind::Error) return r;
    if (op == 0x08) {  // &
        return Operand::str(textOf(ev, l) + textOf(ev, r));
    }
    if (op >= 0x09 && op <= 0x0E) {
        const int c = compareValues(l, r);
        switch (op) {
        case 0x09: return Operand::boolean_(c < 0);
        case 0x0A: return Operand::boolean_(c <= 0);
        case 0x0B: return Operand::boolean_(c == 0);
        case 0x0C: return Operand::boolean_(c >= 0);
        case 0x0D: return Operand::boolean_(c > 0);
        default: return Operand::boolean_(c != 0);
        }
    }
    const auto a = num(ev, l);
    if (a.err) return Operand::err(*a.err);
    const auto b = num(ev, r);
    if (b.err) return Operand::err(*b.err);
    switch (op) {
    case 0x03: return numberResult(a.v + b.v);
    case 0x04: return numberResult(a.v - b.v);
    case 0x05: return numberResult(a.v * b.v);
    case 0x06: return b.v == 0 ? Operand::err(ErrorValue::Div0) : numberResult(a.v / b.v);
    case 0x07: return power(a.v, b.v);
    default: return Operand::err(ErrorValue::Value);
    }
}

Operand callFunction(Evaluator& ev, std::uint16_t number, const Args& args) {
    switch (number) {
    case 0: return count(ev, args, false);
    case 169: return count(ev, args, true);
    case 4:
    case 5:
    case 6:
    case 7:
    case 321:
    case 361: return aggregate(ev, number, args);
    case 36: return logical(ev, args, true);
    case 37: return logical(ev, args, false);
    case 1: {  // IF: without a third argument a false condition gives FALSE
        const auto c = boolean(ev, args[0]);
        if (c.err) return Operand::err(*c.err);
        if (!c.v && args.size() < 3) return Operand::boolean_(false);
        Operand& chosen = args[c.v ? 1 : 2];
        if (chosen.kind == Kind::Missing) return Operand::num(0);
        return chosen;
    }
    case 2:
    case 3:
    case 126:
    case 127:
    case 128:
    case 129:
    case 190:
    case 198: {
        const Operand s = ev.scalar(args[0]);
        const bool err = s.kind == Kind::Error;
        switch (number) {
        case 2: return Operand::boolean_(err && s.error == ErrorValue::NA);
        case 3: return Operand::boolean_(err);
        case 126: return Operand::boolean_(err && s.error != ErrorValue::NA);
        case 127: return Operand::boolean_(s.kind == Kind::Text);
        case 128: return Operand::boolean_(s.kind == Kind::Number);
        case 129: return Operand::boolean_(s.kind == Kind::Empty);
        case 190: return Operand::boolean_(s.kind != Kind::Text);
        default: return Operand::boolean_(s.kind == Kind::Bool);
        }
    }
    case 13:
    case 14: return fixedOrDollar(ev, number, args);
    case 19: return Operand::num(3.14159265358979323846);
    case 34: return Operand::boolean_(true);
    case 35: return Operand::boolean_(false);
    case 63: return Operand::num(ev.random());
    case 74: return Operand::num(nowSerial(ev, true));
    case 221: return Operand::num(nowSerial(ev, false));
    case 38: {
        const auto b = boolean(ev, args[0]);
        return b.err ? Operand::err(*b.err) : Operand::boolean_(!b.v);
    }
    case 31:
    case 32:
    case 112:
    case 113:
    case 115:
    case 116:
    case 118: return textFunction(ev, number, args);
    case 336: {
        std::string out;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const auto s = str(ev, args[i]);
            if (s.err) return Operand::err(*s.err);
            out += s.v;
        }
        return Operand::str(std::move(out));
    }
    case 65:
    case 66:
    case 67:
    case 68:
    case 69:
    case 70:
    case 71:
    case 72:
    case 73: return dateFunction(ev, number, args);
    case 346: return countIf(ev, args);
    case 347: return countBlank(ev, args);
    default: break;
    }
    // The rest take numbers.
    double x[2] = {0, 0};
    bool given[2] = {false, false};
    for (std::size_t i = 0; i < args.size() && i < 2; ++i) {
        if (args[i].kind == Kind::Missing) continue;
        const auto g = num(ev, args[i]);
        if (g.err) return Operand::err(*g.err);
        x[i] = g.v;
        given[i] = true;
    }
    switch (number) {
    case 27: return numberResult(roundDigits(x[0], x[1], RoundMode::Nearest));
    case 212: return numberResult(roundDigits(x[0], x[1], RoundMode::Up));
    case 213:
    case 197: return numberResult(roundDigits(x[0], given[1] ? x[1] : 0, RoundMode::Down));
    case 39:
        if (x[1] == 0) return Operand::err(ErrorValue::Div0);
        return numberResult(x[0] - x[1] * std::floor(x[0] / x[1]));
    case 97:  // ATAN2(x, y)
        if (x[0] == 0 && x[1] == 0) return Operand::err(ErrorValue::Div0);
        return numberResult(std::atan2(x[1], x[0]));
    case 109: {  // LOG(x, base = 10)
        const double base = given[1] ? x[1] : 10;
        if (x[0] <= 0 || base <= 0) return Operand::err(ErrorValue::Num);
        if (base == 1) return Operand::err(ErrorValue::Div0);
        return numberResult(std::log(x[0]) / std::log(base));
    }
    case 285: return floorCeiling(false, x[0], x[1]);
    case 288: return floorCeiling(true, x[0], x[1]);
    case 337: return power(x[0], x[1]);
    default: return unaryMath(number, x[0]);
    }
}

}  // namespace gridmont
