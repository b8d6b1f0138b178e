#include "station_window.h"

#include "cli/cli_output.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/station_stop.h"
#include "cli/run_record.h"
#include "cli/station_lines.h"
#include "desktop_identity.h"
#include "image/image_file.h"
#include "link/link.h"
#include "station/advice.h"
#include "widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cstdio>

namespace rqv5 {

namespace {

// The station's own desktop entry, beside the program's: docks match its
// window to the "RQ-V5 Station" launcher.
QString stationApplicationId() {
    return QStringLiteral(RQV5_STATION_APP_ID);
}

constexpr int IconSize = 34; // at scale 1
// A tile at scale 1: its narrowest, and the size at which its words are at
// their smallest; larger tiles scale their words up to MaxScale.
constexpr int TileMinWidth = 300;
constexpr int TileBaseWidth = 330;
constexpr int TileBaseHeight = 150;
constexpr double MaxScale = 2.6;
constexpr int TileSpacing = 6;

QFont pixelFont(int pixels, bool bold = false) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QString minutesText(qint64 seconds) {
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QColor blend(const QColor& a, const QColor& b, double share) {
    return QColor::fromRgbF(float(a.redF() * (1 - share) + b.redF() * share),
                            float(a.greenF() * (1 - share) + b.greenF() * share),
                            float(a.blueF() * (1 - share) + b.blueF() * share));
}

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

// The kind's hue and saturation; its lightness follows the palette.
QColor accentOf(TileLook look, bool dark) {
    struct Hue {
        int hue, saturation;
    };
    Hue h{0, 0};
    switch (look) {
    case TileLook::Unplugged:
        h = {0, 0};
        break;
    case TileLook::NoSignal:
        h = {280, 150};
        break;
    case TileLook::Waiting:
        h = {200, 120};
        break;
    case TileLook::Updating:
        h = {220, 200};
        break;
    case TileLook::Completed:
        h = {125, 200};
        break;
    case TileLook::Failed:
        h = {0, 210};
        break;
    case TileLook::NotUpdated:
        h = {35, 230};
        break;
    }
    return QColor::fromHsl(h.hue, h.saturation, dark ? 160 : 95);
}

// Each kind its own shape, so that the state never rests on colour alone.
QPixmap lookIcon(TileLook look, const QPalette& palette, qreal ratio, double scale) {
    const TileColors colors = tileColors(look, palette);
    const int side = qRound(IconSize * scale);
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    p.setPen(Qt::NoPen);
    p.setBrush(colors.accent);
    p.drawEllipse(QRectF(1, 1, IconSize - 2, IconSize - 2));
    QPen pen(palette.color(QPalette::Window), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal c = IconSize / 2.0;
    switch (look) {
    case TileLook::Completed: // a tick
        p.drawPolyline(QPolygonF({{c - 8, c}, {c - 2, c + 6}, {c + 9, c - 7}}));
        break;
    case TileLook::Failed: // a cross
        p.drawLine(QPointF(c - 7, c - 7), QPointF(c + 7, c + 7));
        p.drawLine(QPointF(c + 7, c - 7), QPointF(c - 7, c + 7));
        break;
    case TileLook::NotUpdated: // an exclamation mark
        p.drawLine(QPointF(c, c - 9), QPointF(c, c + 3));
        p.drawPoint(QPointF(c, c + 9));
        break;
    case TileLook::Updating: // an arrow down into the radio
        p.drawLine(QPointF(c, c - 9), QPointF(c, c + 7));
        p.drawPolyline(QPolygonF({{c - 6, c + 1}, {c, c + 7}, {c + 6, c + 1}}));
        break;
    case TileLook::Waiting: // three dots
        for (const qreal dx : {-7.0, 0.0, 7.0})
            p.drawPoint(QPointF(c + dx, c));
        break;
    case TileLook::NoSignal: // a struck-out ring
        p.drawEllipse(QPointF(c, c), 8, 8);
        p.drawLine(QPointF(c - 6, c + 6), QPointF(c + 6, c - 6));
        break;
    case TileLook::Unplugged: // a gap in the line
        p.drawLine(QPointF(c - 10, c), QPointF(c - 3, c));
        p.drawLine(QPointF(c + 3, c), QPointF(c + 10, c));
        break;
    }
    return pixmap;
}

QLabel* makeLabel(QWidget* parent, const char* name, int pixels, bool bold = false) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(pixelFont(pixels, bold));
    return label;
}

ElidedLabel* makeElided(QWidget* parent, const char* name, int pixels, bool bold = false) {
    auto* label = new ElidedLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(pixelFont(pixels, bold));
    return label;
}

bool passedRadio(const RadioResult& result) {
    return result.outcome.passed() && !result.interrupted;
}

// An update that failed once the flash was being erased or written has left
// the radio without working firmware.
bool leftWithoutFirmware(const RadioResult& result) {
    return !passedRadio(result) &&
           (result.outcome.step == UpdateStep::Erase || result.outcome.step == UpdateStep::Write);
}

QString completedText(const RadioResult& result, const TileNotes& notes) {
    QString text = QStringLiteral("in %1").arg(minutesText(qint64(result.seconds + 0.5)));
    if (notes.crc32)
        text += QStringLiteral(" \u00b7 CRC-32 %1").arg(crc32Text(*notes.crc32));
    return text;
}

// The radio taken off (or the cable gone): what the cable's latest radio came
// to stays until the next update starts here.
QString afterRadioText(const SlotStatus& slot, const TileNotes& notes) {
    if (!notes.notUpdated.isEmpty())
        return QStringLiteral("Last radio: %1").arg(notes.notUpdated);
    if (const std::optional<RadioResult>& last = slot.last) {
        QString text =
            QStringLiteral("Last radio: %1")
                .arg(passedRadio(*last)
                         ? QStringLiteral("Completed. in %1").arg(minutesText(qint64(last->seconds + 0.5)))
                         : last->outcomeText());
        if (slot.state == SlotState::Unplugged && leftWithoutFirmware(*last))
            text +=
                QStringLiteral("\nThe radio has no working firmware: plug the adapter back in and put the "
                               "radio on again");
        return text;
    }
    if (notes.unfinished)
        return QStringLiteral("An update begun here at %1 never ended: that radio may have no working "
                              "firmware; put it on again")
            .arg(QLocale().toString(notes.unfinished->time.toLocalTime(), QLocale::ShortFormat));
    return {};
}

QString updatingDetail(const SlotStatus& slot, int percent) {
    const QString time = minutesText(slot.elapsed.isValid() ? slot.elapsed.elapsed() / 1000 : 0);
    return slot.step == UpdateStep::Write
               ? QStringLiteral("write %1 % \u00b7 %2").arg(percent).arg(time)
               : QStringLiteral("%1 \u00b7 %2").arg(updateStepName(slot.step), time);
}


// The pixel sizes of a tile's words at scale 1.
constexpr int NamePixels = 18, DevicePixels = 14, CountsPixels = 15, StatePixels = 26, DetailPixels = 15;

} // namespace

TileLook tileLook(const SlotStatus& slot) {
    switch (slot.state) {
    case SlotState::Unplugged:
        return TileLook::Unplugged;
    case SlotState::NoSignal:
    case SlotState::InUse:
        return TileLook::NoSignal;
    case SlotState::Waiting:
        return TileLook::Waiting;
    case SlotState::Updating:
        return TileLook::Updating;
    case SlotState::Completed:
        return TileLook::Completed;
    case SlotState::Failed:
    case SlotState::Interrupted:
        return TileLook::Failed;
    case SlotState::RegionError:
    case SlotState::Refused:
        return TileLook::NotUpdated;
    }
    return TileLook::Waiting;
}

TileColors tileColors(TileLook look, const QPalette& palette) {
    const bool dark = isDark(palette);
    const QColor accent = accentOf(look, dark);
    const QColor window = palette.color(QPalette::Window);
    // Waiting is the bench's usual state: the window's own colour, only the
    // border and the icon tinted, so that every other state stands out.
    const double share = look == TileLook::Waiting ? 0 : dark ? 0.32 : 0.30;
    return {blend(window, accent, share), palette.color(QPalette::WindowText), accent};
}

// A rule's words as a tile's sentence: its first letter capitalised.
QString sentence(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

TileText tileText(const SlotStatus& slot, const TileNotes& notes, StationHold hold) {
    TileText t;
    t.look = tileLook(slot);
    const std::optional<RadioResult>& last = slot.last;
    switch (t.look) {
    case TileLook::Unplugged:
        t.state = QStringLiteral("Unplugged");
        t.detail = sentence(unpluggedAdvice(slot.portFailure).text());
        break;
    case TileLook::NoSignal:
        if (slot.state == SlotState::InUse) {
            t.state = QStringLiteral("In use");
            t.detail = sentence(slot.detail);
            break;
        }
        t.state = QStringLiteral("No signal");
        t.detail = sentence(noSignalAdvice().text());
        break;
    case TileLook::Waiting:
        // A radio put on here would start now, but for the hold.
        t.state = hold == StationHold::Paused          ? QStringLiteral("Paused")
                  : hold == StationHold::Stopping      ? QStringLiteral("Stopping")
                  : hold == StationHold::WaitingForLog ? QStringLiteral("Waiting for the log")
                                                       : QStringLiteral("Waiting for a radio");
        if (hold == StationHold::Paused)
            t.detail = QStringLiteral("No new radio starts; press Resume (Alt+P)");
        else if (hold == StationHold::Stopping)
            t.detail = QStringLiteral("No new radio starts");
        else if (hold == StationHold::WaitingForLog)
            t.detail = QStringLiteral("No new radio starts until the log takes records again");
        break;
    case TileLook::Updating:
        t.state = QStringLiteral("Updating");
        t.percent = writePercent(slot);
        t.detail = updatingDetail(slot, t.percent);
        break;
    case TileLook::Completed:
        t.state = QStringLiteral("Completed.");
        t.detail = completedText(*last, notes);
        break;
    case TileLook::Failed:
        t.state = last ? last->outcomeText() : slot.detail;
        if (last && !last->interrupted) {
            // The advice in plain words; the protocol's detail stays in the log.
            const Advice advice = adviceFor(failureFacts(*last, std::max(1, notes.failuresInARow)));
            t.detail = sentence(advice.what);
            t.hint = sentence(advice.action);
        } else {
            t.detail = last ? last->diagnosis() : QString();
            t.hint = QStringLiteral("Take the radio off and put it back to try again");
        }
        break;
    case TileLook::NotUpdated:
        t.state = slot.state == SlotState::RegionError ? QStringLiteral("Region error")
                                                       : QStringLiteral("Not a radio");
        t.detail = slot.detail;
        t.hint = QStringLiteral("Take the radio off");
        break;
    }
    if (t.look == TileLook::Waiting || t.look == TileLook::NoSignal || t.look == TileLook::Unplugged)
        t.hint = afterRadioText(slot, notes);
    const auto addHint = [&t](const QString& more) {
        t.hint = t.hint.isEmpty() ? more : t.hint + QLatin1Char('\n') + more;
    };
    if (notes.checkCable)
        addHint(QStringLiteral("Check this cable: %1 failures in a row while other cables complete")
                    .arg(notes.failuresInARow));
    if (slot.restartedTooSoon && (t.look == TileLook::Waiting || t.look == TileLook::Completed))
        addHint(sentence(restartedTooSoonText(notes.rearmAfterMs)));
    return t;
}

// --- A cable's tile ----------------------------------------------------------------

SlotTile::SlotTile(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("tile"));
    // Clicking a tile is looking at it; it is no Tab stop.
    setFocusPolicy(Qt::ClickFocus);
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
    iconLabel->setFixedSize(px(IconSize), px(IconSize));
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

void SlotTile::present(const SlotStatus& slot, const TileNotes& notes, StationHold hold) {
    const TileText text = tileText(slot, notes, hold);
    look_ = text.look;
    attention_ = notes.attention && look_ == TileLook::Failed;
    // Named short as on the terminal (the socket, or the port's own part), so
    // that long /dev/serial/by-id paths differ where they differ; the whole in
    // the tooltip.
    nameLabel->setFullText(slot.shownName());
    nameLabel->setToolTip(slot.name);
    // A cable given by its device is named by it already.
    deviceLabel->setFullText(slot.device == slot.name ? QString() : slot.device);
    deviceLabel->setVisible(!deviceLabel->fullText().isEmpty());
    setToolTip(slot.socket);
    countsLabel->setText(QStringLiteral("passed %1 \u00b7 failed %2").arg(slot.passed).arg(slot.failed));
    stateLabel->setText(text.state);
    historyLabel->setText(outcomeDots(notes.outcomes));
    historyLabel->setVisible(!notes.outcomes.isEmpty());
    historyLabel->setToolTip(QStringLiteral("The last %1 radios on this cable: green completed, red failed")
                                 .arg(notes.outcomes.size()));
    if (text.percent >= 0)
        progressBar->setValue(text.percent);
    progressBar->setVisible(look_ == TileLook::Updating);
    detailLabel->setText(text.detail);
    detailLabel->setVisible(!text.detail.isEmpty());
    hintLabel->setText(text.hint);
    hintLabel->setVisible(!text.hint.isEmpty());
    applyLook();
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
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        const qreal in = border + 2;
        p.drawRoundedRect(QRectF(rect()).adjusted(in, in, -in, -in), 4, 4);
    }
}

void SlotTile::mousePressEvent(QMouseEvent* event) {
    QFrame::mousePressEvent(event);
    emit lookedAt();
}

void SlotTile::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    update();
    emit lookedAt();
}

void SlotTile::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyLook();
}

