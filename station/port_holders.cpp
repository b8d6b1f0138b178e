#include "port_holders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace rqv5 {

QList<PortHolder> portHolders(const QString& device, const QString& procDir) {
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return {};
    const QString self = QString::number(::getpid());
    QList<PortHolder> holders;
    const QStringList pids = QDir(procDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number || pid == self)
            continue;
        const QString fdDir = procDir + QLatin1Char('/') + pid + QStringLiteral("/fd");
        // Unreadable for another user's process unless root: not seen.
        for (const QString& fd : QDir(fdDir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (QFile::symLinkTarget(fdDir + QLatin1Char('/') + fd) != target)
                continue;
            QFile comm(procDir + QLatin1Char('/') + pid + QStringLiteral("/comm"));
            const QString name =
                comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
            holders.append({id, name.isEmpty() ? QStringLiteral("a program") : name});
            break;
        }
    }
    return holders;
}

QString heldText(const QList<PortHolder>& holders) {
    if (holders.isEmpty())
        return QStringLiteral("another program holds the port: close that program");
    const PortHolder& holder = holders.first();
    // ModemManager probes every new serial port it is not told to ignore; the
    // package's udev rule tells it to leave the bench's adapters alone.
    const QString action = holder.name == QLatin1String("ModemManager")
                               ? QStringLiteral("stop it or add the rule")
                               : QStringLiteral("close it");
    return QStringLiteral("held by %1 (pid %2): %3").arg(holder.name).arg(holder.pid).arg(action);
}

} // namespace rqv5
