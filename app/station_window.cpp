#include "station_window.h"

#include "desktop_identity.h"
#include "image/image_file.h"

#include <QApplication>
#include <QCloseEvent>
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
#include <QVBoxLayout>
#include <cstdio>

namespace rqv5 {

namespace {

// The station's own desktop entry, beside the program's: docks match its
// window to the "RQ-V5 Station" launcher.
QString stationApplicationId() {
    return QStringLiteral(RQV5_STATION_APP_ID);
}

constexpr int Columns = 4; // 16 cables fit a 1366 x 768 screen without scrolling
constexpr int IconSize = 34;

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

QString crcText(std::uint32_t crc) {
    return QString::number(crc, 16).rightJustified(8, QLatin1Char('0'));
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
QPixmap lookIcon(TileLook look, const QPalette& palette, qreal ratio) {
    const TileColors colors = tileColors(look, palette);
    QPixmap pixmap(QSize(IconSize, IconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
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

} // namespace

TileLook tileLook(const StationSlot& slot) {
    switch (slot.state) {
    case SlotState::Unplugged:
        return TileLook::Unplugged;
    case SlotState::NoSignal:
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

// --- A cable's tile ----------------------------------------------------------------

SlotTile::SlotTile(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("tile"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(3);

    auto* top = new QHBoxLayout;
    lblName = makeLabel(this, "lblName", 18, true);
    lblDevice = makeLabel(this, "lblDevice", 14);
    // Cut short rather than widen the tile: four tiles share the screen's width.
    lblDevice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblCounts = makeLabel(this, "lblCounts", 15);
    top->addWidget(lblName);
    top->addWidget(lblDevice, 1);
    top->addWidget(lblCounts);
    layout->addLayout(top);

    auto* state = new QHBoxLayout;
    lblIcon = new QLabel(this);
    lblIcon->setObjectName(QStringLiteral("lblIcon"));
    lblIcon->setFixedSize(IconSize, IconSize);
    lblState = makeLabel(this, "lblState", 26, true);
    state->addWidget(lblIcon);
    state->addWidget(lblState, 1);
    layout->addLayout(state);

    barUpdate = new QProgressBar(this);
    barUpdate->setObjectName(QStringLiteral("barUpdate"));
    barUpdate->setTextVisible(false);
    barUpdate->setFixedHeight(12);
    layout->addWidget(barUpdate);
    lblDetail = makeLabel(this, "lblDetail", 15);
    lblDetail->setWordWrap(true);
    layout->addWidget(lblDetail);
    lblHint = makeLabel(this, "lblHint", 15);
    lblHint->setWordWrap(true);
    layout->addWidget(lblHint);
    layout->addStretch(1);
    applyLook();
}

void SlotTile::present(const StationSlot& slot) {
    look_ = tileLook(slot);
    lblName->setText(slot.name);
    // A cable given by its device is named by it already.
    lblDevice->setText(slot.device == slot.name ? QString() : slot.device);
    setToolTip(slot.socket);
    lblCounts->setText(QStringLiteral("passed %1 \u00b7 failed %2").arg(slot.passed).arg(slot.failed));
    const std::optional<RadioResult>& last = slot.last;
    QString state, detail, hint;
    switch (look_) {
    case TileLook::Unplugged:
        state = QStringLiteral("Unplugged");
        detail = slot.detail;
        break;
    case TileLook::NoSignal:
        state = QStringLiteral("No signal");
        detail = slot.detail;
        break;
    case TileLook::Waiting:
        state = QStringLiteral("Waiting for a radio");
        break;
    case TileLook::Updating: {
        state = QStringLiteral("Updating");
        const int percent =
            slot.step == UpdateStep::Write && slot.lastRow > MemoryImage::FirstRow
                ? 100 * (slot.row - MemoryImage::FirstRow) / (slot.lastRow - MemoryImage::FirstRow)
            : slot.step > UpdateStep::Write ? 100
                                            : 0;
        barUpdate->setValue(percent);
        const QString time = minutesText(slot.elapsed.isValid() ? slot.elapsed.elapsed() / 1000 : 0);
        detail = slot.step == UpdateStep::Write
                     ? QStringLiteral("write %1 % \u00b7 %2").arg(percent).arg(time)
                     : QStringLiteral("%1 \u00b7 %2").arg(updateStepName(slot.step), time);
        break;
    }
    case TileLook::Completed:
        state = QStringLiteral("Completed.");
        detail = QStringLiteral("in %1").arg(minutesText(qint64(last->seconds + 0.5)));
        break;
    case TileLook::Failed:
        state = !last ? slot.detail : last->interrupted ? QStringLiteral("Interrupted.") : last->outcome.text;
        detail = last ? last->diagnosis() : QString();
        hint = QStringLiteral("Take the radio off and put it back to try again");
        break;
    case TileLook::NotUpdated:
        state = slot.state == SlotState::RegionError ? QStringLiteral("Region error")
                                                     : QStringLiteral("Not updated");
        detail = slot.detail;
        hint = QStringLiteral("Take the radio off");
        break;
    }
    // The radio taken off: its outcome stays until the next update starts here.
    if (last && (look_ == TileLook::Waiting || look_ == TileLook::NoSignal || look_ == TileLook::Unplugged)) {
        const bool passed = last->passed();
        hint =
            QStringLiteral("Last radio: %1")
                .arg(passed ? QStringLiteral("Completed. in %1").arg(minutesText(qint64(last->seconds + 0.5)))
                     : last->interrupted ? QStringLiteral("Interrupted.")
                                         : last->outcome.text);
    }
    lblState->setText(state);
    barUpdate->setVisible(look_ == TileLook::Updating);
    lblDetail->setText(detail);
    lblDetail->setVisible(!detail.isEmpty());
    lblHint->setText(hint);
    lblHint->setVisible(!hint.isEmpty());
    applyLook();
}

void SlotTile::applyLook() {
    lblIcon->setPixmap(lookIcon(look_, palette(), devicePixelRatioF()));
    update();
}

// The tile's tint and its accent border are painted from the inherited palette,
// so the labels keep the palette's text colour, which reads on the tint.
void SlotTile::paintEvent(QPaintEvent*) {
    const TileColors colors = tileColors(look_, palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colors.accent, 3));
    p.setBrush(colors.background);
    p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
}

void SlotTile::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyLook();
}

// --- The window -------------------------------------------------------------------

StationWindow::StationWindow(Station& station, QString logPath, StationWindowEnvironment environment,
                             QWidget* parent)
    : QWidget(parent), station_(station), env_(std::move(environment)) {
    setObjectName(QStringLiteral("frmStation"));
    setWindowTitle(QStringLiteral("RQ-V5 Station"));
    if (!env_.messages)
        env_.messages = messageBoxPresenter(this);
    if (!env_.closeQuestion)
        // Like the program's own: keeping on updating is the default and Escape's answer.
        env_.closeQuestion = messageBoxCloseQuestion(
            this,
            {QStringLiteral("Close during the updates?"),
             QStringLiteral("Radios are being updated. If you close now, their updates stop and those radios "
                            "are left without working firmware until they are updated again."),
             QStringLiteral("Close and stop")});
    if (!env_.chooseFirmwareFile)
        env_.chooseFirmwareFile = [](QWidget* owner) {
            return QFileDialog::getOpenFileName(
                owner, QStringLiteral("Firmware"), {},
                QStringLiteral("Firmware images (*.mot *.s19 *.s28 *.s37 *.srec *.hex);;All files (*)"));
        };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    layout->addLayout(makeHeader(logPath));
    lblNotice = makeLabel(this, "lblNotice", 16, true);
    lblNotice->setWordWrap(true);
    lblNotice->hide();
    layout->addWidget(lblNotice);

    scrTiles = new QScrollArea(this);
    scrTiles->setObjectName(QStringLiteral("scrTiles"));
    scrTiles->setWidgetResizable(true);
    scrTiles->setFrameShape(QFrame::NoFrame);
    scrTiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tileHost_ = new QWidget;
    tileHost_->setObjectName(QStringLiteral("tileHost"));
    grid_ = new QGridLayout(tileHost_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(6);
    for (int c = 0; c < Columns; ++c)
        grid_->setColumnStretch(c, 1);
    scrTiles->setWidget(tileHost_);
    layout->addWidget(scrTiles, 1);

    connect(cmdPause, &QPushButton::clicked, this, &StationWindow::cmdPause_Click);
    connect(cmdFirmware, &QPushButton::clicked, this, &StationWindow::cmdFirmware_Click);
    connect(&station_, &Station::slotAdded, this, &StationWindow::onSlotAdded);
    connect(&station_, &Station::slotChanged, this, &StationWindow::onSlotChanged);
    connect(&station_, &Station::finished, this, &StationWindow::onFinished);
    connect(&station_, &Station::logFailed, this, [this](const QString& error) {
        lblNotice->setText(
            QStringLiteral("The log could not be written (%1): no new radio is started.").arg(error));
        lblNotice->show();
    });
    connect(&clock_, &QTimer::timeout, this, [this] {
        for (int i = 0; i < tiles_.size(); ++i)
            if (station_.slotList().at(i).state == SlotState::Updating)
                tiles_[i]->present(station_.slotList().at(i));
        refresh();
    });
    clock_.start(1000);
    for (int i = 0; i < station_.slotList().size(); ++i)
        onSlotAdded(i);
    showImage();
    refresh();
}

// The image, the log, the totals and the buttons, in one row above the tiles.
QHBoxLayout* StationWindow::makeHeader(const QString& logPath) {
    auto* header = new QHBoxLayout;
    auto* about = new QVBoxLayout;
    about->setSpacing(0);
    lblImage = makeLabel(this, "lblImage", 15);
    lblLog = makeLabel(this, "lblLog", 15);
    lblLog->setText(QStringLiteral("Log: %1").arg(logPath));
    lblLog->setToolTip(logPath);
    about->addWidget(lblImage);
    about->addWidget(lblLog);
    header->addLayout(about, 1);
    lblTotals = makeLabel(this, "lblTotals", 22, true);
    header->addWidget(lblTotals);
    header->addSpacing(16);
    cmdPause = new QPushButton(QStringLiteral("Pause"), this);
    cmdPause->setObjectName(QStringLiteral("cmdPause"));
    cmdFirmware = new QPushButton(QStringLiteral("Firmware..."), this);
    cmdFirmware->setObjectName(QStringLiteral("cmdFirmware"));
    for (QPushButton* button : {cmdPause, cmdFirmware}) {
        button->setFont(pixelFont(16));
        button->setMinimumHeight(36);
        header->addWidget(button);
    }
    return header;
}

StationWindow::~StationWindow() = default;

bool StationWindow::anyUpdating() const {
    // The workers' own flags too: an update may have begun on its thread
    // before its tile heard of it.
    if (station_.updatesRunning() > 0)
        return true;
    for (const StationSlot& slot : station_.slotList())
        if (slot.state == SlotState::Updating)
            return true;
    return false;
}

void StationWindow::onSlotAdded(int slot) {
    while (tiles_.size() <= slot) {
        auto* tile = new SlotTile(tileHost_);
        tile->setObjectName(QStringLiteral("tile%1").arg(tiles_.size()));
        grid_->addWidget(tile, int(tiles_.size()) / Columns, int(tiles_.size()) % Columns);
        tiles_.append(tile);
    }
    onSlotChanged(slot);
}

void StationWindow::onSlotChanged(int slot) {
    if (slot < tiles_.size())
        tiles_[slot]->present(station_.slotList().at(slot));
    refresh();
}

void StationWindow::refresh() {
    const StationTotals& totals = station_.totals();
    const bool any = totals.passed + totals.failed > 0;
    lblTotals->setText(
        QStringLiteral("Passed %1   Failed %2   Yield %3   %4 radios/hour")
            .arg(totals.passed)
            .arg(totals.failed)
            .arg(any ? QStringLiteral("%1 %").arg(qRound(100 * totals.yield())) : QStringLiteral("-"))
            .arg(totals.perHour(), 0, 'f', 1));
    cmdPause->setText(station_.paused() ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    cmdPause->setEnabled(!closing_ && !stationFinished_);
    cmdFirmware->setEnabled(!closing_ && !stationFinished_ && !anyUpdating());
}

void StationWindow::showImage() {
    const ImageIdentity& image = station_.config().image;
    const QString name = image.source == QLatin1String("built-in") ? QStringLiteral("built-in firmware")
                                                                   : QFileInfo(image.source).fileName();
    lblImage->setText(QStringLiteral("Image: %1   CRC-32 %2").arg(name, crcText(image.crc32)));
    lblImage->setToolTip(image.source);
}

void StationWindow::cmdPause_Click() {
    station_.setPaused(!station_.paused());
    refresh();
}

// Another image, only while no radio is being updated; a refused file leaves
// the station's image as it was and says which line and why.
void StationWindow::cmdFirmware_Click() {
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

int runStationWindow(const MemoryImage& image, ImageIdentity identity, StationConfig config,
                     AttemptLog& log) {
    static int argc = 1;
    static char name[] = "rqv5flash";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> ownApplication;
    if (!QCoreApplication::instance())
        ownApplication = std::make_unique<QApplication>(argc, argv);
    else if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fputs("rqv5flash: the station window needs a QApplication\n", stderr);
        return 1;
    }
    applyDesktopIdentity();
    QApplication::setApplicationName(QStringLiteral("rqv5flash"));
    QGuiApplication::setDesktopFileName(stationApplicationId());

    config.image = std::move(identity);
    Station station(image, std::move(config), log);
    StationWindow window(station, log.path());
    // The whole screen, also where no window manager maximises it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    station.start();
    QApplication::exec();
    return station.logError().isEmpty() ? 0 : 1;
}

} // namespace rqv5
