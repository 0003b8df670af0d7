#include "platform/tables/Import.h"

#include "platform/book/Book.h"
#include "platform/book/NumberFormat.h"
#include "platform/book/formula/Locale.h"
#include "platform/tables/Database.h"
#include "platform/tables/TableError.h"

#include <cmath>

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
    case CellKind::Error:
        return cellText(wb, cell);
    case CellKind::Number:
        break;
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
    if (sameNumber(parseTypedInput(number, FormatKind::General, locale, wb.date1904).value, cell.number, 0)) return number;
    return "'" + number;  // NaN, infinities: kept as their text
}

// One table into sheet `index`, at the used area's own position.
long long importTable(const Workbook& wb, const Table& table, TcxSpreadSheetBook& book, int index) {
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
    book.beginUpdate();
    struct EndUpdate {
        TcxSpreadSheetBook& b;
        ~EndUpdate() { b.endUpdate(); }
    } end{book};
    // Dates typed into the book read back in the file's date system.
    book.setDate1904(wb.date1904);
    for (std::size_t i = 0; i < connection.tables().size(); ++i) {
        const Table& table = connection.tables()[i];
        selectAllSql(table.name);  // a name holding "]" cannot be queried: refused here
        // The sheet keeps its own name (the table's may carry a suffix that
        // only tells it apart from another sheet's in queries).
        const std::string& name = wb.worksheets[i].name;
        const int index = static_cast<int>(i);
        if (i == 0) book.renameSheet(0, sheetCaption(name, book, 0));
        else book.appendSheet(sheetCaption(name, book, index));
        result.cells += importTable(wb, table, book, index);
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
