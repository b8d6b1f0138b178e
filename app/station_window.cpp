#include "station_window.h"

#include "bus/bus_names.h"
#include "bus/local_feed.h"
#include "cli/cli_output.h"
#include "cli/run_record.h"
#include "close_guard.h"
#include "image/image_file.h"
#include "record/attempt_log.h"
#include "station/cable_words.h"
#include "station/station.h"
#include "station/station_words.h"
#include "station_control.h"
#include "tile_flow.h"
#include "widgets.h"
#include "words/translate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

// A pause the station refused, in this viewer's language: a refusal by the
// bus's policy says who may pause and how to be let in.
QString pauseRefusal(const bus::CallError& error) {
    switch (error.error) {
    case bus::BusError::AccessDenied:
        return notPermittedText(GuardedCall::Pause, qEnvironmentVariable("USER", QStringLiteral("USER")));
    case bus::BusError::InvalidArgs:
    case bus::BusError::UnknownMethod:
    case bus::BusError::UnknownProperty:
    case bus::BusError::UnknownObject:
    case bus::BusError::PropertyReadOnly:
    case bus::BusError::NotAFile:
    case bus::BusError::TooLarge:
    case bus::BusError::TimedOut:
    case bus::BusError::NotAnImage:
    case bus::BusError::Busy:
    case bus::BusError::Other:
        break;
    }
    return error.message;
}

// A file the station found no image in: what is wrong with it, read here in
// this viewer's words when the viewer can read it too.
QString notAnImageText(const QString& path, const QString& stationsWords) {
    if (!QFileInfo(path).isFile())
        return stationsWords;
    MemoryImage image;
    std::int16_t loadError = 0;
    const FileLoadOutcome outcome = LoadImageFile(path, image, loadError);
    return outcome.loaded() ? stationsWords
                            : fileRefusedText(QFileInfo(path).fileName(), outcome.explanation());
}

} // namespace

StationWindow::StationWindow(Station& station, QString logPath, StationWindowEnvironment environment,
                             QWidget* parent)
    : QWidget(parent), ownFeed_(std::make_unique<bus::LocalFeed>(station, std::move(logPath))),
      ownControl_(std::make_unique<StationControl>(station)), feed_(ownFeed_.get()),
      control_(ownControl_.get()), env_(std::move(environment)) {
    build();
}

StationWindow::StationWindow(bus::StationFeed& feed, StationControl* control,
                             StationWindowEnvironment environment, QWidget* parent)
    : QWidget(parent), feed_(&feed), control_(control), env_(std::move(environment)) {
    build();
}

void StationWindow::build() {
    setObjectName(QStringLiteral("stationWindow"));
    setWindowTitle(translate("station_window", "RQ-V5 Station"));
    // Every Tab stop shows where the keyboard is, plainly.
    setStyleSheet(
        QStringLiteral("QPushButton:focus, QScrollArea:focus { border: 2px solid palette(highlight); "
                       "border-radius: 3px; }"));
    if (!env_.messages)
        env_.messages = messageBoxPresenter(this);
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
    layout->addLayout(makeHeader());
    noticeLabel = makeLabel(this, "noticeLabel", 16, true);
    noticeLabel->setWordWrap(true);
    noticeLabel->hide();
    layout->addWidget(noticeLabel);
    makeTilesArea();
    layout->addWidget(tilesArea, 1);

    connect(pauseButton, &QPushButton::clicked, this, &StationWindow::togglePause);
    connect(firmwareButton, &QPushButton::clicked, this, &StationWindow::chooseFirmware);
    connect(feed_, &bus::StationFeed::attached, this, &StationWindow::onAttached);
    connect(feed_, &bus::StationFeed::detached, this, &StationWindow::refresh);
    connect(feed_, &bus::StationFeed::stationChanged, this, &StationWindow::onStationChanged);
    connect(feed_, &bus::StationFeed::cableAdded, this, &StationWindow::cableTold);
    connect(feed_, &bus::StationFeed::cableChanged, this, &StationWindow::cableTold);
    connectControl();
    // The running updates' times and the radios per hour move on between the
    // station's changes; a station gone tells nothing, and its updates' times
    // stay as they were last told.
    connect(&clock_, &QTimer::timeout, this, [this] {
        for (int i = 0; feed_->isAttached() && i < tiles_.size() && i < feed_->cables().size(); ++i)
            if (feed_->cables().at(i).look == CableLook::Updating)
                presentTile(i);
        refresh();
    });
    clock_.start(1000);
    onAttached();
}

