// A cable is named by the USB socket its adapter is plugged into, as udev
// links it under /dev/serial/by-path, so it keeps its name when the adapter
// comes back as another device.
#include "pty_pair.h"
#include "station/adapters.h"
#include "station/cable_names.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rqv5;

// Data-driven tests: QTest runs each test once per row that its "_data" twin adds, and QFETCH
// reads that row's columns by name.
class AdaptersTest : public QObject {
    Q_OBJECT

private slots:
    void shortNames_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("name");

        // The socket is the chain after "usb-0:", ending before the next ":"; "port0" is left off,
        // so 1.4.2 gives "USB 1.4.2".
        QTest::newRow("hub port") << "pci-0000:00:14.0-usb-0:1.4.2:1.0-port0"
                                  << "USB 1.4.2";
        QTest::newRow("root port") << "pci-0000:00:14.0-usb-0:2:1.0-port0"
                                   << "USB 2";
        QTest::newRow("ACM, no port suffix") << "pci-0000:00:14.0-usb-0:1.3:1.0"
                                             << "USB 1.3";
        // A port other than 0 is kept after a slash, so port1 of socket 1.1 reads "USB 1.1/1".
        QTest::newRow("second port of a dual adapter") << "pci-0000:00:14.0-usb-0:1.1:1.1-port1"
                                                       << "USB 1.1/1";
        QTest::newRow("older usbv2 naming") << "pci-0000:00:1d.0-usbv2-0:1.2:1.0-port0"
                                            << "USB 1.2";
        // A link with no USB socket in it is kept whole as its own name.
        QTest::newRow("no USB in it") << "platform-serial8250-port0"
                                      << "platform-serial8250-port0";
    }

    void shortNames() {
        QFETCH(QString, link);
        QFETCH(QString, name);
        QCOMPARE(socketShortName(link), name);
    }

    // The temporary directory stands in for /dev/serial/by-path: a link in it named like a socket
    // points at the pseudo-terminal.
    void socketOfADevice() {
        rqv5::test::PtyPair pty;
        QVERIFY(pty.ok());
        QTemporaryDir byPath;
        const QString link = QStringLiteral("pci-0000:00:14.0-usb-0:1.4:1.0-port0");
        // If the link cannot be made, the test stops here rather than failing later on the lookup.
        QVERIFY(QFile::link(pty.slave(), byPath.filePath(link)));
        QCOMPARE(socketOf(pty.slave(), byPath.path()), link);
        // A device no link points to has no socket, and gets an empty string.
        QCOMPARE(socketOf(QStringLiteral("/dev/null"), byPath.path()), QString());
        // A pseudo-terminal is no USB adapter.
        QVERIFY(!adapterInfo(pty.slave()));
    }

    // The names a station's cables are shown by, made from all of them
    // together: by-path links are their sockets, by-id links what of them
    // differs from the others (never less than what tells two apart).
    void cableNamesDifferWhereCablesDiffer_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("shortNames");
        // Each row fills %1 with a socket chain or a serial, so the rows differ only where the
        // cables do.
        const QString byPath = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:%1:1.0-port0";
        const QString byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_%1-if00-port0";
        QTest::newRow("by-path links given as ports")
            << QStringList{byPath.arg("1.4.2"), byPath.arg("1.4.3"), byPath.arg("1.4.10"), byPath.arg("2.1")}
            << QStringList{"USB 1.4.2", "USB 1.4.3", "USB 1.4.10", "USB 2.1"};
        // The serials share their start and end, yet each is shown whole; only the maker part
        // common to both is dropped.
        QTest::newRow("two by-id serials differing in their middle")
            << QStringList{byId.arg("A10K3ZQ1"), byId.arg("A10KL8Q1")} << QStringList{"A10K3ZQ1", "A10KL8Q1"};
        QTest::newRow("one by-id cable: its serial") << QStringList{byId.arg("A10K3ZQ1")}
                                                     << QStringList{"A10K3ZQ1"};
        // Here the serial is the shared part, so the makers tell the cables apart and the serial
        // is dropped.
        QTest::newRow("by-id of two makers, one serial")
            << QStringList{"/dev/serial/by-id/usb-FTDI_FT232R_0001-if00-port0",
                           "/dev/serial/by-id/usb-Prolific_PL2303_0001-if00-port0"}
            << QStringList{"FTDI_FT232R", "Prolific_PL2303"};
        // A device given with its socket in brackets is named by that socket; "/dev/pts/4" loses
        // "/dev/", and "COM2" stays as it is.
        QTest::newRow("by-path and by-id together")
            << QStringList{byPath.arg("1.4.2"), byPath.arg("1.4.3"), byId.arg("A10K3ZQ1"), byId.arg("A10KL8Q1"),
                           "/dev/ttyUSB0 (USB 3)", "/dev/pts/4", "COM2"}
            << QStringList{"USB 1.4.2", "USB 1.4.3", "A10K3ZQ1", "A10KL8Q1", "USB 3", "pts/4", "COM2"};
        // With nothing to tell them apart, both keep the whole by-id name between "usb-" and
        // "-if00-port0".
        QTest::newRow("the same by-id name twice") << QStringList{byId.arg("A1"), byId.arg("A1")}
                                                   << QStringList{"FTDI_FT232R_USB_UART_A1", "FTDI_FT232R_USB_UART_A1"};
    }

    void cableNamesDifferWhereCablesDiffer() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, shortNames);
        QCOMPARE(cableShortNames(names), shortNames);
    }
};

QTEST_GUILESS_MAIN(AdaptersTest)
#include "tst_adapters.moc"
