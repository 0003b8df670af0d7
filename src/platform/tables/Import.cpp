#include "platform/tables/Import.h"

#include "biff/reader/BookStyles.h"
#include "biff/records/Sizes.h"
#include "platform/book/Book.h"
#include "platform/book/NumberFormat.h"
#include "platform/book/formula/Locale.h"
#include "platform/tables/Database.h"
#include "platform/tables/TableError.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace gridmont::tables {

namespace {

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// Cuts a UTF-8 text after `n` characters.
std::string firstChars(const std::string& s, std::size_t n) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == n) return s.substr(0, i);
    return s;
}

bool captionTaken(const TcxSpreadSheetBook& book, const std::string& caption, int ownIndex) {
    for (int i = 0; i < book.sheetCount(); ++i)
        if (i != ownIndex && lowerAscii(book.sheet(i).name()) == lowerAscii(caption)) return true;
    return false;
}

bool sameNumber(const Value& v, double number, double tolerance) {
    return v.isNumber() && std::fabs(v.number() - number) <= tolerance;
}

// The text typed into the cell for a value, chosen so that the book's
// typed-input rules give back the same value: a text that would read as a
// number, date, formula or error gets a leading apostrophe; a date goes in
// as a date when that reads back to the same moment (to the second), else
// as its serial number.
std::string inputText(const Workbook& wb, const CellRecord& cell, const Locale& locale) {
    switch (cell.kind) {
    case CellKind::Text: {
        const std::string& s = wb.strings[cell.index];
        const TypedInput in = parseTypedInput(s, FormatKind::General, locale, wb.date1904);
        if (!in.formula && in.value.isText() && in.value.text() == s) return s;
        return "'" + s;
    }
    case CellKind::Bool:
    case CellKind::Error: return cellText(wb, cell);
    case CellKind::Number: break;
    }
    if (cell.format == FormatClass::Date) {
        std::string date;
        if (dateText(cell.number, wb.date1904, date) &&
            sameNumber(parseTypedInput(date, FormatKind::General, locale, wb.date1904).value, cell.number, 0.5 / 86400))
            return date;
    }
    std::string number = numberText(cell.number);
    for (auto& c : number)
        if (c == '.') c = locale.decimalSeparator;
    if (sameNumber(parseTypedInput(number, FormatKind::General, locale, wb.date1904).value, cell.number, 0))
        return number;
    return "'" + number;  // NaN, infinities: kept as their text
}

// The book's styles of one sheet's XF indexes, made when first used.
class LookStyles {
public:
    LookStyles(const Workbook& wb, const Look& look, TcxSpreadSheetBook& book) : wb_(wb), look_(look), book_(book) {}

    std::optional<StyleId> style(std::uint16_t xf) {
        if (auto it = ids_.find(xf); it != ids_.end()) return it->second;
        const biff::CellStyleRecord* record = nullptr;
        if (xf >= kAttributeStyle) {
            const std::size_t i = xf - kAttributeStyle;
            if (i < look_.attributeStyles.size()) record = &look_.attributeStyles[i];
        } else if (xf < look_.styles.cellStyles.size()) {
            record = &look_.styles.cellStyles[xf];
        }
        if (!record) return std::nullopt;
        const TcxSSCellStyleRec style =
            biff::bookCellStyle(*record, look_.styles.fonts, formatIndex(record->format), book_.styles());
        return ids_[xf] = book_.styles().intern(style);
    }

private:
    // The book's index of a format the file names: its stored code (the
    // last FORMAT record for the index), else a BIFF5 built-in number, else
    // General.
    std::uint16_t formatIndex(std::uint16_t format) {
        for (auto it = look_.formats.rbegin(); it != look_.formats.rend(); ++it)
            if (it->index == format) return book_.numberFormats().indexOf(it->code);
        return wb_.biffVersion >= 5 && format <= kLastBuiltinFormat ? format : kFormatGeneral;
    }

    const Workbook& wb_;
    const Look& look_;
    TcxSpreadSheetBook& book_;
    std::unordered_map<std::uint16_t, StyleId> ids_;
};

// The cells' styles of an older workbook's sheet (number format, font,
// alignment, borders, fill), at the cells' own positions: first the styled
// blank cells', then the values'. Written straight into the sheet: they are
// part of what was read, not edits.
void applyCellStyles(const Workbook& wb, const Worksheet& ws, std::span<const CellRecord> cells,
                     TcxSpreadSheetBook& book, int index) {
    if (ws.look.look < 0) return;
    LookStyles styles(wb, wb.looks[static_cast<std::size_t>(ws.look.look)], book);
    IcxBookSheet& sheet = book.sheet(index);
    for (const auto& run : ws.look.blanks)
        if (const auto id = styles.style(run.xf))
            for (int col = run.first; col <= run.last; ++col) sheet.setCellStyle(col, run.row, *id);
    for (const auto& cell : cells)
        if (const auto id = styles.style(cell.xf)) sheet.setCellStyle(cell.col, cell.row, *id);
}

// The file's own colours (PALETTE) in place of the book's first ones. The
// book has one palette: the first sheet's that has one (a BIFF4 workbook
// keeps one per sheet).
void applyPalette(const Workbook& wb, TcxSpreadSheetBook& book) {
    for (const Look& look : wb.looks) {
        if (look.palette.empty()) continue;
        TcxSSPalette palette = book.palette();
        std::copy_n(look.palette.begin(), std::min(look.palette.size(), palette.size()), palette.begin());
        book.setPalette(palette);
        return;
    }
}

