// What a failed update saw, beside the window's outcome text: whether the
// cable echoed, what the radio answered, where it stopped answering.
#include "link/update_sequence.h"
#include "link_rig.h"

#include <QTest>

using namespace rqv5;
using namespace rqv5::test;
using sim::Kind;

// Registers RadioOptions with the meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(rqv5::sim::RadioOptions)

class DiagnosisTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs the window's outcome text with the diagnosis words and the diagnosis code
    // name that updateRadio must report for one kind of radio fault.
    void failedUpdates_data() {
        QTest::addColumn<sim::RadioOptions>("options");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("diagnosis");
        QTest::addColumn<QString>("code");

        QTest::newRow("no signal") << radioWith([](auto& o) { o.silent = true; }) << "Error"
                                   << "QZ~RQ-V5: nothing came back, not even the echo"
                                   << "no_signal";
        QTest::newRow("echo only") << radioWith([](auto& o) { o.echoOnly = true; }) << "Error"
                                   << "QZ~RQ-V5: the cable echoed, the radio did not answer"
                                   << "echo_only";
        QTest::newRow("region") << radioWith([](auto& o) { o.identifyCode = "RE"; }) << "Region error"
                                << "the radio is for another region: it answered RE"
                                << "other_region";
        QTest::newRow("another identify answer")
            << radioWith([](auto& o) { o.identifyCode = "XX"; }) << "Error"
            << "QZ~RQ-V5: answered XX"
            << "answered";
        QTest::newRow("connect refused")
            << radioWith([](auto& o) { o.connectCode = "NG"; }) << "Connect failed."
            << "QZ~FLASH: answered NG"
            << "answered";
        // The connect answer must be CT specifically, so a plain OK is a failure with words of its
        // own.
        QTest::newRow("connect answered OK")
            << radioWith([](auto& o) { o.faultsFor(Kind::Connect).okInstead = true; }) << "Connect failed."
            << "answered OK, not CT"
            << "answered";
        // Three NG answers use up the erase's attempts. The count ends the diagnosis and must also
        // come back as result.tries.
        QTest::newRow("erase refused")
            << radioWith([](auto& o) { o.faultsFor(Kind::BE).ngFirst = 3; }) << "Erase failed."
            << "BE packet: answered NG, 3 attempts"
            << "refused_packet";
        QTest::newRow("a chunk refused")
            << radioWith([](auto& o) { o.faultsFor(Kind::PG).ngFirst = 10; }) << "Write failed."
            << "PG chunk C0000: answered NG, 10 attempts"
            << "refused_packet";
        // The radio receives one PG packet and then the port fails; the '*' stands for the port's
        // own error text, which this row does not pin down.
        QTest::newRow("cable pulled in the write") << radioWith([](auto& o) {
            o.hangUpAfter = 1;
            o.hangUpKind = Kind::PG;
        }) << "Write failed."
                                                   << "the port failed: *"
                                                   << "port_failed";
        // An empty reply leaves only the echo. The '*' covers how many of the 1036 bytes arrived,
        // and the end packet goes out ten times.
        QTest::newRow("end unanswered")
            << radioWith([](auto& o) { o.faultsFor(Kind::ED).reply = QByteArray(); }) << "Disconnect failed."
            << "ED packet: the cable echoed, the radio did not answer (* of 1036 "
               "bytes), 10 attempts"
            << "echo_only";
    }

    void failedUpdates() {
        QFETCH(sim::RadioOptions, options);
        QFETCH(QString, outcome);
        QFETCH(QString, diagnosis);
        QFETCH(QString, code);

        // Row 0xC000 starts the first chunk, and row 0xFEFF is the last row of the chunk that
        // starts at 0xFEC0, so the write has exactly two chunks to send.
        LinkRig r(options);
        for (int row : {0xC000, 0xFEFF}) {
            r.image.ImageData(row, 0) = 0x12;
            r.image.RowHasData(row) = MemoryImage::True;
        }
        // Runs the whole update sequence, so each fault is met at the stage that row names.
        const UpdateOutcome result = updateRadio(r.link);
        QCOMPARE(result.text, outcome);
        // A diagnosis that holds '*' is matched as an unanchored wildcard, and the failure message
        // prints the real diagnosis.
        if (diagnosis.contains(QLatin1Char('*')))
            QVERIFY2(QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                            diagnosis, QRegularExpression::UnanchoredWildcardConversion))
                         .match(result.diagnosis)
                         .hasMatch(),
                     qPrintable(result.diagnosis));
        else
            QCOMPARE(result.diagnosis, diagnosis);
        // The code and its name must convert both ways.
        QCOMPARE(diagnosisCodeName(result.diagnosisCode), code);
        QCOMPARE(diagnosisCodeFromName(code), result.diagnosisCode);
        // How often the packet was sent travels as a number beside the words.
        const auto sent = QRegularExpression(QStringLiteral(", (\\d+) attempts$")).match(diagnosis);
        QCOMPARE(result.tries, sent.hasMatch() ? sent.captured(1).toInt() : 0);
    }

    // A default radio and one flagged row complete the update with no diagnosis words and no code.
    void completedHasNone() {
        LinkRig r;
        r.image.RowHasData(0xC000) = MemoryImage::True;
        const UpdateOutcome result = updateRadio(r.link);
        QCOMPARE(result.text, QStringLiteral("Completed."));
        QVERIFY(result.diagnosis.isEmpty());
        QCOMPARE(result.diagnosisCode, DiagnosisCode::None);
    }
};

QTEST_GUILESS_MAIN(DiagnosisTest)
#include "tst_diagnosis.moc"
