#pragma once

#include "database_session.h"
#include "log_source.h"

#include <QDateTime>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QEventLoop;

namespace rqv5::ship {

// How shipping stands, for the status line, the metrics and the tests.
struct ShipState {
    bool databaseUp = false;
    qint64 records = 0;      // stored since the start
    qint64 refused = 0;      // refused by the database, kept as unshipped
    qint64 notRecords = 0;   // lines that hold no record, kept as unshipped
    qint64 pendingBytes = 0; // read from no log yet
    // When the oldest record not yet in the database was first seen in its log
    // (null: none waits). Its age is how long records wait, whatever holds them.
    QDateTime waitingSince;
    QString lastError;   // why the database was not reached, printable
    qint64 connects = 0; // connections tried
    qint64 failures = 0; // connections and batches that failed
    qint64 rewinds = 0;  // times the database held less of a log than was shipped
    qint64 lacked = 0;   // records it no longer held, shipped again
};


// Ships the logs' records into the database: once (what they hold now), or
// following them until stopped, a poll a quarter of a second apart.
//
// The database is talked to on a thread of its own, so that nothing it does
// (a silent network path, a lock, a server that never answers) holds up the
// polls, the figures, the watchdog or a stop. Each statement has a deadline;
// a connection past it is closed and opened anew after a pause. The cursor
// moves only past what the database committed.
class ShipRun : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // Without `keepCursors` every log is read from its first line and no cursor is kept.
    ShipRun(const QString& conninfo, const QStringList& logs, std::function<void(const QString&)> say,
            bool keepCursors = true, QObject* parent = nullptr);
    ~ShipRun() override;

    // Before shipping: each statement's deadline (30 s unless set).
    void setDeadline(std::chrono::milliseconds deadline);
    std::chrono::milliseconds deadline() const { return deadline_; }
    // Before shipping: where the time comes from (tests: a virtual clock).
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Ships what the logs hold now. True when every record landed (none refused
    // and the database reached); the reasons went to `say`.
    bool shipOnce();
    // Follows the logs from now on; the database, when it cannot be reached,
    // is tried again a few seconds apart.
    void follow();
    // Stops at once: the statement waited on is abandoned (its batch is not
    // counted as shipped; the cursor stays at the last commit).
    void stop();

    const ShipState& state() const { return state_; }
    // "up to date, 4211 records shipped" or why records wait and since when.
    QString statusText() const;

signals:
    void stateChanged();

private:
    struct Track {
        qint64 shipped = 0;                             // bytes shipped since the start
        qint64 seen = 0;                                // bytes seen since the start (shipped + pending)
        std::deque<std::pair<qint64, QDateTime>> marks; // (seen up to, when)
    };
    void tick();
    // Starts the next piece of work on the database's thread, when none runs.
    void pump();
    void opened(bool ok, const QString& error, const QHash<QString, LogMarks>& marks);
    // Each log read on from where the database's marks say it is shipped to.
    void reconcile(const QHash<QString, LogMarks>& marks);
    void shipped(std::size_t log, const LogBatch& batch, const BatchOutcome& outcome, bool open);
    void failed(const QString& error);
    void measure();
    void finishOnce(bool ok);
    QDateTime now() const { return clock_(); }

    QString conninfo_;
    DatabaseSession session_; // used on thread_ only, but for interrupt()
    QThread thread_;
    QObject* worker_ = nullptr; // lives on thread_: what runs there is posted to it
    QString printable_;         // the database as it may be printed
    std::vector<std::unique_ptr<LogSource>> logs_;
    std::vector<Track> tracks_;
    std::function<void(const QString&)> say_;
    bool keepCursors_ = true;
    Clock clock_;
    std::chrono::milliseconds deadline_ = db::PgConnection::DefaultDeadline;
    ShipState state_;
    QTimer poll_;
    bool busy_ = false;        // work is under way on the database's thread
    bool sessionOpen_ = false; // as the database's thread last said
    bool stopped_ = false;
    std::size_t nextLog_ = 0; // whose batch goes next
    QDateTime nextTry_;       // not before this after a failure
    QDateTime busyUntil_;     // the work under way should have ended by then
    QDateTime idleChecked_;   // when the idle connection was last looked at
    int failures_ = 0;
    bool once_ = false;
    bool onceOk_ = true;
    QEventLoop* onceLoop_ = nullptr;
};

// Every record of `files` into the database, as `ship --once` ships them but
// from their first lines whatever was shipped before (no cursor read or kept):
// how a test or a one-off import loads records. True when every record
// landed; what went wrong goes to `say`.
bool loadRecords(const QString& conninfo, const QStringList& files,
                 const std::function<void(const QString&)>& say);

} // namespace rqv5::ship
