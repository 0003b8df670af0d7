/*
 * Stores one sheet's cells sparsely: each column holds a vector of pointers to fixed-size chunks
 * of kChunkRows slots, taken from a pooled allocator and given back when their last slot empties.
 * Writes go through slotFor, which checks bounds, allocates as needed and turns a None slot into a
 * Blank one with the default style; releaseValue then frees the old text or formula, the setter
 * fills the slot, and touched tells the engine. Reads use slotAt, which never allocates and treats
 * None slots as absent. The chunk, column and sheet counts (used, count, cellCount_) are raised or
 * lowered together whenever a slot turns on or off. Column and row header entries, merges, display
 * flags and the selection are kept beside the cells.
 */
#include "platform/book/Sheet.h"

#include "platform/book/BookCore.h"
#include "platform/book/NumberFormat.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace gridmont {

// Holds the book core, through which every style lookup, formula engine call and source-text
// lookup goes.
TcxBookSheet::TcxBookSheet(BookCore& core, int index, std::string name, bool macro)
    : core_(core), index_(index), name_(std::move(name)), macro_(macro) {}

TcxBookSheet::~TcxBookSheet() = default;

// Throws for any position outside the fixed sheet size; both limits are exclusive, so valid
// columns run from 0 to kSheetColumns - 1. Read paths do not call it.
void TcxBookSheet::check(int col, int row) const {
    if (col < 0 || col >= kSheetColumns || row < 0 || row >= kSheetRows)
        throw ESpreadSheetError::because(BookErrorCode::InvalidCellPosition,
                                         "column " + std::to_string(col) + ", row " + std::to_string(row));
}

// Lookup that never allocates: returns null for negative positions, columns or chunks never
// allocated, and None slots, so unwritten and erased cells look the same. Row r lives in chunk r /
// kChunkRows at slot r % kChunkRows; a row past the allocated chunks also gives null.
const TcxBookSheet::Slot* TcxBookSheet::slotAt(int col, int row) const {
    if (col < 0 || row < 0 || col >= static_cast<int>(columns_.size())) return nullptr;
    const Column& c = columns_[col];
    const std::size_t ci = static_cast<std::size_t>(row / kChunkRows);
    if (ci >= c.chunks.size() || !c.chunks[ci]) return nullptr;
    const Slot& s = c.chunks[ci]->slots[row % kChunkRows];
    return s.kind == CellKind::None ? nullptr : &s;
}

// Returns a writable slot, growing the column vector and that column's chunk-pointer vector as
// needed and taking a fresh chunk from the pool. A None slot becomes Blank with the default style
// and zeroed ref, and the three counts rise once. An existing slot comes back with its value and
// style intact, so callers must release the old value themselves.
TcxBookSheet::Slot& TcxBookSheet::slotFor(int col, int row) {
    check(col, row);
    if (col >= static_cast<int>(columns_.size())) columns_.resize(col + 1);
    Column& c = columns_[col];
    const std::size_t ci = static_cast<std::size_t>(row / kChunkRows);
    if (ci >= c.chunks.size()) c.chunks.resize(ci + 1);
    if (!c.chunks[ci]) c.chunks[ci] = chunkPool_.take();
    Chunk& chunk = *c.chunks[ci];
    Slot& s = chunk.slots[row % kChunkRows];
    if (s.kind == CellKind::None) {
        s.kind = CellKind::Blank;
        s.style = core_.defaultStyle;
        s.ref = 0;
        s.inlineText = 0;
        ++chunk.used;
        ++c.count;
        ++cellCount_;
    }
    return s;
}

// Frees what the slot refers to and leaves it Blank. Only a text slot whose inlineText is zero
// owns a pool entry; a formula's engine entry is removed. Style and the slot's existence are
// untouched, so no count changes.
void TcxBookSheet::releaseValue(Slot& s) {
    if (s.kind == CellKind::Text) {
        if (!s.inlineText) texts_.release(s.ref);
    } else if (s.kind == CellKind::Formula) {
        // The engine is asked first whether it still holds the id, so a slot whose formula the
        // engine no longer has is simply reset.
        if (core_.engine->contains(s.ref)) core_.engine->removeFormula(s.ref);
    }
    s.kind = CellKind::Blank;
    s.ref = 0;
    s.inlineText = 0;
}

