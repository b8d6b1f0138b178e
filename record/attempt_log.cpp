#include "attempt_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace rqv5 {

namespace {

QString systemError(const QString& what, const QString& path, int error) {
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error)));
}

// Creates the missing directories of `dir`, each readable by its owner only as
// the state directory should be.
LogStatus makeDirectories(const QString& dir) {
    if (dir.isEmpty() || QFileInfo(dir).isDir())
        return {};
    const QString parent = QFileInfo(dir).path();
    if (parent != dir) {
        if (LogStatus status = makeDirectories(parent); !status.ok())
            return status;
    }
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
        return {systemError(QStringLiteral("cannot create the directory"), dir, errno)};
    return {};
}

// A new file's name is on the disk only once its directory is synced.
void syncDirectory(const QString& dir) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool isAttemptEvent(const QJsonObject& record) {
    const QString event = record.value(QStringLiteral("event")).toString();
    return event == QLatin1String("start") || event == QLatin1String("end") ||
           event == QLatin1String("refused") || event == QLatin1String("too_soon");
}

} // namespace

QString defaultAttemptLogPath() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/rqv5flash/updates.jsonl");
}

AttemptLog::AttemptLog()
    : write_([](int fd, const char* data, size_t size) { return ::write(fd, data, size); }) {}

AttemptLog::~AttemptLog() {
    close();
}

// Holds the log's lock for one operation; what the log has to say is told
// once the lock is released, so that a handler may ask the log anything.
class AttemptLog::Operation {
public:
    explicit Operation(const AttemptLog& log) : log_(log), lock_(&log.mutex_) {}
    ~Operation() {
        lock_.unlock();
        log_.tellNotices();
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    const AttemptLog& log_;
    QMutexLocker<QMutex> lock_;
};

LogStatus AttemptLog::open(const QString& path) {
    const Operation operation(*this);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    return openFile(path);
}

LogStatus AttemptLog::openFile(const QString& path) {
    const QString dir = QFileInfo(path).path();
    if (LogStatus status = makeDirectories(dir); !status.ok())
        return status;
    const bool existed = QFileInfo::exists(path);
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0)
        return {systemError(QStringLiteral("cannot open the log"), path, errno)};
    if (!existed) {
        // Anyone at the bench reads the log (`rqv5flash log`), whatever the
        // writer's umask: the service's keeps its other files to itself.
        struct stat made {};
        if (::fstat(fd, &made) == 0 && S_ISREG(made.st_mode))
            ::fchmod(fd, 0644);
        syncDirectory(dir);
    }
    fd_ = fd;
    path_ = path;
    lastLineTorn_ = !mendLastLine();
    struct stat st {};
    end_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    return {};
}

// A last line without its newline (a power cut in the middle of a write, a
// tail of NUL bytes the file system left, or a record of ours the disk took
// only half of) is kept as it is; the next record starts on a line of its
// own. False when that newline could not be written.
bool AttemptLog::mendLastLine() {
    struct stat st {};
    char last = '\n';
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return true;
    const int reader = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
    if (reader < 0)
        return true;
    const bool read = ::pread(reader, &last, 1, st.st_size - 1) == 1;
    ::close(reader);
    if (!read || last == '\n')
        return true;
    const char newline = '\n';
    if (write_(fd_, &newline, 1) != 1)
        return false;
    ::fdatasync(fd_);
    notice(QStringLiteral("the log's last line was cut short; it is kept, and the next record starts on a "
                          "line of its own (%1)")
               .arg(path_));
    return true;
}

