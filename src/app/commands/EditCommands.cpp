#include "app/commands/EditCommands.h"

#include "app/UserDialogs.h"
#include "app/commands/CellClipboard.h"
#include "app/windows/TdlgFormatCells.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

#include <algorithm>
#include <exception>

namespace gridmont::app {

namespace {

constexpr const char* kDeleteCells = "Delete selected cells?";
constexpr const char* kDeleteColumns = "Delete selected columns?";
constexpr const char* kDeleteRows = "Delete selected rows?";

// Which item runs which command, what it asks first and the shift mode the
// book's insert/delete takes.
constexpr EditCommandInfo kCommands[] = {
    {EditCommand::Cut, "miCut", "", ShiftMode::Horizontal},
    {EditCommand::Copy, "miCopy", "", ShiftMode::Horizontal},
    {EditCommand::Paste, "miPaste", "", ShiftMode::Horizontal},
    {EditCommand::DelCellsSL, "miDelCellsSL", kDeleteCells, ShiftMode::Horizontal},
    {EditCommand::DelCellsSU, "miDelCellsSU", kDeleteCells, ShiftMode::Vertical},
    {EditCommand::DelRow, "miDelRow", kDeleteRows, ShiftMode::Rows},
    {EditCommand::DelCol, "miDelCol", kDeleteColumns, ShiftMode::Columns},
    {EditCommand::InsCellsSR, "miInsCellsSR", "", ShiftMode::Horizontal},
    {EditCommand::InsCellsSD, "miInsCellsSD", "", ShiftMode::Vertical},
    {EditCommand::InsRow, "miInsRow", "", ShiftMode::Rows},
    {EditCommand::InsCol, "miInsCol", "", ShiftMode::Columns},
    {EditCommand::SplitCells, "miSplitCells", "", ShiftMode::Horizontal},
    {EditCommand::FormatCells, "miFormatCells", "", ShiftMode::Horizontal},
};

constexpr bool inEnumOrder() {
    for (std::size_t i = 0; i < std::size(kCommands); ++i)
        if (static_cast<std::size_t>(kCommands[i].command) != i) return false;
    return true;
}
static_assert(inEnumOrder(), "editCommandInfo() indexes the table by command");

CellRange normalized(CellRange r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// The question of a delete; true when the user answered Yes.
bool confirmed(const EditCommandInfo& info, EditContext& cx) {
    if (*info.question == '\0') return true;
    return cx.dialogs.message(cx.parent, confirmOperationCaption(), QString::fromUtf8(info.question), MessageIcon::None,
                              MessageButtons::YesNo) == Answer::Yes;
}

// Paste takes what the clipboard holds with its first cell at the
// selection's top-left; an empty or unusable clipboard, or cells the book
// refuses to change, are ignored without a message.
void pasteCells(EditContext& cx, int sheet, const CellRange& sel) {
    try {
        const TcxClipboardData data = cx.clipboard.get();
        if (data.empty()) return;
        cx.book.paste(sheet, sel.left, sel.top, data);
    } catch (...) {}
}

bool isEmptyChange(const TcxCellFormatChange& c) {
    const bool noBorder = std::none_of(c.borders.begin(), c.borders.end(), [](const auto& b) { return b.has_value(); });
    return !c.format && !c.formatCode && !c.horzTextAlign && !c.vertTextAlign && !c.wordBreak && !c.locked && !c.font &&
           !c.fillStyle && !c.fillForeground && !c.fillBackground && noBorder;
}

void formatCells(EditContext& cx, int sheet, const CellRange& sel) {
    const auto [col, row] = cx.activeCell.value_or(std::pair{sel.left, sel.top});
    const auto change = execFormatCellsDialog(cx.book, sheet, col, row, cx.parent);
    // OK with nothing changed is a cancel: the book would otherwise turn the
    // empty cells of the selection into styled blanks.
    if (change && !isEmptyChange(*change)) cx.book.applyCellFormat(sheet, sel, *change);
}

}  // namespace

std::span<const EditCommandInfo> editCommandTable() { return kCommands; }

const EditCommandInfo& editCommandInfo(EditCommand command) { return kCommands[static_cast<std::size_t>(command)]; }

QString confirmOperationCaption() { return QStringLiteral("Confirm operation"); }

void runEditCommand(EditCommand command, EditContext& cx) {
    TcxSpreadSheetBook& book = cx.book;
    const int sheet = book.activeSheetIndex();
    const CellRange sel = normalized(book.selection(sheet));
    const EditCommandInfo& info = editCommandInfo(command);
    if (!confirmed(info, cx)) return;
    switch (command) {
    case EditCommand::Cut: cx.clipboard.put(book.cut(sheet, sel)); break;
    case EditCommand::Copy: cx.clipboard.put(book.copy(sheet, sel)); break;
    case EditCommand::Paste: pasteCells(cx, sheet, sel); break;
    case EditCommand::DelCellsSL:
    case EditCommand::DelCellsSU:
    case EditCommand::DelRow:
    case EditCommand::DelCol: book.deleteCells(sheet, sel, info.mode); break;
    case EditCommand::InsCellsSR:
    case EditCommand::InsCellsSD:
    case EditCommand::InsRow:
    case EditCommand::InsCol: book.insertCells(sheet, sel, info.mode); break;
    case EditCommand::SplitCells: book.splitMergedCells(sheet, sel); break;
    case EditCommand::FormatCells: formatCells(cx, sheet, sel); break;
    }
}

void installUndoRedoShortcuts(QWidget* widget, TcxSpreadSheetBook& book, std::function<void(const QString&)> onError) {
    const auto add = [&](const char* name, QKeySequence::StandardKey fallback, const QKeySequence& key, bool undo) {
        auto* action = new QAction(widget);
        action->setObjectName(QString::fromLatin1(name));
        // Ctrl+Z / Ctrl+Y on every platform, plus the platform's own keys.
        QList<QKeySequence> keys{key};
        for (const QKeySequence& k : QKeySequence::keyBindings(fallback))
            if (!keys.contains(k)) keys.append(k);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        widget->addAction(action);
        QObject::connect(action, &QAction::triggered, widget, [&book, undo, onError] {
            try {
                if (undo && book.undoCount() > 0) book.undo();
                if (!undo && book.redoCount() > 0) book.redo();
            } catch (const std::exception& e) {
                if (onError) onError(QString::fromUtf8(e.what()));
            }
        });
    };
    add("actUndo", QKeySequence::Undo, QKeySequence(Qt::CTRL | Qt::Key_Z), true);
    add("actRedo", QKeySequence::Redo, QKeySequence(Qt::CTRL | Qt::Key_Y), false);
}

}  // namespace gridmont::app
