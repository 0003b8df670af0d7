// The commands of the bar "DataSheet operations": they act on the results
// window and do nothing while none is open.
#include "app/TfrmMain.h"
#include "app/commands/Commands.h"
#include "app/windows/TfrmResultsView.h"

#include <QAction>

namespace gridmont::app {

namespace {

TfrmResultsView* resultsWindow(TfrmMain& main) { return qobject_cast<TfrmResultsView*>(main.state().results.data()); }

// Runs a grid command on the results window, if there is one.
template <class F>
void onResults(TfrmMain& main, F&& command) {
    main.runCommand([&main, &command] {
        if (TfrmResultsView* results = resultsWindow(main)) command(*results);
    });
    emit main.commandFinished();
}

}  // namespace

void installGridCommands(TfrmMain& main) {
    QObject::connect(main.item(QStringLiteral("miGroupPanel")), &QAction::triggered, &main,
                     [&main](bool down) { onResults(main, [down](TfrmResultsView& r) { r.showGroupByBox(down); }); });
    QObject::connect(main.item(QStringLiteral("miExpandAll")), &QAction::triggered, &main, [&main] {
        // An error while expanding is ignored.
        onResults(main, [](TfrmResultsView& r) {
            try {
                r.expandAll();
            } catch (const std::exception&) {}
        });
    });
    QObject::connect(main.item(QStringLiteral("miCollapseAll")), &QAction::triggered, &main,
                     [&main] { onResults(main, [](TfrmResultsView& r) { r.collapseAll(); }); });
    QObject::connect(main.item(QStringLiteral("miQGLook")), &QAction::triggered, &main,
                     [&main] { onResults(main, [](TfrmResultsView& r) { r.editStyleSheet(); }); });
    QObject::connect(main.item(QStringLiteral("miExp2XL")), &QAction::triggered, &main,
                     [&main] { onResults(main, [&main](TfrmResultsView& r) { exportGridToExcel(main, r); }); });
}

}  // namespace gridmont::app