// Reuses a freed chunk if one is waiting; otherwise it carves the next Chunk out of the newest
// block, allocating a larger block once that block is full. Placement new resets every slot to
// None, and the static_assert means chunks can be handed back and reused without running a
// destructor.
TcxBookSheet::Chunk* TcxBookSheet::ChunkPool::take() {
    Chunk* chunk = nullptr;
    if (!free_.empty()) {
        chunk = free_.back();
        free_.pop_back();
    } else {
        if (carved_ == blockBytes_ / sizeof(Chunk)) {
            // Grown in bytes, so the largest blocks are a whole 2 MiB, the
            // size that gets huge pages.
            blockBytes_ = nextBlockSize(blockBytes_, 4 * sizeof(Chunk));
            blocks_.push_back(allocateBlock(blockBytes_));
            heldBytes_ += blockBytes_;
            carved_ = 0;
        }
        // carved_ counts the chunks handed out from the newest block; older blocks are fully
        // carved, and their chunks come back only through the free list.
        chunk = reinterpret_cast<Chunk*>(blocks_.back().get()) + carved_++;
    }
    static_assert(std::is_trivially_destructible_v<Chunk>);
    return new (chunk) Chunk();  // every slot None
}

// Counts every block byte, carved or not, plus the free list's pointer array; chunks in use are
// already inside those blocks.
std::size_t TcxBookSheet::ChunkPool::storageBytes() const { return heldBytes_ + free_.capacity() * sizeof(void*); }

// Gives an emptied chunk back to the pool and nulls its pointer, so slotAt and the walkers skip
// that row range until slotFor takes a chunk again. The pointer vector is not shrunk.
void TcxBookSheet::dropChunk(Column& c, std::size_t ci) {
    chunkPool_.give(c.chunks[ci]);
    c.chunks[ci] = nullptr;
}

// Turns a slot back to None, lowers all three counts and drops the chunk when its last slot goes.
// Positions never allocated are ignored, and only the upper column bound is checked, so callers
// pass positions inside the sheet. With releaseFormulas false, a formula slot is unlinked while
// its engine formula stays; other values are always released.
void TcxBookSheet::eraseSlot(int col, int row, bool releaseFormulas) {
    if (col >= static_cast<int>(columns_.size())) return;
    Column& c = columns_[col];
    const std::size_t ci = static_cast<std::size_t>(row / kChunkRows);
    if (ci >= c.chunks.size() || !c.chunks[ci]) return;
    Chunk& chunk = *c.chunks[ci];
    Slot& s = chunk.slots[row % kChunkRows];
    if (s.kind == CellKind::None) return;
    if (releaseFormulas || s.kind != CellKind::Formula) releaseValue(s);
    s.kind = CellKind::None;
    --cellCount_;
    --c.count;
    if (--chunk.used == 0) dropChunk(c, ci);
}

// Reports a changed cell to the engine, except while the book is loading. The formula setters do
// not call it.
void TcxBookSheet::touched(int col, int row) {
    if (!core_.inLoad) core_.engine->cellChanged(index_, col, row);
}

// --- header entries -----------------------------------------------------

void TcxBookSheet::setColumnSize(int col, int pixels, bool locked, bool visible) {
    // Checking with row 0 validates the column alone. Flags are rebuilt from scratch, so a
    // fits-cells bit set earlier is cleared, and pixels are clamped to 0..65535 to fit the 16-bit
    // size.
    check(col, 0);
    // Entries are stored densely up to the highest column set; any gap is filled with default
    // entries.
    if (col >= static_cast<int>(colEntries_.size())) colEntries_.resize(col + 1);
    colEntries_[col].Flags = static_cast<std::uint8_t>((visible ? 0 : kHeaderHidden) | (locked ? kHeaderLocked : 0));
    colEntries_[col].Size = static_cast<std::uint16_t>(std::clamp(pixels, 0, 0xFFFF));
}

void TcxBookSheet::setRowSize(int row, int pixels, bool locked, bool visible) {
    check(0, row);
    if (row >= static_cast<int>(rowEntries_.size())) rowEntries_.resize(row + 1);
    rowEntries_[row].Flags = static_cast<std::uint8_t>((visible ? 0 : kHeaderHidden) | (locked ? kHeaderLocked : 0));
    rowEntries_[row].Size = static_cast<std::uint16_t>(std::clamp(pixels, 0, 0xFFFF));
}

// Adds the fits-cells bit only to a row that already has an entry; for a row never sized, the call
// does nothing after the bounds check.
void TcxBookSheet::setRowFitsCells(int row) {
    check(0, row);
    if (row >= static_cast<int>(rowEntries_.size())) return;
    rowEntries_[row].Flags = static_cast<std::uint8_t>(rowEntries_[row].Flags | kHeaderFitsCells);
}

// Any index outside the stored entries, negative ones included, yields a default-constructed
// entry.
TcxSSHeaderEntry TcxBookSheet::columnEntry(int col) const {
    return col >= 0 && col < static_cast<int>(colEntries_.size()) ? colEntries_[col] : TcxSSHeaderEntry{};
}

