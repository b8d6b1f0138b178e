#include "intel_hex_file.h"

#include "hex_field.h"

#include <cctype>

namespace rqv5 {

namespace {

constexpr std::string_view HexEndRecord = ":00000001FF";

// Every byte pair from the byte count through the checksum, read strictly: a record
// whose pairs are not all hexadecimal fails as surely as one whose sum is wrong.
bool hexChecksumOk(std::string_view line) {
    const auto sum = sumOfBytePairs(line, 1);
    return sum && (*sum & 0xFF) == 0;
}

LoadCode checkAddressRecord(HexBase& base, std::string_view line, std::uint64_t count, char type) {
    if (count != 2)
        return LoadCode::BadAddressRecord;
    if (!hexChecksumOk(line))
        return LoadCode::BadChecksum;
    const auto value = static_cast<std::uint32_t>(readHexField(line, 10, 4));
    base.linear = type == '4';
    base.address = base.linear ? value << 16 : value << 4;
    return LoadCode::Accepted;
}

LoadCode checkDataRecord(MemoryImage& image, const HexBase& base, std::string_view line,
                         std::uint64_t count) {
    const std::uint64_t offset = readHexField(line, 4, 4);
    const std::uint64_t column = readHexField(line, 7, 1);
    if (!base.linear && offset + count > 0x10000)
        return LoadCode::PastSegmentEnd;
    const std::uint64_t first = base.address + offset;
    if (first < MemoryImage::FirstAddress || first + count - 1 > MemoryImage::LastAddress)
        return LoadCode::OutsideImage;
    if (column > 15)
        return LoadCode::ColumnOutOfRange;
    if (!hexChecksumOk(line))
        return LoadCode::BadChecksum;
    for (std::uint64_t k = 0; k < count; ++k) {
        const auto address = static_cast<std::int64_t>(first + k);
        const auto b = static_cast<std::int16_t>(readHexField(line, 10 + 2 * k, 2));
        if (b < 0xFF)
            image.RowHasData(address >> 4) = MemoryImage::True;
        image.ImageData(address >> 4, address & 0xF) = b;
    }
    return LoadCode::Accepted;
}

LoadCode checkHexLine(MemoryImage& image, HexBase& base, std::string_view line) {
    if (line.empty() || line[0] != IntelHexFile::RecordMark)
        return LoadCode::NotARecord;
    if (line.size() <= 12)
        return isHexEndRecord(line) ? LoadCode::Accepted : LoadCode::TooShort;
    // Two digits: 0..255 bytes. A count of 0 needs a line of 11 characters,
    // which the length check above has already refused.
    const std::uint64_t count = readHexField(line, 2, 2);
    if (line.size() != 2 * count + 11)
        return LoadCode::LengthMismatch;
    if (line[7] != '0')
        return LoadCode::TypeNotZeroFirst;
    switch (const char type = line[8]) {
    case '0':
        return checkDataRecord(image, base, line, count);
    case '1': // end of file
    case '3': // start segment address
    case '5': // start linear address
        return hexChecksumOk(line) ? LoadCode::Accepted : LoadCode::BadChecksum;
    case '2':
    case '4':
        return checkAddressRecord(base, line, count, type);
    default:
        return LoadCode::UnknownType;
    }
}

} // namespace

bool isHexEndRecord(std::string_view line) {
    if (line.size() != HexEndRecord.size())
        return false;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(line[i])) != HexEndRecord[i])
            return false;
    return true;
}

void CheckHexLine(MemoryImage& image, HexBase& base, std::string_view line, std::int16_t& LoadError) {
    LoadError = toLoadError(checkHexLine(image, base, line));
}

LoadCode IntelHexFile::applyLine(MemoryImage& image, std::string_view line) {
    // The end record must be the file's last line, so every line decides anew.
    ended_ = isHexEndRecord(line);
    return checkHexLine(image, base_, line);
}

} // namespace rqv5
