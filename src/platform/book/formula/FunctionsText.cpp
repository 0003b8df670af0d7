// Text functions. Positions and lengths count characters (UTF-16 units, as
// Excel counts them); upper and lower case are those of ASCII letters.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/Utf8.h"
#include "platform/book/NumberFormat.h"
#include "platform/book/formula/FunctionHelpers.h"
#include "platform/book/formula/FunctionLibrary.h"

namespace gridmont {

using namespace fn;

namespace {

// Excel's longest text.
constexpr std::size_t kMaxText = 32767;

// Windows-1252 at 0x80..0x9F, the code page CHAR and CODE use; the other
// codes are their Unicode code points.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The UTF-16 form is used wherever positions and lengths are counted, and UTF-8 is what operands
// hold.
std::u16string u16(const std::string& s) { return utf8ToUtf16(s); }
std::string u8(std::u16string_view s) { return utf16ToUtf8(s); }

// Only ASCII letters change case; every other code unit is returned unchanged.
char16_t upper16(char16_t c) { return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 'a' + 'A') : c; }
char16_t lower16(char16_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c - 'A' + 'a') : c; }
// Any code unit from 0xC0 up counts as a letter, so it continues a word for PROPER, although
// upper16 and lower16 leave it as it is.
bool isLetter16(char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0; }

Operand textResult(std::u16string_view s) {
    // The limit applies to UTF-16 units before the text is converted; REPLACE returns its result
    // through this function.
    if (s.size() > kMaxText) return error(ErrorValue::Value);
    return Operand::str(u8(s));
}

// FIXED and DOLLAR: rounded to `decimals` places (left of the point when
// negative), with thousands separators unless told otherwise.
std::string fixedText(double x, int decimals, bool separators, char decimal) {
    // Rounding comes first, and the absolute value is printed with max(decimals, 0) places, so
    // negative decimals round left of the point and show no fraction; the caller adds the sign.
    const double r = roundDigits(x, decimals, RoundMode::Nearest);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(decimals, 0), std::fabs(r));
    std::string digits(buf);
    std::string intPart = digits, frac;
    // The digits are split at either '.' or ',', whichever snprintf wrote.
    if (const auto dot = digits.find_first_of(".,"); dot != std::string::npos) {
        intPart = digits.substr(0, dot);
        frac = digits.substr(dot + 1);
    }
    std::string out;
    // The thousands mark is the opposite of the decimal mark.
    const char thousands = decimal == ',' ? '.' : ',';
    for (std::size_t i = 0; i < intPart.size(); ++i) {
        // A mark goes before each digit that starts a group of three. Example "1234567" (size 7):
        // marks go before i = 1 and i = 4, so with '.' as the decimal mark 1234567.891 becomes
        // "1,234,567.89".
        if (separators && i > 0 && (intPart.size() - i) % 3 == 0) out += thousands;
        out += intPart[i];
    }
    if (!frac.empty()) out += decimal + frac;
    return out;
}

Operand fixedOrDollar(Evaluator& ev, const Args& args, bool dollar) {
    const auto x = num(ev, args[0]);
    if (x.err) return error(*x.err);
    // decimals defaults to 2 and is truncated; above 127 it gives #VALUE!, and below -308 it is
    // raised to -308.
    const auto d = numOr(ev, args, 1, 2);
    if (d.err) return error(*d.err);
    double decimals = std::trunc(d.v);
    if (decimals > 127) return error(ErrorValue::Value);
    decimals = std::max(decimals, -308.0);
    // DOLLAR takes no third argument and always groups thousands.
    const auto noCommas = dollar ? Got<bool>{false, {}} : boolOr(ev, args, 2, false);
    if (noCommas.err) return error(*noCommas.err);
    const std::string body = fixedText(x.v, static_cast<int>(decimals), !noCommas.v, ev.decimalSeparator());
    // The sign is judged on the rounded value, so -0.004 with 2 decimals shows "0.00" without a
    // minus sign. A negative DOLLAR is wrapped in parentheses: -1234.5 gives "($1,234.50)".
    const bool negative = roundDigits(x.v, decimals, RoundMode::Nearest) < 0;
    if (dollar) return Operand::str(negative ? "($" + body + ")" : "$" + body);
    return Operand::str(negative ? "-" + body : body);
}

