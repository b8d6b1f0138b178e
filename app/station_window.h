#pragma once

#include "message_presenter.h"
#include "slot_tile.h"
#include "station/cable_view.h"

#include <QList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace rqv5 {

namespace bus {
struct CallError;
class StationFeed;
} // namespace bus

class AttemptLog;
class CloseGuard;
class Station;
class StationControl;
class ElidedLabel;
class TileFlow;

// What the window needs from its surroundings, replaceable by tests so that
// no test ever blocks on a dialog.
struct StationWindowEnvironment {
    MessagePresenter messages;                    // empty: message boxes on the window
    std::unique_ptr<CloseQuestion> closeQuestion; // empty: a window-modal box naming the cables
    // The firmware file the user chose; empty when cancelled. Empty: a file dialog.
    std::function<QString(QWidget* parent)> chooseFirmwareFile;
};

// The station's window: a tile per cable, readable from across the bench, the
// image it writes, the log, the boot block and the day's totals. It only shows
// the station and passes on what the technician asks for (pause, another
// image, closing). What it shows and asks goes through the station's feed, the
// same for a station in this process and one on a bus: only closing differs.
// Closing the window of a station in this process ends the station (asking
// first while radios are written); closing one over a station elsewhere, the
// service or another process, only closes the view. When that station goes
// away the window says so and waits for it to come back.
class StationWindow : public QWidget {
    Q_OBJECT
public:
    // The station in this process, shown through a feed of the window's own.
    StationWindow(Station& station, QString logPath, StationWindowEnvironment environment = {},
                  QWidget* parent = nullptr);
    // The station `feed` shows. `control`, for a station in this process only,
    // is what closing ends; without it closing only closes the view.
    StationWindow(bus::StationFeed& feed, StationControl* control, StationWindowEnvironment environment = {},
                  QWidget* parent = nullptr);
    ~StationWindow() override;

    bus::StationFeed& feed() const { return *feed_; }

    SlotTile* tile(int slot) const { return tiles_.value(slot); }
    int tileCount() const { return int(tiles_.size()); }
    // True while any cable's radio is being updated.
    bool anyUpdating() const;
    // --access-code was given, but not the access code: said in the header.
    void setWrongAccessCode(bool wrong);
    // Updates of an earlier run that never ended, shown on their cables' tiles.
    void showUnfinished(const QList<UnfinishedAttempt>& unfinished);
    // What closing asks while radios are updated, naming their cables.
    CloseQuestionTexts closeQuestionTexts() const;
    // What the log says of itself (a cut last line mended, the file moved or
    // removed and opened again at its path) is shown under the header as well
    // as printed, until the window goes. A station in this process only.
    void followLogNotices(AttemptLog& log);

    ElidedLabel* imageLabel;
    ElidedLabel* logLabel;
    QLabel* settingsLabel; // the boot block, a wrong access code, the program's version
    QLabel* totalsLabel;
    QLabel* bannerLabel; // paused or stopping: no new radio starts; in the log's place
    QLabel* noticeLabel; // what the log says of itself, or that it could not be written
    QPushButton* pauseButton;
    QPushButton* firmwareButton;
    QScrollArea* tilesArea;

signals:
    // "Close and stop" abandoned the updates under way: the run ends abandoned.
    void updatesAbandoned();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void connectControl();
    QVBoxLayout* makeHeader();
    void makeTilesArea();
    void togglePause();
    void chooseFirmware();
    void swapRefused(const QString& path, const bus::CallError& error);
    void onAttached();
    void onStationChanged();
    void cableTold(int index);
    void addTiles(int count);
    void noteCable(int index);
    void noteUnfinished(int index);
    void presentTile(int index);
    void onFinished();
    void presentAll();
    void refresh();
    void showImage();
    void showSettings();
    bool closing() const;
    StationHold hold() const;

    std::unique_ptr<bus::StationFeed> ownFeed_;
    std::unique_ptr<StationControl> ownControl_;
    bus::StationFeed* feed_ = nullptr;
    StationControl* control_ = nullptr; // null: a view over a station elsewhere
    StationWindowEnvironment env_;
    TileFlow* flow_ = nullptr;
    QStackedWidget* headerNotes_ = nullptr; // the log and the settings, or the banner
    QList<SlotTile*> tiles_;
    QList<TileNotes> notes_;
    QList<int> ended_;  // each cable's updates ended as last seen: a new one may ask for a look
    QList<int> failed_; // each cable's failed updates as last seen
    QList<UnfinishedAttempt> unfinished_;
    StationHold shownHold_ = StationHold::None;
    bool wrongAccessCode_ = false;
    bool swapping_ = false; // a file handed over, the station's answer not in yet
    QTimer clock_;          // elapsed times and radios per hour move on
    std::unique_ptr<CloseGuard> closeGuard_;
    // Closed with no radio being written: the station finishes, then the window closes.
    bool finishAsked_ = false;
    bool stationFinished_ = false;
    AttemptLog* noticesFrom_ = nullptr;
};

} // namespace rqv5
