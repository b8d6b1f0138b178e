#pragma once

#include "line_reader.h"
#include "load_code.h"
#include "memory_image.h"

#include <QString>
#include <cstdint>

class QIODevice;

namespace rqv5 {

// Which format a file is read as: Intel HEX when the last three characters of the
// path, upper-cased, are "HEX" (".hex", ".Hex", or a name that merely ends in those
// letters), Motorola S-records for every other path.
enum class ImageFileFormat { SRecord, IntelHex };
ImageFileFormat imageFileFormatForPath(const QString& path);

// What a file load came to.
struct FileLoadOutcome {
    enum class Kind { Loaded, LineRejected, FileError };
    // What a refused file turned out to hold, where that says more than its code.
    enum class Content {
        AsNamed,     // nothing telling: lines of the format its name chose, or other text
        Empty,       // no line at all, or only blank lines (a byte-order mark is blank)
        OtherFormat, // its first line is a record of the other format: the name misleads
    };

    Kind kind = Kind::FileError;
    // The code of the rejected line or file check; Accepted for the other kinds.
    LoadCode code = LoadCode::Accepted;
    // Lines read, the rejected one included: its 1-based line number.
    std::int32_t lineNumber = 0;
    // Why a FileError happened, for a log and the command line.
    QString reason;
    // The format the file was read as.
    ImageFileFormat format = ImageFileFormat::SRecord;
    Content content = Content::AsNamed;

    bool loaded() const { return kind == Kind::Loaded; }
    // One line for a log or the command line: why the file was refused, with its
    // line ("line 12: the checksum does not match, ... (code 12)"), and how to name
    // a file of the other format. Empty for a load that succeeded.
    QString explanation() const;
};

// Loads an image file into `image`. The file is read line by line into a separate,
// cleared image in the format imageFileFormatForPath() chooses (IntelHexFile or
// SRecordFile, which say what each checks); `image` is replaced only when every
// line up to the end of the file was accepted and the file as a whole passed its
// checks. After any failure `image` is exactly as it was, so a following write
// cannot send a partly loaded or damaged file to the radio.
//
// Files are held to more than the lines of the built-in image, which load
// leniently: a byte that slipped in a file must not reach a radio.
//   - Each line is checked by its format; the load stops at the first line
//     rejected (LineRejected, its code and line number). An S-record whose data
//     lies outside 0xC0000..0xFFFFF gives FileError, with the line in `reason`.
//   - The file must end as its format requires (an S7, S8 or S9 record somewhere;
//     ":00000001FF" as the last line of a HEX file). Otherwise code 14, on the
//     line after the last one: the end record that is missing.
//   - A file whose lines store no byte other than 0xFF gives code 15 on its last
//     line: an update of it would erase the radio and write nothing.
//   - Lines are read by LineReader: a UTF-8 byte-order mark before the first line
//     and blanks or tabs at the end of a line are dropped before the check.
//
// A path that is not a regular file or cannot be opened, a read error, and a file
// above MaxImageFileSize give FileError. LoadError is left at the outcome's code.
FileLoadOutcome LoadImageFile(const QString& path, MemoryImage& image, std::int16_t& LoadError);

// The same load from an already open device, for sources other than a file path.
FileLoadOutcome LoadImageStream(QIODevice& device, ImageFileFormat format, MemoryImage& image,
                                std::int16_t& LoadError);

} // namespace rqv5
