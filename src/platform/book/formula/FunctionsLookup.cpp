// Lookup and reference functions: positions of the formula and of
// references, references made from others (OFFSET, INDEX, INDIRECT,
// CHOOSE), and searches in rows, columns and tables.
#include <algorithm>
#include <cmath>

#include "platform/book/formula/FunctionHelpers.h"
#include "platform/book/formula/FunctionLibrary.h"

namespace gridmont {

using namespace fn;

namespace {

Operand reference(int sheet, int left, int top, int right, int bottom) {
    Operand o;
    o.kind = (left == right && top == bottom) ? Kind::Ref : Kind::Area;
    o.ref = {sheet, {left, top, right, bottom}};
    return o;
}

// A reference or an array seen as a table of values.
struct Table {
    const Operand* ref = nullptr;  // a Ref or Area
    const Matrix* array = nullptr;
    Matrix scalar;  // a single value
    std::size_t rows = 0, cols = 0;

    Operand at(Evaluator& ev, std::size_t r, std::size_t c) const {
        if (ref)
            return ev.cellAt(ref->ref.sheet, ref->ref.range.left + static_cast<int>(c),
                             ref->ref.range.top + static_cast<int>(r));
        return (array ? *array : scalar).at(r, c);
    }
};

std::optional<Table> tableOf(Evaluator& ev, const Operand& arg) {
    Table t;
    if (arg.kind == Kind::Ref || arg.kind == Kind::Area) {
        t.ref = &arg;
        const int rows = arg.ref.range.bottom - arg.ref.range.top + 1;
        const int cols = arg.ref.range.right - arg.ref.range.left + 1;
        t.rows = static_cast<std::size_t>(rows);
        t.cols = static_cast<std::size_t>(cols);
    } else if (arg.kind == Kind::Array) {
        t.array = &ev.matrix(arg);
        t.rows = t.array->rows;
        t.cols = t.array->cols;
    } else if (arg.kind == Kind::Union || arg.kind == Kind::Error) {
        return std::nullopt;
    } else {
        t.scalar.rows = t.scalar.cols = 1;
        t.scalar.cells.assign(1, arg);
        t.rows = t.cols = 1;
    }
    return t;
}

// The non-empty values of one row or column of a table, in order, with
// their positions along it.
std::vector<std::pair<std::size_t, Operand>> lineOf(Evaluator& ev, const Table& t, bool column, std::size_t index) {
    std::vector<std::pair<std::size_t, Operand>> out;
    const std::size_t n = column ? t.rows : t.cols;
    if (t.ref) {
        const CellRange& r = t.ref->ref.range;
        Operand line;
        line.kind = Kind::Area;
        line.ref.sheet = t.ref->ref.sheet;
        line.ref.range =
            column ? CellRange{r.left + static_cast<int>(index), r.top, r.left + static_cast<int>(index), r.bottom}
                   : CellRange{r.left, r.top + static_cast<int>(index), r.right, r.top + static_cast<int>(index)};
        forEachCellAt(ev, line, [&](int col, int row, const Operand& v) {
            if (v.kind != Kind::Empty)
                out.push_back({static_cast<std::size_t>(column ? row - r.top : col - r.left), v});
        });
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return out;
    }
    for (std::size_t i = 0; i < n; ++i) {
        Operand v = column ? t.at(ev, i, index) : t.at(ev, index, i);
        if (v.kind != Kind::Empty) out.push_back({i, std::move(v)});
    }
    return out;
}

bool sameType(const Operand& a, const Operand& b) { return a.kind == b.kind; }

// The position of x in a line: mode 0 exact (texts with wildcards), 1 the
// last value <= x of a line sorted ascending, -1 the last value >= x of a
// line sorted descending. Values of another type than x are passed over.
std::optional<std::size_t> search(const std::vector<std::pair<std::size_t, Operand>>& line, const Operand& x,
                                  int mode) {
    std::optional<std::size_t> found;
    const bool wild = x.kind == Kind::Text && x.text.find_first_of("*?~") != std::string::npos;
    for (const auto& [i, v] : line) {
        if (!sameType(v, x)) continue;
        if (mode == 0) {
            if (wild ? wildcardMatch(x.text, v.text) : compareValues(v, x) == 0) return i;
            continue;
        }
        const int c = compareValues(v, x);
        if (mode > 0 ? c <= 0 : c >= 0) found = i;
        else break;
    }
    return found;
}

// The lookup value: a scalar (a reference's cell, an array's first value).
Operand lookupValue(Evaluator& ev, const Operand& arg) {
    Operand v = arg.isReference() ? ev.scalar(arg) : arg;
    if (v.kind == Kind::Array) {
        const Matrix& m = ev.matrix(v);
        v = m.cells.empty() ? Operand{} : m.cells[0];
    }
    return v;
}

// VLOOKUP and HLOOKUP.
Operand tableLookup(Evaluator& ev, const Args& args, bool vertical) {
    Operand x = lookupValue(ev, args[0]);
    if (x.kind == Kind::Error) return x;
    const auto t = tableOf(ev, args[1]);
    if (!t) return args[1].kind == Kind::Error ? args[1] : error(ErrorValue::Value);
    const auto n = num(ev, args[2]);
    if (n.err) return error(*n.err);
    const auto approximate = boolOr(ev, args, 3, true);
    if (approximate.err) return error(*approximate.err);
    const double k = std::trunc(n.v);
    if (k < 1) return error(ErrorValue::Value);
    if (k > static_cast<double>(vertical ? t->cols : t->rows)) return error(ErrorValue::Ref);
    const auto at = search(lineOf(ev, *t, vertical, 0), x, approximate.v ? 1 : 0);
    if (!at) return error(ErrorValue::NA);
    const auto other = static_cast<std::size_t>(k) - 1;
    return vertical ? t->at(ev, *at, other) : t->at(ev, other, *at);
}

}  // namespace

// ROW(ref) and COLUMN(ref): 1-based, of the reference's first cell; of the
// formula's own cell without an argument.
Operand evalRow(Evaluator& ev, const Args& args) {
    if (args.size() == 0 || args[0].kind == Kind::Missing) return Operand::num(ev.currentCell().row + 1);
    const Operand& a = args[0];
    if (a.kind == Kind::Ref || a.kind == Kind::Area) return Operand::num(a.ref.range.top + 1);
    return a.kind == Kind::Error ? a : error(ErrorValue::Value);
}

Operand evalColumn(Evaluator& ev, const Args& args) {
    if (args.size() == 0 || args[0].kind == Kind::Missing) return Operand::num(ev.currentCell().col + 1);
    const Operand& a = args[0];
    if (a.kind == Kind::Ref || a.kind == Kind::Area) return Operand::num(a.ref.range.left + 1);
    return a.kind == Kind::Error ? a : error(ErrorValue::Value);
}

Operand evalRows(Evaluator& ev, const Args& args) {
    if (args[0].kind == Kind::Union) return error(ErrorValue::Ref);
    const auto t = tableOf(ev, args[0]);
    return t ? Operand::num(static_cast<double>(t->rows)) : args[0];
}

Operand evalColumns(Evaluator& ev, const Args& args) {
    if (args[0].kind == Kind::Union) return error(ErrorValue::Ref);
    const auto t = tableOf(ev, args[0]);
    return t ? Operand::num(static_cast<double>(t->cols)) : args[0];
}

// CHOOSE(index, value1, ...): the index-th value as it is (a reference
// stays one).
Operand evalChoose(Evaluator& ev, const Args& args) {
    const auto i = num(ev, args[0]);
    if (i.err) return error(*i.err);
    const double k = std::trunc(i.v);
    if (k < 1 || k >= static_cast<double>(args.size())) return error(ErrorValue::Value);
    const Operand& chosen = args[static_cast<std::size_t>(k)];
    return chosen.kind == Kind::Missing ? Operand::num(0) : chosen;
}

// OFFSET(ref, rows, cols, height, width): the reference moved by rows and
// columns, with the given size (the reference's own by default).
Operand evalOffset(Evaluator& ev, const Args& args) {
    const Operand& base = args[0];
    if (base.kind == Kind::Error) return base;
    if (base.kind != Kind::Ref && base.kind != Kind::Area) return error(ErrorValue::Value);
    const CellRange& r = base.ref.range;
    double v[4];
    const double defaults[4] = {0, 0, static_cast<double>(r.bottom - r.top + 1),
                                static_cast<double>(r.right - r.left + 1)};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto g = numOr(ev, args, i + 1, defaults[i]);
        if (g.err) return error(*g.err);
        v[i] = std::trunc(g.v);
    }
    if (v[2] < 1 || v[3] < 1) return error(ErrorValue::Ref);
    const double top = r.top + v[0], left = r.left + v[1];
    const double bottom = top + v[2] - 1, right = left + v[3] - 1;
    if (top < 0 || left < 0 || bottom >= kSheetRows || right >= kSheetColumns) return error(ErrorValue::Ref);
    return reference(base.ref.sheet, static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                     static_cast<int>(bottom));
}

