// Column widths, row heights, the sheet's extent, merged ranges and display
// flags. Sizes reach the book in screen pixels, rounded halves to even.
#include "biff/reader/ExcelFileReader.h"

#include "biff/records/Sizes.h"
#include "common/ByteReader.h"

#include <algorithm>

namespace gridmont::biff {

namespace {

constexpr int kExtentColumns = 50;
constexpr int kExtentRows = 50001;

}  // namespace

// [MS-XLS] 2.4.53 ColInfo. Some writers give 256 as the last column; the
// range ends at the sheet's last column.
void TcxExcelFileReader::readColInfo(std::span<const std::uint8_t> data) {
    if (!sheet_) return;
    ByteReader r(data);
    const int first = r.u16();
    const int last = std::min<int>(r.u16(), kLastColumn);
    const unsigned width = r.u16();
    const unsigned xf = r.u16();
    const unsigned options = r.u16();
    const int size = columnWidthPixels(width, scale_);
    const bool locked = xf < styles_.cellStyles.size() && (styles_.cellStyles[xf].flags & kXfLocked);
    for (int col = first; col <= last; ++col) sheet_->setColumnSize(col, size, locked, !(options & 0x01));
}

// [MS-XLS] 2.4.221 Row
void TcxExcelFileReader::readRow(std::span<const std::uint8_t> data) {
    if (!sheet_) return;
    ByteReader r(data);
    const int row = r.u16();
    r.skip(4);
    const unsigned height = r.u16() & 0x7FFF;  // bit 15 is not part of the height
    r.skip(4);
    const unsigned options = r.u16();
    sheet_->setRowSize(row, rowHeightPixels(height, scale_), false, !(options & 0x20));
    // fUnsynced clear: the height follows the row's cells, nobody set it.
    if (!(options & 0x40)) sheet_->setRowFitsCells(row);
}

// [MS-XLS] 2.4.89 DefColWidth, in characters.
void TcxExcelFileReader::readDefColWidth(std::span<const std::uint8_t> data) {
    if (!sheet_) return;
    ByteReader r(data);
    sheet_->setDefaultColumnWidth(defaultColumnWidthPixels(r.u16(), scale_));
}

// [MS-XLS] 2.4.268 DxGCol (STANDARDWIDTH), in 1/256 of a character.
void TcxExcelFileReader::readStandardWidth(std::span<const std::uint8_t> data) {
    if (!sheet_) return;
    ByteReader r(data);
    sheet_->setDefaultColumnWidth(standardWidthPixels(r.u16(), scale_));
}

// [MS-XLS] 2.4.87 DefaultRowHeight, in twips; not scaled by the screen.
void TcxExcelFileReader::readDefaultRowHeight(std::span<const std::uint8_t> data) {
    if (!sheet_) return;
    ByteReader r(data);
    r.skip(2);
    sheet_->setDefaultRowHeight(defaultRowHeightPixels(r.u16()));
}

// [MS-XLS] 2.4.90 Dimensions. The extent is capped at 50 columns and 50,001
// rows; it is only the sheet's nominal size: cells beyond it are read like
// any other and the used range comes from the cells.
void TcxExcelFileReader::readDimensions(std::span<const std::uint8_t> data) {
    if (!sheet_) return;
    ByteReader r(data);
    r.skip(4);
    const std::uint32_t rows = r.u32();
    r.skip(2);
    const unsigned columns = r.u16();
    sheet_->setExtent(static_cast<int>(std::min<unsigned>(columns, kExtentColumns)),
                      static_cast<int>(std::min<std::uint32_t>(rows, kExtentRows)));
}

// [MS-XLS] 2.4.168 MergeCells: the count is bounded by the record.
void TcxExcelFileReader::readMergedCells(std::span<const std::uint8_t> data) {
    if (!sheet_) return;
    ByteReader r(data);
    const std::size_t count = std::min<std::size_t>(r.u16(), r.remaining() / 8);
    for (std::size_t i = 0; i < count; ++i) {
        CellRange range;
        range.top = r.u16();
        range.bottom = r.u16();
        range.left = r.u16();
        range.right = r.u16();
        range.left = std::min(range.left, kLastColumn);
        range.right = std::min(range.right, kLastColumn);
        range.bottom = std::min(range.bottom, kLastRow);
        if (range.right < range.left || range.bottom < range.top) continue;
        sheet_->mergeRange(range);
    }
}

// [MS-XLS] 2.4.346 Window2: formulas shown, grid lines; headers always on.
void TcxExcelFileReader::readWindow2(std::span<const std::uint8_t> data) {
    if (!sheet_) return;
    ByteReader r(data);
    const unsigned options = r.u16();
    sheet_->setDisplayFlags(options & 0x01, options & 0x02, true);
    sheet_->setSelection(CellRange{0, 0, 0, 0});
}

}  // namespace gridmont::biff
