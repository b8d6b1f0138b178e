#pragma once

#include "message_presenter.h"

#include <functional>
#include <memory>

class QCloseEvent;
class QWidget;

namespace rqv5 {

// Closing a window while its radios are being written would leave them half
// written, so the window asks first, while the work goes on: keeping on is the
// default; "close and stop" stops the work at its next wait, and the window
// closes once the work has ended (its owner closes it again then). Shared by
// the program's window and the station's.
class CloseGuard {
public:
    // `working`: work runs that closing now would cut short. `stop`: stop it at
    // its next wait; called once, when the answer is to close while it runs.
    CloseGuard(QWidget& window, std::unique_ptr<CloseQuestion> question, std::function<bool()> working,
               std::function<void()> stop);
    ~CloseGuard();
    CloseGuard(const CloseGuard&) = delete;
    CloseGuard& operator=(const CloseGuard&) = delete;

    // The window's closeEvent: accepted while no work runs; otherwise ignored,
    // and the question asked unless it is shown or the work is stopping.
    void closeEvent(QCloseEvent* event);
    // The work ended while the question was shown: nothing is left to stop,
    // the question goes unanswered, and the next close closes.
    void withdraw();
    // The answer was to close, and the work is stopping.
    bool closing() const { return closing_; }

private:
    QWidget& window_;
    std::unique_ptr<CloseQuestion> question_;
    std::function<bool()> working_;
    std::function<void()> stop_;
    bool closing_ = false;
    bool questionShown_ = false;
};

} // namespace rqv5
