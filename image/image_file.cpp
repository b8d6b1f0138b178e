#include "image_file.h"

#include "errors.h"
#include "hex_field.h"
#include "image_summary.h"
#include "srecord.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <cctype>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rqv5 {

namespace {

constexpr std::string_view HexEndRecord = ":00000001FF";
constexpr std::uint64_t FirstAddress = MemoryImage::FirstRow * 16ULL;
constexpr std::uint64_t LastAddress = MemoryImage::LastRow * 16ULL + 15;

bool isHexEndRecord(std::string_view line) {
    if (line.size() != HexEndRecord.size())
        return false;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(line[i])) != HexEndRecord[i])
            return false;
    return true;
}

// The sum of the byte pairs from index `from` (0-based) to the end of the line,
// read strictly; nullopt when a pair is not two hexadecimal digits or one is cut short.
std::optional<unsigned> sumOfBytePairs(std::string_view line, std::size_t from) {
    if ((line.size() - from) % 2 != 0)
        return std::nullopt;
    unsigned sum = 0;
    for (std::size_t i = from; i + 1 < line.size(); i += 2) {
        const int hi = hexDigitValue(line[i]);
        const int lo = hexDigitValue(line[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        sum += static_cast<unsigned>(hi * 16 + lo);
    }
    return sum;
}

// Every byte pair from the byte count through the checksum, read strictly: a record
// whose pairs are not all hexadecimal fails as surely as one whose sum is wrong.
bool hexChecksumOk(std::string_view line) {
    const auto sum = sumOfBytePairs(line, 1);
    return sum && (*sum & 0xFF) == 0;
}

void checkAddressRecord(HexBase& base, std::string_view line, std::uint64_t count, char type,
                        std::int16_t& LoadError) {
    if (count != 2) {
        LoadError = hex_code::BadAddressRecord;
        return;
    }
    if (!hexChecksumOk(line)) {
        LoadError = hex_code::BadChecksum;
        return;
    }
    const auto value = static_cast<std::uint32_t>(readHexField(line, 10, 4));
    base.address = type == '2' ? value << 4 : value << 16;
}

void checkDataRecord(MemoryImage& image, const HexBase& base, std::string_view line, std::uint64_t count,
                     std::int16_t& LoadError) {
    const std::uint64_t offset = readHexField(line, 4, 4);
    const std::uint64_t column = readHexField(line, 7, 1);
    if (offset + count > 0x10000) {
        LoadError = hex_code::PastSegmentEnd;
        return;
    }
    const std::uint64_t first = base.address + offset;
    if (first < FirstAddress || first + count - 1 > LastAddress) {
        LoadError = hex_code::OutsideImage;
        return;
    }
    if (column > 15) {
        LoadError = hex_code::ColumnOutOfRange;
        return;
    }
    if (!hexChecksumOk(line)) {
        LoadError = hex_code::BadChecksum;
        return;
    }
    for (std::uint64_t k = 0; k < count; ++k) {
        const auto address = static_cast<std::int64_t>(first + k);
        const auto b = static_cast<std::int16_t>(readHexField(line, 10 + 2 * k, 2));
        if (b < 0xFF)
            image.RowHasData(address >> 4) = MemoryImage::True;
        image.ImageData(address >> 4, address & 0xF) = b;
    }
}

// The checks an S-record line of a file passes before the lenient line parser
// sees it. Lines that do not begin with "S" are left to the parser (code 9).
// Returns 0, or the code of the first check that fails; `outside` is set when the
// record's data would land outside the image.
struct SRecordCheck {
    std::int16_t code = 0;
    bool endRecord = false;
    bool outside = false;
    std::uint64_t firstAddress = 0;
    std::uint64_t dataBytes = 0;
};

SRecordCheck checkSRecordLine(std::string_view line) {
    SRecordCheck check;
    if (line.empty() || line[0] != 'S')
        return check;
    // Address bytes of each record type; S4 is reserved and has no layout.
    constexpr int addressBytes[10] = {2, 2, 3, 4, -1, 2, 3, 4, 3, 2};
    const char typeChar = line.size() >= 2 ? line[1] : '\0';
    const int type = typeChar >= '0' && typeChar <= '9' ? typeChar - '0' : -1;
    const int countHigh = line.size() >= 4 ? hexDigitValue(line[2]) : -1;
    const int countLow = line.size() >= 4 ? hexDigitValue(line[3]) : -1;
    if (type < 0 || addressBytes[type] < 0 || countHigh < 0 || countLow < 0) {
        check.code = file_code::SRecordChecksum;
        return check;
    }
    const auto count = static_cast<std::uint64_t>(countHigh * 16 + countLow);
    if (line.size() != 4 + 2 * count || count < static_cast<std::uint64_t>(addressBytes[type]) + 1) {
        check.code = file_code::SRecordLength;
        return check;
    }
    const auto sum = sumOfBytePairs(line, 2);
    if (!sum || (*sum & 0xFF) != 0xFF) {
        check.code = file_code::SRecordChecksum;
        return check;
    }
    check.endRecord = type >= 7;
    if (type >= 1 && type <= 3) {
        check.firstAddress = readHexField(line, 5, 2 * static_cast<std::size_t>(addressBytes[type]));
        check.dataBytes = count - static_cast<std::uint64_t>(addressBytes[type]) - 1;
        check.outside = check.dataBytes > 0 && (check.firstAddress < FirstAddress ||
                                                check.firstAddress + check.dataBytes - 1 > LastAddress);
    }
    return check;
}

// A line of a file as the parsers see it: without a byte-order mark before the
// first line, and without blanks or tabs after the last character.
std::string_view trimmedLine(std::string_view line, bool firstLine) {
    if (firstLine && line.substr(0, 3) == "\xEF\xBB\xBF")
        line.remove_prefix(3);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

bool hasData(const MemoryImage& image) {
    for (int row = MemoryImage::FirstRow; row <= MemoryImage::LastRow; ++row)
        if (image.RowHasData(row) == MemoryImage::True)
            return true;
    return false;
}

// Reads a device as lines without their line ends (LF, CR LF or a lone CR), keeping
// at most MaxLineLength characters of each and refusing to read past
// MaxImageFileSize bytes.
class LineReader {
public:
    enum class Result { Line, End, Error };

    explicit LineReader(QIODevice& device) : device_(device) {}

    Result next(std::string& line) {
        line.clear();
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
            if (line.size() < MaxLineLength)
                line.push_back(c);
        }
    }

    const QString& error() const { return error_; }

private:
    static constexpr qint64 ChunkSize = 64 * 1024;

    // True when at least one unread byte is in the buffer.
    bool ensureByte() {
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

    QIODevice& device_;
    std::vector<char> buffer_ = std::vector<char>(ChunkSize);
    std::size_t pos_ = 0;
    std::size_t filled_ = 0;
    qint64 total_ = 0;
    bool atEnd_ = false;
    bool failed_ = false;
    QString error_;
};

FileLoadOutcome fileError(QString reason, std::int32_t lineNumber = 0) {
    FileLoadOutcome outcome;
    outcome.kind = FileLoadOutcome::Kind::FileError;
    outcome.lineNumber = lineNumber;
    outcome.reason = std::move(reason);
    return outcome;
}

} // namespace

void CheckHexLine(MemoryImage& image, HexBase& base, std::string_view line, std::int16_t& LoadError) {
    LoadError = hex_code::Accepted;
    if (line.empty() || line[0] != ':') {
        LoadError = hex_code::NotAHexRecord;
        return;
    }
    if (line.size() <= 12) {
        if (!isHexEndRecord(line))
            LoadError = hex_code::TooShort;
        return;
    }
    const std::uint64_t count = readHexField(line, 2, 2);
    if (count > 16) {
        LoadError = hex_code::CountTooLarge;
        return;
    }
    if (line.size() != 2 * count + 11) {
        LoadError = hex_code::LengthMismatch;
        return;
    }
    if (line[7] != '0') {
        LoadError = hex_code::TypeNotZeroFirst;
        return;
    }
    switch (const char type = line[8]) {
    case '0':
        checkDataRecord(image, base, line, count, LoadError);
        return;
    case '1': // end of file
    case '3': // start segment address
    case '5': // start linear address
        if (!hexChecksumOk(line))
            LoadError = hex_code::BadChecksum;
        return;
    case '2':
    case '4':
        checkAddressRecord(base, line, count, type, LoadError);
        return;
    default:
        LoadError = hex_code::UnknownType;
        return;
    }
}

ImageFileFormat imageFileFormatForPath(const QString& path) {
    return path.right(3).toUpper() == QLatin1String("HEX") ? ImageFileFormat::IntelHex
                                                           : ImageFileFormat::SRecord;
}

QString FileLoadOutcome::message() const {
    switch (kind) {
    case Kind::Loaded:
        return {};
    case Kind::LineRejected:
        return QStringLiteral("Error Code = %1 ; line number = %2").arg(code).arg(lineNumber);
    case Kind::FileError:
        break;
    }
    return QStringLiteral("File Open Error");
}

QString FileLoadOutcome::title() const {
    switch (kind) {
    case Kind::Loaded:
        return {};
    case Kind::LineRejected:
        return QStringLiteral("Error");
    case Kind::FileError:
        break;
    }
    return QStringLiteral("ERROR");
}

QString loadCodeText(std::int16_t code) {
    switch (code) {
    case 0:
        return QStringLiteral("accepted");
    case load_code::NotAnSRecord:
        return QStringLiteral("the line does not begin with \"S\" (S-record) or \":\" (Intel HEX)");
    case hex_code::TooShort:
        return QStringLiteral("the line is too short for an Intel HEX record");
    case hex_code::CountTooLarge:
        return QStringLiteral("the byte count is above 16");
    case hex_code::LengthMismatch:
        return QStringLiteral("the line's length does not match its byte count");
    case hex_code::TypeNotZeroFirst:
    case hex_code::UnknownType:
        return QStringLiteral("unknown record type");
    case hex_code::OutsideImage:
        return QStringLiteral("data outside 0xC0000..0xFFFFF");
    case hex_code::ColumnOutOfRange:
        return QStringLiteral("column above 15");
    case 7:
        return QStringLiteral("the record crosses a 16-byte row");
    case hex_code::BadChecksum:
        return QStringLiteral("the checksum does not match, or a byte is not two hexadecimal digits");
    case hex_code::BadAddressRecord:
        return QStringLiteral("an address record without exactly two bytes");
    case file_code::SRecordChecksum:
        return QStringLiteral("the checksum does not match, or a character is not hexadecimal");
    case file_code::SRecordLength:
        return QStringLiteral("the byte count does not match the line's length");
    case file_code::NoEndRecord:
        return QStringLiteral("the file does not end with an end record (cut short?)");
    case file_code::NoData:
        return QStringLiteral("the file holds no data byte other than 0xFF");
    case hex_code::PastSegmentEnd:
        return QStringLiteral("the record runs past offset 0xFFFF of its segment");
    default:
        return QStringLiteral("refused");
    }
}

QString FileLoadOutcome::explanation() const {
    switch (kind) {
    case Kind::Loaded:
        return {};
    case Kind::LineRejected:
        return QStringLiteral("line %1: %2 (code %3)").arg(lineNumber).arg(loadCodeText(code)).arg(code);
    case Kind::FileError:
        break;
    }
    return reason;
}

FileLoadOutcome::Icon FileLoadOutcome::icon() const {
    switch (kind) {
    case Kind::Loaded:
        return Icon::None;
    case Kind::LineRejected:
        return Icon::Warning;
    case Kind::FileError:
        break;
    }
    return Icon::Error;
}

FileLoadOutcome LoadImageStream(QIODevice& device, ImageFileFormat format, MemoryImage& image,
                                std::int16_t& LoadError) {
    LoadError = 0;
    std::int32_t lineNumber = 0;
    const auto rejected = [&](std::int16_t code, std::int32_t line) {
        LoadError = code;
        FileLoadOutcome outcome;
        outcome.kind = FileLoadOutcome::Kind::LineRejected;
        outcome.code = code;
        outcome.lineNumber = line;
        outcome.format = format;
        return outcome;
    };
    const auto failed = [&](QString reason) {
        FileLoadOutcome outcome = fileError(std::move(reason), lineNumber);
        outcome.format = format;
        return outcome;
    };
    try {
        MemoryImage loading;
        HexBase base;
        LineReader reader(device);
        std::string text;
        text.reserve(MaxLineLength);
        bool sawEnd = false;
        for (;;) {
            const auto read = reader.next(text);
            if (read == LineReader::Result::End)
                break;
            if (read == LineReader::Result::Error)
                return failed(
                    QStringLiteral("read error after line %1: %2").arg(lineNumber).arg(reader.error()));
            ++lineNumber;
            const std::string_view line = trimmedLine(text, lineNumber == 1);
            if (format == ImageFileFormat::IntelHex) {
                CheckHexLine(loading, base, line, LoadError);
                sawEnd = isHexEndRecord(line); // the end record must be the file's last line
            } else {
                const SRecordCheck check = checkSRecordLine(line);
                if (check.code != 0)
                    return rejected(check.code, lineNumber);
                if (check.outside)
                    return failed(QStringLiteral("line %1: data at %2..%3 lies outside 0xC0000..0xFFFFF")
                                      .arg(lineNumber)
                                      .arg(flashAddressText(static_cast<std::uint32_t>(check.firstAddress)),
                                           flashAddressText(static_cast<std::uint32_t>(
                                               check.firstAddress + check.dataBytes - 1))));
                sawEnd = sawEnd || check.endRecord;
                LoadSRecordLine(loading, line, LoadError);
            }
            if (LoadError != 0)
                return rejected(LoadError, lineNumber);
        }
        if (!sawEnd)
            return rejected(file_code::NoEndRecord, lineNumber + 1);
        if (!hasData(loading))
            return rejected(file_code::NoData, lineNumber);
        image = loading;
    } catch (const std::exception& e) {
        // An S-record byte outside the image that the line check let through
        // (SubscriptError), or running out of memory.
        return failed(QStringLiteral("line %1: %2").arg(lineNumber).arg(QString::fromUtf8(e.what())));
    }
    FileLoadOutcome outcome;
    outcome.kind = FileLoadOutcome::Kind::Loaded;
    outcome.lineNumber = lineNumber;
    outcome.format = format;
    return outcome;
}

FileLoadOutcome LoadImageFile(const QString& path, MemoryImage& image, std::int16_t& LoadError) {
    LoadError = 0;
    const ImageFileFormat format = imageFileFormatForPath(path);
    const auto failed = [format](QString reason) {
        FileLoadOutcome outcome = fileError(std::move(reason));
        outcome.format = format;
        return outcome;
    };
    const QFileInfo info(path);
    // Devices, pipes and directories are refused before opening: a pipe would block
    // the open, and a device such as /dev/zero never ends.
    if (!info.exists())
        return failed(QStringLiteral("%1: no such file").arg(path));
    if (!info.isFile())
        return failed(QStringLiteral("%1: not a regular file").arg(path));
    if (info.size() > MaxImageFileSize)
        return failed(QStringLiteral("%1: larger than %2 bytes").arg(path).arg(MaxImageFileSize));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return LoadImageStream(file, format, image, LoadError);
}

} // namespace rqv5
