// The main window: an MDI frame with the menus, the tool bars "Spreadsheet
// operations" and "DataSheet operations", the side bar, the status bar and the
// shell state that every command shares. Its slots are the command handlers;
// each runs to its end, and any error it does not handle itself reaches the
// one general error report (reportError).
#pragma once

#include "app/BarManager.h"
#include "app/UserDialogs.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <exception>
#include <memory>

class QLabel;
class QDockWidget;
class QListWidget;
class QListWidgetItem;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;

namespace gridmont {
class IcxBookFormat;
namespace probe {
class TXLSRead;
}
namespace tables {
class Connection;
class Query;
}  // namespace tables
}  // namespace gridmont

namespace gridmont::app {

class TfrmHelp;
class TfrmXLPreview;

// The item categories of BarManager, in their order.
enum Category { kStandard = 0, kFormatting = 1, kXLMgmt = 2, kQGridMgmt = 3 };

// The moments at which the command surface is switched.
enum class SurfaceMoment { StartUp, Open, PreviewActivated, ResultsActivated, PreviewClosed };

// State shared by the commands of the shell; lives for the whole run.
struct ShellState {
    QString currentFileName;
    bool newWorkbook = false;
    bool previewOpen = false;
    QPointer<TfrmXLPreview> preview;
    QPointer<QWidget> results;  // the analysis window, once it exists
};

class TfrmMain : public QMainWindow {
    Q_OBJECT

public:
    struct Options {
        UserDialogs* dialogs = nullptr;   // not owned; QtUserDialogs when null
        bool raisePriority = true;        // tests leave the priority alone
        IcxBookFormat* format = nullptr;  // not owned; the BIFF8 reader and writer when null
    };

    TfrmMain();
    explicit TfrmMain(Options options);
    ~TfrmMain() override;

    ShellState& state() { return state_; }
    const ShellState& state() const { return state_; }
    // True while the preview's book has undoable edits.
    bool worksheetModified() const;

    UserDialogs& dialogs() { return *dialogs_; }
    BarManager& barManager() { return *barManager_; }
    QMdiArea* mdiArea() const { return mdiArea_; }
    // The menu or bar item with the given component name (miOpen, ...).
    QAction* item(const QString& name) const { return items_.value(name); }
    QMenu* menu(const QString& name) const;
    QListWidget* sideBar() const { return sideBarList_; }
    // The manual's window, while it is open.
    TfrmHelp* helpWindow() const;
    void showSideBar();

    // Components: the probe XLSRead, the data access ADOConnXL and ADOQyXL,
    // and the workbook format the preview's book loads and saves through.
    probe::TXLSRead& xlsRead() { return *xlsRead_; }
    tables::Connection& adoConnection() { return *adoConnXL_; }
    tables::Query& adoQuery() { return *adoQyXL_; }
    IcxBookFormat& bookFormat() { return *format_; }
    // Closes the query and disconnects, so that no workbook stays open.
    void releaseDataAccess();

    QString statusText() const;
    void setStatusText(const QString& text);
    // The progress bar of the status bar: shown from 0 to 99 percent, hidden
    // at 100 (or when reset with a negative value).
    void showProgress(int percent);

    void switchSurface(SurfaceMoment moment);

    // Adds a preview window as a maximised MDI child and activates it.
    QMdiSubWindow* addPreview(TfrmXLPreview* preview);
    // Adds the results window the same way.
    QMdiSubWindow* addResults(QWidget* results);

    // The general error report: a critical message box with the message,
    // captioned with the application's title.
    void reportError(const QString& message);

    // Runs a command handler; an exception it lets through is reported.
    template <class F>
    void runCommand(F&& command) {
        try {
            command();
        } catch (const std::exception& e) {
            reportError(QString::fromUtf8(e.what()));
        }
    }

    // Opens the workbook named on the command line as Open would.
    void openAtStart(const QString& path);

    // Gives the keyboard focus back to the preview's grid, on its active
    // cell, so that arrow keys, Ctrl+C and Ctrl+Z work without a click. Runs
    // after every command of the window and every dialog it showed.
    void focusActiveCell();
    // The end of a command handler: the focus goes back to the grid, then
    // commandFinished() is emitted.
    void finishCommand();

public slots:
    void miNewClick();
    void miOpenClick();
    void miSaveClick();
    void miSaveAsClick();
    void miCheckClick();
    void miExitClick();
    void miHelpContClick();
    void miAboutClick();
    void miSiteClick();
    void dxSideBarItemClick(QListWidgetItem* item);

signals:
    // Emitted after a command handler (tests wait on it instead of sleeping).
    void commandFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(bool raisePriority);
    QAction* addItem(const QString& name, const QString& caption, const QString& hint, int category,
                     const QKeySequence& shortcut = {});
    void buildItems();
    void buildMenus();
    void buildBars();
    void buildSideBar();
    void buildStatusBar();
    void onSubWindowActivated(QMdiSubWindow* window);
    void dataItem();

    std::unique_ptr<QtUserDialogs> ownDialogs_;
    std::unique_ptr<IcxBookFormat> ownFormat_;
    IcxBookFormat* format_ = nullptr;
    std::unique_ptr<probe::TXLSRead> xlsRead_;
    std::unique_ptr<tables::Connection> adoConnXL_;
    std::unique_ptr<tables::Query> adoQyXL_;
    QDockWidget* sideBarDock_ = nullptr;
    UserDialogs* dialogs_ = nullptr;
    BarManager* barManager_ = nullptr;
    QMdiArea* mdiArea_ = nullptr;
    QListWidget* sideBarList_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QHash<QString, QAction*> items_;
    QHash<QString, QMenu*> menus_;
    ShellState state_;
    QPointer<TfrmHelp> help_;
    bool resultsEverOpened_ = false;
    bool closing_ = false;
};

}  // namespace gridmont::app
