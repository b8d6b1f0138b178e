// A cable is named by the USB socket its adapter is plugged into, as udev
// links it under /dev/serial/by-path, so it keeps its name when the adapter
// comes back as another device.
#include "pty_pair.h"
#include "station/adapters.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rqv5;

class AdaptersTest : public QObject {
    Q_OBJECT

private slots:
    void shortNames_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("name");

        QTest::newRow("hub port") << "pci-0000:00:14.0-usb-0:1.4.2:1.0-port0"
                                  << "USB 1.4.2";
        QTest::newRow("root port") << "pci-0000:00:14.0-usb-0:2:1.0-port0"
                                   << "USB 2";
        QTest::newRow("ACM, no port suffix") << "pci-0000:00:14.0-usb-0:1.3:1.0"
                                             << "USB 1.3";
        QTest::newRow("second port of a dual adapter") << "pci-0000:00:14.0-usb-0:1.1:1.1-port1"
                                                       << "USB 1.1/1";
        QTest::newRow("older usbv2 naming") << "pci-0000:00:1d.0-usbv2-0:1.2:1.0-port0"
                                            << "USB 1.2";
        QTest::newRow("no USB in it") << "platform-serial8250-port0"
                                      << "platform-serial8250-port0";
    }

    void shortNames() {
        QFETCH(QString, link);
        QFETCH(QString, name);
        QCOMPARE(socketShortName(link), name);
    }

    void socketOfADevice() {
        rqv5::test::PtyPair pty;
        QVERIFY(pty.ok());
        QTemporaryDir byPath;
        const QString link = QStringLiteral("pci-0000:00:14.0-usb-0:1.4:1.0-port0");
        QVERIFY(QFile::link(pty.slave(), byPath.filePath(link)));
        QCOMPARE(socketOf(pty.slave(), byPath.path()), link);
        QCOMPARE(socketOf(QStringLiteral("/dev/null"), byPath.path()), QString());
        // A pseudo-terminal is no USB adapter.
        QVERIFY(!adapterInfo(pty.slave()));
    }
};

QTEST_GUILESS_MAIN(AdaptersTest)
#include "tst_adapters.moc"
