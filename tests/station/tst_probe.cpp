// What came back to one identify, sorted: the cable's echo, a radio's answers.
#include "station/probe.h"

#include <QTest>

using namespace rqv5;

// Checks classifyProbe, which sorts the bytes received after one identify into a ProbeResult kind
// and keeps those bytes, and checks the result's diagnosis sentence. The classify rows go from no
// bytes, through a partial or complete echo, to answers framed behind it, and show that anything
// other than one framed answer behind the exact echo is Other. The diagnosis rows fix the wording
// for each kind, with Other quoting raw bytes in hex.
class ProbeTest : public QObject {
    Q_OBJECT

private slots:
    void classify_data() {
        QTest::addColumn<QByteArray>("received");
        // The kind is compared as an int, so the enum needs no metatype registration.
        QTest::addColumn<int>("kind");

        // The identify is "QZ~RQ-V5" CR; a radio answers CR LF "OK" CR LF behind its echo.
        using Kind = ProbeResult::Kind;
        // No bytes at all is NoSignal, while even a partial echo counts as EchoOnly.
        QTest::newRow("nothing") << QByteArray() << int(Kind::NoSignal);
        QTest::newRow("part of the echo") << QByteArray::fromHex("515a7e5251") << int(Kind::EchoOnly);
        QTest::newRow("the echo only") << QByteArray::fromHex("515a7e52512d56350d") << int(Kind::EchoOnly);
        QTest::newRow("OK") << QByteArray::fromHex("515a7e52512d56350d0d0a4f4b0d0a") << int(Kind::Ok);
        QTest::newRow("RE") << QByteArray::fromHex("515a7e52512d56350d0d0a52450d0a") << int(Kind::Region);
        QTest::newRow("NG") << QByteArray::fromHex("515a7e52512d56350d0d0a4e470d0a") << int(Kind::Other);
        // An unterminated answer, a repeated answer, an answer without its framing, bytes with no
        // echo and an echo that differs all fall to Other, not to NoSignal or EchoOnly.
        QTest::newRow("part of OK") << QByteArray::fromHex("515a7e52512d56350d0d0a4f4b") << int(Kind::Other);
        QTest::newRow("OK twice") << QByteArray::fromHex("515a7e52512d56350d0d0a4f4b0d0a0d0a4f4b0d0a")
                                  << int(Kind::Other);
        QTest::newRow("OK unframed") << QByteArray::fromHex("515a7e52512d56350d4f4b") << int(Kind::Other);
        QTest::newRow("noise, no echo") << QByteArray::fromHex("ff00") << int(Kind::Other);
        QTest::newRow("a wrong echo") << QByteArray::fromHex("515a7e52512d56360d") << int(Kind::Other);
    }

    void classify() {
        QFETCH(QByteArray, received);
        QFETCH(int, kind);
        const ProbeResult probe = classifyProbe(received);
        QCOMPARE(int(probe.kind), kind);
        // The received bytes are kept as given, so a diagnosis can quote them.
        QCOMPARE(probe.received, received);
    }

    void diagnosis_data() {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<QString>("diagnosis");
        QTest::newRow("nothing") << QByteArray() << "no signal: check the cable and the adapter";
        QTest::newRow("echo") << QByteArray::fromHex("515a7e52512d56350d")
                              << "the cable echoed, no radio answered";
        // Ok has no diagnosis, and the test expects a null QString.
        QTest::newRow("OK") << QByteArray::fromHex("515a7e52512d56350d0d0a4f4b0d0a") << QString();
        QTest::newRow("RE") << QByteArray::fromHex("515a7e52512d56350d0d0a52450d0a")
                            << "the radio is for another region: it answered RE";
        // Other quotes the bytes as spaced lowercase hex; when the echo came first it is dropped
        // and only what followed is quoted.
        QTest::newRow("other") << QByteArray::fromHex("515aff") << "the radio answered 51 5a ff";
        QTest::newRow("other, behind the echo") << QByteArray::fromHex("515a7e52512d56350d0d0a4e470d0a")
                                                << "the radio answered 0d 0a 4e 47 0d 0a";
    }

    void diagnosis() {
        QFETCH(QByteArray, received);
        QFETCH(QString, diagnosis);
        QCOMPARE(classifyProbe(received).diagnosis(), diagnosis);
    }
};

QTEST_GUILESS_MAIN(ProbeTest)
#include "tst_probe.moc"
