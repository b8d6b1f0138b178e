#pragma once

#include "tile_text.h"

#include <QFrame>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace rqv5 {

class ElidedLabel;

// One cable: its name and device, its state in words, colour and an icon, the
// running update's step, progress and time, the last outcome, and its counts.
// Its words grow with it, by `scale`.
class SlotTile : public QFrame {
    Q_OBJECT
public:
    explicit SlotTile(QWidget* parent = nullptr);
    void present(const SlotStatus& slot, const TileNotes& notes = {}, StationHold hold = StationHold::None);
    TileLook look() const { return look_; }
    bool attention() const { return attention_; }
    void setScale(double scale);
    double scale() const { return scale_; }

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
    // Clicked or focused: a failure shown on it has been seen.
    void lookedAt();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void applyLook();
    QVBoxLayout* layout_ = nullptr;
    TileLook look_ = TileLook::Waiting;
    bool attention_ = false;
    double scale_ = 1;
};

} // namespace rqv5
