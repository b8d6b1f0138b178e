#include "log_follow.h"

#include "cli_output.h"
#include "command_line.h"
#include "interrupt.h"
#include "record/attempt_record.h"
#include "record/log_reader.h"
#include "station/advice.h"
#include "station/cable_words.h"
#include "station/station_words.h"
#include "station_lines.h"
#include "words/translate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTimer>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace rqv5::cli {

namespace {

// How often the file and the output are looked at: a record a second is a
// busy bench, and a reader that has gone (`| head -1`) is noticed within this
// time of the record it took, so the pipeline ends well within a second.
constexpr int FollowPollMs = 200;

QString timeOf(const QJsonObject& record) {
    const QDateTime time = recordTimeFrom(record.value(QStringLiteral("time")).toString());
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : QStringLiteral("-");
}

QString text(const QJsonObject& record, const char* key) {
    return record.value(QLatin1String(key)).toString();
}

} // namespace

QString FollowLines::line(const QJsonObject& record) {
    const QString event = text(record, "event");
    // As the station showed it; made from the name alone for older records.
    const QString shown = text(record, "slot_short");
    const QString cable = shown.isEmpty() ? cableShortName(text(record, "slot")) : shown;
    const QString head = timeOf(record) + QStringLiteral("  ");
    if (event == QLatin1String("run_start")) {
        if (record.value(QStringLiteral("continued")).toBool())
            return head + followRotatedText();
        return head +
               followRunStartedText(text(record, "command"), text(record, "station"),
                                    record.value(QStringLiteral("operator")).toString(QStringLiteral("-")));
    }
    if (event == QLatin1String("run_end"))
        return head + followRunEndedText(text(record, "how"));
    if (event == QLatin1String("start"))
        return head + followStartText(cable);
    if (event == QLatin1String("refused")) {
        // What the station's own line says of such a radio.
        SlotStatus radio;
        radio.state = text(record, "outcome_code") == QLatin1String("region_error") ? SlotState::RegionError
                                                                                    : SlotState::Refused;
        return head + followRefusedText(cable, cableView(radio, StationHold::None, 0));
    }
    if (event == QLatin1String("too_soon"))
        return head + followTooSoonText(cable);
    if (event != QLatin1String("end"))
        return {};
    // Read as the report reads it, and told as the station showed the cable.
    const auto end = endFromRecord(record);
    if (!end)
        return {};
    if (end->outcomeCode == QLatin1String("unfinished"))
        return head + followUnfinishedText(cable);
    // A radio stopped by the technician says nothing about the cable.
    const bool interrupted = end->outcomeCode == outcomeName(RadioOutcome::Interrupted);
    if (end->passed)
        failuresInARow_[cable] = 0;
    else if (!interrupted)
        ++failuresInARow_[cable];
    return head + followEndedText(cable, endedAttemptView(*end, failuresInARow_.value(cable)), end->seconds);
}

namespace {

// The log as `tail -F` reads it: the last records already there first, then
// what is added, from the start of each file that takes its place. Ends when
// the output is closed (`| head -1`): nobody reads what would come.
class LogFollower : public QObject {
public:
    LogFollower(QString path, int backlog) : path_(std::move(path)) {
        openAtPath();
        if (fd_ >= 0)
            readBacklog(backlog);
        connect(&poll_, &QTimer::timeout, this, &LogFollower::poll);
        poll_.start(FollowPollMs);
    }
    ~LogFollower() override {
        if (fd_ >= 0)
            ::close(fd_);
    }

    // The output was closed; the follower stopped.
    bool outputGone() const { return outputGone_; }

private:
    void openAtPath() {
        fd_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0)
            inode_ = {st.st_dev, st.st_ino};
        offset_ = 0;
        partial_.clear();
    }

    // Every record already in the file is read, so that a cable's failures in
    // a row count from its history; only the last `backlog` lines are printed.
    void readBacklog(int backlog) {
        std::deque<QString> last;
        readNew([&](const QString& text) {
            last.push_back(text);
            if (last.size() > std::size_t(std::max(backlog, 0)))
                last.pop_front();
        });
        for (const QString& text : last)
            say(text);
    }

    void poll() {
        if (outputGone_ || outputClosed())
            return stop();
        if (fd_ < 0) {
            openAtPath();
            if (fd_ < 0)
                return;
        }
        readNew([this](const QString& text) { say(text); });
        // Moved or removed and made anew: what was left in the old file is
        // read above, the new one from its start.
        struct stat named {};
        const bool there = ::stat(QFile::encodeName(path_).constData(), &named) == 0;
        if (!there || std::pair(named.st_dev, named.st_ino) != inode_) {
            ::close(fd_);
            fd_ = -1;
            if (there) {
                openAtPath();
                readNew([this](const QString& text) { say(text); });
            }
        }
    }

    void say(const QString& text) {
        if (!outputGone_ && !printOutChecked(text + QLatin1Char('\n')))
            stop();
    }

    void stop() {
        outputGone_ = true;
        poll_.stop();
        QCoreApplication::quit();
    }

    void readNew(const std::function<void(const QString&)>& line) {
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            return;
        if (st.st_size < offset_) // truncated (copytruncate): from the start again
            offset_ = 0, partial_.clear();
        char buffer[65536];
        for (ssize_t n; (n = ::pread(fd_, buffer, sizeof buffer, offset_)) > 0;) {
            offset_ += n;
            partial_.append(buffer, n);
        }
        qsizetype newline;
        while ((newline = partial_.indexOf('\n')) >= 0) {
            const QByteArray text = partial_.left(newline);
            partial_.remove(0, newline + 1);
            if (const auto record = recordFromLine(text))
                if (const QString shown = lines_.line(*record); !shown.isEmpty())
                    line(shown);
        }
    }

    const QString path_;
    int fd_ = -1;
    std::pair<dev_t, ino_t> inode_{0, 0};
    qint64 offset_ = 0;
    QByteArray partial_;
    FollowLines lines_;
    QTimer poll_;
    bool outputGone_ = false;
};

} // namespace

int followLog(const QString& path, int backlog) {
    // SIGPIPE is ignored while the notifier lives: a closed output is seen as
    // a failed write, and ends the follower with status 0, as `tail -f` does.
    InterruptNotifier interrupt;
    QObject::connect(&interrupt, &InterruptNotifier::interrupt, QCoreApplication::instance(),
                     &QCoreApplication::quit);
    LogFollower follower(path, backlog);
    if (follower.outputGone())
        return ExitSuccess;
    // Said once the file is open: what is added from now on is printed.
    printErr(translate("log_follow", "rqv5flash: following %1; Ctrl-C ends\n").arg(path));
    QCoreApplication::exec();
    return ExitSuccess;
}

} // namespace rqv5::cli