// A 1-based character position argument; nullopt (with #VALUE!) below 1.
Got<std::size_t> position(Evaluator& ev, const Args& args, std::size_t i, double fallback) {
    const auto p = numOr(ev, args, i, fallback);
    if (p.err) return {0, p.err};
    const double v = std::trunc(p.v);
    if (v < 1) return {0, ErrorValue::Value};
    // The truncated value is capped at 1e9, so the cast to size_t stays in range.
    return {static_cast<std::size_t>(std::min(v, 1e9)), {}};
}

// FIND and SEARCH: the position of `what` in `text` from `start` on.
Operand findText(Evaluator& ev, const Args& args, bool search) {
    const auto what = str(ev, args[0]);
    if (what.err) return error(*what.err);
    const auto within = str(ev, args[1]);
    if (within.err) return error(*within.err);
    const auto start = position(ev, args, 2, 1);
    if (start.err) return error(*start.err);
    const std::u16string w = u16(what.v), t = u16(within.v);
    // A start just past the end (length + 1) is allowed; further out is #VALUE!. An empty `what`
    // is found at the start position itself.
    if (start.v > t.size() + 1) return error(ErrorValue::Value);
    if (w.empty()) return Operand::num(static_cast<double>(start.v));
    for (std::size_t p = start.v - 1; p < t.size(); ++p) {
        bool hit;
        if (search) {
            // SEARCH checks, at each position p, whether `what` followed by "*" matches the rest
            // of the text from p, so the pattern only has to match a prefix of that rest; case
            // handling is whatever wildcardMatch does.
            hit = wildcardMatch(u8(w) + "*", u8(std::u16string_view(t).substr(p)));
        } else {
            // FIND compares code units exactly. Example FIND("b", "abcb", 3) tests p = 2 ("c") and
            // then p = 3, returning 4.
            hit = t.compare(p, w.size(), w) == 0;
        }
        if (hit) return Operand::num(static_cast<double>(p + 1));
    }
    return error(ErrorValue::Value);
}

}  // namespace

Operand evalDollar(Evaluator& ev, const Args& args) { return fixedOrDollar(ev, args, true); }
Operand evalFixed(Evaluator& ev, const Args& args) { return fixedOrDollar(ev, args, false); }

Operand evalLen(Evaluator& ev, const Args& args) {
    const auto s = str(ev, args[0]);
    if (s.err) return error(*s.err);
    // A character outside the Basic Multilingual Plane counts as 2, being two UTF-16 units.
    return Operand::num(static_cast<double>(utf16Length(s.v)));
}

Operand evalLower(Evaluator& ev, const Args& args) {
    const auto s = str(ev, args[0]);
    if (s.err) return error(*s.err);
    std::string out = s.v;
    // Works byte by byte on the UTF-8 text through the lower helper.
    for (char& c : out) c = lower(c);
    return Operand::str(out);
}

Operand evalUpper(Evaluator& ev, const Args& args) {
    const auto s = str(ev, args[0]);
    if (s.err) return error(*s.err);
    std::string out = s.v;
    // Only the bytes a to z change; UTF-8 multi-byte sequences use only bytes from 0x80 up, so
    // they pass through unchanged.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return Operand::str(out);
}

// PROPER: the first letter of every word upper case, the others lower.
Operand evalProper(Evaluator& ev, const Args& args) {
    const auto s = str(ev, args[0]);
    if (s.err) return error(*s.err);
    std::u16string t = u16(s.v);
    bool inWord = false;
    for (char16_t& c : t) {
        // Whether the next character starts a word depends on the character just converted.
        // Example "o'neil 2nd" gives "O'Neil 2Nd", since the apostrophe and the digit both end a
        // word.
        c = inWord ? lower16(c) : upper16(c);
        inWord = isLetter16(c);
    }
    return Operand::str(u8(t));
}

