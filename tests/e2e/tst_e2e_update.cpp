// The program's own code - the window, QSerialPort, Timer1 and the blocking
// yield - against the simulated radio program over a real pseudo-terminal.
#include "app/frm_main.h"
#include "app/widgets.h"
#include "program_under_test.h"
#include "pty_available.h"
#include "pty_simulator.h"
#include "radio_model.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace rqv5;
using namespace rqv5::test;

namespace {

// Keeps the failure paths of this suite short; the 5-second length itself is
// tested on the virtual clock.
constexpr int DeadlineMs = 1500;

// The window on the program's own port and clock, with COM1 wired to `device`.
class Program : public ProgramUnderTest {
public:
    // Every wait in this suite ends after 1500 ms instead of the program's 5 seconds, so the
    // time-out tests below finish quickly.
    explicit Program(const QString& device) : ProgramUnderTest(device, DeadlineMs) {}
};

} // namespace

// Each test slot starts its own simulated radio and its own window, so no state passes from one
// test or data row to the next.
class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs init before every test function and before each data row.
    void init() { RQV5_REQUIRE_PTY(); }

    void identifyAndConnect() {
        PtySimulator radio;
        QVERIFY2(radio.started(), radio.errors().constData());
        Program p(radio.device());
        // RxBuf is compared whole, so any extra or missing byte that came back from the radio
        // fails the test.
        QCOMPARE(p.window->link().IdentifyDevice(), ReplyOK);
        QCOMPARE(p.window->link().RxBuf, QByteArray("QZ~RQ-V5\r\r\nOK\r\n"));
        QCOMPARE(p.window->link().ConnectDevice(ModeFlash), ReplyCT);
        QCOMPARE(p.window->link().RxBuf, QByteArray("QZ~FLASH\rCT\r\n"));
        // The link has closed the port again by the time the call returns, even after a successful
        // exchange.
        QVERIFY(!p.window->MSComm1().isOpen());
        // stop ends the simulator and gives back its counts as byte strings keyed by name; a count
        // of 1 shows that each command reached the radio once, with no retry.
        const auto summary = radio.stop();
        QCOMPARE(summary.value("identify"), QByteArray("1"));
        QCOMPARE(summary.value("connect"), QByteArray("1"));
    }

    void regionError() {
        PtySimulator radio({"--identify-code", "RE"});
        QVERIFY(radio.started());
        Program p(radio.device());
        // The radio's RE code comes back as its own result, ReplyRE, not as an unknown reply.
        QCOMPARE(p.window->link().IdentifyDevice(), ReplyRE);
    }

    void silentRadioTimesOut() {
        PtySimulator radio({"--silent"});
        QVERIFY(radio.started());
        Program p(radio.device());
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(p.window->link().IdentifyDevice(), ReplyUnknown);
        // With 50 ms of slack for timer granularity, at least 1450 ms must have passed, which
        // shows the wait ran to its deadline rather than giving up early.
        QVERIFY(clock.elapsed() >= DeadlineMs - 50);
        QVERIFY(!p.window->MSComm1().isOpen());
        // Timer1 must also be stopped after the time-out, not only the port closed.
        QVERIFY(!p.window->clock().timer1Running());
    }

    void missingPortFailsAtOnce() {
        Program p(QStringLiteral("/dev/rqv5-no-such-port"));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(p.window->link().IdentifyDevice(), ReplyUnknown);
        // A missing device fails when the port is opened, before any wait, so less than the 1500
        // ms deadline passes.
        QVERIFY(clock.elapsed() < DeadlineMs);
        QVERIFY(!p.window->MSComm1().isOpen());
        p.window->cmdStart->click();
        // Only the first line of the informative text is compared; the lines after it are not
        // checked here.
        QCOMPARE(p.texts(), QStringList{"Error"});
        QCOMPARE(p.messages[0].informative.section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("COM1 (/dev/rqv5-no-such-port): no such device"));
    }

    void fullUpdate_data() {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<int>("packets");
        // With an access code, three more PG packets reach the radio, 253 instead of 250.
        QTest::newRow("boot block kept") << QString() << 250;
        QTest::newRow("access code") << QStringLiteral("TORVANE") << 253;
    }

    void fullUpdate() {
        QFETCH(QString, pin);
        QFETCH(int, packets);
        PtySimulator radio;
        QVERIFY(radio.started());
        Program p(radio.device());
        // An empty pin is the case where the boot block is kept.
        p.window->txtPinNumber->setText(pin);

        p.window->cmdStart->click();

        QCOMPARE(p.texts(), QStringList{"Completed."});
        QCOMPARE(p.messages[0].title, QStringLiteral("OK"));
        QCOMPARE(p.window->Text1->text(), QStringLiteral("Completed."));
        QVERIFY(!p.window->MSComm1().isOpen());
        QVERIFY(p.window->bar->isHidden());

        const auto summary = radio.stop();
        // The write is checked from the radio's side: no packet with a bad check byte, no write
        // onto unerased flash, and one BE and one ED.
        QCOMPARE(summary.value("bad_check_bytes"), QByteArray("0"));
        QCOMPARE(summary.value("unerased_writes"), QByteArray("0"));
        QCOMPARE(summary.value("pg").toInt(), packets);
        QCOMPARE(summary.value("be"), QByteArray("1"));
        QCOMPARE(summary.value("ed"), QByteArray("1"));

        // Below the boot block the radio now holds the image, erased where the
        // image has no data; the boot block is written only with the access code.
        const QByteArray flash = radio.flash();
        // The 0x40000 bytes cover addresses 0xC0000 to 0xFFFFF, so address a is at index a -
        // 0xC0000.
        QCOMPARE(flash.size(), 0x40000);
        const QByteArray before = sim::RadioModel::initialFlash();
        const bool boot = !pin.isEmpty();
        for (std::uint32_t a = 0xC0000; a <= 0xFFFFF; ++a) {
            // Below 0xFF000 every byte must match the image. Above it, the image applies only with
            // a pin; for example, 0xFF010 with no pin must still hold initialFlash()[0x3F010].
            const int expected =
                a < 0xFF000 || boot ? p.window->image.at(a) : std::uint8_t(before[a - 0xC0000]);
            // The test fails at the first differing byte and names its address in hex.
            if (std::uint8_t(flash[a - 0xC0000]) != expected)
                QFAIL(qPrintable(QStringLiteral("flash at %1: %2, expected %3")
                                     .arg(a, 0, 16)
                                     .arg(std::uint8_t(flash[a - 0xC0000]))
                                     .arg(expected)));
        }
    }

    void failures_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("text");
        QTest::newRow("no radio") << QStringList{"--silent"} << "Error";
        QTest::newRow("region") << QStringList{"--identify-code", "RE"} << "Region error";
        QTest::newRow("hang-up during the write")
            << QStringList{"--hang-up-after", "pg:20"} << "Write failed.";
    }

    void failures() {
        QFETCH(QStringList, options);
        QFETCH(QString, text);
        PtySimulator radio(options);
        QVERIFY(radio.started());
        Program p(radio.device());
        p.window->cmdStart->click();
        QCOMPARE(p.texts(), QStringList{text});
        QCOMPARE(p.messages[0].title, QStringLiteral("NG"));
        QCOMPARE(p.messages[0].icon, MessageIcon::Warning);
        // The port must already be closed when the message is shown, not only afterwards.
        QVERIFY(!p.portOpenAtMessage);
        QVERIFY(!p.window->MSComm1().isOpen());
        // The Start button is enabled again, so the operator can press it once more.
        QVERIFY(p.window->cmdStart->isEnabled());
        const auto summary = radio.stop();
        // Only the hang-up row checks its counts: 20 PG packets went out and ED was never sent.
        if (text == QLatin1String("Write failed.")) {
            QCOMPARE(summary.value("hung_up"), QByteArray("1"));
            QCOMPARE(summary.value("pg"), QByteArray("20"));
            QCOMPARE(summary.value("ed"), QByteArray("0"));
        }
    }
};

QTEST_MAIN(EndToEndTest)
#include "tst_e2e_update.moc"
