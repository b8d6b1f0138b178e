#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <functional>

class QMimeData;

namespace rqv5 {

// A text box that reports double-clicks (the progress box, which reveals the
// service panel).
class DoubleClickLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A text box that takes files dropped on it and nothing else: a drop of plain
// text is refused rather than typed into the box, and so is every drop while
// `refuse` says so.
class FileDropLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FileDropLineEdit(QWidget* parent = nullptr);

    std::function<bool()> refuse;

signals:
    void filesDropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// A line of text that never widens its window: too long for its width, it is
// cut short in the middle (both ends of a device path or a file name stay
// readable) and the whole text is its tooltip.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    // `text` cut in the middle where it does not fit; `kept` after it always
    // whole (a CRC-32 that is read against a sheet), as long as it fits itself,
    // and so is `lead` before it (a caption).
    void setFullText(const QString& text, const QString& kept = {}, const QString& lead = {});
    // Where the text is cut: in the middle, or at its start where its end
    // tells texts apart (a file name's version).
    void setElideMode(Qt::TextElideMode mode);
    QString fullText() const { return lead_ + full_ + kept_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();
    QString lead_;
    QString full_;
    QString kept_;
    Qt::TextElideMode mode_ = Qt::ElideMiddle;
};

// The application's font at `pixels` pixels, bold or not: the station window's
// words are sized in pixels so that they grow with its tiles.
QFont pixelFont(int pixels, bool bold = false);
// A label or an elided label named `name` in `pixels`-pixel words.
QLabel* makeLabel(QWidget* parent, const char* name, int pixels, bool bold = false);
ElidedLabel* makeElided(QWidget* parent, const char* name, int pixels, bool bold = false);

// The local file paths a drop carries, in the drop's order.
QStringList droppedFilePaths(const QMimeData* mime);

} // namespace rqv5