TcxSSHeaderEntry TcxBookSheet::rowEntry(int row) const {
    return row >= 0 && row < static_cast<int>(rowEntries_.size()) ? rowEntries_[row] : TcxSSHeaderEntry{};
}

// An entry that reports defaultSize falls back to the sheet's default width; otherwise its stored
// pixel size is returned.
int TcxBookSheet::columnWidth(int col) const {
    const TcxSSHeaderEntry e = columnEntry(col);
    return e.defaultSize() ? defColWidth_ : e.Size;
}

int TcxBookSheet::rowHeight(int row) const {
    const TcxSSHeaderEntry e = rowEntry(row);
    return e.defaultSize() ? defRowHeight_ : e.Size;
}

// Clamps each edge into the sheet, then ignores inverted ranges and single cells. For example,
// {-3,2,5,2} clamps to {0,2,5,2}, a one-row strip, and is kept, while {4,7,4,7} is one cell and is
// dropped. Ranges are appended in call order, so a range given twice is stored twice.
void TcxBookSheet::mergeRange(const CellRange& r) {
    CellRange c{std::clamp(r.left, 0, kSheetColumns - 1), std::clamp(r.top, 0, kSheetRows - 1),
                std::clamp(r.right, 0, kSheetColumns - 1), std::clamp(r.bottom, 0, kSheetRows - 1)};
    if (c.right < c.left || c.bottom < c.top) return;
    if (c.left == c.right && c.top == c.bottom) return;
    merges_.push_back(c);
}

void TcxBookSheet::setDisplayFlags(bool showFormulas, bool showGridLines, bool showHeaders) {
    showFormulas_ = showFormulas;
    showGridLines_ = showGridLines;
    showHeaders_ = showHeaders;
}

// Orders the edges so that left <= right and top <= bottom before clamping, so corners given in
// either order are kept; mergeRange drops inverted ranges instead. {5,9,2,3} becomes {2,3,5,9}.
void TcxBookSheet::setSelection(const CellRange& r) {
    CellRange c{std::clamp(std::min(r.left, r.right), 0, kSheetColumns - 1),
                std::clamp(std::min(r.top, r.bottom), 0, kSheetRows - 1),
                std::clamp(std::max(r.left, r.right), 0, kSheetColumns - 1),
                std::clamp(std::max(r.top, r.bottom), 0, kSheetRows - 1)};
    selection_ = c;
}

// --- raw cell writes ------------------------------------------------------

void TcxBookSheet::setCellStyle(int col, int row, StyleId style) {
    // Any style id not below the style count falls back to the book default rather than throwing.
    // The slot is created as Blank if needed, so styling an empty cell makes it exist, and no
    // change is reported to the engine.
    Slot& s = slotFor(col, row);
    s.style = style < core_.styles.styleCount() ? style : core_.defaultStyle;
}

void TcxBookSheet::setCellText(int col, int row, std::string_view text) {
    Slot& s = slotFor(col, row);
    // `text` may view this sheet's own texts: a slot's inline bytes, which
    // releasing clears, or the pool, which a release can pack. So the new
    // text is copied or stored before the old value goes.
    if (text.size() <= kInlineText) {
        // Short texts live in the slot itself. inlineText stores the length plus one, so zero
        // means "not inline" and lengths 0..kInlineText map to 1..kInlineText+1.
        char bytes[kInlineText];
        std::copy(text.begin(), text.end(), bytes);
        releaseValue(s);
        // An empty text leaves the slot in releaseValue's Blank state, which is how clearCellValue
        // and Blank puts clear a value while keeping the cell and its style.
        if (!text.empty()) {
            std::copy(bytes, bytes + text.size(), s.chars);
            s.inlineText = static_cast<std::uint8_t>(text.size() + 1);
            s.kind = CellKind::Text;
        }
    } else {
        // ref holds the pool id, and inlineText stays at the zero that releaseValue set, which
        // marks the slot as owning a pool entry for later release.
        const TextPool::Id id = texts_.add(text);
        releaseValue(s);
        s.ref = id;
        s.kind = CellKind::Text;
    }
    touched(col, row);
}

// Points the cell at an entry of the book's shared source-text table instead of copying the text.
// The index is checked before the position, so a bad index throws std::out_of_range whatever the
// cell, and a zero-length entry is routed to setCellText so the cell becomes Blank.
void TcxBookSheet::setCellSourceText(int col, int row, std::uint32_t index) {
    if (!core_.sourceTexts || index >= core_.sourceTexts->size())
        throw std::out_of_range("source text " + std::to_string(index) + " not in the book");
    // An empty text leaves a blank, as setCellText does.
    if (core_.sourceTexts->length(index) == 0) return setCellText(col, row, {});
    Slot& s = slotFor(col, row);
    releaseValue(s);
    s.ref = index;
    s.inlineText = kSourceText;
    s.kind = CellKind::Text;
    touched(col, row);
}

