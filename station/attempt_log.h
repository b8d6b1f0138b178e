#pragma once

#include "attempt_record.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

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

// The log of update attempts, JSON Lines: a start record when an update begins
// and an end record when it ends, one line each. Every record goes to the file
// in a single write(2) to a descriptor opened with O_APPEND, so records of
// several stations sharing one file never mix, and is on the disk (fdatasync)
// before write() returns: a crash or a power cut loses nothing already logged.
// A record that could not be written completely is an error; the station then
// stops starting radios.
class AttemptLog {
public:
    AttemptLog() = default;
    ~AttemptLog();
    AttemptLog(const AttemptLog&) = delete;
    AttemptLog& operator=(const AttemptLog&) = delete;

    // Opens `path` for appending, creating it and its missing directories.
    LogStatus open(const QString& path = defaultAttemptLogPath());
    bool isOpen() const { return fd_ >= 0; }
    const QString& path() const { return path_; }
    void close();

    LogStatus writeStart(const AttemptStart& start) { return write(startRecord(start)); }
    LogStatus writeEnd(const AttemptEnd& end) { return write(endRecord(end)); }
    // Any record, as one line.
    LogStatus write(const QJsonObject& record);

private:
    int fd_ = -1;
    QString path_;
};

// An attempt the log shows begun and never ended: the program was killed or the
// power failed while it updated the radio, which may have been left without
// working firmware.
struct UnfinishedAttempt {
    QString attempt;
    QString station;
    QString slot;
    QString device;
    QDateTime time; // when it began

    friend bool operator==(const UnfinishedAttempt&, const UnfinishedAttempt&) = default;
};

struct LogReading {
    QList<UnfinishedAttempt> unfinished; // in the order they began
    int records = 0;                     // start and end records read
    // Lines that hold no record: not JSON (a line torn by a crash or a full
    // disk), or JSON that is not a record of ours.
    int skippedLines = 0;
    QString error; // the log is there but could not be read
};

// Reads the log at `path` (none there: nothing unfinished) for the attempts
// with a start record and no end record, of every station or, when `station`
// is given, of that one only.
LogReading readUnfinishedAttempts(const QString& path, const QString& station = {});

} // namespace rqv5
