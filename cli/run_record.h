#pragma once

#include "link/radio_update.h"
#include "record/attempt_log.h"

#include <QList>
#include <QString>

namespace rqv5::cli {

// What `update --log` and `station` record of their run: its first record,
// what the log has to say as it goes, and the attempts an earlier run left
// open.

// The run's first record: the command, who runs it, the image, the options
// that shape every update (never the access code, only whether the boot block
// is written) and the cables.
RunStart runStartOf(const QString& command, const QString& operatorName, const ImageIdentity& image,
                    const UpdateOptions& options, const QList<RadioPort>& ports);

// What the log says as it goes (a last line mended, the file opened again
// after it was moved) is printed on the standard error, once each time.
void tellLogNotices(AttemptLog& log);

// The attempts of this host that the log shows begun and never ended. Those
// whose program has stopped get their end record now, as unfinished; those of
// a run still going (another station on this machine) are only named. Each is
// said once: a later start finds the closed ones closed. Lines of the log
// that hold no record are counted and the count said. With `json`, each one
// is also printed on the standard output as an "unfinished" event. Returns
// them all, closed or not, for the fronts to show.
QList<UnfinishedAttempt> closeUnfinishedAttempts(AttemptLog& log, bool json);

// Ends the log could not write (a full disk): said on the standard error, so
// the operator knows what the log lacks.
void tellPendingEnds(const AttemptLog& log);

} // namespace rqv5::cli
