// Logical, information and mathematical functions.
#include <algorithm>
#include <cmath>

#include "platform/book/formula/FunctionHelpers.h"
#include "platform/book/formula/FunctionLibrary.h"

namespace gridmont {

using namespace fn;

namespace {

constexpr double kPi = 3.14159265358979323846;

// f(x) of the first argument, or its error.
template <class F>
Operand withNumber(Evaluator& ev, const Args& args, F&& f) {
    const auto x = num(ev, args[0]);
    if (x.err) return error(*x.err);
    return f(x.v);
}

// f(x, y) of the first two arguments.
template <class F>
Operand withNumbers(Evaluator& ev, const Args& args, F&& f) {
    const auto x = num(ev, args[0]);
    if (x.err) return error(*x.err);
    const auto y = num(ev, args[1]);
    if (y.err) return error(*y.err);
    return f(x.v, y.v);
}

Operand logical(Evaluator& ev, const Args& args, bool isAnd) {
    bool any = false, result = isAnd;
    auto take = [&](bool b) {
        any = true;
        result = isAnd ? (result && b) : (result || b);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Operand& a = args[i];
        if (a.isReference() || a.kind == Kind::Array) {
            std::optional<ErrorValue> err;
            auto visit = [&](const Operand& v) {
                if (err) return;
                if (v.kind == Kind::Number) take(v.number != 0);
                else if (v.kind == Kind::Bool) take(v.boolean);
                else if (v.kind == Kind::Error) err = v.error;
            };
            if (a.kind == Kind::Array) {
                for (const Operand& v : ev.matrix(a).cells) visit(v);
            } else {
                forEachCell(ev, a, visit);
            }
            if (err) return error(*err);
        } else if (a.kind != Kind::Missing && a.kind != Kind::Empty) {
            const auto b = boolean(ev, a);
            if (b.err) return error(*b.err);
            take(b.v);
        }
    }
    if (!any) return error(ErrorValue::Value);
    return Operand::boolean_(result);
}

// The value an IS function looks at: a reference's cell, an array's first.
Operand inspected(Evaluator& ev, const Operand& a) {
    if (a.kind == Kind::Array) {
        const Matrix& m = ev.matrix(a);
        return m.cells.empty() ? Operand{} : m.cells[0];
    }
    return a.isReference() ? ev.scalar(a) : a;
}

// FLOOR and CEILING as Excel 97-2003 define them: number and significance
// must share their sign; FLOOR rounds towards zero, CEILING away from it.
Operand floorCeiling(bool ceiling, double x, double s) {
    if (x == 0) return Operand::num(0);
    if (s == 0) return ceiling ? Operand::num(0) : error(ErrorValue::Div0);
    if ((x > 0) != (s > 0)) return error(ErrorValue::Num);
    const double q = clean15(x / s);
    return numberResult((ceiling ? std::ceil(q) : std::floor(q)) * s);
}

Operand rounding(Evaluator& ev, const Args& args, RoundMode mode, double defaultDigits) {
    const auto x = num(ev, args[0]);
    if (x.err) return error(*x.err);
    const auto d = numOr(ev, args, 1, defaultDigits);
    if (d.err) return error(*d.err);
    return numberResult(roundDigits(x.v, d.v, mode));
}

Operand power(double x, double y) {
    if (x == 0 && y == 0) return error(ErrorValue::Num);
    if (x == 0 && y < 0) return error(ErrorValue::Div0);
    if (x < 0 && y != std::trunc(y)) return error(ErrorValue::Num);
    return numberResult(std::pow(x, y));
}

}  // namespace

// ---- logical --------------------------------------------------------------

// IF: without a third argument a false condition gives FALSE; the chosen
// argument is returned as it is (a reference stays one).
Operand evalIf(Evaluator& ev, const Args& args) {
    const auto c = boolean(ev, args[0]);
    if (c.err) return error(*c.err);
    if (!c.v && args.size() < 3) return Operand::boolean_(false);
    const Operand& chosen = args[c.v ? 1 : 2];
    if (chosen.kind == Kind::Missing) return Operand::num(0);
    return chosen;
}
Operand evalAnd(Evaluator& ev, const Args& args) { return logical(ev, args, true); }
Operand evalOr(Evaluator& ev, const Args& args) { return logical(ev, args, false); }
Operand evalNot(Evaluator& ev, const Args& args) {
    const auto b = boolean(ev, args[0]);
    return b.err ? error(*b.err) : Operand::boolean_(!b.v);
}
Operand evalTrue(Evaluator&, const Args&) { return Operand::boolean_(true); }
Operand evalFalse(Evaluator&, const Args&) { return Operand::boolean_(false); }

// ---- information ----------------------------------------------------------

Operand evalIsna(Evaluator& ev, const Args& args) {
    const Operand s = inspected(ev, args[0]);
    return Operand::boolean_(s.kind == Kind::Error && s.error == ErrorValue::NA);
}
Operand evalIserror(Evaluator& ev, const Args& args) {
    return Operand::boolean_(inspected(ev, args[0]).kind == Kind::Error);
}
Operand evalIserr(Evaluator& ev, const Args& args) {
    const Operand s = inspected(ev, args[0]);
    return Operand::boolean_(s.kind == Kind::Error && s.error != ErrorValue::NA);
}
Operand evalIstext(Evaluator& ev, const Args& args) {
    return Operand::boolean_(inspected(ev, args[0]).kind == Kind::Text);
}
Operand evalIsnontext(Evaluator& ev, const Args& args) {
    return Operand::boolean_(inspected(ev, args[0]).kind != Kind::Text);
}
Operand evalIsnumber(Evaluator& ev, const Args& args) {
    return Operand::boolean_(inspected(ev, args[0]).kind == Kind::Number);
}
Operand evalIslogical(Evaluator& ev, const Args& args) {
    return Operand::boolean_(inspected(ev, args[0]).kind == Kind::Bool);
}
Operand evalIsblank(Evaluator& ev, const Args& args) {
    // Only an empty cell is blank; a missing argument is not a cell.
    return Operand::boolean_(args[0].isReference() && inspected(ev, args[0]).kind == Kind::Empty);
}
Operand evalIsref(Evaluator&, const Args& args) { return Operand::boolean_(args[0].isReference()); }
Operand evalNa(Evaluator&, const Args&) { return error(ErrorValue::NA); }

// TYPE: 1 number (and empty), 2 text, 4 boolean, 16 error, 64 array.
Operand evalType(Evaluator& ev, const Args& args) {
    const Operand& a = args[0];
    if (a.kind == Kind::Array) return Operand::num(64);
    if (a.kind == Kind::Union) return Operand::num(16);
    if (a.kind == Kind::Area && (a.ref.range.left != a.ref.range.right || a.ref.range.top != a.ref.range.bottom))
        return Operand::num(64);
    const Operand s = inspected(ev, a);
    switch (s.kind) {
    case Kind::Text: return Operand::num(2);
    case Kind::Bool: return Operand::num(4);
    case Kind::Error: return Operand::num(16);
    default: return Operand::num(1);
    }
}

// N: numbers stay, TRUE is 1, texts and FALSE 0; errors pass.
Operand evalN(Evaluator& ev, const Args& args) {
    Operand s = inspected(ev, args[0]);
    if (args[0].kind == Kind::Area) s = ev.cellAt(args[0].ref.sheet, args[0].ref.range.left, args[0].ref.range.top);
    switch (s.kind) {
    case Kind::Number: return s;
    case Kind::Bool: return Operand::num(s.boolean ? 1 : 0);
    case Kind::Error: return s;
    default: return Operand::num(0);
    }
}

// ---- mathematics ---------------------------------------------------------

Operand evalPi(Evaluator&, const Args&) { return Operand::num(kPi); }
Operand evalRand(Evaluator& ev, const Args&) { return Operand::num(ev.random()); }
Operand evalSin(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) { return numberResult(std::sin(x)); });
}
Operand evalCos(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) { return numberResult(std::cos(x)); });
}
Operand evalTan(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) { return numberResult(std::tan(x)); });
}
Operand evalAtan(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) { return numberResult(std::atan(x)); });
}
Operand evalAsin(Evaluator& ev, const Args& a) {
    return withNumber(ev, a,
                      [](double x) { return std::fabs(x) > 1 ? error(ErrorValue::Num) : numberResult(std::asin(x)); });
}
Operand evalAcos(Evaluator& ev, const Args& a) {
    return withNumber(ev, a,
                      [](double x) { return std::fabs(x) > 1 ? error(ErrorValue::Num) : numberResult(std::acos(x)); });
}
Operand evalSinh(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) { return numberResult(std::sinh(x)); });
}
Operand evalCosh(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) { return numberResult(std::cosh(x)); });
}
Operand evalTanh(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) { return numberResult(std::tanh(x)); });
}
Operand evalAsinh(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) { return numberResult(std::asinh(x)); });
}
Operand evalAcosh(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) { return x < 1 ? error(ErrorValue::Num) : numberResult(std::acosh(x)); });
}
Operand evalAtanh(Evaluator& ev, const Args& a) {
    return withNumber(
        ev, a, [](double x) { return std::fabs(x) >= 1 ? error(ErrorValue::Num) : numberResult(std::atanh(x)); });
}
Operand evalSqrt(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) { return x < 0 ? error(ErrorValue::Num) : numberResult(std::sqrt(x)); });
}
Operand evalExp(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) { return numberResult(std::exp(x)); });
}
Operand evalLn(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) { return x <= 0 ? error(ErrorValue::Num) : numberResult(std::log(x)); });
}
Operand evalLog10(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) { return x <= 0 ? error(ErrorValue::Num) : numberResult(std::log10(x)); });
}
Operand evalLog(Evaluator& ev, const Args& args) {
    const auto x = num(ev, args[0]);
    if (x.err) return error(*x.err);
    const auto base = numOr(ev, args, 1, 10);
    if (base.err) return error(*base.err);
    if (x.v <= 0 || base.v <= 0) return error(ErrorValue::Num);
    if (base.v == 1) return error(ErrorValue::Div0);
    return numberResult(std::log(x.v) / std::log(base.v));
}
Operand evalAbs(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) { return Operand::num(std::fabs(x)); });
}
Operand evalInt(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) { return Operand::num(std::floor(x)); });
}
Operand evalSign(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) { return Operand::num(x > 0 ? 1 : x < 0 ? -1 : 0); });
}
Operand evalRadians(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) { return Operand::num(x * kPi / 180); });
}
Operand evalDegrees(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) { return Operand::num(x * 180 / kPi); });
}

