#pragma once

#include "commands.h"
#include "link/update_runner.h"
#include "update_request.h"
#include "words/said.h"

#include <QJsonObject>
#include <QString>

namespace rqv5::cli {

// What a finished run leaves: the closing table, the JSON document and the
// exit status.

// One row per radio (port, device, outcome, time, packets, repeats) and the
// count of radios that completed.
QString summaryTable(const UpdateRunner& runner, bool interrupted);

// The results of a run as `--json` prints them.
QJsonObject resultsJson(const UpdateRequest& request, const ImageSource& image, const UpdateRunner& runner,
                        bool interrupted);

// The document `--json` prints when nothing was run: a usage error or a
// refused image.
QJsonObject errorJson(const QString& error);

// Nothing runs: the reason on standard error as the user reads it (with where
// `command`'s help is, when it may clear it up), and with --json also in
// English as the document a reader of standard output waits for. Returns the
// usage exit status.
int refuseRun(const Said& reason, const QString& command, bool json, bool pointToHelp);

// After a stop: the radios that were stopped while their flash was being
// erased or written, which are left without working firmware. Empty when there
// are none.
QString unfinishedNote(const UpdateRunner& runner);

// 0 when every radio completed, 1 when any did not, 130 after Ctrl-C.
int exitStatus(const UpdateRunner& runner, bool interrupted);

} // namespace rqv5::cli
