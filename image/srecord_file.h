#pragma once

#include "record_format.h"

#include <string_view>

namespace rqv5 {

// A Motorola S-record file from a user. Each line that begins with "S" is held
// to more than the lenient line parser (LoadSRecordLine) asks, since a byte that
// slipped in a file must not reach a radio:
//   13  the count (characters 3-4) does not match the line's length, 4 + 2 x count,
//       or is too small for the record's address and checksum;
//   12  a character after the type is not hexadecimal, the type is not a digit or
//       is the reserved S4, or the checksum (the pairs from the count on must sum
//       to 0xFF modulo 256) is wrong.
// A data record (S1, S2, S3) whose bytes would lie outside 0xC0000..0xFFFFF raises
// RuntimeError naming the addresses, before anything of it is stored. A line that
// passed goes to LoadSRecordLine, which gives code 9 to a line not beginning with
// "S". The file has ended once an end record (S7, S8 or S9) came, wherever it stands.
class SRecordFile final : public RecordFormat {
public:
    // The character every record of the format begins with.
    static constexpr char RecordMark = 'S';

    LoadCode applyLine(MemoryImage& image, std::string_view line) override;
    bool ended() const override { return ended_; }

private:
    bool ended_ = false;
};

} // namespace rqv5
