/*
 * Appends update attempt records to a JSON Lines log and reads back the attempts begun but never
 * ended. open makes the missing directories, opens the file for appending and syncs the directory
 * when it made the file. write needs a successful open; it sends each record in one write and
 * syncs it to the disk. close and the destructor release the descriptor, and open closes any
 * earlier one first. readUnfinishedAttempts pairs start and end records by attempt id and recovers
 * records glued to torn lines.
 */
#include "attempt_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rqv5 {

namespace {

// Gives "what path: reason", with the reason taken from the errno value passed in.
QString systemError(const QString& what, const QString& path, int error) {
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error)));
}

// Creates the missing directories of `dir`, each readable by its owner only as
// the state directory should be.
LogStatus makeDirectories(const QString& dir) {
    // An empty path or an existing directory needs nothing. Recursion stops where a path is its
    // own parent, as "." and "/" are.
    if (dir.isEmpty() || QFileInfo(dir).isDir())
        return {};
    const QString parent = QFileInfo(dir).path();
    if (parent != dir) {
        if (LogStatus status = makeDirectories(parent); !status.ok())
            return status;
    }
    // The directory appearing between the check and mkdir is not an error.
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
        return {systemError(QStringLiteral("cannot create the directory"), dir, errno)};
    return {};
}

// A new file's name is on the disk only once its directory is synced.
void syncDirectory(const QString& dir) {
    // When the directory cannot be opened, the sync is skipped without an error.
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A line torn by a crash may have the next record, of another station, glued
// to it: that record starts where its schema does.
std::optional<QJsonObject> recordIn(const QByteArray& line, bool& torn) {
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(line, &error);
    torn = error.error != QJsonParseError::NoError || !document.isObject();
    if (torn) {
        // The search starts at 1 so the torn record's own opening is not found again. For
        // "{"schema":1,"ev{"schema":1,…}", the second record is parsed, but torn stays true.
        const qsizetype glued = line.indexOf("{\"schema\":", 1);
        if (glued < 0)
            return std::nullopt;
        document = QJsonDocument::fromJson(line.sliced(glued), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
    }
    return document.object();
}

} // namespace

QString defaultAttemptLogPath() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, as the XDG rules require.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/rqv5flash/updates.jsonl");
}

AttemptLog::~AttemptLog() {
    close();
}

LogStatus AttemptLog::open(const QString& path) {
    // If this open fails, the log is left closed.
    close();
    const QString dir = QFileInfo(path).path();
    if (LogStatus status = makeDirectories(dir); !status.ok())
        return status;
    // Existence is checked before opening, so the directory is synced only when this call creates
    // the file.
    const bool existed = QFileInfo::exists(path);
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0)
        return {systemError(QStringLiteral("cannot open the log"), path, errno)};
    if (!existed)
        syncDirectory(dir);
    fd_ = fd;
    path_ = path;
    return {};
}

void AttemptLog::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

LogStatus AttemptLog::write(const QJsonObject& record) {
    if (fd_ < 0)
        return {QStringLiteral("the log is not open")};
    // recordLine ends in a newline, so one write is one whole line.
    const QByteArray line = recordLine(record);
    ssize_t written = 0;
    // A write interrupted by a signal is retried.
    do {
        written = ::write(fd_, line.constData(), static_cast<size_t>(line.size()));
    } while (written < 0 && errno == EINTR);
    if (written < 0)
        return {systemError(QStringLiteral("cannot write to the log"), path_, errno)};
    // A short write is reported with its counts, for example "only 40 of the record's 120 bytes".
    if (written != line.size())
        return {QStringLiteral("cannot write to the log %1: only %2 of the record's %3 bytes were written")
                    .arg(path_)
                    .arg(written)
                    .arg(line.size())};
    // A log that is no file (a terminal, a pipe) has nothing to sync: EINVAL.
    if (::fdatasync(fd_) != 0 && errno != EINVAL)
        return {systemError(QStringLiteral("cannot write the log to the disk"), path_, errno)};
    return {};
}

LogReading readUnfinishedAttempts(const QString& path, const QString& station) {
    LogReading reading;
    QFile file(path);
    // A missing log is not an error: the reading comes back empty.
    if (!file.exists())
        return reading;
    if (!file.open(QIODevice::ReadOnly)) {
        reading.error = QStringLiteral("cannot read the log %1: %2").arg(path, file.errorString());
        return reading;
    }
    QList<UnfinishedAttempt> started;
    QSet<QString> ended;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        bool torn = false;
        const std::optional<QJsonObject> record = recordIn(line, torn);
        // A line is tried as an end record only when it is not a start record.
        const auto start = record ? startFromRecord(*record) : std::nullopt;
        const auto end = record && !start ? endFromRecord(*record) : std::nullopt;
        // A torn line whose glued record was recovered counts both as skipped and as a record.
        reading.skippedLines += torn || (!start && !end);
        reading.records += start || end;
        // Only starts are filtered by station. Ends are gathered from every station, which is
        // enough because attempt ids are unique across the log.
        if (start && (station.isEmpty() || start->station == station))
            started.append({start->attempt, start->station, start->slot, start->device, start->time});
        if (end)
            ended.insert(end->start.attempt);
    }
    // Every line is read before matching, so an end appearing before its start still closes it.
    // The unfinished attempts keep the order they began in.
    for (const UnfinishedAttempt& attempt : started) {
        if (!ended.contains(attempt.attempt))
            reading.unfinished.append(attempt);
    }
    return reading;
}

} // namespace rqv5
