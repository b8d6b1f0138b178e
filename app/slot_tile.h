#pragma once

#include "station/tile_text.h"
#include "tile_look.h"

#include <QFrame>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace rqv5 {

class ElidedLabel;

// One cable: its name and device, its state in words, colour and an icon, the
// running update's step, progress and time, the last outcome, and its counts.
// Its words grow with it, by `scale`. A failure shows what to do; what
// happened is in its tooltip, and on the tile while it is selected. Every
// tile is a Tab stop; Enter or Space on it is a click.
class SlotTile : public QFrame {
    Q_OBJECT
public:
    explicit SlotTile(QWidget* parent = nullptr);
    // The cable `cable`, its words already made.
    void present(const TileCable& cable, const TileText& text, const TileNotes& notes);
    TileLook look() const { return look_; }
    bool attention() const { return attention_; }
    void setScale(double scale);
    double scale() const { return scale_; }
    // The height the tile takes in its flow at `width`: its words, but for
    // those it shows only while selected.
    int restingHeight(int width) const;

    ElidedLabel* nameLabel;
    ElidedLabel* deviceLabel;
    QLabel* iconLabel;
    QLabel* stateLabel;
    QProgressBar* progressBar;
    QLabel* detailLabel;
    QLabel* hintLabel;
    QLabel* countsLabel;
    QLabel* historyLabel; // the last ten outcomes as dots

signals:
    // Clicked, or Enter or Space pressed on it: a failure shown on it has been seen.
    void lookedAt();
    // It got or lost the keyboard's focus, and shows more or less.
    void selectedChanged(bool selected);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void applyLook();
    void showDetail();
    QVBoxLayout* layout_ = nullptr;
    TileLook look_ = TileLook::Waiting;
    bool attention_ = false;
    bool detailWhenSelected_ = false; // what happened, shown only while selected
    double scale_ = 1;
};

} // namespace rqv5
