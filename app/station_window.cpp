#include "station_window.h"

#include "cli/cli_output.h"
#include "cli/language.h"
#include "cli/run_record.h"
#include "close_guard.h"
#include "image/image_file.h"
#include "link/link.h"
#include "station/cable_words.h"
#include "tile_flow.h"
#include "widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace rqv5 {

namespace {

// The window's own question, a window-modal box that names the cables being
// updated at the moment it is asked. Like the program's own, keeping on
// updating is its default and Escape's answer.
class NamingCloseQuestion : public CloseQuestion {
public:
    explicit NamingCloseQuestion(StationWindow& window) : window_(window) {}
    void ask(std::function<void(bool close)> answered) override {
        box_ = messageBoxCloseQuestion(&window_, window_.closeQuestionTexts());
        box_->ask(std::move(answered));
    }
    void withdraw() override {
        if (box_)
            box_->withdraw();
    }

private:
    StationWindow& window_;
    std::unique_ptr<CloseQuestion> box_;
};

} // namespace

StationWindow::StationWindow(Station& station, QString logPath, StationWindowEnvironment environment,
                             QWidget* parent)
    : QWidget(parent), station_(station), env_(std::move(environment)) {
    setObjectName(QStringLiteral("stationWindow"));
    setWindowTitle(translate("station_window", "RQ-V5 Station"));
    // Every Tab stop shows where the keyboard is, plainly.
    setStyleSheet(
        QStringLiteral("QPushButton:focus, QScrollArea:focus { border: 2px solid palette(highlight); "
                       "border-radius: 3px; }"));
    if (!env_.messages)
        env_.messages = messageBoxPresenter(this);
    std::unique_ptr<CloseQuestion> question = std::move(env_.closeQuestion);
    if (!question)
        question = std::make_unique<NamingCloseQuestion>(*this);
    // The updates stop at their next wait; the window closes once every
    // cable's thread has ended.
    closeGuard_ = std::make_unique<CloseGuard>(
        *this, std::move(question), [this] { return anyUpdating(); },
        [this] {
            station_.abandon(StopReason::WindowClosing);
            emit updatesAbandoned();
            presentAll();
        });
    if (!env_.chooseFirmwareFile)
        env_.chooseFirmwareFile = [](QWidget* owner) {
            return QFileDialog::getOpenFileName(
                owner, translate("station_window", "Firmware"), {},
                translate("station_window",
                          "Firmware images (*.mot *.s19 *.s28 *.s37 *.srec *.hex);;All files (*)"));
        };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(6);
    layout->addLayout(makeHeader(logPath));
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
    connect(&station_, &Station::updateEnded, this, &StationWindow::onUpdateEnded);
    connect(&station_, &Station::finished, this, &StationWindow::onFinished);
    connect(&station_, &Station::logFailed, this, [this](const QString& error) {
        noticeLabel->setText(translate("station_window",
                                       "The log could not be written (%1): no new radio is started until it "
                                       "takes records again; what it could not take is kept.")
                                 .arg(error));
        noticeLabel->show();
        presentAll();
    });
    connect(&station_, &Station::logRecovered, this, [this] {
        noticeLabel->setText(translate("station_window",
                                       "The log takes records again: what was kept is written, and radios "
                                       "start again."));
        noticeLabel->show();
        presentAll();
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
    // The tiles are the Tab stops; the area scrolls to the one selected.
    tilesArea->setFocusPolicy(Qt::NoFocus);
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
    // Two files of one image differ at their end (a version, a date), and the
    // CRC-32 after them is kept whole.
    imageLabel->setElideMode(Qt::ElideLeft);
    top->addWidget(imageLabel, 1);
    top->addSpacing(8);
    totalsLabel = makeLabel(this, "totalsLabel", 20, true);
    top->addWidget(totalsLabel);
    top->addSpacing(8);
    pauseButton = new QPushButton(translate("station_window", "&Pause"), this);
    pauseButton->setObjectName(QStringLiteral("pauseButton"));
    firmwareButton = new QPushButton(translate("station_window", "&Firmware..."), this);
    firmwareButton->setObjectName(QStringLiteral("firmwareButton"));
    firmwareButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F));
    for (QPushButton* button : {pauseButton, firmwareButton}) {
        button->setFont(pixelFont(16));
        button->setMinimumHeight(36);
        top->addWidget(button);
    }
    header->addLayout(top);
    // The log and the settings, or in their place while no new radio starts,
    // the banner that says so: the row is as high either way, so that the
    // tiles stay where they are.
    headerNotes_ = new QStackedWidget(this);
    headerNotes_->setObjectName(QStringLiteral("headerNotes"));
    auto* notes = new QWidget(headerNotes_);
    auto* bottom = new QHBoxLayout(notes);
    bottom->setContentsMargins(0, 0, 0, 0);
    logLabel = makeElided(notes, "logLabel", 14);
    logLabel->setFullText(translate("station_window", "Log: %1").arg(logPath));
    bottom->addWidget(logLabel, 1);
    settingsLabel = makeLabel(notes, "settingsLabel", 14);
    settingsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bottom->addWidget(settingsLabel);
    headerNotes_->addWidget(notes);
    headerNotes_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    bannerLabel = makeLabel(headerNotes_, "bannerLabel", 16, true);
    bannerLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bannerLabel->setAutoFillBackground(true);
    bannerLabel->setContentsMargins(8, 1, 8, 1);
    QPalette banner = bannerLabel->palette();
    banner.setColor(QPalette::Window, QColor(0xff, 0xd8, 0x60));
    banner.setColor(QPalette::WindowText, Qt::black);
    bannerLabel->setPalette(banner);
    headerNotes_->addWidget(bannerLabel);
    header->addWidget(headerNotes_);
    return header;
}

