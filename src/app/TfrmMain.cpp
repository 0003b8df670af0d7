/*
 * Builds the main window and its whole command surface, then switches parts of that surface on and
 * off as worksheets and results come and go. The constructor takes the dialogs and workbook format
 * it is given, or makes its own, and creates the version probe, the table connection and the query
 * on that connection. Every command becomes a QAction kept by name in items_ and filed in one of
 * four BarManager categories. Menus and tool bars then reuse those same actions, so hiding a
 * category removes its commands everywhere at once. switchSurface decides, for each moment, which
 * bars and categories are shown. Command handlers wrap their work in runCommand and end with
 * finishCommand, which puts focus back on the preview's grid and emits commandFinished; closing_
 * stops sub-window activation and refocusing once the window is going away.
 */
#include "app/TfrmMain.h"

#include "app/AppSettings.h"
#include "app/Priority.h"
#include "app/WorkbookFormat.h"
#include "app/commands/Commands.h"
#include "app/commands/EditCommands.h"
#include "app/windows/TfrmHelp.h"
#include "app/windows/TfrmResultsView.h"
#include "app/windows/TfrmXLPreview.h"
#include "platform/book/Book.h"
#include "platform/tables/Database.h"
#include "platform/widgets/SheetGrid.h"
#include "platform/widgets/SpreadSheetBookView.h"
#include "probe/XLSRead.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace gridmont::app {

namespace {

// The object name of the first tool bar, which switchSurface looks up through BarManager::bar; it
// is the same text as the first category's name, but bars and categories are looked up separately.
const QString kSpreadsheetBar = QStringLiteral("Standard");
const QString kDataSheetBar = QStringLiteral("DataSheet operations");
const QString kExcelFilter = QStringLiteral("Excel files (*.xls)");

// Side-bar item tags: 0 is the Data behaviour, 1 the analysis command.
constexpr int kTagRole = Qt::UserRole;
constexpr int kTagData = 0;
constexpr int kTagInformation = 1;

QIcon standardIcon(QStyle::StandardPixmap pixmap) { return QApplication::style()->standardIcon(pixmap); }

}  // namespace

TfrmMain::TfrmMain() : TfrmMain(Options{}) {}

// Dialogs and a format passed in are only borrowed: the window keeps a raw pointer, so they must
// outlive it. When none is passed, it makes its own and owns it through ownDialogs_ or ownFormat_.
TfrmMain::TfrmMain(Options options) {
    if (options.dialogs) {
        dialogs_ = options.dialogs;
    } else {
        ownDialogs_ = std::make_unique<QtUserDialogs>();
        dialogs_ = ownDialogs_.get();
    }
    if (options.format) {
        format_ = options.format;
    } else {
        ownFormat_ = std::make_unique<TBiff8Format>();
        format_ = ownFormat_.get();
    }
    xlsRead_ = std::make_unique<probe::TXLSRead>();
    adoConnXL_ = std::make_unique<tables::Connection>();
    // The query is built on the connection it reads from, so the connection has to exist first.
    adoQyXL_ = std::make_unique<tables::Query>(*adoConnXL_);
    setObjectName(QStringLiteral("frmMain"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    // addCategory hands out indices in call order, 0 to 3 here. BarManager::addItem indexes its
    // list directly, so every category constant used in buildItems must be one of these four
    // indices.
    barManager_ = new BarManager(this);
    for (const char* name : {"Standard", "Formatting", "XL Mgmt", "QGrid Mgmt"})
        barManager_->addCategory(QString::fromLatin1(name));

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(mdiArea_);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &TfrmMain::onSubWindowActivated);

    // The order matters. Menus and bars find their actions by name, so buildItems runs first.
    // buildMenus attaches the drop-down menus before buildBars sets their buttons to pop up.
    // FormCreate runs last because switchSurface dereferences both registered bars.
    buildItems();
    buildMenus();
    buildBars();
    buildSideBar();
    buildStatusBar();
    FormCreate(options.raisePriority);
}

TfrmMain::~TfrmMain() {
    // The children go with the frame, without their close handlers (Exit's
    // save question came from closeEvent); nothing may switch the surface
    // while they do.
    closing_ = true;
    // Cuts the MDI area's subWindowActivated signal from onSubWindowActivated, so children torn
    // down with the frame cannot trigger activation handlers.
    disconnect(mdiArea_, nullptr, this, nullptr);
}

// Start-up: priority, caption, the categories and bars the program starts with.
void TfrmMain::FormCreate(bool raisePriority) {
    // The result is ignored: without permission the process simply keeps its priority.
    if (raisePriority) raiseProcessPriority();
    setWindowTitle(mainCaption());
    // At start-up the first bar keeps its visibility, while the DataSheet bar and the Formatting
    // and XL Mgmt items are hidden.
    switchSurface(SurfaceMoment::StartUp);
}

QAction* TfrmMain::addItem(const QString& name, const QString& caption, const QString& hint, int category,
                           const QKeySequence& shortcut) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setProperty("hint", hint);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // The manager shows the shortcut in the hint.
        action->setToolTip(hint + QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText) +
                           QLatin1Char(')'));
    } else {
        action->setToolTip(hint);
    }
    // The shortcut fires while any window of the application is active, not only while the item's
    // widget has focus.
    action->setShortcutContext(Qt::ApplicationShortcut);
    addAction(action);  // shortcuts work even while the item sits only in a menu
    items_.insert(name, action);
    // Categories start as Always, so the item is visible until switchSurface hides its category.
    barManager_->addItem(action, category);
    return action;
}