// --- The tiles' flow ---------------------------------------------------------------

TileFlow::TileFlow(QScrollArea* area) : area_(area) {
    setObjectName(QStringLiteral("tileFlow"));
    pending_.setSingleShot(true);
    pending_.setInterval(0);
    connect(&pending_, &QTimer::timeout, this, &TileFlow::relayoutWhereOverflowing);
}

void TileFlow::addTile(SlotTile* tile) {
    tile->setParent(this);
    tiles_.append(tile);
    tile->show();
    relayout();
    // A tile's first words come after it is added.
    pending_.start();
}

// Laying every tile out again costs fonts set on each: only when a tile's
// words no longer fit it.
void TileFlow::relayoutWhereOverflowing() {
    for (SlotTile* tile : tiles_)
        if (tile->height() <
            (tile->hasHeightForWidth() ? tile->heightForWidth(tile->width()) : tile->sizeHint().height())) {
            relayout();
            return;
        }
}

void TileFlow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

namespace {

int tileHeightFor(SlotTile* tile, int width) {
    return tile->hasHeightForWidth() ? tile->heightForWidth(width) : tile->sizeHint().height();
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
        for (int c = 0; c < best && r * best + c < n; ++c)
            tiles_[r * best + c]->setGeometry(c * (cell + TileSpacing), y, cell, h);
        y += h + TileSpacing;
    }
    setMinimumHeight(y - TileSpacing);
    laying_ = false;
}

