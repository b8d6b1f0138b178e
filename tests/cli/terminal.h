#pragma once

// The program on a pseudo-terminal of a given size, as a user's terminal window
// shows it: its output is read from the master side and played on a small
// screen model that knows what the program's escape codes do.

#include "cli_program.h"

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

// The screen of a terminal `columns` wide with unlimited scroll-back: text,
// carriage return, line feed, wrap at the right margin (only when the next
// character comes, as terminals do), UTF-8 characters a cell each, cursor up (ESC [ n A), erase line
// (ESC [ 2 K) and erase to the end of the screen (ESC [ J).
class TerminalScreen {
public:
    explicit TerminalScreen(int columns) : columns_(columns) {}

    void feed(const QByteArray& bytes) {
        for (const char c : bytes)
            put(c);
    }
    // Every row written so far, top to bottom.
    QStringList rows() const { return rows_; }

private:
    void put(char c) {
        if (!escape_.isEmpty()) {
            escape_ += c;
            if (escape_.size() == 2 && c != '[')
                escape_.clear(); // not a control sequence we know: dropped
            else if (escape_.size() > 2 && c >= 0x40 && c <= 0x7e)
                control();
            return;
        }
        if (c == '\x1b')
            escape_ = QByteArray(1, c);
        else if (c == '\r')
            column_ = 0;
        else if (c == '\n')
            lineFeed();
        else if (static_cast<unsigned char>(c) >= 0x80)
            utf8(c);
        else if (static_cast<unsigned char>(c) >= 0x20)
            print(QLatin1Char(c));
    }
    // A character of several bytes takes one cell, once its last byte came.
    void utf8(char c) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0xc0)
            pending_ = QByteArray(1, c);
        else if (!pending_.isEmpty())
            pending_ += c;
        const auto lead = pending_.isEmpty() ? 0 : static_cast<unsigned char>(pending_[0]);
        const int length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        if (!pending_.isEmpty() && pending_.size() == length) {
            const QString text = QString::fromUtf8(pending_);
            pending_.clear();
            for (const QChar ch : text)
                print(ch);
        }
    }
    void print(QChar c) {
        if (column_ >= columns_) {
            lineFeed();
            column_ = 0;
        }
        QString& row = rows_[row_];
        if (row.size() <= column_)
            row = row.leftJustified(column_, QLatin1Char(' '));
        row.replace(column_, 1, c);
        ++column_;
    }
    void lineFeed() {
        ++row_;
        if (row_ == rows_.size())
            rows_.append(QString());
    }
    void control() {
        const char final = escape_.back();
        const QByteArray parameter = escape_.mid(2, escape_.size() - 3);
        escape_.clear();
        const int n = parameter.isEmpty() ? -1 : parameter.toInt();
        if (final == 'A')
            row_ = std::max(0, row_ - std::max(1, n));
        else if (final == 'K' && n == 2)
            rows_[row_].clear();
        else if (final == 'K')
            rows_[row_].truncate(column_);
        else if (final == 'J') {
            rows_[row_].truncate(column_);
            rows_.resize(row_ + 1);
        }
    }

    int columns_;
    QStringList rows_{QString()};
    int row_ = 0;
    int column_ = 0;
    QByteArray escape_;
    QByteArray pending_; // the bytes of a character not yet whole
};

// The program with its standard output (and, when `errorsToo`, its standard
// error) on a pseudo-terminal of `rows` x `columns`.
class TerminalRun {
public:
    TerminalRun(int rows, int columns, bool errorsToo) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        resize(rows, columns);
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
    bool resize(int rows, int columns) {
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
};

} // namespace rqv5::test
