/*
 * Runs a formula's compiled tokens on an operand stack and caches each result in the formula
 * store. evaluateFrom keeps a work list and calls evaluate, which marks the formula InProgress,
 * makes its cell the current one and calls run. Whenever run reads a cell, cellOperand and
 * formulaOperand evaluate a stale precedent on the spot and recurse through evaluate. Past
 * kMaxDepth they throw Deferred, and evaluateFrom evaluates that deeper formula first, then
 * retries. Union and array operands are indices into unions_ and arrays_, both cleared when
 * evaluateFrom ends, so such an operand is only valid within one evaluateFrom.
 */
#include "platform/book/formula/Interpreter.h"

#include <algorithm>
#include <string>

#include "platform/book/formula/FormulaParser.h"
#include "platform/book/formula/FunctionTable.h"
#include "platform/book/formula/Locale.h"
#include "platform/book/formula/Tokens.h"

namespace gridmont {

namespace {

using Kind = Operand::Kind;

// A chain of formulas deeper than this is evaluated in pieces (see
// evaluateFrom), so a column of 65,536 formulas each using the one above
// cannot exhaust the machine stack.
constexpr int kMaxDepth = 200;

// Thrown when a precedent lies deeper than kMaxDepth: it is evaluated
// first, and the formulas waiting for it after.
struct Deferred {
    // The stale precedent that was too deep; evaluateFrom puts it on the work list.
    FormulaId id;
};

// Arguments go row before column, but the range is stored as left, top, right, bottom. The area
// flag only picks Area over Ref kind; the bounds are used as given.
Operand reference(int sheet, int row1, int col1, int row2, int col2, bool area) {
    Operand o;
    o.kind = area ? Kind::Area : Kind::Ref;
    o.ref = {sheet, {col1, row1, col2, row2}};
    return o;
}

}  // namespace

// A sheet index out of range gives #REF!. A cell holding a formula yields the formula's value,
// evaluated now if stale; any other cell yields the context's stored value.
Operand Interpreter::cellOperand(int sheet, int col, int row) {
    if (sheet < 0 || sheet >= ctx_.sheetCount()) return Operand::err(ErrorValue::Ref);
    if (const FormulaId id = store_.at(sheet, col, row); id != kNoFormula) return formulaOperand(id);
    return toOperand(ctx_.cellValue(sheet, col, row));
}

// A formula's value as an operand, evaluated first when it is stale.
inline Operand Interpreter::formulaOperand(FormulaId id) {
    // InProgress and Waiting mean the formula is already on the evaluation path, so reading it
    // again closes a circle. A throw here unwinds every evaluate on the stack back to
    // evaluateFrom, and each restores its earlier state. A Free slot reads as an empty operand.
    switch (store_.state(id)) {
    case FormulaState::Fresh: break;
    case FormulaState::InProgress:
    case FormulaState::Waiting: return Operand::err(kCircularError);
    case FormulaState::Stale:
        if (depth_ >= kMaxDepth) throw Deferred{id};
        evaluate(id);
        break;
    case FormulaState::Free: return {};
    }
    return cachedOperand(id);
}

// Booleans are cached as numbers, any nonzero reading as TRUE; Empty yields a default-constructed
// operand.
inline Operand Interpreter::cachedOperand(FormulaId id) const {
    const FormulaStore::Cached& c = store_.cached(id);
    switch (c.kind) {
    case Value::Kind::Number: return Operand::num(c.number);
    case Value::Kind::Bool: return Operand::boolean_(c.number != 0);
    case Value::Kind::Error: return Operand::err(c.error);
    case Value::Kind::Text: return Operand::str(store_.cachedText(c));
    case Value::Kind::Empty: break;
    }
    return {};
}

// A range is reduced by implicit intersection with the current formula's cell. For a formula in
// row 5, A1:A10 reads A5 and B5:B10 reads B5, while A7:A10 gives #VALUE!. A two-dimensional range
// or a union always gives #VALUE!.
Operand Interpreter::scalar(const Operand& op) {
    switch (op.kind) {
    case Kind::Ref: return cellOperand(op.ref.sheet, op.ref.range.left, op.ref.range.top);
    case Kind::Area: {
        const CellRange& r = op.ref.range;
        if (r.left == r.right && r.top == r.bottom) return cellOperand(op.ref.sheet, r.left, r.top);
        if (r.left == r.right && curRow_ >= r.top && curRow_ <= r.bottom)
            return cellOperand(op.ref.sheet, r.left, curRow_);
        if (r.top == r.bottom && curCol_ >= r.left && curCol_ <= r.right)
            return cellOperand(op.ref.sheet, curCol_, r.top);
        return Operand::err(ErrorValue::Value);
    }
    case Kind::Union: return Operand::err(ErrorValue::Value);
    default: return op;
    }
}

// Cells with an empty value are not passed to the sink, and formula cells are evaluated if stale,
// which may throw Deferred. A bad sheet reports one #REF! at the range's top-left corner.
void Interpreter::visitArea(int sheet, const CellRange& range, CellSink& sink) {
    if (sheet < 0 || sheet >= ctx_.sheetCount()) {
        sink.cell(range.left, range.top, Operand::err(ErrorValue::Ref));
        return;
    }
    struct Visitor final : CellVisitor {
        Interpreter& self;
        int sheet;
        CellSink& sink;
        Visitor(Interpreter& s, int sh, CellSink& k) : self(s), sheet(sh), sink(k) {}
        void value(int col, int row, const Value& v) override {
            if (!v.isEmpty()) sink.cell(col, row, toOperand(v));
        }
        void formula(int col, int row) override {
            if (const FormulaId id = self.store_.at(sheet, col, row); id != kNoFormula)
                sink.cell(col, row, self.formulaOperand(id));
        }
    } visitor(*this, sheet, sink);
    ctx_.visitCells(sheet, range, visitor);
}

void Interpreter::forEachCell(const Operand& ref, CellSink& sink) {
    if (ref.kind == Kind::Ref || ref.kind == Kind::Area) {
        visitArea(ref.ref.sheet, ref.ref.range, sink);
    } else if (ref.kind == Kind::Union) {
        const auto areas = unions_[ref.unionIndex];  // copy: visiting may evaluate and add unions
        for (const auto& a : areas) visitArea(a.sheet, a.range, sink);
    }
}

// The count is taken as a product of doubles: A1:C4 gives 3 × 4 = 12. A union sums its areas, so
// cells in overlapping areas count once per area. A non-reference counts 0.
double Interpreter::cellCount(const Operand& ref) {
    auto size = [](const CellRange& r) {
        return static_cast<double>(r.right - r.left + 1) * static_cast<double>(r.bottom - r.top + 1);
    };
    if (ref.kind == Kind::Ref || ref.kind == Kind::Area) return size(ref.ref.range);
    double n = 0;
    if (ref.kind == Kind::Union)
        for (const auto& a : unions_[ref.unionIndex]) n += size(a.range);
    return n;
}

// A union yields a copy of its area list, a single reference a one-element list, and anything else
// an empty list.
std::vector<SheetRange> Interpreter::areasOf(const Operand& ref) {
    if (ref.kind == Kind::Union) return unions_[ref.unionIndex];
    if (ref.kind == Kind::Ref || ref.kind == Kind::Area) return {ref.ref};
    return {};
}

// The array's index is kept in unionIndex; it stays valid only until the running evaluateFrom
// clears arrays_.
Operand Interpreter::makeArray(Matrix m) {
    arrays_.push_back(std::move(m));
    Operand o;
    o.kind = Kind::Array;
    o.unionIndex = static_cast<std::uint32_t>(arrays_.size() - 1);
    return o;
}

// The text is parsed with the current cell as the origin for relative parts. The parsed token is
// then decoded like run's reference tokens, on the current sheet unless the token carries one.
// Only the low byte of each column field is taken as the column. Name indices in tokens start at
// 1.
Operand Interpreter::referenceFromText(std::string_view text, bool a1) {
    std::vector<std::uint8_t> tokens;
    if (!parseReference(text, a1, curCol_, curRow_, ctx_, tokens) || tokens.empty())
        return Operand::err(ErrorValue::Ref);
    const std::uint8_t* p = tokens.data() + 1;
    switch (tokens[0]) {
    case ptg::Ref:
        return reference(curSheet_, ptg::u16(p), ptg::u16(p + 2) & 0xFF, ptg::u16(p), ptg::u16(p + 2) & 0xFF, false);
    case ptg::Area:
        return reference(curSheet_, ptg::u16(p), ptg::u16(p + 4) & 0xFF, ptg::u16(p + 2), ptg::u16(p + 6) & 0xFF, true);
    case ptg::Ref3d:
        return reference(ptg::u16(p), ptg::u16(p + 2), ptg::u16(p + 4) & 0xFF, ptg::u16(p + 2), ptg::u16(p + 4) & 0xFF,
                         false);
    case ptg::Area3d:
        return reference(ptg::u16(p), ptg::u16(p + 2), ptg::u16(p + 6) & 0xFF, ptg::u16(p + 4), ptg::u16(p + 8) & 0xFF,
                         true);
    case ptg::Name: {
        const auto target = ctx_.nameTarget(ptg::u16(p) - 1);
        if (!target) return Operand::err(ErrorValue::Ref);
        const CellRange& r = target->range;
        return reference(target->sheet, r.top, r.left, r.bottom, r.right, r.left != r.right || r.top != r.bottom);
    }
    default: return Operand::err(ErrorValue::Ref);
    }
}

// The stack must hold an operand above the running program's base.
Operand Interpreter::pop() {
    Operand o = std::move(stack_.back());
    stack_.pop_back();
    return o;
}

// Combines two references with ":" (their bounding box), " " (their
// common cells) or the list separator (both).
Operand Interpreter::referenceOperator(std::uint8_t op, Operand l, Operand r) {
    // An error on the left wins over one on the right. A union joins area lists from any sheets,
    // unions included. Range and intersection need single areas on one sheet. For A1:B2 with
    // B2:C3, the range is A1:C3 and the intersection B2:B2. Disjoint areas intersect to #NULL!.
    if (l.kind == Kind::Error) return l;
    if (r.kind == Kind::Error) return r;
    if (!l.isReference() || !r.isReference()) return Operand::err(ErrorValue::Value);
    if (op == ptg::Union) {
        auto list = areasOf(l);
        const auto more = areasOf(r);
        list.insert(list.end(), more.begin(), more.end());
        unions_.push_back(std::move(list));
        Operand o;
        o.kind = Kind::Union;
        o.unionIndex = static_cast<std::uint32_t>(unions_.size() - 1);
        return o;
    }
    if (l.kind == Kind::Union || r.kind == Kind::Union || l.ref.sheet != r.ref.sheet)
        return Operand::err(ErrorValue::Value);
    const CellRange& a = l.ref.range;
    const CellRange& b = r.ref.range;
    CellRange out;
    if (op == ptg::Range) {
        out = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
    } else {
        if (!rangesIntersect(a, b)) return Operand::err(ErrorValue::Null);
        out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
    }
    return reference(l.ref.sheet, out.top, out.left, out.bottom, out.right, true);
}

// A cell of an array formula shows its own element of the result: the
// cell at its offset in a reference, the element of an array (a single
// row or column repeats along the other direction), #N/A outside.
Operand Interpreter::arrayElement(Operand result, FormulaStore::ArrayCell at) {
    // The offsets are counted from the array's top-left cell. A result A1:C3 at offset (1, 2)
    // reads C2, and a 1×3 array at offset (2, 1) gives its element (0, 1). Any other kind of
    // result is shared unchanged by all cells.
    const auto [dr, dc] = at;
    if (result.kind == Kind::Ref || result.kind == Kind::Area) {
        const CellRange& r = result.ref.range;
        const int row = r.top == r.bottom ? r.top : r.top + dr, col = r.left == r.right ? r.left : r.left + dc;
        if (row > r.bottom || col > r.right) return Operand::err(ErrorValue::NA);
        return cellOperand(result.ref.sheet, col, row);
    }
    if (result.kind == Kind::Array) {
        const Matrix& m = arrays_[result.unionIndex];
        const std::size_t row = m.rows == 1 ? 0 : dr, col = m.cols == 1 ? 0 : dc;
        if (row >= m.rows || col >= m.cols) return Operand::err(ErrorValue::NA);
        return m.at(row, col);
    }
    return result;
}

// base is the stack height on entry. A formula read in the middle of this one runs its own run on
// the same stack above it, and the outer operands stay in place. Each token is followed by operand
// bytes whose size ptg::operandSize gives.
Operand Interpreter::run(std::span<const std::uint8_t> tokens, int sheet, const FormulaStore::ArrayCell* arrayCell) {
    const std::size_t base = stack_.size();
    const std::uint8_t* p0 = tokens.data();
    for (std::size_t i = 0; i < tokens.size();) {
        const std::uint8_t t = p0[i];
        const std::uint8_t* p = p0 + i + 1;
        switch (t) {
        case ptg::Add:
        case ptg::Sub:
        case ptg::Mul:
        case ptg::Div:
        case ptg::Power:
        case ptg::Concat:
        case ptg::Lt:
        case ptg::Le:
        case ptg::Eq:
        case ptg::Ge:
        case ptg::Gt:
        case ptg::Ne: {
            // The right operand is on top. References are reduced to single values by implicit
            // intersection before the operator applies.
            Operand r = pop();
            Operand l = pop();
            if (l.isReference()) l = scalar(l);
            if (r.isReference()) r = scalar(r);
            stack_.push_back(binaryOperator(*this, t, l, r));
            break;
        }
        case ptg::Isect:
        case ptg::Union:
        case ptg::Range: {
            Operand r = pop();
            Operand l = pop();
            // References pass unreduced; referenceOperator decides whether the operands can
            // combine.
            stack_.push_back(referenceOperator(t, std::move(l), std::move(r)));
            break;
        }
        case ptg::Uplus: break;
        case ptg::Uminus:
        case ptg::Percent: {
            // Minus is computed as 0 − v and percent as v / 100, so 50% gives 0.5 through the
            // ordinary arithmetic and its error rules.
            Operand v = scalar(pop());
            Operand zero = Operand::num(t == ptg::Uminus ? 0 : 100);
            stack_.push_back(t == ptg::Uminus ? binaryOperator(*this, ptg::Sub, zero, v)
                                              : binaryOperator(*this, ptg::Div, v, zero));
            break;
        }
        case ptg::Paren: break;
        case ptg::MissArg: {
            Operand o;
            o.kind = Kind::Missing;
            stack_.push_back(std::move(o));
            break;
        }
        case ptg::Str:
            // The operand bytes hold a 16-bit length followed by that many characters.
            stack_.push_back(Operand::str(std::string(reinterpret_cast<const char*>(p + 2), ptg::u16(p))));
            break;
        // An unrecognized error code becomes #VALUE!.
        case ptg::Err: stack_.push_back(Operand::err(errorFromCode(p[0]).value_or(ErrorValue::Value))); break;
        case ptg::Bool: stack_.push_back(Operand::boolean_(p[0] != 0)); break;
        case ptg::Int: stack_.push_back(Operand::num(ptg::u16(p))); break;
        case ptg::Num: stack_.push_back(Operand::num(ptg::f64(p))); break;
        case ptg::Func:
        case ptg::FuncVar: {
            // A Func token takes its argument count from the function's definition. A FuncVar
            // token carries the count in the low seven bits of its first byte, with the function
            // number after it. The arguments are the top argc operands, removed only after the
            // function returns its result.
            const std::uint16_t number = ptg::u16(t == ptg::Func ? p : p + 1);
            const TcxExcelFuncDefinition* def = findExcelFunction(number);
            const std::size_t argc = t == ptg::Func ? def->argCount() : (p[0] & 0x7F);
            const Args args{stack_, stack_.size() - argc, argc};
            // A kept formula is never evaluated; a function without an
            // evaluator can only be met here through a bad code.
            Operand result = def && def->evaluate ? def->evaluate(*this, args) : Operand::err(ErrorValue::Name);
            stack_.resize(stack_.size() - argc);
            stack_.push_back(std::move(result));
            break;
        }
        case ptg::NameX: stack_.push_back(Operand::err(ErrorValue::Name)); break;
        case ptg::Name: {
            // Names are numbered from 1 in tokens and from 0 in the context.
            const int index = ptg::u16(p) - 1;
            const auto target = ctx_.nameTarget(index);
            if (!target) {
                // A known name whose cells were deleted is #REF!, an unknown one #NAME?.
                stack_.push_back(
                    Operand::err(index >= 0 && index < ctx_.nameCount() ? ErrorValue::Ref : ErrorValue::Name));
            } else {
                const CellRange& r = target->range;
                stack_.push_back(
                    reference(target->sheet, r.top, r.left, r.bottom, r.right, r.left != r.right || r.top != r.bottom));
            }
            break;
        }
        case ptg::Ref:
            // The 3d forms read the sheet from their first field; the others use the sheet passed
            // in.
            stack_.push_back(
                reference(sheet, ptg::u16(p), ptg::u16(p + 2) & 0xFF, ptg::u16(p), ptg::u16(p + 2) & 0xFF, false));
            break;
        case ptg::Area:
            stack_.push_back(
                reference(sheet, ptg::u16(p), ptg::u16(p + 4) & 0xFF, ptg::u16(p + 2), ptg::u16(p + 6) & 0xFF, true));
            break;
        case ptg::Ref3d:
            stack_.push_back(reference(ptg::u16(p), ptg::u16(p + 2), ptg::u16(p + 4) & 0xFF, ptg::u16(p + 2),
                                       ptg::u16(p + 4) & 0xFF, false));
            break;
        case ptg::Area3d:
            stack_.push_back(reference(ptg::u16(p), ptg::u16(p + 2), ptg::u16(p + 6) & 0xFF, ptg::u16(p + 4),
                                       ptg::u16(p + 8) & 0xFF, true));
            break;
        default:  // deleted references
            stack_.push_back(Operand::err(ErrorValue::Ref));
            break;
        }
        i += 1 + ptg::operandSize(p0 + i);
    }
    // A program that leaves nothing on the stack gives #VALUE!. An array cell takes its own
    // element first. A reference left over is reduced by implicit intersection, and an array
    // collapses to its first cell. The stack is then cut back to base.
    Operand result = stack_.size() > base ? pop() : Operand::err(ErrorValue::Value);
    if (arrayCell) result = arrayElement(std::move(result), *arrayCell);
    if (result.isReference()) result = scalar(result);
    if (result.kind == Kind::Array) {
        const Matrix& m = arrays_[result.unionIndex];
        result = m.cells.empty() ? Operand::err(ErrorValue::Value) : m.cells[0];
    }
    stack_.resize(base);
    return result;
}

// Evaluates one formula; its stale precedents are evaluated first, as
// deep as kMaxDepth allows (deeper ones throw Deferred).
void Interpreter::evaluate(FormulaId id) {
    // Marking the formula InProgress makes a read of itself during run come back as a circle. The
    // current cell is saved and restored because a precedent evaluated inside run changes it. If
    // run throws, Deferred included, depth, current cell, stack and the earlier state (Stale or
    // Waiting) are restored, so the formula can be run again from the start.
    const FormulaStore::Slot& s = store_.slot(id);
    const FormulaState before = s.state;
    store_.setState(id, FormulaState::InProgress);
    const int savedSheet = curSheet_, savedCol = curCol_, savedRow = curRow_;
    const std::size_t base = stack_.size();
    curSheet_ = s.sheet, curCol_ = s.col, curRow_ = s.row;
    ++depth_;
    ++evaluations_;
    Value result;
    try {
        result = toValue(run(store_.code(id), curSheet_, store_.arrayCell(id)));
    } catch (...) {
        --depth_;
        curSheet_ = savedSheet, curCol_ = savedCol, curRow_ = savedRow;
        stack_.resize(base);
        store_.setState(id, before);
        throw;
    }
    --depth_;
    curSheet_ = savedSheet, curCol_ = savedCol, curRow_ = savedRow;
    store_.setValue(id, std::move(result));
    store_.setState(id, FormulaState::Fresh);
}

// Evaluates a formula and whatever it needs, however long the chain of
// precedents: a chain deeper than kMaxDepth defers its deepest formula,
// which is evaluated first. A formula met again while it waits for its
// precedents is part of a circle.
void Interpreter::evaluateFrom(FormulaId root) {
    // busy_ makes a call coming back from the context during an evaluation return at once. The
    // decimal separator is read once for the whole run. The root is marked Waiting so a chain that
    // leads back to it reads as a circle.
    if (store_.state(root) != FormulaState::Stale || busy_) return;
    busy_ = true;
    decimal_ = currentLocale().decimalSeparator;
    work_.clear();
    work_.push_back(root);
    store_.setState(root, FormulaState::Waiting);
    while (!work_.empty()) {
        const FormulaId f = work_.back();
        // A formula on the list may already have been evaluated as a precedent of one above it.
        if (store_.state(f) == FormulaState::Fresh) {
            work_.pop_back();
            continue;
        }
        try {
            // Each attempt starts at depth 0, so a deferred formula gets another kMaxDepth levels.
            // A chain of 450 formulas defers twice before the deepest one is evaluated, and then
            // each waiting formula is retried.
            depth_ = 0;
            evaluate(f);
            work_.pop_back();
        } catch (const Deferred& d) {
            // The deferred formula was Stale; as Waiting it now reads as a circle if its own
            // precedents lead back to it. It sits on top of the list, so it is evaluated next.
            store_.setState(d.id, FormulaState::Waiting);
            work_.push_back(d.id);
        } catch (...) {
            // The context failed: leave nothing half-done behind.
            for (FormulaId w : work_)
                if (store_.state(w) == FormulaState::Waiting || store_.state(w) == FormulaState::InProgress)
                    store_.setState(w, FormulaState::Stale);
            // Emptying the list and the union and array stores leaves the interpreter ready for
            // the next evaluateFrom.
            work_.clear();
            unions_.clear();
            arrays_.clear();
            busy_ = false;
            throw;
        }
    }
    // Union and array operands of this run stop being valid here.
    unions_.clear();
    arrays_.clear();
    busy_ = false;
}

}  // namespace gridmont
