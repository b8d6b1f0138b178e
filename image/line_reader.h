#pragma once

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

namespace rqv5 {

// Longest file that is read at all. The largest sensible image file of a 256 KB
// flash is under a megabyte; the limit keeps a mistaken drop of some huge file
// from freezing the window and keeps the line count far from overflowing.
constexpr qint64 MaxImageFileSize = qint64(64) * 1024 * 1024;

// Characters kept of one line; the rest of a longer line is read and dropped. Both
// formats look at fewer characters (an S-record at most 512, a HEX line of more
// than 521 characters is refused by its length), so nothing they decide changes
// and memory per line stays bounded even for a file without line ends.
constexpr std::size_t MaxLineLength = 4096;

// Reads an image file's lines as the formats see them: without their line ends
// (LF, CR LF or a lone CR), without a UTF-8 byte-order mark before the first line,
// and without blanks or tabs after the last character. It keeps at most
// MaxLineLength characters of each line and refuses to read past MaxImageFileSize
// bytes.
class LineReader {
public:
    enum class Result { Line, End, Error };

    explicit LineReader(QIODevice& device) : device_(device) { text_.reserve(MaxLineLength); }

    // The next line in `line`, valid until the following call.
    Result next(std::string_view& line);

    // Lines read so far: the 1-based number of the last one.
    std::int32_t lineNumber() const { return lineNumber_; }

    // Why the last call returned Error.
    const QString& error() const { return error_; }

private:
    static constexpr qint64 ChunkSize = 64 * 1024;

    Result readRaw();
    bool ensureByte();

    QIODevice& device_;
    std::vector<char> buffer_ = std::vector<char>(ChunkSize);
    std::string text_;
    std::size_t pos_ = 0;
    std::size_t filled_ = 0;
    qint64 total_ = 0;
    std::int32_t lineNumber_ = 0;
    bool atEnd_ = false;
    bool failed_ = false;
    QString error_;
};

} // namespace rqv5