// TRIM: no blanks at the ends, single blanks inside.
Operand evalTrim(Evaluator& ev, const Args& args) {
    const auto s = str(ev, args[0]);
    if (s.err) return error(*s.err);
    std::string out;
    for (char c : s.v) {
        // Only the space character is handled; tabs and other blanks stay. Leading spaces are
        // dropped because out is still empty, and runs of spaces collapse to one.
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    // A run at the end leaves at most one space, which is removed here.
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return Operand::str(out);
}

// CLEAN: without the control characters 0 to 31.
Operand evalClean(Evaluator& ev, const Args& args) {
    const auto s = str(ev, args[0]);
    if (s.err) return error(*s.err);
    std::string out;
    for (char c : s.v)
        if (static_cast<unsigned char>(c) >= 32) out += c;
    return Operand::str(out);
}

Operand evalLeft(Evaluator& ev, const Args& args) {
    const auto s = str(ev, args[0]);
    if (s.err) return error(*s.err);
    const auto n = numOr(ev, args, 1, 1);
    if (n.err) return error(*n.err);
    if (std::trunc(n.v) < 0) return error(ErrorValue::Value);
    const std::u16string t = u16(s.v);
    // The count defaults to 1, is truncated and capped at 1e9, and a negative count gives #VALUE!;
    // substr stops at the end of the text.
    return Operand::str(u8(std::u16string_view(t).substr(0, static_cast<std::size_t>(std::min(std::trunc(n.v), 1e9)))));
}

Operand evalRight(Evaluator& ev, const Args& args) {
    const auto s = str(ev, args[0]);
    if (s.err) return error(*s.err);
    const auto n = numOr(ev, args, 1, 1);
    if (n.err) return error(*n.err);
    if (std::trunc(n.v) < 0) return error(ErrorValue::Value);
    const std::u16string t = u16(s.v);
    // k is clamped to the length, so t.size() - k never wraps. Example "hello" with 3 gives
    // substr(2), which is "llo".
    const std::size_t k = static_cast<std::size_t>(std::min(std::trunc(n.v), static_cast<double>(t.size())));
    return Operand::str(u8(std::u16string_view(t).substr(t.size() - k)));
}

Operand evalMid(Evaluator& ev, const Args& args) {
    const auto s = str(ev, args[0]);
    if (s.err) return error(*s.err);
    const auto start = position(ev, args, 1, 1);
    if (start.err) return error(*start.err);
    const auto n = num(ev, args[2]);
    if (n.err) return error(*n.err);
    if (std::trunc(n.v) < 0) return error(ErrorValue::Value);
    const std::u16string t = u16(s.v);
    // A start past the last character gives "" instead of the out-of-range error substr would
    // raise; unlike LEFT and RIGHT, the count has no default.
    if (start.v > t.size()) return Operand::str("");
    return Operand::str(
        u8(std::u16string_view(t).substr(start.v - 1, static_cast<std::size_t>(std::min(std::trunc(n.v), 1e9)))));
}

Operand evalConcatenate(Evaluator& ev, const Args& args) {
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto s = str(ev, args[i]);
        if (s.err) return error(*s.err);
        out += s.v;
    }
    // The 32767 limit is checked in UTF-16 units on the joined result.
    if (utf16Length(out) > kMaxText) return error(ErrorValue::Value);
    return Operand::str(std::move(out));
}

Operand evalRept(Evaluator& ev, const Args& args) {
    const auto s = str(ev, args[0]);
    if (s.err) return error(*s.err);
    const auto n = num(ev, args[1]);
    if (n.err) return error(*n.err);
    const double times = std::trunc(n.v);
    if (times < 0) return error(ErrorValue::Value);
    const std::size_t len = utf16Length(s.v);
    // The size is checked as times × length before anything is built, so a huge count fails at
    // once. Example "ab" 20000 times is 40000 > 32767, which gives #VALUE!. An empty text gives ""
    // for any count.
    if (len > 0 && times * static_cast<double>(len) > kMaxText) return error(ErrorValue::Value);
    std::string out;
    for (double i = 0; i < times && len > 0; ++i) out += s.v;
    return Operand::str(std::move(out));
}

