#include "desktop_identity.h"

#include <QGuiApplication>
#include <QIcon>

namespace rqv5 {

QString applicationId() {
    return QStringLiteral(RQV5_APP_ID);
}

void applyDesktopIdentity() {
    QGuiApplication::setDesktopFileName(applicationId());

    // Every icon theme falls back to hicolor, where the package puts the icon;
    // without a desktop environment Qt may know no theme at all and look nowhere.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("hicolor"));
    // Drawn as SVG; Qt's svg icon engine renders it sharp at every size.
    const QIcon builtIn(QStringLiteral(":/rqv5flash/") + applicationId() + QStringLiteral(".svg"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(applicationId(), builtIn));
}

} // namespace rqv5
