/*
 * Keeps, for each log, how far it has been shipped, as a small JSON file in the state directory,
 * and tells files apart by device and inode and by a hash of their first line. loadCursor reads
 * back the keys saveCursor writes. Device and inode go as decimal strings and offset and lines as
 * JSON numbers. headOf and linesBefore read with pread at explicit offsets, so a descriptor's own
 * file position is left where it was.
 */
#include "log_cursor.h"

#include "record/attempt_log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <sys/stat.h>
#include <unistd.h>

namespace rqv5::ship {

QString cursorPath(const QString& logPath) {
    // Next to where the station keeps its own log by default: the state directory.
    const QString state = QFileInfo(defaultAttemptLogPath()).absolutePath();
    // The path is made absolute first, so two spellings of one log share a cursor; SHA-1 in hex
    // gives a 40-character name before ".cursor".
    const QByteArray key =
        QCryptographicHash::hash(QFileInfo(logPath).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex();
    return state + QStringLiteral("/ship/") + QString::fromLatin1(key) + QStringLiteral(".cursor");
}

std::optional<Cursor> loadCursor(const QString& logPath) {
    QFile file(cursorPath(logPath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    // A file that is not a JSON object, or has no "offset", reads as no cursor at all.
    if (!o.contains(QLatin1String("offset")))
        return std::nullopt;
    Cursor c;
    // Kept as strings because a JSON number is a double and loses bits above 2^53; a bad string
    // reads as 0.
    c.file.device = o.value(QLatin1String("device")).toString().toULongLong();
    c.file.inode = o.value(QLatin1String("inode")).toString().toULongLong();
    c.offset = static_cast<qint64>(o.value(QLatin1String("offset")).toDouble());
    c.head = o.value(QLatin1String("head")).toString().toLatin1();
    // -1: a cursor kept before lines were counted; counted from the file.
    c.lines = o.contains(QLatin1String("lines"))
                  ? static_cast<qint64>(o.value(QLatin1String("lines")).toDouble())
                  : -1;
    return c;
}

bool saveCursor(const QString& logPath, const Cursor& cursor, QString& error) {
    const QString path = cursorPath(logPath);
    // The directory must exist before QSaveFile can write its temporary file there.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const QJsonObject o{{QStringLiteral("log"), QFileInfo(logPath).absoluteFilePath()},
                        {QStringLiteral("device"), QString::number(cursor.file.device)},
                        {QStringLiteral("inode"), QString::number(cursor.file.inode)},
                        {QStringLiteral("offset"), static_cast<double>(cursor.offset)},
                        {QStringLiteral("head"), QString::fromLatin1(cursor.head)},
                        {QStringLiteral("lines"), static_cast<double>(cursor.lines)}};
    // Whichever step fails (open, write or commit), the old cursor file is left as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(o).toJson(QJsonDocument::Compact)) < 0 ||
        !file.commit()) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

FileIdentity identityOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return {};
    return {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

std::optional<FileIdentity> identityOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

QByteArray headOf(int fd) {
    QByteArray line;
    char block[4096];
    // For example, a 5000-byte first line ends in the second 4096-byte block, and all 5000 bytes,
    // newline included, are hashed.
    for (qint64 at = 0;; at += static_cast<qint64>(sizeof block)) {
        const ssize_t got = ::pread(fd, block, sizeof block, at);
        if (got <= 0)
            return {};
        const QByteArrayView view(block, got);
        const qsizetype newline = view.indexOf('\n');
        if (newline >= 0) {
            line += view.first(newline + 1);
            return QCryptographicHash::hash(line, QCryptographicHash::Sha256).toHex();
        }
        line += view;
        // A first line growing past 16 MiB with no newline gives no head, so memory stays bounded.
        if (line.size() > (1 << 24))
            return {};
    }
}

} // namespace rqv5::ship

namespace rqv5::ship {

qint64 linesBefore(int fd, qint64 offset) {
    qint64 lines = 0;
    char block[65536];
    // Only bytes before `offset` are read, so a newline at exactly `offset` is not counted; a
    // short file stops the count early.
    for (qint64 at = 0; at < offset;) {
        const ssize_t got =
            ::pread(fd, block, static_cast<size_t>(std::min<qint64>(sizeof block, offset - at)), at);
        if (got <= 0)
            break;
        lines += QByteArrayView(block, got).count('\n');
        at += got;
    }
    return lines;
}

} // namespace rqv5::ship
