#pragma once

#include <QHash>
#include <QList>
#include <QRect>
#include <QTimer>
#include <QWidget>

class QScrollArea;

namespace rqv5 {

class SlotTile;

// The tiles in as many columns as the width takes, each as large as the
// height leaves room for: a few cables on a large screen get large tiles with
// large words; many on a small one scroll, downwards only.
class TileFlow : public QWidget {
    Q_OBJECT
public:
    explicit TileFlow(QScrollArea* area);
    void addTile(SlotTile* tile);
    void relayout();
    // Once the events at hand are handled: a tile's words changed, and laid
    // out again should they no longer fit their tile.
    void scheduleRelayout() { pending_.start(); }
    int columns() const { return columns_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void relayoutWhereOverflowing();
    void place(SlotTile* tile);
    QScrollArea* area_;
    QList<SlotTile*> tiles_;
    QHash<SlotTile*, QRect> rest_; // each tile's place in the flow, unselected
    int columns_ = 1;
    bool laying_ = false;
    QTimer pending_; // many slot changes, one relayout
};

} // namespace rqv5
