// Aggregates, counts, conditional sums and statistics.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/book/formula/FunctionHelpers.h"
#include "platform/book/formula/FunctionLibrary.h"

namespace gridmont {

using namespace fn;

namespace {

// Collects the numbers of every argument from index `from` to the end through collectNumbers; any
// error goes back through `err` while the vector is still returned, so callers must test `err`
// before using it. `textAndBools` is passed straight on, and only AVERAGEA sets it.
std::vector<double> numbersOf(Evaluator& ev, const Args& args, std::size_t from, std::optional<ErrorValue>& err,
                              bool textAndBools = false) {
    std::vector<double> v;
    err = collectNumbers(ev, args, from, args.size(), textAndBools, v);
    return v;
}

// A plain left-to-right sum; an empty vector gives 0.
double sumOf(const std::vector<double>& v) {
    double s = 0;
    for (double d : v) s += d;
    return s;
}

// Sum of squared deviations from the mean.
double deviations(const std::vector<double>& v) {
    // Takes two passes, the mean first and then the squared distances from it. An empty vector
    // would divide 0 by 0 here, so callers must reject it first, as spread does. Example {2, 4,
    // 6}: the mean is 4 and the sum is 4 + 0 + 4 = 8.
    const double mean = sumOf(v) / static_cast<double>(v.size());
    double s = 0;
    for (double d : v) s += (d - mean) * (d - mean);
    return s;
}

// Var and StDev are the sample forms, which divide by n - 1; VarP and StDevP are the population
// forms, which divide by n. The StDev kinds then take the square root.
enum class Spread { Var, VarP, StDev, StDevP };

Operand spread(const std::vector<double>& v, Spread kind) {
    const bool sample = kind == Spread::Var || kind == Spread::StDev;
    const double n = static_cast<double>(v.size());
    // The sample forms need at least two numbers and the population forms at least one; with fewer
    // the divisor would be zero, so the result is #DIV/0!. Example {2, 4, 6}: deviations give 8,
    // so Var = 8 / 2 = 4, StDev = 2 and VarP = 8 / 3 ≈ 2.667.
    if (n < (sample ? 2 : 1)) return error(ErrorValue::Div0);
    const double var = deviations(v) / (sample ? n - 1 : n);
    return numberResult(kind == Spread::StDev || kind == Spread::StDevP ? std::sqrt(var) : var);
}

// Shared by STDEV, STDEVP, VAR and VARP: it reads every argument from index 0, and a collection
// error wins over the calculation.
Operand spreadOf(Evaluator& ev, const Args& args, Spread kind) {
    std::optional<ErrorValue> err;
    const auto v = numbersOf(ev, args, 0, err);
    return err ? error(*err) : spread(v, kind);
}

// Takes the vector by value because it sorts it in place; an empty one gives #NUM!. Example {5, 1,
// 3, 2}: sorted {1, 2, 3, 5}, m = 2, even size, so (2 + 3) / 2 = 2.5; for {3, 1, 2}, m = 1 and the
// result is v[1] = 2.
Operand median(std::vector<double> v) {
    if (v.empty()) return error(ErrorValue::Num);
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return Operand::num(v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2);
}

Operand product(const std::vector<double>& v) {
    // No numbers at all gives 0, not the empty product 1.
    if (v.empty()) return Operand::num(0);
    double p = 1;
    for (double d : v) p *= d;
    return numberResult(p);
}

// COUNT counts numbers (and typed arguments that are or read as numbers);
// COUNTA counts every non-empty value. Errors are counted by COUNTA, never
// raised.
Operand count(Evaluator& ev, const Args& args, std::size_t from, bool all) {
    // The count is kept as a double because it is returned as a number operand.
    double n = 0;
    for (std::size_t i = from; i < args.size(); ++i) {
        const Operand& a = args[i];
        if (a.isReference()) {
            forEachCell(ev, a, [&](const Operand& v) {
                // Inside references and arrays COUNT takes only Number cells, so a boolean or a
                // numeric text held in a cell is not counted, although the same value given
                // directly as an argument is.
                if (all ? v.kind != Kind::Empty : v.kind == Kind::Number) ++n;
            });
        } else if (a.kind == Kind::Array) {
            for (const Operand& v : ev.matrix(a).cells)
                if (all ? v.kind != Kind::Empty : v.kind == Kind::Number) ++n;
        } else if (all) {
            // An omitted argument is the only direct argument that COUNTA skips; a direct error
            // value counts as one.
            if (a.kind != Kind::Missing) ++n;
        } else {
            double d;
            // A text argument counts only when it reads as a number under the book's decimal
            // separator, so "1,5" counts where the comma is the decimal point.
            if (a.kind == Kind::Number || a.kind == Kind::Bool ||
                (a.kind == Kind::Text && parseNumberText(a.text, ev.decimalSeparator(), d)))
                ++n;
        }
    }
    return Operand::num(n);
}

// ---- criteria of COUNTIF and SUMIF -----------------------------------------

struct Criteria {
    // Defaults to Eq, so a criterion without an operator prefix tests equality.
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge } op = Op::Eq;
    Operand operand;  // Number, Bool or Text