Operand evalRound(Evaluator& ev, const Args& args) { return rounding(ev, args, RoundMode::Nearest, 0); }
Operand evalRoundup(Evaluator& ev, const Args& args) { return rounding(ev, args, RoundMode::Up, 0); }
Operand evalRounddown(Evaluator& ev, const Args& args) { return rounding(ev, args, RoundMode::Down, 0); }
Operand evalTrunc(Evaluator& ev, const Args& args) { return rounding(ev, args, RoundMode::Down, 0); }

Operand evalMod(Evaluator& ev, const Args& a) {
    return withNumbers(ev, a, [](double x, double y) {
        if (y == 0) return error(ErrorValue::Div0);
        return numberResult(x - y * std::floor(x / y));
    });
}
// ATAN2(x, y): the angle of the point (x, y).
Operand evalAtan2(Evaluator& ev, const Args& a) {
    return withNumbers(ev, a, [](double x, double y) {
        if (x == 0 && y == 0) return error(ErrorValue::Div0);
        return numberResult(std::atan2(y, x));
    });
}
Operand evalPower(Evaluator& ev, const Args& a) { return withNumbers(ev, a, power); }
Operand evalFloor(Evaluator& ev, const Args& a) {
    return withNumbers(ev, a, [](double x, double s) { return floorCeiling(false, x, s); });
}
Operand evalCeiling(Evaluator& ev, const Args& a) {
    return withNumbers(ev, a, [](double x, double s) { return floorCeiling(true, x, s); });
}

