#include "app/Application.h"

#include "app/AppSettings.h"
#include "app/TfrmMain.h"

#include <QApplication>
#include <QTimer>

namespace gridmont::app {

int runApplication(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(applicationTitle());
    QApplication::setApplicationVersion(QStringLiteral("2.0"));

    auto* window = new TfrmMain;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showMaximized();

    const QStringList args = QApplication::arguments();
    if (args.size() > 1) {
        const QString path = args.at(1);
        // Open once the event loop runs, so its questions have a window to sit on.
        QTimer::singleShot(0, window, [window, path] { window->openAtStart(path); });
    }
    return QApplication::exec();
}

}  // namespace gridmont::app