// What only a station in this process has: closing ends it, asking first
// while radios are written, and the log's failures are said under the header.
void StationWindow::connectControl() {
    if (!control_)
        return;
    std::unique_ptr<CloseQuestion> question = std::move(env_.closeQuestion);
    if (!question)
        question = std::make_unique<NamingCloseQuestion>(*this);
    // The updates stop at their next wait; the window closes once every
    // cable's thread has ended.
    closeGuard_ = std::make_unique<CloseGuard>(
        *this, std::move(question), [this] { return anyUpdating(); },
        [this] {
            control_->abandon();
            emit updatesAbandoned();
            presentAll();
        });
    connect(control_, &StationControl::finished, this, &StationWindow::onFinished);
    connect(control_, &StationControl::logFailed, this, [this](const QString& error) {
        noticeLabel->setText(logFailedNotice(error));
        noticeLabel->show();
        presentAll();
    });
    connect(control_, &StationControl::logRecovered, this, [this] {
        noticeLabel->setText(logRecoveredNotice());
        noticeLabel->show();
        presentAll();
    });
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
QVBoxLayout* StationWindow::makeHeader() {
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
    // Room around a button's words, and Pause as wide as Resume: the header
    // stays where it is when the one becomes the other.
    const auto fit = [](QPushButton* button, const QStringList& texts) {
        const QFontMetrics metrics = button->fontMetrics();
        int widest = 0;
        for (QString text : texts)
            widest = std::max(widest, metrics.horizontalAdvance(text.remove(QLatin1Char('&'))));
        button->setMinimumWidth(widest + metrics.height());
    };
    fit(pauseButton, {translate("station_window", "&Pause"), translate("station_window", "&Resume")});
    fit(firmwareButton, {translate("station_window", "&Firmware...")});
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
            if (control_ && !control_->logError().isEmpty())
                return;
            noticeLabel->setText(sentence(text) + QLatin1Char('.'));
            noticeLabel->show();
        });
    });
}

bool StationWindow::anyUpdating() const {
    // The workers' own count too: an update may have begun on its thread
    // before its cable told it.
    if (control_ && control_->updatesRunning() > 0)
        return true;
    for (const bus::CableSnapshot& cable : feed_->cables())
        if (cable.look == CableLook::Updating)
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
        cableTold(i);
    }
}

// An update of an earlier run on this cable that never ended, until a radio
// is updated here.
void StationWindow::noteUnfinished(int index) {
    const bus::CableSnapshot& cable = feed_->cables().at(index);
    if (!cable.outcome.isEmpty() || cable.look == CableLook::Updating)
        return;
    for (const UnfinishedAttempt& attempt : unfinished_)
        if (attempt.device == cable.device || attempt.slot == cable.socket || attempt.slot == cable.name)
            notes_[index].unfinished = attempt;
}

bool StationWindow::closing() const {
    return closeGuard_ && (closeGuard_->closing() || finishAsked_);
}

StationHold StationWindow::hold() const {
    return closing() ? StationHold::Stopping : feed_->hold();
}

// Everything read anew: a station in this process from the start, one on a
// bus each time it comes (back). A station come back with fewer cables keeps
// the tiles of those it no longer has out of the way.
void StationWindow::onAttached() {
    const int cables = int(feed_->cables().size());
    addTiles(cables);
    for (int i = 0; i < tiles_.size(); ++i)
        tiles_[i]->setVisible(i < cables);
    for (int i = 0; i < cables; ++i) {
        ended_[i] = feed_->cables().at(i).passed + feed_->cables().at(i).failed;
        failed_[i] = feed_->cables().at(i).failed;
        noteCable(i);
    }
    onStationChanged();
    presentAll();
}

void StationWindow::onStationChanged() {
    showImage();
    showSettings();
    if (hold() != shownHold_)
        presentAll(); // the hold changed: every tile says it
    else
        refresh();
}

void StationWindow::addTiles(int count) {
    while (tiles_.size() < count) {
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
        ended_.append(0);
        failed_.append(0);
        flow_->addTile(tile);
        if (index < feed_->cables().size())
            noteUnfinished(index);
    }
}

