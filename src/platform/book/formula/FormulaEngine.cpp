#include "platform/book/formula/FormulaEngine.h"
#include "platform/book/formula/TokenCheck.h"

#include "common/Utf8.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <random>
#include <tuple>
#include <unordered_map>

#include "platform/book/formula/BiffExport.h"
#include "platform/book/formula/Evaluation.h"
#include "platform/book/formula/FormulaParser.h"
#include "platform/book/formula/FunctionTable.h"
#include "platform/book/formula/Locale.h"
#include "platform/book/formula/ReferenceAdjust.h"
#include "platform/book/formula/Tokens.h"

namespace gridmont {

namespace {
std::atomic<LocalDateTime (*)()> gDefaultClock{nullptr};
}  // namespace

void setDefaultFormulaClock(LocalDateTime (*clock)()) { gDefaultClock.store(clock); }

LocalDateTime FormulaContext::now() const {
    if (const auto clock = gDefaultClock.load()) return clock();
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

namespace {

using Kind = Operand::Kind;

// A cell as one 64-bit key: sheet, column, row.
std::uint64_t cellKey(int sheet, int col, int row) {
    return (static_cast<std::uint64_t>(sheet) << 32) | (static_cast<std::uint64_t>(col) << 16) |
           static_cast<std::uint64_t>(row);
}

enum class State : std::uint8_t { Free, Stale, Fresh, InProgress, Waiting };

// A chain of formulas deeper than this is evaluated in pieces (see
// evaluateFrom), so a column of 65,536 formulas each using the one above
// cannot exhaust the machine stack.
constexpr int kMaxDepth = 200;

constexpr std::size_t kMaxBiffTokens = 1800;

// The value a formula in a circular reference takes.
constexpr ErrorValue kCircularError = ErrorValue::Value;

struct Deferred {
    FormulaId id;
};

struct AreaDependency {
    int sheet;
    CellRange range;
    FormulaId id;
};

}  // namespace

struct FormulaAdjustment::Data {
    struct Entry {
        FormulaId id;
        int sheet, col, row;
        bool removed;
        bool parsed;
        std::vector<std::uint8_t> code;
        std::string source;  // a removed formula's text when it did not parse
        Value kept;          // a removed kept formula's value
    };
    std::vector<Entry> entries;
};

FormulaAdjustment::FormulaAdjustment() = default;
FormulaAdjustment::~FormulaAdjustment() = default;
FormulaAdjustment::FormulaAdjustment(FormulaAdjustment&&) noexcept = default;
FormulaAdjustment& FormulaAdjustment::operator=(FormulaAdjustment&&) noexcept = default;
bool FormulaAdjustment::empty() const { return !d_ || d_->entries.empty(); }

struct FormulaEngine::Impl final : Evaluator {
    // A formula's cached value in 16 bytes; texts live in `texts`.
    struct Cached {
        double number = 0;
        std::uint32_t text = 0;
        Value::Kind kind = Value::Kind::Empty;
        ErrorValue error = ErrorValue::Value;
    };

    // 32 bytes per formula.
    struct Slot {
        std::uint32_t codeOffset = 0;
        std::uint32_t codeLength = 0;
        std::uint16_t sheet = 0;
        std::uint16_t row = 0;
        std::uint8_t col = 0;
        State state = State::Free;
        bool parsed : 1 = false;
        bool isVolatile : 1 = false;
        // Calls a function this engine cannot calculate: the value stays
        // what the file stored and recalculation leaves it alone.
        bool kept : 1 = false;
        Cached value;

        void place(int sh, int c, int r) {
            sheet = static_cast<std::uint16_t>(sh);
            col = static_cast<std::uint8_t>(c);
            row = static_cast<std::uint16_t>(r);
        }
    };

    explicit Impl(FormulaContext& c) : ctx(c) {}

    FormulaContext& ctx;
    std::vector<Slot> slots;
    std::vector<std::uint8_t> code;  // all compiled formulas, back to back
    std::vector<std::string> texts;  // text values of formulas
    std::vector<std::uint32_t> freeTexts;
    std::size_t garbage = 0;  // bytes of `code` no formula uses any more
    std::unordered_map<std::uint64_t, FormulaId> positions;
    std::unordered_map<FormulaId, std::string> sources;  // texts that did not parse
    std::vector<std::string> externals;                  // add-in and user function names (ptg::NameX)
    // Cells of array formulas: the cell's row and column offset in the
    // formula's range, whose element of the result the cell shows.
    std::unordered_map<FormulaId, std::pair<std::uint16_t, std::uint16_t>> arrayCells;
    std::size_t live = 0;

    // Dependencies, rebuilt when formulas changed since the last build.
    bool indexDirty = true;
    std::vector<std::pair<std::uint64_t, FormulaId>> cellDeps;  // sorted
    std::vector<AreaDependency> areaDeps;
    std::vector<FormulaId> volatiles;

    std::vector<SheetRange> pending;  // changed cells since the last recalculation
    std::vector<FormulaId> stale;     // formulas marked stale, maybe fresh again
    bool allStale = false;

    // Evaluation state.
    std::deque<Operand> stack;
    std::vector<std::vector<SheetRange>> unions;
    std::vector<Matrix> arrays;
    std::vector<FormulaId> work;
    bool busy = false;  // an evaluation runs: no nested recalculation
    int depth = 0;
    int curSheet = 0, curCol = 0, curRow = 0;
    std::uint64_t evaluations = 0;
    std::mt19937_64 rng{std::random_device{}()};
    char decimal = '.';

    std::span<const std::uint8_t> codeOf(const Slot& s) const { return {code.data() + s.codeOffset, s.codeLength}; }
    std::span<std::uint8_t> codeSpan(const Slot& s) { return {code.data() + s.codeOffset, s.codeLength}; }

    void store(Slot& s, Value&& v) {
        if (s.value.kind == Value::Kind::Text) freeTexts.push_back(s.value.text);
        Cached c;
        c.kind = v.kind();
        switch (c.kind) {
        case Value::Kind::Number: c.number = v.number(); break;
        case Value::Kind::Bool: c.number = v.boolean() ? 1 : 0; break;
        case Value::Kind::Error: c.error = v.error(); break;
        case Value::Kind::Text:
            if (freeTexts.empty()) {
                c.text = static_cast<std::uint32_t>(texts.size());
                texts.push_back(std::move(std::get<std::string>(v.v)));
            } else {
                c.text = freeTexts.back();
                freeTexts.pop_back();
                texts[c.text] = std::move(std::get<std::string>(v.v));
            }
            break;
        case Value::Kind::Empty: break;
        }
        s.value = c;
    }

    Value load(const Slot& s) const {
        switch (s.value.kind) {
        case Value::Kind::Number: return Value(s.value.number);
        case Value::Kind::Bool: return Value(s.value.number != 0);
        case Value::Kind::Error: return Value(s.value.error);
        case Value::Kind::Text: return Value(texts[s.value.text]);
        case Value::Kind::Empty: break;
        }
        return {};
    }

    Operand operandOf(const Slot& s) const {
        switch (s.value.kind) {
        case Value::Kind::Number: return Operand::num(s.value.number);
        case Value::Kind::Bool: return Operand::boolean_(s.value.number != 0);
        case Value::Kind::Error: return Operand::err(s.value.error);
        case Value::Kind::Text: return Operand::str(texts[s.value.text]);
        case Value::Kind::Empty: break;
        }
        return {};
    }

    // ---- Evaluator ----

    Operand cellOperand(int sheet, int col, int row) {
        if (sheet < 0 || sheet >= ctx.sheetCount()) return Operand::err(ErrorValue::Ref);
        if (const auto it = positions.find(cellKey(sheet, col, row)); it != positions.end())
            return formulaOperand(it->second);
        return toOperand(ctx.cellValue(sheet, col, row));
    }

    Operand formulaOperand(FormulaId id) {
        Slot& s = slots[id];
        switch (s.state) {
        case State::Fresh: break;
        case State::InProgress:
        case State::Waiting: return Operand::err(kCircularError);
        case State::Stale:
            if (depth >= kMaxDepth) throw Deferred{id};
            evaluate(id);
            break;
        case State::Free: return {};
        }
        return operandOf(slots[id]);
    }

    Operand scalar(const Operand& op) override {
        switch (op.kind) {
        case Kind::Ref: return cellOperand(op.ref.sheet, op.ref.range.left, op.ref.range.top);
        case Kind::Area: {
            const CellRange& r = op.ref.range;
            if (r.left == r.right && r.top == r.bottom) return cellOperand(op.ref.sheet, r.left, r.top);
            if (r.left == r.right && curRow >= r.top && curRow <= r.bottom)
                return cellOperand(op.ref.sheet, r.left, curRow);
            if (r.top == r.bottom && curCol >= r.left && curCol <= r.right)
                return cellOperand(op.ref.sheet, curCol, r.top);
            return Operand::err(ErrorValue::Value);
        }
        case Kind::Union: return Operand::err(ErrorValue::Value);
        default: return op;
        }
    }

    void visitArea(int sheet, const CellRange& range, CellSink& sink) {
        if (sheet < 0 || sheet >= ctx.sheetCount()) {
            sink.cell(range.left, range.top, Operand::err(ErrorValue::Ref));
            return;
        }
        struct Visitor final : CellVisitor {
            Impl& self;
            int sheet;
            CellSink& sink;
            Visitor(Impl& s, int sh, CellSink& k) : self(s), sheet(sh), sink(k) {}
            void value(int col, int row, const Value& v) override {
                if (!v.isEmpty()) sink.cell(col, row, toOperand(v));
            }
            void formula(int col, int row) override {
                const auto it = self.positions.find(cellKey(sheet, col, row));
                if (it != self.positions.end()) sink.cell(col, row, self.formulaOperand(it->second));
            }
        } visitor(*this, sheet, sink);
        ctx.visitCells(sheet, range, visitor);
    }

    void forEachCell(const Operand& ref, CellSink& sink) override {
        if (ref.kind == Kind::Ref || ref.kind == Kind::Area) {
            visitArea(ref.ref.sheet, ref.ref.range, sink);
        } else if (ref.kind == Kind::Union) {
            const auto areas = unions[ref.unionIndex];  // copy: visiting may evaluate and add unions
            for (const auto& a : areas) visitArea(a.sheet, a.range, sink);
        }
    }

    double cellCount(const Operand& ref) override {
        auto size = [](const CellRange& r) {
            return static_cast<double>(r.right - r.left + 1) * static_cast<double>(r.bottom - r.top + 1);
        };
        if (ref.kind == Kind::Ref || ref.kind == Kind::Area) return size(ref.ref.range);
        double n = 0;
        if (ref.kind == Kind::Union)
            for (const auto& a : unions[ref.unionIndex]) n += size(a.range);
        return n;
    }

    LocalDateTime now() override { return ctx.now(); }
    DateSystem dateSystem() override { return ctx.dateSystem(); }
    double random() override { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }
    char decimalSeparator() override { return decimal; }
    CellPosition currentCell() override { return {curSheet, curCol, curRow}; }
    Operand cellAt(int sheet, int col, int row) override { return cellOperand(sheet, col, row); }
    int sheetCount() override { return ctx.sheetCount(); }
    std::vector<SheetRange> areasOf(const Operand& ref) override {
        if (ref.kind == Kind::Union) return unions[ref.unionIndex];
        if (ref.kind == Kind::Ref || ref.kind == Kind::Area) return {ref.ref};
        return {};
    }
    Operand makeArray(Matrix m) override {
        arrays.push_back(std::move(m));
        Operand o;
        o.kind = Kind::Array;
        o.unionIndex = static_cast<std::uint32_t>(arrays.size() - 1);
        return o;
    }
    const Matrix& matrix(const Operand& array) override { return arrays[array.unionIndex]; }

    Operand referenceFromText(std::string_view text, bool a1) override {
        std::vector<std::uint8_t> tokens;
        if (!parseReference(text, a1, curCol, curRow, ctx, tokens) || tokens.empty())
            return Operand::err(ErrorValue::Ref);
        const std::uint8_t* p = tokens.data() + 1;
        switch (tokens[0]) {
        case ptg::Ref:
            return reference(curSheet, ptg::u16(p), ptg::u16(p + 2) & 0xFF, ptg::u16(p), ptg::u16(p + 2) & 0xFF, false);
        case ptg::Area:
            return reference(curSheet, ptg::u16(p), ptg::u16(p + 4) & 0xFF, ptg::u16(p + 2), ptg::u16(p + 6) & 0xFF,
                             true);
        case ptg::Ref3d:
            return reference(ptg::u16(p), ptg::u16(p + 2), ptg::u16(p + 4) & 0xFF, ptg::u16(p + 2),
                             ptg::u16(p + 4) & 0xFF, false);
        case ptg::Area3d:
            return reference(ptg::u16(p), ptg::u16(p + 2), ptg::u16(p + 6) & 0xFF, ptg::u16(p + 4),
                             ptg::u16(p + 8) & 0xFF, true);
        case ptg::Name: {
            const auto target = ctx.nameTarget(ptg::u16(p) - 1);
            if (!target) return Operand::err(ErrorValue::Ref);
            const CellRange& r = target->range;
            return reference(target->sheet, r.top, r.left, r.bottom, r.right, r.left != r.right || r.top != r.bottom);
        }
        default: return Operand::err(ErrorValue::Ref);
        }
    }

    // ---- the token loop ----

    Operand pop() {
        Operand o = std::move(stack.back());
        stack.pop_back();
        return o;
    }

    static Operand reference(int sheet, int row1, int col1, int row2, int col2, bool area) {
        Operand o;
        o.kind = area ? Kind::Area : Kind::Ref;
        o.ref = {sheet, {col1, row1, col2, row2}};
        return o;
    }

    // Combines two references with ":" (their bounding box), " " (their
    // common cells) or the list separator (both).
    Operand referenceOperator(std::uint8_t op, Operand l, Operand r) {
        if (l.kind == Kind::Error) return l;
        if (r.kind == Kind::Error) return r;
        if (!l.isReference() || !r.isReference()) return Operand::err(ErrorValue::Value);
        auto areasOf = [this](const Operand& o) {
            if (o.kind == Kind::Union) return unions[o.unionIndex];
            return std::vector<SheetRange>{o.ref};
        };
        if (op == ptg::Union) {
            auto list = areasOf(l);
            const auto more = areasOf(r);
            list.insert(list.end(), more.begin(), more.end());
            unions.push_back(std::move(list));
            Operand o;
            o.kind = Kind::Union;
            o.unionIndex = static_cast<std::uint32_t>(unions.size() - 1);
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
    Operand arrayElement(Operand result, std::pair<std::uint16_t, std::uint16_t> at) {
        const auto [dr, dc] = at;
        if (result.kind == Kind::Ref || result.kind == Kind::Area) {
            const CellRange& r = result.ref.range;
            const int row = r.top == r.bottom ? r.top : r.top + dr, col = r.left == r.right ? r.left : r.left + dc;
            if (row > r.bottom || col > r.right) return Operand::err(ErrorValue::NA);
            return cellOperand(result.ref.sheet, col, row);
        }
        if (result.kind == Kind::Array) {
            const Matrix& m = arrays[result.unionIndex];
            const std::size_t row = m.rows == 1 ? 0 : dr, col = m.cols == 1 ? 0 : dc;
            if (row >= m.rows || col >= m.cols) return Operand::err(ErrorValue::NA);
            return m.at(row, col);
        }
        return result;
    }

    Operand run(std::span<const std::uint8_t> tokens, int sheet,
                const std::pair<std::uint16_t, std::uint16_t>* arrayCell = nullptr) {
        const std::size_t base = stack.size();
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
                Operand r = pop();
                Operand l = pop();
                if (l.isReference()) l = scalar(l);
                if (r.isReference()) r = scalar(r);
                stack.push_back(binaryOperator(*this, t, l, r));
                break;
            }
            case ptg::Isect:
            case ptg::Union:
            case ptg::Range: {
                Operand r = pop();
                Operand l = pop();
                stack.push_back(referenceOperator(t, std::move(l), std::move(r)));
                break;
            }
            case ptg::Uplus: break;
            case ptg::Uminus:
            case ptg::Percent: {
                Operand v = scalar(pop());
                Operand zero = Operand::num(t == ptg::Uminus ? 0 : 100);
                stack.push_back(t == ptg::Uminus ? binaryOperator(*this, ptg::Sub, zero, v)
                                                 : binaryOperator(*this, ptg::Div, v, zero));
                break;
            }
            case ptg::Paren: break;
            case ptg::MissArg: {
                Operand o;
                o.kind = Kind::Missing;
                stack.push_back(std::move(o));
                break;
            }
            case ptg::Str:
                stack.push_back(Operand::str(std::string(reinterpret_cast<const char*>(p + 2), ptg::u16(p))));
                break;
            case ptg::Err: stack.push_back(Operand::err(errorFromCode(p[0]).value_or(ErrorValue::Value))); break;
            case ptg::Bool: stack.push_back(Operand::boolean_(p[0] != 0)); break;
            case ptg::Int: stack.push_back(Operand::num(ptg::u16(p))); break;
            case ptg::Num: stack.push_back(Operand::num(ptg::f64(p))); break;
            case ptg::Func:
            case ptg::FuncVar: {
                const std::uint16_t number = ptg::u16(t == ptg::Func ? p : p + 1);
                const TcxExcelFuncDefinition* def = findExcelFunction(number);
                const std::size_t argc = t == ptg::Func ? def->argCount() : (p[0] & 0x7F);
                const Args args{stack, stack.size() - argc, argc};
                // A kept formula is never evaluated; a function without an
                // evaluator can only be met here through a bad code.
                Operand result = def && def->evaluate ? def->evaluate(*this, args) : Operand::err(ErrorValue::Name);
                stack.resize(stack.size() - argc);
                stack.push_back(std::move(result));
                break;
            }
            case ptg::NameX: stack.push_back(Operand::err(ErrorValue::Name)); break;
            case ptg::Name: {
                const int index = ptg::u16(p) - 1;
                const auto target = ctx.nameTarget(index);
                if (!target) {
                    // A known name whose cells were deleted is #REF!, an unknown one #NAME?.
                    stack.push_back(
                        Operand::err(index >= 0 && index < ctx.nameCount() ? ErrorValue::Ref : ErrorValue::Name));
                } else {
                    const CellRange& r = target->range;
                    stack.push_back(reference(target->sheet, r.top, r.left, r.bottom, r.right,
                                              r.left != r.right || r.top != r.bottom));
                }
                break;
            }
            case ptg::Ref:
                stack.push_back(
                    reference(sheet, ptg::u16(p), ptg::u16(p + 2) & 0xFF, ptg::u16(p), ptg::u16(p + 2) & 0xFF, false));
                break;
            case ptg::Area:
                stack.push_back(reference(sheet, ptg::u16(p), ptg::u16(p + 4) & 0xFF, ptg::u16(p + 2),
                                          ptg::u16(p + 6) & 0xFF, true));
                break;
            case ptg::Ref3d:
                stack.push_back(reference(ptg::u16(p), ptg::u16(p + 2), ptg::u16(p + 4) & 0xFF, ptg::u16(p + 2),
                                          ptg::u16(p + 4) & 0xFF, false));
                break;
            case ptg::Area3d:
                stack.push_back(reference(ptg::u16(p), ptg::u16(p + 2), ptg::u16(p + 6) & 0xFF, ptg::u16(p + 4),
                                          ptg::u16(p + 8) & 0xFF, true));
                break;
            default:  // deleted references
                stack.push_back(Operand::err(ErrorValue::Ref));
                break;
            }
            i += 1 + ptg::operandSize(p0 + i);
        }
        Operand result = stack.size() > base ? pop() : Operand::err(ErrorValue::Value);
        if (arrayCell) result = arrayElement(std::move(result), *arrayCell);
        if (result.isReference()) result = scalar(result);
        if (result.kind == Kind::Array) {
            const Matrix& m = arrays[result.unionIndex];
            result = m.cells.empty() ? Operand::err(ErrorValue::Value) : m.cells[0];
        }
        stack.resize(base);
        return result;
    }

    // Evaluates one formula; its stale precedents are evaluated first, as
    // deep as kMaxDepth allows (deeper ones throw Deferred).
    void evaluate(FormulaId id) {
        Slot& s = slots[id];
        const State before = s.state;
        s.state = State::InProgress;
        const int savedSheet = curSheet, savedCol = curCol, savedRow = curRow;
        const std::size_t base = stack.size();
        curSheet = s.sheet, curCol = s.col, curRow = s.row;
        ++depth;
        ++evaluations;
        Value result;
        try {
            const auto array = arrayCells.find(id);
            result = toValue(run(codeOf(s), s.sheet, array == arrayCells.end() ? nullptr : &array->second));
        } catch (...) {
            --depth;
            curSheet = savedSheet, curCol = savedCol, curRow = savedRow;
            stack.resize(base);
            slots[id].state = before;
            throw;
        }
        --depth;
        curSheet = savedSheet, curCol = savedCol, curRow = savedRow;
        Slot& after = slots[id];
        store(after, std::move(result));
        after.state = State::Fresh;
    }

    // Evaluates a formula and whatever it needs, however long the chain of
    // precedents: a chain deeper than kMaxDepth defers its deepest formula,
    // which is evaluated first. A formula met again while it waits for its
    // precedents is part of a circle.
    void evaluateFrom(FormulaId root) {
        if (slots[root].state != State::Stale || busy) return;
        busy = true;
        decimal = currentLocale().decimalSeparator;
        work.clear();
        work.push_back(root);
        slots[root].state = State::Waiting;
        while (!work.empty()) {
            const FormulaId f = work.back();
            if (slots[f].state == State::Fresh) {
                work.pop_back();
                continue;
            }
            try {
                depth = 0;
                evaluate(f);
                work.pop_back();
            } catch (const Deferred& d) {
                slots[d.id].state = State::Waiting;
                work.push_back(d.id);
            } catch (...) {
                // The context failed: leave nothing half-done behind.
                for (FormulaId w : work)
                    if (slots[w].state == State::Waiting || slots[w].state == State::InProgress)
                        slots[w].state = State::Stale;
                work.clear();
                unions.clear();
                arrays.clear();
                busy = false;
                throw;
            }
        }
        unions.clear();
        arrays.clear();
        busy = false;
    }

    // ---- formulas ----

    std::uint32_t appendCode(std::span<const std::uint8_t> bytes) {
        const auto offset = static_cast<std::uint32_t>(code.size());
        code.insert(code.end(), bytes.begin(), bytes.end());
        return offset;
    }

    void dropCode(Slot& s) {
        garbage += s.codeLength;
        s.codeLength = 0;
    }

    // Moves every formula's code to the front once most of the buffer is
    // left over from replaced formulas.
    void compactCode() {
        if (garbage < 64 * 1024 || garbage * 2 < code.size()) return;
        std::vector<std::uint8_t> packed;
        packed.reserve(code.size() - garbage);
        for (auto& s : slots) {
            if (s.state == State::Free) continue;
            const auto offset = static_cast<std::uint32_t>(packed.size());
            packed.insert(packed.end(), code.begin() + s.codeOffset, code.begin() + s.codeOffset + s.codeLength);
            s.codeOffset = offset;
        }
        code = std::move(packed);
        garbage = 0;
    }

    // Sets the flags that follow from a formula's functions: volatile, and
    // kept when one of them cannot be calculated here.
    void markFunctions(Slot& s) {
        s.isVolatile = false;
        s.kept = false;
        const auto c = codeOf(s);
        for (std::size_t i = 0; i < c.size(); i += 1 + ptg::operandSize(c.data() + i)) {
            if (c[i] != ptg::Func && c[i] != ptg::FuncVar) continue;
            const auto* def = findExcelFunction(ptg::u16(c.data() + i + (c[i] == ptg::Func ? 1 : 2)));
            if (!def || !def->evaluate) s.kept = true;
            else if (def->isVolatile()) s.isVolatile = true;
        }
        if (s.kept) s.isVolatile = false;
    }

    void changed(int sheet, const CellRange& r) { pending.push_back({sheet, r}); }

    void markStale(FormulaId id) {
        Slot& s = slots[id];
        if (s.state != State::Fresh || s.kept) return;
        s.state = State::Stale;
        stale.push_back(id);
        pending.push_back({s.sheet, {s.col, s.row, s.col, s.row}});
    }

    void rebuildIndex() {
        std::size_t cells = 0, areas = 0;
        for (const Slot& s : slots) {
            if (s.state == State::Free) continue;
            const auto c = codeOf(s);
            for (std::size_t i = 0; i < c.size(); i += 1 + ptg::operandSize(c.data() + i)) {
                if (c[i] == ptg::Ref || c[i] == ptg::Ref3d) ++cells;
                else if (c[i] == ptg::Area || c[i] == ptg::Area3d || c[i] == ptg::Name) ++areas;
            }
        }
        cellDeps.clear();
        areaDeps.clear();
        volatiles.clear();
        cellDeps.reserve(cells);
        areaDeps.reserve(areas);
        for (FormulaId id = 0; id < slots.size(); ++id) {
            const Slot& s = slots[id];
            if (s.state == State::Free) continue;
            if (s.isVolatile) volatiles.push_back(id);
            const auto c = codeOf(s);
            for (std::size_t i = 0; i < c.size(); i += 1 + ptg::operandSize(c.data() + i)) {
                const std::uint8_t* p = c.data() + i + 1;
                switch (c[i]) {
                case ptg::Ref: cellDeps.push_back({cellKey(s.sheet, ptg::u16(p + 2) & 0xFF, ptg::u16(p)), id}); break;
                case ptg::Ref3d:
                    cellDeps.push_back({cellKey(ptg::u16(p), ptg::u16(p + 4) & 0xFF, ptg::u16(p + 2)), id});
                    break;
                case ptg::Area:
                    areaDeps.push_back(
                        {s.sheet, {ptg::u16(p + 4) & 0xFF, ptg::u16(p), ptg::u16(p + 6) & 0xFF, ptg::u16(p + 2)}, id});
                    break;
                case ptg::Area3d:
                    areaDeps.push_back(
                        {ptg::u16(p),
                         {ptg::u16(p + 6) & 0xFF, ptg::u16(p + 2), ptg::u16(p + 8) & 0xFF, ptg::u16(p + 4)},
                         id});
                    break;
                case ptg::Name:
                    if (const auto t = ctx.nameTarget(ptg::u16(p) - 1)) areaDeps.push_back({t->sheet, t->range, id});
                    break;
                default: break;
                }
            }
        }
        std::sort(cellDeps.begin(), cellDeps.end());
        indexDirty = false;
    }

    // Marks stale every formula that depends, directly or not, on a pending
    // change. With very many changes against many range references a full
    // recalculation is cheaper than tracing them one by one.
    // A new formula's readers are found from the stale list (its cell is
    // not queued as a change), which keeps a load of many formulas small.
    void propagate() {
        if (indexDirty) rebuildIndex();
        for (FormulaId id : volatiles) markStale(id);
        const std::size_t seeds = stale.size();
        if ((pending.size() + seeds) * (areaDeps.size() + 16) > 50'000'000) {
            allStale = true;
            return;
        }
        // Each step scans the range references; when tracing would cost more
        // than recalculating everything (many formulas reading ranges that
        // hold other such formulas), recalculate everything instead.
        const std::size_t budget = 20'000'000;
        std::size_t cost = 0;
        for (std::size_t i = 0; i < seeds; ++i) {
            const Slot& f = slots[stale[i]];
            if (f.state == State::Stale) spread(f.sheet, {f.col, f.row, f.col, f.row});
        }
        while (!pending.empty()) {
            if ((cost += areaDeps.size() + 16) > budget) {
                allStale = true;
                pending.clear();
                return;
            }
            const SheetRange r = pending.back();
            pending.pop_back();
            spread(r.sheet, r.range);
        }
    }

    // Marks stale the formulas that read any cell of the range.
    void spread(int sheet, const CellRange& c) {
        for (int col = c.left; col <= c.right; ++col) {
            auto it =
                std::lower_bound(cellDeps.begin(), cellDeps.end(), std::pair{cellKey(sheet, col, c.top), FormulaId{0}});
            const std::uint64_t last = cellKey(sheet, col, c.bottom);
            for (; it != cellDeps.end() && it->first <= last; ++it) markStale(it->second);
        }
        for (const auto& a : areaDeps)
            if (a.sheet == sheet && rangesIntersect(a.range, c)) markStale(a.id);
    }

    void recalculate() {
        if (busy) return;  // called back from the context during an evaluation
        if (!allStale && (!pending.empty() || !volatiles.empty() || indexDirty)) propagate();
        if (allStale) {
            allStale = false;
            pending.clear();
            stale.clear();
            for (FormulaId id = 0; id < slots.size(); ++id) {
                Slot& s = slots[id];
                if (s.state == State::Free || !s.parsed || s.kept) continue;
                s.state = State::Stale;
                stale.push_back(id);
            }
        }
        // Evaluate in cell order, so that the usual chains (each formula
        // using cells above or to the left) need no deep recursion.
        std::sort(stale.begin(), stale.end(), [this](FormulaId a, FormulaId b) {
            const Slot& x = slots[a];
            const Slot& y = slots[b];
            return std::tie(x.sheet, x.col, x.row) < std::tie(y.sheet, y.col, y.row);
        });
        for (FormulaId id : stale)
            if (slots[id].state == State::Stale) evaluateFrom(id);
        stale.clear();
        // A load or a full recalculation leaves large lists behind.
        if (stale.capacity() > 4096) std::vector<FormulaId>().swap(stale);
        if (pending.capacity() > 4096) std::vector<SheetRange>().swap(pending);
    }
};

FormulaEngine::FormulaEngine(FormulaContext& context) : d_(std::make_unique<Impl>(context)) {}
FormulaEngine::~FormulaEngine() = default;

FormulaId FormulaEngine::setFormula(int sheet, int col, int row, std::string_view text, FormulaParseError* error) {
    return place(sheet, col, row, text, {}, error);
}

FormulaId FormulaEngine::setFormulaTokens(int sheet, int col, int row, std::span<const std::uint8_t> code) {
    if (code.empty() || !isWellFormed(code, d_->ctx.sheetCount())) return kNoFormula;
    return place(sheet, col, row, {}, code, nullptr);
}

FormulaId FormulaEngine::place(int sheet, int col, int row, std::string_view text, std::span<const std::uint8_t> code,
                               FormulaParseError* error) {
    Impl& d = *d_;
    FormulaId id;
    const std::uint64_t key = cellKey(sheet, col, row);
    if (const auto it = d.positions.find(key); it != d.positions.end()) {
        id = it->second;
        d.dropCode(d.slots[id]);
        d.sources.erase(id);
        d.arrayCells.erase(id);
    } else {
        id = static_cast<FormulaId>(d.slots.size());
        d.slots.emplace_back();
        d.positions.emplace(key, id);
        ++d.live;
    }
    FormulaParseError local;
    const std::size_t before = d.code.size();
    bool ok = true;
    if (code.empty()) ok = parseFormula(text, d.ctx, currentLocale(), d.externals, d.code, local);
    else d.code.insert(d.code.end(), code.begin(), code.end());
    Impl::Slot& s = d.slots[id];
    s.codeOffset = static_cast<std::uint32_t>(before);
    s.codeLength = static_cast<std::uint32_t>(d.code.size() - before);
    // [MS-XLS] 2.5.198.103 Rgce: at most 1800 bytes of tokens. The BIFF8
    // form is never longer than ours, so only long ones need measuring.
    if (ok && s.codeLength > kMaxBiffTokens &&
        exportBiffTokens(d.codeOf(s), d.ctx.sheetCount()).size() > kMaxBiffTokens) {
        d.code.resize(before);
        ok = false;
        local = {text.size(), "Formula too long"};
    }
    s.place(sheet, col, row);
    s.codeOffset = static_cast<std::uint32_t>(before);
    s.codeLength = static_cast<std::uint32_t>(d.code.size() - before);
    s.parsed = ok;
    if (ok) {
        d.markFunctions(s);
        if (s.kept) {
            // Nothing to calculate it with: #NAME! until a value is kept.
            s.state = State::Fresh;
            d.store(s, Value(ErrorValue::Name));
            d.changed(sheet, {col, row, col, row});
        } else {
            s.state = State::Stale;
            d.store(s, Value());
            d.stale.push_back(id);
        }
    } else {
        // Kept as typed; it shows #NAME! until it is corrected.
        s.state = State::Fresh;
        s.isVolatile = false;
        d.store(s, Value(ErrorValue::Name));
        d.sources[id] = std::string(text);
        if (error) *error = local;
    }
    if (!ok) d.changed(sheet, {col, row, col, row});  // parsed ones are found through `stale`
    d.indexDirty = true;
    d.compactCode();
    return id;
}

void FormulaEngine::removeFormula(FormulaId id) {
    Impl& d = *d_;
    if (!contains(id)) return;
    Impl::Slot& s = d.slots[id];
    d.positions.erase(cellKey(s.sheet, s.col, s.row));
    d.sources.erase(id);
    d.arrayCells.erase(id);
    d.dropCode(s);
    s.state = State::Free;
    d.store(s, Value());
    --d.live;
    d.changed(s.sheet, {s.col, s.row, s.col, s.row});
    d.indexDirty = true;
}

void FormulaEngine::removeFormulas(int sheet, const CellRange& range) {
    for (FormulaId id = 0; id < d_->slots.size(); ++id) {
        const auto& s = d_->slots[id];
        if (s.state != State::Free && s.sheet == sheet && range.contains(s.col, s.row)) removeFormula(id);
    }
}

FormulaId FormulaEngine::formulaAt(int sheet, int col, int row) const {
    const auto it = d_->positions.find(cellKey(sheet, col, row));
    return it == d_->positions.end() ? kNoFormula : it->second;
}

bool FormulaEngine::contains(FormulaId id) const { return id < d_->slots.size() && d_->slots[id].state != State::Free; }
int FormulaEngine::sheetOf(FormulaId id) const { return d_->slots.at(id).sheet; }
int FormulaEngine::columnOf(FormulaId id) const { return d_->slots.at(id).col; }
int FormulaEngine::rowOf(FormulaId id) const { return d_->slots.at(id).row; }
std::size_t FormulaEngine::formulaCount() const { return d_->live; }

std::string FormulaEngine::text(FormulaId id) const {
    if (!contains(id)) return {};
    const auto& s = d_->slots[id];
    if (!s.parsed) {
        const std::string& src = d_->sources.at(id);
        return !src.empty() && src[0] == '=' ? src : "=" + src;
    }
    return printFormula(d_->codeOf(s), d_->ctx, currentLocale(), d_->externals);
}

bool FormulaEngine::parsed(FormulaId id) const { return contains(id) && d_->slots[id].parsed; }

Value FormulaEngine::value(FormulaId id) {
    if (!contains(id)) return {};
    Impl& d = *d_;
    if (!d.pending.empty() || d.allStale || d.indexDirty) d.recalculate();
    if (d.slots[id].state == State::Stale) d.evaluateFrom(id);
    const State st = d.slots[id].state;
    if (st == State::InProgress || st == State::Waiting) return Value(kCircularError);
    return d.load(d.slots[id]);
}

void FormulaEngine::cellChanged(int sheet, int col, int row) { d_->changed(sheet, {col, row, col, row}); }
void FormulaEngine::rangeChanged(int sheet, const CellRange& range) { d_->changed(sheet, range); }
void FormulaEngine::recalculate() { d_->recalculate(); }

void FormulaEngine::recalculateAll() {
    d_->allStale = true;
    d_->recalculate();
}

FormulaAdjustment FormulaEngine::adjust(const StructureEdit& edit) {
    Impl& d = *d_;
    FormulaAdjustment result;
    result.d_ = std::make_unique<FormulaAdjustment::Data>();
    auto& entries = result.d_->entries;
    const Shift sh = Shift::from(edit);
    std::vector<std::pair<FormulaId, std::uint64_t>> moved;
    for (FormulaId id = 0; id < d.slots.size(); ++id) {
        Impl::Slot& s = d.slots[id];
        if (s.state == State::Free) continue;
        const auto c = d.codeOf(s);
        FormulaAdjustment::Data::Entry entry{id, s.sheet, s.col, s.row, false, s.parsed, {c.begin(), c.end()}, {}, {}};
        if (s.kept) entry.kept = d.load(s);
        if (!s.parsed) entry.source = d.sources[id];
        std::optional<int> along = s.sheet == edit.sheet
                                       ? (sh.rows ? sh.moveCell(s.row, s.col) : sh.moveCell(s.col, s.row))
                                       : std::optional<int>(sh.rows ? s.row : s.col);
        if (!along) {  // the formula's own cell is deleted
            entry.removed = true;
            entries.push_back(std::move(entry));
            removeFormula(id);
            continue;
        }
        const bool codeChanged = s.parsed && adjustReferences(d.codeSpan(s), s.sheet, edit.sheet, sh);
        const bool cellMoved = *along != (sh.rows ? s.row : s.col);
        if (cellMoved) {
            d.positions.erase(cellKey(s.sheet, s.col, s.row));
            if (sh.rows) s.place(s.sheet, s.col, *along);
            else s.place(s.sheet, *along, s.row);
            moved.push_back({id, cellKey(s.sheet, s.col, s.row)});
        }
        if (codeChanged || cellMoved) entries.push_back(std::move(entry));
    }
    for (const auto& [id, key] : moved) d.positions[key] = id;
    d.indexDirty = true;
    d.allStale = true;
    return result;
}

void FormulaEngine::undoAdjust(const FormulaAdjustment& adjustment) {
    if (adjustment.empty()) return;
    Impl& d = *d_;
    const auto& entries = adjustment.d_->entries;
    for (const auto& e : entries) {
        const Impl::Slot& s = d.slots[e.id];
        if (s.state != State::Free) d.positions.erase(cellKey(s.sheet, s.col, s.row));
    }
    for (const auto& e : entries) {
        Impl::Slot& s = d.slots[e.id];
        const bool restored = s.state == State::Free;
        if (restored) {
            ++d.live;
            s.parsed = e.parsed;
            s.state = e.parsed ? State::Stale : State::Fresh;
            d.store(s, e.parsed ? Value() : Value(ErrorValue::Name));
            if (!e.parsed) d.sources[e.id] = e.source;
        }
        if (s.codeLength == e.code.size()) {
            std::copy(e.code.begin(), e.code.end(), d.code.begin() + s.codeOffset);
        } else {
            d.dropCode(s);
            s.codeOffset = d.appendCode(e.code);
            s.codeLength = static_cast<std::uint32_t>(e.code.size());
        }
        s.place(e.sheet, e.col, e.row);
        d.markFunctions(s);
        if (restored && s.kept) {
            s.state = State::Fresh;
            d.store(s, Value(e.kept));
        }
        d.positions[cellKey(s.sheet, s.col, s.row)] = e.id;
    }
    d.indexDirty = true;
    d.allStale = true;
}

std::string FormulaEngine::movedFormula(std::string_view text, int dCol, int dRow) const {
    std::vector<std::uint8_t> code;
    std::vector<std::string> externals = d_->externals;  // a new add-in name stays in this copy
    FormulaParseError error;
    if (!parseFormula(text, d_->ctx, currentLocale(), externals, code, error)) return std::string(text);
    offsetReferences(code, dCol, dRow);
    return printFormula(code, d_->ctx, currentLocale(), externals);
}

std::optional<CellRange> FormulaEngine::adjustedArea(const CellRange& area, const StructureEdit& edit) {
    const Shift sh = Shift::from(edit);
    const auto moved = sh.rows ? sh.moveArea(area.top, area.bottom, area.left, area.right)
                               : sh.moveArea(area.left, area.right, area.top, area.bottom);
    if (!moved) return std::nullopt;
    CellRange out = area;
    if (sh.rows) {
        out.top = moved->first;
        out.bottom = moved->second;
    } else {
        out.left = moved->first;
        out.right = moved->second;
    }
    return out;
}

std::vector<std::uint8_t> FormulaEngine::biffTokens(FormulaId id) const {
    if (!contains(id) || !d_->slots[id].parsed) return {};
    return exportBiffTokens(d_->codeOf(d_->slots[id]), d_->ctx.sheetCount());
}

std::uint64_t FormulaEngine::evaluationCount() const { return d_->evaluations; }

void FormulaEngine::setArrayCell(FormulaId id, int rowOffset, int colOffset) {
    if (!contains(id) || rowOffset < 0 || colOffset < 0) return;
    d_->arrayCells[id] = {static_cast<std::uint16_t>(rowOffset), static_cast<std::uint16_t>(colOffset)};
    Impl::Slot& s = d_->slots[id];
    if (s.state == State::Fresh && !s.kept) d_->markStale(id);
}

bool FormulaEngine::kept(FormulaId id) const { return contains(id) && d_->slots[id].kept; }

void FormulaEngine::keepValue(FormulaId id, const Value& value) {
    if (!kept(id)) return;
    Impl::Slot& s = d_->slots[id];
    d_->store(s, Value(value));
    d_->changed(s.sheet, {s.col, s.row, s.col, s.row});
}

std::optional<Value> FormulaEngine::keptValue(FormulaId id) const {
    if (!kept(id)) return std::nullopt;
    return d_->load(d_->slots[id]);
}

const std::vector<std::string>& FormulaEngine::externalFunctions() const { return d_->externals; }

}  // namespace gridmont
