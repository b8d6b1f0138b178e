#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace rqv5::ship {

// Which file a descriptor or a path is, whatever its name: rotation renames
// files and makes new ones under the old name.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// How far a log has been shipped: the file, the byte after the last line whose
// record is in the database, and the SHA-256 of the file's first line (hex;
// empty before the first whole line), which tells a file truncated and written
// again from the one the offset was counted in.
struct Cursor {
    FileIdentity file;
    qint64 offset = 0;
    QByteArray head;
    qint64 lines = 0; // the file's lines before `offset`
};

// Where the cursor of the log at `logPath` is kept: in
// $XDG_STATE_HOME/rqv5flash/ship (~/.local/state/... by default), one file per
// log, named by the SHA-1 of the log's absolute path.
QString cursorPath(const QString& logPath);

std::optional<Cursor> loadCursor(const QString& logPath);
// Written whole or not at all (a new file renamed over the old one, flushed to
// the disk first), so a kill or a power cut leaves the old cursor or the new.
bool saveCursor(const QString& logPath, const Cursor& cursor, QString& error);

// The identity of an open descriptor, and of a path (nothing when it is not there).
FileIdentity identityOf(int fd);
std::optional<FileIdentity> identityOf(const QString& path);
// The SHA-256 (hex) of the file's first whole line, newline included; empty
// when it has none yet.
QByteArray headOf(int fd);
// How many lines end before byte `offset` of the file.
qint64 linesBefore(int fd, qint64 offset);

} // namespace rqv5::ship
