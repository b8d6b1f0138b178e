#pragma once

#include "attempt_rows.h"

#include <QByteArray>
#include <QList>

namespace rqv5 {

// The CSV file of the attempts: a header, then one row per attempt with its
// start and end joined (RFC 4180 quoting).
QByteArray attemptsCsv(const QList<AttemptRow>& rows);
// The same in parts: the header, then the rows of each batch of attempts.
QByteArray attemptsCsvHeader();
QByteArray attemptsCsvRows(const QList<AttemptRow>& rows);

} // namespace rqv5
