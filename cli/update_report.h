#pragma once

#include "commands.h"
#include "link/update_runner.h"
#include "update_request.h"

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

// 0 when every radio completed, 1 when any did not, 130 after Ctrl-C.
int exitStatus(const UpdateRunner& runner, bool interrupted);

} // namespace rqv5::cli
