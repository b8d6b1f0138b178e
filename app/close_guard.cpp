#include "close_guard.h"

#include <QCloseEvent>
#include <QWidget>

namespace rqv5 {

CloseGuard::CloseGuard(QWidget& window, std::unique_ptr<CloseQuestion> question,
                       std::function<bool()> working, std::function<void()> stop)
    : window_(window), question_(std::move(question)), working_(std::move(working)), stop_(std::move(stop)) {}

CloseGuard::~CloseGuard() = default;

void CloseGuard::closeEvent(QCloseEvent* event) {
    if (!working_()) {
        event->accept();
        return;
    }
    // Only a confirmed close stops the work, at its next wait; what runs it
    // then unwinds, and the window closes once it has.
    event->ignore();
    if (closing_ || questionShown_)
        return;
    questionShown_ = true;
    question_->ask([this](bool close) {
        questionShown_ = false;
        if (!close)
            return;
        if (working_()) {
            closing_ = true;
            stop_();
        } else
            QMetaObject::invokeMethod(&window_, &QWidget::close, Qt::QueuedConnection);
    });
}

void CloseGuard::withdraw() {
    if (!questionShown_)
        return;
    questionShown_ = false;
    question_->withdraw();
}

} // namespace rqv5
