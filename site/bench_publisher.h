#pragma once

#include "db/db_thread.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

namespace rqv5::bus {
class StationFeed;
}

namespace rqv5::site {

// How the bench's live state stands in the database, for the tests and the
// shipper's messages.
struct PublisherState {
    bool up = false;   // the latest write landed
    qint64 writes = 0; // writes of what the bench shows that landed
    qint64 heard = 0;  // heartbeats that landed
    qint64 failures = 0;
    QString lastError;
};

// One cable's row as a bench writes it.
struct CableRow {
    QString name;
    QString shortName;
    QJsonObject view; // the cable's properties as the bus carries them
    friend bool operator==(const CableRow&, const CableRow&) = default;
};

// What a bench shows now, as its rows hold it.
struct BenchRows {
    bool running = false;
    QJsonObject state; // the station object's properties
    QList<CableRow> cables;
    friend bool operator==(const BenchRows&, const BenchRows&) = default;
};

// The bench's rows from the station its shipper watches: the first of
// `feeds` that is attached; none running when none is.
BenchRows benchRows(const QList<const bus::StationFeed*>& feeds);

// Keeps the bench's present state in the site's database, from the station
// it watches on the bus: its row and its cables' rows, and a NOTIFY to the
// listeners with each write. A change is written at most once a second, the
// changes of that second together; while nothing changes a heartbeat says the
// bench is still heard, a few seconds apart.
//
// It writes on a connection and a thread of its own, so that the records'
// batches (waiting on a lock, or held back by a refused one) never hold the
// bench's state up nor make it look silent; the station never waits for it.
class BenchPublisher : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds Coalesce{1000};
    static constexpr std::chrono::milliseconds Heartbeat{5000};

    // `station` is the bench's name, as its records carry it.
    BenchPublisher(const QString& conninfo, const QString& station, QList<const bus::StationFeed*> feeds,
                   std::function<void(const QString&)> say, QObject* parent = nullptr);
    ~BenchPublisher() override;

    // Before start(): each statement's deadline.
    void setDeadline(std::chrono::milliseconds deadline);
    void start();
    bool started() const { return !stopped_; }
    // Stops at once: the write under way is abandoned.
    void stop();

    const PublisherState& state() const { return state_; }

signals:
    void stateChanged();

private:
    struct Write {
        BenchRows rows;
        QList<int> cables; // the places to write; the rest are as written
        bool whole = false;
        bool heartbeat = false; // nothing changed: `heard` alone
    };
    struct Answer {
        bool ok = false;
        bool rowGone = false; // a heartbeat found no row
        QString error;
    };
    void changed();
    void pump();
    void written(const Write& write, const Answer& answer);
    static Answer run(db::PgConnection& connection, const QString& conninfo, const QString& station,
                      const Write& write);

    QString conninfo_;
    QString station_;
    QList<const bus::StationFeed*> feeds_;
    std::function<void(const QString&)> say_;
    db::DbThread thread_;
    QTimer timer_;
    QElapsedTimer sinceWrite_;  // since the latest write was sent
    std::optional<BenchRows> written_; // as the database has them, when known
    bool dirty_ = true;
    bool busy_ = false;
    bool stopped_ = true;
    int failuresInARow_ = 0;
    QElapsedTimer sinceFailure_;
    PublisherState state_;
};

} // namespace rqv5::site