void StationWindow::cableTold(int index) {
    if (index < 0 || index >= feed_->cables().size())
        return;
    addTiles(index + 1);
    tiles_[index]->show();
    noteCable(index);
    presentTile(index);
    refresh();
}

// What the window keeps of a cable's changes: the image an update writes, and
// a failure that asks for a look until someone clicks the tile or takes the
// radio off.
void StationWindow::noteCable(int index) {
    const bus::CableSnapshot& cable = feed_->cables().at(index);
    TileNotes& notes = notes_[index];
    if (cable.look == CableLook::Updating) {
        // A new radio: what the cable's earlier radios came to is past.
        notes.unfinished.reset();
        notes.attention = false;
        // Another image is refused while any radio is updated: this is the one written.
        bool ok = false;
        const std::uint32_t crc32 = feed_->station().imageCrc32.toUInt(&ok, 16);
        if (ok)
            notes.crc32 = crc32;
    }
    if (cable.look == CableLook::Waiting)
        notes.attention = false; // the radio is off: whoever took it off saw the tile
    notes.rearmAfterMs = feed_->station().rearmAfterMs;
    const int ended = cable.passed + cable.failed;
    if (ended <= ended_[index])
        return;
    ended_[index] = ended;
    // The update that ended last failed: the failures counted here grew.
    const bool failedNow = cable.failed > failed_[index];
    failed_[index] = cable.failed;
    if (failedNow) {
        notes.attention = true;
        QApplication::alert(this);
    }
}

void StationWindow::presentTile(int index) {
    if (index >= feed_->cables().size())
        return;
    const bus::CableSnapshot& cable = feed_->cables().at(index);
    tiles_[index]->present({cable.shortName, cable.name, cable.device, cable.socket, cable.history},
                           tileText(feed_->cableView(index), notes_[index]), notes_[index]);
    flow_->scheduleRelayout();
}

void StationWindow::presentAll() {
    shownHold_ = hold();
    for (int i = 0; i < tiles_.size(); ++i)
        presentTile(i);
    refresh();
}

void StationWindow::refresh() {
    const bus::StationSnapshot& station = feed_->station();
    StationTotals totals;
    totals.passed = station.passed;
    totals.failed = station.failed;
    totalsLabel->setText(windowTotalsText(totals, feed_->countedMs()));
    pauseButton->setText(station.paused ? translate("station_window", "&Resume")
                                        : translate("station_window", "&Pause"));
    // Alt+P whichever the label, also where the platform gives labels no mnemonics.
    pauseButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
    const bool stopping = closing() || stationFinished_ || !feed_->isAttached();
    pauseButton->setEnabled(!stopping);
    firmwareButton->setEnabled(!stopping && !swapping_ && !anyUpdating());
    firmwareButton->setToolTip(
        firmwareButton->isEnabled()
            ? translate("station_window", "Choose the firmware image the next radios get")
        : stopping
            ? translate("station_window", "The station is stopping")
            : translate("station_window", "Another image can be chosen once no radio is being updated"));
    const StationHold now = hold();
    const bool gone = !feed_->isAttached();
    bannerLabel->setText(gone ? stationGoneBanner() : holdBannerText(now, station.heldRecords));
    headerNotes_->setCurrentWidget(gone || (now != StationHold::None && !stationFinished_)
                                       ? static_cast<QWidget*>(bannerLabel)
                                       : headerNotes_->widget(0));
}

void StationWindow::showImage() {
    const bus::StationSnapshot& station = feed_->station();
    if (station.imageSource.isEmpty())
        return; // not read yet
    const QString name = station.imageSource == QLatin1String("built-in")
                             ? translate("station_window", "built-in firmware")
                             : QFileInfo(station.imageSource).fileName();
    imageLabel->setFullText(name, translate("station_window", "   CRC-32 %1").arg(station.imageCrc32),
                            translate("station_window", "Image: "));
    imageLabel->setToolTip(station.imageSource);
    logLabel->setFullText(translate("station_window", "Log: %1").arg(station.logPath));
}

