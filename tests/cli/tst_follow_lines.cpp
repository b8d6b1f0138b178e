// What `log --follow` prints of each end record: read as the report reads
// it, whichever schema wrote it, and worded as the station showed the cable.
#include "cli/log_follow.h"
#include "record/log_reader.h"

#include <QTest>

using namespace rqv5::cli;

namespace {

// Fields every record shares, spliced between the event and each row's own fields; its trailing
// comma lets those fields follow directly, and the expected tails begin with slot_short, not slot.
constexpr const char* Head = R"("time":"2026-12-01T08:01:00.000Z","started":"2026-12-01T08:00:00.000Z",)"
                             R"("attempt":"a","slot":"/dev/ttyUSB0","slot_short":"USB 1.4.2",)";

// Builds one end record as a log line, e.g. schema 2 gives {"schema":2,"event":"end",…,fields},
// and reads it back through recordFromLine, so each row tests what the reader makes of that
// schema.
QJsonObject record(int schema, const QByteArray& fields) {
    const QByteArray line =
        "{\"schema\":" + QByteArray::number(schema) + ",\"event\":\"end\"," + Head + fields + '}';
    const auto read = rqv5::recordFromLine(line);
    // A line the reader rejects becomes an empty object, which endRecord's first check catches
    // instead of comparing a line made from nothing.
    return read.value_or(QJsonObject());
}

} // namespace

class FollowLinesTest : public QObject {
    Q_OBJECT

private slots:
    void endRecord_data() {
        QTest::addColumn<QJsonObject>("end");
        QTest::addColumn<QString>("tail");
        // An earlier version's records carry no outcome or diagnosis code:
        // whether it passed is "passed".
        QTest::newRow("schema 1, completed")
            << record(1, R"("outcome":"Completed.","passed":true,"failed_step":null,"seconds":46.04)")
            << "USB 1.4.2  completed in 46.0 s: take it off";
        // Schema 1 names the step only in failed_step; the tail shows it worded as "during the
        // write".
        QTest::newRow("schema 1, write failed")
            << record(1, R"("outcome":"Write failed.","passed":false,"failed_step":"write","seconds":20)")
            << "USB 1.4.2  failed (Write failed.): the update failed during the write: the radio has no "
               "working "
               "firmware; take it off and put it back to try again";
        QTest::newRow("schema 2, completed")
            << record(2, R"("outcome":"Completed.","outcome_code":"completed","passed":true,"seconds":46.04)")
            << "USB 1.4.2  completed in 46.0 s: take it off";
        // The echo_only diagnosis adds the advice to check how the radio sits on the cable before
        // taking it off.
        QTest::newRow("schema 2, erase, echo only")
            << record(2, R"("outcome":"Erase failed.","outcome_code":"erase_failed","passed":false,)"
                         R"("failed_step":"erase","diagnosis_code":"echo_only","seconds":9.5)")
            << "USB 1.4.2  failed (Erase failed.): the radio stopped answering during the erase: the radio "
               "has no "
               "working firmware; check that it sits firmly on the cable, then take it off and put it back";
        QTest::newRow("schema 2, another region")
            << record(2, R"("outcome":"Region error","outcome_code":"region_error","passed":false,)"
                         R"("failed_step":"identify","diagnosis_code":"other_region","seconds":1)")
            << "USB 1.4.2  failed (Region error): the radio is for another region: take it off; this station "
               "does not update it";
        // An interrupted end is told with its seconds, like a completed one, rather than with the
        // outcome in brackets.
        QTest::newRow("schema 2, interrupted")
            << record(2, R"("outcome":"Interrupted.","outcome_code":"interrupted","passed":false,)"
                         R"("failed_step":"write","diagnosis_code":"interrupted","seconds":3)")
            << "USB 1.4.2  interrupted in 3.0 s: the update was stopped during the write: the radio has no "
               "working firmware; put it back on to update it";
        // No failed_step or diagnosis here, and the tail shows no time despite "seconds":0.
        QTest::newRow("unfinished")
            << record(2, R"("outcome":"Not updated.","outcome_code":"unfinished","passed":false,"seconds":0)")
            << "USB 1.4.2  unfinished: the program stopped during the update, so the radio may have no "
               "working "
               "firmware: put it back on to update it";
    }

    void endRecord() {
        QFETCH(QJsonObject, end);
        QFETCH(QString, tail);
        QVERIFY(!end.isEmpty());
        // A fresh FollowLines for each row, since it keeps a count of failures in a row across the
        // lines it is given.
        FollowLines lines;
        const QString line = lines.line(end);
        // section with start 1 and no end keeps everything after the first double space, so
        // whatever comes before it is left out and the double space after the slot stays in the
        // tail.
        QCOMPARE(line.section(QStringLiteral("  "), 1), tail);
    }

    // A cable that keeps failing is told to try another, as the station does;
    // a completed radio starts the count again, whichever schema wrote it.
    void failuresInARow() {
        const QJsonObject failed =
            record(1, R"("outcome":"Connect failed.","passed":false,"failed_step":"connect","seconds":2)");
        const QJsonObject completed = record(1, R"("outcome":"Completed.","passed":true,"seconds":46)");
        FollowLines lines;
        // The first failure in a row gives no cable advice yet.
        QVERIFY(!lines.line(failed).contains(QStringLiteral("try another cable")));
        // The second in a row ends with the advice to try another cable.
        QVERIFY(lines.line(failed).endsWith(QStringLiteral("; if it fails again, try another cable")));
        QVERIFY(lines.line(completed).contains(QStringLiteral("completed in 46.0 s")));
        // The completed radio reset the count, so this failure is the first again.
        QVERIFY(!lines.line(failed).contains(QStringLiteral("try another cable")));
    }
};

// The moc include supplies the Q_OBJECT code for a class declared in this .cpp.
QTEST_GUILESS_MAIN(FollowLinesTest)
#include "tst_follow_lines.moc"
