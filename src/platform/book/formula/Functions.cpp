// Value conversions, argument coercion and operators, with spreadsheet
// semantics: arguments are coerced as Excel coerces them, the first error
// met is the result. The evaluators of the function table live beside this
// file, one file per family (FunctionsMath.cpp, FunctionsText.cpp, ...).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/book/formula/FunctionHelpers.h"

namespace gridmont {

using fn::Kind;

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

namespace fn {

Got<double> num(Evaluator& ev, const Operand& arg) {
    const Operand s = arg.isReference() ? ev.scalar(arg) : arg;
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
    case Kind::Array: {
        const Matrix& m = ev.matrix(s);
        if (m.cells.empty()) return {0.0, ErrorValue::Value};
        return num(ev, m.cells[0]);
    }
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
    Operand s = arg.isReference() ? ev.scalar(arg) : arg;
    if (s.kind == Kind::Array) {
        const Matrix& m = ev.matrix(s);
        if (m.cells.empty()) return {{}, ErrorValue::Value};
        s = m.cells[0];
    }
    if (s.kind == Kind::Error) return {{}, s.error};
    if (s.isReference()) return {{}, ErrorValue::Value};
    return {textOf(ev, s), {}};
}

Got<bool> boolean(Evaluator& ev, const Operand& arg) {
    Operand s = arg.isReference() ? ev.scalar(arg) : arg;
    if (s.kind == Kind::Array) {
        const Matrix& m = ev.matrix(s);
        if (m.cells.empty()) return {false, ErrorValue::Value};
        s = m.cells[0];
    }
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

Got<double> numOr(Evaluator& ev, const Args& args, std::size_t i, double fallback) {
    if (i >= args.size() || args[i].kind == Kind::Missing) return {fallback, {}};
    return num(ev, args[i]);
}

Got<bool> boolOr(Evaluator& ev, const Args& args, std::size_t i, bool fallback) {
    if (i >= args.size() || args[i].kind == Kind::Missing) return {fallback, {}};
    return boolean(ev, args[i]);
}

Operand numberResult(double d) {
    if (!std::isfinite(d)) return Operand::err(ErrorValue::Num);
    return Operand::num(d);
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameTextNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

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

std::size_t utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::size_t utf8Offset(std::string_view s, std::size_t index) {
    std::size_t i = 0;
    for (; i < s.size() && index > 0; --index) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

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

double roundDigits(double x, double digits, RoundMode mode) {
    const int d = static_cast<int>(std::trunc(std::clamp(digits, -400.0, 400.0)));
    const double scale = std::pow(10.0, std::abs(d));
    const double scaled = clean15(d >= 0 ? x * scale : x / scale);
    if (!std::isfinite(scaled)) return x;  // more digits than a double holds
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

std::optional<ErrorValue> collectNumbers(Evaluator& ev, const Args& args, std::size_t from, std::size_t to,
                                         bool textAndBools, std::vector<double>& out) {
    for (std::size_t i = from; i < to && i < args.size(); ++i) {
        const Operand& a = args[i];
        if (a.isReference() || a.kind == Kind::Array) {
            std::optional<ErrorValue> err;
            auto take = [&](const Operand& v) {
                if (err) return;
                if (v.kind == Kind::Number) out.push_back(v.number);
                else if (v.kind == Kind::Error) err = v.error;
                else if (textAndBools && v.kind == Kind::Bool) out.push_back(v.boolean ? 1 : 0);
                else if (textAndBools && v.kind == Kind::Text) out.push_back(0);
            };
            if (a.kind == Kind::Array) {
                for (const Operand& v : ev.matrix(a).cells) take(v);
            } else {
                forEachCell(ev, a, take);
            }
            if (err) return err;
        } else {
            const auto n = num(ev, a);  // a missing argument is 0
            if (n.err) return n.err;
            out.push_back(n.v);
        }
    }
    return std::nullopt;
}

std::optional<ErrorValue> valuesOf(Evaluator& ev, const Operand& arg, Matrix& out) {
    if (arg.kind == Kind::Array) {
        out = ev.matrix(arg);
        return std::nullopt;
    }
    if (!arg.isReference()) {
        out.rows = out.cols = 1;
        out.cells.assign(1, arg.kind == Kind::Missing ? Operand{} : arg);
        return std::nullopt;
    }
    if (arg.kind == Kind::Union) return ErrorValue::Ref;
    const SheetRange& r = arg.ref;
    const int height = r.range.bottom - r.range.top + 1;
    const int width = r.range.right - r.range.left + 1;
    const std::size_t rows = static_cast<std::size_t>(height);
    const std::size_t cols = static_cast<std::size_t>(width);
    // Arrays of whole columns would cost memory for empty cells: Excel's own
    // limit for one array is far below that.
    if (rows * cols > (std::size_t{1} << 22)) return ErrorValue::Num;
    out.rows = rows;
    out.cols = cols;
    out.cells.assign(rows * cols, Operand{});
    for (std::size_t y = 0; y < rows; ++y)
        for (std::size_t x = 0; x < cols; ++x)
            out.cells[y * cols + x] =
                ev.cellAt(r.sheet, r.range.left + static_cast<int>(x), r.range.top + static_cast<int>(y));
    return std::nullopt;
}

}  // namespace fn

namespace {

Operand power(double x, double y) {
    if (x == 0 && y == 0) return Operand::err(ErrorValue::Num);
    if (x == 0 && y < 0) return Operand::err(ErrorValue::Div0);
    if (x < 0 && y != std::trunc(y)) return Operand::err(ErrorValue::Num);
    return fn::numberResult(std::pow(x, y));
}

}  // namespace

Operand binaryOperator(Evaluator& ev, std::uint8_t op, const Operand& l, const Operand& r) {
    if (l.kind == Kind::Error) return l;
    if (r.kind == Kind::Error) return r;
    if (op == 0x08) {  // &
        return Operand::str(fn::textOf(ev, l) + fn::textOf(ev, r));
    }
    if (op >= 0x09 && op <= 0x0E) {
        const int c = fn::compareValues(l, r);
        switch (op) {
        case 0x09: return Operand::boolean_(c < 0);
        case 0x0A: return Operand::boolean_(c <= 0);
        case 0x0B: return Operand::boolean_(c == 0);
        case 0x0C: return Operand::boolean_(c >= 0);
        case 0x0D: return Operand::boolean_(c > 0);
        default: return Operand::boolean_(c != 0);
        }
    }
    const auto a = fn::num(ev, l);
    if (a.err) return Operand::err(*a.err);
    const auto b = fn::num(ev, r);
    if (b.err) return Operand::err(*b.err);
    switch (op) {
    case 0x03: return fn::numberResult(a.v + b.v);
    case 0x04: return fn::numberResult(a.v - b.v);
    case 0x05: return fn::numberResult(a.v * b.v);
    case 0x06: return b.v == 0 ? Operand::err(ErrorValue::Div0) : fn::numberResult(a.v / b.v);
    case 0x07: return power(a.v, b.v);
    default: return Operand::err(ErrorValue::Value);
    }
}

}  // namespace gridmont
