/*
 * Turns a ShipState into Prometheus text-format figures and writes them to a file. shipMetricsText
 * builds one HELP, TYPE and value block per figure, and writeShipMetrics renders that text at the
 * present UTC time and saves it through QSaveFile, so readers see either the old file or the new
 * one whole.
 */
#include "ship_status.h"

#include <QSaveFile>

namespace rqv5::ship {

QString shipMetricsText(const ShipState& state, const QDateTime& now) {
    QString text;
    // Each figure becomes three lines, "# HELP name help", "# TYPE name type" and "name value":
    // the first arg() fills %1 to %3 and the second fills %4 with the number.
    const auto metric = [&](const char* name, const char* type, const char* help, qint64 value) {
        text += QStringLiteral("# HELP %1 %2\n# TYPE %1 %3\n%1 %4\n")
                    .arg(QLatin1String(name), QLatin1String(help), QLatin1String(type))
                    .arg(value);
    };
    metric("rqv5flash_ship_records_total", "counter", "Records stored in the database.", state.records);
    metric("rqv5flash_ship_refused_total", "counter",
           "Records the database refused, kept in unshipped_lines with why.", state.refused);
    metric("rqv5flash_ship_not_records_total", "counter",
           "Lines that hold no record, kept in unshipped_lines.", state.notRecords);
    metric("rqv5flash_ship_rewinds_total", "counter",
           "Times the database held less of a log than had been shipped (a failover or a restore), "
           "and the log was shipped again from the database's mark.",
           state.rewinds);
    metric("rqv5flash_ship_lacked_records_total", "counter",
           "Records shipped before that the database no longer held, shipped again.", state.lacked);
    metric("rqv5flash_ship_pending_bytes", "gauge", "Bytes of the logs not yet in the database.",
           state.pendingBytes);
    // A null waitingSince means nothing waits, so the gauge reads 0; otherwise it counts seconds
    // from then to now, e.g. a record first seen 90 s ago gives 90.
    metric("rqv5flash_ship_waiting_seconds", "gauge",
           "How long records have waited for the database (0: none wait).",
           state.waitingSince.isValid() ? state.waitingSince.secsTo(now) : 0);
    metric("rqv5flash_ship_database_up", "gauge", "1 while the database takes records.",
           state.databaseUp ? 1 : 0);
    return text;
}

bool writeShipMetrics(const QString& path, const ShipState& state, QString& error) {
    QSaveFile file(path);
    // When open, write (a negative count) or commit fails, the error comes from the file; without
    // a commit, QSaveFile discards its temporary file and the old metrics file stays as it was.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(shipMetricsText(state, QDateTime::currentDateTimeUtc()).toUtf8()) < 0 || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace rqv5::ship