Operand evalExact(Evaluator& ev, const Args& args) {
    const auto a = str(ev, args[0]);
    if (a.err) return error(*a.err);
    const auto b = str(ev, args[1]);
    if (b.err) return error(*b.err);
    // Byte comparison, so case and every other difference count.
    return Operand::boolean_(a.v == b.v);
}

Operand evalFind(Evaluator& ev, const Args& args) { return findText(ev, args, false); }
Operand evalSearch(Evaluator& ev, const Args& args) { return findText(ev, args, true); }

// REPLACE(text, start, count, new)
Operand evalReplace(Evaluator& ev, const Args& args) {
    const auto s = str(ev, args[0]);
    if (s.err) return error(*s.err);
    const auto start = position(ev, args, 1, 1);
    if (start.err) return error(*start.err);
    const auto n = num(ev, args[2]);
    if (n.err) return error(*n.err);
    if (std::trunc(n.v) < 0) return error(ErrorValue::Value);
    const auto with = str(ev, args[3]);
    if (with.err) return error(*with.err);
    std::u16string t = u16(s.v);
    // A start past the end clamps to the end, so the new text is appended, and the count is
    // clamped to what remains. Example REPLACE("abcdef", 3, 2, "X"): from = 2, count = 2, giving
    // "abXef".
    const std::size_t from = std::min(start.v - 1, t.size());
    const std::size_t count = static_cast<std::size_t>(std::min(std::trunc(n.v), static_cast<double>(t.size() - from)));
    t.replace(from, count, u16(with.v));
    return textResult(t);
}

// SUBSTITUTE(text, old, new, instance): every occurrence, or only the
// instance-th one.
Operand evalSubstitute(Evaluator& ev, const Args& args) {
    const auto s = str(ev, args[0]);
    if (s.err) return error(*s.err);
    const auto from = str(ev, args[1]);
    if (from.err) return error(*from.err);
    const auto to = str(ev, args[2]);
    if (to.err) return error(*to.err);
    std::optional<double> instance;
    if (args.size() > 3 && args[3].kind != Kind::Missing) {
        const auto k = num(ev, args[3]);
        if (k.err) return error(*k.err);
        if (std::trunc(k.v) < 1) return error(ErrorValue::Value);
        instance = std::trunc(k.v);
    }
    // Without this return, find would keep matching the empty text at the same index, because i =
    // hit + 0 never advances.
    if (from.v.empty()) return Operand::str(s.v);
    std::string out;
    double seen = 0;
    std::size_t i = 0;
    // Occurrences are found left to right without overlapping. Example SUBSTITUTE("a-b-c", "-",
    // "+", 2) keeps the first "-" and gives "a-b+c".
    for (std::size_t hit; (hit = s.v.find(from.v, i)) != std::string::npos;) {
        ++seen;
        out.append(s.v, i, hit - i);
        out += (!instance || *instance == seen) ? to.v : from.v;
        i = hit + from.v.size();
    }
    out.append(s.v, i);
    if (utf16Length(out) > kMaxText) return error(ErrorValue::Value);
    return Operand::str(std::move(out));
}

// CHAR(n): the character of Windows-1252 code n (1 to 255).
Operand evalChar(Evaluator& ev, const Args& args) {
    const auto n = num(ev, args[0]);
    if (n.err) return error(*n.err);
    const double c = std::trunc(n.v);
    if (c < 1 || c > 255) return error(ErrorValue::Value);
    const auto code = static_cast<unsigned>(c);
    // Codes 0x80 to 0x9F go through the table, and every other code is taken as that code point.
    const char16_t ch = code >= 0x80 && code < 0xA0 ? kCp1252High[code - 0x80] : static_cast<char16_t>(code);
    return Operand::str(u8(std::u16string(1, ch)));
}