// Every item of the command surface with its caption, hint, category and shortcut.
void TfrmMain::buildItems() {
    struct Row {
        const char* name;
        const char* caption;
        const char* hint;  // nullptr: same as the caption
        int category;
        QKeySequence shortcut;
        QStyle::StandardPixmap picture;
    };
    // SP_CustomBase serves only as a "no picture" marker: rows carrying it get no icon.
    constexpr auto none = QStyle::SP_CustomBase;
    const Row rows[] = {
        {"miNew", "New...", "New", kStandard, QKeySequence(Qt::CTRL | Qt::Key_N), QStyle::SP_FileIcon},
        {"miOpen", "Open...", "Open", kStandard, QKeySequence(Qt::CTRL | Qt::Key_O), QStyle::SP_DialogOpenButton},
        {"miSave", "Save", "Save", kXLMgmt, QKeySequence(Qt::CTRL | Qt::Key_S), QStyle::SP_DialogSaveButton},
        {"miSaveAs", "Save As...", "Save As", kXLMgmt, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), none},
        {"miExit", "Exit", "Exit", kStandard, {}, QStyle::SP_DialogCloseButton},
        {"miCut", "Cut", "Cut", kXLMgmt, QKeySequence(Qt::CTRL | Qt::Key_X), none},
        {"miCopy", "Copy", "Copy", kXLMgmt, QKeySequence(Qt::CTRL | Qt::Key_C), none},
        {"miPaste", "Paste", "Paste", kXLMgmt, QKeySequence(Qt::CTRL | Qt::Key_V), none},
        {"miInsertCells", "Insert...", "Insert", kXLMgmt, {}, QStyle::SP_ArrowDown},
        {"miDeleteCells", "Delete...", "Delete", kXLMgmt, {}, QStyle::SP_TrashIcon},
        {"miInsCellsSR", "Insert cells, shift right", nullptr, kXLMgmt, {}, none},
        {"miInsCellsSD", "Insert cells, shift down", nullptr, kXLMgmt, {}, none},
        {"miInsRow", "Insert row", nullptr, kXLMgmt, {}, none},
        {"miInsCol", "Insert column", nullptr, kXLMgmt, {}, none},
        {"miDelCellsSL", "Delete cells, shift left", nullptr, kXLMgmt, {}, none},
        {"miDelCellsSU", "Delete cells, shift up", nullptr, kXLMgmt, {}, none},
        {"miDelRow", "Delete row", nullptr, kXLMgmt, {}, none},
        {"miDelCol", "Delete column", nullptr, kXLMgmt, {}, none},
        {"miSplitCells", "Split cells", nullptr, kXLMgmt, {}, none},
        {"miFormatCells", "Format Cells", nullptr, kXLMgmt, QKeySequence(Qt::Key_F4),
         QStyle::SP_FileDialogDetailedView},
        {"miCheck", "Check", "Check", kXLMgmt, {}, QStyle::SP_DialogApplyButton},
        {"miGroupPanel", "Grouping panel", nullptr, kQGridMgmt, {}, none},
        {"miExpandAll", "Expand All", nullptr, kQGridMgmt, {}, QStyle::SP_ArrowDown},
        {"miCollapseAll", "Collapse All", nullptr, kQGridMgmt, {}, QStyle::SP_ArrowUp},
        {"miQGLook", "Format...", "Format", kQGridMgmt, {}, QStyle::SP_FileDialogContentsView},
        {"miExp2XL", "Export to Excel", nullptr, kQGridMgmt, {}, QStyle::SP_DialogSaveButton},
        {"miHelpCont", "Contents", "Contents", kStandard, QKeySequence(Qt::Key_F1), QStyle::SP_DialogHelpButton},
        {"miSite", "Gridmont site", nullptr, kStandard, {}, QStyle::SP_DriveNetIcon},
        {"miAbout", "About", "About", kStandard, {}, QStyle::SP_MessageBoxInformation},
    };
    for (const Row& r : rows) {
        const QString caption = QString::fromLatin1(r.caption);
        // A row without a hint uses its caption, so "miInsRow" gets the hint "Insert row".
        QAction* a = addItem(QString::fromLatin1(r.name), caption, r.hint ? QString::fromLatin1(r.hint) : caption,
                             r.category, r.shortcut);
        if (r.picture != none) a->setIcon(standardIcon(r.picture));
    }
    QAction* groupPanel = item(QStringLiteral("miGroupPanel"));
    groupPanel->setCheckable(true);
    // The grouping-panel item is a toggle that starts checked.
    groupPanel->setChecked(true);

    connect(item(QStringLiteral("miNew")), &QAction::triggered, this, &TfrmMain::miNewClick);
    connect(item(QStringLiteral("miOpen")), &QAction::triggered, this, &TfrmMain::miOpenClick);
    connect(item(QStringLiteral("miSave")), &QAction::triggered, this, &TfrmMain::miSaveClick);
    connect(item(QStringLiteral("miSaveAs")), &QAction::triggered, this, &TfrmMain::miSaveAsClick);
    connect(item(QStringLiteral("miCheck")), &QAction::triggered, this, &TfrmMain::miCheckClick);
    installEditCommands(*this);
    installGridCommands(*this);
    connect(item(QStringLiteral("miExit")), &QAction::triggered, this, &TfrmMain::miExitClick);
    connect(item(QStringLiteral("miHelpCont")), &QAction::triggered, this, &TfrmMain::miHelpContClick);
    connect(item(QStringLiteral("miAbout")), &QAction::triggered, this, &TfrmMain::miAboutClick);
    connect(item(QStringLiteral("miSite")), &QAction::triggered, this, &TfrmMain::miSiteClick);
}

