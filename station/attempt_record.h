#pragma once

#include "image/memory_image.h"
#include "link/radio_update.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace rqv5 {

// The USB serial adapter a programming cable hangs on. An empty field is not
// known (a built-in port has none of them).
struct AdapterInfo {
    QString vidPid; // "0403:6001"
    QString serial;
    QString description;

    friend bool operator==(const AdapterInfo&, const AdapterInfo&) = default;
};

// Which firmware an update writes: the CRC-32 and SHA-256 of the 262144 bytes
// 0xC0000..0xFFFFF with every cell without data read as 0xFF, so one firmware
// has one identity whether it came built in, as S-records or as Intel HEX.
struct ImageIdentity {
    QString source; // "built-in" or the file's path
    std::uint32_t crc32 = 0;
    QByteArray sha256; // the 32-byte digest

    friend bool operator==(const ImageIdentity&, const ImageIdentity&) = default;
};

ImageIdentity imageIdentity(const MemoryImage& image, const QString& source);

// One update attempt on one radio, as it begins. The access code is never part
// of it: only whether the boot block is written.
struct AttemptStart {
    QString attempt; // unique in the log, also with several stations writing to it
    QDateTime time;  // when the update began
    QString station; // the host name
    QString slot;    // the cable's place on the bench
    QString device;  // "/dev/ttyUSB0"
    std::optional<AdapterInfo> adapter;
    ImageIdentity image;
    bool bootBlock = false;
    int baud = 57600;
    QString programVersion;

    friend bool operator==(const AttemptStart&, const AttemptStart&) = default;
};

// How the attempt ended.
struct AttemptEnd {
    AttemptStart start; // the attempt as it began; the end record repeats it
    QDateTime time;     // when it ended
    // The window's outcome text: "Completed.", "Write failed.", ..., or
    // "Interrupted." when the station stopped it.
    QString outcome;
    bool passed = false;
    // "identify", "connect", "erase", "write" or "end"; empty when it passed.
    QString failedStep;
    QString diagnosis; // what went wrong and what to do, for whoever reads the log
    double seconds = 0;
    int packetsSent = 0;
    int attemptsRepeated = 0;

    friend bool operator==(const AttemptEnd&, const AttemptEnd&) = default;
};

// A unique attempt id (a random UUID, without braces).
QString newAttemptId();
// This station's name in the log: the host name.
QString stationName();

// The start of an update of the radio on `port`, now, with the given options,
// on this station and with this program's version.
AttemptStart attemptStart(const RadioPort& port, const UpdateOptions& options, const ImageIdentity& image,
                          const QString& slot, const std::optional<AdapterInfo>& adapter = std::nullopt);
// Its end, now, from what the update came to.
AttemptEnd attemptEnd(const AttemptStart& start, const RadioResult& result, const QString& diagnosis = {});

// The records as JSON objects (schema 1): "event" is "start" or "end". Times in
// UTC with milliseconds, the CRC-32 as 8 and the SHA-256 as 64 lower-case hex
// digits, unknown values as null. The end record repeats the start's fields,
// its "time" the end's and "started" the start's, so that it can be read alone.
QJsonObject startRecord(const AttemptStart& start);
QJsonObject endRecord(const AttemptEnd& end);
// One record as one line of the log: compact JSON, its first keys "schema",
// "event", "time", "attempt", then the rest, ending in a newline.
QByteArray recordLine(const QJsonObject& record);

// The records read back; nullopt when the object is not such a record.
std::optional<AttemptStart> startFromRecord(const QJsonObject& record);
std::optional<AttemptEnd> endFromRecord(const QJsonObject& record);

} // namespace rqv5
