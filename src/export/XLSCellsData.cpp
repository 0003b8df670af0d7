#include "export/XLSCellsData.h"

#include "biff/records/RecordIds.h"

#include <algorithm>

namespace gridmont::gridexport {

std::uint16_t cacheRecordId(TcxCellKind kind) {
    switch (kind) {
    case TcxCellKind::Blank: return biff::rid::kBlank;
    case TcxCellKind::BoolErr: return biff::rid::kBoolErr;
    case TcxCellKind::Number: return biff::rid::kNumber;
    case TcxCellKind::Label: return biff::rid::kLabel;
    case TcxCellKind::LabelSst: return biff::rid::kLabelSst;
    case TcxCellKind::DateTime: return 0x1000;
    case TcxCellKind::Date: return 0x1001;
    case TcxCellKind::Time: return 0x1002;
    case TcxCellKind::Currency: return 0x1003;
    }
    return biff::rid::kBlank;
}

std::uint16_t fileRecordId(TcxCellKind kind) {
    return kind >= TcxCellKind::DateTime ? biff::rid::kNumber : cacheRecordId(kind);
}

void TcxXLSCellsData::Allocate(int columns, int rows) {
    columns_ = std::max(columns, 0);
    rows_ = std::max(rows, 0);
    blocksPerColumn_ = (rows_ + kBlockRows - 1) / kBlockRows;
    blocks_.clear();
    blocks_.shrink_to_fit();
    blocks_.resize(static_cast<std::size_t>(columns_) * blocksPerColumn_);
    blockCount_ = 0;
}

TcxXLSCellsData::Block& TcxXLSCellsData::writable(int col, int row) {
    auto& slot = blocks_[static_cast<std::size_t>(col) * blocksPerColumn_ + row / kBlockRows];
    if (!slot) {
        slot.reset(new Block);  // the values are set before they are read
        std::fill(std::begin(slot->style), std::end(slot->style), kFirstStyleField);
        std::fill(std::begin(slot->kind), std::end(slot->kind), std::uint8_t{0});
        std::fill(std::begin(slot->value), std::end(slot->value), std::uint64_t{0});
        ++blockCount_;
    }
    return *slot;
}

TcxCellKind TcxXLSCellsData::kind(int col, int row) const {
    const Block* b = find(col, row);
    return b ? static_cast<TcxCellKind>(b->kind[row % kBlockRows] & ~kMergedMark) : TcxCellKind::Blank;
}

bool TcxXLSCellsData::merged(int col, int row) const {
    const Block* b = find(col, row);
    return b && (b->kind[row % kBlockRows] & kMergedMark) != 0;
}

std::uint16_t TcxXLSCellsData::style(int col, int row) const {
    const Block* b = find(col, row);
    return b ? b->style[row % kBlockRows] : kFirstStyleField;
}

std::uint64_t TcxXLSCellsData::value(int col, int row) const {
    const Block* b = find(col, row);
    return b ? b->value[row % kBlockRows] : 0;
}

void TcxXLSCellsData::set(int col, int row, TcxCellKind kind, std::uint64_t value) {
    Block& b = writable(col, row);
    const int r = row % kBlockRows;
    b.kind[r] = static_cast<std::uint8_t>((b.kind[r] & kMergedMark) | static_cast<std::uint8_t>(kind));
    b.value[r] = value;
}

void TcxXLSCellsData::setKind(int col, int row, TcxCellKind kind) {
    Block& b = writable(col, row);
    const int r = row % kBlockRows;
    b.kind[r] = static_cast<std::uint8_t>((b.kind[r] & kMergedMark) | static_cast<std::uint8_t>(kind));
}

void TcxXLSCellsData::setStyle(int col, int row, std::uint16_t style) {
    writable(col, row).style[row % kBlockRows] = style;
}

void TcxXLSCellsData::setMerged(int col, int row) { writable(col, row).kind[row % kBlockRows] |= kMergedMark; }

std::size_t TcxXLSCellsData::bytes() const {
    return blocks_.capacity() * sizeof(blocks_[0]) + blockCount_ * sizeof(Block);
}

}  // namespace gridmont::gridexport
