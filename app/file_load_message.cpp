#include "file_load_message.h"

namespace rqv5 {

std::optional<FileLoadMessage> fileLoadMessage(const FileLoadOutcome& outcome) {
    switch (outcome.kind) {
    case FileLoadOutcome::Kind::Loaded:
        return std::nullopt;
    case FileLoadOutcome::Kind::LineRejected:
        return FileLoadMessage{QStringLiteral("Error Code = %1 ; line number = %2")
                                   .arg(toLoadError(outcome.code))
                                   .arg(outcome.lineNumber),
                               QStringLiteral("Error"), MessageIcon::Warning};
    case FileLoadOutcome::Kind::FileError:
        break;
    }
    return FileLoadMessage{QStringLiteral("File Open Error"), QStringLiteral("ERROR"), MessageIcon::Error};
}

} // namespace rqv5