void StationWindow::showSettings() {
    const bus::StationSnapshot& station = feed_->station();
    QString text = station.bootBlock ? translate("station_window", "Boot block written (access code)")
                                     : translate("station_window", "Boot block left as it is");
    if (wrongAccessCode_)
        text = translate("station_window",
                         "--access-code is not the access code; the boot block is left as it is");
    const QString version = station.version.isEmpty() ? QStringLiteral(RQV5_VERSION) : station.version;
    settingsLabel->setText(text + QStringLiteral("   \u00b7   rqv5flash ") + version);
}

void StationWindow::togglePause() {
    // The answer may come after the window has gone.
    feed_->setPaused(!feed_->station().paused, [this, window = QPointer<StationWindow>(this)](
                                                   const std::optional<bus::CallError>& error) {
        if (!error || !window)
            return;
        env_.messages(pauseRefusal(*error), notPausedTitle(), MessageIcon::Warning);
    });
    presentAll();
}

// Another image, only while no radio is being updated. The chosen file goes
// to the station open: a station elsewhere (perhaps another user's service)
// reads what this user may read, and checks it itself. A refused file leaves
// the station's image as it was and says which line and why.
void StationWindow::chooseFirmware() {
    if (anyUpdating() || swapping_)
        return;
    const QString path = env_.chooseFirmwareFile(this);
    if (path.isEmpty())
        return;
    // Not waiting for a writer should the file be a pipe: the station reads
    // it, bounded in time, and the window goes on meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        swapRefused(path, bus::CallError(bus::BusError::NotAnImage,
                                         fileRefusedText(QFileInfo(path).fileName(),
                                                         QString::fromLocal8Bit(std::strerror(errno)))));
        return;
    }
    swapping_ = true;
    refresh();
    // The call carries its own copy of the descriptor: the file may close now.
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    feed_->swapImage(
        fd, path,
        [this, path, window = QPointer<StationWindow>(this)](const std::optional<bus::CallError>& error) {
            if (!window)
                return;
            swapping_ = false;
            if (error)
                swapRefused(path, *error);
            showImage();
            refresh();
        });
}

// The station's refusal in this viewer's language; a refusal by the bus's
// policy says who may and how to be let in.
void StationWindow::swapRefused(const QString& path, const bus::CallError& error) {
    switch (error.error) {
    case bus::BusError::AccessDenied:
        env_.messages(
            notPermittedText(GuardedCall::SwapImage, qEnvironmentVariable("USER", QStringLiteral("USER"))),
            firmwareNotChangedTitle(), MessageIcon::Warning);
        return;
    case bus::BusError::Busy:
        env_.messages(imageBusyText(), firmwareNotChangedTitle(), MessageIcon::Warning);
        return;
    case bus::BusError::NotAnImage:
        env_.messages(notAnImageText(path, error.message), firmwareRefusedTitle(), MessageIcon::Warning);
        return;
    case bus::BusError::InvalidArgs:
    case bus::BusError::UnknownMethod:
    case bus::BusError::UnknownProperty:
    case bus::BusError::UnknownObject:
    case bus::BusError::PropertyReadOnly:
    case bus::BusError::NotAFile:
    case bus::BusError::TooLarge:
    case bus::BusError::TimedOut:
    case bus::BusError::Other:
        env_.messages(error.message, firmwareRefusedTitle(), MessageIcon::Warning);
        return;
    }
}

CloseQuestionTexts StationWindow::closeQuestionTexts() const {
    QStringList cables;
    for (const bus::CableSnapshot& cable : feed_->cables())
        if (cable.look == CableLook::Updating)
            cables << cable.name;
    const QString text = closeWhileUpdatingText(cables);
    return {translate("station_window", "Close during the updates?"), text,
            translate("station_window", "Close and stop")};
}

// Closing the window over a station elsewhere only closes the view. Closing
// the station's own while radios are written asks first, while they go on.
// Closing it with none being written finishes the station first: no new radio
// starts (one begun in that moment runs to its end) and the window closes
// once every cable's thread has ended, so that the run's last record comes
// after every attempt's. The window goes on showing the cables meanwhile.
void StationWindow::closeEvent(QCloseEvent* event) {
    if (!control_ || stationFinished_) {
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
    control_->finish();
    presentAll();
}

void StationWindow::onFinished() {
    stationFinished_ = true;
    // Nothing is left to stop: a question still shown goes.
    closeGuard_->withdraw();
    refresh();
    if (closing())
        close();
}

} // namespace rqv5
