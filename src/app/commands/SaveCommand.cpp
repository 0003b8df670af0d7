#include "app/AppSettings.h"
#include "app/TfrmMain.h"
#include "app/commands/Commands.h"
#include "app/windows/TfrmXLPreview.h"
#include "common/AtomicSave.h"
#include "platform/book/Book.h"

namespace gridmont::app {

QString saveBook(TfrmMain& main, TcxSpreadSheetBook& book, const QString& chosenPath) {
    QString path = chosenPath;
    for (;;) {
        // No file may stay open in the data access while the workbook is rewritten.
        main.releaseDataAccess();
        main.showProgress(0);
        try {
            book.saveToFile(path.toStdString(), main.bookFormat());
        } catch (const SaveError& e) {
            main.showProgress(-1);
            if (e.reason() != SaveError::Reason::ReadOnly) throw;
            // A read-only file is not replaced: the user may pick another name.
            main.dialogs().message(&main, applicationTitle(),
                                   QString::fromUtf8(e.what()) + QStringLiteral("\n\rChoose another name to save it."),
                                   MessageIcon::Warning, MessageButtons::Ok);
            const QString other = main.dialogs().saveFileName(&main, excelFileFilter());
            if (other.isEmpty()) return {};
            path = withXlsExtension(other);
            continue;
        } catch (...) {
            main.showProgress(-1);
            throw;
        }
        main.showProgress(-1);
        return path;
    }
}

void saveWorkbook(TfrmMain& main) {
    if (!main.state().preview) return;
    const QString chosen = main.dialogs().saveFileName(&main, excelFileFilter());
    if (chosen.isEmpty()) return;
    saveWorkbookTo(main, withXlsExtension(chosen));
}

void saveWorkbookTo(TfrmMain& main, const QString& chosenPath) {
    ShellState& state = main.state();
    const QString path = saveBook(main, state.preview->book(), chosenPath);
    if (path.isEmpty()) return;
    state.currentFileName = path;
    state.newWorkbook = false;
    // The status bar names the file the workbook now lives in (a new
    // workbook's notice would otherwise stay after it was saved).
    main.setStatusText(path);
}

}  // namespace gridmont::app