// --- The window -------------------------------------------------------------------

StationWindow::StationWindow(Station& station, QString logPath, StationWindowEnvironment environment,
                             QWidget* parent)
    : QWidget(parent), station_(station), env_(std::move(environment)) {
    setObjectName(QStringLiteral("stationWindow"));
    setWindowTitle(QStringLiteral("RQ-V5 Station"));
    // Every Tab stop shows where the keyboard is, plainly.
    setStyleSheet(
        QStringLiteral("QPushButton:focus, QScrollArea:focus { border: 2px solid palette(highlight); "
                       "border-radius: 3px; }"));
    if (!env_.messages)
        env_.messages = messageBoxPresenter(this);
    ownCloseQuestion_ = !env_.closeQuestion;
    if (!env_.chooseFirmwareFile)
        env_.chooseFirmwareFile = [](QWidget* owner) {
            return QFileDialog::getOpenFileName(
                owner, QStringLiteral("Firmware"), {},
                QStringLiteral("Firmware images (*.mot *.s19 *.s28 *.s37 *.srec *.hex);;All files (*)"));
        };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(6);
    layout->addLayout(makeHeader(logPath));
    bannerLabel = makeLabel(this, "bannerLabel", 18, true);
    bannerLabel->setWordWrap(true);
    bannerLabel->setAutoFillBackground(true);
    bannerLabel->setContentsMargins(8, 4, 8, 4);
    QPalette banner = bannerLabel->palette();
    banner.setColor(QPalette::Window, QColor(0xff, 0xd8, 0x60));
    banner.setColor(QPalette::WindowText, Qt::black);
    bannerLabel->setPalette(banner);
    bannerLabel->hide();
    layout->addWidget(bannerLabel);
    noticeLabel = makeLabel(this, "noticeLabel", 16, true);
    noticeLabel->setWordWrap(true);
    noticeLabel->hide();
    layout->addWidget(noticeLabel);
    makeTilesArea();
    layout->addWidget(tilesArea, 1);

    connect(pauseButton, &QPushButton::clicked, this, &StationWindow::togglePause);
    connect(firmwareButton, &QPushButton::clicked, this, &StationWindow::chooseFirmware);
    connect(&station_, &Station::slotAdded, this, &StationWindow::onSlotAdded);
    connect(&station_, &Station::slotChanged, this, &StationWindow::onSlotChanged);
    connect(&station_, &Station::finished, this, &StationWindow::onFinished);
    connect(&station_, &Station::logFailed, this, [this](const QString& error) {
        noticeLabel->setText(QStringLiteral("The log could not be written (%1): no new radio is started until it "
                                            "takes records again; what it could not take is kept.")
                                 .arg(error));
        noticeLabel->show();
        for (int i = 0; i < tiles_.size(); ++i)
            presentTile(i);
        refresh();
    });
    connect(&station_, &Station::logRecovered, this, [this] {
        noticeLabel->setText(QStringLiteral("The log takes records again: what was kept is written, and radios "
                                            "start again."));
        noticeLabel->show();
        for (int i = 0; i < tiles_.size(); ++i)
            presentTile(i);
        refresh();
    });
    connect(&clock_, &QTimer::timeout, this, [this] {
        for (int i = 0; i < tiles_.size(); ++i)
            if (station_.slotList().at(i).state == SlotState::Updating)
                presentTile(i);
        refresh();
    });
    clock_.start(1000);
    for (int i = 0; i < station_.slotList().size(); ++i)
        onSlotAdded(i);
    showImage();
    showSettings();
    refresh();
}