// The header's words grow with a large screen, as the tiles' do. The totals
// are read from across the bench: large where the header has room, smaller on
// a small screen, where the image's name needs the room more.
void StationWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const double scale = std::clamp(width() / 1366.0, 1.0, 1.4);
    const auto setPixels = [scale](QWidget* widget, int pixels, bool bold = false) {
        const int scaled = qRound(pixels * scale);
        if (widget->font().pixelSize() != scaled || widget->font().bold() != bold)
            widget->setFont(pixelFont(scaled, bold));
    };
    setPixels(imageLabel, 16, true);
    setPixels(logLabel, 14);
    setPixels(settingsLabel, 14);
    setPixels(bannerLabel, 16, true);
    setPixels(pauseButton, 16);
    setPixels(firmwareButton, 16);
    setPixels(totalsLabel, width() < 1280 ? 15 : 20, true);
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
    const bool closing = closeGuard_->closing() || finishAsked_;
    return stationHold(closing || station_.finishing(), !station_.logWaitText().isEmpty(), station_.paused());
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

// What the window keeps of the slot's changes: the image an update writes,
// whether a failure shown has been looked at.
void StationWindow::noteSlot(int index) {
    const SlotStatus& slot = station_.slotList().at(index);
    TileNotes& notes = notes_[index];
    if (slot.state == SlotState::Updating) {
        // A new radio: what the cable's earlier radios came to is past.
        notes.unfinished.reset();
        notes.attention = false;
        // Another image is refused while any radio is updated: this is the one written.
        notes.crc32 = station_.config().image.crc32;
    }
    if (slot.state == SlotState::Waiting)
        notes.attention = false; // the radio is off: whoever took it off saw the tile
    notes.rearmAfterMs = station_.config().timing.rearmAfterMs;
}

// A failed update asks for a look until someone clicks the tile or takes the
// radio off.
void StationWindow::onUpdateEnded(int index) {
    if (index >= tiles_.size())
        return;
    const std::optional<RadioResult>& last = station_.slotList().at(index).last;
    if (!last || last->passed())
        return;
    notes_[index].attention = true;
    presentTile(index);
    QApplication::alert(this);
}

void StationWindow::presentTile(int slot) {
    tiles_[slot]->present(station_.slotList().at(slot), notes_[slot], hold());
    flow_->scheduleRelayout();
}

// The hold changed: every tile says it.
void StationWindow::presentAll() {
    for (int i = 0; i < tiles_.size(); ++i)
        presentTile(i);
    refresh();
}

