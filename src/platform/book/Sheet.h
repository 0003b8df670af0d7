// Internal: one sheet's storage. Cells are kept column by column in chunks of
// 128 rows (16 bytes a cell). Texts of up to 8 bytes live in the cell; longer
// ones in the sheet's TextPool, or, when they came from the loaded file's
// shared strings, in the book's source texts; formulas live in the engine.
// The cell refers to them by id, so a numeric cell costs 16 bytes plus its
// share of the chunk.
#pragma once

#include "common/LargeBlocks.h"
#include "common/TextPool.h"
#include "platform/book/Book.h"

#include <memory>
#include <string>
#include <vector>

namespace gridmont {

struct BookCore;

enum class CellKind : std::uint8_t { None, Blank, Text, Number, Boolean, Error, Formula };

// A cell's whole content, detached from the sheet (undo steps, clipboard).
struct CellData {
    CellKind kind = CellKind::None;
    StyleId style = 0;
    double number = 0;
    bool boolean = false;
    ErrorValue error = ErrorValue::Null;
    std::string text;  // Text: the text; Formula: the formula text
    // Formula: the engine's id when taken from a sheet; put() re-attaches it
    // when the engine still holds that formula at that cell (after undoing a
    // structure edit), else it sets the text anew.
    FormulaId formula = kNoFormula;
    // Formula: the value of a formula the engine cannot calculate.
    std::optional<Value> kept;
    friend bool operator==(const CellData&, const CellData&) = default;
};

struct PlacedCell {
    int col = 0;
    int row = 0;
    CellData data;
};

class TcxBookSheet final : public IcxBookSheet {
public:
    TcxBookSheet(BookCore& core, int index, std::string name, bool macro);
    ~TcxBookSheet() override;

    void setIndex(int i) { index_ = i; }
    void setName(std::string name) { name_ = std::move(name); }
    void setVisible(bool v) { visible_ = v; }

    // IcxBookSheet
    int index() const override { return index_; }
    const std::string& name() const override { return name_; }
    bool visible() const override { return visible_; }
    bool macroSheet() const override { return macro_; }
    void setColumnSize(int col, int pixels, bool locked, bool visible) override;
    void setRowSize(int row, int pixels, bool locked, bool visible) override;
    void setRowFitsCells(int row) override;
    void setDefaultColumnWidth(int pixels) override { defColWidth_ = pixels; }
    void setDefaultRowHeight(int pixels) override { defRowHeight_ = pixels; }
    void mergeRange(const CellRange& inclusive) override;
    void setExtent(int columns, int rows) override { extent_ = {columns, rows}; }
    void setProtected(bool on) override { protected_ = on; }
    void setDisplayFlags(bool showFormulas, bool showGridLines, bool showHeaders) override;
    void setSelection(const CellRange& inclusive) override;
    void setCellStyle(int col, int row, StyleId style) override;
    void setCellText(int col, int row, std::string_view text) override;
    void setCellSourceText(int col, int row, std::uint32_t index) override;
    void setCellNumber(int col, int row, double value) override;
    void setCellBoolean(int col, int row, bool value) override;
    void setCellError(int col, int row, ErrorValue value) override;
    void setCellFormula(int col, int row, std::string_view formula) override;
    bool setCellFormulaTokens(int col, int row, std::span<const std::uint8_t> code) override;
    void setCellFormulaValue(int col, int row, const Value& value) override;
    void setCellArrayElement(int col, int row, int rowOffset, int colOffset) override;
    void setCellTyped(int col, int row, std::string_view text) override;
    void clearCellValue(int col, int row) override;
    bool isProtected() const override { return protected_; }
    bool showFormulas() const override { return showFormulas_; }
    bool showGridLines() const override { return showGridLines_; }
    bool showHeaders() const override { return showHeaders_; }
    int defaultColumnWidth() const override { return defColWidth_; }
    int defaultRowHeight() const override { return defRowHeight_; }
    std::pair<int, int> extent() const override { return extent_; }
    CellRange selection() const override { return selection_; }
    int columnEntryCount() const override { return static_cast<int>(colEntries_.size()); }
    int rowEntryCount() const override { return static_cast<int>(rowEntries_.size()); }
    TcxSSHeaderEntry columnEntry(int col) const override;
    TcxSSHeaderEntry rowEntry(int row) const override;
    int columnWidth(int col) const override;
    int rowHeight(int row) const override;
    void forEachCell(const std::function<void(const TcxSSCellRec&)>& fn) const override;
    void forEachStoredCell(const std::function<void(const TcxSSCellRec&)>& fn) const override;
    std::optional<TcxSSCellRec> cell(int col, int row) const override;
    Value cellValue(int col, int row) const override;
    const TcxSSCellStyleRec& cellStyle(int col, int row) const override;
    StyleId cellStyleId(int col, int row) const override;
    std::vector<std::uint8_t> formulaTokens(std::uint32_t formulaId) const override;
    const std::vector<CellRange>& mergedRanges() const override { return merges_; }
    std::size_t cellCount() const override { return cellCount_; }

