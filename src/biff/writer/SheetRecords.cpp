// The worksheet substream's own records: sheet start, sizes and merged
// ranges. [MS-XLS] 2.1.7.20.5 Worksheet substream.
#include "biff/records/RecordIds.h"
#include "biff/writer/ExcelFileWriter.h"
#include "biff/writer/WriterErrors.h"
#include "common/LittleEndian.h"
#include "common/Utf8.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace gridmont::biff {

namespace {

// Rounds to the nearest integer, halves to even, clamped to [0, most].
std::uint16_t roundSize(double v, double most) {
    if (!(v > 0)) return 0;
    return static_cast<std::uint16_t>(std::min(std::nearbyint(v), most));
}

}  // namespace

TcxSheetNode& TcxExcelFileWriter::SelectSheet(int sheetIndex) {
    if (sheetIndex < 0 || static_cast<std::size_t>(sheetIndex) >= sheets_.size())
        throw std::out_of_range("no sheet " + std::to_string(sheetIndex) + " in the writer");
    return *sheets_[static_cast<std::size_t>(sheetIndex)];
}

// A new sheet: BOF, INDEX, DIMENSIONS and WINDOW2 are written from the node
// at assembly; its chain starts with REFMODE.
void TcxExcelFileWriter::AddSheet(std::u16string_view name, bool showGridLines, bool hidden) {
    if (name.size() > kMaxNameLength)
        throw EcxWorkbookLimit(WriterLimit::SheetNameLength, utf16ToUtf8(name), std::to_string(name.size()));
    if (sheets_.size() >= static_cast<std::size_t>(kMaxSheets))
        throw EcxWorkbookLimit(
            WriterLimit::TooManySheets,
            std::to_string(std::max<std::size_t>(sheets_.size() + 1, static_cast<std::size_t>(sheetCount_))));
    auto s = std::make_unique<TcxSheetNode>();
    s->index = static_cast<std::uint16_t>(sheets_.size());
    s->name = name;
    s->showGridLines = showGridLines;
    s->visibility = hidden ? 1 : 0;
    // [MS-XLS] 2.4.230 REFMODE: A1 references.
    storeU16(s->chain.append(rid::kRefMode, 2), 1);
    sheets_.push_back(std::move(s));
}

std::uint16_t TcxExcelFileWriter::defColWidthChars(int widthPixels) const { return roundSize(widthPixels / 8.38, 255); }
std::uint16_t TcxExcelFileWriter::colInfoWidth(int widthPixels) const {
    return roundSize(widthPixels * 36.6 / scale_, 0xFFFF);
}
std::uint16_t TcxExcelFileWriter::rowHeightTwips(int heightPixels) const {
    return roundSize(heightPixels * 20 / (1.325 * scale_), 0x7FFF);
}

std::uint16_t TcxExcelFileWriter::standardWidth(int widthPixels) const {
    return roundSize(widthPixels * 262 / (8.25 * scale_), 0xFFFF);
}
std::uint16_t TcxExcelFileWriter::defaultRowTwips(int heightPixels) const {
    return roundSize(heightPixels * 12.7, 0x7FFF);
}

// [MS-XLS] 2.4.89 DEFCOLWIDTH, written with 4 data bytes. Whole characters
// cannot hold every width (64 pixels read back as 67), so when a reader would
// get another width from it, [MS-XLS] 2.4.257 STANDARDWIDTH follows with the
// width in 1/256 of a character; readers take the later of the two.
void TcxExcelFileWriter::SetDefaultColumnWidth(int sheetIndex, int widthPixels) {
    TcxSheetNode& s = SelectSheet(sheetIndex);
    const std::uint16_t chars = defColWidthChars(widthPixels);
    storeU16(s.chain.append(rid::kDefColWidth, 4), chars);
    if (std::nearbyint(chars * 8.38 * scale_) != widthPixels)
        storeU16(s.chain.append(rid::kStandardWidth, 2), standardWidth(widthPixels));
}

// [MS-XLS] 2.4.87 DEFAULTROWHEIGHT: the height of rows of default size, for
// sheets whose default differs from the height readers assume without it.
void TcxExcelFileWriter::SetDefaultRowHeight(int sheetIndex, int heightPixels) {
    std::uint8_t* d = SelectSheet(sheetIndex).chain.append(rid::kDefaultRowHeight, 4);
    storeU16(d, 0x0001);  // the height is not the default font's
    storeU16(d + 2, defaultRowTwips(heightPixels));
}

// [MS-XLS] 2.4.53 COLINFO for one column, written with 11 data bytes.
void TcxExcelFileWriter::SetColumnInfo(int sheetIndex, int column, bool hidden, bool lockDiffers, int widthPixels) {
    std::uint8_t* d = SelectSheet(sheetIndex).chain.append(rid::kColInfo, 11);
    storeU16(d + 0, static_cast<std::uint16_t>(column));
    storeU16(d + 2, static_cast<std::uint16_t>(column));
    storeU16(d + 4, colInfoWidth(widthPixels));
    storeU16(d + 6, lockDiffers ? defaultLockXf() : 1);
    storeU16(d + 8, hidden ? 1 : 0);
}

// [MS-XLS] 2.4.221 ROW: all 256 columns; fUnsynced (0x40) when the height
// was set by hand, reserved3 (0x100) always.
void TcxExcelFileWriter::SetRowInfo(int sheetIndex, int row, bool hidden, int heightPixels, bool manualHeight) {
    std::uint8_t* d = SelectSheet(sheetIndex).chain.append(rid::kRow, 16);
    storeU16(d + 0, static_cast<std::uint16_t>(row));
    storeU16(d + 2, 0);
    storeU16(d + 4, 256);
    storeU16(d + 6, rowHeightTwips(heightPixels));
    storeU16(d + 12, static_cast<std::uint16_t>(0x0100 | (manualHeight ? 0x0040 : 0) | (hidden ? 0x0020 : 0)));
    storeU16(d + 14, 16);
}

// [MS-XLS] 2.4.168 MERGEDCELLS, at most 1024 ranges a record.
void TcxExcelFileWriter::AddMergedCells(int sheetIndex, std::span<const CellRange> ranges) {
    if (ranges.empty()) return;
    TcxSheetNode& s = SelectSheet(sheetIndex);
    for (std::size_t first = 0; first < ranges.size(); first += 1024) {
        const std::size_t k = std::min<std::size_t>(ranges.size() - first, 1024);
        std::uint8_t* d = s.tail.append(rid::kMergedCells, 2 + 8 * k);
        storeU16(d, static_cast<std::uint16_t>(k));
        for (std::size_t i = 0; i < k; ++i) {
            const CellRange& r = ranges[first + i];
            std::uint8_t* e = d + 2 + 8 * i;
            storeU16(e + 0, static_cast<std::uint16_t>(r.top));
            storeU16(e + 2, static_cast<std::uint16_t>(r.bottom));
            storeU16(e + 4, static_cast<std::uint16_t>(r.left & 0xFF));
            storeU16(e + 6, static_cast<std::uint16_t>(r.right & 0xFF));
        }
    }
}

}  // namespace gridmont::biff
