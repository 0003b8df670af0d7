#include "app/AppSettings.h"

#include "common/Installation.h"

#include <QCoreApplication>
#include <QDir>

// The manual built into the program (manual.qrc) sits in a static library:
// its resource has to be registered by hand.
static void registerManual() { Q_INIT_RESOURCE(manual); }

namespace gridmont::app {

QString applicationTitle() { return QStringLiteral("Gridmont"); }

QString mainCaption() { return QStringLiteral("Gridmont v. 2.0"); }

QString siteAddress() {
    QString fromEnvironment = qEnvironmentVariable(kSiteAddressVariable).trimmed();
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return QString::fromLatin1(kDefaultSiteAddress);
}

QString manualPath() {
    const std::string found = findManual(QCoreApplication::applicationDirPath().toStdString());
    if (!found.empty()) return QDir::cleanPath(QString::fromStdString(found));
    static const bool registered = (registerManual(), true);
    (void)registered;
    return QStringLiteral(":/manual/index.html");
}

}  // namespace gridmont::app
