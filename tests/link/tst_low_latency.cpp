// The low-latency request on a port's descriptor: a fake driver for what real
// USB adapters do, a pseudo-terminal for a driver without serial settings.

#include "link/low_latency.h"
#include "link/qt_serial_port.h"
#include "pty_available.h"
#include "pty_pair.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace rqv5;
using Outcome = LowLatency::Outcome;

Q_DECLARE_METATYPE(LowLatency::Outcome)

namespace {

// A driver with serial settings, as ftdi_sio has them, that can refuse either
// request or silently drop the flag.
struct FakeDriver {
    serial_struct state{};
    int getError = 0;
    int setError = 0;
    bool dropsFlag = false;
    int sets = 0;

    LowLatency::Driver driver() {
        return {
            [this](int, serial_struct& s) {
                if (getError) {
                    errno = getError;
                    return -1;
                }
                s = state;
                return 0;
            },
            [this](int, const serial_struct& s) {
                ++sets;
                if (setError) {
                    errno = setError;
                    return -1;
                }
                state = s;
                if (dropsFlag)
                    state.flags &= ~ASYNC_LOW_LATENCY;
                return 0;
            },
        };
    }
};

} // namespace

class TestLowLatency : public QObject {
    Q_OBJECT

private slots:
    void enableAndRestore_data() {
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("getError");
        QTest::addColumn<int>("setError");
        QTest::addColumn<bool>("dropsFlag");
        QTest::addColumn<Outcome>("enabled");
        QTest::addColumn<int>("whileOpen");
        QTest::addColumn<Outcome>("restored");
        const int low = ASYNC_LOW_LATENCY;
        const int others = ASYNC_SPD_HI | ASYNC_SKIP_TEST | ASYNC_CALLOUT_NOHUP;
        QTest::newRow("no flags") << 0 << 0 << 0 << false << Outcome::Enabled << low << Outcome::Restored;
        QTest::newRow("other flags kept")
            << others << 0 << 0 << false << Outcome::Enabled << (others | low) << Outcome::Restored;
        QTest::newRow("already on") << (others | low) << 0 << 0 << false << Outcome::AlreadyOn
                                    << (others | low) << Outcome::NothingToRestore;
        QTest::newRow("no serial settings (ENOTTY)")
            << others << ENOTTY << 0 << false << Outcome::NotSupported << others << Outcome::NothingToRestore;
        QTest::newRow("no serial settings (EINVAL)")
            << others << EINVAL << 0 << false << Outcome::NotSupported << others << Outcome::NothingToRestore;
        QTest::newRow("change refused (EPERM)")
            << others << 0 << EPERM << false << Outcome::Refused << others << Outcome::NothingToRestore;
        QTest::newRow("change refused (EINVAL)")
            << 0 << 0 << EINVAL << false << Outcome::Refused << 0 << Outcome::NothingToRestore;
        QTest::newRow("flag dropped by the driver")
            << others << 0 << 0 << true << Outcome::Ignored << others << Outcome::Restored;
    }
    void enableAndRestore() {
        QFETCH(int, found);
        QFETCH(int, getError);
        QFETCH(int, setError);
        QFETCH(bool, dropsFlag);
        QFETCH(Outcome, enabled);
        QFETCH(int, whileOpen);
        QFETCH(Outcome, restored);
        FakeDriver fake;
        fake.state.flags = found;
        fake.state.custom_divisor = 3;
        fake.getError = getError;
        fake.setError = setError;
        fake.dropsFlag = dropsFlag;
        LowLatency lowLatency(fake.driver());

        const auto result = lowLatency.enable(7);
        QCOMPARE(result.outcome, enabled);
        QCOMPARE(result.error, getError ? getError : setError);
        QCOMPARE(fake.state.flags, whileOpen);
        QCOMPARE(fake.state.custom_divisor, 3);
        QVERIFY(!LowLatency::describe(result).isEmpty());

        const int setsBefore = fake.sets;
        QCOMPARE(lowLatency.restore(7).outcome, restored);
        QCOMPARE(fake.state.flags, found);
        QCOMPARE(fake.state.custom_divisor, 3);
        if (restored == Outcome::NothingToRestore)
            QCOMPARE(fake.sets, setsBefore);
        QVERIFY(!lowLatency.changed());
    }

