#include "station_attach.h"

#include "bus/remote_station.h"
#include "bus/remote_view.h"
#include "cli_output.h"
#include "command_line.h"
#include "interrupt.h"
#include "language.h"
#include "station_lines.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

namespace rqv5::cli {

namespace {

// A view's line goes out at once, also into a pipe or a file: it is watched live.
void show(const QString& text) {
    printOut(text);
    std::fflush(stdout);
}

// What the view last printed of each cable, so that a line is printed only
// when what it says changes.
class AttachedLines : public QObject {
public:
    explicit AttachedLines(bus::RemoteStation& remote) : remote_(remote) {
        connect(&remote_, &bus::RemoteStation::attached, this, &AttachedLines::attached);
        connect(&remote_, &bus::RemoteStation::detached, this, &AttachedLines::detached);
        connect(&remote_, &bus::RemoteStation::cableAdded, this, &AttachedLines::cable);
        connect(&remote_, &bus::RemoteStation::cableChanged, this, &AttachedLines::cable);
        connect(&remote_, &bus::RemoteStation::stationChanged, this, &AttachedLines::totals);
    }

    void togglePause() {
        remote_.setPaused(remote_.station().hold != QLatin1String("paused"),
                          [](const std::optional<bus::RemoteStation::CallError>& error) {
                              if (error)
                                  printErr(refusalText(*error));
                          });
    }

    static QString refusalText(const bus::RemoteStation::CallError& error) {
        if (error.name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
            return translate("station_attach",
                             "rqv5flash: only root and the members of the group rqv5flash may pause the "
                             "station; ask an administrator to add you (sudo adduser %1 rqv5flash), then log "
                             "in again\n")
                .arg(qEnvironmentVariable("USER", QStringLiteral("USER")));
        return QStringLiteral("rqv5flash: %1\n").arg(error.message);
    }

private:
    CableFacts facts(int index) const {
        const bus::CableSnapshot& cable = remote_.cables().at(index);
        CableFacts facts;
        facts.name = cable.shortName;
        facts.view = bus::remoteCableView(cable, remote_.station());
        facts.elapsedMs = cable.elapsedMs;
        return facts;
    }

    void attached() {
        show(translate("station_attach", "rqv5flash: showing the station running on the bus (version "
                                         "%1, image %2, log %3); 'p' and Enter pause or resume it\n")
                 .arg(remote_.station().version, remote_.station().imageLabel, remote_.station().logPath));
        shown_.clear();
        for (int i = 0; i < remote_.cables().size(); ++i)
            cable(i);
        totals();
    }

    void detached() {
        show(translate("station_attach",
                       "rqv5flash: the station has stopped; waiting for it to start again\n"));
    }

    void cable(int index) {
        const QString line = plainLine(facts(index));
        while (shown_.size() <= index)
            shown_ << QString();
        if (line == shown_.at(index))
            return;
        shown_[index] = line;
        show(line + QLatin1Char('\n'));
    }

    void totals() {
        const bus::StationSnapshot& s = remote_.station();
        TotalsFacts facts;
        facts.totals.passed = s.passed;
        facts.totals.failed = s.failed;
        facts.crc32 = s.imageCrc32.toUInt(nullptr, 16);
        facts.bootBlock = s.bootBlock;
        facts.hold = bus::holdOf(s.hold);
        const QString line = packParts(totalsParts(facts), 0).join(QString());
        if (line == totalsShown_)
            return;
        totalsShown_ = line;
        show(line + QLatin1Char('\n'));
    }

    bus::RemoteStation& remote_;
    QStringList shown_;
    QString totalsShown_;
};

} // namespace

int showAttachedStation(const QDBusConnection& connection) {
    bus::RemoteStation remote(connection);
    AttachedLines lines(remote);
    // Ctrl-C, a closed terminal or SIGTERM end the view only.
    InterruptNotifier interrupt;
    QObject::connect(&interrupt, &InterruptNotifier::interrupt, QCoreApplication::instance(),
                     &QCoreApplication::quit);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &lines, [&lines, &input] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false); // no more input: the view goes on until Ctrl-C
            return;
        }
        if (QByteArray(buffer, int(got)).trimmed() == "p")
            lines.togglePause();
    });
    QCoreApplication::exec();
    return ExitSuccess;
}

} // namespace rqv5::cli
