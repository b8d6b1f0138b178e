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
        text += QStringLiteral("\r\x1b[2K") + (width > 0 ? line.left(width) : line) + QLatin1Char('\n');
    drawn_ = int(lines.size());
    write(text);
}

void LiveLines::message(const QString& text) {
    if (drawn_ > 0)
        write(QStringLiteral("\x1b[%1A\r\x1b[J").arg(drawn_));
    drawn_ = 0;
    printErr(text);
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

QString progressBar(int percent, int width) {
    const int filled = width * percent / 100;
    return QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('-'));
}

} // namespace rqv5::cli
