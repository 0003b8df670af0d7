#include "app/TfrmMain.h"
#include "app/commands/Commands.h"
#include "app/windows/TfrmXLPreview.h"
#include "platform/book/Book.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace gridmont::app {

QString excelFileFilter() { return QStringLiteral("Excel files (*.xls)"); }

QString withXlsExtension(const QString& path) {
    const QFileInfo info(path);
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    name += QStringLiteral(".xls");
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? path.left(slash + 1) + name : name;
}

QString newWorkbookText() { return QStringLiteral("To proceed you need to save this file!"); }

TfrmXLPreview* createPreview(TfrmMain& main, std::unique_ptr<TcxSpreadSheetBook> loaded) {
    auto* preview = new TfrmXLPreview(main, std::move(loaded));
    main.state().preview = preview;
    main.addPreview(preview);
    return preview;
}

bool closePreview(TfrmMain& main) { return !main.state().preview || main.state().preview->closeForCommand(); }

// The preview is closed first: when the user goes back at its save question,
// nothing changes, not even the status text.
void newWorkbook(TfrmMain& main) {
    if (!closePreview(main)) return;
    ShellState& state = main.state();
    state.currentFileName = newWorkbookText();
    main.setStatusText(newWorkbookText());
    createPreview(main, nullptr);
    state.newWorkbook = true;
}

}  // namespace gridmont::app