    // Turns a three-way comparison (negative, zero or positive) into the outcome of the operator.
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

    // Empty cells and empty texts are treated alike. A text criterion with = or <> goes through
    // wildcardMatch, and an empty text criterion matches only empty cells. An ordering operator on
    // text compares only with text cells.
    bool matches(const Operand& v) const {
        const bool empty = v.kind == Kind::Empty || (v.kind == Kind::Text && v.text.empty());
        if (operand.kind == Kind::Text) {
            if (op == Op::Eq || op == Op::Ne) {
                const bool eq =
                    operand.text.empty() ? empty : v.kind == Kind::Text && wildcardMatch(operand.text, v.text);
                return op == Op::Eq ? eq : !eq;
            }
            return v.kind == Kind::Text && test(compareValues(v, operand));
        }
        // A cell of another kind than the criterion fails every operator except <>, which it
        // passes: ">5" never matches "abc", but "<>5" does.
        if (v.kind != operand.kind) return op == Op::Ne;
        return test(compareValues(v, operand));
    }
};

// A criterion that is not text is used as it stands, except that an empty or omitted one becomes
// the empty text, so it matches empty cells. A text criterion loses an optional operator prefix,
// and the rest is read as a number, then as TRUE or FALSE, and otherwise kept as text. Example
// ">=10" gives Ge with the number 10, and "<>apple" gives Ne with the text apple.
Criteria parseCriteria(Evaluator& ev, const Operand& c) {
    Criteria cr;
    if (c.kind != Kind::Text) {
        cr.operand = (c.kind == Kind::Empty || c.kind == Kind::Missing) ? Operand::str("") : c;
        return cr;
    }
    std::string_view t = c.text;
    // The two-character operators come before the one-character ones, so "<=5" is not read as "<"
    // followed by the text "=5".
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

// The criteria argument: a reference's cell, an array's first value.
std::optional<Criteria> criteriaArg(Evaluator& ev, const Operand& arg, Operand& failure) {
    // A reference gives its scalar cell and an array gives its first value; an empty array gives a
    // default Operand. An error criterion is handed back through `failure`, and std::nullopt tells
    // the caller to return it.
    Operand c = arg.isReference() ? ev.scalar(arg) : arg;
    if (c.kind == Kind::Array) {
        const Matrix& m = ev.matrix(c);
        c = m.cells.empty() ? Operand{} : m.cells[0];
    }
    if (c.kind == Kind::Error) {
        failure = c;
        return std::nullopt;
    }
    return parseCriteria(ev, c);
}

// One SUBTOTAL or AGGREGATE-style calculation over numbers.
Operand subtotalOf(Evaluator& ev, int function, const Args& args) {
    std::optional<ErrorValue> err;
    // args[0] holds the function code, so the data starts at index 1. Codes 2 and 3 go through
    // count, which keeps the COUNT and COUNTA rules for booleans and empty cells.
    if (function == 2 || function == 3) return count(ev, args, 1, function == 3);
    const auto v = numbersOf(ev, args, 1, err);
    if (err) return error(*err);
    switch (function) {
    case 1: return v.empty() ? error(ErrorValue::Div0) : numberResult(sumOf(v) / static_cast<double>(v.size()));
    // MAX and MIN of no numbers give 0, while AVERAGE gives #DIV/0! and the spreads give their own
    // #DIV/0! through spread.
    case 4: return Operand::num(v.empty() ? 0 : *std::max_element(v.begin(), v.end()));
    case 5: return Operand::num(v.empty() ? 0 : *std::min_element(v.begin(), v.end()));
    case 6: return product(v);
    case 7: return spread(v, Spread::StDev);
    case 8: return spread(v, Spread::StDevP);
    case 9: return numberResult(sumOf(v));
    case 10: return spread(v, Spread::Var);
    case 11: return spread(v, Spread::VarP);
    default: return error(ErrorValue::Value);
    }
}

// LARGE and SMALL: the k-th largest or smallest number.
Operand kth(Evaluator& ev, const Args& args, bool largest) {
    std::vector<double> v;
    if (const auto e = collectNumbers(ev, args, 0, 1, false, v)) return error(*e);
    // Only args[0] supplies the numbers, and args[1] is k.
    const auto k = num(ev, args[1]);
    if (k.err) return error(*k.err);
    // k is rounded up, so k = 2.1 picks the third value. It must end up between 1 and the count of
    // numbers, otherwise the result is #NUM!.
    const double kk = std::ceil(k.v);
    if (v.empty() || kk < 1 || kk > static_cast<double>(v.size())) return error(ErrorValue::Num);
    std::sort(v.begin(), v.end());
    const std::size_t i = static_cast<std::size_t>(kk) - 1;
    // Example {7, 3, 9, 1} sorted is {1, 3, 7, 9}. With k = 2, i = 1, LARGE returns v[4 - 1 - 1] =
    // 7 and SMALL returns v[1] = 3.
    return Operand::num(largest ? v[v.size() - 1 - i] : v[i]);
}

}  // namespace

Operand evalCount(Evaluator& ev, const Args& args) { return count(ev, args, 0, false); }
Operand evalCounta(Evaluator& ev, const Args& args) { return count(ev, args, 0, true); }

Operand evalSum(Evaluator& ev, const Args& args) {
    std::optional<ErrorValue> err;
    const auto v = numbersOf(ev, args, 0, err);
    return err ? error(*err) : numberResult(sumOf(v));
}
Operand evalSumsq(Evaluator& ev, const Args& args) {
    std::optional<ErrorValue> err;
    const auto v = numbersOf(ev, args, 0, err);
    if (err) return error(*err);
    double s = 0;
    // Example {1, 2, 3}: 1 + 4 + 9 = 14.
    for (double d : v) s += d * d;
    return numberResult(s);
}
Operand evalAverage(Evaluator& ev, const Args& args) {
    std::optional<ErrorValue> err;
    const auto v = numbersOf(ev, args, 0, err);
    if (err) return error(*err);
    // No numbers gives #DIV/0! rather than 0.
    return v.empty() ? error(ErrorValue::Div0) : numberResult(sumOf(v) / static_cast<double>(v.size()));
}
// AVERAGEA also counts texts in ranges as 0 and booleans as 1 or 0.
Operand evalAveragea(Evaluator& ev, const Args& args) {
    std::optional<ErrorValue> err;
    // textAndBools = true is the only difference from AVERAGE.
    const auto v = numbersOf(ev, args, 0, err, true);
    if (err) return error(*err);
    return v.empty() ? error(ErrorValue::Div0) : numberResult(sumOf(v) / static_cast<double>(v.size()));
}
Operand evalMin(Evaluator& ev, const Args& args) {
    std::optional<ErrorValue> err;
    const auto v = numbersOf(ev, args, 0, err);
    if (err) return error(*err);
    // No numbers gives 0, not an error; the same holds for MAX.
    return Operand::num(v.empty() ? 0 : *std::min_element(v.begin(), v.end()));
}
Operand evalMax(Evaluator& ev, const Args& args) {
    std::optional<ErrorValue> err;
    const auto v = numbersOf(ev, args, 0, err);
    if (err) return error(*err);
    return Operand::num(v.empty() ? 0 : *std::max_element(v.begin(), v.end()));
}
Operand evalProduct(Evaluator& ev, const Args& args) {
    std::optional<ErrorValue> err;
    const auto v = numbersOf(ev, args, 0, err);
    return err ? error(*err) : product(v);
}
Operand evalMedian(Evaluator& ev, const Args& args) {
    std::optional<ErrorValue> err;
    auto v = numbersOf(ev, args, 0, err);
    return err ? error(*err) : median(std::move(v));
}
Operand evalStdev(Evaluator& ev, const Args& args) { return spreadOf(ev, args, Spread::StDev); }
Operand evalStdevp(Evaluator& ev, const Args& args) { return spreadOf(ev, args, Spread::StDevP); }
Operand evalVar(Evaluator& ev, const Args& args) { return spreadOf(ev, args, Spread::Var); }
Operand evalVarp(Evaluator& ev, const Args& args) { return spreadOf(ev, args, Spread::VarP); }
Operand evalLarge(Evaluator& ev, const Args& args) { return kth(ev, args, true); }
Operand evalSmall(Evaluator& ev, const Args& args) { return kth(ev, args, false); }

// RANK(x, ref, order): 1 + how many numbers of ref are greater (order 0,
// the default) or smaller (any other order); #N/A when x is not among them.
Operand evalRank(Evaluator& ev, const Args& args) {
    const auto x = num(ev, args[0]);
    if (x.err) return error(*x.err);
    // ref must be a reference, and only its numbers are ranked; x itself may be any value that
    // reads as a number.
    if (!args[1].isReference()) return error(ErrorValue::Value);
    std::vector<double> v;
    if (const auto e = collectNumbers(ev, args, 1, 2, false, v)) return error(*e);
    const auto order = numOr(ev, args, 2, 0);
    if (order.err) return error(*order.err);
    double before = 0;
    bool found = false;
    for (double d : v) {
        // Values equal to x do not add to `before`, so ties share a rank. Example ref {10, 20, 20,
        // 30} with x = 20: order 0 counts only 30, giving rank 2, and order 1 counts only 10, also
        // giving rank 2. Equality is exact, so 20.0000001 gives #N/A.
        if (d == x.v) found = true;
        else if (order.v == 0 ? d > x.v : d < x.v) ++before;
    }
    return found ? Operand::num(before + 1) : error(ErrorValue::NA);
}

// SUMPRODUCT: arrays of one shape multiplied element by element and
// summed; values that are not numbers count as 0.
Operand evalSumproduct(Evaluator& ev, const Args& args) {
    std::vector<Matrix> arrays(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A direct error argument is returned at once; every array must have the rows and columns
        // of the first one, otherwise the result is #VALUE!.
        if (args[i].kind == Kind::Error) return args[i];
        if (const auto e = valuesOf(ev, args[i], arrays[i])) return error(*e);
        if (arrays[i].rows != arrays[0].rows || arrays[i].cols != arrays[0].cols) return error(ErrorValue::Value);
    }
    double sum = 0;
    for (std::size_t k = 0; k < arrays[0].cells.size(); ++k) {
        double p = 1;
        for (const Matrix& m : arrays) {
            const Operand& v = m.cells[k];
            // An error cell ends the sum at the first position where it occurs. Non-numbers
            // multiply as 0: {1, 2} with {3, "x"} gives 1 × 3 + 2 × 0 = 3.
            if (v.kind == Kind::Error) return v;
            p *= v.kind == Kind::Number ? v.number : 0;
        }
        sum += p;
    }
    return numberResult(sum);
}

// SUBTOTAL(function, ref, ...): 1 AVERAGE, 2 COUNT, 3 COUNTA, 4 MAX, 5 MIN,
// 6 PRODUCT, 7 STDEV, 8 STDEVP, 9 SUM, 10 VAR, 11 VARP; 101 to 111 the same
// (they also leave out hidden rows, which the book does not track per
// formula).
Operand evalSubtotal(Evaluator& ev, const Args& args) {
    const auto f = num(ev, args[0]);
    if (f.err) return error(*f.err);
    // The code is truncated, so 109.7 becomes 109; codes above 100 then drop to 1 to 11, here 9,
    // which is SUM.
    int function = static_cast<int>(std::trunc(f.v));
    if (function > 100) function -= 100;
    if (function < 1 || function > 11) return error(ErrorValue::Value);
    // Every data argument must be a reference; an array or a typed value gives #VALUE!.
    for (std::size_t i = 1; i < args.size(); ++i)
        if (!args[i].isReference()) return error(ErrorValue::Value);
    return subtotalOf(ev, function, args);
}

Operand evalCountif(Evaluator& ev, const Args& args) {
    // The range must be a reference, and the criteria are resolved before the range is walked.
    if (!args[0].isReference()) return error(ErrorValue::Value);
    Operand failure;
    const auto cr = criteriaArg(ev, args[1], failure);
    if (!cr) return failure;
    double matched = 0, visited = 0;
    forEachCell(ev, args[0], [&](const Operand& v) {
        ++visited;
        if (cr->matches(v)) ++matched;
    });
    // Cells that forEachCell did not visit are counted here as empty cells, all matched at once
    // when the criteria match an empty value. Example: a 10-cell range with 4 visited cells and
    // the criterion "" adds 10 - 4 = 6 to any empty texts already matched.
    if (cr->matches(Operand{})) matched += ev.cellCount(args[0]) - visited;
    return Operand::num(matched);
}

// SUMIF(range, criteria, sum_range): the numbers of sum_range (the range
// itself when absent) beside the cells of range that meet the criteria.
// sum_range takes the shape of range from its own first cell.
Operand evalSumif(Evaluator& ev, const Args& args) {
    // A union has no single rectangle to mirror, so it gives #VALUE! as range and as sum_range.
    if (!args[0].isReference() || args[0].kind == Kind::Union) return error(ErrorValue::Value);
    Operand failure;
    const auto cr = criteriaArg(ev, args[1], failure);
    if (!cr) return failure;
    const CellRange& r = args[0].ref.range;
    SheetRange target = args[0].ref;
    if (args.size() > 2 && args[2].kind != Kind::Missing) {
        if (!args[2].isReference() || args[2].kind == Kind::Union) return error(ErrorValue::Value);
        target = args[2].ref;
        // sum_range keeps only its top-left corner and takes the size of range: with range A1:B3
        // and sum_range D5, the sum runs over D5:E7. Growing past the sheet's last column or row
        // gives #REF!.
        target.range.right = target.range.left + (r.right - r.left);
        target.range.bottom = target.range.top + (r.bottom - r.top);
        if (target.range.right >= kSheetColumns || target.range.bottom >= kSheetRows) return error(ErrorValue::Ref);
    }
    // Only cells of the criteria range that hold something can match, unless
    // the criteria also match an empty cell.
    std::vector<std::pair<int, int>> hits;
    // Empty cells are not passed to forEachCellAt, so criteria that match an empty value need
    // every coordinate of the rectangle walked. Offsets are stored relative to the top-left of
    // range.
    if (cr->matches(Operand{})) {
        for (int col = r.left; col <= r.right; ++col)
            for (int row = r.top; row <= r.bottom; ++row)
                if (cr->matches(ev.cellAt(args[0].ref.sheet, col, row))) hits.push_back({col - r.left, row - r.top});
    } else {
        forEachCellAt(ev, args[0], [&](int col, int row, const Operand& v) {
            if (cr->matches(v)) hits.push_back({col - r.left, row - r.top});
        });
    }
    double sum = 0;
    for (const auto& [dc, dr] : hits) {
        // Each hit is read at the same offset inside target; an error cell there ends the sum, and
        // other non-numbers add nothing.
        Operand v = ev.cellAt(target.sheet, target.range.left + dc, target.range.top + dr);
        if (v.kind == Kind::Error) return v;
        if (v.kind == Kind::Number) sum += v.number;
    }
    return numberResult(sum);
}

Operand evalCountblank(Evaluator& ev, const Args& args) {
    if (!args[0].isReference()) return error(ErrorValue::Value);
    double visited = 0, emptyTexts = 0;
    forEachCell(ev, args[0], [&](const Operand& v) {
        ++visited;
        if (v.kind == Kind::Empty || (v.kind == Kind::Text && v.text.empty())) ++emptyTexts;
    });
    // Unvisited cells count as blank, and so do visited empty cells and empty texts. Example: 10
    // cells, 7 visited, 2 of them empty texts, gives 10 - 7 + 2 = 5.
    return Operand::num(ev.cellCount(args[0]) - visited + emptyTexts);
}

}  // namespace gridmont