// Column widths, row heights, hidden rows and columns, the default sizes and
// merged ranges of an older workbook's sheet (at 96 pixels per inch).
void applySheetLook(const Worksheet& ws, IcxBookSheet& sheet) {
    const SheetLook& look = ws.look;
    constexpr double kScale = 1.0;
    if (look.standardWidth >= 0)
        sheet.setDefaultColumnWidth(biff::standardWidthPixels(static_cast<unsigned>(look.standardWidth), kScale));
    else if (look.defaultColumnWidth >= 0)
        sheet.setDefaultColumnWidth(
            biff::defaultColumnWidthPixels(static_cast<unsigned>(look.defaultColumnWidth), kScale));
    if (look.defaultRowHeight >= 0)
        sheet.setDefaultRowHeight(biff::defaultRowHeightPixels(static_cast<unsigned>(look.defaultRowHeight)));
    for (const auto& c : look.columns)
        for (int col = c.first; col <= c.last; ++col)
            sheet.setColumnSize(col, biff::columnWidthPixels(c.width, kScale), false, !c.hidden);
    for (const auto& r : look.rows) {
        sheet.setRowSize(r.row, biff::rowHeightPixels(r.height, kScale), false, !r.hidden);
        if (!r.custom) sheet.setRowFitsCells(r.row);
    }
    for (const auto& m : look.merges) sheet.mergeRange(CellRange{m.left, m.top, m.right, m.bottom});
}

// One table into sheet `index`, at the used area's own position.
long long importTable(const Workbook& wb, const Worksheet& ws, const Table& table, TcxSpreadSheetBook& book,
                      int index) {
    if (table.empty) return 0;
    const Locale& locale = currentLocale();
    long long written = 0;
    // Records first, from the heading row's position down...
    const auto records = table.cells.subspan(table.headingCells);
    for (const auto& cell : records) {
        book.setCellText(index, cell.col, cell.row - 1, inputText(wb, cell, locale));
        ++written;
    }
    // ...then one whole row inserted above them, which takes the headings.
    book.selectCell(index, table.left, table.top);
    book.insertCells(index, CellRange{table.left, table.top, table.right, table.top}, ShiftMode::Rows);
    // The file's styles, then the headings, which stay bold in their font.
    applyCellStyles(wb, ws, table.cells, book, index);
    for (const auto& cell : table.cells.first(table.headingCells)) {
        book.setCellText(index, cell.col, cell.row, inputText(wb, cell, locale));
        book.setCellBold(index, cell.col, cell.row, true);
        ++written;
    }
    return written;
}

}  // namespace

std::string sheetCaption(const std::string& tableName, const TcxSpreadSheetBook& book, int ownIndex) {
    std::string base;
    for (char c : tableName) base += std::string_view(":\\/?*[]").find(c) == std::string_view::npos ? c : '_';
    base = firstChars(base, 31);
    if (base.empty()) base = "Sheet" + std::to_string(ownIndex + 1);
    std::string caption = base;
    for (int n = 2; captionTaken(book, caption, ownIndex); ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        caption = firstChars(base, 31 - suffix.size()) + suffix;
    }
    return caption;
}

ImportResult importWorkbook(const std::string& path, TcxSpreadSheetBook& book) {
    // The connection (read-only) to the file; its tables are the worksheets
    // in sheet order.
    Connection connection;
    connection.setConnectionString(makeConnectionString(path));
    connection.open();
    const Workbook& wb = connection.workbook();

    ImportResult result;
    // The import is no step to undo: undoing its cell writes would leave the
    // styles, sizes and merged ranges it set beside them (a half-styled book).
    book.beginUnrecordedUpdate();
    struct EndUpdate {
        TcxSpreadSheetBook& b;
        ~EndUpdate() { b.endUpdate(); }
    } end{book};
    // Dates typed into the book read back in the file's date system.
    book.setDate1904(wb.date1904);
    applyPalette(wb, book);
    for (std::size_t i = 0; i < connection.tables().size(); ++i) {
        const Table& table = connection.tables()[i];
        selectAllSql(table.name);  // a name holding "]" cannot be queried: refused here
        // The sheet keeps its own name (the table's may carry a suffix that
        // only tells it apart from another sheet's in queries).
        const std::string& name = wb.worksheets[i].name;
        const int index = static_cast<int>(i);
        if (i == 0) book.renameSheet(0, sheetCaption(name, book, 0));
        else book.appendSheet(sheetCaption(name, book, index));
        result.cells += importTable(wb, wb.worksheets[i], table, book, index);
        applySheetLook(wb.worksheets[i], book.sheet(index));
        // A hidden worksheet stays hidden (the sheet list of DAO shows it all the same).
        if (i < wb.worksheets.size() && !wb.worksheets[i].visible) book.setSheetVisible(index, false);
        ++result.sheets;
    }
    // The first visible sheet is the active one, as after a load.
    for (int i = 0; i < book.sheetCount(); ++i)
        if (book.sheet(i).visible()) {
            if (i != book.activeSheetIndex()) book.setActiveSheet(i);
            break;
        }
    connection.close();
    return result;
}

}  // namespace gridmont::tables
