#pragma once

#include "attempt_rows.h"

#include <QDateTime>
#include <QStringList>

namespace rqv5 {

// The attempts and refused radios of the logs at `paths`, that began within
// [since, until) (an invalid time: no bound). The order of the paths does not
// matter: a file given twice is read once, and a record in two files (a copy,
// or a rotated file given beside the original) counts once.
LogRows readAttemptRows(const QStringList& paths, const QDateTime& since = {}, const QDateTime& until = {},
                        RowDetail detail = RowDetail::Counts);

} // namespace rqv5
