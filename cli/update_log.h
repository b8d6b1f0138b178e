#pragma once

#include "commands.h"
#include "link/update_runner.h"
#include "record/attempt_log.h"
#include "update_progress.h"
#include "update_request.h"

#include <QList>
#include <QString>

namespace rqv5::cli {

// The attempt log of one `update --log FILE` run: the station's records
// (docs/log-format.md), the run's first record, a start record for every
// radio before the runner starts it, an end record as each radio finishes and
// the run's last record. Without --log nothing is opened and nothing is
// written. As at the station, a radio whose start record is not on the disk
// is not started; the failure is told once, and the run then ends with status
// 1 (after Ctrl-C still with 130).
class UpdateLog {
public:
    UpdateLog(const UpdateRequest& request, const ImageSource& image);

    // Opens the request's log for appending, begins the run in it and closes
    // the attempts an earlier run left open; done at once when it names none.
    LogStatus open();
    // Writes each radio's start record, each in one write that is on the disk
    // before the next, withholding from the runner every radio whose record
    // could not be written; then each end record as its radio finishes. Call
    // before the runner starts; a failure is told through `progress`, above
    // the radios' lines.
    void watch(UpdateRunner& runner, UpdateProgress& progress);
    // The run's last record: "stopped", "interrupted", "abandoned" or
    // "signal"; "log_failed" when a record could not be written.
    void close(RunEnd how);

    // A record could not be written.
    bool failed() const { return failed_; }

private:
    void check(const LogStatus& status, UpdateProgress* progress);

    const UpdateRequest& request_;
    const ImageSource& source_;
    ImageIdentity image_; // known once the log is open
    AttemptLog log_;
    QList<std::optional<AttemptStart>> starts_; // by the runner's radio index
    bool failed_ = false;
};

} // namespace rqv5::cli
