#include "app/windows/TfrmXLPreview.h"

#include "app/TfrmMain.h"
#include "app/commands/Commands.h"
#include "app/commands/EditCommands.h"
#include "platform/book/Book.h"
#include "platform/widgets/SpreadSheetBookView.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QVBoxLayout>

namespace gridmont::app {

TfrmXLPreview::TfrmXLPreview(TfrmMain& main, std::unique_ptr<TcxSpreadSheetBook> loaded) : main_(main) {
    setObjectName(QStringLiteral("frmXLPreview"));
    setWindowTitle(QStringLiteral("Worksheet Preview"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    view_ = new widgets::TcxSpreadSheetBookView(std::move(loaded), this);
    view_->setObjectName(QStringLiteral("cxssbImportXL"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    book().OnProgress = [&main](const void*, std::uint8_t percent) { main.showProgress(percent); };
    connect(view_, &widgets::TcxSpreadSheetBookView::errorRaised, &main, &TfrmMain::reportError);
    installUndoRedoShortcuts(view_, book(), [&main](const QString& message) { main.reportError(message); });
    main_.state().previewOpen = true;
}

TfrmXLPreview::~TfrmXLPreview() { book().OnProgress = nullptr; }

TcxSpreadSheetBook& TfrmXLPreview::book() { return view_->book(); }

void TfrmXLPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmXLPreview::FormShow() { setCharsets(); }

// The fonts take the default character set (1): text is Unicode here, so the
// set only travels with the fonts into saved files.
void TfrmXLPreview::setCharsets() {
    book().defaultCellFont.Charset = 1;
    book().headerFont.Charset = 1;
}

void TfrmXLPreview::FormActivate() {
    main_.switchSurface(SurfaceMoment::PreviewActivated);
    main_.showSideBar();
    setCharsets();
}

bool TfrmXLPreview::FormClose() {
    if (book().isModified()) {
        // Leaving without saving is always the user's choice: Cancel, or no
        // name in the save dialog, keeps the window as it is.
        const Answer answer = main_.dialogs().message(&main_, QStringLiteral("Confirmation"),
                                                      QStringLiteral("Worksheet was modified. Save changes?"),
                                                      MessageIcon::Information, MessageButtons::YesNoCancel);
        if (answer == Answer::Cancel) return false;
        if (answer == Answer::Yes) {
            const QString chosen = main_.dialogs().saveFileName(&main_, excelFileFilter());
            if (chosen.isEmpty()) return false;
            if (saveBook(main_, book(), withXlsExtension(chosen)).isEmpty()) return false;
        }
    }
    main_.switchSurface(SurfaceMoment::PreviewClosed);
    main_.state().previewOpen = false;
    closed_ = true;
    return true;
}

bool TfrmXLPreview::closeForCommand() {
    if (!FormClose()) return false;
    QWidget* frame = parentWidget();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) {
        sub->setWidget(nullptr);
        sub->deleteLater();
        setParent(nullptr);
    }
    if (main_.state().preview == this) main_.state().preview = nullptr;
    hide();
    deleteLater();
    return true;
}

void TfrmXLPreview::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    bool close = false;
    try {
        close = FormClose();
    } catch (const std::exception& e) {
        main_.reportError(QString::fromUtf8(e.what()));
    }
    if (!close) {
        event->ignore();
        main_.focusActiveCell();
        return;
    }
    if (main_.state().preview == this) main_.state().preview = nullptr;
    event->accept();
}

}  // namespace gridmont::app
