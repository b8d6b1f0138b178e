#pragma once

// A bench's rows as its shipper writes them, for the cases a test's stations
// cannot easily be brought to, and the properties they carry.

#include "db/migrations.h"
#include "db/pg_connection.h"
#include "pg_cluster.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTest>

namespace rqv5::test {

// The cluster emptied and the schema made, before each test.
inline void resetAndMigrate(PgCluster& pg) {
    if (!pg.ok())
        return;
    QVERIFY2(pg.reset(), qPrintable(pg.error()));
    db::PgConnection c;
    QString error;
    QVERIFY2(c.open(pg.conninfo(), error), qPrintable(error));
    QVERIFY2(db::migrate(c, error), qPrintable(error));
}

// A bench's row and cables as a shipper writes them, for the cases the
// stations of a test cannot easily be brought to.
inline void writeBench(PgCluster& pg, const QString& station, bool running, const QJsonObject& state,
                const QList<QJsonObject>& cables, const QString& heard = QStringLiteral("now()")) {
    db::PgConnection c;
    QString error;
    QVERIFY2(c.open(pg.conninfo(), error), qPrintable(error));
    QVERIFY(c.exec("BEGIN").ok());
    const db::PgResult bench = c.exec(
        "INSERT INTO benches (station, shipper_version, station_running, revision, cables, state, changed, heard) "
        "VALUES ($1, '5.0.0', $2, 1, $3, $4, now(), " +
            heard.toUtf8() +
            ") ON CONFLICT (station) DO UPDATE SET station_running = EXCLUDED.station_running, "
            "revision = benches.revision + 1, cables = EXCLUDED.cables, state = EXCLUDED.state, "
            "heard = EXCLUDED.heard",
        {station.toUtf8(), running ? "t" : "f", QByteArray::number(cables.size()),
         QJsonDocument(state).toJson(QJsonDocument::Compact)});
    QVERIFY2(bench.ok(), qPrintable(bench.error()));
    for (int i = 0; i < cables.size(); ++i) {
        const db::PgResult cable = c.exec(
            "INSERT INTO bench_cables (station, place, name, short_name, revision, view) "
            "SELECT $1, $2, $3, $3, revision, $4 FROM benches WHERE station = $1 "
            "ON CONFLICT (station, place) DO UPDATE SET revision = EXCLUDED.revision, view = EXCLUDED.view",
            {station.toUtf8(), QByteArray::number(i), cables[i].value("Name").toString().toUtf8(),
             QJsonDocument(cables[i]).toJson(QJsonDocument::Compact)});
        QVERIFY2(cable.ok(), qPrintable(cable.error()));
    }
    QVERIFY(c.exec("SELECT pg_notify('rqv5_benches', $1)", {station.toUtf8()}).ok());
    QVERIFY(c.exec("COMMIT").ok());
}

inline QJsonObject stationState(const QString& image, const QString& hold = QStringLiteral("none")) {
    return {{"Version", "5.0.0"}, {"ImageLabel", image}, {"ImageCrc32", "a78b0327"}, {"Hold", hold}};
}

inline QJsonObject cableState(const QString& name, const QString& look, bool check = false, bool noFirmware = false) {
    return {{"Name", name}, {"ShortName", name}, {"Look", look}, {"ViewState", look},
            {"CheckCable", check}, {"NoFirmware", noFirmware}};
}

} // namespace rqv5::test
