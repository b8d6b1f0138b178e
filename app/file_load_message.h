#pragma once

#include "image/image_file.h"
#include "message_presenter.h"

#include <QString>
#include <optional>

namespace rqv5 {

// The message box the drop target shows after a file load.
struct FileLoadMessage {
    QString text;
    QString title;
    MessageIcon icon = MessageIcon::None;
};

// None for a file that loaded. A rejected line shows its code and line number as
// a warning ("Error Code = 12 ; line number = 3", "Error"); a file that could not
// be read, or whose data lies outside the image, shows "File Open Error" ("ERROR")
// as an error.
std::optional<FileLoadMessage> fileLoadMessage(const FileLoadOutcome& outcome);

} // namespace rqv5
