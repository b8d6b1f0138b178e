#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>

namespace rqv5::cli {

// A block of lines at the bottom of a terminal, drawn again in place at each
// redraw. Each line is cut to the terminal's width, read again at every
// redraw so that a resized window is followed: a line that wrapped would take
// two rows, and moving back up over the block would then leave one behind at
// every redraw. A terminal narrowed since the last draw may have wrapped the
// lines drawn then (tmux and many others re-wrap what is on screen), so the
// block is then drawn again whole from the row where its first line now is.
class LiveLines {
public:
    // Messages go to `errors`, standard error unless told.
    explicit LiveLines(std::FILE* stream, std::FILE* errors = stderr) : stream_(stream), errors_(errors) {}

    // Draws `lines` over the block drawn last.
    void draw(const QStringList& lines);
    // Takes the block away and prints `text` (a message for standard error,
    // ending in a newline, wrapped between words to the terminal) where it
    // began; the next draw puts the block below it.
    void message(const QString& text);
    // The same for text of the block's own stream (a header).
    void above(const QString& text);
    // Leaves the block on screen as it is: what is printed next goes below it.
    void release() { drawnWidths_.clear(); }
    // Whether a block is on screen to be drawn again in place.
    bool drawn() const { return !drawnWidths_.isEmpty(); }
    // The terminal echoed a line typed below the block (`columns` wide): the
    // next draw goes back over it too.
    void echoed(int columns) {
        if (!drawnWidths_.isEmpty())
            drawnWidths_ << columns;
    }
    // The terminal's width and height, or 0 when it does not say.
    int columns() const;
    int rows() const;

private:
    // The rows the block drawn last takes on a terminal `width` wide now.
    int rowsOnScreen(int width) const;
    void clear();
    void write(std::FILE* stream, const QString& text);

    std::FILE* stream_;
    std::FILE* errors_;
    QList<int> drawnWidths_; // the visible width of each line of the block on screen
    int drawnColumns_ = 0;   // the terminal's width when it was drawn
};

// Whether `stream` is a terminal tall enough for `lines` live lines: the
// cursor must be able to move back up to the first of them.
bool liveTerminal(std::FILE* stream, int lines);

// What of `line` shows in its first `width` columns (a wide character takes
// two), with every escape code (a colour) kept; a colour cut short is ended.
QString visibleLeft(const QString& line, int width);

// A progress bar of `width` cells for `percent`: "#####-----".
QString progressBar(int percent, int width);

} // namespace rqv5::cli
