#include "bus_names.h"

namespace rqv5::bus {

namespace {
const QString CablePrefix = StationPath + QStringLiteral("/cable");
}

QString cablePath(int index) {
    return CablePrefix + QString::number(index);
}

int cableIndexOf(const QString& path) {
    if (!path.startsWith(CablePrefix))
        return -1;
    const QStringView digits = QStringView(path).mid(CablePrefix.size());
    if (digits.isEmpty() || digits.size() > 6 || (digits.size() > 1 && digits.front() == u'0'))
        return -1;
    for (const QChar c : digits)
        if (!c.isDigit() || c.unicode() > '9')
            return -1;
    return digits.toInt();
}

} // namespace rqv5::bus
