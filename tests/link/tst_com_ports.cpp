// COMn to serial device: the RQV5_COM<n> variable, the n-th port of the
// machine's list, and the order of that list.
#include "link/com_ports.h"

#include <QLocale>
#include <QTest>

using namespace rqv5;

namespace {

// Gives each device the description "port " plus its device, so the order test can check that each
// description still travels with its own device after sorting.
QList<ComPort> portsNamed(const QStringList& devices) {
    QList<ComPort> ports;
    for (const QString& device : devices)
        ports.append({device, QStringLiteral("port ") + device});
    return ports;
}

// Keeps only the device paths, in the order given, for comparing a result with an expected list.
QStringList devicesOf(const QList<ComPort>& ports) {
    QStringList devices;
    for (const ComPort& p : ports)
        devices << p.device;
    return devices;
}

} // namespace

class ComPortsTest : public QObject {
    Q_OBJECT

private slots:
    // Unsets every RQV5_COM variable the rows below set, including the stray RQV5_COM1 or
    // RQV5_COM2 that resolve sets on every run, and restores the locale the order test changes, so
    // no row sees what an earlier one left behind.
    void cleanup() {
        for (int n : {1, 2, 3, 5, 17, 18})
            qunsetenv(("RQV5_COM" + QByteArray::number(n)).constData());
        QLocale::setDefault(QLocale::system());
    }

    // Numbers count from 1 into the three-port list that resolve passes. 1 gives /dev/ttyUSB0 and
    // 3 gives /dev/ttyS0, while 0, 4 and 16 fall outside that list and give nothing.
    void resolve_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QByteArray>("variable"); // RQV5_COM<number>, empty: unset
        QTest::addColumn<QString>("device");      // empty: nothing

