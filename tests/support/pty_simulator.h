#pragma once

// The simulated radio as a separate program on a pseudo-terminal: started with
// fault options, its device path read from its first line, stopped with SIGTERM
// and its key=value summary collected.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>

namespace rqv5::test {

class PtySimulator {
public:
    explicit PtySimulator(const QStringList& options = {},
                          const QString& program = QStringLiteral(RQV5_SIM_PROGRAM)) {
        dumpPath_ = dir_.filePath(QStringLiteral("flash.bin"));
        process_.setProgram(program);
        process_.setArguments(options + QStringList{QStringLiteral("--dump"), dumpPath_,
                                                    QStringLiteral("--dump-dir"),
                                                    dir_.filePath(QStringLiteral("radios"))});
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        if (!process_.waitForStarted(10000))
            return;
        QDeadlineTimer deadline(10000);
        while (!process_.canReadLine() && !deadline.hasExpired() && process_.state() == QProcess::Running)
            process_.waitForReadyRead(100);
        device_ = QString::fromLocal8Bit(process_.readLine().trimmed());
    }

    ~PtySimulator() {
        if (process_.state() != QProcess::NotRunning)
            stop();
    }

    bool started() const { return !device_.isEmpty(); }

    // Puts a radio with these radio options on the cable, taking off one that is
    // there, or takes the radio off; returns the simulator's answer ("radio 2 on").
    QByteArray putOn(const QStringList& options = {}) {
        return command(QStringLiteral("put-on %1").arg(options.join(QLatin1Char(' '))).trimmed().toUtf8());
    }
    QByteArray takeOff() { return command("take-off"); }
    // The messages of `kind` ("identify", "pg", ... or "any") the cable has
    // carried so far, or -1 when the simulator did not say.
    int count(const char* kind) {
        const QByteArray answer = command(QByteArray("count ") + kind);
        bool ok = false;
        const int n = answer.mid(answer.indexOf(' ') + 1).toInt(&ok);
        return answer.startsWith(kind) && ok ? n : -1;
    }

    // The flash of the n-th radio put on (from 1), once it was taken off or the
    // simulator stopped.
    QByteArray radioFlash(int n) const {
        QFile f(dir_.filePath(QStringLiteral("radios/radio-%1.bin").arg(n)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The slave device to open as the radio's serial port, e.g. /dev/pts/4.
    QString device() const { return device_; }
    qint64 pid() const { return process_.processId(); }

    // Stops the radio (if it has not stopped by itself) and returns its summary.
    QMap<QByteArray, QByteArray> stop() {
        if (process_.state() == QProcess::Running)
            ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        process_.waitForFinished(10000);
        for (const QByteArray& line : process_.readAllStandardOutput().split('\n')) {
            const int eq = line.indexOf('=');
            if (eq > 0)
                summary_.insert(line.left(eq), line.mid(eq + 1));
        }
        return summary_;
    }

    QByteArray command(const QByteArray& line) {
        process_.write(line + '\n');
        QDeadlineTimer deadline(10000);
        while (!process_.canReadLine() && !deadline.hasExpired() && process_.state() == QProcess::Running)
            process_.waitForReadyRead(100);
        return process_.readLine().trimmed();
    }

    // Waits until the radio has exited by itself (a hang-up), up to `ms`.
    bool waitForExit(int ms) { return process_.waitForFinished(ms); }

    // The radio's flash after stop(): 256 KB for 0xC0000..0xFFFFF.
    QByteArray flash() const {
        QFile f(dumpPath_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QMap<QByteArray, QByteArray> summary() const { return summary_; }
    QByteArray errors() { return process_.readAllStandardError(); }

private:
    QTemporaryDir dir_;
    QString dumpPath_;
    QProcess process_;
    QString device_;
    QMap<QByteArray, QByteArray> summary_;
};

} // namespace rqv5::test
