#pragma once

#include "attempt_record.h"
#include "log_reader.h"
#include "run_info.h"

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <functional>
#include <sys/types.h>

namespace rqv5 {

// What a log operation came to: done, or why not, with the file and the
// system's reason.
struct [[nodiscard]] LogStatus {
    QString error; // empty when done

    bool ok() const { return error.isEmpty(); }
};

// Where the attempts are logged unless told otherwise:
// $XDG_STATE_HOME/rqv5flash/updates.jsonl, or ~/.local/state/rqv5flash/updates.jsonl
// when XDG_STATE_HOME is unset, empty or not an absolute path.
QString defaultAttemptLogPath();

// The log of update attempts, JSON Lines (docs/log-format.md). Every record
// goes to the file in a single write(2) to a descriptor opened with O_APPEND,
// and is on the disk (fdatasync) before write() returns: a crash or a power
// cut loses nothing already logged. A record that could not be written
// completely is an error; the station then stops starting radios.
//
// The log keeps its records whole: a file whose last line was cut short (a
// power cut in the middle of a write) gets a newline before the first record
// of this run, and a file moved, removed or replaced under the program (log
// rotation) is opened again by its path before the next record; one copied
// and truncated under it is written on from its new head. Each record of
// a run carries the run's id and its number in the run (seq). An end record
// that could not be written is kept and written before the next record.
// Safe to use from several threads.
class AttemptLog {
public:
    // One write(2); a test may put another in its place (a disk that fills).
    using WriteFunction = std::function<ssize_t(int fd, const char* data, size_t size)>;

    AttemptLog();
    ~AttemptLog();
    AttemptLog(const AttemptLog&) = delete;
    AttemptLog& operator=(const AttemptLog&) = delete;

    // Opens `path` for appending, creating it and its missing directories, and
    // mends a last line cut short.
    LogStatus open(const QString& path = defaultAttemptLogPath());
    bool isOpen() const { return fd_ >= 0; }
    const QString& path() const { return path_; }
    void close();

    // Where what the log has to say goes, once each time it happens: a last
    // line mended, the file opened again after it was moved. The handler is
    // called on the thread of the operation that had something to say, after
    // the log's lock is released, so it may ask the log anything. Without a
    // handler the texts are kept for takeNotices().
    void setNoticeHandler(std::function<void(const QString&)> handler);
    QStringList takeNotices();

    // The run's first record; every record after it carries its id. Its end:
    // "stopped", "interrupted", "abandoned", "log_failed" or "signal".
    LogStatus beginRun(const RunStart& run);
    LogStatus endRun(RunEnd how);
    QString runId() const;

    LogStatus writeStart(const AttemptStart& start) { return write(startRecord(start)); }
    // An end that cannot be written now is kept and written before the next
    // record; pendingEnds() tells what is still kept.
    LogStatus writeEnd(const AttemptEnd& end);
    // Any record, as one line, stamped with the run and its number.
    LogStatus write(const QJsonObject& record);
    QList<AttemptEnd> pendingEnds() const;
    // Writes the ends still kept, as the next record would; ok once none is kept.
    LogStatus writeHeld();
    // Whether the file seems to have room for records again: a file on a file
    // system with free space. False for what is no file (a pipe, a device).
    bool seemsWritable() const;

    void setWriteFunction(WriteFunction write);

private:
    LogStatus openFile(const QString& path);
    LogStatus writeLocked(QJsonObject record);
    LogStatus append(QJsonObject record);
    LogStatus reopenIfMoved();
    LogStatus continueRun();
    LogStatus writePending();
    bool mendLastLine();
    void notice(const QString& text);
    void tellNotices() const;
    class Operation;

    mutable QMutex mutex_;
    bool lastLineTorn_ = false; // a write stopped in the middle of a record
    int fd_ = -1;
    // Where the last record this log wrote ends in the file: a file shorter
    // than that was truncated under it.
    qint64 end_ = 0;
    QString path_;
    QString run_;
    qint64 seq_ = 0;
    QJsonObject runStart_;
    QString operator_;
    QList<AttemptEnd> pending_;
    WriteFunction write_;
    std::function<void(const QString&)> noticeHandler_;
    mutable QStringList notices_; // said under the lock, told after it
};

} // namespace rqv5
