#include "line_reader.h"

#include <QIODevice>

namespace rqv5 {

LineReader::Result LineReader::next(std::string_view& line) {
    const Result read = readRaw();
    if (read != Result::Line)
        return read;
    ++lineNumber_;
    line = text_;
    // Editors on some systems put a byte-order mark before UTF-8 text, and leave
    // blanks at the ends of lines; neither is part of a record.
    if (lineNumber_ == 1 && line.substr(0, 3) == "\xEF\xBB\xBF")
        line.remove_prefix(3);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return Result::Line;
}

LineReader::Result LineReader::readRaw() {
    text_.clear();
    if (!ensureByte())
        return failed_ ? Result::Error : Result::End;
    for (;;) {
        if (!ensureByte())
            return failed_ ? Result::Error : Result::Line;
        const char c = buffer_[pos_++];
        if (c == '\n')
            return Result::Line;
        if (c == '\r') {
            if (ensureByte() && buffer_[pos_] == '\n')
                ++pos_;
            return failed_ ? Result::Error : Result::Line;
        }
        if (text_.size() < MaxLineLength)
            text_.push_back(c);
    }
}

// True when at least one unread byte is in the buffer.
bool LineReader::ensureByte() {
    if (pos_ < filled_)
        return true;
    if (atEnd_ || failed_)
        return false;
    const qint64 n = device_.read(buffer_.data(), ChunkSize);
    if (n < 0) {
        failed_ = true;
        error_ = device_.errorString();
        return false;
    }
    if (n == 0) {
        atEnd_ = true;
        return false;
    }
    total_ += n;
    if (total_ > MaxImageFileSize) {
        failed_ = true;
        error_ = QStringLiteral("larger than %1 bytes").arg(MaxImageFileSize);
        return false;
    }
    pos_ = 0;
    filled_ = static_cast<std::size_t>(n);
    return true;
}

} // namespace rqv5
