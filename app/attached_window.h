#pragma once

#include "bus/remote_station.h"
#include "station_window.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;

namespace rqv5 {

class SlotTile;
class TileFlow;

// A station running elsewhere (the service, or the user's own in another
// process) shown in a window: its image, totals, a tile per cable and Pause
// (Alt+P). The window only looks and asks: closing it, killing it or losing
// its display leaves the station and its updates as they are. When the
// station goes away the window says so and waits for it to come back.
class AttachedWindow : public QWidget {
    Q_OBJECT
public:
    // Of `environment` the window uses the messages and the firmware chooser.
    explicit AttachedWindow(const QDBusConnection& connection, StationWindowEnvironment environment = {},
                            QWidget* parent = nullptr);
    ~AttachedWindow() override;

    bus::RemoteStation& remote() { return *remote_; }
    int tileCount() const { return int(tiles_.size()); }
    SlotTile* tile(int index) const { return tiles_.value(index); }

    QLabel* imageLabel;
    QLabel* totalsLabel;
    QLabel* bannerLabel;
    QPushButton* pauseButton;
    QPushButton* firmwareButton;

private:
    void cableTold(int index);
    void presentTile(int index);
    void refresh();
    void togglePause();
    void chooseFirmware();
    void swapRefused(const QString& path, const bus::RemoteStation::CallError& error);
    void detached();

    StationWindowEnvironment env_;
    std::unique_ptr<bus::RemoteStation> remote_;
    TileFlow* flow_ = nullptr;
    QList<SlotTile*> tiles_;
    QList<QElapsedTimer> told_; // since each cable's latest change was told
    QTimer clock_;
};

// The window over the station running on `connection`, until it is closed.
int runAttachedWindow(const QDBusConnection& connection);

} // namespace rqv5
