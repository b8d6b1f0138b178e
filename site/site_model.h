#pragma once

#include "bus/station_snapshot.h"
#include "db/db_thread.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace rqv5::site {

// A bench as the site's database holds it: what its shipper last wrote of its
// station (the bus's own properties, decoded by the bus's codec), when it was
// last heard by the server's clock, and today's records.
struct Bench {
    QString station;        // the bench's name: the station name its records carry
    QString shipperVersion; // the program version of its shipper
    bool stationRunning = false;
    bus::StationSnapshot snapshot;
    QList<bus::CableSnapshot> cables;
    // How long ago each cable's view was written, as of `readMs` (a running
    // update's time goes on from its view's ElapsedMs).
    QList<qint64> cableAgeMs;
    qint64 revision = 0;
    QDateTime heard;       // the server's clock at the shipper's latest write, UTC
    qint64 heardAgeMs = 0; // how long before `readMs` that was, by the server's clock
    qint64 readMs = 0;     // the model's clock when this was read
    // Today's attempts (the viewer's day, as `log --by day` counts them);
    // nullopt until read.
    std::optional<int> passedToday;
    std::optional<int> failedToday;
    std::optional<double> yieldToday; // passed among all, as the report takes it
};

// What a bench is doing now, in the order a person must see to them.
enum class BenchDoing {
    NotHeard,       // its shipper has not written for a while
    StationStopped, // its shipper runs but sees no station
    WaitingForLog,  // its station waits until its log can be written
    Stopping,
    Paused,
    Updating, // cables are updating
    Idle,     // waiting for radios
};

// One bench's line on the site: what it is doing and what needs someone.
struct BenchFacts {
    QString station;
    BenchDoing doing = BenchDoing::Idle;
    int updating = 0; // cables updating now
    int cables = 0;
    std::optional<int> passed; // today's
    std::optional<int> failed;
    std::optional<double> yield;
    QStringList flagged; // short names of the cables to check
    QString image;       // the label, else the CRC-32 (as the report names an image)
    bool otherImage = false; // another image than most of the site runs
    bool noFirmware = false; // a cable's radio was left without working firmware
    QDateTime heard;         // UTC; shown when not heard
    // Not heard, station stopped, waiting for its log, cables flagged, another
    // image, or a cable whose radio has no working firmware.
    bool needsSomeone = false;
    friend bool operator==(const BenchFacts&, const BenchFacts&) = default;
};

// The site from its database: every bench's live state, followed with
// LISTEN/NOTIFY and read again only where something changed, a bench not
// heard for a while marked as such, and today's counts from the records. It
// only reads: SELECT on the tables is all it needs.
//
// The database is talked to on threads of their own; nothing here blocks.
// With the database gone the last picture is kept (marked as old by
// databaseUp()) and the model connects again by itself.
class SiteModel : public QObject {
    Q_OBJECT
public:
    // A monotonic clock in milliseconds (tests: a virtual one).
    using Clock = std::function<qint64()>;
    static constexpr std::chrono::milliseconds DefaultNotHeard{60000};

    explicit SiteModel(const QString& conninfo, QObject* parent = nullptr);
    ~SiteModel() override;

    // Before start(): each statement's deadline, how long a bench may be silent
    // before it shows as not heard, and the clock.
    void setDeadline(std::chrono::milliseconds deadline);
    void setNotHeardAfter(std::chrono::milliseconds after) { notHeardAfter_ = after; }
    std::chrono::milliseconds notHeardAfter() const { return notHeardAfter_; }
    void setClock(Clock clock) { clock_ = std::move(clock); }

    void start();
    void stop();

    // Whether the picture is live: the database answered its latest read.
    bool databaseUp() const { return up_; }
    bool everRead() const { return everRead_; }
    QString lastError() const { return lastError_; }
    QString printableDatabase() const { return printable_; }
    // The server refused LISTEN (a hot standby): it is read every second
    // instead of when told. Found anew at each connection.
    bool polling() const { return polling_; }

    // Every bench, by name.
    const QList<Bench>& benches() const { return benches_; }
    const Bench* bench(const QString& station) const;
    // Every bench's line, those that need someone first (the silent ones
    // first of all), then by name.
    QList<BenchFacts> facts() const;
    BenchFacts facts(const Bench& bench) const;
    // The image most of the site's live benches run; empty when none leads.
    QString siteImage() const;
    // How long ago the bench was last heard, as of now.
    qint64 heardAgeMs(const Bench& bench) const;
    // What cable `index` of the bench shows now, as the station window shows
    // it: a running update's time goes on from its view's.
    CableView cableView(const Bench& bench, int index) const;
    qint64 now() const { return clock_(); }

    // Checks who has gone silent (the clock moved): each bench that turned
    // silent is told as changed. Called a second apart; tests call it after
    // moving their clock.
    void checkSilence();

signals:
    // What a bench shows changed (its rows, its counts, or it went silent).
    void benchChanged(const QString& station);
    // A bench's rows are gone from the database.
    void benchRemoved(const QString& station);
    // The database went away or came back.
    void databaseChanged();

private:
    struct Answer;
    void cycle();
    void answered(const Answer& answer);
    void countToday();
    BenchFacts baseFacts(const Bench& bench) const;
    BenchFacts facts(const Bench& bench, const QString& siteImage) const;
    static Answer read(db::PgConnection& c, const QString& conninfo,
                       const QHash<QString, qint64>& revisions, bool whole, std::chrono::milliseconds wait,
                       bool listen);

    QString conninfo_;
    QString printable_;
    Clock clock_;
    std::chrono::milliseconds notHeardAfter_ = DefaultNotHeard;
    std::chrono::milliseconds deadline_{30000};
    std::unique_ptr<db::DbThread> live_;  // LISTEN and the benches' rows
    std::unique_ptr<db::DbThread> count_; // today's counts, beside
    QTimer silence_;
    QTimer retry_;
    qint64 retryAt_ = 0; // on the model's clock
    void readAgainIn(qint64 ms);
    QList<Bench> benches_;
    QSet<QString> silent_; // told as silent
    bool up_ = false;
    bool everRead_ = false;
    bool stopped_ = true;
    bool busy_ = false;
    bool counting_ = false;
    bool countAgain_ = true;
    bool polling_ = false; // the server refused LISTEN (a hot standby): read every second
    int failures_ = 0;
    qint64 lastWhole_ = 0;
    qint64 lastCount_ = 0;
    QDate countedDay_;
    QString lastError_;
    QDateTime lostAt_; // when the database was lost, for the heading
    qint64 lostMs_ = 0; // the same on the model's clock
    qint64 lastSpokeMs_ = 0; // when the database last answered a read
    int wholeReads_ = 0;
public:
    QDateTime lostAt() const { return lostAt_; }
};

} // namespace rqv5::site
