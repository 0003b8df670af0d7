// TcxXLSExportProvider: the export provider that writes an Excel 97 (BIFF8)
// workbook of one worksheet. It keeps the sheet in memory (cell cache, style
// list, merged ranges, column widths and row heights) and writes nothing
// until SaveAndClose, which needs the exact size of the workbook stream
// before the compound document's header: it resolves the cell styles into
// FONT and XF records, computes the size, and writes every record once.
//
// SaveAndClose writes the file through saveAtomically: beside its target,
// renamed over it only when complete; a provider dropped before that (an
// export that failed) leaves the target as it was. A provider whose
// SaveAndClose ran only changes memory after.
#pragma once

#include "export/ExportProvider.h"
#include "export/XLSCellsData.h"
#include "export/XLSSharedStringTable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gridmont::gridexport {

// A list of records of one identifier (FONT, XF, COLINFO, ROW), each with
// the StyleChecksum of its data so that unique lists find equal records fast.
class TcxXLSRecordsList {
public:
    explicit TcxXLSRecordsList(std::uint16_t id) : id_(id) {}
    // The index of the first equal record, or of the record appended.
    int AddUnique(const std::uint8_t* data, std::size_t size);
    void Append(const std::uint8_t* data, std::size_t size);
    int Count() const { return static_cast<int>(entries_.size()); }
    const std::uint8_t* Data(int index) const {
        return data_.data() + entries_[static_cast<std::size_t>(index)].offset;
    }
    // Bytes in the stream: 4 per record plus the data.
    std::size_t Size() const { return 4 * entries_.size() + data_.size(); }
    void Write(std::ostream& out) const;

private:
    struct Entry {
        std::uint32_t offset;
        std::uint16_t length;
        std::uint32_t checksum;
    };
    std::uint16_t id_;
    std::vector<std::uint8_t> data_;
    std::vector<Entry> entries_;
};

// A merged range as MERGEDCELLS stores it.
struct TcxXLSMergedRange {
    std::uint16_t firstRow, lastRow, firstCol, lastCol;
};

class TcxXLSExportProvider final : public TcxCustomExportProvider {
public:
    // Checks that the file can be written (the SaveError of checkSaveTarget
    // when not: no such folder, a read-only file), takes the sheet name from
    // the file name and acquires the style list shared by exports to that name.
    TcxXLSExportProvider(const std::string& fileName, const TcxExportSettings& settings = {});
    ~TcxXLSExportProvider() override;
    TcxXLSExportProvider(const TcxXLSExportProvider&) = delete;
    TcxXLSExportProvider& operator=(const TcxXLSExportProvider&) = delete;

    static int ExportTypeId() { return kExportTypeXLS; }
    static std::string_view ExportTypeCaption() { return "Export to MS Excel (*.xls)"; }
    static const TcxExportProviderClass& Class();

    void SaveAndClose() override;
    std::optional<TcxExportCellStyle> CellStyleAt(int col, int row) override;
    std::optional<TcxExportCellStyle> StyleByIndex(int index) override;
    int AddStyle(const TcxExportCellStyle& style) override;
    void PutFloat(int col, int row, double value) override;
    void PutInteger(int col, int row, std::int32_t value) override;
    void PutText(int col, int row, std::string_view text) override;
    void PutWideText(int col, int row, std::u16string_view text) override;
    void ApplyStyle(int col, int row, int styleIndex) override;
    void CopyStyle(int col, int row, int sourceCol, int sourceRow) override;
    void ApplyStyleRecord(int col, int row, const TcxExportCellStyle& style) override;
    void ApplyStyleSpan(int col, int row, int rowSpan, int colSpan, int styleIndex) override;
    void AddMergedRange(int col, int row, int rowSpan, int colSpan) override;
    void PutValue(int col, int row, const TcxVariant& value) override;
    void SetColumnWidthPx(int col, int pixels) override;
    int SetBaseStyle(const TcxExportCellStyle& style) override;
    void SetSheetSize(int columns, int rows, bool gridLines) override;
    void SetRowHeightPx(int row, int pixels) override;
    void PutPicture(int col, int row, const TcxExportPicture* picture) override;
    bool CanPutPictures() override { return false; }