void StationWindow::makeTilesArea() {
    tilesArea = new QScrollArea(this);
    tilesArea->setObjectName(QStringLiteral("tilesArea"));
    tilesArea->setFrameShape(QFrame::Box);
    tilesArea->setWidgetResizable(true);
    tilesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    flow_ = new TileFlow(tilesArea);
    tilesArea->setWidget(flow_);
}

// The image and the totals beside the buttons; under them the log, the boot
// block and the program's version. Long paths are cut in the middle.
QVBoxLayout* StationWindow::makeHeader(const QString& logPath) {
    auto* header = new QVBoxLayout;
    header->setSpacing(2);
    auto* top = new QHBoxLayout;
    imageLabel = makeElided(this, "imageLabel", 16, true);
    top->addWidget(imageLabel, 1);
    top->addSpacing(12);
    totalsLabel = makeLabel(this, "totalsLabel", 20, true);
    top->addWidget(totalsLabel);
    top->addSpacing(12);
    pauseButton = new QPushButton(QStringLiteral("&Pause"), this);
    pauseButton->setObjectName(QStringLiteral("pauseButton"));
    firmwareButton = new QPushButton(QStringLiteral("&Firmware..."), this);
    firmwareButton->setObjectName(QStringLiteral("firmwareButton"));
    firmwareButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F));
    for (QPushButton* button : {pauseButton, firmwareButton}) {
        button->setFont(pixelFont(16));
        button->setMinimumHeight(36);
        top->addWidget(button);
    }
    header->addLayout(top);
    auto* bottom = new QHBoxLayout;
    logLabel = makeElided(this, "logLabel", 14);
    logLabel->setFullText(QStringLiteral("Log: %1").arg(logPath));
    bottom->addWidget(logLabel, 1);
    settingsLabel = makeLabel(this, "settingsLabel", 14);
    settingsLabel->setWordWrap(true);
    settingsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bottom->addWidget(settingsLabel, 1);
    header->addLayout(bottom);
    return header;
}

