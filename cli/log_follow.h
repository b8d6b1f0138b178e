#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

namespace rqv5::cli {

// What a technician reads of one record of the log, as it is written: when,
// which cable, what happened and what to do. Empty for a record not worth a
// line. Remembers each cable's failures in a row, as the station does, so
// that a cable that keeps failing is pointed at.
class FollowLines {
public:
    QString line(const QJsonObject& record);

private:
    QHash<QString, int> failuresInARow_; // by cable
};

// `rqv5flash log --follow FILE`: prints the last `backlog` records' lines of
// the log at `path`, then each record appended to it as a line, following the
// file when it is moved or removed and made anew (log rotation) or truncated,
// until Ctrl-C or until the output is closed. Returns the exit status.
int followLog(const QString& path, int backlog = 10);

} // namespace rqv5::cli
