#include "tile_flow.h"

#include "slot_tile.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <algorithm>

namespace rqv5 {

namespace {

// A tile at scale 1: its narrowest, and the size at which its words are at
// their smallest; larger tiles scale their words up to MaxScale.
constexpr int TileMinWidth = 300;
constexpr int TileBaseWidth = 330;
constexpr int TileBaseHeight = 150;
constexpr double MaxScale = 2.6;
constexpr int TileSpacing = 6;

} // namespace

TileFlow::TileFlow(QScrollArea* area) : area_(area) {
    setObjectName(QStringLiteral("tileFlow"));
    pending_.setSingleShot(true);
    pending_.setInterval(0);
    connect(&pending_, &QTimer::timeout, this, &TileFlow::relayoutWhereOverflowing);
}

void TileFlow::addTile(SlotTile* tile) {
    tile->setParent(this);
    tiles_.append(tile);
    connect(tile, &SlotTile::selectedChanged, this, [this, tile] { place(tile); });
    tile->show();
    relayout();
    // A tile's first words come after it is added.
    pending_.start();
}

// Laying every tile out again costs fonts set on each: only when a tile's
// words no longer fit it.
void TileFlow::relayoutWhereOverflowing() {
    for (SlotTile* tile : tiles_) {
        const QRect rest = rest_.value(tile, tile->geometry());
        if (rest.height() < tile->restingHeight(rest.width())) {
            relayout();
            return;
        }
        // A selected tile's words changed: it may need more room, or less.
        if (tile->hasFocus())
            place(tile);
    }
}

// A selected tile shows more than at rest: it grows over the tiles below it
// (above it, at the bottom), and every other tile stays where it is.
void TileFlow::place(SlotTile* tile) {
    const QRect rest = rest_.value(tile, tile->geometry());
    QRect at = rest;
    if (tile->hasFocus()) {
        at.setHeight(std::max(rest.height(), tile->heightForWidth(rest.width())));
        const int bottom = std::max(height(), rest.bottom() + 1);
        if (at.bottom() >= bottom)
            at.moveBottom(bottom - 1);
        at.moveTop(std::max(0, at.top()));
        tile->raise();
    }
    tile->setGeometry(at);
}

// The arrows move from the selected tile to its neighbour in the flow's
// columns; Tab leaves the tiles.
void TileFlow::keyPressEvent(QKeyEvent* event) {
    const int n = int(tiles_.size());
    int from = -1;
    for (int i = 0; i < n; ++i)
        if (tiles_[i]->hasFocus())
            from = i;
    int to = -1;
    if (from >= 0)
        switch (event->key()) {
        case Qt::Key_Left:
            to = from % columns_ > 0 ? from - 1 : -1;
            break;
        case Qt::Key_Right:
            to = from % columns_ < columns_ - 1 && from + 1 < n ? from + 1 : -1;
            break;
        case Qt::Key_Up:
            to = from - columns_;
            break;
        case Qt::Key_Down:
            to = from + columns_ < n ? from + columns_ : -1;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
        }
    if (from < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // At the edge an arrow goes nowhere.
    if (to < 0)
        return;
    tiles_[to]->setFocus(Qt::OtherFocusReason);
    area_->ensureWidgetVisible(tiles_[to], 0, 0);
}

void TileFlow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

namespace {

int tileHeightFor(SlotTile* tile, int width) {
    return tile->restingHeight(width);
}

// The height each row of `columns` columns of `width` needs.
QList<int> rowHeights(const QList<SlotTile*>& tiles, int columns, int width) {
    QList<int> rows((tiles.size() + columns - 1) / columns, 0);
    for (int i = 0; i < tiles.size(); ++i)
        rows[i / columns] = std::max(rows[i / columns], tileHeightFor(tiles[i], width));
    return rows;
}

int total(const QList<int>& rows) {
    int sum = 0;
    for (const int h : rows)
        sum += h;
    return sum + TileSpacing * std::max(0, int(rows.size()) - 1);
}

} // namespace

// Every column count the width takes is tried: of those whose tiles fit the
// height, the one giving the largest tiles (of a tile's own proportions)
// wins; where none fits, as many columns as the width takes, scrolling down.
void TileFlow::relayout() {
    if (laying_ || tiles_.isEmpty())
        return;
    laying_ = true;
    const int width = this->width(), height = area_->viewport()->height();
    const int n = int(tiles_.size());
    const int fit = std::clamp((width + TileSpacing) / (TileMinWidth + TileSpacing), 1, n);
    for (SlotTile* tile : tiles_)
        if (tile->scale() != 1)
            tile->setScale(1);
    const auto cellWidth = [&](int c) { return (width - (c - 1) * TileSpacing) / c; };
    int best = fit;
    double bestScore = -1;
    for (int c = 1; c <= fit; ++c) {
        const QList<int> rows = rowHeights(tiles_, c, cellWidth(c));
        if (total(rows) > height)
            continue;
        const double even = double(height - (rows.size() - 1) * TileSpacing) / rows.size();
        const double score = std::min(double(cellWidth(c)) / TileBaseWidth, even / TileBaseHeight);
        if (score >= bestScore) {
            best = c;
            bestScore = score;
        }
    }
    columns_ = best;
    const int cell = cellWidth(best);
    const int rowCount = (n + best - 1) / best;
    const int even = bestScore < 0 ? 0 : (height - (rowCount - 1) * TileSpacing) / rowCount;
    // Words as large as the tile takes: scaled down from the tile's share
    // until every tile's words fit it.
    double scale = std::clamp(bestScore, 1.0, MaxScale);
    QList<int> rows = rowHeights(tiles_, best, cell);
    while (scale > 1) {
        for (SlotTile* tile : tiles_)
            tile->setScale(scale);
        rows = rowHeights(tiles_, best, cell);
        if (total(rows) <= height)
            break;
        scale = std::max(1.0, scale - 0.1);
        if (scale == 1)
            for (SlotTile* tile : tiles_)
                tile->setScale(1);
    }
    rows = rowHeights(tiles_, best, cell);
    int y = 0;
    for (int r = 0; r < rowCount; ++r) {
        const int h = std::max(rows[r], even);
        for (int c = 0; c < best && r * best + c < n; ++c) {
            SlotTile* tile = tiles_[r * best + c];
            rest_[tile] = QRect(c * (cell + TileSpacing), y, cell, h);
            place(tile);
        }
        y += h + TileSpacing;
    }
    setMinimumHeight(y - TileSpacing);
    laying_ = false;
}

} // namespace rqv5
