#include "app/TfrmMain.h"
#include "app/commands/Commands.h"
#include "app/commands/Import.h"
#include "app/windows/TfrmXLPreview.h"
#include "platform/book/Book.h"
#include "platform/widgets/SpreadSheetBookView.h"
#include "probe/XLSRead.h"

namespace gridmont::app {

namespace {

QString versionCaption(probe::TXLSVersion version) {
    const std::string_view text = probe::versionText(version);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The question asked before an older workbook is imported.
QString olderVersionQuestion(probe::TXLSVersion version) {
    const QString br = QStringLiteral("\n\r");
    return QStringLiteral("You are trying to open file which has ") + versionCaption(version) +
           QStringLiteral(" format.") + br + br +
           QStringLiteral("For correct processing you need to save it as Excel 97 or higher.") + br + br +
           QStringLiteral("Should Gridmont try to open it? (Cells formatting and worksheet names will be ignored)");
}

// Loads an Excel 97 or later workbook into the preview's book, in one update.
void loadWorkbook(TfrmMain& main, TfrmXLPreview& preview, const QString& path) {
    TcxSpreadSheetBook& book = preview.book();
    book.beginUpdate();
    main.showProgress(0);
    try {
        book.loadFromFile(path.toStdString(), main.bookFormat());
    } catch (...) {
        book.endUpdate();
        main.showProgress(-1);
        preview.cxssbImportXL()->refresh();
        throw;
    }
    book.endUpdate();
    main.showProgress(-1);
    preview.cxssbImportXL()->refresh();
}

}  // namespace

void openWorkbook(TfrmMain& main, const QString& givenPath) {
    ShellState& state = main.state();
    const QString path = givenPath.isEmpty() ? main.dialogs().openFileName(&main, excelFileFilter()) : givenPath;
    if (path.isEmpty()) return;

    state.currentFileName = path;
    probe::TXLSRead& probe = main.xlsRead();
    probe.FileName = path.toStdString();
    try {
        probe.ProbeFile();
    } catch (...) {
        main.dialogs().message(&main, QStringLiteral("Warning"), QStringLiteral("File has unknown format"),
                               MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    const probe::TXLSVersion version = probe.FileVersion();
    if (version != probe::xvExcel97) {
        const Answer answer = main.dialogs().message(&main, QStringLiteral("Older version format"),
                                                     olderVersionQuestion(version), MessageIcon::Question,
                                                     MessageButtons::YesNo);
        if (answer != Answer::Yes) {
            probe.CloseFile();
            return;
        }
    }
    probe.CloseFile();

    main.switchSurface(SurfaceMoment::Open);
    main.setStatusText(state.currentFileName);
    if (state.preview) state.preview->closeForCommand();
    TfrmXLPreview* preview = createPreview(main);
    if (version == probe::xvExcel97)
        loadWorkbook(main, *preview, state.currentFileName);
    else
        importWorkbook(main, *preview, state.currentFileName);
    state.newWorkbook = false;
}

}  // namespace gridmont::app
