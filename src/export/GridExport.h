// Export to Excel: the results grid (its view model) written as a new .xls
// workbook of one worksheet holding what the grid shows, line by line: the
// header, group rows with their indent and expand sign, data rows with
// their values in their own types, group footers (innermost first) and the
// footer, in the grid's styles.
//
// The sheet's columns follow the grid's pixel layout: one 16-pixel column
// per grouping level for the indent, then one per header column. A sheet
// holds 65,536 rows; the lines beyond are left out and counted in the result.
#pragma once

#include "export/ExportProvider.h"

#include <cstddef>
#include <string>

namespace gridmont::grid {
class GridView;
}

namespace gridmont::gridexport {

struct TcxGridExportOptions {
    // Expand every group first (the grid then shows them expanded).
    bool expandGroups = true;
    // Numbers, currency and dates keep their type; otherwise every cell
    // holds the text the grid shows.
    bool nativeValues = true;
    // Forced onto the file name: "xls" turns "Sales" and "Sales.txt" into
    // "Sales.xls". Empty keeps the name as it is.
    std::string fileExtension = "xls";
    TcxExportSettings settings;
};

struct TcxGridExportResult {
    std::string fileName;   // the file written
    std::size_t lines = 0;  // lines of the grid: header, rows, group footers, footer
    std::size_t linesWritten = 0;
    std::size_t linesLeftOut() const { return lines - linesWritten; }
};

// Writes the grid's view to `fileName` (with its extension replaced) through
// the .xls provider. The file is replaced only when the export completes.
// Throws EcxGridExport "Grid view does not exist" for a null view and
// "Can't create the export output file" when the file cannot be created;
// the provider's errors (EcxExportData, FileError) pass through.
TcxGridExportResult ExportGridToWorkbook(const std::string& fileName, grid::GridView* view,
                                         const TcxGridExportOptions& options = {});

// The mapping alone: describes the view as it stands (groups as they are)
// to `provider`, in the table view's order of calls, and ends with
// SaveAndClose. Returns the number of lines the sheet holds.
std::size_t ExportTableView(grid::GridView& view, IcxExportProvider& provider, bool nativeValues = true);

// The file name with its extension replaced by "." + extension (or that
// appended when it has none); dots in folder names do not count.
std::string withExtension(const std::string& fileName, const std::string& extension);

// What the user is told when lines were left out:
// "The grid has 70,001 lines; an Excel worksheet holds 65,536. The last
// 4,465 lines were left out of FILE." Empty when none were.
std::string leftOutMessage(const TcxGridExportResult& result);

// A grid date (serial days of Excel's 1900 date system) as days since
// 30 December 1899, as PutValue takes dates.
double dateTimeOfSerial(double serial);

}  // namespace gridmont::gridexport
