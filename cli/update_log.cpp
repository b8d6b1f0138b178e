#include "update_log.h"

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

} // namespace

UpdateLog::UpdateLog(const UpdateRequest& request, const ImageSource& image)
    : request_(request), source_(image) {}

LogStatus UpdateLog::open() {
    if (request_.logPath.isEmpty())
        return {};
    image_ = imageIdentity(source_.image, source_.source);
    return log_.open(request_.logPath);
}

void UpdateLog::watch(const UpdateRunner& runner, UpdateProgress& progress) {
    if (!log_.isOpen())
        return;
    for (const UpdateRunner::Radio& radio : runner.radios()) {
        // The slot is the port as the user named it: the cable's place on this bench.
        starts_.append(attemptStart(radio.port, request_.options, image_, radio.port.name,
                                    adapterInfo(radio.port.device)));
        check(log_.writeStart(starts_.last()), progress);
    }
    QObject::connect(&runner, &UpdateRunner::radioFinished, &progress,
                     [this, &progress](int radio, const RadioResult& result) {
                         check(log_.writeEnd(attemptEnd(starts_.at(radio), result)), progress);
                     });
}

void UpdateLog::check(const LogStatus& status, UpdateProgress& progress) {
    if (status.ok() || failed_)
        return;
    failed_ = true;
    progress.message(QStringLiteral("rqv5flash: the log %1 could not be written: %2\n")
                         .arg(request_.logPath, reasonIn(status.error, request_.logPath)));
}

} // namespace rqv5::cli
