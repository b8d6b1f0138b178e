#include "image_file.h"

#include "intel_hex_file.h"
#include "record_format.h"
#include "srecord_file.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <exception>
#include <memory>
#include <string_view>

namespace rqv5 {

namespace {

using Content = FileLoadOutcome::Content;

std::unique_ptr<RecordFormat> recordFormatFor(ImageFileFormat format) {
    if (format == ImageFileFormat::IntelHex)
        return std::make_unique<IntelHexFile>();
    return std::make_unique<SRecordFile>();
}

char recordMarkOf(ImageFileFormat format) {
    return format == ImageFileFormat::IntelHex ? IntelHexFile::RecordMark : SRecordFile::RecordMark;
}

char otherRecordMark(ImageFileFormat format) {
    return format == ImageFileFormat::IntelHex ? SRecordFile::RecordMark : IntelHexFile::RecordMark;
}

bool hasData(const MemoryImage& image) {
    for (int row = MemoryImage::FirstRow; row <= MemoryImage::LastRow; ++row)
        if (image.RowHasData(row) == MemoryImage::True)
            return true;
    return false;
}

FileLoadOutcome outcomeOf(FileLoadOutcome::Kind kind, ImageFileFormat format, std::int32_t lineNumber) {
    FileLoadOutcome outcome;
    outcome.kind = kind;
    outcome.format = format;
    outcome.lineNumber = lineNumber;
    return outcome;
}

FileLoadOutcome rejected(ImageFileFormat format, LoadCode code, std::int32_t lineNumber,
                         Content content = Content::AsNamed) {
    FileLoadOutcome outcome = outcomeOf(FileLoadOutcome::Kind::LineRejected, format, lineNumber);
    outcome.code = code;
    outcome.content = content;
    return outcome;
}

FileLoadOutcome fileError(ImageFileFormat format, QString reason, std::int32_t lineNumber = 0) {
    FileLoadOutcome outcome = outcomeOf(FileLoadOutcome::Kind::FileError, format, lineNumber);
    outcome.reason = std::move(reason);
    return outcome;
}

// What a file whose first line was no record of its format holds. A blank first
// line reads on: a file of nothing but blank lines is simply empty. The rest of
// the file is not checked for the other format; its first line is telling enough.
Content contentAfterFirstLine(LineReader& reader, ImageFileFormat format, std::string_view firstLine) {
    if (!firstLine.empty())
        return firstLine[0] == otherRecordMark(format) ? Content::OtherFormat : Content::AsNamed;
    std::string_view line;
    LineReader::Result read;
    while ((read = reader.next(line)) == LineReader::Result::Line)
        if (!line.empty())
            return Content::AsNamed;
    return read == LineReader::Result::End ? Content::Empty : Content::AsNamed;
}

// Every line of the file into `loading`, then the checks on the file as a whole.
FileLoadOutcome readRecords(LineReader& reader, ImageFileFormat format, MemoryImage& loading) {
    const std::unique_ptr<RecordFormat> records = recordFormatFor(format);
    std::string_view line;
    for (;;) {
        const LineReader::Result read = reader.next(line);
        if (read == LineReader::Result::End)
            break;
        const std::int32_t lineNumber = reader.lineNumber();
        if (read == LineReader::Result::Error)
            return fileError(
                format, QStringLiteral("read error after line %1: %2").arg(lineNumber).arg(reader.error()),
                lineNumber);
        const LoadCode code = records->applyLine(loading, line);
        if (code == LoadCode::Accepted)
            continue;
        const Content content = code == LoadCode::NotARecord && lineNumber == 1
                                    ? contentAfterFirstLine(reader, format, line)
                                    : Content::AsNamed;
        return rejected(format, code, lineNumber, content);
    }
    const std::int32_t lines = reader.lineNumber();
    if (!records->ended())
        return rejected(format, LoadCode::NoEndRecord, lines + 1,
                        lines == 0 ? Content::Empty : Content::AsNamed);
    if (!hasData(loading))
        return rejected(format, LoadCode::NoData, lines);
    return outcomeOf(FileLoadOutcome::Kind::Loaded, format, lines);
}

} // namespace

ImageFileFormat imageFileFormatForPath(const QString& path) {
    return path.right(3).toUpper() == QLatin1String("HEX") ? ImageFileFormat::IntelHex
                                                           : ImageFileFormat::SRecord;
}

QString FileLoadOutcome::explanation() const {
    switch (kind) {
    case Kind::Loaded:
        return {};
    case Kind::FileError:
        return reason;
    case Kind::LineRejected:
        break;
    }
    const QString why = content == Content::Empty ? QStringLiteral("the file is empty")
                                                  : loadCodeText(code, recordMarkOf(format));
    QString text = QStringLiteral("line %1: %2 (code %3)").arg(lineNumber).arg(why).arg(toLoadError(code));
    if (content == Content::OtherFormat)
        text += format == ImageFileFormat::IntelHex
                    ? QStringLiteral("; the file holds S-records: name it without .hex")
                    : QStringLiteral("; the file holds Intel HEX: name it with .hex");
    return text;
}

FileLoadOutcome LoadImageStream(QIODevice& device, ImageFileFormat format, MemoryImage& image,
                                std::int16_t& LoadError) {
    LineReader reader(device);
    FileLoadOutcome outcome;
    try {
        MemoryImage loading;
        outcome = readRecords(reader, format, loading);
        if (outcome.loaded())
            image = loading;
    } catch (const std::exception& e) {
        // An S-record's data outside the image (RuntimeError), or running out of memory.
        outcome = fileError(
            format, QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(QString::fromUtf8(e.what())),
            reader.lineNumber());
    }
    LoadError = toLoadError(outcome.code);
    return outcome;
}

FileLoadOutcome LoadImageFile(const QString& path, MemoryImage& image, std::int16_t& LoadError) {
    LoadError = 0;
    const ImageFileFormat format = imageFileFormatForPath(path);
    const QFileInfo info(path);
    // Devices, pipes and directories are refused before opening: a pipe would block
    // the open, and a device such as /dev/zero never ends.
    if (!info.exists())
        return fileError(format, QStringLiteral("%1: no such file").arg(path));
    if (!info.isFile())
        return fileError(format, QStringLiteral("%1: not a regular file").arg(path));
    if (info.size() > MaxImageFileSize)
        return fileError(format, QStringLiteral("%1: larger than %2 bytes").arg(path).arg(MaxImageFileSize));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fileError(format, QStringLiteral("%1: %2").arg(path, file.errorString()));
    return LoadImageStream(file, format, image, LoadError);
}

} // namespace rqv5
