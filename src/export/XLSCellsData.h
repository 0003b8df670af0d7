// The cell cache of the .xls provider: for every cell of the sheet, what its
// BIFF8 cell record will hold (kind, style field, value), kept column by
// column as the records are written.
//
// The cache is compact: cells are kept in blocks of 256 rows of one column,
// 11 bytes a cell (style field, kind, an 8-byte value), and a block exists
// only once one of its cells is set. A cell of a missing block is a BLANK
// with style field 16 (style 0), so a large sheet of few cells costs little.
//
// The style field holds the style index + 16 until the writer turns it into
// an XF index; a cell in a merged range holds its final XF index already.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace gridmont::gridexport {

// Cell kinds by their record identifier. The last four exist only in the
// cache: they are written as NUMBER records with a date, time or currency
// number format.
enum class TcxCellKind : std::uint8_t {
    Blank,     // 0x0201 BLANK
    BoolErr,   // 0x0205 BOOLERR, value byte and error flag 0
    Number,    // 0x0203 NUMBER
    Label,     // 0x0204 LABEL, the text in the provider's label store
    LabelSst,  // 0x00FD LABELSST, a shared string index
    DateTime,  // 0x1000
    Date,      // 0x1001
    Time,      // 0x1002
    Currency,  // 0x1003
};

// The identifier the kind has in the cache (0x0201 ... 0x1003).
std::uint16_t cacheRecordId(TcxCellKind kind);
// The identifier written to the file: the pending kinds become NUMBER.
std::uint16_t fileRecordId(TcxCellKind kind);
// True for the number kinds (NUMBER and the four pending ones).
inline bool holdsNumber(TcxCellKind k) { return k == TcxCellKind::Number || k >= TcxCellKind::DateTime; }

// The initial style field: style 0.
inline constexpr std::uint16_t kFirstStyleField = 16;

class TcxXLSCellsData {
public:
    static constexpr int kBlockRows = 256;

    // Sizes the cache; every cell becomes a BLANK of style 0 again.
    void Allocate(int columns, int rows);
    int columns() const { return columns_; }
    int rows() const { return rows_; }

    // Reading never creates a block.
    TcxCellKind kind(int col, int row) const;
    bool merged(int col, int row) const;
    std::uint16_t style(int col, int row) const;
    std::uint64_t value(int col, int row) const;  // the number's bits, a text's store offset, a string index

    // Sets kind and value outright; the style field and the merged-range
    // mark stay.
    void set(int col, int row, TcxCellKind kind, std::uint64_t value);
    void setKind(int col, int row, TcxCellKind kind);
    void setStyle(int col, int row, std::uint16_t style);
    void setMerged(int col, int row);

    // Blocks of one column, for the writer's walk: nullptr for a block no
    // cell of which was set.
    struct Block {
        std::uint16_t style[kBlockRows];
        std::uint8_t kind[kBlockRows];  // TcxCellKind, bit 0x80 the merged-range mark
        std::uint64_t value[kBlockRows];
    };
    int blocksPerColumn() const { return blocksPerColumn_; }
    const Block* block(int col, int blockIndex) const {
        return blocks_[static_cast<std::size_t>(col) * blocksPerColumn_ + blockIndex].get();
    }
    Block* block(int col, int blockIndex) {
        return blocks_[static_cast<std::size_t>(col) * blocksPerColumn_ + blockIndex].get();
    }
    static constexpr std::uint8_t kMergedMark = 0x80;

    // Bytes held, for benchmarks.
    std::size_t bytes() const;

private:
    Block& writable(int col, int row);
    const Block* find(int col, int row) const {
        return blocks_[static_cast<std::size_t>(col) * blocksPerColumn_ + row / kBlockRows].get();
    }

    int columns_ = 0;
    int rows_ = 0;
    int blocksPerColumn_ = 0;
    std::vector<std::unique_ptr<Block>> blocks_;
    std::size_t blockCount_ = 0;
};

}  // namespace gridmont::gridexport
