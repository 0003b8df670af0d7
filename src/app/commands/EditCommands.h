// The worksheet editing commands: cut, copy and paste, the four deletes and
// four inserts, split cells and Format Cells. Each acts on the active sheet of
// a book and on that sheet's selection; the book does the work as one
// undoable edit, these functions decide which operation runs, with which
// mode, and what the user is asked first.
#pragma once

#include "platform/book/Book.h"

#include <QString>

#include <functional>
#include <optional>
#include <span>

class QWidget;

namespace gridmont::app {

class CellClipboard;
class TfrmMain;
class UserDialogs;

enum class EditCommand {
    Cut,
    Copy,
    Paste,
    DelCellsSL,
    DelCellsSU,
    DelRow,
    DelCol,
    InsCellsSR,
    InsCellsSD,
    InsRow,
    InsCol,
    SplitCells,
    FormatCells,
};

// One row of the command table: the item that runs it, the question asked
// first (empty: none) and, for inserts and deletes, the book's shift mode.
struct EditCommandInfo {
    EditCommand command;
    const char* item;      // component name of the menu / bar item
    const char* question;  // "" when the command asks nothing
    ShiftMode mode;        // inserts and deletes only
};
std::span<const EditCommandInfo> editCommandTable();
const EditCommandInfo& editCommandInfo(EditCommand command);

// Caption of the delete questions.
QString confirmOperationCaption();

// What a command works on. `parent` is the window the questions and the
// Format Cells dialog are centred over. `activeCell` is the cell whose value
// the dialog's number page shows as its sample (the selection's top-left
// cell when not given).
struct EditContext {
    TcxSpreadSheetBook& book;
    UserDialogs& dialogs;
    CellClipboard& clipboard;
    QWidget* parent = nullptr;
    std::optional<std::pair<int, int>> activeCell;
};

// Runs one command on the book's active sheet and its selection. Errors of
// the book (e.g. "Some modified cells are merged") are thrown to the caller,
// which hands them to the general error report; Paste swallows its own.
void runEditCommand(EditCommand command, EditContext& context);

// The item handlers of the main window: run the command on the preview's book
// (nothing without a preview) and report errors through the main window.
void editCommandClick(TfrmMain& main, EditCommand command);
// Connects each editing item of the main window (miCut ... miFormatCells) to
// its handler.
void installEditCommands(TfrmMain& main);

// Ctrl+Z and Ctrl+Y inside the spreadsheet widget: undo and redo the book's
// last edit. The shortcuts live on `widget` (and its children), so they do
// not reach other windows; a cell editor with its own undo keeps its keys.
// `onError` receives the message of a failed undo/redo.
void installUndoRedoShortcuts(QWidget* widget, TcxSpreadSheetBook& book,
                              std::function<void(const QString&)> onError = {});

}  // namespace gridmont::app
