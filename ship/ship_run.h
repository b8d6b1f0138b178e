#pragma once

#include "database_session.h"
#include "log_source.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace rqv5::ship {

// How shipping stands, for the status line, the metrics and the tests.
struct ShipState {
    bool databaseUp = false;
    qint64 records = 0;      // stored since the start
    qint64 refused = 0;      // refused by the database, kept as unshipped
    qint64 notRecords = 0;   // lines that hold no record, kept as unshipped
    qint64 pendingBytes = 0; // read from no log yet
    QDateTime waitingSince;  // when records first waited for the database (null: none wait)
    QString lastError;       // why the database was not reached, printable
};

// Ships the logs' records into the database: once (what they hold now), or
// following them until stopped, a poll a quarter of a second apart.
class ShipRun : public QObject {
    Q_OBJECT
public:
    // Without `keepCursors` every log is read from its first line and no cursor is kept.
    ShipRun(const QString& conninfo, const QStringList& logs, std::function<void(const QString&)> say,
            bool keepCursors = true, QObject* parent = nullptr);
    ~ShipRun() override;

    // Ships what the logs hold now. True when every record landed (none refused
    // and the database reached); the reasons went to `say`.
    bool shipOnce();
    // Follows the logs from now on; the database, when it cannot be reached,
    // is tried again a few seconds apart.
    void follow();

    const ShipState& state() const { return state_; }
    // "up to date, 4211 records shipped" or why records wait and since when.
    QString statusText() const;

signals:
    void stateChanged();

private:
    bool connectIfDown();
    // Ships every batch the logs have now; false when the database went away.
    bool drain(bool takeUnended);
    // One batch of `log`; false when the database went away.
    bool shipBatch(LogSource& log, bool takeUnended, bool& shippedSome);
    void tick();

    DatabaseSession session_;
    QString printable_; // the database as it may be printed
    std::vector<std::unique_ptr<LogSource>> logs_;
    std::function<void(const QString&)> say_;
    ShipState state_;
    QTimer poll_;
    QDateTime nextTry_;
    int retryMs_ = 1000;
};

// Every record of `files` into the database, as `ship --once` ships them but
// from their first lines whatever was shipped before (no cursor read or kept):
// how a test or a one-off import loads records. True when every record
// landed; what went wrong goes to `say`.
bool loadRecords(const QString& conninfo, const QStringList& files,
                 const std::function<void(const QString&)>& say);

} // namespace rqv5::ship