        QTest::newRow("first") << 1 << QByteArray() << "/dev/ttyUSB0";
        QTest::newRow("last") << 3 << QByteArray() << "/dev/ttyS0";
        QTest::newRow("beyond the list") << 4 << QByteArray() << "";
        QTest::newRow("16, short list") << 16 << QByteArray() << "";
        QTest::newRow("17: none checked") << 17 << QByteArray() << "";
        QTest::newRow("0") << 0 << QByteArray() << "";
        QTest::newRow("variable wins") << 2 << QByteArray("/dev/pts/4") << "/dev/pts/4";
        QTest::newRow("variable beyond the list") << 5 << QByteArray("/dev/pts/7") << "/dev/pts/7";
        // 17 is what the menu gives with no item checked: no port at all.
        QTest::newRow("17: its variable is ignored") << 17 << QByteArray("/dev/pts/7") << "";
        QTest::newRow("18: its variable is ignored") << 18 << QByteArray("/dev/pts/7") << "";
        // A variable that is set but empty is not a null QByteArray, so resolve does put it into
        // the environment, and the third port of the list is still the answer.
        QTest::newRow("empty variable") << 3 << QByteArray("") << "/dev/ttyS0";
    }

    void resolve() {
        QFETCH(int, number);
        QFETCH(QByteArray, variable);
        QFETCH(QString, device);

        const QByteArray name = "RQV5_COM" + QByteArray::number(number);
        // Only a null QByteArray leaves the variable unset; an empty one still goes into the
        // environment.
        if (!variable.isNull())
            qputenv(name.constData(), variable);
        // Another number's variable changes nothing here.
        qputenv(number == 1 ? "RQV5_COM2" : "RQV5_COM1", "/dev/pts/99");

        // The list is passed in, so the result does not depend on the serial ports of the machine
        // running the test.
        const auto com = resolveComPort(number, portsNamed({"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyS0"}));
        // A row with an empty device expects no port at all, not a port with an empty path.
        QCOMPARE(com.has_value(), !device.isEmpty());
        if (com)
            QCOMPARE(com->device, device);
    }

    // Called without a list, so the variable must win over whatever ports this machine has, and
    // the description must name the variable that chose the device.
    void variableWinsOverTheSystemList() {
        qputenv("RQV5_COM3", "/dev/pts/4");
        const auto com = resolveComPort(3);
        QVERIFY(com);
        QCOMPARE(com->device, QStringLiteral("/dev/pts/4"));
        QVERIFY(com->description.contains("RQV5_COM3"));
    }

    // A machine with seventeen serial ports still has no COM17, and neither the
    // system's list nor a variable gives one.
    void nothingBeyondSixteen() {
        // Seventeen devices, /dev/ttyUSB0 to /dev/ttyUSB16. COM16 is the sixteenth, /dev/ttyUSB15,
        // and the seventeenth can never be reached.
        QStringList devices;
        for (int i = 0; i < 17; ++i)
            devices << QStringLiteral("/dev/ttyUSB%1").arg(i);
        const QList<ComPort> ports = portsNamed(devices);
        QCOMPARE(resolveComPort(16, ports)->device, QStringLiteral("/dev/ttyUSB15"));
        QVERIFY(!resolveComPort(17, ports));
        qputenv("RQV5_COM17", "/dev/pts/4");
        QVERIFY(!resolveComPort(17, ports));
        QVERIFY(!resolveComPort(17));
    }

    // The COM menu's tool tip: a built-in port that nothing describes is its
    // device alone, with no dash left hanging after it.
    void toolTip_data() {
        QTest::addColumn<QString>("device"); // empty: no port behind the number
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("tip");

        QTest::newRow("adapter") << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("FTDI FT232R USB UART")
                                 << "/dev/ttyUSB0 — FTDI FT232R USB UART";
        QTest::newRow("set by the variable")
            << QStringLiteral("/dev/pts/4") << QStringLiteral("set by RQV5_COM1")
            << "/dev/pts/4 — set by RQV5_COM1";
        QTest::newRow("without description") << QStringLiteral("/dev/ttyS0") << QString() << "/dev/ttyS0";
        // A description made only of spaces counts as none, so the tip is the device alone.
        QTest::newRow("blank description")
            << QStringLiteral("/dev/ttyS1") << QStringLiteral(" ") << "/dev/ttyS1";
        // A std::nullopt port, which toolTip builds from an empty device, gives this fixed text
        // instead of an empty tip.
        QTest::newRow("no port") << QString() << QString() << "no serial port";
    }

    void toolTip() {
        QFETCH(QString, device);
        QFETCH(QString, description);
        QFETCH(QString, tip);

        const std::optional<ComPort> port =
            device.isEmpty() ? std::nullopt : std::optional<ComPort>(ComPort{device, description});
        QCOMPARE(comPortToolTip(port), tip);
    }

    void order_data() {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QStringList>("ordered");
        QTest::addColumn<QString>("locale");

        // Expected order: the adapters come first, ACM before USB, and then the rest, here
        // rfcomm0, ttyAMA0 and the ttyS ports. Trailing numbers compare as numbers, so ttyUSB2
        // precedes ttyUSB10 and ttyS2 precedes ttyS10.
        const QStringList mixed{"/dev/ttyS10",  "/dev/ttyUSB10", "/dev/ttyS2",   "/dev/ttyACM1",
                                "/dev/ttyUSB2", "/dev/ttyS0",    "/dev/ttyACM0", "/dev/rfcomm0",
                                "/dev/ttyAMA0", "/dev/ttyUSB1"};
        const QStringList ordered{"/dev/ttyACM0",  "/dev/ttyACM1", "/dev/ttyUSB1", "/dev/ttyUSB2",
                                  "/dev/ttyUSB10", "/dev/rfcomm0", "/dev/ttyAMA0", "/dev/ttyS0",
                                  "/dev/ttyS2",    "/dev/ttyS10"};
        // The order must not depend on the user's locale.
        for (const char* locale : {"C", "en_US", "de_DE"})
            QTest::addRow("mixed, %s", locale) << mixed << ordered << locale;
        QTest::newRow("already ordered") << ordered << ordered << "C";
        QTest::newRow("empty") << QStringList() << QStringList() << "C";
        // Sorting as text would put ttyUSB100 before ttyUSB20 and ttyUSB3.
        QTest::newRow("numbers past the ninth")
            << QStringList{"/dev/ttyUSB100", "/dev/ttyUSB20", "/dev/ttyUSB3"}
            << QStringList{"/dev/ttyUSB3", "/dev/ttyUSB20", "/dev/ttyUSB100"} << "C";
    }

    void order() {
        QFETCH(QStringList, devices);
        QFETCH(QStringList, ordered);
        QFETCH(QString, locale);

        // The default locale applies to every QLocale built afterwards; cleanup puts the system
        // locale back.
        QLocale::setDefault(QLocale(locale));
        const QList<ComPort> result = orderComPorts(portsNamed(devices));
        QCOMPARE(devicesOf(result), ordered);
        // Sorting must move each ComPort whole, so every description still matches its device.
        for (const ComPort& p : result)
            QCOMPARE(p.description, QStringLiteral("port ") + p.device);
    }

    // The adapters a radio's cable plugs into: what `update --all` updates and
    // what comes first in COM order.
    void adapterPorts_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("adapter");
        QTest::newRow("USB") << "/dev/ttyUSB0" << true;
        QTest::newRow("ACM") << "/dev/ttyACM12" << true;
        // A bare name without /dev/ still counts as an adapter.
        QTest::newRow("bare name") << "ttyUSB3" << true;
        QTest::newRow("built-in") << "/dev/ttyS0" << false;
        QTest::newRow("ARM UART") << "/dev/ttyAMA0" << false;
        QTest::newRow("Bluetooth") << "/dev/rfcomm0" << false;
        QTest::newRow("pseudo-terminal") << "/dev/pts/4" << false;
        // Only the last path component decides, so a folder named ttyUSB0 does not make
        // /tmp/ttyUSB0/ttyS1 an adapter.
        QTest::newRow("in a folder named like one") << "/tmp/ttyUSB0/ttyS1" << false;
    }

    void adapterPorts() {
        QFETCH(QString, device);
        QFETCH(bool, adapter);
        QCOMPARE(isAdapterPort(device), adapter);
    }
};

QTEST_GUILESS_MAIN(ComPortsTest)
#include "tst_com_ports.moc"
