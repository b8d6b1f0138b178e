// Where `log --database` parts the days among statements run at once: always
// at a local midnight, away from the clocks' changes, so that no day's
// attempts are counted by two statements.
#include "report/database_days.h"

#include <QDateTime>
#include <QTest>

using rqv5::DayPieces;

namespace {

// Parses an ISO time. Every string passed here ends in Z, so it is taken as UTC.
qint64 at(const char* utc) {
    return QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate).toMSecsSinceEpoch();
}

QList<qint64> times(std::initializer_list<const char*> utc) {
    QList<qint64> list;
    for (const char* t : utc)
        list.append(at(t));
    return list;
}

} // namespace

class TstDatabaseDays : public QObject {
    Q_OBJECT

private slots:
    void partings_data() {
        // `offsets` are seconds east of UTC. `changes` holds one time fewer than `offsets`.
        QTest::addColumn<QList<qint64>>("changes"); // where each offset after the first begins
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<bool>("byName");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<qint64>>("expected");

        const qint64 from = at("2026-01-01T05:00:00Z");
        const qint64 tenDays = at("2026-01-11T05:00:00Z");
        // Ten days from 05:00 UTC: the middle is 05:00 five days in, so the parting is that day's
        // midnight, 00:00.
        QTest::newRow("UTC, two statements") << QList<qint64>{} << QList<int>{0} << false << from << tenDays
                                             << 2 << times({"2026-01-06T00:00:00Z"});
        // An offset of +5:45 puts local midnight at 18:15 UTC on the day before.
        QTest::newRow("Kathmandu's midnight is 18:15 UTC")
            << QList<qint64>{} << QList<int>{5 * 3600 + 45 * 60} << false << from << tenDays << 2
            << times({"2026-01-05T18:15:00Z"});
        // Twelve days in four statements gives a parting every three days: three partings.
        QTest::newRow("four statements")
            << QList<qint64>{} << QList<int>{0} << false << at("2026-01-01T00:00:00Z")
            << at("2026-01-13T00:00:00Z") << 4
            << times({"2026-01-04T00:00:00Z", "2026-01-07T00:00:00Z", "2026-01-10T00:00:00Z"});
        // New York puts its clocks forward at 07:00 UTC on 8 March; the
        // middle of the span is that day: the parting waits two days.
        QTest::newRow("New York, clocks forward near the middle")
            << times({"2026-03-08T07:00:00Z"}) << QList<int>{-5 * 3600, -4 * 3600} << false
            << at("2026-03-03T12:00:00Z") << at("2026-03-13T12:00:00Z") << 2
            << times({"2026-03-11T04:00:00Z"});
        QTest::newRow("Berlin, clocks back before the middle")
            << times({"2026-10-25T01:00:00Z"}) << QList<int>{2 * 3600, 3600} << false
            << at("2026-10-20T12:00:00Z") << at("2026-11-05T12:00:00Z") << 2
            << times({"2026-10-27T23:00:00Z"});
        // Every midnight in the span lies too near the change, so there is no parting.
        QTest::newRow("no midnight far enough from a change")
            << times({"2026-03-08T07:00:00Z"}) << QList<int>{-5 * 3600, -4 * 3600} << false
            << at("2026-03-06T12:00:00Z") << at("2026-03-09T12:00:00Z") << 2 << QList<qint64>{};
        // Under two days, one statement, or a zone converted by name: no partings are given.
        QTest::newRow("less than two days") << QList<qint64>{} << QList<int>{0} << false << from
                                            << at("2026-01-02T23:00:00Z") << 2 << QList<qint64>{};
        QTest::newRow("one statement") << QList<qint64>{} << QList<int>{0} << false << from << tenDays << 1
                                       << QList<qint64>{};
        QTest::newRow("a zone the server converts by name")
            << QList<qint64>{} << QList<int>{} << true << from << tenDays << 2 << QList<qint64>{};
    }
    void partings() {
        QFETCH(QList<qint64>, changes);
        QFETCH(QList<int>, offsets);
        QFETCH(bool, byName);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(int, count);
        QFETCH(QList<qint64>, expected);
        const DayPieces pieces{changes, offsets, byName};
        const QList<qint64> partings = rqv5::dayPartings(pieces, first, last, count);
        QList<QString> shown, wanted;
        // The partings are compared as ISO text in UTC, so a failure shows times rather than
        // milliseconds.
        for (const qint64 p : partings)
            shown.append(QDateTime::fromMSecsSinceEpoch(p, Qt::UTC).toString(Qt::ISODate));
        for (const qint64 p : expected)
            wanted.append(QDateTime::fromMSecsSinceEpoch(p, Qt::UTC).toString(Qt::ISODate));
        QCOMPARE(shown, wanted);
    }
};

QTEST_GUILESS_MAIN(TstDatabaseDays)
#include "tst_database_days.moc"
