#include "message_presenter.h"

#include "words/translate.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace rqv5 {

MessagePresenter messageBoxPresenter(QWidget* parent) {
    QPointer<QWidget> owner(parent);
    return [owner](const QString& text, const QString& title, MessageIcon icon, const QString& informative) {
        const auto boxIcon = icon == MessageIcon::Warning ? QMessageBox::Warning
                             : icon == MessageIcon::Error ? QMessageBox::Critical
                                                          : QMessageBox::NoIcon;
        QMessageBox box(boxIcon, title, text, QMessageBox::Ok, owner.data());
        if (!informative.isEmpty()) {
            box.setInformativeText(informative);
            // Wide enough that a command in the fix stays on one line, and
            // selectable, so that it can be copied into a terminal.
            if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
                label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 60);
                label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            }
        }
        box.exec();
    };
}

namespace {

class MessageBoxCloseQuestion : public CloseQuestion {
public:
    MessageBoxCloseQuestion(QWidget* parent, CloseQuestionTexts texts)
        : parent_(parent), texts_(std::move(texts)) {}
    ~MessageBoxCloseQuestion() override { withdraw(); }

    void ask(std::function<void(bool close)> answered) override {
        withdraw();
        auto* box = new QMessageBox(QMessageBox::Warning, texts_.title, texts_.text, QMessageBox::NoButton,
                                    parent_.data());
        box->setObjectName(QStringLiteral("closeQuestion"));
        QPushButton* keep = box->addButton(
            //: the close question's button that keeps the window and the update
            translate("CloseQuestion", "Keep updating"), QMessageBox::RejectRole);
        QPushButton* close = box->addButton(texts_.closeButton, QMessageBox::DestructiveRole);
        keep->setObjectName(QStringLiteral("keepUpdating"));
        close->setObjectName(QStringLiteral("closeAnyway"));
        box->setDefaultButton(keep);
        box->setEscapeButton(keep);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Window-modal and shown with open(), not exec(): the update's waits keep
        // running the event loop underneath.
        box->setWindowModality(Qt::WindowModal);
        QObject::connect(box, &QMessageBox::finished, box, [box, close, answered = std::move(answered)] {
            answered(box->clickedButton() == close);
        });
        box_ = box;
        box->open();
    }

    void withdraw() override {
        if (!box_)
            return;
        QObject::disconnect(box_, &QMessageBox::finished, nullptr, nullptr);
        box_->close();
        box_ = nullptr;
    }

private:
    QPointer<QWidget> parent_;
    CloseQuestionTexts texts_;
    QPointer<QMessageBox> box_;
};

} // namespace

std::unique_ptr<CloseQuestion> messageBoxCloseQuestion(QWidget* parent, CloseQuestionTexts texts) {
    return std::make_unique<MessageBoxCloseQuestion>(parent, std::move(texts));
}

} // namespace rqv5