// Resolves a Text slot from one of three stores: the source-text table, the inline bytes (length
// inlineText - 1) or the pool by ref. Inline and pool views stay valid only until that slot or the
// pool changes.
std::string_view TcxBookSheet::textOf(const Slot& s) const {
    if (s.inlineText == kSourceText) return core_.sourceTexts->utf8(s.ref);
    return s.inlineText ? std::string_view(s.chars, s.inlineText - 1u) : texts_.at(s.ref);
}

// A Blank slot has nothing to release, so the release is skipped; the value goes into num.
void TcxBookSheet::setCellNumber(int col, int row, double value) {
    Slot& s = slotFor(col, row);
    if (s.kind != CellKind::Blank) releaseValue(s);
    s.kind = CellKind::Number;
    s.num = value;
    touched(col, row);
}

// Booleans and errors reuse ref for their payload: 1 or 0 for true or false, and the ErrorValue's
// integer for errors.
void TcxBookSheet::setCellBoolean(int col, int row, bool value) {
    Slot& s = slotFor(col, row);
    releaseValue(s);
    s.kind = CellKind::Boolean;
    s.ref = value ? 1 : 0;
    touched(col, row);
}

void TcxBookSheet::setCellError(int col, int row, ErrorValue value) {
    Slot& s = slotFor(col, row);
    releaseValue(s);
    s.kind = CellKind::Error;
    s.ref = static_cast<std::uint32_t>(value);
    touched(col, row);
}

// ref takes the formula id the engine returns. Unlike the value setters, this does not call
// touched.
void TcxBookSheet::setCellFormula(int col, int row, std::string_view formula) {
    Slot& s = slotFor(col, row);
    releaseValue(s);
    // The engine keeps a text it cannot parse as written (value #NAME!), so
    // nothing read from a file is lost.
    s.ref = core_.engine->setFormula(index_, col, row, formula);
    s.kind = CellKind::Formula;
}

// Takes already-encoded token bytes. An out-of-range position throws through slotFor before the
// engine sees anything. For a valid position, the engine returning kNoFormula makes the call
// return false without creating or changing the slot.
bool TcxBookSheet::setCellFormulaTokens(int col, int row, std::span<const std::uint8_t> code) {
    // The cell is touched only once the engine has taken the formula.
    if (col < 0 || col >= kSheetColumns || row < 0 || row >= kSheetRows) slotFor(col, row);  // throws
    const FormulaId id = core_.engine->setFormulaTokens(index_, col, row, code);
    if (id == kNoFormula) return false;
    Slot& s = slotFor(col, row);
    // If the engine hands back the id this slot already holds, that formula is kept rather than
    // released; otherwise the old value goes.
    if (s.kind != CellKind::Formula || s.ref != id) releaseValue(s);
    s.ref = id;
    s.kind = CellKind::Formula;
    return true;
}

// On a formula cell, the value is stored with the engine as the formula's kept result and the cell
// stays a formula. On any other cell, or a missing one, it is written as a plain constant; an
// Empty value then does nothing and does not create the cell.
void TcxBookSheet::setCellFormulaValue(int col, int row, const Value& value) {
    const Slot* s = slotAt(col, row);
    if (s && s->kind == CellKind::Formula) {
        core_.engine->keepValue(s->ref, value);
        return;
    }
    switch (value.kind()) {
    case Value::Kind::Empty: break;
    case Value::Kind::Number: setCellNumber(col, row, value.number()); break;
    case Value::Kind::Text: setCellText(col, row, value.text()); break;
    case Value::Kind::Bool: setCellBoolean(col, row, value.boolean()); break;
    case Value::Kind::Error: setCellError(col, row, value.error()); break;
    }
}

// Marks a formula cell as element (rowOffset, colOffset) of an array formula; the engine call
// takes the row offset first. Missing and non-formula cells are ignored.
void TcxBookSheet::setCellArrayElement(int col, int row, int rowOffset, int colOffset) {
    const Slot* s = slotAt(col, row);
    if (s && s->kind == CellKind::Formula) core_.engine->setArrayCell(s->ref, rowOffset, colOffset);
}

