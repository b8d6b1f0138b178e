#include "log_reader.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rqv5 {

namespace {

constexpr qsizetype BlockSize = 1 << 20;

bool validUtf8(QByteArrayView text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    // Records are mostly ASCII: eight bytes at a time while no byte has its
    // high bit set and none is NUL.
    constexpr std::uint64_t High = 0x8080808080808080ull;
    constexpr std::uint64_t Ones = 0x0101010101010101ull;
    while (end - p >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        if (((word & High) | ((word - Ones) & ~word & High)) != 0)
            break;
        p += 8;
    }
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            if (c == 0)
                return false; // a NUL is no part of a record
            ++p;
            continue;
        }
        const int more = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
        if (more < 0 || c >= 0xF5 || end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        p += more + 1;
    }
    return true;
}

std::optional<QJsonObject> parsedRecord(QByteArrayView line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject record = document.object();
    const int schema = record.value(QStringLiteral("schema")).toInt();
    if ((schema != 1 && schema != 2) || !record.value(QStringLiteral("event")).isString())
        return std::nullopt;
    return record;
}

// The cheap reading of a line as this program writes it: the schema and the
// event first, one object, nothing glued. The event, or empty when the line
// needs a full reading.
QByteArrayView quickEvent(QByteArrayView line) {
    static constexpr QByteArrayView One = "{\"schema\":1,\"event\":\"";
    static constexpr QByteArrayView Two = "{\"schema\":2,\"event\":\"";
    if (!(line.startsWith(One) || line.startsWith(Two)) || !line.endsWith('}'))
        return {};
    static constexpr QByteArrayView Glued = "{\"schema\":";
    if (::memmem(line.data() + 1, size_t(line.size() - 1), Glued.data(), size_t(Glued.size())) ||
        !validUtf8(line))
        return {};
    const QByteArrayView rest = line.sliced(One.size());
    const qsizetype close = rest.indexOf('"');
    return close > 0 ? rest.first(close) : QByteArrayView();
}

QByteArrayView quickAttempt(QByteArrayView line) {
    static constexpr QByteArrayView Key = "\"attempt\":\"";
    const void* found = ::memmem(line.data(), size_t(line.size()), Key.data(), size_t(Key.size()));
    if (!found)
        return {};
    const QByteArrayView rest = line.sliced(static_cast<const char*>(found) - line.data() + Key.size());
    const qsizetype close = rest.indexOf('"');
    return close > 0 ? rest.first(close) : QByteArrayView();
}

// What the scan keeps: where the start lines of the attempts not yet ended
// lie in the file (in the order they began), and the processes of the runs.
struct OpenAttempts {
    QHash<QByteArray, qint64> started_; // attempt -> the start line's offset
    QHash<QString, RunProcess> runs;

    void started(QByteArrayView attempt, qint64 offset) { started_.insert(attempt.toByteArray(), offset); }
    void ended(QByteArrayView attempt) {
        started_.remove(QByteArray::fromRawData(attempt.data(), attempt.size()));
    }
    QList<qint64> inOrder() const {
        QList<qint64> offsets(started_.cbegin(), started_.cend());
        std::sort(offsets.begin(), offsets.end());
        return offsets;
    }
};

// One line of the scan; false when it holds no record. A line torn by a crash
// with a record glued to it counts as both.
bool scanLine(QByteArrayView line, qint64 offset, OpenAttempts& open, bool& torn) {
    const QByteArrayView event = quickEvent(line);
    if (event == "start" || event == "end") {
        const QByteArrayView attempt = quickAttempt(line);
        if (attempt.isEmpty())
            return false;
        event == "start" ? open.started(attempt, offset) : open.ended(attempt);
        return true;
    }
    if (!event.isEmpty() && event != "run_start")
        return true;
    const std::optional<QJsonObject> record = recordFromLine(line, &torn);
    if (!record)
        return false;
    const QString name = record->value(QStringLiteral("event")).toString();
    const QByteArray attempt = record->value(QStringLiteral("attempt")).toString().toUtf8();
    if (name == QLatin1String("run_start"))
        open.runs.insert(record->value(QStringLiteral("run")).toString(), runProcessFrom(*record));
    else if (name == QLatin1String("start") && !attempt.isEmpty())
        open.started(attempt, offset);
    else if (name == QLatin1String("end") && !attempt.isEmpty())
        open.ended(attempt);
    return true;
}

bool closable(const AttemptStart& start, const QHash<QString, RunProcess>& runs, const QString& host) {
    if (start.station != host)
        return false;
    if (start.run.isEmpty())
        return true; // written before runs were recorded: its program has long ended
    const auto run = runs.constFind(start.run);
    return run != runs.cend() && !runAlive(*run);
}

} // namespace

