#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>

namespace rqv5::cli {

// A block of lines at the bottom of a terminal, drawn again in place at each
// redraw. Each line is cut to the terminal's width, read again at every
// redraw so that a resized window is followed: a line that wrapped would take
// two rows, and moving back up over the block would then leave one behind at
// every redraw.
class LiveLines {
public:
    explicit LiveLines(std::FILE* stream) : stream_(stream) {}

    // Draws `lines` over the block drawn last.
    void draw(const QStringList& lines);
    // Takes the block away and prints `text` (a message for standard error,
    // ending in a newline, wrapped between words to the terminal) where it
    // began; the next draw puts the block below it.
    void message(const QString& text);
    // The same for text of the block's own stream (a header).
    void above(const QString& text);
    // Leaves the block on screen as it is: what is printed next goes below it.
    void release() { drawn_ = 0; }
    // The terminal's width and height, or 0 when it does not say.
    int columns() const;
    int rows() const;

private:
    void clear();
    void write(const QString& text);

    std::FILE* stream_;
    int drawn_ = 0; // lines of the block on screen
};

// Whether `stream` is a terminal tall enough for `lines` live lines: the
// cursor must be able to move back up to the first of them.
bool liveTerminal(std::FILE* stream, int lines);

// The first `width` characters of `line` that show, with every escape code
// (a colour) kept; a colour cut short is ended.
QString visibleLeft(const QString& line, int width);

// A progress bar of `width` cells for `percent`: "#####-----".
QString progressBar(int percent, int width);

} // namespace rqv5::cli
