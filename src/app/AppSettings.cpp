#include "app/AppSettings.h"

#include <QCoreApplication>
#include <QDir>

namespace gridmont::app {

QString applicationTitle() {
    return QStringLiteral("Gridmont");
}

QString mainCaption() {
    return QStringLiteral("Gridmont v. 2.0");
}

QString siteAddress() {
    const QString fromEnvironment = qEnvironmentVariable(kSiteAddressVariable).trimmed();
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return QString::fromLatin1(kDefaultSiteAddress);
}

QString manualPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("manual/index.html"));
}

}  // namespace gridmont::app