// Parses user input against the kind of the cell's current display format, the locale and the
// book's date system, with the style read before the value is written. Formula input is stored as
// the typed text. If the parser supplies a format and the cell's format is General, a copy of the
// style with that format is interned and applied; a cell that already has a specific format keeps
// it.
void TcxBookSheet::setCellTyped(int col, int row, std::string_view text) {
    const StyleId style = cellStyleId(col, row);
    const FormatCode& format = core_.formats.display(core_.styles.style(style).Format);
    const TypedInput in = parseTypedInput(text, format.kind(), currentLocale(), core_.date1904);
    if (in.formula) {
        setCellFormula(col, row, text);
    } else {
        switch (in.value.kind()) {
        case Value::Kind::Empty: setCellText(col, row, {}); break;
        case Value::Kind::Number: setCellNumber(col, row, in.value.number()); break;
        case Value::Kind::Text: setCellText(col, row, in.value.text()); break;
        case Value::Kind::Bool: setCellBoolean(col, row, in.value.boolean()); break;
        case Value::Kind::Error: setCellError(col, row, in.value.error()); break;
        }
    }
    if (in.format && format.isGeneral()) {
        TcxSSCellStyleRec rec = core_.styles.style(style);
        rec.Format = *in.format;
        setCellStyle(col, row, core_.styles.intern(rec));
    }
}

// Leaves the cell Blank with its style; put with CellKind::None removes the slot entirely.
void TcxBookSheet::clearCellValue(int col, int row) { setCellText(col, row, {}); }

// --- reading ----------------------------------------------------------------

TcxSSCellRec TcxBookSheet::recOf(int col, int row, const Slot& s, bool decode) const {
    // Text fields view sheet-owned storage. A formula's text is copied into formulaText_, a single
    // buffer, so the next formula record built on this sheet overwrites it. With decode false, a
    // source text is reported by its index in SourceText instead of being resolved. Blank cells
    // come out as Text records with no text set.
    TcxSSCellRec r;
    r.Col = col;
    r.Row = row;
    r.Style = core_.styles.stylePtr(s.style);
    switch (s.kind) {
    case CellKind::None:
    case CellKind::Blank: r.Kind = TcxSSCellKind::Text; break;
    case CellKind::Text:
        r.Kind = TcxSSCellKind::Text;
        if (!decode && s.inlineText == kSourceText) r.SourceText = s.ref;
        else r.Text = textOf(s);
        break;
    case CellKind::Number:
        r.Kind = TcxSSCellKind::Number;
        r.Number = s.num;
        break;
    case CellKind::Boolean:
        r.Kind = TcxSSCellKind::Boolean;
        r.Boolean = s.ref != 0;
        break;
    case CellKind::Error:
        r.Kind = TcxSSCellKind::Error;
        r.Error = static_cast<ErrorValue>(s.ref);
        break;
    case CellKind::Formula:
        r.Kind = TcxSSCellKind::Formula;
        formulaText_ = core_.engine->text(s.ref);
        r.Text = formulaText_;
        r.FormulaId = s.ref;
        break;
    }
    return r;
}

void TcxBookSheet::forEachCell(const std::function<void(const TcxSSCellRec&)>& fn) const { walkCells(fn, true); }

void TcxBookSheet::forEachStoredCell(const std::function<void(const TcxSSCellRec&)>& fn) const { walkCells(fn, false); }

// Visits every existing slot column by column, top to bottom within each column, skipping dropped
// chunks; each slot's row is its chunk index times kChunkRows plus its slot index.
void TcxBookSheet::walkCells(const std::function<void(const TcxSSCellRec&)>& fn, bool decode) const {
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
        const Column& col = columns_[c];
        for (std::size_t ci = 0; ci < col.chunks.size(); ++ci) {
            if (!col.chunks[ci]) continue;
            const Chunk& chunk = *col.chunks[ci];
            for (int i = 0; i < kChunkRows; ++i)
                if (chunk.slots[i].kind != CellKind::None)
                    fn(recOf(c, static_cast<int>(ci) * kChunkRows + i, chunk.slots[i], decode));
        }
    }
}

// An absent cell gives nullopt, whereas cellStyleId falls back to the default style.
std::optional<TcxSSCellRec> TcxBookSheet::cell(int col, int row) const {
    const Slot* s = slotAt(col, row);
    if (!s) return std::nullopt;
    return recOf(col, row, *s);
}

CellKind TcxBookSheet::kindAt(int col, int row) const {
    const Slot* s = slotAt(col, row);
    return s ? s->kind : CellKind::None;
}

// Text is copied into the Value and a formula yields the engine's current value. A Blank cell
// gives an empty Value, the same as an absent cell.
Value TcxBookSheet::cellValue(int col, int row) const {
    const Slot* s = slotAt(col, row);
    if (!s) return {};
    switch (s->kind) {
    case CellKind::Number: return Value{s->num};
    case CellKind::Text: return Value{std::string(textOf(*s))};
    case CellKind::Boolean: return Value{s->ref != 0};
    case CellKind::Error: return Value{static_cast<ErrorValue>(s->ref)};
    case CellKind::Formula: return core_.engine->value(s->ref);
    default: return {};
    }
}

