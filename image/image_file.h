#pragma once

#include "memory_image.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

class QIODevice;

namespace rqv5 {

// Status codes that CheckHexLine leaves in LoadError, in the order the checks run.
namespace hex_code {
constexpr std::int16_t Accepted = 0;
constexpr std::int16_t NotAHexRecord = 9;     // the line does not begin with ":"
constexpr std::int16_t TooShort = 1;          // 12 characters or fewer, and not ":00000001FF"
constexpr std::int16_t CountTooLarge = 2;     // byte count above 16
constexpr std::int16_t LengthMismatch = 3;    // length is not 11 + 2 x byte count
constexpr std::int16_t TypeNotZeroFirst = 4;  // first digit of the record type is not "0"
constexpr std::int16_t UnknownType = 10;      // record type other than 00..05
constexpr std::int16_t BadAddressRecord = 11; // a 02 or 04 record whose byte count is not 2
constexpr std::int16_t OutsideImage = 5;      // data outside 0xC0000..0xFFFFF
constexpr std::int16_t ColumnOutOfRange = 6;  // column above 15 (a single digit never is)
constexpr std::int16_t BadChecksum = 8;       // byte pairs do not sum to 0 mod 256, or are not hex
constexpr std::int16_t PastSegmentEnd = 16;   // a data record runs past offset 0xFFFF of its segment
} // namespace hex_code
// Code 7 (a data record that crossed a 16-byte row) is no longer given: records
// from common tools start wherever their data starts and run on into the next row.

// Codes of the checks on a whole file, after its lines: S-record lines are held to
// their checksum and length, and a file must end properly and carry data.
namespace file_code {
constexpr std::int16_t SRecordChecksum = 12; // checksum wrong, or a character that is not hexadecimal
constexpr std::int16_t SRecordLength = 13;   // the count does not match the line, or is too small
constexpr std::int16_t NoEndRecord = 14;     // no S7/S8/S9, or a HEX file not ending in ":00000001FF"
constexpr std::int16_t NoData = 15;          // nothing but 0xFF bytes, or no data at all
} // namespace file_code

// A short English description of a load code, for logs and the command line.
QString loadCodeText(std::int16_t code);

// The base address that Intel HEX address records set for the data records after
// them: segment x 16 from an extended segment address record (02), upper 16 bits
// << 16 from an extended linear address record (04). It is 0 at the start of a file.
struct HexBase {
    std::uint32_t address = 0;
};

// Checks one Intel HEX line and stores the bytes of a data record into `image`.
// Character positions below are 1-based, as the record format is usually described.
//
// The checks, in order; the first that fails sets its code and nothing is stored:
//   9  first character is not ":"
//   1  the line has 12 characters or fewer; the end record ":00000001FF" (in either
//      case) is accepted instead
//   2  byte count n (characters 2-3) above 16
//   3  line length other than 2n + 11
//   4  character 8 (first type digit) is not "0"
//   then by character 9 (second type digit):
//   1, 3, 5  end of file, start segment and start linear address: accepted when the
//            checksum is right (8 otherwise), nothing to store. An end record does
//            not end the file; lines after it are checked like any other.
//   2, 4     address record: 11 when n is not 2, then 8 for a bad checksum; otherwise
//            the record's four digits become the base (see HexBase).
//   0        data record at the 16-bit offset of characters 4-7:
//            16 offset + n runs past 0xFFFF: the record would leave its segment
//            5  a byte of it lies outside 0xC0000..0xFFFFF (base + offset + k)
//            6  column (character 7) above 15 - kept, but one hex digit never is
//            8  the byte pairs from character 2 to the end of the line do not sum
//               to 0 modulo 256, or one of them is not two hexadecimal digits
//            then byte k (characters 10 + 2k, 11 + 2k) goes to base + offset + k:
//            a record may run on into the next row, as S-records do. A row is
//            flagged when a byte below 0xFF is stored in it.
//   anything else (6..9, A..F or any other character): 10. Types 0A..0F are not
//            read as data: they are no data records, and storing them would put
//            bytes of unknown meaning into the radio.
//
// So a data record lands at base + its 16-bit offset: a file needs an 02 or 04
// record that puts its data into 0xC0000..0xFFFFF, such as ":02000002C0003C"
// (segment 0xC000) or ":02000004000CEE" (upper 0x000C); with base 0 every data
// record gets code 5. Base + offset is not wrapped at 1 MB or 4 GB: beyond
// 0xFFFFF it is simply outside the image.
// The fields before the checksum are read leniently (readHexField); the strict
// checksum makes sure that no record with stray characters stores anything.
void CheckHexLine(MemoryImage& image, HexBase& base, std::string_view line, std::int16_t& LoadError);

// Which line parser a file is read with: Intel HEX when the last three characters
// of the path, upper-cased, are "HEX" (".hex", ".Hex", or a name that merely ends
// in those letters), Motorola S-records for every other path.
enum class ImageFileFormat { SRecord, IntelHex };
ImageFileFormat imageFileFormatForPath(const QString& path);

// What a file load came to, and the one message box the window shows for it.
struct FileLoadOutcome {
    enum class Kind { Loaded, LineRejected, FileError };
    enum class Icon { None, Warning, Error };

