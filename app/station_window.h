#pragma once

#include "message_presenter.h"
#include "station/station.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPalette>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace rqv5 {

// How a tile looks: one colour and one icon per kind, always beside its words.
enum class TileLook { Unplugged, NoSignal, Waiting, Updating, Completed, Failed, NotUpdated };

TileLook tileLook(const StationSlot& slot);

// A tile's colours, derived from the desktop's palette so that they read in a
// light and in a dark theme alike: a tinted background, the palette's own text
// on it, and the kind's accent (the icon, the border) at full strength.
struct TileColors {
    QColor background;
    QColor text;
    QColor accent;
};
TileColors tileColors(TileLook look, const QPalette& palette);

// One cable: its name and device, its state in words, colour and an icon, the
// running update's step, progress and time, the last outcome, and its counts.
class SlotTile : public QFrame {
    Q_OBJECT
public:
    explicit SlotTile(QWidget* parent = nullptr);
    void present(const StationSlot& slot);
    TileLook look() const { return look_; }

    QLabel* lblName;
    QLabel* lblDevice;
    QLabel* lblIcon;
    QLabel* lblState;
    QProgressBar* barUpdate;
    QLabel* lblDetail;
    QLabel* lblHint;
    QLabel* lblCounts;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLook();
    TileLook look_ = TileLook::Waiting;
};

// What the window needs from its surroundings, replaceable by tests so that
// no test ever blocks on a dialog.
struct StationWindowEnvironment {
    MessagePresenter messages;                    // empty: message boxes on the window
    std::unique_ptr<CloseQuestion> closeQuestion; // empty: a window-modal box
    // The firmware file the user chose; empty when cancelled. Empty: a file dialog.
    std::function<QString(QWidget* parent)> chooseFirmwareFile;
};

// The station's window: a tile per cable, readable from across the bench, the
// image it writes, the log and the day's totals. It only shows the station and
// passes on what the technician asks for (pause, another image, closing).
class StationWindow : public QWidget {
    Q_OBJECT
public:
    StationWindow(Station& station, QString logPath, StationWindowEnvironment environment = {},
                  QWidget* parent = nullptr);
    ~StationWindow() override;

    SlotTile* tile(int slot) const { return tiles_.value(slot); }
    int tileCount() const { return int(tiles_.size()); }
    // True while any cable's radio is being updated.
    bool anyUpdating() const;

    QLabel* lblImage;
    QLabel* lblLog;
    QLabel* lblTotals;
    QLabel* lblNotice;
    QPushButton* cmdPause;
    QPushButton* cmdFirmware;
    QScrollArea* scrTiles;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QHBoxLayout* makeHeader(const QString& logPath);
    void cmdPause_Click();
    void cmdFirmware_Click();
    void onSlotAdded(int slot);
    void onSlotChanged(int slot);
    void onFinished();
    void refresh();
    void showImage();

    Station& station_;
    StationWindowEnvironment env_;
    QWidget* tileHost_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QList<SlotTile*> tiles_;
    QTimer clock_; // elapsed times and radios per hour move on
    bool closeQuestionOpen_ = false;
    bool closing_ = false;
    bool stationFinished_ = false;
};

// The station in a window: makes the application (when there is none yet), the
// station over `image` (identified by `identity`) with `config`, logging to the
// open `log`, and its window; starts the station and runs until the window is
// closed. Returns 0, or 1 when a log record could not be written.
int runStationWindow(const MemoryImage& image, ImageIdentity identity, StationConfig config, AttemptLog& log);

} // namespace rqv5