StyleId TcxBookSheet::cellStyleId(int col, int row) const {
    const Slot* s = slotAt(col, row);
    return s ? s->style : core_.defaultStyle;
}

const TcxSSCellStyleRec& TcxBookSheet::cellStyle(int col, int row) const {
    return core_.styles.style(cellStyleId(col, row));
}

// An id the engine no longer holds gives an empty token vector.
std::vector<std::uint8_t> TcxBookSheet::formulaTokens(std::uint32_t formulaId) const {
    if (!core_.engine->contains(formulaId)) return {};
    return core_.engine->biffTokens(formulaId);
}

FormulaId TcxBookSheet::formulaAt(int col, int row) const {
    const Slot* s = slotAt(col, row);
    return s && s->kind == CellKind::Formula ? s->ref : kNoFormula;
}

// Collected in column-major order, each entry holding the position and the formula id stored in
// its slot.
std::vector<TcxBookSheet::FormulaCell> TcxBookSheet::formulaCells() const {
    std::vector<FormulaCell> out;
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
        const Column& col = columns_[c];
        for (std::size_t ci = 0; ci < col.chunks.size(); ++ci) {
            if (!col.chunks[ci]) continue;
            for (int i = 0; i < kChunkRows; ++i) {
                const Slot& s = col.chunks[ci]->slots[i];
                if (s.kind == CellKind::Formula) out.push_back({c, static_cast<int>(ci) * kChunkRows + i, s.ref});
            }
        }
    }
    return out;
}

// Visits the existing slots inside r in column-major order, clipped to the allocated columns and
// each column's allocated chunks, and skips columns with no cells. When fn returns false, the
// whole walk stops.
template <class Fn>
void TcxBookSheet::forEachSlotIn(const CellRange& r, Fn&& fn) const {
    const int right = std::min(r.right, static_cast<int>(columns_.size()) - 1);
    for (int c = std::max(r.left, 0); c <= right; ++c) {
        const Column& col = columns_[c];
        if (col.count == 0) continue;
        const int bottom = std::min(r.bottom, static_cast<int>(col.chunks.size()) * kChunkRows - 1);
        for (int row = std::max(r.top, 0); row <= bottom; ++row) {
            const auto& chunk = col.chunks[row / kChunkRows];
            if (!chunk) {
                // Jumps to the missing chunk's last row so the loop's increment lands on the next
                // chunk: row kChunkRows+5 in a missing chunk 1 goes to 2*kChunkRows-1, then to
                // 2*kChunkRows.
                row = (row / kChunkRows + 1) * kChunkRows - 1;
                continue;
            }
            const Slot& slot = chunk->slots[row % kChunkRows];
            if (slot.kind != CellKind::None && !fn(c, row, slot)) return;
        }
    }
}

// Numbers are passed straight from the slot, and other constant kinds go through cellValue.
// Formula cells are reported by position only, so the visitor fetches their values; Blank cells
// are skipped.
void TcxBookSheet::visitCells(const CellRange& r, CellVisitor& visitor) const {
    forEachSlotIn(r, [&](int c, int row, const Slot& s) {
        switch (s.kind) {
        case CellKind::None:
        case CellKind::Blank: break;
        case CellKind::Formula: visitor.formula(c, row); break;
        case CellKind::Number: visitor.value(c, row, Value{s.num}); break;
        default: visitor.value(c, row, cellValue(c, row)); break;
        }
        return true;
    });
}

// Snapshots a cell for put: always its kind and style, plus the payload. For a formula this is the
// engine's text, its id and the engine's kept value.
CellData TcxBookSheet::get(int col, int row) const {
    CellData d;
    const Slot* s = slotAt(col, row);
    if (!s) return d;
    d.kind = s->kind;
    d.style = s->style;
    switch (s->kind) {
    case CellKind::Text: d.text = textOf(*s); break;
    case CellKind::Number: d.number = s->num; break;
    case CellKind::Boolean: d.boolean = s->ref != 0; break;
    case CellKind::Error: d.error = static_cast<ErrorValue>(s->ref); break;
    case CellKind::Formula:
        d.text = core_.engine->text(s->ref);
        d.formula = s->ref;
        d.kept = core_.engine->keptValue(s->ref);
        break;
    default: break;
    }
    return d;
}

