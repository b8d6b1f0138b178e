#include "update_log.h"

#include "cli_output.h"
#include "run_record.h"
#include "station/adapters.h"

namespace rqv5::cli {

namespace {

// The system's reason alone: the log's errors read "cannot ... PATH: REASON",
// and the message names the file itself.
QString reasonIn(const QString& error, const QString& path) {
    const QString marker = path + QStringLiteral(": ");
    const qsizetype at = error.indexOf(marker);
    return at < 0 ? error : error.mid(at + marker.size());
}

// What a radio comes to whose start could not be logged: it is never started.
RadioResult notStarted() {
    RadioResult result;
    result.outcome = {UpdateStep::Identify, QStringLiteral("Not updated."),
                      QStringLiteral("not updated: the log could not be written"), DiagnosisCode::None};
    result.withheld = true;
    return result;
}

} // namespace

UpdateLog::UpdateLog(const UpdateRequest& request, const ImageSource& image)
    : request_(request), source_(image) {}

LogStatus UpdateLog::open() {
    if (request_.logPath.isEmpty())
        return {};
    image_ = imageIdentity(source_.image, source_.source, request_.imageLabel);
    tellLogNotices(log_);
    if (LogStatus opened = log_.open(request_.logPath); !opened.ok())
        return opened;
    // A run whose first record cannot be written goes on: its first radio's
    // start record fails too, and that is told.
    [[maybe_unused]] const LogStatus begun = log_.beginRun(runStartOf(
        QStringLiteral("update"), request_.operatorName, image_, request_.options, request_.ports));
    closeUnfinishedAttempts(log_, false);
    return {};
}

void UpdateLog::watch(UpdateRunner& runner, UpdateProgress& progress) {
    if (!log_.isOpen())
        return;
    for (int i = 0; i < runner.count(); ++i) {
        const RadioPort& port = runner.radio(i).port;
        // The slot is the port as the user named it: the cable's place on this bench.
        AttemptStart start =
            attemptStart(port, request_.options, image_, port.name, adapterInfo(port.device));
        const LogStatus status = log_.writeStart(start);
        check(status, &progress);
        starts_.append(status.ok() ? std::optional(start) : std::nullopt);
        if (!status.ok())
            runner.withhold(i, notStarted());
    }
    QObject::connect(&runner, &UpdateRunner::radioFinished, &progress,
                     [this, &progress](int radio, const RadioResult& result) {
                         if (const auto& start = starts_.at(radio))
                             check(log_.writeEnd(attemptEnd(*start, result)), &progress);
                     });
}

void UpdateLog::close(RunEnd how) {
    if (!log_.isOpen())
        return;
    check(log_.endRun(failed_ ? RunEnd::LogFailed : how), nullptr);
    tellPendingEnds(log_);
    log_.close();
}

void UpdateLog::check(const LogStatus& status, UpdateProgress* progress) {
    if (status.ok() || failed_)
        return;
    failed_ = true;
    const QString text = QStringLiteral("rqv5flash: the log %1 could not be written: %2\n")
                             .arg(request_.logPath, reasonIn(status.error, request_.logPath));
    if (progress)
        progress->message(text);
    else
        printErr(text);
}

} // namespace rqv5::cli