    // The other typed operations PutValue dispatches to.
    void PutBoolean(int col, int row, bool value);
    // `scaled` is the amount times 10,000.
    void PutCurrency(int col, int row, std::int64_t scaled);
    // Days since 30 December 1899, the time of day as the fraction.
    void PutDateTime(int col, int row, double value);

    // --- state, for tests and benchmarks
    int ColumnCount() const { return columnCount_; }
    int RowCount() const { return rowCount_; }
    const TcxXLSCellsData& Cells() const { return cells_; }
    const std::vector<TcxXLSMergedRange>& MergedRanges() const { return merges_; }
    const std::array<std::uint32_t, 56>& Palette() const { return palette_; }
    int PaletteTop() const { return paletteTop_; }
    // The text of a LABEL cell, as UTF-16.
    std::u16string LabelText(int col, int row) const;
    // Bytes held by the cache, the texts and the lists.
    std::size_t MemoryBytes() const;

    // The workbook stream's size from what is in memory: what SaveAndClose
    // writes once it has built the FONT and XF records of the cell styles.
    std::size_t WorkbookStreamSize() const;
    // The BIFF8 sheet name for a file name: the name without folder and
    // extension, made a valid Excel sheet name.
    static std::u16string SheetNameFor(const std::string& fileName);

    // Whether SaveAndClose wrote the file (it runs once).
    bool Saved() const { return saved_; }

private:
    enum class Use { Font, Fill, Border };
    enum NumberFormat : std::uint8_t { kGeneral, kDateTimeFormat, kDateFormat, kTimeFormat, kCurrencyFormat, kFormats };

    bool inSheet(int col, int row) const;
    void checkSheet() const;
    void putText(int col, int row, std::string_view text, bool countWithoutCr);
    void setText(int col, int row, std::u16string_view text, bool shared);
    std::uint16_t ColorIndex(std::uint32_t color, Use use);
    int BuildFontRecord(const TcxExportCellStyle& style);
    // The XF index of a style for a cell (its kind chooses the number format;
    // a pending kind becomes NUMBER), merged or not.
    std::uint16_t BuildXFRecord(int styleIndex, int col, int row, bool merged);
    std::uint16_t xfFor(int styleIndex, NumberFormat format, bool merged);
    TcxExportCellStyle styleAt(int styleIndex) const;
    void setStyleField(int col, int row, int styleIndex);
    void ResolveCellStyles();
    class RecordOut;
    void writeStream(RecordOut& out);
    void writeCells(RecordOut& out) const;

    TcxExportSettings settings_;
    std::u16string sheetName_;
    TcxExportStyleManager* styles_ = nullptr;
    TcxXLSCellsData cells_;
    int columnCount_ = -1;
    int rowCount_ = -1;
    bool gridLines_ = false;
    std::vector<TcxXLSMergedRange> merges_;
    TcxXLSRecordsList colInfo_;
    TcxXLSRecordsList rowList_;
    TcxXLSRecordsList fonts_;
    TcxXLSRecordsList xfs_;
    std::array<std::uint32_t, 56> palette_{};
    int paletteTop_ = 55;
    TcxXLSSharedStringTable sst_;
    // LABEL texts as the record holds them: count, option byte, characters.
    std::vector<std::uint8_t> labels_;
    // XF index by (style, number format, merged); 0 = not built yet.
    std::vector<std::uint16_t> xfMemo_;
    // The style each merged-area XF was built from, by XF index - 17.
    std::vector<int> mergedXfStyle_;
    // The XF of the cells of blocks never set (style 0); 0 until needed.
    std::uint16_t blankXf_ = 0;
    bool resolved_ = false;
    bool saved_ = false;
};

}  // namespace gridmont::gridexport
