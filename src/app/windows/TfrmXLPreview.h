// The worksheet preview: the MDI child that shows and edits one workbook in
// the spreadsheet book control cxssbImportXL. At most one exists; the main
// window keeps the reference and the shared state it changes.
#pragma once

#include <QWidget>

namespace gridmont {
class TcxSpreadSheetBook;
namespace widgets {
class TcxSpreadSheetBookView;
}
}  // namespace gridmont

namespace gridmont::app {

class TfrmMain;

class TfrmXLPreview : public QWidget {
    Q_OBJECT

public:
    // FormCreate: the window starts with one empty sheet and sets PreviewOpen.
    explicit TfrmXLPreview(TfrmMain& main);
    ~TfrmXLPreview() override;

    widgets::TcxSpreadSheetBookView* cxssbImportXL() const { return view_; }
    TcxSpreadSheetBook& book();

    // The close handler: switches the surface, offers to save a modified
    // worksheet and clears PreviewOpen. Throws when the save it was asked for
    // fails; the window then stays open.
    void FormClose();
    // Closes the window for New and Open: FormClose, then the window goes.
    // Errors of FormClose propagate to the command.
    void closeForCommand();

    // FormActivate: called when the window becomes the active child.
    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void setCharsets();

    TfrmMain& main_;
    widgets::TcxSpreadSheetBookView* view_ = nullptr;
    bool shown_ = false;
    bool closed_ = false;
};

}  // namespace gridmont::app