StationWindow::~StationWindow() {
    if (noticesFrom_)
        cli::tellLogNotices(*noticesFrom_);
}

// The handler runs on whichever thread writes the record; the label is set on
// the window's. A failed log's words stay: they say more.
void StationWindow::followLogNotices(AttemptLog& log) {
    noticesFrom_ = &log;
    log.setNoticeHandler([this](const QString& text) {
        cli::printErr(QStringLiteral("rqv5flash: %1\n").arg(text));
        QMetaObject::invokeMethod(this, [this, text] {
            if (!station_.logError().isEmpty())
                return;
            noticeLabel->setText(sentence(text) + QLatin1Char('.'));
            noticeLabel->show();
        });
    });
}

bool StationWindow::anyUpdating() const {
    // The workers' own flags too: an update may have begun on its thread
    // before its tile heard of it.
    if (station_.updatesRunning() > 0)
        return true;
    for (const SlotStatus& slot : station_.slotList())
        if (slot.state == SlotState::Updating)
            return true;
    return false;
}

void StationWindow::setWrongAccessCode(bool wrong) {
    wrongAccessCode_ = wrong;
    showSettings();
}

void StationWindow::showUnfinished(const QList<UnfinishedAttempt>& unfinished) {
    unfinished_ = unfinished;
    for (int i = 0; i < tiles_.size(); ++i) {
        noteUnfinished(i);
        onSlotChanged(i);
    }
}

