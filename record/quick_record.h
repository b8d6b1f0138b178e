#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>

namespace rqv5 {

// A field of a line as it stands in the line, not yet turned into text: a
// year of records is mostly the same few cables, operators and outcomes, so
// a reader turns each distinct one into text once.
struct QuickField {
    enum Kind : std::uint8_t { Absent, Null, Text };
    Kind kind = Absent;
    bool escaped = false; // the text holds a backslash escape
    QByteArrayView raw;   // a Text's bytes between its quotes, as written

    // What QJsonValue::toString() gives for the value: absent and null are empty.
    QString text() const;
};

// What the report needs of a start or an end record, read straight from its
// line.
struct QuickAttemptLine {
    bool end = false;
    QuickField attempt;
    QuickField run;       // the run that wrote the record; absent in schema 1
    qint64 startedMs = 0; // when the attempt began, milliseconds since 1970 (UTC)
    QuickField station;
    QuickField slot;
    QuickField operatorName;
    QuickField imageLabel;
    std::uint32_t crc32 = 0;
    // Of an end only.
    QuickField outcomeCode;
    QuickField failedStep;
    QuickField diagnosisCode;
    bool passed = false;
    double seconds = 0;
};

// How the quick reading of a line came out.
enum class QuickRead {
    Attempt, // a start or an end record: `line` holds it
    Other,   // a record of another event that tells the report nothing
    Full,    // anything else: the line must be read in full (recordFromLine)
};

// Reads a line the way this program writes it (compact JSON, one object, no
// whitespace, a time in UTC with milliseconds) without building a JSON
// document. It never reads a line differently from the full reading: any
// line it is not sure of (a whitespace, a \u escape, a key twice, a number
// with an exponent, a torn line, an event the report reads in full) is Full.
QuickRead quickReadLine(QByteArrayView line, QuickAttemptLine& out);

} // namespace rqv5
