#pragma once

// The program on a pseudo-terminal of a given size, as a user's terminal window
// shows it: its output is read from the master side and played on a small
// screen model that knows what the program's escape codes do.

#include "cli_program.h"
#include "terminal_screen.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rqv5::test {

// The program with its standard output (and, when `errorsToo`, its standard
// error) on a pseudo-terminal of `rows` x `columns`.
class TerminalRun {
public:
    TerminalRun(int rows, int columns, bool errorsToo) : columns_(columns) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        setSize(rows, columns);
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
        const QByteArray terminal = ::ptsname(master_);
        process.setChildProcessModifier([terminal, errorsToo] {
            const int fd = ::open(terminal.constData(), O_RDWR | O_NOCTTY);
            if (fd < 0)
                return;
            ::dup2(fd, STDOUT_FILENO);
            if (errorsToo)
                ::dup2(fd, STDERR_FILENO);
        });
    }
    ~TerminalRun() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
        if (master_ >= 0)
            ::close(master_);
    }
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    bool ok() const { return master_ >= 0; }
    // The window resized: the screen wraps what it shows again there, before
    // what is read from now on.
    bool resize(int rows, int columns) {
        resizes_.append({output.size(), columns});
        return setSize(rows, columns);
    }
    bool setSize(int rows, int columns) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        return ::ioctl(master_, TIOCSWINSZ, &size) == 0;
    }
    bool start(const QStringList& arguments, const QProcessEnvironment& env = terminalEnvironment()) {
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(RQV5_PROGRAM), arguments);
        return process.waitForStarted();
    }
    // The screen as the output so far left it.
    QStringList screen(int columns) const {
        TerminalScreen screen(columns);
        screen.feed(output);
        return screen.rows();
    }
    // The screen as the output so far left it, resized where the window was.
    QStringList screenAsShown() const { return playedScreen(output, columns_, resizes_); }
    // Reads what the program writes until `seen` holds for all of it so far,
    // the program ends or `ms` pass.
    bool readUntil(const std::function<bool(const QByteArray&)>& seen, int ms = 60000) {
        QDeadlineTimer deadline(ms);
        while (!seen(output) && !deadline.hasExpired()) {
            const bool ended = !readSome();
            if (ended)
                return seen(output);
        }
        return seen(output);
    }
    // Reads until the program has ended and nothing more comes; its exit status.
    int finish() {
        while (readSome()) {
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QProcess process;
    QByteArray output;

private:
    // False once the program has ended and its output is read.
    bool readSome() {
        const bool ended = process.waitForFinished(20) || process.state() == QProcess::NotRunning;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(master_, buffer, sizeof buffer)) > 0)
            output.append(buffer, n);
        return !ended;
    }

    int master_ = -1;
    int columns_;
    Resizes resizes_;
};

} // namespace rqv5::test