// An update of an earlier run on this cable that never ended, until a radio
// is updated here.
void StationWindow::noteUnfinished(int index) {
    const SlotStatus& slot = station_.slotList().at(index);
    if (slot.last || slot.state == SlotState::Updating)
        return;
    for (const UnfinishedAttempt& attempt : unfinished_)
        if (attempt.device == slot.device || attempt.slot == slot.socket || attempt.slot == slot.name)
            notes_[index].unfinished = attempt;
}

StationHold StationWindow::hold() const {
    if (closing_ || station_.finishing())
        return StationHold::Stopping;
    if (!station_.logError().isEmpty())
        return StationHold::WaitingForLog;
    return station_.paused() ? StationHold::Paused : StationHold::None;
}

void StationWindow::onSlotAdded(int slot) {
    while (tiles_.size() <= slot) {
        const int index = int(tiles_.size());
        auto* tile = new SlotTile;
        tile->setObjectName(QStringLiteral("tile%1").arg(index));
        connect(tile, &SlotTile::lookedAt, this, [this, index] {
            if (notes_[index].attention) {
                notes_[index].attention = false;
                presentTile(index);
            }
        });
        tiles_.append(tile);
        notes_.append(TileNotes{});
        const SlotStatus& added = station_.slotList().at(index);
        notes_.last().failuresSeen = added.failed;
        noteUnfinished(index);
        flow_->addTile(tile);
    }
    onSlotChanged(slot);
}

void StationWindow::onSlotChanged(int slot) {
    if (slot >= tiles_.size())
        return;
    noteSlot(slot);
    presentTile(slot);
    refresh();
}

// What the window keeps of the slot's changes: the image an update writes, a
// radio not updated, a failure to be looked at.
void StationWindow::noteSlot(int index) {
    const SlotStatus& slot = station_.slotList().at(index);
    TileNotes& notes = notes_[index];
    if (slot.state == SlotState::Updating) {
        // A new radio: what the cable's earlier radios came to is past.
        notes.notUpdated.clear();
        notes.unfinished.reset();
        notes.attention = false;
        // Another image is refused while any radio is updated: this is the one written.
        notes.crc32 = station_.config().image.crc32;
    }
    if (slot.state == SlotState::RegionError || slot.state == SlotState::Refused)
        notes.notUpdated = (slot.state == SlotState::RegionError ? QStringLiteral("Region error")
                                                                 : QStringLiteral("Not a radio")) +
                           (slot.detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(slot.detail));
    if (slot.state == SlotState::Waiting)
        notes.attention = false; // the radio is off: whoever took it off saw the tile
    notes.rearmAfterMs = station_.config().timing.rearmAfterMs;
    if (slot.last && slot.passed + slot.failed > notes.updatesSeen) {
        notes.updatesSeen = slot.passed + slot.failed;
        // An update the operator stopped says nothing about the cable.
        if (!slot.last->interrupted)
            for (const int suspect : histories_.add(index, slot.last->passed()))
                if (suspect != index && suspect < notes_.size()) {
                    notes_[suspect].checkCable = true;
                    presentTile(suspect);
                }
        QList<bool> outcomes;
        for (const CableOutcome& outcome : histories_.history(index).outcomes())
            outcomes << outcome.completed;
        notes.outcomes = outcomes;
        notes.failuresInARow = histories_.history(index).failuresInARow();
        notes.checkCable = histories_.suspect(index);
    }
    if (slot.failed > notes.failuresSeen) {
        notes.failuresSeen = slot.failed;
        notes.attention = true;
        QApplication::alert(this);
    }
}

