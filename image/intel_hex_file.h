#pragma once

#include "record_format.h"

#include <cstdint>
#include <string_view>

namespace rqv5 {

// The base address that Intel HEX address records set for the data records after
// them: segment x 16 from an extended segment address record (02), upper 16 bits
// << 16 from an extended linear address record (04). It is 0 at the start of a file.
// The two differ past offset 0xFFFF: under a linear base a record's bytes simply
// go on into the next 64 KB (srec_cat writes long records so), while under a
// segment base the format wraps them to the start of the segment, which no tool
// that writes a flash image means - such a record is refused.
struct HexBase {
    std::uint32_t address = 0;
    bool linear = false; // set by an 04 record, cleared by an 02 record
};

// Checks one Intel HEX line and stores the bytes of a data record into `image`.
// Character positions below are 1-based, as the record format is usually described.
//
// The checks, in order; the first that fails sets its code and nothing is stored:
//   9  first character is not ":"
//   1  the line has 12 characters or fewer; the end record ":00000001FF" (in either
//      case) is accepted instead
//   3  byte count n (characters 2-3, 1..255) and line length other than 2n + 11
//   4  character 8 (first type digit) is not "0"
//   then by character 9 (second type digit):
//   1, 3, 5  end of file, start segment and start linear address: accepted when the
//            checksum is right (8 otherwise), nothing to store. An end record does
//            not end the file; lines after it are checked like any other.
//   2, 4     address record: 11 when n is not 2, then 8 for a bad checksum; otherwise
//            the record's four digits become the base (see HexBase).
//   0        data record at the 16-bit offset of characters 4-7:
//            16 offset + n runs past 0xFFFF under a segment base (02, or none yet):
//               the record would wrap to the start of its segment
//            5  a byte of it lies outside 0xC0000..0xFFFFF (base + offset + k)
//            6  column (character 7) above 15 - kept, but one hex digit never is
//            8  the byte pairs from character 2 to the end of the line do not sum
//               to 0 modulo 256, or one of them is not two hexadecimal digits
//            then byte k (characters 10 + 2k, 11 + 2k) goes to base + offset + k:
//            a record may run on into the next rows, as S-records do, and hold
//            any number of bytes the count can give. A row is flagged when a byte
//            below 0xFF is stored in it.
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

// Whether `line` is the end record ":00000001FF", in either case.
bool isHexEndRecord(std::string_view line);

// An Intel HEX file, its lines checked with CheckHexLine against one base. The
// file must end with the end record: a file whose last line is anything else was
// cut short, or has lines after its end.
class IntelHexFile final : public RecordFormat {
public:
    // The character every record of the format begins with.
    static constexpr char RecordMark = ':';

    LoadCode applyLine(MemoryImage& image, std::string_view line) override;
    bool ended() const override { return ended_; }

private:
    HexBase base_;
    bool ended_ = false;
};

} // namespace rqv5
