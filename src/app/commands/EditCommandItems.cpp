// The editing items of the main window: each runs its command on the book of
// the worksheet preview; errors reach the general error report.
#include "app/TfrmMain.h"
#include "app/commands/CellClipboard.h"
#include "app/commands/EditCommands.h"
#include "app/windows/TfrmXLPreview.h"
#include "platform/widgets/SheetGrid.h"
#include "platform/widgets/SpreadSheetBookView.h"

#include <QAction>

namespace gridmont::app {

namespace {

// The grid's active cell, when it lies on the active sheet's selection.
std::optional<std::pair<int, int>> activeCellOf(widgets::TcxSpreadSheetBookView& view) {
    const widgets::TcxSheetGrid* grid = view.grid();
    TcxSpreadSheetBook& book = view.book();
    if (!grid || grid->sheet() != book.activeSheetIndex()) return std::nullopt;
    const CellRange sel = book.selection(grid->sheet());
    const int col = grid->activeColumn(), row = grid->activeRow();
    const bool inside = col >= std::min(sel.left, sel.right) && col <= std::max(sel.left, sel.right) &&
                        row >= std::min(sel.top, sel.bottom) && row <= std::max(sel.top, sel.bottom);
    return inside ? std::optional{std::pair{col, row}} : std::nullopt;
}

}  // namespace

void editCommandClick(TfrmMain& main, EditCommand command) {
    // A worksheet command without a preview window does nothing.
    if (TfrmXLPreview* preview = main.state().preview) {
        main.runCommand([&] {
            widgets::TcxSpreadSheetBookView* view = preview->cxssbImportXL();
            SystemClipboard clipboard;
            EditContext context{view->book(), main.dialogs(), clipboard, view, activeCellOf(*view)};
            runEditCommand(command, context);
        });
    }
    main.finishCommand();
}

void installEditCommands(TfrmMain& main) {
    for (const EditCommandInfo& info : editCommandTable()) {
        QAction* action = main.item(QString::fromLatin1(info.item));
        if (!action) continue;
        const EditCommand command = info.command;
        QObject::connect(action, &QAction::triggered, &main, [&main, command] { editCommandClick(main, command); });
    }
}

}  // namespace gridmont::app
