#include "live_lines.h"

#include "cli_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace rqv5::cli {

void LiveLines::draw(const QStringList& lines) {
    const int width = columns();
    QString text;
    if (drawn_ > 0)
        text += QStringLiteral("\x1b[%1A").arg(drawn_); // back to the block's first line
    for (const QString& line : lines)
        text +=
            QStringLiteral("\r\x1b[2K") + (width > 0 ? visibleLeft(line, width) : line) + QLatin1Char('\n');
    // A block drawn shorter than the last one (the window widened, and a line
    // that wrapped no longer does) leaves nothing of the old one below it.
    if (int(lines.size()) < drawn_)
        text += QStringLiteral("\x1b[J");
    drawn_ = int(lines.size());
    write(text);
}

void LiveLines::clear() {
    if (drawn_ > 0)
        write(QStringLiteral("\x1b[%1A\r\x1b[J").arg(drawn_));
    drawn_ = 0;
}

void LiveLines::message(const QString& text) {
    clear();
    const int width = columns();
    printErr(width > 0 ? wrapText(text, width) : text);
}

void LiveLines::above(const QString& text) {
    clear();
    const int width = columns();
    write(width > 0 ? wrapText(text, width) : text);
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

void LiveLines::write(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream_);
    std::fflush(stream_);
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
    bool painted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('\x1b')) {
            const qsizetype end = line.indexOf(QLatin1Char('m'), i);
            const QString code = line.mid(i, end < 0 ? -1 : end - i + 1);
            out += code;
            painted = code != QStringLiteral("\x1b[0m");
            i += code.size() - 1;
        } else if (shown < width) {
            out += line[i];
            ++shown;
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
