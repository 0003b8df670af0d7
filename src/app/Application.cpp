#include "app/Application.h"

#include "app/AppSettings.h"
#include "app/TfrmMain.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace gridmont::app {

namespace {

// While the application object is made, Qt looks for a display. Without one
// it complains about its platform plugins and aborts; instead one line says
// what works without a display, and the program ends with status 1.
bool gStarting = false;
QtMessageHandler gQtMessages = nullptr;

void startupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (gStarting && type == QtFatalMsg) {
        std::fputs("gridmont: no display: use the command line (gridmont --help)\n", stderr);
        std::_Exit(1);
    }
    const bool platform = context.category && QByteArray(context.category).startsWith("qt.qpa");
    if (gStarting && platform) return;  // the display's absence, said better above
    if (gQtMessages) gQtMessages(type, context, message);
}

}  // namespace

int runApplication(int argc, char** argv) {
    gStarting = true;
    gQtMessages = qInstallMessageHandler(startupMessages);
    QApplication application(argc, argv);
    gStarting = false;
    QApplication::setApplicationName(applicationTitle());
    QApplication::setApplicationVersion(QStringLiteral("2.0"));
    // The installed desktop entry (gridmont.desktop) and icon; the icon
    // built into gridmont-window when no icon theme provides one.
    QGuiApplication::setDesktopFileName(QStringLiteral("gridmont"));
    QIcon builtIn;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/icons/png/gridmont-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("gridmont"), builtIn));

    auto* window = new TfrmMain;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showMaximized();

    const QStringList args = QApplication::arguments();
    if (args.size() > 1) {
        const QString& path = args.at(1);
        // Open once the event loop runs, so its questions have a window to sit on.
        QTimer::singleShot(0, window, [window, path] { window->openAtStart(path); });
    }
    return QApplication::exec();
}

}  // namespace gridmont::app
