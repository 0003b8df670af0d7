// The workflows behind the main window's commands. Each takes the main
// window (its shared state, dialogs and components) and runs to its end; an
// error it does not handle itself is thrown to the handler, which hands it to
// the general error report.
#pragma once

#include <QString>

#include <memory>

namespace gridmont {
class TcxSpreadSheetBook;
}

namespace gridmont::app {

class TfrmMain;
class TfrmXLPreview;
class TfrmResultsView;

// The filter of the open and save dialogs: .xls files only.
QString excelFileFilter();

// The name with the part after the file name's last dot replaced by "xls";
// a file name without a dot gets ".xls" appended.
QString withXlsExtension(const QString& path);

// Saves a book to a path through the main window's workbook format, with the
// status bar's progress bar showing while it runs. A read-only file is not
// replaced: the user is told and may choose another name (Save As). Returns
// the path saved, or an empty string when the user gave up.
QString saveBook(TfrmMain& main, TcxSpreadSheetBook& book, const QString& path);

// Creates a preview window showing `loaded` (null: a new book with one
// empty sheet), maximised and active.
TfrmXLPreview* createPreview(TfrmMain& main, std::unique_ptr<TcxSpreadSheetBook> loaded);
// Closes the preview, if there is one, with its save question; false when
// the user went back instead (the preview then stays as it was).
bool closePreview(TfrmMain& main);

// Open: the open dialog, or `path` when given (a workbook named on the
// command line).
void openWorkbook(TfrmMain& main, const QString& path = {});
// New: an empty workbook in a new preview.
void newWorkbook(TfrmMain& main);
// Save: the book of the preview under a chosen name.
void saveWorkbook(TfrmMain& main);
// Saves the preview's book at `path` (.xls) as Save does: it becomes the
// book's file (CurrentFileName) and the book is no longer new or modified.
// A read-only target lets the user choose another name (saveBook).
void saveWorkbookTo(TfrmMain& main, const QString& path);
// Save As: the book under a chosen name as .xls (as Save does), or a copy as
// .xlsx or as .csv (the active sheet) that leaves the book's file name and
// modified state as they were.
void saveWorkbookAs(TfrmMain& main);
// Check: the Data Summary of the active worksheet as saved on disk.
void checkWorkbook(TfrmMain& main);
// The analysis (side-bar item "Information"): a worksheet of the saved
// workbook as a table in the results window.
void analyzeWorksheet(TfrmMain& main);
// Connects the commands of "DataSheet operations" to the results window.
void installGridCommands(TfrmMain& main);
// Export to Excel: the results grid as a new .xls file chosen in the save
// dialog; the user is told when lines beyond a sheet's 65,536 rows were left out.
void exportGridToExcel(TfrmMain& main, TfrmResultsView& results);

// The status text and CurrentFileName of a workbook made by New.
QString newWorkbookText();

}  // namespace gridmont::app