void StationWindow::presentTile(int slot) {
    tiles_[slot]->present(station_.slotList().at(slot), notes_[slot], hold());
    flow_->scheduleRelayout();
}

void StationWindow::refresh() {
    const StationTotals& totals = station_.totals();
    const bool any = totals.passed + totals.failed > 0;
    const std::optional<double> perHour = totals.perHourShown();
    totalsLabel->setText(
        QStringLiteral("Passed %1   Failed %2   Yield %3   %4 radios/hour")
            .arg(totals.passed)
            .arg(totals.failed)
            .arg(any ? QStringLiteral("%1 %").arg(qRound(100 * totals.yield())) : QStringLiteral("-"))
            .arg(perHour ? QString::number(*perHour, 'f', 1) : QStringLiteral("\u2014")));
    pauseButton->setText(station_.paused() ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
    // Alt+P whichever the label, also where the platform gives labels no mnemonics.
    pauseButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
    pauseButton->setEnabled(!closing_ && !stationFinished_);
    firmwareButton->setEnabled(!closing_ && !stationFinished_ && !anyUpdating());
    const StationHold now = hold();
    const QString logWait = station_.logWaitText();
    bannerLabel->setText(now == StationHold::Paused ? QStringLiteral("Paused: no new radio starts; press Resume (Alt+P)")
                         : !logWait.isEmpty()       ? sentence(logWait) + QStringLiteral("; no new radio starts")
                                                    : QStringLiteral("Stopping: no new radio starts"));
    bannerLabel->setVisible(now != StationHold::None && !stationFinished_);
}

void StationWindow::showImage() {
    const ImageIdentity& image = station_.config().image;
    const QString name = image.source == QLatin1String("built-in") ? QStringLiteral("built-in firmware")
                                                                   : QFileInfo(image.source).fileName();
    imageLabel->setFullText(QStringLiteral("Image: %1").arg(name),
                            QStringLiteral("   CRC-32 %1").arg(crc32Text(image.crc32)));
    imageLabel->setToolTip(image.source);
}

void StationWindow::showSettings() {
    QString text = station_.config().options.pinNumber == Link::AccessCode
                       ? QStringLiteral("Boot block written (access code)")
                       : QStringLiteral("Boot block left as it is");
    if (wrongAccessCode_)
        text = QStringLiteral("--access-code is not the access code; the boot block is left as it is");
    settingsLabel->setText(text + QStringLiteral("   \u00b7   rqv5flash " RQV5_VERSION));
}

void StationWindow::togglePause() {
    station_.setPaused(!station_.paused());
    for (int i = 0; i < tiles_.size(); ++i)
        presentTile(i);
    refresh();
}

// Another image, only while no radio is being updated; a refused file leaves
// the station's image as it was and says which line and why.
void StationWindow::chooseFirmware() {
    if (anyUpdating())
        return;
    const QString path = env_.chooseFirmwareFile(this);
    if (path.isEmpty())
        return;
    MemoryImage image;
    std::int16_t loadError = 0;
    const FileLoadOutcome outcome = LoadImageFile(path, image, loadError);
    if (!outcome.loaded()) {
        env_.messages(
            QStringLiteral("%1 was refused: %2").arg(QFileInfo(path).fileName(), outcome.explanation()),
            QStringLiteral("Firmware refused"), MessageIcon::Warning);
        return;
    }
    if (!station_.setImage(image, imageIdentity(image, path))) {
        env_.messages(
            QStringLiteral("A radio began updating: choose the file again once no radio is updating."),
            QStringLiteral("Firmware not changed"), MessageIcon::Warning);
        return;
    }
    showImage();
}

CloseQuestionTexts StationWindow::closeQuestionTexts() const {
    QStringList cables;
    for (const SlotStatus& slot : station_.slotList())
        if (slot.state == SlotState::Updating)
            cables << slot.name;
    const QString which =
        cables.isEmpty() ? QStringLiteral("Radios are being updated")
        : cables.size() == 1
            ? QStringLiteral("A radio is being updated on %1").arg(cables.first())
            : QStringLiteral("Radios are being updated on %1 and %2")
                  .arg(cables.mid(0, cables.size() - 1).join(QStringLiteral(", ")), cables.last());
    return {QStringLiteral("Close during the updates?"),
            which + QStringLiteral(". If you close now, their updates stop and those radios are left without "
                                   "working firmware until they are updated again."),
            QStringLiteral("Close and stop")};
}

void StationWindow::closeEvent(QCloseEvent* event) {
    if (stationFinished_ || !anyUpdating()) {
        event->accept();
        return;
    }
    // Closing now would leave radios half written: ask first, while they go on.
    event->ignore();
    if (closing_ || closeQuestionOpen_)
        return;
    closeQuestionOpen_ = true;
    // Like the program's own: keeping on updating is the default and Escape's answer.
    if (ownCloseQuestion_)
        env_.closeQuestion = messageBoxCloseQuestion(this, closeQuestionTexts());
    env_.closeQuestion->ask([this](bool close) {
        closeQuestionOpen_ = false;
        if (!close)
            return;
        if (!anyUpdating()) {
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            return;
        }
        // The updates stop at their next wait; the window closes once every
        // cable's thread has ended.
        closing_ = true;
        station_.abandon(StopReason::WindowClosing);
        refresh();
    });
}

void StationWindow::onFinished() {
    stationFinished_ = true;
    refresh();
    if (closing_)
        close();
}

// --- The entry ---------------------------------------------------------------------

int runStationWindow(cli::CheckedStation& checked) {
    QGuiApplication::setDesktopFileName(stationApplicationId());
    Station station(checked.image, checked.config, *checked.log);
    StationWindow window(station, checked.logPath);
    window.setWrongAccessCode(checked.wrongAccessCode);
    window.showUnfinished(checked.unfinished);
    window.followLogNotices(*checked.log);
    for (const QString& warning : std::as_const(checked.warnings))
        cli::printErr(warning);
    // The whole screen, also where no window manager maximises it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    // A logout (SIGHUP) or a service manager (SIGTERM) leaves no one to answer
    // the close question: no new radio starts, the updates under way run to
    // their end (after SIGTERM within its grace time), and the program leaves.
    cli::StationStop stop(station, checked.stopGraceMs);
    QObject::connect(&stop, &cli::StationStop::said, &station, [](const QString& text) { cli::printErr(text); });
    QObject::connect(
        &station, &Station::finished, qApp,
        [&stop] {
            if (stop.signalNumber() != 0)
                QApplication::quit();
        },
        Qt::QueuedConnection);
    station.start();
    const auto metrics = cli::keepMetrics(station, checked, [](const QString& error) {
        cli::printErr(QStringLiteral("rqv5flash: %1\n").arg(error));
    });
    QApplication::exec();
    // A window closed with no update running leaves the cables' threads still
    // probing: a radio seated now would begin after the run's last record and
    // be abandoned as the station goes. The station finishes first (no new
    // radio; one begun in that moment runs to its end), then the run ends.
    if (!station.hasFinished()) {
        QEventLoop finishing;
        QObject::connect(&station, &Station::finished, &finishing, &QEventLoop::quit);
        // With the log failing there is no one left to wait for it: what it
        // holds is printed at the end, as after a second Ctrl-C.
        if (station.logError().isEmpty())
            station.finish();
        else
            station.abandon(StopReason::WindowClosing);
        finishing.exec();
    }
    const bool logFailed = !station.logError().isEmpty();
    cli::endStationRun(checked, stop.runEnd(logFailed));
    if (stop.abandoned())
        return cli::ExitInterrupted;
    return logFailed ? 1 : 0;
}

} // namespace rqv5
