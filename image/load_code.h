#pragma once

#include <QString>
#include <cstdint>

namespace rqv5 {

// Why a line of an image file, or the file as a whole, was refused. The numbers
// are what LoadError holds and what the window shows ("Error Code = N"); they
// never change meaning, so a number that is no longer given stays unused.
enum class LoadCode : std::int16_t {
    Accepted = 0,
    TooShort = 1, // HEX: 12 characters or fewer, and not the end record ":00000001FF"
    // 2, a HEX byte count above 16, is no longer given: data records of 1..255 bytes load.
    LengthMismatch = 3,   // HEX: the length is not 11 + 2 x the byte count
    TypeNotZeroFirst = 4, // HEX: the first digit of the record type is not "0"
    OutsideImage = 5,     // HEX: data outside 0xC0000..0xFFFFF
    ColumnOutOfRange = 6, // HEX: column above 15 (a single digit never is)
    // 7, a HEX record that crossed a 16-byte row, is no longer given: records from
    // common tools start wherever their data starts and run on into the next row.
    BadChecksum = 8,       // HEX: byte pairs do not sum to 0 mod 256, or are not hexadecimal
    NotARecord = 9,        // the line does not begin with "S" (S-records) or ":" (Intel HEX)
    UnknownType = 10,      // HEX: record type other than 00..05
    BadAddressRecord = 11, // HEX: a 02 or 04 record whose byte count is not 2
    SRecordChecksum = 12,  // checksum wrong, a character that is not hexadecimal, or type S4
    SRecordLength = 13,    // the count does not match the line, or is too small for its address
    NoEndRecord = 14,      // no S7/S8/S9, or a HEX file not ending in ":00000001FF"
    NoData = 15,           // nothing but 0xFF bytes, or no data at all
    PastSegmentEnd = 16,   // HEX: a data record runs past offset 0xFFFF of its segment
};

// The value LoadError holds for `code`.
constexpr std::int16_t toLoadError(LoadCode code) {
    return static_cast<std::int16_t>(code);
}

// A short English explanation of a code, for logs and the command line. The
// explanation of NotARecord names `recordMark`, the character every line of the
// file's format begins with. A code that is not given reads "refused".
QString loadCodeText(LoadCode code, char recordMark);

} // namespace rqv5
