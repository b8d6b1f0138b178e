#pragma once

#include "log_cursor.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

namespace rqv5::ship {

// A line read from a log: where it begins and its bytes, without the newline.
struct LogLine {
    qint64 offset = 0;
    QByteArray text;
};

// Lines of one file, read on from where they were shipped to.
struct LogBatch {
    QString log;          // the log's absolute path, whatever file of it they come from
    QString file;         // the path they were read from
    QList<LogLine> lines; // in the file's order
    Cursor after;         // where the file is shipped to once these lines are in
    bool rotated = false; // read from the file rotated away, still read to its end
};

// How far the database holds a file of a log, as the shipper marked it in the
// transaction of the file's lines.
struct ShipMark {
    qint64 offset = 0; // the byte after the file's last line in the database
    qint64 lines = 0;  // the file's lines up to there
};

// The marks of one log's files, by the SHA-256 (hex) of each file's first line.
struct LogMarks {
    QHash<QByteArray, ShipMark> files;
    QByteArray newest; // the file marked last
};

// What the database's marks made of a log's reading.
struct Reconciliation {
    // The database held no mark of the log (a new database, one restored from
    // before, or records shipped only by a program that kept no marks): every
    // file beside the log is read again from its start.
    bool unmarked = false;
    // Lines this bench had shipped that the database no longer holds, read again.
    qint64 lacked = 0;
    // Lines read again in all (those lacked, and with `unmarked` every line held).
    qint64 again = 0;
    // The file the database's newest mark is in, when it is beside the log no
    // longer (compressed or removed): the lines after its mark cannot be read again.
    std::optional<ShipMark> lostAfter;
};

// One log followed through rotation. The file at the path is read from the
// cursor on. When logrotate moves it away and makes a new one (create), the
// moved file is read to its end first, then the new file from its start. When
// logrotate copies it and truncates it (copytruncate), the lines not yet read
// are read from the copy (the file beside it whose first line is the same),
// then the truncated file from its start. The same holds when the rotation
// happened while nothing ran: the cursor names the file it was counted in.
class LogSource {
public:
    // Without `keepCursor`, the log is read from its first line and how far it
    // was shipped is neither read nor kept.
    explicit LogSource(QString path, bool keepCursor = true);
    ~LogSource();
    LogSource(const LogSource&) = delete;
    LogSource& operator=(const LogSource&) = delete;

    const QString& path() const { return path_; }

    // Opens the log when it is not open yet and notices a rotation: done by
    // next() too; called alone, it keeps pendingBytes() true while nothing is shipped.
    void watch();

    // Up to `maxLines` whole lines not yet shipped, oldest first (empty: none
    // now). With `takeUnended`, a last line without a newline is taken too
    // (a log read once, not followed: its writer will not finish the line).
    LogBatch next(int maxLines, bool takeUnended);
    // The batch's lines are in the database: the cursor moves past them and is saved.
    bool shipped(const LogBatch& batch, QString& error);

    // Reads on from where the database's marks say each file is shipped to,
    // not from the bench's own cursor: a file the database holds less of than
    // was shipped is read again from its mark, a file beside the log that it
    // lacks (rotated since its last mark) from its start, and the current
    // file moves on to its mark when the database holds more (a cursor lost).
    // The bench's cursor is where to start only until the database answers.
    Reconciliation reconcile(const LogMarks& marks);
    // Bytes not yet shipped, and the time of the first line not yet shipped (the
    // `time` of its record; null when there is none or it has no time).
    qint64 pendingBytes() const;

    // Why the log could not be opened the last time it was tried (empty: it was, or not yet tried).
    const QString& openError() const { return openError_; }

    // What was noticed since the last call (a rotation followed, a rotated file
    // not found): to tell the user once each.
    QStringList takeNotes();

private:
    struct Open {
        int fd = -1;
        QString name;
        Cursor at;
    };
    // A file beside the log (a rotated one), not open.
    struct Sibling {
        QString name;
        QByteArray head;
        FileIdentity file;
        qint64 size = 0;
        qint64 modified = 0; // ms since the epoch
    };
    QList<Sibling> siblings() const;
    Open* behindWith(const FileIdentity& file);
    void start();
    void checkRotation();
    void closeFile(Open& file);
    bool openAt(Open& file, const QString& name, qint64 offset);
    std::optional<QString> siblingWith(const Cursor& cursor) const;
    LogBatch readFrom(Open& file, int maxLines, bool takeUnended);

    QString path_;
    bool keepCursor_ = true;
    bool started_ = false;
    Open current_;
    // The rotated files still to be read to their ends, oldest first. Only the
    // last may still be written to by a writer that has not yet moved on.
    std::deque<Open> behind_;
    QStringList notes_;
    QString openError_;
};

} // namespace rqv5::ship
