// Compiling a format code: sections, their brackets (colour, condition,
// currency, elapsed time) and tokens, then what each token means in its
// section (a comma groups or scales, an 'm' is a month or minutes, ...).
#include "platform/book/numberformat/FormatSections.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace gridmont::numfmt {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view word) {
    if (s.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(s[at + i]) != word[i]) return false;
    return true;
}

// Bytes of the UTF-8 character that starts at s[i] (1 for a stray byte).
std::size_t charLength(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return std::min(n, s.size() - i);
}

// The code's sections: ';' outside quotes, escapes and brackets.
std::vector<std::string_view> splitSections(std::string_view code) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const auto end = code.find('"', i + 1);
            i = end == std::string_view::npos ? code.size() : end;
        } else if ((c == '\\' || c == '_' || c == '*') && i + 1 < code.size()) {
            i += charLength(code, i + 1);
        } else if (c == '[') {
            const auto end = code.find(']', i + 1);
            i = end == std::string_view::npos ? code.size() : end;
        } else if (c == ';') {
            out.push_back(code.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(code.substr(start));
    return out;
}

// Book colour numbers of the eight named colours (palette entries 8..15).
constexpr std::array<std::string_view, 8> kColorNames{"black", "white",  "red",     "green",
                                                      "blue",  "yellow", "magenta", "cyan"};

void appendLiteral(Section& s, std::string_view text) {
    if (!s.tokens.empty() && s.tokens.back().kind == Tok::Literal) s.tokens.back().text.append(text);
    else s.tokens.push_back({Tok::Literal, 0, 0, std::string(text)});
}

std::optional<Condition> parseCondition(std::string_view inner) {
    Condition c;
    std::size_t n = 1;
    if (inner.starts_with("<=")) c.op = Condition::Op::Le, n = 2;
    else if (inner.starts_with(">=")) c.op = Condition::Op::Ge, n = 2;
    else if (inner.starts_with("<>")) c.op = Condition::Op::Ne, n = 2;
    else if (inner[0] == '<') c.op = Condition::Op::Lt;
    else if (inner[0] == '>') c.op = Condition::Op::Gt;
    else c.op = Condition::Op::Eq;
    std::string_view number = inner.substr(n);
    while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    const auto res = std::from_chars(number.data(), number.data() + number.size(), c.value);
    if (res.ec != std::errc() || !std::isfinite(c.value)) return std::nullopt;
    return c;
}

// "[...]": a colour, a condition, a currency and locale ("[$€-407]"), an
// elapsed time unit; anything else (locale ids, calendars) shows nothing.
void readBracket(Section& s, std::string_view inner) {
    if (inner.empty()) return;
    std::string low;
    for (char c : inner) low += lower(c);
    if (inner[0] == '<' || inner[0] == '>' || inner[0] == '=') {
        s.condition = parseCondition(inner);
        return;
    }
    if (inner[0] == '$') {
        const auto dash = inner.find('-', 1);
        const std::string_view symbol = inner.substr(1, dash == std::string_view::npos ? inner.npos : dash - 1);
        if (!symbol.empty()) {
            appendLiteral(s, symbol);
            s.currency = true;
        }
        // The locale: language in the low 16 bits, calendar type in bits
        // 16..23. A tag without a symbol is the code's own locale, whose
        // separators its numbers show; a currency's tag names only the
        // currency.
        unsigned locale = 0;
        if (dash != std::string_view::npos &&
            std::from_chars(inner.data() + dash + 1, inner.data() + inner.size(), locale, 16).ec == std::errc()) {
            s.japaneseEra = (locale & 0xFFFF) == 0x0411 || ((locale >> 16) & 0xFF) == 3;
            if (symbol.empty()) s.language = static_cast<std::uint16_t>(locale & 0xFFFF);
        }
        return;
    }
    if (std::all_of(low.begin(), low.end(), [&](char c) { return c == low[0]; }) &&
        (low[0] == 'h' || low[0] == 'm' || low[0] == 's')) {
        s.tokens.push_back({Tok::Elapsed, static_cast<std::uint8_t>(std::min<std::size_t>(low.size(), 2)), low[0],
                            "[" + std::string(inner) + "]"});
        return;
    }
    for (std::size_t i = 0; i < kColorNames.size(); ++i)
        if (low == kColorNames[i]) {
            s.color = static_cast<int>(i);
            return;
        }
    for (std::string_view prefix : {"color", "colour"})
        if (low.starts_with(prefix)) {
            int n = 0;
            const auto res = std::from_chars(low.data() + prefix.size(), low.data() + low.size(), n);
            if (res.ec == std::errc() && res.ptr == low.data() + low.size() && n >= 1 && n <= 56) s.color = n - 1;
            return;
        }
}

bool isDateLetter(char c) { return c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's' || c == 'e' || c == 'g'; }

Tok dateTok(char c) {
    switch (c) {
    case 'e': return Tok::EraYear;
    case 'g': return Tok::EraName;
    case 'y': return Tok::Year;
    case 'm': return Tok::Month;
    case 'd': return Tok::Day;
    case 'h': return Tok::Hour;
    default: return Tok::Second;
    }
}

// The tokens of one section, each as the code wrote it.
Section tokenize(std::string_view code) {
    Section s;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        const char lc = lower(c);
        if (c == '"') {
            const auto end = code.find('"', i + 1);
            const std::size_t stop = end == std::string_view::npos ? code.size() : end;
            appendLiteral(s, code.substr(i + 1, stop - i - 1));
            i = stop;
        } else if ((c == '\\' || c == '_' || c == '*') && i + 1 < code.size()) {
            const std::size_t n = charLength(code, i + 1);
            const std::string_view next = code.substr(i + 1, n);
            if (c == '\\') appendLiteral(s, next);
            else s.tokens.push_back({c == '_' ? Tok::Skip : Tok::Fill, 0, 0, std::string(next)});
            i += n;
        } else if (c == '[') {
            const auto end = code.find(']', i + 1);
            const std::size_t stop = end == std::string_view::npos ? code.size() : end;
            readBracket(s, code.substr(i + 1, stop - i - 1));
            i = stop;
        } else if (c == '0' || c == '#' || c == '?') {
            s.tokens.push_back({Tok::Digit, 1, c, std::string(1, c)});
        } else if (c == '.') {
            s.tokens.push_back({Tok::Point, 0, c, "."});
        } else if (c == ',') {
            s.tokens.push_back({Tok::Comma, 0, c, ","});
        } else if (c == '%') {
            s.tokens.push_back({Tok::Percent, 0, c, "%"});
        } else if (c == '/') {
            s.tokens.push_back({Tok::Slash, 0, c, "/"});
        } else if (c == '@') {
            s.tokens.push_back({Tok::Text, 0, c, "@"});
        } else if (lc == 'e' && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
            s.tokens.push_back({Tok::Exponent, 0, code[i + 1], std::string(code.substr(i, 2))});
            ++i;
        } else if (lc == 'g' && startsWithNoCase(code, i, "general")) {
            s.tokens.push_back({Tok::General, 0, 0, std::string(code.substr(i, 7))});
            i += 6;
        } else if (lc == 'a' && startsWithNoCase(code, i, "am/pm")) {
            s.tokens.push_back({Tok::AmPm, 0, 0, std::string(code.substr(i, 5))});
            i += 4;
        } else if (lc == 'a' && startsWithNoCase(code, i, "a/p")) {
            s.tokens.push_back({Tok::AmPm, 0, 0, std::string(code.substr(i, 3))});
            i += 2;
        } else if (isDateLetter(lc)) {
            std::size_t j = i;
            while (j < code.size() && lower(code[j]) == lc) ++j;
            s.tokens.push_back({dateTok(lc), static_cast<std::uint8_t>(std::min<std::size_t>(j - i, 255)), lc,
                                std::string(code.substr(i, j - i))});
            i = j - 1;
        } else {
            const std::size_t n = charLength(code, i);
            appendLiteral(s, code.substr(i, n));
            i += n - 1;
        }
    }
    return s;
}