    // Only the flags go back: what else changed while the port was open stays.
    void restorePutsBackExactlyTheFlags() {
        FakeDriver fake;
        fake.state.flags = ASYNC_SPD_VHI;
        LowLatency lowLatency(fake.driver());
        QCOMPARE(lowLatency.enable(3).outcome, Outcome::Enabled);
        QVERIFY(lowLatency.changed());
        fake.state.custom_divisor = 24;
        fake.state.flags |= ASYNC_SPD_CUST;
        QCOMPARE(lowLatency.restore(3).outcome, Outcome::Restored);
        QCOMPARE(fake.state.flags, ASYNC_SPD_VHI);
        QCOMPARE(fake.state.custom_divisor, 24);
        // Once only: a second close has nothing to put back.
        QCOMPARE(lowLatency.restore(3).outcome, Outcome::NothingToRestore);
    }

    void reopenAsksAgain() {
        FakeDriver fake;
        LowLatency lowLatency(fake.driver());
        for (int open = 0; open < 2; ++open) {
            QCOMPARE(lowLatency.enable(3).outcome, Outcome::Enabled);
            QCOMPARE(fake.state.flags, ASYNC_LOW_LATENCY);
            QCOMPARE(lowLatency.restore(3).outcome, Outcome::Restored);
            QCOMPARE(fake.state.flags, 0);
        }
        QCOMPARE(fake.sets, 4);
    }

    // A pulled cable: the device is gone before the port closes.
    void restoreOnAVanishedDevice() {
        FakeDriver fake;
        LowLatency lowLatency(fake.driver());
        QCOMPARE(lowLatency.enable(3).outcome, Outcome::Enabled);
        fake.getError = EIO;
        const auto result = lowLatency.restore(3);
        QCOMPARE(result.outcome, Outcome::RestoreFailed);
        QCOMPARE(result.error, EIO);
        QVERIFY(LowLatency::describe(result).contains(QString::fromLocal8Bit(std::strerror(EIO))));
        QVERIFY(!lowLatency.changed());
    }

    // The real request on a pseudo-terminal, whose driver has no serial settings.
    void pseudoTerminalIsNotSupported() {
        RQV5_REQUIRE_PTY();
        rqv5::test::PtyPair pty;
        QVERIFY(pty.ok());
        const int fd = ::open(QFile::encodeName(pty.slave()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        termios before{};
        QCOMPARE(tcgetattr(fd, &before), 0);

        LowLatency lowLatency;
        const auto result = lowLatency.enable(fd);
        QCOMPARE(result.outcome, Outcome::NotSupported);
        QVERIFY2(result.error == ENOTTY || result.error == EINVAL, std::strerror(result.error));
        QVERIFY(!lowLatency.changed());
        QCOMPARE(lowLatency.restore(fd).outcome, Outcome::NothingToRestore);

        termios after{};
        QCOMPARE(tcgetattr(fd, &after), 0);
        QCOMPARE(std::memcmp(&before, &after, sizeof before), 0);
        ::close(fd);
    }

    // The program's port asks on every open and carries on quietly when refused.
    void portOpensAPseudoTerminalAndSaysSo() {
        RQV5_REQUIRE_PTY();
        rqv5::test::PtyPair pty;
        QVERIFY(pty.ok());
        QLoggingCategory::setFilterRules(QStringLiteral("rqv5.link.debug=true"));
        qputenv("RQV5_COM1", QFile::encodeName(pty.slave()));
        QtSerialPort port;
        port.setPortNumber(1);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^COM1 open on ")));
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^COM1: the driver has no low-latency setting "
                                                               "\\(.+\\); carrying on$")));
        port.open();
        QVERIFY(port.isOpen());
        // Still an ordinary port: what the program writes reaches the other end.
        port.write("QZ~RQ-V5\r");
        QByteArray arrived;
        QTRY_VERIFY_WITH_TIMEOUT((arrived += pty.received()).size() >= 9, 5000);
        QCOMPARE(arrived, QByteArray("QZ~RQ-V5\r"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^COM1 closed$")));
        port.close();
        QVERIFY(!port.isOpen());
        qunsetenv("RQV5_COM1");
        QLoggingCategory::setFilterRules(QString());
    }
};

QTEST_GUILESS_MAIN(TestLowLatency)
#include "tst_low_latency.moc"
