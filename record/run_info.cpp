#include "run_info.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

namespace rqv5 {

namespace {

QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

QString bootId() {
    return QString::fromLatin1(fileText(QStringLiteral("/proc/sys/kernel/random/boot_id")));
}

// Field 22 of /proc/<pid>/stat, the process's start after boot; 0 when there
// is no such process. The command name (field 2) may hold spaces and
// parentheses, so the fields are counted after its last ')'.
std::uint64_t processStart(qint64 pid) {
    const QByteArray stat = fileText(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // After the name come state (field 3) ... starttime (field 22).
    constexpr int StartField = 22 - 3;
    return fields.size() > StartField ? fields.at(StartField).toULongLong() : 0;
}

QMutex runMutex;
QString runId;
QString runOperator;

} // namespace

void setCurrentRun(const QString& run, const QString& operatorName) {
    QMutexLocker lock(&runMutex);
    runId = run;
    runOperator = operatorName;
}

QString currentRunId() {
    QMutexLocker lock(&runMutex);
    return runId;
}

QString currentOperator() {
    QMutexLocker lock(&runMutex);
    return runOperator;
}

RunProcess currentProcess() {
    const qint64 pid = ::getpid();
    return {QSysInfo::machineHostName(), pid, bootId(), processStart(pid)};
}

RunProcess runProcessFrom(const QJsonObject& record) {
    const QJsonObject p = record.value(QStringLiteral("process")).toObject();
    return {record.value(QStringLiteral("station")).toString(), p.value(QStringLiteral("pid")).toInteger(),
            p.value(QStringLiteral("boot_id")).toString(),
            p.value(QStringLiteral("started")).toString().toULongLong()};
}

bool runAlive(const RunProcess& run) {
    const RunProcess self = currentProcess();
    if (run.host != self.host)
        return true; // another host's run: this one cannot tell
    if (run.bootId.isEmpty() || run.bootId != self.bootId)
        return false;
    if (run.pid <= 0)
        return false;
    const std::uint64_t started = processStart(run.pid);
    return started != 0 && started == run.started;
}

QString loginName() {
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_name)
        return QString::fromLocal8Bit(user->pw_name);
    return qEnvironmentVariable("LOGNAME", qEnvironmentVariable("USER"));
}

} // namespace rqv5
