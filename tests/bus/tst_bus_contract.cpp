// What the station's interfaces promise clients, checked without a bus: the
// errors' names on the bus.

#include "bus/bus_names.h"
#include "bus/station_feed.h"

#include <QTest>

using namespace rqv5;

class BusContractTest : public QObject {
    Q_OBJECT

private slots:
    // Each error has its name on the bus and is known again by it; a name
    // of no error of ours (the bus's own) is Other and keeps its name.
    void errorNames_data() {
        QTest::addColumn<bus::BusError>("error");
        QTest::addColumn<QString>("name");
        const auto row = [](const char* tag, bus::BusError error, const char* name) {
            QTest::newRow(tag) << error << QString::fromLatin1(name);
        };
        row("InvalidArgs", bus::BusError::InvalidArgs, "org.freedesktop.DBus.Error.InvalidArgs");
        row("UnknownMethod", bus::BusError::UnknownMethod, "org.freedesktop.DBus.Error.UnknownMethod");
        row("UnknownProperty", bus::BusError::UnknownProperty, "org.freedesktop.DBus.Error.UnknownProperty");
        row("UnknownObject", bus::BusError::UnknownObject, "org.freedesktop.DBus.Error.UnknownObject");
        row("PropertyReadOnly", bus::BusError::PropertyReadOnly,
            "org.freedesktop.DBus.Error.PropertyReadOnly");
        row("AccessDenied", bus::BusError::AccessDenied, "org.freedesktop.DBus.Error.AccessDenied");
        row("NotAFile", bus::BusError::NotAFile, "io.github.rqv5flash.Error.NotAFile");
        row("TooLarge", bus::BusError::TooLarge, "io.github.rqv5flash.Error.TooLarge");
        row("TimedOut", bus::BusError::TimedOut, "io.github.rqv5flash.Error.TimedOut");
        row("NotAnImage", bus::BusError::NotAnImage, "io.github.rqv5flash.Error.NotAnImage");
        row("Busy", bus::BusError::Busy, "io.github.rqv5flash.Error.Busy");
        row("the bus's own", bus::BusError::Other, "org.freedesktop.DBus.Error.NoReply");
        row("a newer station's", bus::BusError::Other, "io.github.rqv5flash.Error.Melted");
        row("ours in another case", bus::BusError::Other, "io.github.rqv5flash.error.busy");
    }

    void errorNames() {
        QFETCH(bus::BusError, error);
        QFETCH(QString, name);
        QCOMPARE(bus::busErrorFromName(name), error);
        const bus::CallError answered(name, QStringLiteral("why"));
        QCOMPARE(answered.error, error);
        QCOMPARE(answered.name, name);
        QCOMPARE(answered.message, QStringLiteral("why"));
        if (error == bus::BusError::Other) {
            QCOMPARE(bus::busErrorName(error), QString());
            return;
        }
        QCOMPARE(bus::busErrorName(error), name);
        QCOMPARE(bus::CallError(error, QStringLiteral("why")).name, name);
    }
};

QTEST_GUILESS_MAIN(BusContractTest)
#include "tst_bus_contract.moc"
