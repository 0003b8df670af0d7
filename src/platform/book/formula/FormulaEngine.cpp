/*
 * Puts formulas into cells and keeps the store, dependency index, interpreter and recalculation in
 * step. Placing a formula parses its text or takes checked tokens and stores the code. It then
 * either hands the formula to the recalculation or gives it a #NAME! value, and invalidates the
 * dependency index. Structure edits rewrite references and move formulas, returning snapshots of
 * the changed formulas that undoAdjust puts back. Texts are parsed and printed with the current
 * locale.
 */
#include "platform/book/formula/FormulaEngine.h"

#include <atomic>
#include <ctime>
#include <stdexcept>

#include "platform/book/formula/BiffExport.h"
#include "platform/book/formula/DependencyIndex.h"
#include "platform/book/formula/FormulaParser.h"
#include "platform/book/formula/FormulaStore.h"
#include "platform/book/formula/Interpreter.h"
#include "platform/book/formula/Locale.h"
#include "platform/book/formula/Recalculation.h"
#include "platform/book/formula/ReferenceAdjust.h"
#include "platform/book/formula/TokenCheck.h"

namespace gridmont {

namespace {
// Atomic, so a clock set on one thread is seen on others; null means the system clock is used.
std::atomic<LocalDateTime (*)()> gDefaultClock{nullptr};
}  // namespace

void setDefaultFormulaClock(LocalDateTime (*clock)()) { gDefaultClock.store(clock); }

LocalDateTime FormulaContext::now() const {
    if (const auto clock = gDefaultClock.load()) return clock();
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // std::tm counts years from 1900 and months from 0, hence the two offsets.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

namespace {

// [MS-XLS] 2.5.198.103 Rgce: a formula's tokens take at most 1800 bytes.
constexpr std::size_t kMaxBiffTokens = 1800;

// A formula's slot, removed ones included; std::out_of_range past the last id.
const FormulaStore::Slot& slotOf(const FormulaStore& store, FormulaId id) {
    // Ids of removed formulas still reach their slot here, so the position getters report where
    // such a formula last was.
    if (id >= store.size()) throw std::out_of_range("no such formula");
    return store.slot(id);
}

}  // namespace

// A snapshot of one formula taken before a structure edit, holding what undoAdjust needs to put it
// back as it was.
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

// The engine's pieces: the store keeps the formulas, the index knows who
// reads which cells, the interpreter evaluates, the recalculation decides
// what to evaluate. The engine's own functions below wire them together
// with the parser, the printer, the reference adjuster and the BIFF8 export.
struct FormulaEngine::Impl {
    // The interpreter and recalculation take the store and index, which are declared before them
    // and so are built first.
    explicit Impl(FormulaContext& c) : ctx(c), interpreter(store, c), recalc(store, index, interpreter, c) {}

    FormulaContext& ctx;
    FormulaStore store;
    DependencyIndex index;
    Interpreter interpreter;
    Recalculation recalc;
    std::vector<std::uint8_t> parsed;  // a text's tokens on their way into the store
};

FormulaEngine::FormulaEngine(FormulaContext& context) : d_(std::make_unique<Impl>(context)) {}
FormulaEngine::~FormulaEngine() = default;

FormulaId FormulaEngine::setFormula(int sheet, int col, int row, std::string_view text, FormulaParseError* error) {
    return place(sheet, col, row, text, {}, error);
}

FormulaId FormulaEngine::setFormulaTokens(int sheet, int col, int row, std::span<const std::uint8_t> code) {
    // place() parses the text whenever the code is empty, so empty code is refused here along with
    // malformed tokens.
    if (code.empty() || !isWellFormed(code, d_->ctx.sheetCount())) return kNoFormula;
    return place(sheet, col, row, {}, code, nullptr);
}

FormulaId FormulaEngine::place(int sheet, int col, int row, std::string_view text, std::span<const std::uint8_t> code,
                               FormulaParseError* error) {
    Impl& d = *d_;
    // The slot is claimed before parsing, so a text that fails to parse still occupies the cell.
    const FormulaId id = d.store.claim(sheet, col, row);
    FormulaParseError local;
    bool ok = true;
    if (code.empty()) {
        d.parsed.clear();
        ok = parseFormula(text, d.ctx, currentLocale(), d.store.externals(), d.parsed, local);
        code = d.parsed;
    }
    // The BIFF8 form is never longer than ours, so only long ones need measuring.
    if (ok && code.size() > kMaxBiffTokens && exportBiffTokens(code, d.ctx.sheetCount()).size() > kMaxBiffTokens) {
        ok = false;
        local = {text.size(), "Formula too long"};
    }
    // A failed formula stores empty code and parsed false, so text() later shows its source
    // instead.
    d.store.setCode(id, ok ? code : std::span<const std::uint8_t>{}, ok);
    if (ok && !d.store.slot(id).kept) {
        d.store.setValue(id, Value());
        d.recalc.formulaAdded(id);
    } else {
        // A formula calling a function this engine cannot calculate shows
        // #NAME! until a value is kept for it; a text that did not parse
        // is kept as typed and shows #NAME! until it is corrected.
        d.store.setState(id, FormulaState::Fresh);
        d.store.setValue(id, Value(ErrorValue::Name));
        if (!ok) {
            d.store.setSource(id, std::string(text));
            if (error) *error = local;
        }
        // The cell's readers are told directly, since this formula is not handed to the
        // recalculation.
        d.recalc.cellsChanged(sheet, {col, row, col, row});
    }
    d.index.invalidate();
    return id;
}

void FormulaEngine::removeFormula(FormulaId id) {
    Impl& d = *d_;
    if (!contains(id)) return;
    const FormulaStore::Slot& s = d.store.slot(id);
    // The position is copied out before remove(), so it is the one the formula had.
    const int sheet = s.sheet, col = s.col, row = s.row;
    d.store.remove(id);
    d.recalc.cellsChanged(sheet, {col, row, col, row});
    d.index.invalidate();
}

void FormulaEngine::removeFormulas(int sheet, const CellRange& range) {
    const FormulaStore& store = d_->store;
    for (FormulaId id = 0; id < store.size(); ++id) {
        const auto& s = store.slot(id);
        // Free slots are skipped, and removeFormula itself ignores ids that the store does not
        // contain.
        if (s.state != FormulaState::Free && s.sheet == sheet && range.contains(s.col, s.row)) removeFormula(id);
    }
}

FormulaId FormulaEngine::formulaAt(int sheet, int col, int row) const { return d_->store.at(sheet, col, row); }
bool FormulaEngine::contains(FormulaId id) const { return d_->store.contains(id); }
int FormulaEngine::sheetOf(FormulaId id) const { return slotOf(d_->store, id).sheet; }
int FormulaEngine::columnOf(FormulaId id) const { return slotOf(d_->store, id).col; }
int FormulaEngine::rowOf(FormulaId id) const { return slotOf(d_->store, id).row; }
std::size_t FormulaEngine::formulaCount() const { return d_->store.count(); }

std::string FormulaEngine::text(FormulaId id) const {
    if (!contains(id)) return {};
    const FormulaStore& store = d_->store;
    if (!store.slot(id).parsed) {
        const std::string& src = store.source(id);
        // An unparsed source comes back with a leading '=', added when missing: SUM( becomes
        // =SUM(.
        return !src.empty() && src[0] == '=' ? src : "=" + src;
    }
    return printFormula(store.code(id), d_->ctx, currentLocale(), store.externals());
}

bool FormulaEngine::parsed(FormulaId id) const { return contains(id) && d_->store.slot(id).parsed; }

Value FormulaEngine::value(FormulaId id) {
    if (!contains(id)) return {};
    return d_->recalc.value(id);
}

void FormulaEngine::cellChanged(int sheet, int col, int row) { d_->recalc.cellsChanged(sheet, {col, row, col, row}); }
void FormulaEngine::rangeChanged(int sheet, const CellRange& range) { d_->recalc.cellsChanged(sheet, range); }
void FormulaEngine::recalculate() { d_->recalc.recalculate(); }

void FormulaEngine::recalculateAll() {
    d_->recalc.invalidateAll();
    d_->recalc.recalculate();
}

FormulaAdjustment FormulaEngine::adjust(const StructureEdit& edit) {
    Impl& d = *d_;
    FormulaAdjustment result;
    result.d_ = std::make_unique<FormulaAdjustment::Data>();
    auto& entries = result.d_->entries;
    const Shift sh = Shift::from(edit);
    // Moved formulas take their new cells after all have left their old
    // ones, so that two of them can trade places.
    struct Move {
        FormulaId id;
        int col, row;
    };
    std::vector<Move> moved;
    for (FormulaId id = 0; id < d.store.size(); ++id) {
        if (!d.store.contains(id)) continue;
        const FormulaStore::Slot& s = d.store.slot(id);
        const auto c = d.store.code(id);
        // The entry copies the code before adjustReferences rewrites it, so it holds what
        // undoAdjust must restore.
        FormulaAdjustment::Data::Entry entry{id, s.sheet, s.col, s.row, false, s.parsed, {c.begin(), c.end()}, {}, {}};
        if (s.kept) entry.kept = d.store.value(id);
        if (!s.parsed) entry.source = d.store.source(id);
        // The formula's coordinate along the shifted axis (the row for a row edit). Off the edited
        // sheet the cell does not move; nullopt means the edit deletes the cell.
        std::optional<int> along = s.sheet == edit.sheet
                                       ? (sh.rows ? sh.moveCell(s.row, s.col) : sh.moveCell(s.col, s.row))
                                       : std::optional<int>(sh.rows ? s.row : s.col);
        if (!along) {  // the formula's own cell is deleted
            entry.removed = true;
            entries.push_back(std::move(entry));
            // The snapshot is stored first; removal then tells the cell's readers and invalidates
            // the index.
            removeFormula(id);
            continue;
        }
        // Only parsed code has tokens to rewrite; an unparsed source stays as typed.
        const bool codeChanged = s.parsed && adjustReferences(d.store.mutableCode(id), s.sheet, edit.sheet, sh);
        const bool cellMoved = *along != (sh.rows ? s.row : s.col);
        if (cellMoved) {
            moved.push_back({id, sh.rows ? s.col : *along, sh.rows ? *along : s.row});
            // The formula leaves its old cell now and takes the new one after the loop. Otherwise,
            // if one formula's new cell were another's old one, the two would collide.
            d.store.unplace(id);
        }
        if (codeChanged || cellMoved) entries.push_back(std::move(entry));
    }
    for (const Move& m : moved) d.store.place(m.id, d.store.slot(m.id).sheet, m.col, m.row);
    d.index.invalidate();
    // Every formula is marked for recalculation, not only those whose code or cell changed.
    d.recalc.invalidateAll();
    return result;
}

void FormulaEngine::undoAdjust(const FormulaAdjustment& adjustment) {
    if (adjustment.empty()) return;
    Impl& d = *d_;
    const auto& entries = adjustment.d_->entries;
    // As in adjust: all leave their cells before any takes one.
    for (const auto& e : entries)
        if (d.store.contains(e.id)) d.store.unplace(e.id);
    for (const auto& e : entries) {
        // A formula the adjustment removed is no longer in the store and is revived below; the
        // others only get their code and cell back.
        const bool restored = !d.store.contains(e.id);
        d.store.setCode(e.id, e.code, e.parsed);
        d.store.place(e.id, e.sheet, e.col, e.row);
        if (!restored) continue;
        // A kept formula gets its kept value back, a parsed one goes stale to be recalculated, and
        // an unparsed one gets #NAME! and its source again.
        if (d.store.slot(e.id).kept) {
            d.store.revive(e.id, FormulaState::Fresh);
            d.store.setValue(e.id, Value(e.kept));
        } else if (e.parsed) {
            d.store.revive(e.id, FormulaState::Stale);
            d.store.setValue(e.id, Value());
        } else {
            d.store.revive(e.id, FormulaState::Fresh);
            d.store.setValue(e.id, Value(ErrorValue::Name));
            d.store.setSource(e.id, e.source);
        }
    }
    d.index.invalidate();
    d.recalc.invalidateAll();
}

std::string FormulaEngine::movedFormula(std::string_view text, int dCol, int dRow) const {
    std::vector<std::uint8_t> code;
    std::vector<std::string> externals = d_->store.externals();  // a new add-in name stays in this copy
    FormulaParseError error;
    if (!parseFormula(text, d_->ctx, currentLocale(), externals, code, error)) return std::string(text);
    // References are shifted by dCol and dRow before printing; text that does not parse comes back
    // unchanged.
    offsetReferences(code, dCol, dRow);
    return printFormula(code, d_->ctx, currentLocale(), externals);
}

std::optional<CellRange> FormulaEngine::adjustedArea(const CellRange& area, const StructureEdit& edit) {
    const Shift sh = Shift::from(edit);
    const auto moved = sh.rows ? sh.moveArea(area.top, area.bottom, area.left, area.right)
                               : sh.moveArea(area.left, area.right, area.top, area.bottom);
    // Returns nullopt when moveArea gives no range. Otherwise only the edge pair along the edited
    // axis changes.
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
    if (!parsed(id)) return {};
    return exportBiffTokens(d_->store.code(id), d_->ctx.sheetCount());
}

std::uint64_t FormulaEngine::evaluationCount() const { return d_->interpreter.evaluationCount(); }

void FormulaEngine::setArrayCell(FormulaId id, int rowOffset, int colOffset) {
    // Negative offsets are refused before the narrowing cast to 16 bits. The pair is stored row
    // first, and the formula is marked stale to be calculated again.
    if (!contains(id) || rowOffset < 0 || colOffset < 0) return;
    d_->store.setArrayCell(id, {static_cast<std::uint16_t>(rowOffset), static_cast<std::uint16_t>(colOffset)});
    d_->recalc.markStale(id);
}

bool FormulaEngine::kept(FormulaId id) const { return contains(id) && d_->store.slot(id).kept; }

void FormulaEngine::keepValue(FormulaId id, const Value& value) {
    if (!kept(id)) return;
    // Only kept formulas take a value from outside; readers of the cell are then told it changed.
    d_->store.setValue(id, Value(value));
    const FormulaStore::Slot& s = d_->store.slot(id);
    d_->recalc.cellsChanged(s.sheet, {s.col, s.row, s.col, s.row});
}

std::optional<Value> FormulaEngine::keptValue(FormulaId id) const {
    if (!kept(id)) return std::nullopt;
    return d_->store.value(id);
}

const std::vector<std::string>& FormulaEngine::externalFunctions() const { return d_->store.externals(); }

}  // namespace gridmont
