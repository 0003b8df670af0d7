#include "app/TfrmMain.h"
#include "app/commands/Commands.h"
#include "app/windows/TfrmXLPreview.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace gridmont::app {

QString excelFileFilter() {
    return QStringLiteral("Excel files (*.xls)");
}

QString withXlsExtension(const QString& path) {
    const QFileInfo info(path);
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    name += QStringLiteral(".xls");
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? path.left(slash + 1) + name : name;
}

QString newWorkbookText() {
    return QStringLiteral("To proceed you need to save this file!");
}

TfrmXLPreview* createPreview(TfrmMain& main) {
    auto* preview = new TfrmXLPreview(main);
    main.state().preview = preview;
    main.addPreview(preview);
    return preview;
}

void newWorkbook(TfrmMain& main) {
    ShellState& state = main.state();
    state.currentFileName = newWorkbookText();
    main.setStatusText(newWorkbookText());
    if (state.preview) state.preview->closeForCommand();
    createPreview(main);
    state.newWorkbook = true;
}

}  // namespace gridmont::app
