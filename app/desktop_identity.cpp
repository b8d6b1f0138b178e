#include "desktop_identity.h"

#include <QGuiApplication>

namespace rqv5 {

QString applicationId() {
    return QStringLiteral(RQV5_APP_ID);
}

QIcon applicationIcon() {
    // Drawn as SVG; Qt's svg icon engine renders it sharp at every size.
    const QIcon builtIn(QStringLiteral(":/rqv5flash/") + applicationId() + QStringLiteral(".svg"));
    return QIcon::fromTheme(applicationId(), builtIn);
}

void applyDesktopIdentity() {
    QGuiApplication::setDesktopFileName(applicationId());
    QGuiApplication::setWindowIcon(applicationIcon());
}

} // namespace rqv5