    Kind kind = Kind::FileError;
    // LoadError of the rejected line, 0 for the other kinds.
    std::int16_t code = 0;
    // Lines read, the rejected one included: its 1-based line number.
    std::int32_t lineNumber = 0;
    // Why a FileError happened, for a log; the operator is only shown message().
    QString reason;
    // The parser the file was read with.
    ImageFileFormat format = ImageFileFormat::SRecord;

    bool loaded() const { return kind == Kind::Loaded; }
    // Empty for a load that succeeded: it shows no message.
    QString message() const;
    QString title() const;
    Icon icon() const;
    // One line for a log or the command line: why the file was refused, with its
    // line ("line 12: checksum does not match (code 12)"). Empty for a load that succeeded.
    QString explanation() const;
};

// Longest file that is read at all. The largest sensible image file of a 256 KB
// flash is under a megabyte; the limit keeps a mistaken drop of some huge file
// from freezing the window and keeps the line count far from overflowing.
constexpr qint64 MaxImageFileSize = qint64(64) * 1024 * 1024;

// Characters kept of one line; the rest of a longer line is read and dropped. Both
// parsers look at fewer characters (an S-record at most 512, a HEX line of more
// than 43 characters is refused by its length), so nothing they decide changes and
// memory per line stays bounded even for a file without line ends.
constexpr std::size_t MaxLineLength = 4096;

// Loads an image file into `image`. The file is read line by line into a separate,
// cleared image with the parser imageFileFormatForPath() chooses; `image` is
// replaced only when every line up to the end of the file was accepted and the
// file as a whole passed its checks. After any failure `image` is exactly as it
// was, so a following write cannot send a partly loaded or damaged file to the radio.
//
// Files are held to more than the lines of the built-in image, which load
// leniently: a byte that slipped in a file must not reach a radio.
//   - S-record lines are checked before they are parsed: the count must match the
//     line's length (and cover its address and checksum), every character after
//     the type must be hexadecimal and the checksum must be right (codes 13, 12).
//     A data byte outside 0xC0000..0xFFFFF gives FileError ("File Open Error"),
//     with the line in `reason`.
//   - An S-record file must contain an end record (S7, S8 or S9); a HEX file must
//     end with ":00000001FF" (either case). Otherwise code 14, on the line after
//     the last one: the end record that is missing.
//   - A file whose lines store no byte other than 0xFF gives code 15 on its last
//     line: an update of it would erase the radio and write nothing.
//   - A UTF-8 byte-order mark before the first line and blanks or tabs at the end
//     of a line are dropped before the line is parsed.
//
// Lines end at LF, CR LF or a lone CR; the line end is not part of the line.
// The load stops at the first line the parser rejects (LineRejected, its code and
// line number). A path that is not a regular file or cannot be opened, a read
// error, and a file above MaxImageFileSize give FileError ("File Open Error").
// LoadError keeps the code of the last line parsed, or of the file check that failed.
FileLoadOutcome LoadImageFile(const QString& path, MemoryImage& image, std::int16_t& LoadError);

// The same load from an already open device, for sources other than a file path.
FileLoadOutcome LoadImageStream(QIODevice& device, ImageFileFormat format, MemoryImage& image,
                                std::int16_t& LoadError);

} // namespace rqv5
