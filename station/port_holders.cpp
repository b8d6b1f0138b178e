#include "port_holders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <unistd.h>

namespace rqv5 {

namespace {

// A pseudo-terminal's number, for a target /dev/pts/N; -1 for any other device.
int ptyNumber(const QString& target) {
    static const QString prefix = QStringLiteral("/dev/pts/");
    bool ok = false;
    const int number = target.startsWith(prefix) ? target.mid(prefix.size()).toInt(&ok) : -1;
    return ok ? number : -1;
}

// Whether the descriptor `fd` of the process in `pidDir` is the master side of
// pseudo-terminal `number`: its fdinfo names the terminal's index.
bool holdsMasterOf(const QString& pidDir, const QString& fd, int number) {
    QFile info(pidDir + QStringLiteral("/fdinfo/") + fd);
    if (!info.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : info.readAll().split('\n'))
        if (line.startsWith("tty-index:"))
            return line.mid(10).trimmed().toInt() == number;
    return false;
}

// ModemManager's first process, from its service's control group (readable
// to every user, whatever the sandbox hides of /proc) or its name in /proc.
std::optional<PortHolder> modemManager(const QString& procDir, const QString& cgroupDir) {
    QFile procs(cgroupDir + QStringLiteral("/system.slice/ModemManager.service/cgroup.procs"));
    if (procs.open(QIODevice::ReadOnly))
        if (const qint64 pid = procs.readLine().trimmed().toLongLong(); pid > 0)
            return PortHolder{pid, QStringLiteral("ModemManager"), true};
    const QStringList pids = QDir(procDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        QFile comm(procDir + QLatin1Char('/') + pid + QStringLiteral("/comm"));
        if (pid.toLongLong() > 0 && comm.open(QIODevice::ReadOnly) &&
            comm.readAll().trimmed() == QByteArrayLiteral("ModemManager"))
            return PortHolder{pid.toLongLong(), QStringLiteral("ModemManager"), true};
    }
    return std::nullopt;
}

} // namespace

QList<PortHolder> portHolders(const QString& device, const QString& procDir, const QString& cgroupDir) {
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return {};
    // On a pseudo-terminal the process at the master side is the far end of
    // the line (a simulated radio), not a program competing for the port.
    const int pty = ptyNumber(target);
    const QString self = QString::number(::getpid());
    QList<PortHolder> holders;
    const QStringList pids = QDir(procDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number || pid == self)
            continue;
        const QString pidDir = procDir + QLatin1Char('/') + pid;
        const QString fdDir = pidDir + QStringLiteral("/fd");
        bool opened = false;
        bool farEnd = false;
        // Unreadable for another user's process unless root: not seen.
        for (const QString& fd :
             QDir(fdDir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QString link = QFile::symLinkTarget(fdDir + QLatin1Char('/') + fd);
            opened = opened || link == target;
            farEnd = farEnd ||
                     (pty >= 0 && link.endsWith(QLatin1String("ptmx")) && holdsMasterOf(pidDir, fd, pty));
        }
        if (!opened || farEnd)
            continue;
        QFile comm(pidDir + QStringLiteral("/comm"));
        const QString name =
            comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
        holders.append({id, name.isEmpty() ? QStringLiteral("a program") : name});
    }
    if (holders.isEmpty())
        if (const auto likely = modemManager(procDir, cgroupDir))
            holders.append(*likely);
    return holders;
}

} // namespace rqv5
