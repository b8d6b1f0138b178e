#include "live_lines.h"

#include "cli_output.h"

#include <algorithm>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rqv5::cli {

namespace {

// The columns `line` takes on the terminal: its characters but its escape
// codes, a wide one (kana, kanji) two.
int visibleWidth(const QString& line) {
    int shown = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('\x1b')) {
            const qsizetype end = line.indexOf(QLatin1Char('m'), i);
            if (end < 0)
                break;
            i = end;
        } else {
            shown += displayColumns(line[i]);
        }
    }
    return shown;
}

} // namespace

int LiveLines::rowsOnScreen(int width) const {
    if (width <= 0 || width == drawnColumns_)
        return int(drawnWidths_.size()); // each line was cut to fit its row
    int rows = 0;
    for (const int shown : drawnWidths_)
        rows += std::max(1, (shown + width - 1) / width);
    return rows;
}

void LiveLines::draw(const QStringList& lines) {
    const int width = columns();
    const int rows = rowsOnScreen(width);
    const bool resized = !drawnWidths_.isEmpty() && width != drawnColumns_;
    QString text;
    if (rows > 0)
        text += QStringLiteral("\x1b[%1A").arg(rows); // back to the block's first line
    // Resized: the old block goes whole, whatever the terminal made of it.
    if (resized)
        text += QStringLiteral("\r\x1b[J");
    QList<int> widths;
    for (const QString& line : lines) {
        const QString shown = width > 0 ? visibleLeft(line, width) : line;
        widths << visibleWidth(shown);
        text += QStringLiteral("\r\x1b[2K") + shown + QLatin1Char('\n');
    }
    // A block drawn shorter than the last one leaves nothing of the old one
    // below it.
    if (!resized && lines.size() < drawnWidths_.size())
        text += QStringLiteral("\x1b[J");
    drawnWidths_ = widths;
    drawnColumns_ = width;
    write(stream_, text);
}

void LiveLines::clear() {
    if (const int rows = rowsOnScreen(columns()); rows > 0)
        write(stream_, QStringLiteral("\x1b[%1A\r\x1b[J").arg(rows));
    drawnWidths_.clear();
}

void LiveLines::message(const QString& text) {
    clear();
    const int width = columns();
    write(errors_, width > 0 ? wrapText(text, width) : text);
}

void LiveLines::above(const QString& text) {
    clear();
    const int width = columns();
    write(stream_, width > 0 ? wrapText(text, width) : text);
}

int LiveLines::columns() const {
    winsize size{};
    if (::ioctl(::fileno(stream_), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

int LiveLines::rows() const {
    winsize size{};
    if (::ioctl(::fileno(stream_), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_row;
}

void LiveLines::write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

bool liveTerminal(std::FILE* stream, int lines) {
    const int fd = ::fileno(stream);
    winsize size{};
    if (::isatty(fd) != 1)
        return false;
    return ::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_row > lines;
}

QString visibleLeft(const QString& line, int width) {
    QString out;
    int shown = 0;
    bool full = false;
    bool painted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('\x1b')) {
            const qsizetype end = line.indexOf(QLatin1Char('m'), i);
            const QString code = line.mid(i, end < 0 ? -1 : end - i + 1);
            out += code;
            painted = code != QStringLiteral("\x1b[0m");
            i += code.size() - 1;
        } else if (!full) {
            // A wide character that would straddle the last column is left
            // out whole, and nothing after it shows.
            const int columns = displayColumns(line[i]);
            full = shown + columns > width;
            if (!full) {
                out += line[i];
                shown += columns;
            }
        }
    }
    if (painted)
        out += QStringLiteral("\x1b[0m");
    return out;
}

QString progressBar(int percent, int width) {
    const int filled = width * percent / 100;
    return QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('-'));
}

} // namespace rqv5::cli