// EVEN: away from zero to an even integer.
Operand evalEven(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) {
        const double r = std::ceil(clean15(std::fabs(x)) / 2) * 2;
        return Operand::num(std::copysign(r, x));
    });
}
// ODD: away from zero to an odd integer; ODD(0) is 1.
Operand evalOdd(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) {
        double r = std::ceil(clean15(std::fabs(x)));
        if (std::fmod(r, 2) == 0) r += 1;
        return Operand::num(x < 0 ? -r : r);
    });
}

Operand evalFact(Evaluator& ev, const Args& a) {
    return withNumber(ev, a, [](double x) {
        if (x < 0) return error(ErrorValue::Num);
        double f = 1;
        for (double k = 2; k <= std::floor(x); ++k) {
            f *= k;
            if (!std::isfinite(f)) return error(ErrorValue::Num);
        }
        return Operand::num(f);
    });
}

// COMBIN(n, k): both truncated; k of n without order.
Operand evalCombin(Evaluator& ev, const Args& a) {
    return withNumbers(ev, a, [](double n0, double k0) {
        const double n = std::trunc(n0), k = std::trunc(k0);
        if (n < 0 || k < 0 || n < k) return error(ErrorValue::Num);
        const double m = std::min(k, n - k);
        double r = 1;
        for (double i = 1; i <= m; ++i) {
            r = r * (n - m + i) / i;
            if (!std::isfinite(r)) return error(ErrorValue::Num);
        }
        return Operand::num(std::round(r));
    });
}

// MDETERM: the determinant of a square array of numbers (Gaussian
// elimination with partial pivoting).
Operand evalMdeterm(Evaluator& ev, const Args& args) {
    Matrix m;
    if (const auto e = valuesOf(ev, args[0], m)) return error(*e);
    if (m.rows != m.cols || m.rows == 0) return error(ErrorValue::Value);
    const std::size_t n = m.rows;
    std::vector<double> a(n * n);
    for (std::size_t i = 0; i < n * n; ++i) {
        if (m.cells[i].kind == Kind::Error) return m.cells[i];
        if (m.cells[i].kind != Kind::Number) return error(ErrorValue::Value);
        a[i] = m.cells[i].number;
    }
    double det = 1;
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[pivot * n + c])) pivot = r;
        if (a[pivot * n + c] == 0) return Operand::num(0);
        if (pivot != c) {
            for (std::size_t k = 0; k < n; ++k) std::swap(a[c * n + k], a[pivot * n + k]);
            det = -det;
        }
        det *= a[c * n + c];
        for (std::size_t r = c + 1; r < n; ++r) {
            const double f = a[r * n + c] / a[c * n + c];
            for (std::size_t k = c; k < n; ++k) a[r * n + k] -= f * a[c * n + k];
        }
    }
    return numberResult(det);
}

}  // namespace gridmont
