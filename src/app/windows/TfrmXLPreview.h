// The worksheet preview: the MDI child that shows and edits one workbook in
// the spreadsheet book control cxssbImportXL. At most one exists; the main
// window keeps the reference and the shared state it changes.
#pragma once

#include <QWidget>

#include <memory>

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
    // FormCreate: the window shows `loaded` (a workbook loaded before the
    // window was made), or one empty sheet when null, and sets PreviewOpen.
    TfrmXLPreview(TfrmMain& main, std::unique_ptr<TcxSpreadSheetBook> loaded);
    ~TfrmXLPreview() override;

    widgets::TcxSpreadSheetBookView* cxssbImportXL() const { return view_; }
    TcxSpreadSheetBook& book();

    // The close handler: offers to save a modified worksheet ("Worksheet was
    // modified. Save changes?" with Yes, No and Cancel), then switches the
    // surface and clears PreviewOpen. Returns false, changing nothing, when
    // the user goes back (Cancel, or Yes and then no file name). Throws when
    // the save it was asked for fails; the window then stays open.
    bool FormClose();
    // Closes the window for New, Open and Exit: FormClose, then the window
    // goes. False when the user went back; errors of FormClose propagate.
    bool closeForCommand();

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
