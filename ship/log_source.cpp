#include "log_source.h"

#include "words/translate.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rqv5::ship {

namespace {

qint64 sizeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<qint64>(st.st_size) : 0;
}

} // namespace

LogSource::LogSource(QString path, bool keepCursor) : path_(std::move(path)), keepCursor_(keepCursor) {}

LogSource::~LogSource() {
    closeFile(current_);
    for (Open& file : behind_)
        closeFile(file);
}

void LogSource::closeFile(Open& file) {
    if (file.fd >= 0)
        ::close(file.fd);
    file = Open{};
}

bool LogSource::openAt(Open& file, const QString& name, qint64 offset) {
    closeFile(file);
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        openError_ = QStringLiteral("%1: %2").arg(name, QString::fromLocal8Bit(::strerror(errno)));
        return false;
    }
    openError_.clear();
    file.fd = fd;
    file.name = name;
    file.at = {identityOf(fd), offset, headOf(fd), offset > 0 ? linesBefore(fd, offset) : 0};
    return true;
}

// A file beside the log that is the one `cursor` was counted in: the same
// inode (moved away by create), or the same first line and at least as long
// (the copy copytruncate made).
std::optional<QString> LogSource::siblingWith(const Cursor& cursor) const {
    const QFileInfo log(path_);
    const QDir dir = log.absoluteDir();
    const QStringList names =
        dir.entryList({log.fileName() + QStringLiteral("?*")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names) {
        const QString candidate = dir.filePath(name);
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const bool same =
            identityOf(fd) == cursor.file ||
            (!cursor.head.isEmpty() && headOf(fd) == cursor.head && sizeOf(fd) >= cursor.offset);
        ::close(fd);
        if (same)
            return candidate;
    }
    return std::nullopt;
}

void LogSource::start() {
    if (!openAt(current_, path_, 0))
        return;
    started_ = true;
    const std::optional<Cursor> saved = keepCursor_ ? loadCursor(path_) : std::nullopt;
    if (!saved || saved->offset == 0)
        return;
    const bool same = saved->file == current_.at.file && sizeOf(current_.fd) >= saved->offset &&
                      (saved->head.isEmpty() || saved->head == current_.at.head);
    if (same) {
        current_.at.offset = saved->offset;
        current_.at.lines = saved->lines >= 0 ? saved->lines : linesBefore(current_.fd, saved->offset);
        return;
    }
    // Rotated while nothing ran: the rest of the file the cursor was counted in first.
    if (const auto sibling = siblingWith(*saved); sibling) {
        Open rotated;
        if (openAt(rotated, *sibling, saved->offset)) {
            behind_.push_back(rotated);
            notes_
                << translate("ship", "%1 was rotated: the rest of %2 is shipped first").arg(path_, *sibling);
            return;
        }
    }
    notes_ << translate("ship", "%1 was rotated and the file it was shipped from up to byte %2 is "
                                "not beside it (compressed or removed?): ship that file with "
                                "'rqv5flash ship --once FILE'; records shipped twice count once")
                  .arg(path_)
                  .arg(saved->offset);
}

void LogSource::checkRotation() {
    if (current_.fd < 0 || !behind_.empty())
        return;
    const std::optional<FileIdentity> atPath = identityOf(path_);
    if (!atPath || *atPath != current_.at.file) {
        // Moved away (create): the open file is read to its end, then the new one.
        behind_.push_back(current_);
        current_ = Open{};
        started_ = false;
        notes_ << translate("ship", "%1 was rotated (moved away); following the new file").arg(path_);
        return;
    }
    const bool shorter = sizeOf(current_.fd) < current_.at.offset;
    const QByteArray head = headOf(current_.fd);
    if (!shorter && (current_.at.head.isEmpty() || head == current_.at.head))
        return;
    // Copied away and truncated (copytruncate): what was not read is in the copy.
    const Cursor was = current_.at;
    Open copied;
    if (const auto copy = siblingWith(was); copy && openAt(copied, *copy, was.offset)) {
        behind_.push_back(copied);
        notes_ << translate("ship", "%1 was rotated (copied and truncated); the rest of %2 "
                                    "is shipped first")
                      .arg(path_, *copy);
    } else if (was.offset > 0)
        notes_ << translate("ship", "%1 was truncated; its lines after byte %2 were not found "
                                    "in a copy beside it")
                      .arg(path_)
                      .arg(was.offset);
    current_.at = {identityOf(current_.fd), 0, head};
}

void LogSource::watch() {
    if (!started_ && behind_.empty())
        start();
    else if (!started_)
        started_ = openAt(current_, path_, 0);
    checkRotation();
}

LogBatch LogSource::next(int maxLines, bool takeUnended) {
    watch();
    // Rotated files long left by the writer: each read to its end, then closed.
    while (behind_.size() > 1) {
        LogBatch batch = readFrom(behind_.front(), maxLines, true);
        batch.rotated = true;
        if (!batch.lines.isEmpty())
            return batch;
        closeFile(behind_.front());
        behind_.pop_front();
    }
    if (!behind_.empty()) {
        Open& before = behind_.front();
        LogBatch batch = readFrom(before, maxLines, true);
        batch.rotated = true;
        if (!batch.lines.isEmpty())
            return batch;
        if (!started_)
            started_ = openAt(current_, path_, 0);
        // The writer may still hold the rotated file and add a record to it
        // until it opens the new one. Once the new file has a byte, the writer
        // has moved on: the rotated file is read to its end once more, then
        // left. Until then it is kept and read again each time.
        if (current_.fd < 0 || sizeOf(current_.fd) == 0)
            return batch;
        batch = readFrom(before, maxLines, true);
        batch.rotated = true;
        if (!batch.lines.isEmpty())
            return batch;
        closeFile(before);
        behind_.pop_front();
        // The rotated file is done: from now on the cursor counts in the new one.
        // (Not there yet: from the start of whatever file comes to the path.)
        QString error;
        if (keepCursor_ && !saveCursor(path_, current_.fd >= 0 ? current_.at : Cursor{}, error))
            notes_ << error;
    }
    if (current_.fd < 0)
        return {QFileInfo(path_).absoluteFilePath(), path_, {}, {}};
    return readFrom(current_, maxLines, takeUnended);
}

LogBatch LogSource::readFrom(Open& file, int maxLines, bool takeUnended) {
    LogBatch batch{QFileInfo(path_).absoluteFilePath(), file.name, {}, file.at};
    QByteArray buffer;
    qint64 at = file.at.offset;
    const qint64 size = sizeOf(file.fd);
    while (batch.lines.size() < maxLines && at < size) {
        buffer.resize(static_cast<qsizetype>(std::min<qint64>(size - at, 1 << 20)));
        const ssize_t got = ::pread(file.fd, buffer.data(), static_cast<size_t>(buffer.size()), at);
        if (got <= 0)
            break;
        const QByteArrayView view(buffer.constData(), got);
        qsizetype begin = 0;
        for (qsizetype nl = view.indexOf('\n'); nl >= 0 && batch.lines.size() < maxLines;
             nl = view.indexOf('\n', begin)) {
            batch.lines.append({at + begin, view.sliced(begin, nl - begin).toByteArray()});
            begin = nl + 1;
        }
        if (begin == 0 && at + got >= size && takeUnended) {
            batch.lines.append({at, view.toByteArray()});
            begin = got;
        }
        if (begin == 0 && got == buffer.size() && at + got < size) {
            // A line longer than the block: read on until its end.
            qint64 end = at + got;
            QByteArray line = view.toByteArray();
            char more[65536];
            for (ssize_t n; (n = ::pread(file.fd, more, sizeof more, end)) > 0; end += n) {
                const qsizetype nl = QByteArrayView(more, n).indexOf('\n');
                line += QByteArrayView(more, nl < 0 ? n : nl);
                if (nl >= 0) {
                    batch.lines.append({at, line});
                    begin = static_cast<qsizetype>(end + nl + 1 - at);
                    break;
                }
            }
            if (begin == 0)
                break;
            at += begin;
            continue;
        }
        if (begin == 0)
            break;
        at += begin;
    }
    batch.after = file.at;
    batch.after.offset = at;
    batch.after.lines = file.at.lines + batch.lines.size();
    if (batch.after.head.isEmpty())
        batch.after.head = headOf(file.fd);
    return batch;
}

bool LogSource::shipped(const LogBatch& batch, QString& error) {
    Open* file = batch.rotated ? behindWith(batch.after.file) : &current_;
    if (file && file->fd >= 0 && file->at.file == batch.after.file)
        file->at = batch.after;
    return !keepCursor_ || saveCursor(path_, batch.after, error);
}

qint64 LogSource::pendingBytes() const {
    qint64 pending = 0;
    for (const Open& f : behind_)
        if (f.fd >= 0)
            pending += std::max<qint64>(0, sizeOf(f.fd) - f.at.offset);
    if (current_.fd >= 0)
        pending += std::max<qint64>(0, sizeOf(current_.fd) - current_.at.offset);
    return pending;
}

LogSource::Open* LogSource::behindWith(const FileIdentity& file) {
    for (Open& f : behind_)
        if (f.fd >= 0 && f.at.file == file)
            return &f;
    return nullptr;
}

QList<LogSource::Sibling> LogSource::siblings() const {
    const QFileInfo log(path_);
    const QDir dir = log.absoluteDir();
    QList<Sibling> found;
    for (const QFileInfo& info : dir.entryInfoList({log.fileName() + QStringLiteral("?*")},
                                                   QDir::Files | QDir::NoSymLinks, QDir::Name)) {
        const int fd = ::open(QFile::encodeName(info.absoluteFilePath()).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        Sibling s{info.absoluteFilePath(), headOf(fd), identityOf(fd), sizeOf(fd),
                  info.lastModified().toMSecsSinceEpoch()};
        ::close(fd);
        // A compressed file has no first line of a record: it is no file of the log here.
        if (!s.head.isEmpty())
            found.append(s);
    }
    return found;
}

Reconciliation LogSource::reconcile(const LogMarks& marks) {
    Reconciliation r;
    watch();
    if (current_.fd < 0)
        return r;
    r.unmarked = marks.files.isEmpty();
    // Every file of the log this bench has: those open (the rotated ones being
    // read, the current one) and those beside it, oldest first.
    struct File {
        Open open;      // open here: its reading tells how far this bench shipped it
        Sibling beside; // only beside the log: this bench shipped it to its end, or never
        qint64 modified = 0;
        bool current = false;
        QByteArray head() const { return open.fd >= 0 ? open.at.head : beside.head; }
        FileIdentity id() const { return open.fd >= 0 ? open.at.file : beside.file; }
    };
    const auto modifiedOf = [](int fd) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000 : 0;
    };
    QList<File> files;
    for (const Open& f : behind_)
        files.append({f, {}, modifiedOf(f.fd), false});
    for (const Sibling& s : siblings())
        if (std::none_of(files.cbegin(), files.cend(), [&](const File& f) { return f.id() == s.file; }) &&
            s.file != current_.at.file)
            files.append({{}, s, s.modified, false});
    std::stable_sort(files.begin(), files.end(),
                     [](const File& a, const File& b) { return a.modified < b.modified; });
    files.append({current_, {}, 0, true});

    // Files rotated after the newest one the database marked are files it has
    // not heard of since: it lacks them whole. Those before it without a mark
    // were shipped before marks were kept (or before this shipper): left.
    qsizetype newestMarked = -1;
    for (qsizetype i = 0; i < files.size(); ++i)
        if (marks.files.contains(files[i].head()))
            newestMarked = i;
    const bool newestHere =
        std::any_of(files.cbegin(), files.cend(), [&](const File& f) { return f.head() == marks.newest; });

    bool shippedBefore = false; // this bench had shipped some of the log
    std::deque<Open> behind;
    for (qsizetype i = 0; i < files.size(); ++i) {
        File& f = files[i];
        Open at = f.open;
        const qint64 size = at.fd >= 0 ? sizeOf(at.fd) : f.beside.size;
        const auto mark = marks.files.constFind(f.head());
        // Where the database says the file is shipped to; nothing: leave it be.
        std::optional<ShipMark> from;
        if (mark != marks.files.cend() && mark->offset <= size)
            from = *mark;
        else if (mark == marks.files.cend() && (r.unmarked || i > newestMarked || f.current))
            from = ShipMark{};
        // How far this bench had shipped it: its reading, or a file left behind whole.
        const qint64 local = at.fd >= 0 ? at.at.offset : size;
        shippedBefore = shippedBefore || (f.open.fd >= 0 && local > 0);
        if (from && at.fd < 0 && from->offset < size && !openAt(at, f.beside.name, 0))
            from.reset();
        if (from && at.fd >= 0) {
            if (from->offset < local) {
                const qint64 localLines = f.open.fd >= 0 ? f.open.at.lines : linesBefore(at.fd, local);
                const qint64 lines = std::max<qint64>(0, localLines - from->lines);
                r.again += lines;
                if (!r.unmarked)
                    r.lacked += lines;
            }
            // The database holds less than this bench shipped: read again from
            // its mark. More (the bench's cursor lost): read on from its mark.
            at.at.offset = from->offset;
            at.at.lines = from->lines;
        }
        if (f.current)
            current_ = at;
        else if (at.fd >= 0)
            behind.push_back(at);
    }
    behind_.swap(behind);
    if (r.lacked > 0 && !marks.newest.isEmpty() && !newestHere)
        r.lostAfter = marks.files.value(marks.newest);
    if (r.unmarked && !shippedBefore)
        r.again = 0; // nothing was shipped before: there is nothing to say
    return r;
}

QStringList LogSource::takeNotes() {
    QStringList notes;
    notes.swap(notes_);
    return notes;
}

} // namespace rqv5::ship
