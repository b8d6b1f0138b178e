#include "slot_tile.h"

#include "station/cable_words.h"
#include "widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace rqv5 {

namespace {

// The pixel sizes of a tile's words at scale 1.
constexpr int NamePixels = 18, DevicePixels = 14, CountsPixels = 15, StatePixels = 26, DetailPixels = 15;

} // namespace

SlotTile::SlotTile(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("tile"));
    // Clicking a tile, or Enter on it, is looking at it.
    setFocusPolicy(Qt::StrongFocus);
    layout_ = new QVBoxLayout(this);
    layout_->setSpacing(3);

    auto* top = new QHBoxLayout;
    nameLabel = makeElided(this, "nameLabel", NamePixels, true);
    deviceLabel = makeElided(this, "deviceLabel", DevicePixels);
    countsLabel = makeLabel(this, "countsLabel", CountsPixels);
    // The name gets the room it needs first; the device what is left.
    top->addWidget(nameLabel, 2);
    top->addWidget(deviceLabel, 1);
    // The cable's last outcomes as dots, beside its counts.
    historyLabel = makeLabel(this, "historyLabel", CountsPixels);
    historyLabel->setTextFormat(Qt::RichText);
    top->addWidget(historyLabel);
    top->addWidget(countsLabel);
    layout_->addLayout(top);

    auto* state = new QHBoxLayout;
    iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    stateLabel = makeLabel(this, "stateLabel", StatePixels, true);
    stateLabel->setWordWrap(true);
    state->addWidget(iconLabel);
    state->addWidget(stateLabel, 1);
    layout_->addLayout(state);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setTextVisible(false);
    layout_->addWidget(progressBar);
    detailLabel = makeLabel(this, "detailLabel", DetailPixels);
    detailLabel->setWordWrap(true);
    layout_->addWidget(detailLabel);
    hintLabel = makeLabel(this, "hintLabel", DetailPixels);
    hintLabel->setWordWrap(true);
    layout_->addWidget(hintLabel);
    layout_->addStretch(1);
    setScale(1);
}

void SlotTile::setScale(double scale) {
    scale_ = scale;
    const auto px = [scale](int pixels) { return qRound(pixels * scale); };
    nameLabel->setFont(pixelFont(px(NamePixels), true));
    deviceLabel->setFont(pixelFont(px(DevicePixels)));
    countsLabel->setFont(pixelFont(px(CountsPixels)));
    stateLabel->setFont(pixelFont(px(StatePixels), true));
    detailLabel->setFont(pixelFont(px(DetailPixels)));
    hintLabel->setFont(pixelFont(px(DetailPixels)));
    historyLabel->setFont(pixelFont(px(CountsPixels)));
    iconLabel->setFixedSize(px(TileIconSize), px(TileIconSize));
    progressBar->setFixedHeight(px(12));
    layout_->setContentsMargins(px(12), px(8), px(12), px(8));
    applyLook();
}

namespace {

// The cable's last outcomes, oldest first, as a row of coloured dots.
QString outcomeDots(const QList<bool>& outcomes) {
    QString dots;
    for (const bool completed : outcomes)
        dots += completed ? QStringLiteral("<span style=\"color:#1e8e3e\">\u25cf</span>")
                          : QStringLiteral("<span style=\"color:#d93025\">\u25cf</span>");
    return dots;
}

} // namespace

void SlotTile::present(const TileCable& slot, const TileText& text, const TileNotes& notes) {
    look_ = text.look;
    attention_ = notes.attention && look_ == TileLook::Failed;
    // Named short as on the terminal (the socket, or the port's own part), so
    // that long /dev/serial/by-id paths differ where they differ; the whole in
    // the tooltip.
    nameLabel->setFullText(slot.shortName);
    nameLabel->setToolTip(slot.name);
    // A cable given by its device is named by it already.
    deviceLabel->setFullText(slot.device == slot.name ? QString() : slot.device);
    deviceLabel->setVisible(!deviceLabel->fullText().isEmpty());
    // A failure's words are long: what to do on the tile, what happened too
    // in the tooltip and while the tile is selected.
    detailWhenSelected_ = look_ == TileLook::Failed && !text.detail.isEmpty() && !text.hint.isEmpty();
    setToolTip(detailWhenSelected_
                   ? text.detail + QLatin1Char('\n') + text.hint + QLatin1Char('\n') + slot.socket
                   : slot.socket);
    countsLabel->setText(text.counts);
    stateLabel->setText(text.state);
    historyLabel->setText(outcomeDots(slot.outcomes));
    historyLabel->setVisible(!slot.outcomes.isEmpty());
    historyLabel->setToolTip(historyTipText(int(slot.outcomes.size())));
    if (text.percent >= 0)
        progressBar->setValue(text.percent);
    progressBar->setVisible(look_ == TileLook::Updating);
    detailLabel->setText(text.detail);
    showDetail();
    hintLabel->setText(text.hint);
    hintLabel->setVisible(!text.hint.isEmpty());
    applyLook();
}

void SlotTile::showDetail() {
    const bool shown = !detailLabel->text().isEmpty() && (!detailWhenSelected_ || hasFocus());
    if (shown == detailLabel->isVisibleTo(this))
        return;
    detailLabel->setVisible(shown);
    layout_->invalidate();
}

int SlotTile::restingHeight(int width) const {
    const int height = heightForWidth(width);
    if (!detailWhenSelected_ || !detailLabel->isVisibleTo(this))
        return height;
    const QMargins margins = layout_->contentsMargins();
    return height - detailLabel->heightForWidth(width - margins.left() - margins.right()) -
           layout_->spacing();
}

void SlotTile::applyLook() {
    iconLabel->setPixmap(lookIcon(look_, palette(), devicePixelRatioF(), scale_));
    update();
}

// The tile's tint and its accent border are painted from the inherited palette,
// so the labels keep the palette's text colour, which reads on the tint. A
// failure nobody has looked at yet gets a border twice as wide.
void SlotTile::paintEvent(QPaintEvent*) {
    const TileColors colors = tileColors(look_, palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal border = attention_ ? 7 : 3;
    p.setPen(QPen(colors.accent, border));
    p.setBrush(colors.background);
    const qreal inset = border / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 6, 6);
    // Selected: a ring of the palette's highlight round the tile, as round
    // every other Tab stop, and another inside its border.
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        p.setRenderHint(QPainter::Antialiasing);
        const qreal in = border + 2;
        p.drawRoundedRect(QRectF(rect()).adjusted(in, in, -in, -in), 4, 4);
    }
}

void SlotTile::mousePressEvent(QMouseEvent* event) {
    QFrame::mousePressEvent(event);
    emit lookedAt();
}

void SlotTile::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit lookedAt();
        return;
    default:
        // The arrows are the flow's: they move to the next tile.
        QFrame::keyPressEvent(event);
    }
}

void SlotTile::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    showDetail();
    update();
    emit selectedChanged(true);
}

void SlotTile::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    showDetail();
    update();
    emit selectedChanged(false);
}

void SlotTile::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyLook();
}

} // namespace rqv5