// Restores a snapshot from get. Kind None erases the slot entirely after a bounds check. The style
// is applied last in every other case, because a setter that has to create the slot gives it the
// default style.
void TcxBookSheet::put(int col, int row, const CellData& d) {
    if (d.kind == CellKind::None) {
        check(col, row);
        eraseSlot(col, row);
        touched(col, row);
        return;
    }
    switch (d.kind) {
    case CellKind::Blank: setCellText(col, row, {}); break;
    case CellKind::Text: setCellText(col, row, d.text); break;
    case CellKind::Number: setCellNumber(col, row, d.number); break;
    case CellKind::Boolean: setCellBoolean(col, row, d.boolean); break;
    case CellKind::Error: setCellError(col, row, d.error); break;
    case CellKind::Formula:
        // The slot is relinked to the existing formula only if the engine still holds that same id
        // at this very cell with the same text; otherwise the text is set again and the kept value
        // restored on the new id.
        if (d.formula != kNoFormula && core_.engine->formulaAt(index_, col, row) == d.formula &&
            core_.engine->text(d.formula) == d.text) {
            Slot& s = slotFor(col, row);
            if (!(s.kind == CellKind::Formula && s.ref == d.formula)) releaseValue(s);
            s.kind = CellKind::Formula;
            s.ref = d.formula;
        } else {
            setCellFormula(col, row, d.text);
            // slotAt cannot be null here, since setCellFormula has just made a formula slot at
            // this position.
            if (d.kept) core_.engine->keepValue(slotAt(col, row)->ref, *d.kept);
        }
        break;
    case CellKind::None: break;
    }
    setCellStyle(col, row, d.style);
}

std::vector<PlacedCell> TcxBookSheet::cellsIn(const CellRange& r) const {
    std::vector<PlacedCell> out;
    forEachSlotIn(r, [&](int c, int row, const Slot&) {
        out.push_back({c, row, get(c, row)});
        return true;
    });
    return out;
}

// With valuesOnly set, Blank cells (styled but empty) don't count; the walk stops at the first
// match.
bool TcxBookSheet::anyCellIn(const CellRange& r, bool valuesOnly) const {
    bool found = false;
    forEachSlotIn(r, [&](int, int, const Slot& s) {
        found = !valuesOnly || s.kind != CellKind::Blank;
        return !found;
    });
    return found;
}

// Bounding box of all existing slots, Blank ones included. Columns are scanned in rising order, so
// the first non-empty column sets left and each later one moves right to itself; top and bottom
// widen to each column's own first and last rows.
std::optional<CellRange> TcxBookSheet::usedRange() const {
    std::optional<CellRange> box;
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
        const Column& col = columns_[c];
        if (col.count == 0) continue;
        int first = -1, last = -1;
        for (std::size_t ci = 0; ci < col.chunks.size(); ++ci) {
            if (!col.chunks[ci]) continue;
            for (int i = 0; i < kChunkRows; ++i)
                if (col.chunks[ci]->slots[i].kind != CellKind::None) {
                    const int row = static_cast<int>(ci) * kChunkRows + i;
                    if (first < 0) first = row;
                    last = row;
                }
        }
        if (!box) box = CellRange{c, first, c, last};
        box->top = std::min(box->top, first);
        box->bottom = std::max(box->bottom, last);
        box->right = c;
    }
    return box;
}

// --- moving blocks ------------------------------------------------------------

void TcxBookSheet::moveBlock(const CellRange& from, int dx, int dy) {
    // Moves every existing slot inside from by (dx, dy), keeping style and value together and
    // without calling the formula engine, so a moved slot keeps its pool or formula id. Each slot
    // is detached from its source, any cell at the target is erased, and the slot is copied into a
    // fresh target slot.
    if (dx == 0 && dy == 0) return;
    // Walk against the direction of the move so that no source cell is
    // overwritten before it has moved.
    const int right = std::min(from.right, static_cast<int>(columns_.size()) - 1);
    // Only columns that hold cells are listed before the walk order is set.
    std::vector<int> cols;
    for (int c = std::max(from.left, 0); c <= right; ++c)
        if (columns_[c].count) cols.push_back(c);
    // For dx > 0, the rightmost columns move first: moving columns 2..3 right by 1 moves column 3
    // to 4 before column 2 lands on 3.
    if (dx > 0) std::reverse(cols.begin(), cols.end());
    for (int c : cols) {
        std::vector<int> rows;
        const Column& col = columns_[c];
        const int bottom = std::min(from.bottom, static_cast<int>(col.chunks.size()) * kChunkRows - 1);
        for (int row = std::max(from.top, 0); row <= bottom; ++row) {
            const auto& chunk = col.chunks[row / kChunkRows];
            if (!chunk) {
                row = (row / kChunkRows + 1) * kChunkRows - 1;
                continue;
            }
            if (chunk->slots[row % kChunkRows].kind != CellKind::None) rows.push_back(row);
        }
        // The rows are reversed for the same reason when dy > 0, so the lowest row moves first.
        if (dy > 0) std::reverse(rows.begin(), rows.end());
        for (int row : rows) {
            const int tc = c + dx, tr = row + dy;
            Column& src = columns_[c];
            const std::size_t ci = static_cast<std::size_t>(row / kChunkRows);
            // The slot is copied out before the source is cleared, since dropChunk may hand its
            // chunk back to the pool.
            Slot moved = src.chunks[ci]->slots[row % kChunkRows];
            // Detach the source slot without releasing its pool entry.
            src.chunks[ci]->slots[row % kChunkRows].kind = CellKind::None;
            --cellCount_;
            --src.count;
            if (--src.chunks[ci]->used == 0) dropChunk(src, ci);
            // A cell moved off the sheet is discarded, releasing its text or formula through a
            // throwaway copy.
            if (tc < 0 || tc >= kSheetColumns || tr < 0 || tr >= kSheetRows) {
                Slot dropped = moved;
                releaseValue(dropped);
                continue;
            }
            // Erasing first releases the value of any cell already at the target, and slotFor then
            // counts the target as a new slot before the copy overwrites it.
            eraseSlot(tc, tr);
            Slot& dst = slotFor(tc, tr);
            dst = moved;
        }
    }
}