bool isDateTok(Tok k) {
    return k == Tok::Year || k == Tok::Month || k == Tok::Day || k == Tok::Hour || k == Tok::Minute ||
           k == Tok::Second || k == Tok::AmPm || k == Tok::Elapsed || k == Tok::EraYear || k == Tok::EraName;
}

void toLiteral(Section& s, std::size_t i) {
    Token& t = s.tokens[i];
    t.kind = Tok::Literal;
    // Join with a literal before it, so a run of literals stays one token.
    if (i > 0 && s.tokens[i - 1].kind == Tok::Literal) {
        s.tokens[i - 1].text += t.text;
        s.tokens.erase(s.tokens.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Turns every token outside `keep` into literal text.
template <typename Keep>
void literalsExcept(Section& s, Keep keep) {
    for (std::size_t i = 0; i < s.tokens.size();) {
        const std::size_t before = s.tokens.size();
        if (!keep(s.tokens[i].kind)) toLiteral(s, i);
        if (s.tokens.size() == before) ++i;
    }
}

// A date/time section: 'm' next to hours or seconds is minutes, ".0" after
// seconds is a fraction of a second, everything else numeric is literal.
void resolveDate(Section& s) {
    auto near = [&](std::size_t i, int step) -> const Token* {
        for (auto j = static_cast<std::ptrdiff_t>(i) + step; j >= 0 && j < static_cast<std::ptrdiff_t>(s.tokens.size());
             j += step)
            if (isDateTok(s.tokens[static_cast<std::size_t>(j)].kind)) return &s.tokens[static_cast<std::size_t>(j)];
        return nullptr;
    };
    for (std::size_t i = 0; i < s.tokens.size(); ++i) {
        Token& t = s.tokens[i];
        if (t.kind != Tok::Month || t.count > 2) continue;
        const Token* before = near(i, -1);
        const Token* after = near(i, +1);
        if ((before && (before->kind == Tok::Hour || (before->kind == Tok::Elapsed && before->ch == 'h'))) ||
            (after && (after->kind == Tok::Second || (after->kind == Tok::Elapsed && after->ch == 's'))))
            t.kind = Tok::Minute;
    }
    bool seconds = false;
    for (std::size_t i = 0; i < s.tokens.size(); ++i) {
        Token& t = s.tokens[i];
        if (t.kind == Tok::Second || (t.kind == Tok::Elapsed && t.ch == 's')) seconds = true;
        if (t.kind == Tok::Point && seconds && i + 1 < s.tokens.size() && s.tokens[i + 1].kind == Tok::Digit &&
            s.tokens[i + 1].ch == '0') {
            std::size_t j = i + 1;
            while (j < s.tokens.size() && s.tokens[j].kind == Tok::Digit && s.tokens[j].ch == '0') ++j;
            t.kind = Tok::SubSecond;
            t.count = static_cast<std::uint8_t>(std::min<std::size_t>(j - i - 1, 3));
            s.subSecondDigits = std::max<int>(s.subSecondDigits, t.count);
            s.tokens.erase(s.tokens.begin() + static_cast<std::ptrdiff_t>(i + 1),
                           s.tokens.begin() + static_cast<std::ptrdiff_t>(j));
        }
    }
    for (const Token& t : s.tokens) {
        if (t.kind == Tok::AmPm) s.ampm = true;
        if (t.kind == Tok::Elapsed) s.elapsed = true;
    }
    literalsExcept(s, [](Tok k) {
        return isDateTok(k) || k == Tok::SubSecond || k == Tok::Literal || k == Tok::Skip || k == Tok::Fill;
    });
}

// A fixed denominator ("?/10", "# ??/100", "?/105"): its zeros were read as
// digit placeholders; they join the literal digits before and after them,
// so that the denominator is one literal starting at `at`.
void joinDenominator(std::vector<Token>& t, std::size_t at) {
    auto isDigitText = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    while (at + 1 < t.size() && isDigitText(t[at].text)) {
        Token& k = t[at + 1];
        if (k.kind == Tok::Digit && k.ch == '0') {
            t[at].text += '0';
        } else if (k.kind == Tok::Literal && !k.text.empty() && k.text[0] >= '0' && k.text[0] <= '9') {
            t[at].text += k.text;
        } else {
            break;
        }
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(at + 1));
    }
}

// A number section: the first point, the first exponent and the fraction
// bar count; a comma between digits groups thousands, one after the last
// digit divides by 1000; the rest is literal.
void resolveNumber(Section& s) {
    std::vector<Token>& t = s.tokens;
    bool point = false, exponent = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Tok::Point) {
            if (point || exponent) t[i].kind = Tok::Literal;
            point = true;
        } else if (t[i].kind == Tok::Exponent) {
            if (exponent) t[i].kind = Tok::Literal;
            exponent = true;
        }
    }
    // A fraction: digits before the bar, digits (placeholders or a fixed
    // denominator) after it, no decimal point or exponent.
    const auto slash = std::find_if(t.begin(), t.end(), [](const Token& k) { return k.kind == Tok::Slash; });
    if (slash != t.end() && !point && !exponent) {
        const bool digitsBefore = std::any_of(t.begin(), slash, [](const Token& k) { return k.kind == Tok::Digit; });
        const auto next = slash + 1;
        const bool digitsAfter =
            next != t.end() &&
            (next->kind == Tok::Digit || (next->kind == Tok::Literal && next->text[0] >= '1' && next->text[0] <= '9'));
        s.fraction = digitsBefore && digitsAfter;
        if (s.fraction && next->kind == Tok::Literal) joinDenominator(t, static_cast<std::size_t>(next - t.begin()));
    }
    bool seenSlash = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Tok::Slash) {
            if (!s.fraction || seenSlash) t[i].kind = Tok::Literal;
            seenSlash = true;
        }
    }
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != Tok::Comma) continue;
        const bool digitBefore = i > 0 && (t[i - 1].kind == Tok::Digit || t[i - 1].kind == Tok::Scale);
        const bool digitAfter = i + 1 < t.size() && t[i + 1].kind == Tok::Digit;
        if (digitBefore && digitAfter) {
            s.grouping = true;
            t[i].kind = Tok::Literal;
            t[i].text.clear();  // grouping shows between the digits, not here
        } else if (digitBefore) {
            t[i].kind = Tok::Scale;
        } else {
            t[i].kind = Tok::Literal;
        }
    }
    // Grouping commas left empty literals behind: drop them.
    t.erase(std::remove_if(t.begin(), t.end(), [](const Token& k) { return k.kind == Tok::Literal && k.text.empty(); }),
            t.end());
    bool afterPoint = false, afterExp = false;
    for (const Token& k : t) {
        switch (k.kind) {
        case Tok::Point:
            afterPoint = true;
            s.hasPoint = true;
            break;
        case Tok::Exponent:
            afterExp = true;
            s.hasExponent = true;
            break;
        case Tok::Digit:
            if (afterExp) ++s.expDigits;
            else if (afterPoint) ++s.fracDigits;
            else {
                ++s.intDigits;
                if (k.ch == '0') ++s.intZeros;
            }
            break;
        case Tok::Percent: ++s.percents; break;
        case Tok::Scale: ++s.scales; break;
        case Tok::Text: s.textAt = true; break;
        case Tok::General: s.general = true; break;
        default: break;
        }
    }
    // An exponent without digits is a literal "E+".
    if (s.hasExponent && s.expDigits == 0) {
        s.hasExponent = false;
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i].kind == Tok::Exponent) toLiteral(s, i);
    }
}

