// The analysis: the side-bar item "Information". Makes sure the workbook is
// saved (four cases), reads one of its tables through the data access and
// shows it in the one results window.
#include "app/AppSettings.h"
#include "app/TfrmMain.h"
#include "app/commands/Commands.h"
#include "app/windows/TfrmResultsView.h"
#include "app/windows/TfrmXLPreview.h"
#include "app/windows/WorkProgress.h"
#include "platform/book/Book.h"
#include "platform/grid/GridData.h"
#include "platform/tables/Database.h"
#include "platform/tables/TableError.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace gridmont::app {

namespace {

const QString kCaption = QStringLiteral("Gridmont");

// The class name of an error, without its namespace ("TableError").
QString errorTypeName(const std::exception& e) {
    int status = 0;
    const char* mangled = typeid(e).name();
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    QString text = QString::fromLatin1(status == 0 && name ? name.get() : mangled);
    const qsizetype colon = text.lastIndexOf(QStringLiteral("::"));
    return colon >= 0 ? text.mid(colon + 2) : text;
}

void inform(TfrmMain& main, const QString& text) {
    main.dialogs().message(&main, kCaption, text, MessageIcon::Information, MessageButtons::Ok);
}

bool ask(TfrmMain& main, const QString& text) {
    return main.dialogs().message(&main, kCaption, text, MessageIcon::Information, MessageButtons::YesNo) ==
           Answer::Yes;
}

// Reads table `index` of the saved workbook (the workbook's list of tables,
// as DAO's, then the table SELECT * FROM [name] reads on ADOConnXL) into the
// grid's own rows, straight from the table's cells: the rows are those the
// query returns, without the detour through the query's database. The data
// access is released afterwards; the grid keeps what it shows.
grid::GridData readTable(TfrmMain& main, const std::string& file, std::size_t index) {
    tables::Connection& connection = main.adoConnection();
    tables::Query& query = main.adoQuery();
    connection.close();
    query.close();
    connection.setConnectionString(tables::makeConnectionString(file));
    connection.open();
    const std::vector<tables::Table>& list = connection.tables();  // the worksheets in sheet order
    if (index >= list.size()) throw tables::TableError(tables::TableErrc::NoSuchTable, std::to_string(index + 1));
    query.setSql(tables::selectAllSql(list[index].name));  // refuses a name holding "]"
    grid::GridData data = grid::GridData::fromTable(connection.workbook(), list[index]);
    main.releaseDataAccess();
    return data;
}

TfrmResultsView* showResultsWindow(TfrmMain& main) {
    ShellState& state = main.state();
    if (auto* existing = qobject_cast<TfrmResultsView*>(state.results.data())) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(existing->parentWidget())) {
            sub->showMaximized();
            main.mdiArea()->setActiveSubWindow(sub);
        }
        return existing;
    }
    auto* window = new TfrmResultsView(main);
    state.results = window;
    main.addResults(window);
    return window;
}

}  // namespace

void analyzeWorksheet(TfrmMain& main) {
    ShellState& state = main.state();
    if (!state.previewOpen || !state.preview) return;
    TcxSpreadSheetBook& book = state.preview->book();
    const bool modified = main.worksheetModified();
    // A saved workbook that was not edited shows its active sheet; in the
    // other cases the first table is analysed.
    std::size_t table = 0;
    if (state.newWorkbook && !modified) {
        inform(main, QStringLiteral("No data to process"));
        return;
    }
    if (state.newWorkbook) {
        if (ask(main, QStringLiteral("Save changes?"))) {
            const QString chosen = main.dialogs().saveFileName(&main, excelFileFilter());
            if (chosen.isEmpty()) {
                inform(main, QStringLiteral("You can analyze saved files only."));
                book.clearUndo();
                return;
            }
            const QString path = withXlsExtension(chosen);
            saveBook(main, book, path);
            state.currentFileName = path;
            main.setStatusText(path);
            state.newWorkbook = false;
        }
        // No: CurrentFileName names no file, and reading it fails below.
    } else if (modified) {
        if (ask(main, QStringLiteral("File was modified. Save changes?"))) {
            const QString chosen = main.dialogs().saveFileNameFrom(&main, excelFileFilter(), state.currentFileName);
            if (!chosen.isEmpty()) {
                const QString path = withXlsExtension(chosen);
                saveBook(main, book, path);  // releases the data access first
                state.currentFileName = path;
                state.newWorkbook = false;
            }
        } else {
            book.clearUndo();
        }
    } else {
        table = static_cast<std::size_t>(std::max(0, book.activeSheetIndex()));
    }

    try {
        grid::GridData data;
        {
            // A large sheet takes a while to read: progress with Cancel,
            // which ends the command without a word.
            WorkProgress progress(&main, QStringLiteral("Information"), main.adoConnection());
            try {
                data = readTable(main, state.currentFileName.toStdString(), table);
            } catch (const tables::TableError& e) {
                if (e.code() != tables::TableErrc::Cancelled) throw;
                main.releaseDataAccess();
                return;
            }
        }
        showResultsWindow(main)->rebuild(std::move(data));
    } catch (const std::exception& e) {
        main.releaseDataAccess();
        main.dialogs().message(&main, applicationTitle(),
                               errorTypeName(e) + QStringLiteral(", ") + QString::fromUtf8(e.what()), MessageIcon::None,
                               MessageButtons::Ok);
    }
}

}  // namespace gridmont::app
