#pragma once

#include "image/memory_image.h"
#include "link/radio_update.h"
#include "run_info.h"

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
    // What people call it: --image-label, else the file's name or "built-in
    // <version>".
    QString label;

    friend bool operator==(const ImageIdentity&, const ImageIdentity&) = default;
};

// A CRC-32 as it is written and shown: eight lower-case hex digits, "1a2b3c4d".
QString crc32Text(std::uint32_t crc);

// A time as records carry it: UTC, ISO 8601 with milliseconds,
// "2026-12-13T04:05:06.789Z"; and back (invalid for any other text).
QString recordTimeText(const QDateTime& time);
QDateTime recordTimeFrom(const QString& text);

// The identity of `image` from `source`, labelled `label` or, without one, by
// the file's name or as "built-in <version>".
ImageIdentity imageIdentity(const MemoryImage& image, const QString& source, const QString& label = {});

// The image as the log records it: source, label, crc32, sha256.
QJsonObject imageRecord(const ImageIdentity& image);

// One update attempt on one radio, as it begins. The access code is never part
// of it: only whether the boot block is written.
struct AttemptStart {
    QString attempt; // unique in the log, also with several stations writing to it
    // The run of the program that began it; empty in a schema-1 record, and
    // filled in by the log as it writes the record.
    QString run;
    // Who updates the radio; filled in by the log from its run when empty.
    QString operatorName;
    QDateTime time;  // when the update began
    QString station; // the host name
    QString slot;    // the cable's place on the bench
    // The name the station showed the cable by ("USB 1.4.2", a serial); none
    // in records written before it was kept.
    QString slotShort;
    QString device; // "/dev/ttyUSB0"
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
    // The outcome as a code (outcomeCode()), or "unfinished" for an attempt
    // closed by a later run.
    QString outcomeCode;
    bool passed = false;
    // "identify", "connect", "erase", "write" or "end"; empty when it passed.
    QString failedStep;
    QString diagnosis;     // what went wrong and what to do, for whoever reads the log
    QString diagnosisCode; // diagnosisCodeName(); empty when it passed
    double seconds = 0;
    int packetsSent = 0;
    int packetsRepeated = 0;

    friend bool operator==(const AttemptEnd&, const AttemptEnd&) = default;
};

// A radio the station does not update: it answered the identify with RE (a
// radio of another region) or with something no step accepts.
struct RefusedRadio {
    QDateTime time;
    QString station;
    QString slot;
    QString device;
    std::optional<AdapterInfo> adapter;
    QString outcomeCode;   // "region_error" or "identify_failed"
    QString diagnosis;     // as a person reads it
    QString diagnosisCode; // "other_region", "answered", ...
    QByteArray answer;     // the bytes it answered, recorded as hex
    QString slotShort;     // the cable as the station shows it
};

// A radio seen again on its cable soon after its update ended, and not
// updated again.
struct TooSoon {
    QDateTime time;
    QString station;
    QString slot;
    QString device;
    std::optional<AdapterInfo> adapter;
    QString attempt;   // the update it had
    QDateTime updated; // when that update ended
    QString slotShort; // the cable as the station shows it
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
// The end that a later run gives an attempt whose program stopped before it
// ended: outcome "unfinished", not passed.
AttemptEnd unfinishedEnd(const AttemptStart& start);

// The schema the records are written in; readers take 1 and 2.
constexpr int RecordSchema = 2;

// The records as JSON objects (docs/log-format.md): "event" is "start" or
// "end". Times in UTC with milliseconds, the CRC-32 as 8 and the SHA-256 as 64
// lower-case hex digits, unknown values as null. The end record repeats the
// start's fields, its "time" the end's and "started" the start's, so that it
// can be read alone. The log adds "run" and "seq" as it writes each record.
QJsonObject startRecord(const AttemptStart& start);
QJsonObject endRecord(const AttemptEnd& end);
QJsonObject refusedRecord(const RefusedRadio& refused);
QJsonObject tooSoonRecord(const TooSoon& seen);
// A run's first record: the command, who runs it, the process, the image, the
// options and the cables; and its last: how it ended ("stopped",
// "interrupted", "abandoned", "log_failed", "signal").
QJsonObject runStartRecord(const RunStart& run, const RunProcess& process);
// How a run ended, as its last record says.
enum class RunEnd {
    Stopped,     // it came to its end: every radio done, or the window closed
    Interrupted, // Ctrl-C: the updates under way ran to their end
    Signal,      // SIGHUP or SIGTERM: the same
    Abandoned,   // updates were abandoned before their end
    LogFailed,   // the log stopped taking records
};
// The run end's code in the log: "stopped", "interrupted", "signal",
// "abandoned", "log_failed".
QString runEndName(RunEnd how);

QJsonObject runEndRecord(RunEnd how);
// One record as one line of the log: compact JSON, its first keys "schema",
// "event", "time", "attempt", then the rest, ending in a newline.
QByteArray recordLine(const QJsonObject& record);

// The records read back; nullopt when the object is not such a record.
std::optional<AttemptStart> startFromRecord(const QJsonObject& record);
std::optional<AttemptEnd> endFromRecord(const QJsonObject& record);

} // namespace rqv5