LogLines::~LogLines() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool LogLines::open(const QString& path, QString& error) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error = QStringLiteral("cannot read the log %1: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Only a file holds records: a device (/dev/full reads as endless NULs),
    // a pipe or a terminal is read as an empty log.
    struct stat st {};
    const bool known = ::fstat(fd_, &st) == 0;
    regular_ = known && S_ISREG(st.st_mode);
    directory_ = known && S_ISDIR(st.st_mode);
    device_ = known ? quint64(st.st_dev) : 0;
    inode_ = known ? quint64(st.st_ino) : 0;
    eof_ = !regular_;
    buffer_.resize(BlockSize);
    return true;
}

// Moves what is left to the front and reads more behind it; a line longer
// than the buffer makes it grow.
bool LogLines::fill() {
    if (eof_ || fd_ < 0)
        return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.constData() + begin_, size_t(end_ - begin_));
        end_ -= begin_;
        bufferOffset_ += begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size())
        buffer_.resize(buffer_.size() * 2);
    ssize_t n = 0;
    do {
        n = ::read(fd_, buffer_.data() + end_, size_t(buffer_.size() - end_));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    end_ += n;
    return true;
}

std::optional<QByteArrayView> LogLines::next() {
    for (;;) {
        const char* start = buffer_.constData() + begin_;
        if (const void* newline = std::memchr(start, '\n', size_t(end_ - begin_))) {
            const qsizetype length = static_cast<const char*>(newline) - start;
            lineOffset_ = bufferOffset_ + begin_;
            begin_ += length + 1;
            return QByteArrayView(start, length);
        }
        if (!fill())
            break;
    }
    if (begin_ == end_)
        return std::nullopt;
    const QByteArrayView last(buffer_.constData() + begin_, end_ - begin_);
    lineOffset_ = bufferOffset_ + begin_;
    begin_ = end_;
    return last;
}

QByteArray LogLines::lineAt(qint64 offset) const {
    QByteArray line;
    char block[4096];
    for (;;) {
        const ssize_t n = ::pread(fd_, block, sizeof block, offset + line.size());
        if (n <= 0)
            return line;
        const QByteArrayView read(block, n);
        const qsizetype newline = read.indexOf('\n');
        if (newline >= 0)
            return line + read.first(newline).toByteArray();
        line += read.toByteArray();
    }
}

std::optional<QJsonObject> recordFromLine(QByteArrayView line, bool* torn) {
    line = line.trimmed();
    if (line.isEmpty() || !validUtf8(line))
        return std::nullopt;
    if (auto record = parsedRecord(line))
        return record;
    const qsizetype glued = line.indexOf(QByteArrayView("{\"schema\":"), 1);
    if (torn)
        *torn = true;
    return glued < 0 ? std::nullopt : parsedRecord(line.sliced(glued));
}

bool placeableTime(const QString& text) {
    // "dddd-": the year has four digits, no sign and no more.
    if (text.size() < 5 || text[4] != QLatin1Char('-'))
        return false;
    for (qsizetype i = 0; i < 4; ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    const QDateTime time = recordTimeFrom(text);
    if (!time.isValid() || time.timeSpec() == Qt::LocalTime)
        return false; // no zone: the day would be the reader's local one
    const int year = time.toUTC().date().year();
    return year >= 1 && year <= 9999;
}

QString unplaceableTimeKey(const QJsonObject& record) {
    const QString time = QStringLiteral("time");
    if (!placeableTime(record.value(time).toString()))
        return time;
    const QString event = record.value(QStringLiteral("event")).toString();
    const QString other = event == QLatin1String("end")        ? QStringLiteral("started")
                          : event == QLatin1String("too_soon") ? QStringLiteral("updated")
                                                               : QString();
    const QJsonValue value = other.isEmpty() ? QJsonValue() : record.value(other);
    if (!value.isNull() && !value.isUndefined() && !placeableTime(value.toString()))
        return other;
    return {};
}

LogReading readUnfinishedAttempts(const QString& path, const QString& station) {
    LogReading reading;
    if (!QFile::exists(path))
        return reading;
    LogLines lines;
    if (!lines.open(path, reading.error))
        return reading;
    OpenAttempts open;
    while (const auto line = lines.next()) {
        bool torn = false;
        const bool record = scanLine(*line, lines.lineOffset(), open, torn);
        reading.records += record;
        reading.skippedLines += !record || torn;
    }
    const QString host = QSysInfo::machineHostName();
    for (const qint64 offset : open.inOrder()) {
        const auto record = recordFromLine(lines.lineAt(offset));
        const auto start = record ? startFromRecord(*record) : std::nullopt;
        if (!start) {
            --reading.records;
            ++reading.skippedLines;
            continue;
        }
        if (station.isEmpty() || start->station == station)
            reading.unfinished.append({start->attempt, start->station, start->slot, start->device,
                                       start->time, closable(*start, open.runs, host), *start});
    }
    return reading;
}

} // namespace rqv5
