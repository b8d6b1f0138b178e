#pragma once

// A terminal as a user's window shows it: a small screen model that knows
// what the program's escape codes do, and a pseudo-terminal in this process
// whose output is played on it.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace rqv5::test {

// The screen of a terminal `columns` wide with unlimited scroll-back: text,
// carriage return, line feed, wrap at the right margin (only when the next
// character comes, as terminals do), UTF-8 characters a cell each, cursor up (ESC [ n A), erase line
// (ESC [ 2 K) and erase to the end of the screen (ESC [ J). Resized, it
// wraps its rows again to the new width as tmux does: a line that wrapped is
// joined again, a row longer than the new width now takes several.
class TerminalScreen {
public:
    explicit TerminalScreen(int columns) : columns_(columns) {}

    void feed(const QByteArray& bytes) {
        for (const char c : bytes)
            put(c);
    }
    // Every row written so far, top to bottom.
    QStringList rows() const { return rows_; }

    void resize(int columns) {
        // The lines as written, each with the rows it took and where the cursor is in it.
        QStringList lines;
        int cursorLine = 0;
        int cursorOffset = 0;
        for (int row = 0; row < rows_.size(); ++row) {
            const bool continued = row > 0 && wrapped_[row - 1];
            if (!continued)
                lines << QString();
            if (row == row_) {
                cursorLine = int(lines.size()) - 1;
                cursorOffset = int(lines.last().size()) + column_;
            }
            lines.last() += rows_[row];
        }
        columns_ = columns;
        rows_.clear();
        wrapped_.clear();
        for (int line = 0; line < lines.size(); ++line) {
            const QString& text = lines[line];
            const int taken = std::max<int>(1, int((text.size() + columns - 1) / columns));
            if (line == cursorLine) {
                const int row = std::min(cursorOffset / columns, taken - 1);
                row_ = int(rows_.size()) + row;
                column_ = std::min(cursorOffset - row * columns, columns);
            }
            for (int row = 0; row < taken; ++row) {
                rows_ << text.mid(row * columns, columns);
                wrapped_ << (row + 1 < taken);
            }
        }
    }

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
            wrapped_[row_] = true;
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
        if (row_ == rows_.size()) {
            rows_.append(QString());
            wrapped_.append(false);
        }
    }
    void control() {
        const char final = escape_.back();
        const QByteArray parameter = escape_.mid(2, escape_.size() - 3);
        escape_.clear();
        const int n = parameter.isEmpty() ? -1 : parameter.toInt();
        if (final == 'A') {
            row_ = std::max(0, row_ - std::max(1, n));
            column_ = std::min(column_, columns_ - 1);
        } else if (final == 'K' && n == 2) {
            rows_[row_].clear();
            wrapped_[row_] = false;
        } else if (final == 'K') {
            rows_[row_].truncate(column_);
            wrapped_[row_] = false;
        } else if (final == 'J') {
            rows_[row_].truncate(column_);
            rows_.resize(row_ + 1);
            wrapped_.resize(row_ + 1);
            wrapped_[row_] = false;
        }
    }

    int columns_;
    QStringList rows_{QString()};
    QList<bool> wrapped_{false}; // the row goes on in the next: it wrapped at the margin
    int row_ = 0;
    int column_ = 0;
    QByteArray escape_;
    QByteArray pending_; // the bytes of a character not yet whole
};

// Where in a terminal's output its window took a new width, and that width.
using Resizes = QList<std::pair<qsizetype, int>>;

// The screen `output` leaves on a terminal `columns` wide at first, resized
// at each of `resizes` as the output reached it.
inline QStringList playedScreen(const QByteArray& output, int columns, const Resizes& resizes) {
    TerminalScreen screen(columns);
    qsizetype at = 0;
    for (const auto& [offset, width] : resizes) {
        screen.feed(output.mid(at, offset - at));
        screen.resize(width);
        at = offset;
    }
    screen.feed(output.mid(at));
    return screen.rows();
}

// A pseudo-terminal of `rows` x `columns` in this process: what is written
// to stream() is read from the master side as it comes (so a writer never
// blocks on a full terminal) and played on a TerminalScreen, resized where
// the terminal was.
class PtyTerminal {
public:
    PtyTerminal(int rows, int columns) : columns_(columns) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        int slave = -1;
        if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0)
            return;
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
        stream_ = ::fdopen(slave, "w");
        reader_ = std::thread([this] { readAll(); });
    }
    ~PtyTerminal() {
        if (stream_)
            std::fclose(stream_);
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        if (master_ >= 0)
            ::close(master_);
    }
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    bool ok() const { return stream_ != nullptr; }
    std::FILE* stream() const { return stream_; }

    // Everything written so far, once the master side has read it.
    QByteArray output() {
        // A mark the screen ignores, written after all the rest: once it is
        // read, so is everything before it.
        const QByteArray mark = QByteArrayLiteral("\x1b[") + QByteArray::number(++marks_) + 'z';
        std::fwrite(mark.constData(), 1, std::size_t(mark.size()), stream_);
        std::fflush(stream_);
        QDeadlineTimer deadline(10000);
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (output_.contains(mark) || deadline.hasExpired())
                    return output_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The window resized: the screen wraps what it shows again there.
    bool resize(int rows, int columns) {
        resizes_.append({output().size(), columns});
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        return ::ioctl(master_, TIOCSWINSZ, &size) == 0;
    }
    // The screen as the output so far left it.
    QStringList screen() { return playedScreen(output(), columns_, resizes_); }

private:
    void readAll() {
        char buffer[4096];
        for (;;) {
            pollfd fd{master_, POLLIN, 0};
            ::poll(&fd, 1, 20);
            std::lock_guard lock(mutex_);
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0)
                output_.append(buffer, n);
            else if (stop_)
                return; // all read, and nothing more comes
        }
    }

    int master_ = -1;
    std::FILE* stream_ = nullptr;
    int columns_;
    std::thread reader_;
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    QByteArray output_;
    int marks_ = 0;
    Resizes resizes_;
};

} // namespace rqv5::test