void TcxBookSheet::removeBlock(const CellRange& r, bool releaseFormulas) {
    // Positions are collected through cellsIn before any erase, since erasing can drop a chunk
    // that a live walk would still read.
    for (const PlacedCell& p : cellsIn(r)) eraseSlot(p.col, p.row, releaseFormulas);
}

void TcxBookSheet::insertColumns(int at, int n) {
    // Shifts everything from column at rightwards by n, and moveBlock discards cells pushed past
    // the last column. Header entries are shifted only if entries exist at or beyond at, then
    // trimmed to the sheet width: with 10 entries, at 3 and n 2, the vector grows to 12 with
    // defaults at 3 and 4.
    moveBlock({at, 0, kSheetColumns - 1, kSheetRows - 1}, n, 0);
    if (at < static_cast<int>(colEntries_.size())) {
        colEntries_.insert(colEntries_.begin() + at, n, TcxSSHeaderEntry{});
        if (colEntries_.size() > kSheetColumns) colEntries_.resize(kSheetColumns);
    }
}

void TcxBookSheet::removeColumns(int at, int n, bool releaseFormulas) {
    // Removing first means the cells in the gap go through removeBlock with the caller's
    // releaseFormulas choice, not through moveBlock's overwrite, and the gap is empty when the
    // rest slides left.
    removeBlock({at, 0, at + n - 1, kSheetRows - 1}, releaseFormulas);
    moveBlock({at + n, 0, kSheetColumns - 1, kSheetRows - 1}, -n, 0);
    if (at < static_cast<int>(colEntries_.size()))
        colEntries_.erase(colEntries_.begin() + at,
                          colEntries_.begin() + std::min<int>(at + n, static_cast<int>(colEntries_.size())));
}

void TcxBookSheet::insertRows(int at, int n) {
    // Same shift as insertColumns, applied downwards, with row entries trimmed to the sheet
    // height.
    moveBlock({0, at, kSheetColumns - 1, kSheetRows - 1}, 0, n);
    if (at < static_cast<int>(rowEntries_.size())) {
        rowEntries_.insert(rowEntries_.begin() + at, n, TcxSSHeaderEntry{});
        if (rowEntries_.size() > kSheetRows) rowEntries_.resize(kSheetRows);
    }
}

void TcxBookSheet::removeRows(int at, int n, bool releaseFormulas) {
    removeBlock({0, at, kSheetColumns - 1, at + n - 1}, releaseFormulas);
    moveBlock({0, at + n, kSheetColumns - 1, kSheetRows - 1}, 0, -n);
    if (at < static_cast<int>(rowEntries_.size()))
        rowEntries_.erase(rowEntries_.begin() + at,
                          rowEntries_.begin() + std::min<int>(at + n, static_cast<int>(rowEntries_.size())));
}

std::size_t TcxBookSheet::storageBytes() const {
    // Counts the column array, each column's chunk-pointer array, the chunk pool's blocks and free
    // list, and the text pool. Chunks are counted once, inside the pool's blocks.
    std::size_t bytes = columns_.capacity() * sizeof(Column);
    for (const Column& c : columns_) {
        bytes += c.chunks.capacity() * sizeof(void*);  // chunk pointers
    }
    bytes += chunkPool_.storageBytes();
    return bytes + texts_.storageBytes();
}

}  // namespace gridmont
