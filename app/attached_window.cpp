#include "attached_window.h"

#include "bus/bus_names.h"
#include "bus/remote_station.h"
#include "bus/remote_view.h"
#include "cli/language.h"
#include "image/image_file.h"
#include "message_presenter.h"
#include "slot_tile.h"
#include "station/cable_words.h"
#include "station/station.h"
#include "tile_flow.h"
#include "widgets.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace rqv5 {

AttachedWindow::AttachedWindow(const QDBusConnection& connection, StationWindowEnvironment environment,
                               QWidget* parent)
    : QWidget(parent), env_(std::move(environment)),
      remote_(std::make_unique<bus::RemoteStation>(connection)) {
    if (!env_.messages)
        env_.messages = messageBoxPresenter(this);
    if (!env_.chooseFirmwareFile)
        env_.chooseFirmwareFile = [](QWidget* owner) {
            return QFileDialog::getOpenFileName(
                owner, translate("station_window", "Firmware"), {},
                translate("station_window",
                          "Firmware images (*.mot *.s19 *.s28 *.s37 *.srec *.hex);;All files (*)"));
        };
    setObjectName(QStringLiteral("attachedStationWindow"));
    setWindowTitle(translate("station_window", "RQ-V5 Station"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    imageLabel = makeLabel(this, "imageLabel", 16, true);
    top->addWidget(imageLabel, 1);
    totalsLabel = makeLabel(this, "totalsLabel", 20, true);
    top->addWidget(totalsLabel);
    pauseButton = new QPushButton(translate("station_window", "&Pause"), this);
    pauseButton->setObjectName(QStringLiteral("pauseButton"));
    pauseButton->setFont(pixelFont(16));
    pauseButton->setMinimumHeight(36);
    top->addWidget(pauseButton);
    firmwareButton = new QPushButton(translate("station_window", "&Firmware..."), this);
    firmwareButton->setObjectName(QStringLiteral("firmwareButton"));
    firmwareButton->setFont(pixelFont(16));
    firmwareButton->setMinimumHeight(36);
    top->addWidget(firmwareButton);
    layout->addLayout(top);
    bannerLabel = makeLabel(this, "bannerLabel", 16, true);
    bannerLabel->setAutoFillBackground(true);
    QPalette banner = bannerLabel->palette();
    banner.setColor(QPalette::Window, QColor(0xff, 0xd8, 0x60));
    banner.setColor(QPalette::WindowText, Qt::black);
    bannerLabel->setPalette(banner);
    layout->addWidget(bannerLabel);
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("tilesArea"));
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus);
    flow_ = new TileFlow(area);
    area->setWidget(flow_);
    layout->addWidget(area, 1);

    connect(pauseButton, &QPushButton::clicked, this, &AttachedWindow::togglePause);
    connect(firmwareButton, &QPushButton::clicked, this, &AttachedWindow::chooseFirmware);
    connect(remote_.get(), &bus::RemoteStation::attached, this, [this] {
        for (int i = 0; i < remote_->cables().size(); ++i)
            cableTold(i);
        refresh();
    });
    connect(remote_.get(), &bus::RemoteStation::detached, this, &AttachedWindow::detached);
    connect(remote_.get(), &bus::RemoteStation::cableAdded, this, &AttachedWindow::cableTold);
    connect(remote_.get(), &bus::RemoteStation::cableChanged, this, &AttachedWindow::cableTold);
    connect(remote_.get(), &bus::RemoteStation::stationChanged, this, &AttachedWindow::refresh);
    // The running updates' times and the rate go on between the station's
    // changes, as on the station's own window.
    connect(&clock_, &QTimer::timeout, this, [this] {
        for (int i = 0; i < tiles_.size() && i < remote_->cables().size(); ++i)
            if (remote_->cables().at(i).look == QLatin1String("updating"))
                presentTile(i);
        refresh();
    });
    clock_.start(1000);
    refresh();
}

AttachedWindow::~AttachedWindow() = default;

void AttachedWindow::cableTold(int index) {
    while (told_.size() <= index)
        told_.append(QElapsedTimer());
    told_[index].start();
    presentTile(index);
}

void AttachedWindow::presentTile(int index) {
    while (tiles_.size() <= index) {
        auto* tile = new SlotTile(flow_);
        tiles_ << tile;
        flow_->addTile(tile);
    }
    const bus::CableSnapshot& cable = remote_->cables().at(index);
    TileNotes notes;
    notes.rearmAfterMs = remote_->station().rearmAfterMs;
    CableView view = bus::remoteCableView(cable, remote_->station());
    // The time the station told is as of its latest change of the cable.
    if (view.look == CableLook::Updating && index < told_.size() && told_[index].isValid())
        view.elapsedMs += told_[index].elapsed();
    tiles_[index]->present(bus::remoteSlotStatus(cable), tileText(view, notes), notes);
    flow_->scheduleRelayout();
}

