#pragma once

#include "words/translate.h"

#include <QString>
#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>

class QWidget;

namespace rqv5 {

enum class MessageIcon { None, Warning, Error };

// Every message the program shows goes through one presenter: text, title, icon,
// one OK button, and an informative text under the message (empty for none:
// why a port could not be opened and what to do about it); it returns when the
// user has closed it. The program shows a modal QMessageBox; window tests pass a
// recorder, so no test ever blocks. A recorder may leave the informative text out.
class MessagePresenter {
public:
    using Show = std::function<void(const QString& text, const QString& title, MessageIcon icon,
                                    const QString& informative)>;

    MessagePresenter() = default;
    template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, MessagePresenter> &&
             std::is_invocable_v<F&, const QString&, const QString&, MessageIcon, const QString&>)
        MessagePresenter(F show)
        : show_(std::move(show)) {}
    template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, MessagePresenter> &&
             !std::is_invocable_v<F&, const QString&, const QString&, MessageIcon, const QString&> &&
             std::is_invocable_v<F&, const QString&, const QString&, MessageIcon>) MessagePresenter(F show)
        : show_([show = std::move(show)](const QString& text, const QString& title, MessageIcon icon,
                                         const QString&) mutable { show(text, title, icon); }) {}

    void operator()(const QString& text, const QString& title, MessageIcon icon,
                    const QString& informative = {}) const {
        show_(text, title, icon, informative);
    }
    explicit operator bool() const { return static_cast<bool>(show_); }

private:
    Show show_;
};

MessagePresenter messageBoxPresenter(QWidget* parent);

// The question before the window closes in the middle of an update. It must not
// hold the update up: ask() shows it and returns at once, and the update goes
// on while it is shown. The answer comes later through `answered`: true to
// close and abandon the update, false to keep updating. withdraw() takes away
// a question that has not been answered (the update ended meanwhile); its
// answer then never comes.
class CloseQuestion {
public:
    virtual ~CloseQuestion() = default;
    virtual void ask(std::function<void(bool close)> answered) = 0;
    virtual void withdraw() = 0;
};

// A window-modal QMessageBox on `parent`; "Keep updating" is the default and
// what Escape answers.
// What a close question says: the main window's by default.
struct CloseQuestionTexts {
    QString title = translate("CloseQuestion", "Close during the update?");
    QString text = translate("CloseQuestion",
                             "The radio is being updated. If you close now, the update stops and the radio "
                             "is left without working firmware until you update it again.");
    QString closeButton = translate("CloseQuestion", "Close and stop the update");
};

std::unique_ptr<CloseQuestion> messageBoxCloseQuestion(QWidget* parent, CloseQuestionTexts texts = {});

} // namespace rqv5