QMenu* TfrmMain::menu(const QString& name) const { return menus_.value(name); }

// The menus of the "Main" bar and the two drop-down menus of the tool bar.
void TfrmMain::buildMenus() {
    // A nullptr in the name list becomes a separator; any other name must already be an item.
    const auto fill = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (!name) {
                menu->addSeparator();
                continue;
            }
            menu->addAction(item(QString::fromLatin1(name)));
        }
    };
    // Each menu is registered under its object name, so menu() finds it. The two tool-bar
    // drop-downs get empty titles because they never appear in the menu bar.
    const auto makeMenu = [this](const char* name, const QString& title) {
        auto* m = new QMenu(title, this);
        m->setObjectName(QString::fromLatin1(name));
        menus_.insert(m->objectName(), m);
        return m;
    };

    QMenuBar* main = menuBar();
    main->setObjectName(QStringLiteral("Main"));
    QMenu* file = makeMenu("miFile", QStringLiteral("&File"));
    fill(file, {"miNew", "miOpen", "miSave", "miSaveAs", nullptr, "miExit"});
    QMenu* edit = makeMenu("miEdit", QStringLiteral("Edit"));
    fill(edit, {"miCut", "miCopy", "miPaste", nullptr, "miDelCellsSL", "miDelCellsSU", "miDelRow", "miDelCol", nullptr,
                "miInsCellsSR", "miInsCellsSD", "miInsRow", "miInsCol"});
    QMenu* help = makeMenu("miHelp", QStringLiteral("Help"));
    fill(help, {"miHelpCont", nullptr, "miSite", nullptr, "miAbout"});
    for (QMenu* m : {file, edit, help}) {
        main->addMenu(m);
        m->menuAction()->setObjectName(m->objectName());
        // Storing the menu actions in items_ lets item() also find "miFile", "miEdit" and
        // "miHelp".
        items_.insert(m->objectName(), m->menuAction());
    }
    barManager_->addItem(file->menuAction(), kStandard);
    // The Edit menu's own action is filed under XL Mgmt, so the whole Edit menu leaves the menu
    // bar whenever the worksheet items are hidden.
    barManager_->addItem(edit->menuAction(), kXLMgmt);
    barManager_->addItem(help->menuAction(), kStandard);

    // These drop-downs reuse the Edit menu's insert and delete actions, so both places show and
    // hide them together.
    fill(makeMenu("dxbpmInsert", QString()), {"miInsCellsSR", "miInsCellsSD", nullptr, "miInsRow", "miInsCol"});
    fill(makeMenu("dxbpmDelete", QString()), {"miDelCellsSL", "miDelCellsSU", nullptr, "miDelRow", "miDelCol"});
    item(QStringLiteral("miInsertCells"))->setMenu(menu(QStringLiteral("dxbpmInsert")));
    item(QStringLiteral("miDeleteCells"))->setMenu(menu(QStringLiteral("dxbpmDelete")));
}