void AttachedWindow::refresh() {
    const bus::StationSnapshot& s = remote_->station();
    const bool attached = remote_->isAttached();
    imageLabel->setText(attached ? translate("station_window", "Image: ") + s.imageLabel +
                                       translate("station_window", "   CRC-32 %1").arg(s.imageCrc32)
                                 : QString());
    StationTotals totals;
    totals.passed = s.passed;
    totals.failed = s.failed;
    const qint64 counted = s.startedAt > 0 ? QDateTime::currentMSecsSinceEpoch() - s.startedAt : 0;
    totalsLabel->setText(windowTotalsText(totals, counted));
    const bool paused = s.hold == QLatin1String("paused");
    pauseButton->setText(paused ? translate("station_window", "&Resume")
                                : translate("station_window", "&Pause"));
    pauseButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
    pauseButton->setEnabled(attached);
    firmwareButton->setEnabled(attached);
    const StationHold hold = bus::holdOf(s.hold);
    if (!attached)
        bannerLabel->setText(
            translate("station_window", "The station has stopped; waiting for it to start again"));
    else if (hold == StationHold::Paused)
        bannerLabel->setText(
            translate("station_window", "Paused: no new radio starts; press Resume (Alt+P)"));
    else if (hold == StationHold::Stopping)
        bannerLabel->setText(translate("station_window", "Stopping: no new radio starts"));
    bannerLabel->setVisible(!attached || hold != StationHold::None);
}

void AttachedWindow::detached() {
    refresh();
}

void AttachedWindow::togglePause() {
    const bool pause = remote_->station().hold != QLatin1String("paused");
    remote_->setPaused(pause, [this](const std::optional<bus::RemoteStation::CallError>& error) {
        if (!error)
            return;
        const QString text =
            error->name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied")
                ? translate("station_window",
                            "Only root and the members of the group rqv5flash may pause the station. Ask an "
                            "administrator to add you (sudo adduser %1 rqv5flash), then log in again.")
                      .arg(qEnvironmentVariable("USER", QStringLiteral("USER")))
                : error->message;
        QMessageBox box(QMessageBox::Warning, translate("station_window", "Not paused"), text,
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("refusedBox"));
        box.exec();
    });
}

// The chosen file goes to the station open: the station, perhaps another
// user's service, reads what this user may read, and checks it itself.
void AttachedWindow::chooseFirmware() {
    const QString path = env_.chooseFirmwareFile(this);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        env_.messages(translate("station_window", "%1 was refused: %2")
                          .arg(QFileInfo(path).fileName(), file.errorString()),
                      translate("station_window", "Firmware refused"), MessageIcon::Warning);
        return;
    }
    // The call carries its own copy of the descriptor: the file may close now.
    remote_->swapImage(file.handle(), path,
                       [this, path](const std::optional<bus::RemoteStation::CallError>& error) {
                           if (error)
                               swapRefused(path, *error);
                       });
}

// The station's refusal as the station's own window words it, in this
// viewer's language; a refusal by the bus's policy says who may and how to be
// let in.
void AttachedWindow::swapRefused(const QString& path, const bus::RemoteStation::CallError& error) {
    const QString notChanged = translate("station_window", "Firmware not changed");
    if (error.name == bus::error::AccessDenied) {
        env_.messages(translate("station_window",
                                "Only root and the members of the group rqv5flash may change the station's "
                                "firmware. Ask an administrator to add you (sudo adduser %1 rqv5flash), then "
                                "log in again.")
                          .arg(qEnvironmentVariable("USER", QStringLiteral("USER"))),
                      notChanged, MessageIcon::Warning);
        return;
    }
    if (error.name == bus::error::Busy) {
        env_.messages(translate("station_window",
                                "A radio began updating: choose the file again once no radio is updating."),
                      notChanged, MessageIcon::Warning);
        return;
    }
    // Not an image: what is wrong with it, read here in this viewer's words.
    QString text = error.message;
    MemoryImage image;
    std::int16_t loadError = 0;
    if (error.name != bus::error::NotAnImage || !QFileInfo(path).isFile()) {
        env_.messages(text, translate("station_window", "Firmware refused"), MessageIcon::Warning);
        return;
    }
    const FileLoadOutcome outcome = LoadImageFile(path, image, loadError);
    if (!outcome.loaded())
        text = translate("station_window", "%1 was refused: %2")
                   .arg(QFileInfo(path).fileName(), outcome.explanation());
    env_.messages(text, translate("station_window", "Firmware refused"), MessageIcon::Warning);
}

int runAttachedWindow(const QDBusConnection& connection) {
    QGuiApplication::setDesktopFileName(QStringLiteral(RQV5_STATION_APP_ID));
    AttachedWindow window(connection);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return QApplication::exec();
}

} // namespace rqv5