bool hasCurrencySymbol(const Section& s) {
    static constexpr std::string_view kSymbols[] = {"$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5"};  // $ € £ ¥
    for (const Token& t : s.tokens)
        if (t.kind == Tok::Literal)
            for (auto sym : kSymbols)
                if (t.text.find(sym) != std::string::npos) return true;
    return false;
}

Section compileSection(std::string_view text) {
    Section s = tokenize(text);
    s.date = std::any_of(s.tokens.begin(), s.tokens.end(), [](const Token& t) { return isDateTok(t.kind); });
    if (s.date) resolveDate(s);
    else resolveNumber(s);
    s.currency = s.currency || hasCurrencySymbol(s);
    return s;
}

// A text section shows literals and the text itself only.
void makeTextSection(Section& s) {
    s.textAt = std::any_of(s.tokens.begin(), s.tokens.end(), [](const Token& t) { return t.kind == Tok::Text; });
    literalsExcept(s, [](Tok k) { return k == Tok::Literal || k == Tok::Text || k == Tok::Skip || k == Tok::Fill; });
}

FormatKind kindOf(const Compiled& c) {
    if (c.numeric.empty()) return c.textSection ? FormatKind::Text : FormatKind::General;
    const Section& s = c.numeric.front();
    if (s.date) {
        if (s.elapsed) return FormatKind::Elapsed;
        const bool date = std::any_of(s.tokens.begin(), s.tokens.end(), [](const Token& t) {
            return t.kind == Tok::Year || t.kind == Tok::Month || t.kind == Tok::Day || t.kind == Tok::EraYear ||
                   t.kind == Tok::EraName;
        });
        return date ? FormatKind::Date : FormatKind::Time;
    }
    if (s.general && !s.hasDigits()) return s.currency ? FormatKind::Currency : FormatKind::General;
    if (s.fraction) return FormatKind::Fraction;
    if (s.hasExponent) return FormatKind::Scientific;
    if (s.percents > 0) return FormatKind::Percent;
    if (s.currency && s.hasDigits()) return FormatKind::Currency;
    if (s.hasDigits()) return FormatKind::Number;
    return FormatKind::Literal;
}

}  // namespace

