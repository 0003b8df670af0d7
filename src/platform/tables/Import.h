// The import of an older workbook (Excel 2.1 to Excel 95) into the
// spreadsheet book, as Open does it after the user agrees: each table the
// engine sees in the file becomes one sheet, its rows the sheet's cells, its
// heading row bold on top, with what the file keeps of its look. Everything
// happens inside one update of the book; afterwards the imported book counts
// as modified, with nothing to undo (undoing the cell writes alone would
// leave the styles, sizes and merged ranges the import set without them).
#pragma once

#include <string>

namespace gridmont {
class TcxSpreadSheetBook;
}

namespace gridmont::tables {

struct ImportResult {
    int sheets = 0;       // sheets filled
    long long cells = 0;  // cells written
};

// Imports the workbook at `path` into `book`, which holds its one empty first
// sheet. Throws TableError when the file cannot be read (nothing changed) or
// a table name holds "]" (sheets imported before it stay); the book's update
// is ended in every case.
ImportResult importWorkbook(const std::string& path, TcxSpreadSheetBook& book);

// The caption a table name takes as a sheet: the name itself when the book
// accepts it; otherwise forbidden characters (: \ / ? * [ ]) become "_", the
// name is cut to 31 characters and made unique with " (2)", " (3)", ...
std::string sheetCaption(const std::string& tableName, const TcxSpreadSheetBook& book, int ownIndex);

}  // namespace gridmont::tables
