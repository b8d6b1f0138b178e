#include "file_load_message.h"

#include "words/translate.h"

namespace rqv5 {

std::optional<FileLoadMessage> fileLoadMessage(const FileLoadOutcome& outcome) {
    switch (outcome.kind) {
    case FileLoadOutcome::Kind::Loaded:
        return std::nullopt;
    case FileLoadOutcome::Kind::LineRejected:
        return FileLoadMessage{translate("FileLoadMessage", "Error Code = %1 ; line number = %2")
                                   .arg(toLoadError(outcome.code))
                                   .arg(outcome.lineNumber),
                               //: a message box's title
                               translate("FileLoadMessage", "Error"), MessageIcon::Warning};
    case FileLoadOutcome::Kind::FileError:
        break;
    }
    return FileLoadMessage{translate("FileLoadMessage", "File Open Error"),
                           //: a message box's title
                           translate("FileLoadMessage", "ERROR"), MessageIcon::Error};
}

} // namespace rqv5
