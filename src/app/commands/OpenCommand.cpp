#include "app/TfrmMain.h"
#include "app/commands/Commands.h"
#include "app/windows/TfrmXLPreview.h"
#include "platform/book/Book.h"
#include "platform/tables/Import.h"
#include "probe/XLSRead.h"

#include <QGuiApplication>

namespace gridmont::app {

namespace {

QString versionCaption(probe::TXLSVersion version) {
    const std::string_view text = probe::versionText(version);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The question asked before an older workbook is imported. The import keeps
// the worksheets' names (only the formatting is lost), and says so.
QString olderVersionQuestion(probe::TXLSVersion version) {
    const QString br = QStringLiteral("\n\r");
    return QStringLiteral("You are trying to open file which has ") + versionCaption(version) +
           QStringLiteral(" format.") + br + br +
           QStringLiteral("For correct processing you need to save it as Excel 97 or higher.") + br + br +
           QStringLiteral("Should Gridmont try to open it? (Cells formatting and worksheet names are kept)");
}

// The hourglass while a workbook is read, however the reading ends.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// An Excel 97 or later workbook, loaded by the book through the window's
// BIFF8 format with the status bar's progress bar showing.
std::unique_ptr<TcxSpreadSheetBook> loadWorkbook(TfrmMain& main, const QString& path) {
    auto book = std::make_unique<TcxSpreadSheetBook>();
    book->OnProgress = [&main](const void*, std::uint8_t percent) { main.showProgress(percent); };
    WaitCursor wait;
    main.showProgress(0);
    try {
        book->loadFromFile(path.toStdString(), main.bookFormat());
    } catch (...) {
        main.showProgress(-1);
        throw;
    }
    main.showProgress(-1);
    book->OnProgress = nullptr;
    return book;
}

// An older workbook, imported by the table engine exactly as `gridmont
// dump` and `convert` import it: one sheet per worksheet with its name, the
// headings bold on top, values kept as they are (texts stay texts), hidden
// sheets hidden, the file's date system. One update of the book, one undo
// step, so the imported book counts as modified.
std::unique_ptr<TcxSpreadSheetBook> importWorkbook(TfrmMain& main, const QString& path) {
    auto book = std::make_unique<TcxSpreadSheetBook>();
    WaitCursor wait;
    try {
        tables::importWorkbook(path.toStdString(), *book);
    } catch (...) {
        main.dialogs().message(&main, QStringLiteral("Warning"),
                               QStringLiteral("Unable to extract data from the workbook"), MessageIcon::Warning,
                               MessageButtons::Ok);
        throw;
    }
    return book;
}

}  // namespace

// The workbook is read into a book of its own before anything else changes:
// when that fails, the preview shown before stays as it was (or none is
// shown), nothing names the file, and the status text says what failed.
void openWorkbook(TfrmMain& main, const QString& givenPath) {
    ShellState& state = main.state();
    const QString path = givenPath.isEmpty() ? main.dialogs().openFileName(&main, excelFileFilter()) : givenPath;
    if (path.isEmpty()) return;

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
        const Answer answer =
            main.dialogs().message(&main, QStringLiteral("Older version format"), olderVersionQuestion(version),
                                   MessageIcon::Question, MessageButtons::YesNo);
        if (answer != Answer::Yes) {
            probe.CloseFile();
            return;
        }
    }
    probe.CloseFile();

    std::unique_ptr<TcxSpreadSheetBook> book;
    try {
        book = version == probe::xvExcel97 ? loadWorkbook(main, path) : importWorkbook(main, path);
    } catch (const std::exception& e) {
        main.setStatusText(QStringLiteral("Could not open ") + path + QStringLiteral(": ") +
                           QString::fromUtf8(e.what()));
        throw;
    }

    if (!closePreview(main)) return;  // the user went back to the shown workbook
    main.switchSurface(SurfaceMoment::Open);
    state.currentFileName = path;
    main.setStatusText(path);
    createPreview(main, std::move(book));
    state.newWorkbook = false;
}

}  // namespace gridmont::app
