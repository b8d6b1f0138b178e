// Why a port could not be opened: the words for each reason, and the program's
// real port (QSerialPort) telling the reasons apart on real devices - a missing
// device, a pseudo-terminal the user may not open, one another program holds,
// and COM17, which opens nothing whatever RQV5_COM17 says.
#include "link/qt_serial_port.h"
#include "pty_available.h"
#include "pty_pair.h"
#include "unprivileged.h"

#include <QSerialPort>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace rqv5;
using rqv5::test::PtyPair;
using rqv5::test::Unprivileged;
using Reason = PortOpenFailure::Reason;

// Q_DECLARE_METATYPE lets Reason be used as a QTest data column (addColumn<Reason>, QFETCH);
// without it those templates do not compile.
Q_DECLARE_METATYPE(rqv5::PortOpenFailure::Reason)

namespace {

// Each value names one way realPort arranges the device before open; the switch in realPort gives
// each its own preparation.
enum class Setup { Missing, MissingByCom, NotChosen, Denied, Busy, NotATerminal };

} // namespace

Q_DECLARE_METATYPE(Setup)

class PortOpenFailureTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and every data row, so a variable set by one realPort row, or
    // left behind when a QVERIFY returns early, never reaches the next row.
    void cleanup() {
        qunsetenv("RQV5_COM3");
        qunsetenv("RQV5_COM17");
    }

    void words_data() {
        QTest::addColumn<int>("com");
        QTest::addColumn<QString>("device");
        QTest::addColumn<Reason>("reason");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("advice"); // each must be in the advice

        const QString usb = QStringLiteral("/dev/ttyUSB0");
        QTest::newRow("denied, COM and device")
            << 3 << usb << Reason::PermissionDenied << "Permission denied"
            << "COM3 (/dev/ttyUSB0): permission denied"
            << QStringList{"/dev/ttyUSB0", "dialout", "sudo usermod -aG dialout $USER", "log out and in"};
        // With com 0 the summary starts with the bare device path; with com 3 the same device
        // reads "COM3 (/dev/ttyUSB0)".
        QTest::newRow("denied, device path")
            << 0 << usb << Reason::PermissionDenied << ""
            << "/dev/ttyUSB0: permission denied" << QStringList{"sudo usermod -aG dialout $USER"};
        QTest::newRow("busy") << 1 << usb << Reason::Busy << ""
                              << "COM1 (/dev/ttyUSB0): busy"
                              << QStringList{"Another program holds /dev/ttyUSB0", "Close that program"};
        QTest::newRow("no such device behind a COM number")
            << 2 << usb << Reason::NoSuchDevice << ""
            << "COM2 (/dev/ttyUSB0): no such device" << QStringList{"cable", "COM2", "/dev/ttyUSB0"};
        // An empty device drops the parentheses, and the advice names the RQV5_COM5 variable that
        // could give COM5 a device.
        QTest::newRow("COM number with no device")
            << 5 << "" << Reason::NoSuchDevice << ""
            << "COM5: no such device"
            << QStringList{"No serial port of this machine is COM5", "cable", "RQV5_COM5"};
        QTest::newRow("device path missing")
            << 0 << usb << Reason::NoSuchDevice << ""
            << "/dev/ttyUSB0: no such device" << QStringList{"cable", "/dev/ttyUSB0"};
        // NotChosen names no port at all in its summary, even though com is 17.
        QTest::newRow("none chosen") << 17 << "" << Reason::NotChosen << ""
                                     << "no COM port chosen" << QStringList{"COM menu"};
        // Only for Other does the detail reach the summary, in parentheses; the first row's
        // "Permission denied" detail stays out of its summary.
        QTest::newRow("other, with the system's words")
            << 4 << usb << Reason::Other << "Inappropriate ioctl for device"
            << "COM4 (/dev/ttyUSB0): cannot be opened (Inappropriate ioctl for device)"
            << QStringList{"cable", "COM port"};
    }

    void words() {
        QFETCH(int, com);
        QFETCH(QString, device);
        QFETCH(Reason, reason);
        QFETCH(QString, detail);
        QFETCH(QString, summary);
        QFETCH(QStringList, advice);

        const PortOpenFailure failure{com, device, reason, detail};
        QCOMPARE(failure.summary().english(), summary);
        // The summary must stay a single line, whatever the detail holds.
        QVERIFY(!failure.summary().english().contains(QLatin1Char('\n')));
        // Advice is checked by substring, so the words around each listed part may change freely.
        for (const QString& part : advice)
            QVERIFY2(failure.advice().english().contains(part), qPrintable(failure.advice().english()));
    }

    // The program's own port on real devices: each failure is kept with its
    // reason and device, the port stays closed, and the next open that works
    // forgets it.
    void realPort_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<Reason>("reason");
        QTest::addColumn<int>("com");

        QTest::newRow("device path missing") << Setup::Missing << Reason::NoSuchDevice << 0;
        QTest::newRow("RQV5_COM3 names a missing device") << Setup::MissingByCom << Reason::NoSuchDevice << 3;
        QTest::newRow("COM17 opens nothing, even with RQV5_COM17 set")
            << Setup::NotChosen << Reason::NotChosen << 17;
        QTest::newRow("permission denied") << Setup::Denied << Reason::PermissionDenied << 0;
        QTest::newRow("held by another program") << Setup::Busy << Reason::Busy << 0;
        QTest::newRow("not a serial device") << Setup::NotATerminal << Reason::Other << 0;
    }

    void realPort() {
        QFETCH(Setup, setup);
        QFETCH(Reason, reason);
        QFETCH(int, com);
        RQV5_REQUIRE_PTY();

        PtyPair pty;
        QVERIFY(!pty.slave().isEmpty());
        // A path expected not to exist on the machine, giving the NoSuchDevice rows.
        const QString missing = QStringLiteral("/dev/rqv5-no-such-port");
        QString device = pty.slave();
        QtSerialPort port;
        // Stands for the other program in the Busy row; declared outside the switch so it keeps
        // the device open until after port.open.
        QSerialPort holder;
        // Holds the slave's original mode so the Denied and Busy rows can put it back.
        struct stat before {};
        switch (setup) {
        case Setup::Missing:
            device = missing;
            port.setDevice(device);
            break;
        case Setup::MissingByCom:
            device = missing;
            qputenv("RQV5_COM3", device.toLocal8Bit());
            port.setPortNumber(3);
            break;
        case Setup::NotChosen:
            // RQV5_COM17 names a real, openable pseudo-terminal, yet the expected failure is
            // NotChosen, so COM17 must not be resolved through the variable.
            qputenv("RQV5_COM17", device.toLocal8Bit());
            port.setPortNumber(17);
            // The failure is expected to carry an empty device for this row.
            device.clear();
            break;
        case Setup::Denied:
            QCOMPARE(::stat(qPrintable(device), &before), 0);
            // Mode 0 clears every permission bit; the open below runs without privileges, because
            // root would ignore the bits.
            QCOMPARE(::chmod(qPrintable(device), 0), 0);
            port.setDevice(device);
            break;
        case Setup::Busy:
            // Open to everyone, so that only the other program stands in the way.
            QCOMPARE(::stat(qPrintable(device), &before), 0);
            QCOMPARE(::chmod(qPrintable(device), 0666), 0);
            holder.setPortName(device);
            // The holder must own the device before port.open, so that port finds it busy.
            QVERIFY(holder.open(QIODevice::ReadWrite));
            port.setDevice(device);
            break;
        case Setup::NotATerminal:
            // /dev/null exists and opens, but is not a serial device, so the failure falls to
            // Other and must carry the system's words.
            device = QStringLiteral("/dev/null");
            port.setDevice(device);
            break;
        }

        bool raised = false;
        // Kept to check that leaving the Unprivileged scope restores the test's own effective
        // user.
        const uid_t me = ::geteuid();
        {
            Unprivileged user;
            QVERIFY(user.ok());
            try {
                // A failed open throws PortError rather than returning a value; raised records
                // that it did.
                port.open();
            } catch (const PortError&) {
                raised = true;
            }
        }
        QCOMPARE(::geteuid(), me); // the test is itself again
        if (setup == Setup::Denied || setup == Setup::Busy)
            ::chmod(qPrintable(pty.slave()), before.st_mode & 07777);
        holder.close();

        QVERIFY(raised);
        QVERIFY(!port.isOpen());
        const auto failure = port.lastOpenFailure();
        QVERIFY(failure);
        QCOMPARE(failure->reason, reason);
        QCOMPARE(failure->com, com);
        // For NotChosen this is the cleared, empty string; for MissingByCom it is the path taken
        // from RQV5_COM3.
        QCOMPARE(failure->device, device);
        if (reason == Reason::Other)
            QVERIFY(!failure->detail.isEmpty());

        // The same port opens the pseudo-terminal once nothing is in the way,
        // and has forgotten the failure.
        qunsetenv("RQV5_COM17");
        // Both the number and the device are set again, so the COM number from the failed row does
        // not carry over to this open.
        port.setPortNumber(1);
        port.setDevice(pty.slave());
        port.open();
        QVERIFY(port.isOpen());
        QVERIFY(!port.lastOpenFailure());
        port.close();
    }

    // clearOpenFailure drops a stored failure without needing an open that works.
    void clearForgets() {
        QtSerialPort port;
        port.setDevice(QStringLiteral("/dev/rqv5-no-such-port"));
        QVERIFY_THROWS_EXCEPTION(PortError, port.open());
        QVERIFY(port.lastOpenFailure());
        port.clearOpenFailure();
        QVERIFY(!port.lastOpenFailure());
    }
};

QTEST_GUILESS_MAIN(PortOpenFailureTest)
#include "tst_port_open_failure.moc"