// INDEX(ref or array, row, column, area): the cell (or a whole row or
// column, where an index is 0) of the table; in a one-row or one-column
// table a lone index runs along it. A reference gives a reference.
Operand evalIndex(Evaluator& ev, const Args& args) {
    Operand source = args[0];
    if (source.kind == Kind::Error) return source;
    const auto area = numOr(ev, args, 3, 1);
    if (area.err) return error(*area.err);
    if (source.kind == Kind::Union) {
        const auto areas = ev.areasOf(source);
        const double a = std::trunc(area.v);
        if (a < 1 || a > static_cast<double>(areas.size())) return error(ErrorValue::Ref);
        const SheetRange& s = areas[static_cast<std::size_t>(a) - 1];
        source = reference(s.sheet, s.range.left, s.range.top, s.range.right, s.range.bottom);
    } else if (std::trunc(area.v) != 1) {
        return error(ErrorValue::Ref);
    }
    const auto t = tableOf(ev, source);
    if (!t) return error(ErrorValue::Value);
    const auto rowArg = numOr(ev, args, 1, 0);
    if (rowArg.err) return error(*rowArg.err);
    const auto colArg = numOr(ev, args, 2, 0);
    if (colArg.err) return error(*colArg.err);
    double row = std::trunc(rowArg.v), col = std::trunc(colArg.v);
    const bool oneIndex = args.size() < 3 || args[2].kind == Kind::Missing;
    if (oneIndex && t->rows == 1 && t->cols > 1) col = row, row = 1;
    else if (oneIndex && t->cols == 1) col = 1;
    if (row < 0 || col < 0 || row > static_cast<double>(t->rows) || col > static_cast<double>(t->cols))
        return error(ErrorValue::Ref);
    const std::size_t r0 = row == 0 ? 0 : static_cast<std::size_t>(row) - 1;
    const std::size_t r1 = row == 0 ? t->rows - 1 : r0;
    const std::size_t c0 = col == 0 ? 0 : static_cast<std::size_t>(col) - 1;
    const std::size_t c1 = col == 0 ? t->cols - 1 : c0;
    if (t->ref) {
        const CellRange& r = t->ref->ref.range;
        return reference(t->ref->ref.sheet, r.left + static_cast<int>(c0), r.top + static_cast<int>(r0),
                         r.left + static_cast<int>(c1), r.top + static_cast<int>(r1));
    }
    if (r0 == r1 && c0 == c1) return t->at(ev, r0, c0);
    Matrix m;
    m.rows = r1 - r0 + 1;
    m.cols = c1 - c0 + 1;
    for (std::size_t y = r0; y <= r1; ++y)
        for (std::size_t x = c0; x <= c1; ++x) m.cells.push_back(t->at(ev, y, x));
    return ev.makeArray(std::move(m));
}