bool Condition::holds(double v) const {
    switch (op) {
    case Op::Lt: return v < value;
    case Op::Le: return v <= value;
    case Op::Gt: return v > value;
    case Op::Ge: return v >= value;
    case Op::Eq: return v == value;
    case Op::Ne: return v != value;
    }
    return false;
}

void compile(std::string_view code, Compiled& out) {
    out.code.assign(code);
    out.numeric.clear();
    out.textSection.reset();
    out.language = 0;
    const auto blank = code.find_first_not_of(' ') == std::string_view::npos;
    if (blank) {
        out.numeric.push_back(compileSection("General"));
        out.kind = FormatKind::General;
        return;
    }
    std::vector<std::string_view> parts = splitSections(code);
    if (parts.size() > 4) parts.resize(4);
    for (auto part : parts) out.numeric.push_back(compileSection(part));
    // The fourth section, or a last one that shows '@' and no digits,
    // takes texts.
    Section& last = out.numeric.back();
    const bool takesText = out.numeric.size() == 4 || (!last.date && !last.hasDigits() && !last.general &&
                                                       std::any_of(last.tokens.begin(), last.tokens.end(),
                                                                   [](const Token& t) { return t.kind == Tok::Text; }));
    if (takesText) {
        out.textSection = std::move(last);
        out.numeric.pop_back();
        makeTextSection(*out.textSection);
    }
    out.kind = kindOf(out);
    const auto tagged =
        std::find_if(out.numeric.begin(), out.numeric.end(), [](const Section& s) { return s.language; });
    out.language = tagged == out.numeric.end() ? 0 : tagged->language;
}

}  // namespace gridmont::numfmt
