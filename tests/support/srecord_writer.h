#pragma once

// Writes Motorola S-records for tests.

#include <QByteArray>
#include <cstdint>

namespace rqv5::test {

// One S1, S2 or S3 record (`type` '1', '2' or '3', with 2, 3 or 4 address bytes)
// with a correct count and checksum, without a line end.
inline QByteArray sRecord(char type, int addressBytes, std::uint32_t address, const QByteArray& data) {
    QByteArray body;
    body.append(char(addressBytes + data.size() + 1));
    for (int shift = 8 * (addressBytes - 1); shift >= 0; shift -= 8)
        body.append(char(address >> shift));
    body.append(data);
    std::uint8_t sum = 0;
    for (const char c : body)
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    body.append(char(static_cast<std::uint8_t>(~sum)));
    return QByteArray("S") + type + body.toHex().toUpper();
}

// An S2 record: 24-bit address, as the radio's firmware files are written.
inline QByteArray s2Record(std::uint32_t address, const QByteArray& data) {
    return sRecord('2', 3, address, data);
}

} // namespace rqv5::test
