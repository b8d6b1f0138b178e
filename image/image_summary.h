#pragma once

#include "memory_image.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <span>

namespace rqv5 {

// CRC-32 as zlib's crc32() computes it (reflected polynomial 0xEDB88320), so a
// figure can be compared with `crc32`, `rhash` or Python's zlib.crc32.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

// The sum of the image's cells over start..stop, as the service panel's check
// sum shows it. Both addresses must lie inside 0xC0000..0xFFFFF; start above
// stop sums nothing.
std::int64_t imageCheckSum(const MemoryImage& image, std::int64_t start, std::int64_t stop);

// What an update would write, in figures a technician can compare between a file
// and the built-in firmware, or with the radio afterwards.
struct ImageSummary {
    struct Range {
        std::uint32_t first = 0; // flash addresses, inclusive
        std::uint32_t last = 0;
    };
    static constexpr int ChunkBytes = 1024;
    static constexpr int ChunkCount = MemoryImage::RowCount * MemoryImage::Columns / ChunkBytes;
    static constexpr std::uint32_t BootBlockFirst = 0xFF000;

    int rowsWithData = 0;
    // 1 KB chunks over the whole flash; a chunk without a row with data is skipped.
    int chunksWithData = 0;
    QList<std::uint32_t> skippedChunks; // start addresses
    // Of those, the chunks of the boot block 0xFF000..0xFFFFF, which an update
    // writes only with the access code.
    int bootBlockChunksWithData = 0;
    // Runs of consecutive rows with data.
    QList<Range> ranges;
    // The service panel's check sum of 0xC0000..0xFFFFF.
    std::int64_t checkSum = 0;
    // CRC-32 of the 262144 bytes 0xC0000..0xFFFFF as they would stand in a radio
    // whose flash was erased and then written with this image (a cell that holds
    // no data reads 0xFF).
    std::uint32_t crc = 0;
    // SHA-256 of the same 262144 bytes, the 32-byte digest: with the CRC-32,
    // the identity of one firmware whatever file format it came in.
    QByteArray sha256;
};

ImageSummary summarizeImage(const MemoryImage& image);

// An address as the summaries print it: "0xC0000".
QString flashAddressText(std::uint32_t address);

} // namespace rqv5