// CODE(text): the Windows-1252 code of the first character; 63 ("?") for
// a character that code page does not have.
Operand evalCode(Evaluator& ev, const Args& args) {
    const auto s = str(ev, args[0]);
    if (s.err) return error(*s.err);
    const std::u16string t = u16(s.v);
    if (t.empty()) return error(ErrorValue::Value);
    const char16_t ch = t[0];
    // Only the first UTF-16 unit is looked at. Units below 0x80 and from 0xA0 to 0xFF are their
    // own codes; any other unit is looked up in reverse in the table.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return Operand::num(ch);
    for (unsigned i = 0; i < 32; ++i)
        if (kCp1252High[i] == ch) return Operand::num(0x80 + i);
    return Operand::num('?');
}

// T: a text stays, anything else is "" (errors pass).
Operand evalT(Evaluator& ev, const Args& args) {
    Operand s = args[0];
    // An area gives its top-left cell; other references go through scalar.
    if (s.kind == Kind::Area) s = ev.cellAt(s.ref.sheet, s.ref.range.left, s.ref.range.top);
    else if (s.isReference()) s = ev.scalar(s);
    // Numbers, booleans and empty values all become "".
    if (s.kind == Kind::Text || s.kind == Kind::Error) return s;
    return Operand::str("");
}

// VALUE: a text read the way typed input reads numbers, percentages, dates
// and times; #VALUE! for any other text.
Operand evalValue(Evaluator& ev, const Args& args) {
    Operand s = args[0].isReference() ? ev.scalar(args[0]) : args[0];
    if (s.kind == Kind::Error) return s;
    if (s.kind == Kind::Number) return s;
    // A boolean gives #VALUE!, while empty and omitted values give 0.
    if (s.kind == Kind::Empty || s.kind == Kind::Missing) return Operand::num(0);
    if (s.kind != Kind::Text) return error(ErrorValue::Value);
    const char dec = ev.decimalSeparator();
    // The list separator becomes ';' where the decimal mark is ',', so that the two marks never
    // coincide.
    const Locale locale{dec, dec == ',' ? ';' : ','};
    std::string_view t = s.text;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (t.empty()) return error(ErrorValue::Value);
    std::string text(t);
    // Only a single leading '$' is removed, after the spaces are trimmed.
    if (!text.empty() && text.front() == '$') text.erase(0, 1);  // a currency sign
    const TypedInput in = parseTypedInput(text, FormatKind::General, locale, ev.dateSystem() == DateSystem::Date1904);
    // Input that reads as a formula, or as anything other than a number, gives #VALUE!.
    if (in.formula || !in.value.isNumber()) return error(ErrorValue::Value);
    return Operand::num(in.value.number());
}

// TEXT(value, format): the value as a cell of standard width under that
// number format code shows it (the number format engine; General takes at
// most 11 characters). A value the code cannot show (a negative date, a
// number no section takes) gives #VALUE!, as in Excel.
Operand evalText(Evaluator& ev, const Args& args) {
    Operand v = args[0].isReference() ? ev.scalar(args[0]) : args[0];
    if (v.kind == Kind::Error) return v;
    const auto code = str(ev, args[1]);
    if (code.err) return error(*code.err);
    // A text that reads as a number is formatted as that number; any other text is returned
    // unchanged, ignoring the format.
    if (v.kind == Kind::Text) {
        double d;
        if (!parseNumberText(v.text, ev.decimalSeparator(), d)) return v;
        v = Operand::num(d);
    }
    const auto x = num(ev, v);
    if (x.err) return error(*x.err);
    const char dec = ev.decimalSeparator();
    const Locale locale{dec, dec == ',' ? ';' : ','};
    const FormattedText shown = formatWithCode(Value(x.v), code.v, locale, ev.dateSystem() == DateSystem::Date1904);
    // A value that the format code cannot show is reported as overflow and gives #VALUE!.
    if (shown.overflow) return error(ErrorValue::Value);
    return Operand::str(shown.text);
}

}  // namespace gridmont
