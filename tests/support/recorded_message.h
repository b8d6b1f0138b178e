#pragma once

// A message the window showed, as a test's recorder in place of the modal
// message box saw it.

#include "app/message_presenter.h"

#include <QString>
#include <cstdint>

namespace rqv5::test {

struct RecordedMessage {
    QString text;
    QString title;
    MessageIcon icon = MessageIcon::None;
    QString informative;     // under the message: why the port could not be opened
    bool hourglass = false;  // the window's pointer while the box was open
    bool barVisible = false; // the progress bar while the box was open
    std::int64_t atMs = 0;   // virtual time
};

} // namespace rqv5::test
