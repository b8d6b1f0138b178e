/*
 * Puts strict checks in front of the lenient LoadSRecordLine. checkSRecordLine validates the type,
 * count, length and checksum of a line beginning with "S", and works out the address span of a
 * data record. SRecordFile::applyLine then throws when that span lies outside the image and notes
 * an end record. Only after that does LoadSRecordLine store the bytes. Lines not beginning with
 * "S" skip every check and get code 9 from LoadSRecordLine.
 */
#include "srecord_file.h"

#include "errors.h"
#include "hex_field.h"
#include "image_summary.h"
#include "srecord.h"

#include <cstdint>

namespace rqv5 {

namespace {

// What the strict checks found in one S-record line.
struct SRecordCheck {
    LoadCode code = LoadCode::Accepted;
    bool endRecord = false;
    // Set only for S1..S3 records with at least one data byte.
    bool outside = false;
    std::uint64_t firstAddress = 0;
    std::uint64_t dataBytes = 0;
};

// Lines that do not begin with "S" pass unchecked: the line parser gives them code 9.
SRecordCheck checkSRecordLine(std::string_view line) {
    SRecordCheck check;
    if (line.empty() || line[0] != 'S')
        return check;
    // Address bytes of each record type; S4 is reserved and has no layout.
    constexpr int addressBytes[10] = {2, 2, 3, 4, -1, 2, 3, 4, 3, 2};
    const char typeChar = line.size() >= 2 ? line[1] : '\0';
    const int type = typeChar >= '0' && typeChar <= '9' ? typeChar - '0' : -1;
    // Without four characters the count digits are taken as -1, which gives code 12.
    const int countHigh = line.size() >= 4 ? hexDigitValue(line[2]) : -1;
    const int countLow = line.size() >= 4 ? hexDigitValue(line[3]) : -1;
    if (type < 0 || addressBytes[type] < 0 || countHigh < 0 || countLow < 0) {
        check.code = LoadCode::SRecordChecksum;
        return check;
    }
    const auto count = static_cast<std::uint64_t>(countHigh * 16 + countLow);
    // The count covers address, data and checksum bytes. For example, an S1 record with count 0x13
    // needs 42 characters and carries 0x13 - 2 - 1 = 16 data bytes.
    if (line.size() != 4 + 2 * count || count < static_cast<std::uint64_t>(addressBytes[type]) + 1) {
        check.code = LoadCode::SRecordLength;
        return check;
    }
    // Pairs from the count through the checksum; a sound record's total ends in 0xFF.
    const auto sum = sumOfBytePairs(line, 2);
    if (!sum || (*sum & 0xFF) != 0xFF) {
        check.code = LoadCode::SRecordChecksum;
        return check;
    }
    // S7, S8 and S9 end the file; S0, S5 and S6 pass without storing anything.
    check.endRecord = type >= 7;
    if (type >= 1 && type <= 3) {
        check.firstAddress = readHexField(line, 5, 2 * static_cast<std::size_t>(addressBytes[type]));
        check.dataBytes = count - static_cast<std::uint64_t>(addressBytes[type]) - 1;
        // A record without data bytes is never outside, whatever its address, so the sum with - 1
        // is only reached when dataBytes is at least 1.
        check.outside =
            check.dataBytes > 0 && (check.firstAddress < MemoryImage::FirstAddress ||
                                    check.firstAddress + check.dataBytes - 1 > MemoryImage::LastAddress);
    }
    return check;
}

} // namespace

LoadCode SRecordFile::applyLine(MemoryImage& image, std::string_view line) {
    const SRecordCheck check = checkSRecordLine(line);
    if (check.code != LoadCode::Accepted)
        return check.code;
    if (check.outside) {
        const auto last = check.firstAddress + check.dataBytes - 1;
        throw RuntimeError(QStringLiteral("data at %1..%2 lies outside 0xC0000..0xFFFFF")
                               .arg(flashAddressText(static_cast<std::uint32_t>(check.firstAddress)),
                                    flashAddressText(static_cast<std::uint32_t>(last)))
                               .toStdString());
    }
    // Once set it stays set, so lines after an end record still load.
    ended_ = ended_ || check.endRecord;
    std::int16_t LoadError = 0;
    LoadSRecordLine(image, line, LoadError);
    // Yields 9 for a line not beginning with "S", otherwise 0.
    return static_cast<LoadCode>(LoadError);
}

} // namespace rqv5