// INDIRECT(text, a1): the reference a text names, in A1 notation or (a1
// FALSE) R1C1 notation.
Operand evalIndirect(Evaluator& ev, const Args& args) {
    const auto text = str(ev, args[0]);
    if (text.err) return error(*text.err);
    const auto a1 = boolOr(ev, args, 1, true);
    if (a1.err) return error(*a1.err);
    return ev.referenceFromText(text.v, a1.v);
}

// MATCH(value, line, type): the 1-based position of value in a row or
// column: type 1 (the default) the last value <= it in ascending order,
// 0 an equal value (texts with wildcards), -1 the last value >= it in
// descending order.
Operand evalMatch(Evaluator& ev, const Args& args) {
    Operand x = lookupValue(ev, args[0]);
    if (x.kind == Kind::Error) return x;
    const auto t = tableOf(ev, args[1]);
    if (!t) return args[1].kind == Kind::Error ? args[1] : error(ErrorValue::NA);
    if (t->rows > 1 && t->cols > 1) return error(ErrorValue::NA);
    const auto type = numOr(ev, args, 2, 1);
    if (type.err) return error(*type.err);
    const int mode = type.v > 0 ? 1 : type.v < 0 ? -1 : 0;
    const auto at = search(lineOf(ev, *t, t->cols == 1, 0), x, mode);
    return at ? Operand::num(static_cast<double>(*at + 1)) : error(ErrorValue::NA);
}

Operand evalVlookup(Evaluator& ev, const Args& args) { return tableLookup(ev, args, true); }
Operand evalHlookup(Evaluator& ev, const Args& args) { return tableLookup(ev, args, false); }

// LOOKUP(value, line, result): the last value <= value of an ascending line,
// and the value at that position of the result line. Without a result line
// a table is searched along its longer side and its last row or column
// gives the result.
Operand evalLookup(Evaluator& ev, const Args& args) {
    Operand x = lookupValue(ev, args[0]);
    if (x.kind == Kind::Error) return x;
    const auto t = tableOf(ev, args[1]);
    if (!t) return args[1].kind == Kind::Error ? args[1] : error(ErrorValue::NA);
    const bool vertical = t->rows >= t->cols;
    const auto at = search(lineOf(ev, *t, vertical, 0), x, 1);
    if (!at) return error(ErrorValue::NA);
    if (args.size() < 3 || args[2].kind == Kind::Missing)
        return vertical ? t->at(ev, *at, t->cols - 1) : t->at(ev, t->rows - 1, *at);
    const auto result = tableOf(ev, args[2]);
    if (!result) return error(ErrorValue::NA);
    if (result->cols == 1) return *at < result->rows ? result->at(ev, *at, 0) : error(ErrorValue::NA);
    return *at < result->cols ? result->at(ev, 0, *at) : error(ErrorValue::NA);
}

}  // namespace gridmont
