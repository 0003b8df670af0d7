// The BIFF8 workbook writer. The book's save feeds it, in a fixed order, the
// palette, the protection flags, the defined names, the default style and
// then sheet by sheet the column and row sizes, the cells and the merged
// ranges; it keeps the workbook as record chains in memory and writes the
// whole file at the end with WriteWorkbook: the compound document container
// followed by the workbook stream ([MS-XLS] 2.1.7.20 Workbook stream).
//
// One writer serves one save. Nothing is written before WriteWorkbook; a
// workbook that crosses a limit of the format raises EcxWorkbookLimit
// (WriterErrors.h) from the call that meets it, or from WriteWorkbook.
#pragma once

#include "biff/writer/CellFormatWriter.h"
#include "biff/writer/RecordChain.h"
#include "biff/writer/SSTStringTable.h"
#include "platform/book/CellGeometry.h"
#include "platform/book/formula/Value.h"

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gridmont::biff {

// A defined name as the book holds it (TcxSSNameDefinition): the name, the
// sheet number and the area it designates (inclusive), the option byte.
struct TcxNameSpec {
    std::string name;  // UTF-8
    std::int32_t sheet = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::uint8_t options = 0;
};

// One sheet of the workbook being written.
struct TcxSheetNode {
    std::uint16_t index = 0;
    std::u16string name;
    bool showGridLines = true;
    std::uint8_t visibility = 0;     // BOUNDSHEET hsState: 0 visible, 1 hidden
    std::uint32_t lastRowPlus1 = 0;  // DIMENSIONS
    std::uint16_t lastColumnPlus1 = 0;
    std::uint32_t streamPosition = 0;  // of its BOF, set by WriteWorkbook
    TcxRecordChain chain;              // the records after WINDOW2, EOF excluded
    TcxRecordChain formulas;           // FORMULA (and STRING) records, written after the cells
    TcxRecordChain tail;               // MERGEDCELLS, written last
};

class TcxExcelFileWriter : public TcxCellFormatWriter {
public:
    // screenScale: the screen's vertical pixels per inch ÷ 96 (1.0 at 96 dpi),
    // by which column widths and row heights in pixels are converted.
    explicit TcxExcelFileWriter(double screenScale = 1.0);
    ~TcxExcelFileWriter();
    TcxExcelFileWriter(const TcxExcelFileWriter&) = delete;
    TcxExcelFileWriter& operator=(const TcxExcelFileWriter&) = delete;

    // --- workbook globals ---
    void SetSheetCount(int count) { sheetCount_ = count; }
    // The book's 56 colours as Windows colour values (red in the low byte).
    void AssignPalette(std::span<const std::uint32_t, 56> colours);
    // SheetIndex -1: the workbook's PROTECT; otherwise that sheet's.
    void SetProtection(int sheetIndex, bool isProtected);
    // A 1904-date-system workbook gets a DATEMODE record.
    void SetDate1904(bool on) { date1904_ = on; }
    // The add-in and user functions formulas call, in the order their
    // ptgNameX tokens count them (EXTERNNAME index - 1).
    void SetExternalFunctions(std::vector<std::string> names) { externalFunctions_ = std::move(names); }
    void AddName(const TcxNameSpec& definition);
    // A number format code (UTF-8) with its index; written in call order.
    void AddFormat(std::uint16_t index, std::string_view code);

    // --- sheets ---
    // Starts the next sheet; Name at most 255 characters.
    void AddSheet(std::u16string_view name, bool showGridLines, bool hidden = false);
    // DEFCOLWIDTH, and STANDARDWIDTH when whole characters miss the width.
    void SetDefaultColumnWidth(int sheetIndex, int widthPixels);
    // DEFAULTROWHEIGHT (the book calls it only for a non-standard height).
    void SetDefaultRowHeight(int sheetIndex, int heightPixels);
    void SetColumnInfo(int sheetIndex, int column, bool hidden, bool lockDiffers, int widthPixels);
    // `manualHeight`: the height was set by hand (false: it follows the cells).
    void SetRowInfo(int sheetIndex, int row, bool hidden, int heightPixels, bool manualHeight = true);
    // Cell records take the XF made current by the last UseCellStyle.
    void WriteCellValue(int sheetIndex, int column, int row, double value);
    // Empty text: BLANK; up to 250 characters: LABEL; longer: LABELSST.
    void WriteCellValue(int sheetIndex, int column, int row, std::u16string_view text);
    // The same for a UTF-8 text that the writer borrows when it goes to the
    // shared strings: its bytes must stay valid and unchanged until
    // WriteWorkbook returns (the book's save passes views of its cells).
    void WriteCellText(int sheetIndex, int column, int row, std::string_view utf8);
    // The same for text `index` of the loaded file's source texts, taken
    // from the file's characters; `source` must outlive WriteWorkbook.
    void WriteCellSourceText(int sheetIndex, int column, int row, const SourceTexts& source, std::uint32_t index);
    void WriteCellBoolean(int sheetIndex, int column, int row, bool value);
    void WriteCellError(int sheetIndex, int column, int row, ErrorValue error);
    // A FORMULA record with the given BIFF8 tokens and the book's calculated
    // value as its cached result (a text result adds a STRING record).
    void WriteFormula(int sheetIndex, int column, int row, std::span<const std::uint8_t> tokens,
                      const Value& cached = {});
    void AddMergedCells(int sheetIndex, std::span<const CellRange> ranges);

    // Writes the file: container, workbook stream, padding to 512 bytes.
    void WriteWorkbook(std::ostream& out);
    // Writes the workbook stream alone (what WriteWorkbook puts in the
    // container) and returns its size.
    std::uint64_t WriteWorkbookStream(std::ostream& out);
    // The size of that stream; raises EcxWorkbookLimit beyond 2^31 − 1 bytes.
    std::uint64_t workbookStreamSize();

    // Inspection for tests.
    const TcxSheetNode& sheet(int index) const { return *sheets_.at(static_cast<std::size_t>(index)); }
    int sheetCountAdded() const { return static_cast<int>(sheets_.size()); }
    TSSTStringTable& sharedStrings() { return sst_; }

    // Conversions of sizes in pixels (exposed for the tests).
    std::uint16_t defColWidthChars(int widthPixels) const;
    std::uint16_t colInfoWidth(int widthPixels) const;
    std::uint16_t rowHeightTwips(int heightPixels) const;
    std::uint16_t standardWidth(int widthPixels) const;
    std::uint16_t defaultRowTwips(int heightPixels) const;

private:
    TcxSheetNode& SelectSheet(int sheetIndex);
    void UpdateDimensions(TcxSheetNode& s, int column, int row);
    std::uint8_t* cellRecord(TcxRecordChain& chain, std::uint16_t id, std::size_t length, int column, int row);
    TcxRecordChain BuildGlobals() const;
    std::uint16_t activeSheet() const;

    double scale_;
    int sheetCount_ = 0;
    bool date1904_ = false;
    std::vector<std::string> externalFunctions_;
    bool hasPalette_ = false;
    std::array<std::uint32_t, 56> palette_{};
    TcxRecordChain formats_;      // FORMAT records, in call order
    TcxRecordChain globalsTail_;  // PROTECT and NAME records, in call order
    std::vector<std::unique_ptr<TcxSheetNode>> sheets_;
    TSSTStringTable sst_;
    std::u16string textScratch_;
};

}  // namespace gridmont::biff