    // --- internal ---------------------------------------------------------
    CellKind kindAt(int col, int row) const;
    CellData get(int col, int row) const;
    // Puts a whole cell (kind None removes it). Formulas are re-registered.
    void put(int col, int row, const CellData& data);
    // Present cells inside a rectangle, column by column.
    std::vector<PlacedCell> cellsIn(const CellRange& r) const;
    bool anyCellIn(const CellRange& r, bool valuesOnly = false) const;
    // Bounding box of present cells; nullopt when the sheet is empty.
    std::optional<CellRange> usedRange() const;
    // The formula id of a formula cell; kNoFormula otherwise.
    FormulaId formulaAt(int col, int row) const;
    // Positions and ids of every formula cell, column by column.
    struct FormulaCell {
        int col, row;
        FormulaId id;
    };
    std::vector<FormulaCell> formulaCells() const;
    // Reports the present cells of a range (FormulaContext::visitCells).
    void visitCells(const CellRange& range, CellVisitor& visitor) const;

    // Moves the cells of `from` (inclusive) by (dx, dy); cells already at the
    // target are overwritten, cells moved outside the sheet are dropped.
    // Formula cells keep their id: the engine moves its formulas itself
    // (FormulaEngine::adjust). The caller checks merges and cells pushed off.
    void moveBlock(const CellRange& from, int dx, int dy);
    // Removes cells. With releaseFormulas false, formula cells leave the sheet
    // but stay in the engine, which removes them itself (FormulaEngine::adjust)
    // and can put them back (undoAdjust).
    void removeBlock(const CellRange& r, bool releaseFormulas = true);
    // Whole columns/rows: insert n empty ones at `at`, or remove [at, at+n).
    void insertColumns(int at, int n);
    void removeColumns(int at, int n, bool releaseFormulas = true);
    void insertRows(int at, int n);
    void removeRows(int at, int n, bool releaseFormulas = true);

    std::vector<CellRange>& merges() { return merges_; }
    std::vector<TcxSSHeaderEntry>& columnEntries() { return colEntries_; }
    std::vector<TcxSSHeaderEntry>& rowEntries() { return rowEntries_; }

    // Bytes held by the cell storage (chunks, pools), for measurements.
    std::size_t storageBytes() const;

private:
    static constexpr int kChunkRows = 128;
    // Texts of up to this many bytes live in the slot itself, not the pool.
    static constexpr std::size_t kInlineText = 8;
    struct Slot {
        union {
            double num;
            std::uint32_t ref;
            char chars[kInlineText];
        };
        StyleId style;
        CellKind kind;
        // Text: 1 + the length of a text kept in chars; 0 when it is pooled;
        // kSourceText when `ref` indexes the book's source texts.
        std::uint8_t inlineText;
    };
    static constexpr std::uint8_t kSourceText = 0xFF;
    struct Chunk {
        Slot slots[kChunkRows];
        int used = 0;
    };
    struct Column {
        std::vector<Chunk*> chunks;  // owned by chunkPool_; null where no cell is
        int count = 0;
    };
    // Chunks are carved from blocks that grow to 2 MiB (huge pages) and are
    // recycled through a free list: a sheet of a million cells costs a few
    // allocations instead of one per 128 rows of each column.
    class ChunkPool {
    public:
        Chunk* take();
        void give(Chunk* chunk) { free_.push_back(chunk); }
        std::size_t storageBytes() const;

    private:
        std::vector<LargeBlockPtr> blocks_;
        std::size_t blockBytes_ = 0;  // size of the newest block
        std::size_t carved_ = 0;      // chunks handed out from it
        std::size_t heldBytes_ = 0;   // all blocks
        std::vector<Chunk*> free_;
    };

    const Slot* slotAt(int col, int row) const;
    Slot& slotFor(int col, int row);  // creates the chunk
    // Calls fn(col, row, slot) for every present slot of a range, column by
    // column, skipping absent chunks; stops early when fn returns false.
    template <class Fn>
    void forEachSlotIn(const CellRange& r, Fn&& fn) const;
    void releaseValue(Slot& s);  // frees the slot's pool entry
    void eraseSlot(int col, int row, bool releaseFormulas = true);
    void check(int col, int row) const;
    // With `decode` false, a source text is reported by its index.
    TcxSSCellRec recOf(int col, int row, const Slot& s, bool decode = true) const;
    void walkCells(const std::function<void(const TcxSSCellRec&)>& fn, bool decode) const;
    std::string_view textOf(const Slot& s) const;
    void dropChunk(Column& c, std::size_t ci);
    void touched(int col, int row);

    BookCore& core_;
    int index_;
    std::string name_;
    bool macro_;
    bool visible_ = true;
    bool protected_ = false;
    bool showFormulas_ = false;
    bool showGridLines_ = true;
    bool showHeaders_ = true;
    int defColWidth_ = 64;
    int defRowHeight_ = 17;
    std::pair<int, int> extent_{0, 0};
    CellRange selection_{};
    ChunkPool chunkPool_;  // declared before the columns that point into it
    std::vector<Column> columns_;
    std::size_t cellCount_ = 0;
    TextPool texts_;
    mutable std::string formulaText_;  // backs TcxSSCellRec::Text of formula cells
    std::vector<CellRange> merges_;
    std::vector<TcxSSHeaderEntry> colEntries_;
    std::vector<TcxSSHeaderEntry> rowEntries_;
};

}  // namespace gridmont
