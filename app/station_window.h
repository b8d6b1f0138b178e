#pragma once

#include "message_presenter.h"
#include "station/cable_history.h"
#include "station/station.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPalette>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace rqv5 {

namespace cli {
struct CheckedStation;
}

class ElidedLabel;

// How a tile looks: one colour and one icon per kind, always beside its words.
enum class TileLook { Unplugged, NoSignal, Waiting, Updating, Completed, Failed, NotUpdated };

TileLook tileLook(const SlotStatus& slot);

// A tile's colours, derived from the desktop's palette so that they read in a
// light and in a dark theme alike: a tinted background, the palette's own text
// on it, and the kind's accent (the icon, the border) at full strength.
struct TileColors {
    QColor background;
    QColor text;
    QColor accent;
};
TileColors tileColors(TileLook look, const QPalette& palette);

// What the window remembers of a cable beyond the station's slot: the image
// its update writes, the latest radio that was not updated, a failure not yet
// looked at, and an update of an earlier run that never ended.
struct TileNotes {
    std::optional<std::uint32_t> crc32; // the image of the running or latest update
    QString notUpdated;                 // "Region error (...)": the latest radio, not updated
    bool attention = false;             // a failure nobody has looked at yet
    int failuresSeen = 0;
    std::optional<UnfinishedAttempt> unfinished;
    int updatesSeen = 0;     // outcomes taken into the cable's history
    QList<bool> outcomes;    // the cable's last outcomes, oldest first: completed or not
    int failuresInARow = 0;  // failed updates since the last completed one
    bool checkCable = false; // failures in a row while other cables complete
    int rearmAfterMs = 0;    // the station's rearm time, for a cable whose radios restart slower
};


// A tile's words, a function of its slot, the window's notes and the hold.
struct TileText {
    TileLook look = TileLook::Waiting;
    QString state;
    QString detail;
    QString hint;
    int percent = -1; // the write's progress while updating, else -1
};
TileText tileText(const SlotStatus& slot, const TileNotes& notes, StationHold hold);

// One cable: its name and device, its state in words, colour and an icon, the
// running update's step, progress and time, the last outcome, and its counts.
// Its words grow with it, by `scale`.
class SlotTile : public QFrame {
    Q_OBJECT
public:
    explicit SlotTile(QWidget* parent = nullptr);
    void present(const SlotStatus& slot, const TileNotes& notes = {}, StationHold hold = StationHold::None);
    TileLook look() const { return look_; }
    bool attention() const { return attention_; }
    void setScale(double scale);
    double scale() const { return scale_; }

    ElidedLabel* nameLabel;
    ElidedLabel* deviceLabel;
    QLabel* iconLabel;
    QLabel* stateLabel;
    QProgressBar* progressBar;
    QLabel* detailLabel;
    QLabel* hintLabel;
    QLabel* countsLabel;
    QLabel* historyLabel; // the last ten outcomes as dots

signals:
    // Clicked or focused: a failure shown on it has been seen.
    void lookedAt();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void applyLook();
    QVBoxLayout* layout_ = nullptr;
    TileLook look_ = TileLook::Waiting;
    bool attention_ = false;
    double scale_ = 1;
};

// The tiles in as many columns as the width takes, each as large as the
// height leaves room for: a few cables on a large screen get large tiles with
// large words; many on a small one scroll, downwards only.
class TileFlow : public QWidget {
    Q_OBJECT
public:
    explicit TileFlow(QScrollArea* area);
    void addTile(SlotTile* tile);
    void relayout();
    // Once the events at hand are handled: a tile's words changed, and laid
    // out again should they no longer fit their tile.
    void scheduleRelayout() { pending_.start(); }
    int columns() const { return columns_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayoutWhereOverflowing();
    QScrollArea* area_;
    QList<SlotTile*> tiles_;
    int columns_ = 1;
    bool laying_ = false;
    QTimer pending_; // many slot changes, one relayout
};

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
// image, closing).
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
    // --access-code was given, but not the access code: said in the header.
    void setWrongAccessCode(bool wrong);
    // Updates of an earlier run that never ended, shown on their cables' tiles.
    void showUnfinished(const QList<UnfinishedAttempt>& unfinished);
    // What closing asks while radios are updated, naming their cables.
    CloseQuestionTexts closeQuestionTexts() const;
    // What the log says of itself (a cut last line mended, the file moved or
    // removed and opened again at its path) is shown under the header as well
    // as printed, until the window goes.
    void followLogNotices(AttemptLog& log);

    ElidedLabel* imageLabel;
    ElidedLabel* logLabel;
    QLabel* settingsLabel; // the boot block, a wrong access code, the program's version
    QLabel* totalsLabel;
    QLabel* bannerLabel; // paused or stopping: no new radio starts
    QLabel* noticeLabel; // what the log says of itself, or that it could not be written
    QPushButton* pauseButton;
    QPushButton* firmwareButton;
    QScrollArea* tilesArea;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QVBoxLayout* makeHeader(const QString& logPath);
    void makeTilesArea();
    void togglePause();
    void chooseFirmware();
    void onSlotAdded(int slot);
    void onSlotChanged(int slot);
    void noteSlot(int slot);
    void noteUnfinished(int slot);
    void presentTile(int slot);
    void onFinished();
    void refresh();
    void showImage();
    void showSettings();
    StationHold hold() const;

    Station& station_;
    StationWindowEnvironment env_;
    bool ownCloseQuestion_ = false;
    TileFlow* flow_ = nullptr;
    QList<SlotTile*> tiles_;
    QList<TileNotes> notes_;
    CableHistories histories_;
    QList<UnfinishedAttempt> unfinished_;
    bool wrongAccessCode_ = false;
    QTimer clock_; // elapsed times and radios per hour move on
    bool closeQuestionOpen_ = false;
    bool closing_ = false;
    bool stationFinished_ = false;
    AttemptLog* noticesFrom_ = nullptr;
};

// The checked station in a window on the running QApplication: the station
// over its image with its config and open log, and its window, until the
// window is closed. Returns 0, or 1 when a log record could not be written.
int runStationWindow(cli::CheckedStation& checked);

} // namespace rqv5