void AttemptLog::close() {
    QMutexLocker lock(&mutex_);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void AttemptLog::setNoticeHandler(std::function<void(const QString&)> handler) {
    {
        QMutexLocker lock(&mutex_);
        noticeHandler_ = std::move(handler);
    }
    tellNotices();
}

void AttemptLog::tellNotices() const {
    std::function<void(const QString&)> handler;
    QStringList texts;
    {
        QMutexLocker lock(&mutex_);
        if (!noticeHandler_)
            return; // kept for takeNotices()
        handler = noticeHandler_;
        texts = std::exchange(notices_, {});
    }
    for (const QString& text : std::as_const(texts))
        handler(text);
}

QStringList AttemptLog::takeNotices() {
    QMutexLocker lock(&mutex_);
    return std::exchange(notices_, {});
}

// Under the lock: told by tellNotices() once the operation has let it go.
void AttemptLog::notice(const QString& text) {
    notices_.append(text);
}

void AttemptLog::setWriteFunction(WriteFunction write) {
    QMutexLocker lock(&mutex_);
    write_ = std::move(write);
}

LogStatus AttemptLog::beginRun(const RunStart& run) {
    const Operation operation(*this);
    run_ = newAttemptId();
    seq_ = 0;
    operator_ = run.operatorName;
    setCurrentRun(run_, operator_);
    runStart_ = runStartRecord(run, currentProcess());
    return writeLocked(runStart_);
}

LogStatus AttemptLog::endRun(RunEnd how) {
    const Operation operation(*this);
    return writeLocked(runEndRecord(how));
}

QString AttemptLog::runId() const {
    QMutexLocker lock(&mutex_);
    return run_;
}

LogStatus AttemptLog::write(const QJsonObject& record) {
    const Operation operation(*this);
    return writeLocked(record);
}

LogStatus AttemptLog::writeEnd(const AttemptEnd& end) {
    const Operation operation(*this);
    const LogStatus status = writeLocked(endRecord(end));
    if (!status.ok())
        pending_.append(end);
    return status;
}

QList<AttemptEnd> AttemptLog::pendingEnds() const {
    QMutexLocker lock(&mutex_);
    return pending_;
}

LogStatus AttemptLog::writeHeld() {
    const Operation operation(*this);
    if (pending_.isEmpty())
        return {};
    if (fd_ < 0)
        return {QStringLiteral("the log is not open")};
    if (LogStatus status = reopenIfMoved(); !status.ok())
        return status;
    return writePending();
}

bool AttemptLog::seemsWritable() const {
    QMutexLocker lock(&mutex_);
    struct stat st {};
    struct statvfs fs {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || ::fstatvfs(fd_, &fs) != 0)
        return false;
    // Room for a few records: a start or an end is under 1 KB.
    constexpr unsigned long long Room = 4 * 1024;
    return (unsigned long long)fs.f_bavail * fs.f_frsize >= Room;
}

LogStatus AttemptLog::writeLocked(QJsonObject record) {
    if (fd_ < 0)
        return {QStringLiteral("the log is not open")};
    if (LogStatus status = reopenIfMoved(); !status.ok())
        return status;
    if (LogStatus status = writePending(); !status.ok())
        return status;
    return append(std::move(record));
}

// Ends that could not be written before go first, in the order they came.
LogStatus AttemptLog::writePending() {
    while (!pending_.isEmpty()) {
        if (LogStatus status = append(endRecord(pending_.first())); !status.ok())
            return status;
        pending_.removeFirst();
    }
    return {};
}

// Log rotation moves the file away (and may put a new one in its place) or
// copies it and truncates it (copytruncate). The name is what the reader
// follows: when it no longer names the open file, the file at the name is
// opened (made when missing). A file shorter than the records this log wrote
// to it was truncated: appending goes on at its new head. Either way the
// run's first record is written there again so that the new file tells whose
// records follow.
LogStatus AttemptLog::reopenIfMoved() {
    struct stat open {};
    struct stat named {};
    if (::fstat(fd_, &open) != 0)
        return {systemError(QStringLiteral("cannot write to the log"), path_, errno)};
    const bool same = ::stat(QFile::encodeName(path_).constData(), &named) == 0 &&
                      named.st_dev == open.st_dev && named.st_ino == open.st_ino;
    if (same && S_ISREG(open.st_mode) && qint64(open.st_size) < end_) {
        end_ = qint64(open.st_size);
        notice(QStringLiteral("the log %1 was truncated (copied away by log rotation); the records go on "
                              "at its head")
                   .arg(path_));
        return continueRun();
    }
    if (same)
        return {};
    ::close(fd_);
    fd_ = -1;
    if (LogStatus status = openFile(path_); !status.ok())
        return status;
    notice(QStringLiteral("the log %1 was moved or removed; the records go on in the file now at that path")
               .arg(path_));
    return continueRun();
}

LogStatus AttemptLog::continueRun() {
    if (run_.isEmpty())
        return {};
    QJsonObject again = runStart_;
    again.insert(QStringLiteral("continued"), true);
    return append(again);
}

LogStatus AttemptLog::append(QJsonObject record) {
    if (!run_.isEmpty()) {
        if (!record.contains(QStringLiteral("run")))
            record.insert(QStringLiteral("run"), run_);
        record.insert(QStringLiteral("seq"), seq_ + 1);
    }
    if (!operator_.isEmpty() && isAttemptEvent(record) && !record.contains(QStringLiteral("operator")))
        record.insert(QStringLiteral("operator"), operator_);
    // A record the disk took only part of: the newline after it first.
    if (lastLineTorn_ && !mendLastLine())
        return {systemError(QStringLiteral("cannot write to the log"), path_, errno)};
    lastLineTorn_ = false;
    const QByteArray line = recordLine(record);
    ssize_t written = 0;
    do {
        written = write_(fd_, line.constData(), static_cast<size_t>(line.size()));
    } while (written < 0 && errno == EINTR);
    if (written < 0)
        return {systemError(QStringLiteral("cannot write to the log"), path_, errno)};
    if (written != line.size()) {
        // Part of a record is on the disk: the next one starts on a line of
        // its own, also when the disk takes this newline only later.
        const char newline = '\n';
        lastLineTorn_ = write_(fd_, &newline, 1) != 1;
        return {QStringLiteral("cannot write to the log %1: only %2 of the record's %3 bytes were written")
                    .arg(path_)
                    .arg(written)
                    .arg(line.size())};
    }
    // A log that is no file (a terminal, a pipe) has nothing to sync: EINVAL.
    if (::fdatasync(fd_) != 0 && errno != EINVAL)
        return {systemError(QStringLiteral("cannot write the log to the disk"), path_, errno)};
    ++seq_;
    if (const off_t at = ::lseek(fd_, 0, SEEK_CUR); at > 0)
        end_ = qint64(at);
    return {};
}

} // namespace rqv5
