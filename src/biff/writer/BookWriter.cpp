#include "biff/writer/BookWriter.h"

#include "biff/writer/ExcelFileWriter.h"
#include "common/Utf8.h"

#include <stdexcept>

namespace gridmont::biff {

namespace {

// The height of a sheet's default rows when the file does not say (the
// book's default); other heights are saved in DEFAULTROWHEIGHT.
constexpr int kStandardRowHeight = 17;

// Steps 2 and 3 of a sheet: protection, default width, column and row sizes.
void writeSizes(TcxExcelFileWriter& w, const IcxBookSheet& sheet, int i, bool defaultLocked) {
    w.SetProtection(i, sheet.isProtected());
    if (sheet.defaultRowHeight() != kStandardRowHeight) w.SetDefaultRowHeight(i, sheet.defaultRowHeight());
    w.SetDefaultColumnWidth(i, sheet.defaultColumnWidth());
    for (int c = 0, n = std::min(sheet.columnEntryCount(), kLastColumn); c < n; ++c) {
        const TcxSSHeaderEntry e = sheet.columnEntry(c);
        if (e.hidden() || !e.defaultSize() || !e.locked())
            w.SetColumnInfo(i, c, e.hidden(), e.locked() != defaultLocked, sheet.columnWidth(c));
    }
    for (int r = 0, n = std::min(sheet.rowEntryCount(), kLastRow); r < n; ++r) {
        const TcxSSHeaderEntry e = sheet.rowEntry(r);
        if (e.hidden() || !e.defaultSize()) w.SetRowInfo(i, r, e.hidden(), sheet.rowHeight(r), !e.fitsCells());
    }
}

// Steps 5 and 6: every cell, column by column. The writer keeps formula
// records apart, so one walk puts all value cells before all formulas.
// Texts the book still holds as the loaded file stored them go from the
// file's characters to the records without being decoded.
void writeCells(TcxExcelFileWriter& w, const IcxBookSheet& sheet, int i, const SourceTexts* sourceTexts) {
    // (A sheet reports source texts only when the book holds them.)
    std::u16string text;
    sheet.forEachStoredCell([&](const TcxSSCellRec& cell) {
        if (!isSheetCell(cell.Col, cell.Row)) return;
        const TcxSSCellStyleRec& style = cell.Style ? *cell.Style : sheet.cellStyle(cell.Col, cell.Row);
        w.UseCellStyle(style);
        switch (cell.Kind) {
        case TcxSSCellKind::Text:
            if (cell.SourceText != TcxSSCellRec::kNoSourceText)
                w.WriteCellSourceText(i, cell.Col, cell.Row, *sourceTexts, cell.SourceText);
            else
                // A view of the book's own text, which stays put while
                // the book is saved: the writer need not copy it.
                w.WriteCellText(i, cell.Col, cell.Row, cell.Text);
            break;
        case TcxSSCellKind::Number: w.WriteCellValue(i, cell.Col, cell.Row, cell.Number); break;
        case TcxSSCellKind::Boolean: w.WriteCellBoolean(i, cell.Col, cell.Row, cell.Boolean); break;
        case TcxSSCellKind::Error: w.WriteCellError(i, cell.Col, cell.Row, cell.Error); break;
        case TcxSSCellKind::Formula: {
            const std::vector<std::uint8_t> tokens = sheet.formulaTokens(cell.FormulaId);
            if (!tokens.empty()) {
                w.WriteFormula(i, cell.Col, cell.Row, tokens, sheet.cellValue(cell.Col, cell.Row));
            } else {
                // A formula the engine cannot compile keeps its text,
                // copied: the sheet reuses that text's storage.
                utf8ToUtf16(cell.Text, text);
                w.WriteCellValue(i, cell.Col, cell.Row, text);
            }
            break;
        }
        }
    });
}

}  // namespace

void WriteBook(const IcxSpreadSheetBook& book, std::ostream& out, const TcxProgressEvent& progress,
               double pixelsPerInch) {
    TcxExcelFileWriter w(pixelsPerInch / 96.0);
    const int n = book.sheetCount();
    w.SetSheetCount(n);
    w.AssignPalette(book.palette());
    w.SetProtection(-1, book.isProtected());
    w.SetDate1904(book.date1904());
    w.SetExternalFunctions(book.externalFunctions());
    for (const TcxSSNameDefinition& d : book.names())
        w.AddName({d.Name, d.Sheet, d.Area.left, d.Area.top, d.Area.right, d.Area.bottom, d.Options});
    for (const NumberFormatTable::Entry& f : book.numberFormats().defined()) w.AddFormat(f.index, f.code);
    const TcxSSCellStyleRec& defaultStyle = book.defaultStyle();
    w.AssignDefaultStyle(defaultStyle);

    std::u16string name;
    for (int i = 0; i < n; ++i) {
        if (progress) progress(&book, static_cast<std::uint8_t>((i * 100 + n / 2) / n));
        const IcxBookSheet& sheet = book.sheet(i);
        utf8ToUtf16(sheet.name(), name);
        w.AddSheet(name, sheet.showGridLines(), !sheet.visible());
        writeSizes(w, sheet, i, defaultStyle.locked());
        writeCells(w, sheet, i, book.sourceTexts());
        w.AddMergedCells(i, sheet.mergedRanges());
    }
    w.WriteWorkbook(out);
}

BookLoadResult TcxExcelWriterFormat::load(IcxSpreadSheetBook& book, std::span<const std::uint8_t> bytes,
                                          const TcxProgressEvent& progress) {
    return loadShared(book, nullptr, bytes, progress);
}

BookLoadResult TcxExcelWriterFormat::loadShared(IcxSpreadSheetBook& book, std::shared_ptr<const void> owner,
                                                std::span<const std::uint8_t> bytes, const TcxProgressEvent& progress) {
    if (!loader_) throw std::logic_error("this BIFF8 format has no reader");
    return loader_->loadShared(book, std::move(owner), bytes, progress);
}

void TcxExcelWriterFormat::save(const IcxSpreadSheetBook& book, std::ostream& out, const TcxProgressEvent& progress) {
    WriteBook(book, out, progress, pixelsPerInch_);
}

}  // namespace gridmont::biff