// "Spreadsheet operations" on row 1 and "DataSheet operations" on row 2.
void TfrmMain::buildBars() {
    const auto makeBar = [this](const QString& name, const QString& caption, std::initializer_list<const char*> names) {
        auto* bar = new QToolBar(caption, this);
        bar->setObjectName(name);
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->toggleViewAction()->setEnabled(false);  // the user cannot customise the bars
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        for (const char* n : names) {
            if (!n) {
                bar->addSeparator();
                continue;
            }
            bar->addAction(item(QString::fromLatin1(n)));
        }
        addToolBar(Qt::TopToolBarArea, bar);
        // Registering the bar after its actions are added lets updateSeparators see its separators
        // and items at once.
        barManager_->addBar(bar);
        return bar;
    };
    QToolBar* sheet =
        makeBar(kSpreadsheetBar, QStringLiteral("Spreadsheet operations"),
                {"miNew", "miOpen", "miSave", nullptr, "miCut", "miCopy", "miPaste", nullptr, "miInsertCells",
                 "miDeleteCells", nullptr, "miSplitCells", nullptr, "miFormatCells", nullptr, "miCheck"});
    // The break puts the DataSheet bar on a second row.
    addToolBarBreak(Qt::TopToolBarArea);
    QToolBar* dataBar = makeBar(
        kDataSheetBar, QStringLiteral("DataSheet operations"),
        {"miGroupPanel", nullptr, "miExpandAll", nullptr, "miCollapseAll", nullptr, "miQGLook", nullptr, "miExp2XL"});

    // Items that show their caption beside the picture; the two drop-down
    // buttons run nothing themselves: a click anywhere on them, not only on
    // their arrow, opens their menu.
    for (const char* n : {"miInsertCells", "miDeleteCells", "miFormatCells", "miCheck"}) {
        auto* button = qobject_cast<QToolButton*>(sheet->widgetForAction(item(QString::fromLatin1(n))));
        // widgetForAction returns nullptr for an action that is not on this bar; such names are
        // skipped.
        if (!button) continue;
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Only "miInsertCells" and "miDeleteCells" have menus, set in buildMenus, so only they
        // open their menu on any click.
        if (item(QString::fromLatin1(n))->menu()) button->setPopupMode(QToolButton::InstantPopup);
    }
    for (const char* n : {"miExpandAll", "miCollapseAll", "miQGLook", "miExp2XL"}) {
        auto* button = qobject_cast<QToolButton*>(dataBar->widgetForAction(item(QString::fromLatin1(n))));
        if (button) button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
}

// The side bar: one group "Control Panel" (header not shown) of three items.
void TfrmMain::buildSideBar() {
    auto* dock = new QDockWidget(QStringLiteral("Control Panel"), this);
    sideBarDock_ = dock;
    dock->setObjectName(QStringLiteral("dxSideBar"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty widget as the title bar hides the dock's header and its controls.
    dock->setTitleBarWidget(new QWidget(dock));  // the group header is not shown

    sideBarList_ = new QListWidget(dock);
    sideBarList_->setObjectName(QStringLiteral("Control Panel"));
    sideBarList_->setViewMode(QListView::IconMode);
    sideBarList_->setFlow(QListView::TopToBottom);
    sideBarList_->setMovement(QListView::Static);
    sideBarList_->setIconSize(QSize(32, 32));
    sideBarList_->setGridSize(QSize(88, 64));
    sideBarList_->setFixedWidth(96);
    sideBarList_->setFont(QFont(QStringLiteral("Tahoma"), 8));

    // The side bar's image list; the items use images 3 and 1.
    const QIcon images[] = {standardIcon(QStyle::SP_FileDialogInfoView), standardIcon(QStyle::SP_MessageBoxInformation),
                            standardIcon(QStyle::SP_FileDialogListView),
                            standardIcon(QStyle::SP_FileDialogDetailedView)};
    struct Entry {
        const char* caption;
        int image;  // -1: none
        int tag;
    };
    for (const Entry& e :
         {Entry{"Data", 3, kTagData}, Entry{"Information", 1, kTagInformation}, Entry{"", -1, kTagData}}) {
        auto* it = new QListWidgetItem(QString::fromLatin1(e.caption), sideBarList_);
        if (e.image >= 0) it->setIcon(images[e.image]);
        // dxSideBarItemClick reads this tag back to choose the action.
        it->setData(kTagRole, e.tag);
        it->setTextAlignment(Qt::AlignHCenter);
    }
    connect(sideBarList_, &QListWidget::itemClicked, this, &TfrmMain::dxSideBarItemClick);
    dock->setWidget(sideBarList_);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
}

void TfrmMain::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    statusLabel_ = new QLabel(bar);
    statusLabel_->setObjectName(QStringLiteral("StatusText"));
    // Stretch 1 lets the text take all the room the permanent progress bar leaves.
    bar->addWidget(statusLabel_, 1);
    progress_ = new QProgressBar(bar);
    progress_->setObjectName(QStringLiteral("Progress"));
    progress_->setRange(0, 100);
    progress_->setMaximumWidth(200);
    progress_->hide();
    bar->addPermanentWidget(progress_);
}

QString TfrmMain::statusText() const { return statusLabel_->text(); }

void TfrmMain::setStatusText(const QString& text) { statusLabel_->setText(text); }

void TfrmMain::showProgress(int percent) {
    // Values from 0 to 99 show the bar; -1, or 100 and above, hide it, so callers end with 100.
    if (percent < 0 || percent >= 100) {
        progress_->hide();
        return;
    }
    progress_->setValue(percent);
    progress_->show();
    // Loading and saving run on this thread: repaint the bar now.
    progress_->repaint();
}

// The three steps, always in this order: "Spreadsheet operations",
// "DataSheet operations", then the "Formatting" and "XL Mgmt" items.
void TfrmMain::switchSurface(SurfaceMoment moment) {
    struct Switch {
        int spreadsheetBar;  // -1 hide, 0 unchanged, 1 show
        bool dataSheetBar;
        bool worksheetItems;
    };
    // Value-initialised to {0, false, false}, the same as StartUp, in case no case below matches.
    Switch s{};
    switch (moment) {
    // Open and PreviewActivated show the first bar and the worksheet items; ResultsActivated swaps
    // the first bar for the DataSheet bar and hides the items; PreviewClosed shows the first bar
    // and hides the items.
    case SurfaceMoment::StartUp: s = {0, false, false}; break;
    case SurfaceMoment::Open:
    case SurfaceMoment::PreviewActivated: s = {1, false, true}; break;
    case SurfaceMoment::ResultsActivated: s = {-1, true, false}; break;
    case SurfaceMoment::PreviewClosed: s = {1, false, false}; break;
    }
    // bar() returns nullptr for an unregistered name, so this needs buildBars to have run.
    if (s.spreadsheetBar != 0) barManager_->bar(kSpreadsheetBar)->setVisible(s.spreadsheetBar > 0);
    barManager_->bar(kDataSheetBar)->setVisible(s.dataSheetBar);
    for (int category : {kFormatting, kXLMgmt}) {
        // showCategory only turns Never into Always, and hideCategory only the reverse; a category
        // set to WhileCustomizing is left as it is.
        if (s.worksheetItems) barManager_->showCategory(category);
        else barManager_->hideCategory(category);
    }
}

void TfrmMain::reportError(const QString& message) {
    dialogs_->message(this, applicationTitle(), message, MessageIcon::Critical, MessageButtons::Ok);
}

void TfrmMain::miExitClick() { close(); }

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Exit and the frame's close box: a modified worksheet is offered for
    // saving first (Yes, No or Cancel), as closing the preview does; Cancel,
    // or a save that fails, keeps the program running.
    if (state_.preview) {
        bool close = false;
        // FormClose returns false on Cancel or on a save that fails; the close is then ignored and
        // focus returns to the grid.
        runCommand([&] { close = state_.preview->FormClose(); });
        if (!close) {
            event->ignore();
            finishCommand();
            return;
        }
    }
    // Set before accepting, so sub-window activations and refocusing during teardown do nothing.
    closing_ = true;
    event->accept();
}

// Help contents: the user manual in a window of its own, with its contents
// and a search; no browser is needed. A second F1 brings the open one forward.
void TfrmMain::miHelpContClick() {
    runCommand([this] {
        // The help window is made on the first call with this window as parent and reused on every
        // later one.
        if (!help_) help_ = new TfrmHelp(manualPath(), this);
        help_->show();
        help_->raise();
        help_->activateWindow();
    });
    // Emits the signal directly instead of calling finishCommand, because focusActiveCell's
    // activateWindow would bring the main window back over the help window.
    emit commandFinished();
}

TfrmHelp* TfrmMain::helpWindow() const { return help_; }

void TfrmMain::miAboutClick() {
    dialogs_->message(this, QStringLiteral("About"),
                      mainCaption() + QStringLiteral("\n\r\n\r") +
                          QStringLiteral("Checks, tidies and analyses Excel .xls workbooks."),
                      MessageIcon::Information, MessageButtons::Ok);
    finishCommand();
}

void TfrmMain::miSiteClick() {
    runCommand([this] {
        const QUrl url(siteAddress());
        // An invalid address, or a failed open, ends in a warning that names the address.
        if (!url.isValid() || !dialogs_->openExternal(url))
            dialogs_->message(this, applicationTitle(), QStringLiteral("Could not open the web site ") + siteAddress(),
                              MessageIcon::Warning, MessageButtons::Ok);
    });
    // As with help, focus is not pulled back to the grid after handing the address off.
    emit commandFinished();
}

void TfrmMain::dxSideBarItemClick(QListWidgetItem* it) {
    if (!it) return;
    const int tag = it->data(kTagRole).toInt();
    if (tag == kTagData) dataItem();
    else if (tag == kTagInformation) runCommand([this] { analyzeWorksheet(*this); });
    finishCommand();
}

void TfrmMain::showSideBar() { sideBarDock_->show(); }

void TfrmMain::releaseDataAccess() {
    // The query is closed before the connection it reads through.
    adoQyXL_->close();
    adoConnXL_->close();
}

// False when no worksheet preview is open.
bool TfrmMain::worksheetModified() const { return state_.preview && state_.preview->book().isModified(); }

QMdiSubWindow* TfrmMain::addPreview(TfrmXLPreview* preview) {
    QMdiSubWindow* sub = mdiArea_->addSubWindow(preview);
    // Closing the sub-window deletes it together with the preview it holds.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(preview->windowTitle());
    sub->showMaximized();
    mdiArea_->setActiveSubWindow(sub);
    // An MDI area that is not on screen yet reports no activation; the new
    // window is the active child all the same.
    if (!mdiArea_->isVisible()) preview->FormActivate();
    return sub;
}

QMdiSubWindow* TfrmMain::addResults(QWidget* results) {
    // dataItem reads this flag and keeps it set even after the results window closes.
    resultsEverOpened_ = true;
    QMdiSubWindow* sub = mdiArea_->addSubWindow(results);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(results->windowTitle());
    sub->showMaximized();
    mdiArea_->setActiveSubWindow(sub);
    // Calls the activation handler itself for the same reason as addPreview does.
    if (!mdiArea_->isVisible()) onSubWindowActivated(sub);
    return sub;
}

void TfrmMain::onSubWindowActivated(QMdiSubWindow* window) {
    // A null window arrives when no child is active, for example after the last one closes; it is
    // ignored.
    if (closing_ || !window) return;
    if (auto* preview = qobject_cast<TfrmXLPreview*>(window->widget())) preview->FormActivate();
    else if (auto* results = qobject_cast<TfrmResultsView*>(window->widget())) results->FormActivate();
}

void TfrmMain::miNewClick() {
    runCommand([this] { newWorkbook(*this); });
    finishCommand();
}

void TfrmMain::miOpenClick() {
    runCommand([this] { openWorkbook(*this); });
    finishCommand();
}

void TfrmMain::miSaveClick() {
    runCommand([this] { saveWorkbook(*this); });
    finishCommand();
}

void TfrmMain::miSaveAsClick() {
    runCommand([this] { saveWorkbookAs(*this); });
    emit commandFinished();
}

void TfrmMain::miCheckClick() {
    runCommand([this] { checkWorkbook(*this); });
    finishCommand();
}

void TfrmMain::openAtStart(const QString& path) {
    runCommand([this, &path] { openWorkbook(*this, path); });
    finishCommand();
}

void TfrmMain::focusActiveCell() {
    if (closing_ || !state_.preview) return;
    // Only while the preview is the window the user works in.
    auto* sub = qobject_cast<QMdiSubWindow*>(state_.preview->parentWidget());
    // Returns when another child, such as the results window, is active; with no active child at
    // all, the grid still takes focus.
    if (!sub || (mdiArea_->activeSubWindow() && mdiArea_->activeSubWindow() != sub)) return;
    activateWindow();
    widgets::TcxSheetGrid* grid = state_.preview->cxssbImportXL()->grid();
    grid->setFocus(Qt::OtherFocusReason);
    // Scrolls the grid so the active cell is on screen after the command.
    grid->ensureVisible(grid->activeColumn(), grid->activeRow());
}

void TfrmMain::finishCommand() {
    focusActiveCell();
    emit commandFinished();
}

// The Data item: with a results window open, the worksheet preview comes to
// the front; before any analysis it is New. Once the results window has been
// closed again, an existing preview is brought forward and New runs only when
// there is none.
void TfrmMain::dataItem() {
    const bool resultsOpen = !state_.results.isNull();
    // With a preview open, the preview is brought forward whether the results window is open now
    // or was only opened before. With no preview, or a preview but no results window ever opened,
    // New runs. The caller, dxSideBarItemClick, runs finishCommand afterwards.
    if ((resultsOpen || resultsEverOpened_) && state_.preview) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(state_.preview->parentWidget())) {
            sub->showMaximized();
            mdiArea_->setActiveSubWindow(sub);
        }
        return;
    }
    runCommand([this] { newWorkbook(*this); });
}

}  // namespace gridmont::app