void StationWindow::refresh() {
    totalsLabel->setText(windowTotalsText(station_.totals()));
    pauseButton->setText(station_.paused() ? translate("station_window", "&Resume")
                                           : translate("station_window", "&Pause"));
    // Alt+P whichever the label, also where the platform gives labels no mnemonics.
    pauseButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
    const bool closing = closeGuard_->closing() || finishAsked_;
    pauseButton->setEnabled(!closing && !stationFinished_);
    firmwareButton->setEnabled(!closing && !stationFinished_ && !anyUpdating());
    firmwareButton->setToolTip(
        firmwareButton->isEnabled()
            ? translate("station_window", "Choose the firmware image the next radios get")
        : closing || stationFinished_
            ? translate("station_window", "The station is stopping")
            : translate("station_window", "Another image can be chosen once no radio is being updated"));
    const StationHold now = hold();
    const QString logWait = station_.logWaitText();
    bannerLabel->setText(
        now == StationHold::Paused
            ? translate("station_window", "Paused: no new radio starts; press Resume (Alt+P)")
        : now == StationHold::WaitingForLog
            ? translate("station_window", "%1; no new radio starts").arg(sentence(logWait))
            : translate("station_window", "Stopping: no new radio starts"));
    headerNotes_->setCurrentWidget(now != StationHold::None && !stationFinished_
                                       ? static_cast<QWidget*>(bannerLabel)
                                       : headerNotes_->widget(0));
}

void StationWindow::showImage() {
    const ImageIdentity& image = station_.config().image;
    const QString name = image.source == QLatin1String("built-in")
                             ? translate("station_window", "built-in firmware")
                             : QFileInfo(image.source).fileName();
    imageLabel->setFullText(name, translate("station_window", "   CRC-32 %1").arg(crc32Text(image.crc32)),
                            translate("station_window", "Image: "));
    imageLabel->setToolTip(image.source);
}

void StationWindow::showSettings() {
    QString text = station_.config().options.pinNumber == Link::AccessCode
                       ? translate("station_window", "Boot block written (access code)")
                       : translate("station_window", "Boot block left as it is");
    if (wrongAccessCode_)
        text = translate("station_window",
                         "--access-code is not the access code; the boot block is left as it is");
    settingsLabel->setText(text + QStringLiteral("   \u00b7   rqv5flash " RQV5_VERSION));
}

void StationWindow::togglePause() {
    station_.setPaused(!station_.paused());
    presentAll();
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
        env_.messages(translate("station_window", "%1 was refused: %2")
                          .arg(QFileInfo(path).fileName(), outcome.explanation()),
                      translate("station_window", "Firmware refused"), MessageIcon::Warning);
        return;
    }
    if (!station_.setImage(image, imageIdentity(image, path))) {
        env_.messages(translate("station_window",
                                "A radio began updating: choose the file again once no radio is updating."),
                      translate("station_window", "Firmware not changed"), MessageIcon::Warning);
        return;
    }
    showImage();
}

CloseQuestionTexts StationWindow::closeQuestionTexts() const {
    QStringList cables;
    for (const SlotStatus& slot : station_.slotList())
        if (slot.state == SlotState::Updating)
            cables << slot.name;
    const QString text = closeWhileUpdatingText(cables);
    return {translate("station_window", "Close during the updates?"), text,
            translate("station_window", "Close and stop")};
}

// Closing while radios are written asks first, while they go on. Closing
// with none being written finishes the station first: no new radio starts
// (one begun in that moment runs to its end) and the window closes once every
// cable's thread has ended, so that the run's last record comes after every
// attempt's. The window goes on showing the cables meanwhile.
void StationWindow::closeEvent(QCloseEvent* event) {
    if (stationFinished_) {
        event->accept();
        return;
    }
    if (anyUpdating()) {
        closeGuard_->closeEvent(event);
        return;
    }
    event->ignore();
    if (finishAsked_)
        return;
    finishAsked_ = true;
    // With the log failing there is no one left to wait for it: what it holds
    // is printed at the end, as after a second Ctrl-C.
    if (station_.logError().isEmpty())
        station_.finish();
    else
        station_.abandon(StopReason::WindowClosing);
    presentAll();
}

void StationWindow::onFinished() {
    stationFinished_ = true;
    // Nothing is left to stop: a question still shown goes.
    closeGuard_->withdraw();
    refresh();
    if (closeGuard_->closing() || finishAsked_)
        close();
}

} // namespace rqv5
