/*
 * Derives the figures of an ImageSummary from a MemoryImage. summarizeImage makes one pass over
 * the rows to count flagged rows and merge neighbouring ones into address ranges. A second pass
 * goes over 1 KB chunks to list the empty ones and count the filled ones. Finally it copies all
 * 262144 cells into one byte buffer, which feeds both crc32 and SHA-256, so the two hashes and the
 * check sum describe the same bytes.
 */
#include "image_summary.h"

#include <QCryptographicHash>
#include <array>
#include <vector>

namespace rqv5 {

namespace {

constexpr std::array<std::uint32_t, 256> crcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        table[n] = c;
    }
    return table;
}

constexpr auto CrcTable = crcTable();

} // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes)
        crc = CrcTable[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

std::int64_t imageCheckSum(const MemoryImage& image, std::int64_t start, std::int64_t stop) {
    std::int64_t sum = 0;
    for (std::int64_t a = start; a <= stop; ++a)
        sum += image.at(a);
    return sum;
}

ImageSummary summarizeImage(const MemoryImage& image) {
    // With rows 0xC000..0xFFFF, first is 0xC0000 and last is 0xFFFFF.
    constexpr std::int64_t first = MemoryImage::FirstRow * 16LL, last = MemoryImage::LastRow * 16LL + 15;
    // 1024 / 16 gives 64 rows per chunk, and 256 chunks in all.
    constexpr int rowsPerChunk = ImageSummary::ChunkBytes / MemoryImage::Columns;
    ImageSummary summary;
    bool inRange = false;
    for (int row = MemoryImage::FirstRow; row <= MemoryImage::LastRow; ++row) {
        const bool data = image.RowHasData(row) == MemoryImage::True;
        summary.rowsWithData += data;
        const auto address = static_cast<std::uint32_t>(row) * 16;
        // inRange holds whether the previous row had data: a flagged row after an unflagged one
        // opens a Range, and a flagged row after a flagged one extends it, so flagged rows
        // 0xC000..0xC002 give 0xC0000..0xC002F.
        if (data && !inRange)
            summary.ranges.append({address, address + 15});
        else if (data)
            summary.ranges.last().last = address + 15;
        inRange = data;
    }
    for (int chunk = 0; chunk < ImageSummary::ChunkCount; ++chunk) {
        const int firstRow = MemoryImage::FirstRow + chunk * rowsPerChunk;
        bool data = false;
        // Stops at the first flagged row of the chunk.
        for (int row = firstRow; row < firstRow + rowsPerChunk && !data; ++row)
            data = image.RowHasData(row) == MemoryImage::True;
        const auto start = static_cast<std::uint32_t>(firstRow) * 16;
        if (!data) {
            summary.skippedChunks.append(start);
            continue;
        }
        ++summary.chunksWithData;
        // Only the last four chunks, 252..255, start at or above 0xFF000.
        if (start >= ImageSummary::BootBlockFirst)
            ++summary.bootBlockChunksWithData;
    }
    summary.checkSum = imageCheckSum(image, first, last);
    std::vector<std::uint8_t> flash(static_cast<std::size_t>(last - first + 1));
    for (std::int64_t a = first; a <= last; ++a)
        flash[static_cast<std::size_t>(a - first)] = static_cast<std::uint8_t>(image.at(a));
    summary.crc = crc32(flash);
    summary.sha256 = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(flash.data()), static_cast<qsizetype>(flash.size())),
        QCryptographicHash::Sha256);
    return summary;
}

QString flashAddressText(std::uint32_t address) {
    return QStringLiteral("0x") + QString::number(address, 16).toUpper().rightJustified(5, QLatin1Char('0'));
}

} // namespace rqv5
