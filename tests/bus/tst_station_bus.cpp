// The station's interface on the bus, against a station over simulated cables
// on virtual clocks in this process and a bus of the test's own: what a client
// reads and is told, what it may call, what a bad call gets, and who may call
// at all under a test policy and under the packaged one.

#include "bus/bus_names.h"
#include "bus/remote_station.h"
#include "bus/remote_view.h"
#include "bus/station_bus.h"
#include "private_bus.h"
#include "pty_pair.h"
#include "published_station.h"
#include "skip_outside_ci.h"
#include "srecord_writer.h"
#include "unprivileged.h"
#include "virtual_station.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamReader>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace rqv5;
using namespace rqv5::test;

namespace {

// The names and D-Bus types of an interface's properties in introspection XML.
QMap<QString, QString> introspectedProperties(const QString& xml, const QString& interface) {
    QMap<QString, QString> found;
    QXmlStreamReader reader(xml);
    // `current` is the name of the last <interface> element opened and is never cleared at an end
    // tag, so a <property> is counted under the interface that precedes it in the document, which
    // in introspection XML is its parent.
    QString current;
    while (!reader.atEnd()) {
        // Only start elements matter; end tags, text and the document markers are skipped, so the
        // loop ends only at the end of the XML.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Keys are property names and values their D-Bus signatures, such as "Passed" mapped to
        // "i"; a name given twice keeps the last type read.
        if (reader.name() == QLatin1String("interface"))
            current = reader.attributes().value(QLatin1String("name")).toString();
        else if (reader.name() == QLatin1String("property") && current == interface)
            found.insert(reader.attributes().value(QLatin1String("name")).toString(),
                         reader.attributes().value(QLatin1String("type")).toString());
    }
    return found;
}

// Maps a property value to the one-letter D-Bus signature it travels with: a QString gives "s", an
// int "i", a bool "b" and a qint64 "x". Any other type gives "?", which no introspected type
// equals, so a property of a fourth kind makes the contract comparison fail instead of passing
// unnoticed.
QString signatureOf(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return QStringLiteral("s");
    case QMetaType::Int:
        return QStringLiteral("i");
    case QMetaType::Bool:
        return QStringLiteral("b");
    case QMetaType::LongLong:
        return QStringLiteral("x");
    }
    return QStringLiteral("?");
}

// Each line gets "\r\n" appended, so {"S9030000FC"} becomes the bytes "S9030000FC\r\n". If the
// file cannot be opened the path is still returned, and the caller's later open of it is what
// fails.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QList<QByteArray>& lines) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        for (const QByteArray& line : lines)
            file.write(line + "\r\n");
    return path;
}

// The program's terminal view attached to a station on `bus`, a process of
// its own speaking `language`, its standard output a pipe or a terminal
// `columns` wide, "p" lines sent to its standard input.
class AttachedTerminal {
public:
    // Sets up the child's environment, then starts it. For a terminal run it also opens a
    // pseudo-terminal and routes the child's standard output to it before starting.
    AttachedTerminal(const PrivateBus& bus, const QString& language, bool onTerminal, int columns = 100) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LANGUAGE, LC_ALL and LC_MESSAGES take precedence over LANG, so they are removed to leave
        // `language` alone deciding the view's wording; DISPLAY and NO_COLOR are removed so that
        // neither the test's display nor its colour setting reaches the child.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "DISPLAY", "NO_COLOR"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("LANG"), language);
        // The view finds the station on the test's private bus rather than on any session bus of
        // the machine.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        view_.setProcessEnvironment(env);
        if (onTerminal) {
            pty_.emplace();
            // The window is 24 rows by `columns`. If the pair fails, the constructor returns
            // before starting the process, so started() reports false and the test fails there.
            if (!pty_->ok() || !pty_->setWindowSize(24, columns))
                return;
            const QByteArray terminal = QFile::encodeName(pty_->slave());
            // This runs in the child between fork and exec. Only standard output is moved onto the
            // terminal, so standard error stays a pipe that err() reads. O_NOCTTY keeps the
            // terminal from becoming the child's controlling terminal. If the open fails, output
            // stays on the pipe.
            view_.setChildProcessModifier([terminal] {
                const int fd = ::open(terminal.constData(), O_RDWR | O_NOCTTY);
                if (fd >= 0)
                    ::dup2(fd, STDOUT_FILENO);
            });
        }
        // The view is the program run with the single argument "station".
        view_.start(QStringLiteral(RQV5_PROGRAM), {QStringLiteral("station")});
    }
    // Killing and then waiting means the child never outlives the test or the private bus it is
    // attached to.
    ~AttachedTerminal() {
        view_.kill();
        view_.waitForFinished();
    }

    bool started() { return view_.waitForStarted(); }
    // What it printed so far on its standard output (its terminal) and error.
    QByteArray out() {
        // Reading drains the pty or pipe, so each read is appended to what came before. A pattern
        // looked for over many polls is then matched against everything printed since the start.
        out_ += pty_ ? pty_->received() : view_.readAllStandardOutput();
        return out_;
    }
    // Standard error accumulates the same way, whether or not standard output is a terminal.
    QByteArray err() { return err_ += view_.readAllStandardError(); }
    // Standard input is always the process's pipe, even when its output goes to a terminal, so
    // typed lines arrive this way.
    void type(const QByteArray& line) { view_.write(line + '\n'); }
    QProcess& process() { return view_; }

private:
    QProcess view_;
    // Engaged only for terminal runs; out() reads from it instead of from the process's standard
    // output.
    std::optional<PtyPair> pty_;
    QByteArray out_;
    QByteArray err_;
};

} // namespace

class StationBusTest : public QObject {
    Q_OBJECT

private slots:
    // With no dbus-daemon installed the whole test case goes to RQV5_SKIP_OUTSIDE_CI. A daemon
    // that is installed but fails to start fails here, and its errors are shown.
    void initTestCase() {
        PrivateBus probe;
        if (!probe.installed())
            RQV5_SKIP_OUTSIDE_CI("dbus-daemon is not installed");
        QVERIFY2(probe.ok(), qPrintable(probe.errors()));
    }

    // A client attached reads what the station shows, and the introspection
    // names every property with the type it is sent with.
    void contract() {
        PrivateBus privateBus;
        PublishedStation s(privateBus.connect());
        QVERIFY(s.published);
        bus::RemoteStation remote(privateBus.connect());
        QTRY_VERIFY(remote.isAttached());
        // The snapshot built locally from the same station and log path must equal, field for
        // field, what the client assembled from the bus.
        QCOMPARE(remote.station(),
                 bus::stationSnapshot(s.station(), s.v.dir.filePath(QStringLiteral("updates.jsonl"))));
        QCOMPARE(remote.station().hold, StationHold::None);
        QCOMPARE(remote.station().imageCrc32, crc32Text(s.station().config().image.crc32));
        // A PublishedStation built with no count has two cables here, the second on /dev/ttyUSB1
        // with index 1.
        QCOMPARE(remote.cables().size(), 2);
        QCOMPARE(remote.cables().at(1).device, QStringLiteral("/dev/ttyUSB1"));
        QCOMPARE(remote.cables().at(1).index, 1);

        // A raw connection bypasses RemoteStation, so the test reads the XML exactly as any client
        // would receive it.
        QDBusConnection client = privateBus.connect();
        const QDBusMessage introspected =
            answered(client, stationCall(QStringLiteral("Introspect"), {},
                                         QStringLiteral("org.freedesktop.DBus.Introspectable")));
        const QString xml = introspected.arguments().value(0).toString();
        QVERIFY(xml.contains(QLatin1String("<node name=\"cable1\"/>")));
        QVERIFY(xml.contains(bus::ObjectManagerInterface));
        const QVariantMap stationProperties = bus::toProperties(remote.station());
        QMap<QString, QString> expected;
        // Expected types come from the values the client actually received. Comparing whole maps
        // means a property missing from either side fails, not just a wrong type.
        for (auto it = stationProperties.cbegin(); it != stationProperties.cend(); ++it)
            expected.insert(it.key(), signatureOf(it.value()));
        QCOMPARE(introspectedProperties(xml, bus::StationInterface), expected);
        // The same check is made on cable 0's own object path against the cable interface.
        const QDBusMessage cableXml = answered(
            client, stationCall(QStringLiteral("Introspect"), {},
                                QStringLiteral("org.freedesktop.DBus.Introspectable"), bus::cablePath(0)));
        const QVariantMap cableProperties = bus::toProperties(remote.cables().at(0));
        expected.clear();
        for (auto it = cableProperties.cbegin(); it != cableProperties.cend(); ++it)
            expected.insert(it.key(), signatureOf(it.value()));
        QCOMPARE(introspectedProperties(cableXml.arguments().value(0).toString(), bus::CableInterface),
                 expected);
    }

    // An update seen from afar: its progress gathered into few signals, its
    // end in the cable's outcome and the station's totals.
    void changes() {
        PrivateBus privateBus;
        PublishedStation s(privateBus.connect());
        QVERIFY(s.published);
        bus::RemoteStation remote(privateBus.connect());
        QTRY_VERIFY(remote.isAttached());
        // `told` counts what a client hears on the bus; `changed` counts every slot change inside
        // the station. The first argument of each signal is the cable's index.
        QSignalSpy told(&remote, &bus::RemoteStation::cableChanged);
        QSignalSpy changed(&s.station(), &Station::slotChanged);
        s.v.cables[0]->putOnAt(1000);
        QVERIFY(s.v.runUntil(UpdateSpanMs));
        QCOMPARE(s.v.slot(0).state, SlotState::Completed);
        // The remote copy follows through bus signals after runUntil returns, so it is waited for
        // rather than read at once.
        QTRY_COMPARE(remote.cables().at(0).state, std::optional(SlotState::Completed));
        QCOMPARE(remote.cables().at(0).outcome, QStringLiteral("completed"));
        QCOMPARE(remote.cables().at(0).look, CableLook::Completed);
        QCOMPARE(remote.cables().at(0).passed, 1);
        QTRY_COMPARE(remote.station().passed, 1);
        // The view read back is the station's own, code for code.
        const CableView here = s.station().view(0);
        // The view is rebuilt from the remote cable and station alone, then compared field by
        // field with the station's own view of cable 0.
        const CableView there = bus::remoteCableView(remote.cables().at(0), remote.station());
        QCOMPARE(there.look, here.look);
        QCOMPARE(there.state, here.state);
        QCOMPARE(there.step, here.step);
        QCOMPARE(there.outcome, here.outcome);
        QCOMPARE(there.todo, here.todo);
        QCOMPARE(there.lastRadio, here.lastRadio);
        QCOMPARE(there.passed, here.passed);
        const int toCable0 = int(std::count_if(
            told.cbegin(), told.cend(), [](const QList<QVariant>& a) { return a.at(0).toInt() == 0; }));
        const int ofCable0 = int(std::count_if(
            changed.cbegin(), changed.cend(), [](const QList<QVariant>& a) { return a.at(0).toInt() == 0; }));
        // Gathering must cut signals to under a quarter of the changes. With 100 slot changes, at
        // most 24 cableChanged signals pass, since 25 * 4 is not below 100.
        QVERIFY2(toCable0 * 4 < ofCable0,
                 qPrintable(QStringLiteral("%1 signals for %2 changes").arg(toCable0).arg(ofCable0)));
    }

    // A cable found after the client attached appears through the ObjectManager.
    void cableAppears() {
        PrivateBus privateBus;
        VirtualStation v;
        // The cable is added to the simulation, but no adapter is presented for it yet, so the
        // station starts with no cables.
        v.addCable(QStringLiteral("pci-0000:00:14.0-usb-0:1:1.0-port0"));
        StationConfig config;
        config.timing = virtualTiming();
        // With an hour between scans, only the explicit scanAdapters() call below can find the
        // cable.
        config.adapterScanMs = 3600000;
        QVERIFY(v.start(config));
        bus::StationBus published(*v.station, QStringLiteral("/tmp/updates.jsonl"));
        QVERIFY(published.publish(privateBus.connect()));
        bus::RemoteStation remote(privateBus.connect());
        QTRY_VERIFY(remote.isAttached());
        QCOMPARE(remote.cables().size(), 0);
        QSignalSpy added(&remote, &bus::RemoteStation::cableAdded);
        // Presenting an adapter on the cable's socket is what lets the next scan find it.
        v.adapters << PresentAdapter{
            v.cables[0]->socket, QStringLiteral("USB 1"), v.cables[0]->socket, {}, {}};
        v.station->scanAdapters();
        QTRY_COMPARE(added.size(), 1);
        QCOMPARE(remote.cables().at(0).socket, v.cables[0]->socket);
    }

    void pauseAndResume() {
        PrivateBus privateBus;
        PublishedStation s(privateBus.connect());
        bus::RemoteStation remote(privateBus.connect());
        QTRY_VERIFY(remote.isAttached());
        // The outer optional stays empty until the reply callback runs; an empty inner optional
        // means the call succeeded.
        std::optional<std::optional<bus::RemoteStation::CallError>> answer;
        remote.setPaused(true, [&](const auto& error) { answer = error; });
        QTRY_VERIFY(answer);
        QVERIFY(!*answer);
        // By the time the reply arrives, the station is already paused. The Hold property reaches
        // the client later, by signal, hence the QTRY on the next line.
        QVERIFY(s.station().paused());
        QTRY_COMPARE(remote.station().hold, StationHold::Paused);
        answer.reset();
        remote.setPaused(false, [&](const auto& error) { answer = error; });
        QTRY_VERIFY(answer);
        QVERIFY(!s.station().paused());
        QTRY_COMPARE(remote.station().hold, StationHold::None);
    }

    // A caller that reads the hold once its call is answered reads what it
    // asked for, however soon after the last change it asked.
    void holdReadAfterTheReply() {
        PrivateBus privateBus;
        PublishedStation s(privateBus.connect());
        QVERIFY(s.published);
        const QDBusConnection client = privateBus.connect();
        const auto hold = [&] {
            // Each Get goes out on the same connection right after the previous reply, with no
            // event loop turn between them, so a Hold still showing the old value would fail the
            // round.
            const QDBusMessage got = answered(
                client, stationCall(QStringLiteral("Get"), {bus::StationInterface, QStringLiteral("Hold")},
                                    bus::PropertiesInterface));
            // Properties.Get answers with a variant, which is unwrapped from its QDBusVariant to
            // the hold's text, "paused" or "none".
            return got.arguments().value(0).value<QDBusVariant>().variant().toString();
        };
        // Three rounds make sure the value read follows each change, not just the first one.
        for (int round = 0; round < 3; ++round) {
            QCOMPARE(answered(client, stationCall(QStringLiteral("Pause"))).type(),
                     QDBusMessage::ReplyMessage);
            QCOMPARE(hold(), QStringLiteral("paused"));
            QCOMPARE(answered(client, stationCall(QStringLiteral("Resume"))).type(),
                     QDBusMessage::ReplyMessage);
            QCOMPARE(hold(), QStringLiteral("none"));
        }
    }

    // Every bad call gets its named error, in the words it has always had,
    // and changes nothing: one the introspection of the object it is sent to
    // does not allow, or one whose file or name the station refuses.
    void badCall_data() {
        QTest::addColumn<int>("cable"); // -1: the station object
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariantList>("arguments"); // "$fd": the file's descriptor, "$path": its path
        QTest::addColumn<QString>("file");           // what the file handed over is
        QTest::addColumn<bus::BusError>("error");
        QTest::addColumn<QString>("says"); // the message; one ending in "..." its beginning

        const QString station = bus::StationInterface;
        const QString cable = bus::CableInterface;
        const QString properties = bus::PropertiesInterface;
        const QString objects = bus::ObjectManagerInterface;
        const QString fd = QStringLiteral("$fd");
        const QString swapTakes = QStringLiteral("SwapImage takes a file descriptor and its name (hs)");
        const QString getTakes = QStringLiteral("Get(ss) or GetAll(s)");
        const QString readOnly = QStringLiteral("every property of the station is read-only");
        // Properties.Set takes its value as a variant, so the value is wrapped in QDBusVariant to
        // give the call its right shape.
        const auto value = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
        const auto row = [](const char* tag, int onCable, const QString& interface, const char* member,
                            const QVariantList& arguments, const char* file, bus::BusError error,
                            const QString& says) {
            QTest::newRow(tag) << onCable << interface << QString::fromLatin1(member) << arguments
                               << QString::fromLatin1(file) << error << says;
        };
        // For example, noMethod(cable, "Pause", -1) gives "no method <the cable interface>.Pause
        // on <the station path>". An empty interface leaves ".Pause" in the text.
        const auto noMethod = [](const QString& interface, const char* member, int onCable) {
            return QStringLiteral("no method %1.%2 on %3")
                .arg(interface, QLatin1String(member),
                     onCable < 0 ? bus::StationPath : bus::cablePath(onCable));
        };

        // Station1's methods
        row("pause with an argument", -1, station, "Pause", {1}, "", bus::BusError::InvalidArgs,
            "Pause takes no argument");
        row("resume with an argument", -1, station, "Resume", {"now"}, "", bus::BusError::InvalidArgs,
            "Resume takes no argument");
        row("swap without its descriptor", -1, station, "SwapImage", {"x.s19"}, "",
            bus::BusError::InvalidArgs, swapTakes);
        // These rows need a real descriptor for "$fd", so they hand over a directory. The argument
        // shape is refused before the file is looked at.
        row("swap with its arguments the wrong way round", -1, station, "SwapImage", {"x.s19", fd},
            "directory", bus::BusError::InvalidArgs, swapTakes);
        row("swap with an argument too many", -1, station, "SwapImage", {fd, "x.s19", "x.s19"}, "directory",
            bus::BusError::InvalidArgs, swapTakes);
        // An empty name is refused as a bad argument even though the descriptor given would itself
        // be refused as no file.
        row("swap with no name", -1, station, "SwapImage", {fd, ""}, "directory", bus::BusError::InvalidArgs,
            "the file's name is empty or holds control characters");
        row("swap of a directory", -1, station, "SwapImage", {fd, "x.s19"}, "directory",
            bus::BusError::NotAFile, "x.s19 was refused: ...");
        // The pipe's write end stays open until the reply, so the station waits on a read that
        // never gets data.
        row("swap of a pipe nobody writes to", -1, station, "SwapImage", {fd, "x.s19"}, "silent pipe",
            bus::BusError::TimedOut, "x.s19 was refused: ...");
        row("swap of a file that never ends", -1, station, "SwapImage", {fd, "zero.s19"}, "/dev/zero",
            bus::BusError::TooLarge, "zero.s19 was refused: ...");
        // "$path" becomes the file's full path, yet the message starts with the bare "notes.s19":
        // the station names the file by its last component.
        row("swap of a file that is no image", -1, station, "SwapImage", {fd, "$path"}, "text",
            bus::BusError::NotAnImage, "notes.s19 was refused: ...");
        row("swap of a file with a bad line", -1, station, "SwapImage", {fd, "$path"}, "bad line",
            bus::BusError::NotAnImage, "bad.s19 was refused: ...");
        // An unknown method of the station's own interface is answered with just its name, unlike
        // the "no method interface.member on path" wording used for other interfaces.
        row("a method it has not", -1, station, "Explode", {}, "", bus::BusError::UnknownMethod,
            "no method Explode");
        // A call that names no interface is the station's own.
        row("a method it has not, naming no interface", -1, "", "Explode", {}, "",
            bus::BusError::UnknownMethod, "no method Explode");
        // Get is a Properties method, so with no interface named it is looked for among the
        // station's own methods and is not found.
        row("a property read naming no interface", -1, "", "Get", {station, "Paused"}, "",
            bus::BusError::UnknownMethod, "no method Get");
        row("a cable's method of the station", -1, cable, "Pause", {}, "", bus::BusError::UnknownMethod,
            noMethod(cable, "Pause", -1));
        row("an interface it has not", -1, "org.example.Nothing", "Pause", {}, "",
            bus::BusError::UnknownMethod, noMethod("org.example.Nothing", "Pause", -1));

        // The ObjectManager
        row("the cables listed with an argument", -1, objects, "GetManagedObjects", {1}, "",
            bus::BusError::InvalidArgs, "GetManagedObjects takes no argument");
        row("a method the ObjectManager has not", -1, objects, "GetManagedThings", {}, "",
            bus::BusError::UnknownMethod, noMethod(objects, "GetManagedThings", -1));

        // Properties
        row("a property it has not", -1, properties, "Get", {station, "Colour"}, "",
            bus::BusError::UnknownProperty, "no property Colour");
        row("a cable's property read of the station", -1, properties, "Get", {station, "Percent"}, "",
            bus::BusError::UnknownProperty, "no property Percent");
        row("a property read with one argument", -1, properties, "Get", {station}, "",
            bus::BusError::InvalidArgs, getTakes);
        row("a property read by a number", -1, properties, "Get", {station, 5}, "",
            bus::BusError::InvalidArgs, getTakes);
        row("all properties read with two arguments", -1, properties, "GetAll", {station, "Paused"}, "",
            bus::BusError::InvalidArgs, getTakes);
        // On the Properties interface an unknown member gets the argument error with the
        // Get/GetAll usage, not UnknownMethod.
        row("a method Properties has not", -1, properties, "Frobnicate", {station}, "",
            bus::BusError::InvalidArgs, getTakes);
        row("the properties of a cable's interface", -1, properties, "GetAll", {cable}, "",
            bus::BusError::InvalidArgs, "no interface io.github.rqv5flash.Cable1 here");
        row("a property of the ObjectManager", -1, properties, "Get", {objects, "Paused"}, "",
            bus::BusError::InvalidArgs, "no interface org.freedesktop.DBus.ObjectManager here");
        // Set is refused as read-only whatever property is named and whether or not a value is
        // given, as the next two rows show too.
        row("a property set", -1, properties, "Set", {station, "Paused", value(true)}, "",
            bus::BusError::PropertyReadOnly, readOnly);
        row("a property it has not set", -1, properties, "Set", {station, "Colour", value("red")}, "",
            bus::BusError::PropertyReadOnly, readOnly);
        row("a property set without its value", -1, properties, "Set", {station, "Paused"}, "",
            bus::BusError::PropertyReadOnly, readOnly);

        // A cable
        row("the station's method on a cable", 1, station, "Pause", {}, "", bus::BusError::UnknownMethod,
            noMethod(station, "Pause", 1));
        row("a method a cable has not", 1, cable, "Reset", {}, "", bus::BusError::UnknownMethod,
            noMethod(cable, "Reset", 1));
        // With no interface named, a cable reports an empty interface before ".Pause".
        row("a method on a cable naming no interface", 1, "", "Pause", {}, "", bus::BusError::UnknownMethod,
            noMethod("", "Pause", 1));
        row("the cables listed by a cable", 1, objects, "GetManagedObjects", {}, "",
            bus::BusError::UnknownMethod, noMethod(objects, "GetManagedObjects", 1));
        // A station property read on a cable is an unknown property, while reading all of the
        // station interface there names a missing interface.
        row("the station's property read of a cable", 1, properties, "Get", {cable, "Paused"}, "",
            bus::BusError::UnknownProperty, "no property Paused");
        row("the station's properties read of a cable", 1, properties, "GetAll", {station}, "",
            bus::BusError::InvalidArgs, "no interface io.github.rqv5flash.Station1 here");
        row("a cable's property read with one argument", 1, properties, "Get", {cable}, "",
            bus::BusError::InvalidArgs, getTakes);
        row("a cable's property set", 1, properties, "Set", {cable, "Percent", value(50)}, "",
            bus::BusError::PropertyReadOnly, readOnly);
    }

    void badCall() {
        QFETCH(int, cable);
        QFETCH(QString, interface);
        QFETCH(QString, member);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, file);
        QFETCH(bus::BusError, error);
        QFETCH(QString, says);
        PrivateBus privateBus;
        PublishedStation s(privateBus.connect());
        QVERIFY(s.published);
        // The image identity before the call is kept so the end of the test can check that the
        // refusal changed nothing.
        const ImageIdentity before = s.station().config().image;
        QTemporaryDir dir;
        int fd = -1;
        QString path;
        int pipeEnds[2] = {-1, -1};
        if (file == QLatin1String("directory")) {
            fd = ::open(qPrintable(dir.path()), O_RDONLY | O_DIRECTORY);
        } else if (file == QLatin1String("silent pipe")) {
            QVERIFY(::pipe(pipeEnds) == 0);
            // The descriptor sent is a duplicate of the read end. Closing it below leaves both
            // original ends open for the whole call, so the pipe neither ends nor gets data.
            fd = ::dup(pipeEnds[0]);
        } else if (file == QLatin1String("/dev/zero")) {
            fd = ::open("/dev/zero", O_RDONLY);
        } else if (file == QLatin1String("text") || file == QLatin1String("bad line")) {
            QByteArray data(16, '\x11');
            QByteArray badSum = s2Record(0xC0010, data);
            // The record's last character, the low digit of its checksum, is flipped between '0'
            // and '1', so a record ending "3A" becomes "30" and one ending "30" becomes "31".
            // Either way the sum no longer matches.
            badSum[badSum.size() - 1] = badSum.endsWith('0') ? '1' : '0';
            path = file == QLatin1String("text")
                       ? writeFile(dir, QStringLiteral("notes.s19"), {"dear technician,", "no firmware here"})
                       : writeFile(dir, QStringLiteral("bad.s19"),
                                   {s2Record(0xC0000, data), badSum, "S9030000FC"});
            fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        }
        // A row that names a file must have opened one; rows without a file send no descriptor at
        // all.
        QVERIFY(file.isEmpty() || fd >= 0);
        // Placeholders are replaced in place: "$fd" by the descriptor wrapped for D-Bus, "$path"
        // by the written file's path. Other arguments, numbers included, stay as they are.
        for (QVariant& argument : arguments) {
            if (argument == QStringLiteral("$fd"))
                argument = QVariant::fromValue(QDBusUnixFileDescriptor(fd));
            else if (argument == QStringLiteral("$path"))
                argument = path;
        }
        if (fd >= 0)
            ::close(fd); // the message holds its own copy
        // Each call goes over a fresh connection, to the station's path or to the path of the
        // cable the row names.
        const QDBusMessage reply =
            answered(privateBus.connect(), stationCall(member, arguments, interface,
                                                       cable < 0 ? bus::StationPath : bus::cablePath(cable)));
        // The pipe is closed only after the reply, so the write end stays open until the station
        // has given up.
        if (pipeEnds[1] >= 0) {
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
        }
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), bus::busErrorName(error));
        // A message ending in "..." is matched by its beginning only, with the three dots removed
        // first.
        if (says.endsWith(QLatin1String("...")))
            QVERIFY2(reply.errorMessage().startsWith(says.chopped(3)), qPrintable(reply.errorMessage()));
        else
            QCOMPARE(reply.errorMessage(), says);
        // A refused call must leave the image as it was and the station not paused.
        QCOMPARE(s.station().config().image, before);
        QVERIFY(!s.station().paused());
    }

    // A good file handed over becomes the station's image.
    void swap() {
        PrivateBus privateBus;
        PublishedStation s(privateBus.connect());
        bus::RemoteStation remote(privateBus.connect());
        QTRY_VERIFY(remote.isAttached());
        QTemporaryDir dir;
        const QByteArray data(16, '\x11');
        const QString path = writeFile(dir, QStringLiteral("other.s19"),
                                       {s2Record(0xC0000, data), s2Record(0xE0400, data), "S9030000FC"});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        std::optional<std::optional<bus::RemoteStation::CallError>> answer;
        // file.handle() is the QFile's own descriptor. It stays open until the test ends, so it is
        // valid while the call is sent.
        remote.swapImage(file.handle(), path, [&](const auto& error) { answer = error; });
        QTRY_VERIFY(answer);
        QVERIFY2(!*answer, qPrintable((*answer)->message));
        // The source recorded is the name passed with the descriptor, here the full path.
        QCOMPARE(s.station().config().image.source, path);
        QTRY_COMPARE(remote.station().imageSource, path);
        QCOMPARE(remote.station().imageCrc32, crc32Text(s.station().config().image.crc32));
    }

    // The station goes and comes back: the view is told both.
    void reattach() {
        PrivateBus privateBus;
        // Holding the station in a unique_ptr lets it be destroyed and replaced on the same bus
        // while the client lives.
        auto s = std::make_unique<PublishedStation>(privateBus.connect());
        bus::RemoteStation remote(privateBus.connect());
        QTRY_VERIFY(remote.isAttached());
        QSignalSpy detached(&remote, &bus::RemoteStation::detached);
        QSignalSpy attached(&remote, &bus::RemoteStation::attached);
        s.reset();
        QTRY_COMPARE(detached.size(), 1);
        QVERIFY(!remote.isAttached());
        // The new station has three cables, not two, so three listed cables show the client
        // rebuilt its view from the new station rather than keeping the old one.
        s = std::make_unique<PublishedStation>(privateBus.connect(), 3);
        QTRY_COMPARE(attached.size(), 1);
        QCOMPARE(remote.cables().size(), 3);
    }

    // The program's terminal attached to a station running elsewhere shows it
    // as the station's own terminal does, in the viewer's language whatever
    // the station's: its header, each cable's lines as it changes (a live
    // block on a terminal), "p" pausing and resuming it, the totals when the
    // station stops, and everything anew when it comes back.
    void attachedTerminal_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("onTerminal");
        QTest::addColumn<QString>("header");    // a pattern
        QTest::addColumn<QString>("waiting");   // a pattern
        QTest::addColumn<QString>("completed"); // a pattern
        QTest::addColumn<QString>("totals");
        QTest::addColumn<QString>("gone");
        // The header names the program, a version-like word, the image's eight hex digits of
        // CRC-32 and the log path ending in updates.jsonl.
        const QString header =
            QStringLiteral("rqv5flash \\S+ station, image CRC-32 [0-9a-f]{8}, log \\S+updates.jsonl");
        const QString gone = QStringLiteral("the station has stopped; waiting for it to start again");
        QTest::newRow("piped: plain lines")
            << "C.UTF-8" << false << header << "\nttyUSB0: waiting for a radio\\s"
            << "\nttyUSB0: completed \\("
            << "passed 1  failed 0" << gone;
        // On a terminal each cable line starts with the ESC [2K erase-line sequence, because the
        // live block rewrites its lines in place.
        QTest::newRow("terminal: the live block")
            << "C.UTF-8" << true << header << "\x1b\\[2KttyUSB0 +waiting for a radio"
            << "\x1b\\[2KttyUSB0 +\\S*completed"
            << "passed 1  failed 0" << gone;
        // The station runs in the test's own locale, while the view is started under ja_JP, so the
        // Japanese text can only come from the view itself.
        QTest::newRow("piped, Japanese over a station in C")
            << "ja_JP.UTF-8" << false << QString::fromUtf8("rqv5flash \\S+ ステーション、イメージ CRC-32")
            << QString::fromUtf8("\nttyUSB0: 待機中") << QString::fromUtf8("\nttyUSB0: 完了 \\(")
            << QString::fromUtf8("合格 1") << QString::fromUtf8("ステーションが止まりました");
    }

    void attachedTerminal() {
        QFETCH(QString, language);
        QFETCH(bool, onTerminal);
        QFETCH(QString, header);
        QFETCH(QString, waiting);
        QFETCH(QString, completed);
        QFETCH(QString, totals);
        QFETCH(QString, gone);
        PrivateBus privateBus;
        auto s = std::make_unique<PublishedStation>(privateBus.connect(), 1);
        QVERIFY(s->published);
        AttachedTerminal view(privateBus, language, onTerminal);
        QVERIFY(view.started());
        // Patterns are matched against everything printed so far, never just the latest read.
        const auto shows = [&view](const QString& pattern) {
            return QString::fromUtf8(view.out()).contains(QRegularExpression(pattern));
        };
        // On a timeout, the failure shows both standard output and standard error.
        QTRY_VERIFY2_WITH_TIMEOUT(shows(header) && shows(waiting), (view.out() + view.err()).constData(),
                                  30000);

        // Each "p" toggles the pause: the first press pauses the station, the second resumes it.
        view.type("p");
        QTRY_VERIFY2_WITH_TIMEOUT(s->station().paused(), view.err().constData(), 30000);
        view.type("p");
        QTRY_VERIFY2_WITH_TIMEOUT(!s->station().paused(), view.err().constData(), 30000);

        VirtualCable& cable = *s->v.cables[0];
        cable.putOnAt(1000);
        QVERIFY(s->v.runUntil(2 * UpdateSpanMs));
        QCOMPARE(s->v.slot(0).state, SlotState::Completed);
        QTRY_VERIFY2_WITH_TIMEOUT(shows(completed), view.out().constData(), 30000);

        // The station goes: its totals stay, the view waits; it comes back
        // with two cables, shown from their start.
        const qsizetype headers = QString::fromUtf8(view.out()).count(QRegularExpression(header));
        s.reset();
        // The stopped notice goes to standard error, while the last totals stay on standard
        // output.
        QTRY_VERIFY2_WITH_TIMEOUT(view.err().contains(gone.toUtf8()), view.err().constData(), 30000);
        QVERIFY2(view.out().contains(totals.toUtf8()), view.out().constData());
        s = std::make_unique<PublishedStation>(privateBus.connect(), 2);
        QVERIFY(s->published);
        // A further header and a line for ttyUSB1, the second cable of the new station, show the
        // view started over.
        QTRY_VERIFY2_WITH_TIMEOUT(QString::fromUtf8(view.out()).count(QRegularExpression(header)) > headers &&
                                      view.out().contains("ttyUSB1"),
                                  view.out().constData(), 30000);
        // The view stays running through the station's absence; it does not exit when the station
        // stops.
        QCOMPARE(view.process().state(), QProcess::Running);
    }

    // A pause the bus's policy refuses is worded in the terminal: who may
    // pause the station, and how to be let in.
    void attachedPauseRefused() {
        // Everything is allowed except sending Pause on the station interface.
        PrivateBus privateBus(PrivateBus::openPolicy() +
                              QStringLiteral("<policy context=\"default\"><deny send_interface=\"%1\" "
                                             "send_member=\"Pause\"/></policy>")
                                  .arg(bus::StationInterface));
        PublishedStation s(privateBus.connect(), 1);
        QVERIFY(s.published);
        AttachedTerminal view(privateBus, QStringLiteral("C.UTF-8"), false);
        QVERIFY(view.started());
        QTRY_VERIFY2_WITH_TIMEOUT(view.out().contains("ttyUSB0"), view.err().constData(), 30000);
        view.type("p");
        // The refusal is worded on standard error; the check after it confirms the station itself
        // was never paused.
        QTRY_VERIFY2_WITH_TIMEOUT(view.err().contains("only root and the members of the group rqv5flash may "
                                                      "pause the station"),
                                  view.err().constData(), 30000);
        QVERIFY(!s.station().paused());
    }

    // A view in a process of its own, the program's terminal view or its
    // window, killed with SIGKILL in the middle of a write: the update goes
    // on to its end and the radio holds the image.
    void viewKilledMidWrite_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("terminal") << QStringList{QStringLiteral("station")};
        QTest::newRow("window") << QStringList{QStringLiteral("station"), QStringLiteral("--window")};
    }

    void viewKilledMidWrite() {
        QFETCH(QStringList, arguments);
        PrivateBus privateBus;
        PublishedStation s(privateBus.connect(), 1);
        QVERIFY(s.published);
        QProcess view;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), privateBus.address());
        // The offscreen platform lets the window run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        view.setProcessEnvironment(env);
        view.start(QStringLiteral(RQV5_PROGRAM), arguments);
        QVERIFY(view.waitForStarted());
        QByteArray shown;
        if (arguments.contains(QStringLiteral("--window"))) {
            // Attached: the window's own connection is on the bus.
            const QDBusConnection bus = privateBus.connect();
            // A window prints nothing to read, so being attached is recognised by a unique bus
            // name (one starting with ':') whose owner's process ID is the view's.
            const auto connected = [&] {
                for (const QString& name : bus.interface()->registeredServiceNames().value())
                    if (name.startsWith(QLatin1Char(':')) &&
                        bus.interface()->servicePid(name).value() == uint(view.processId()))
                        return true;
                return false;
            };
            QTRY_VERIFY2_WITH_TIMEOUT(connected(), view.readAllStandardError().constData(), 30000);
        } else {
            // Attached: it has read the station's cables.
            QTRY_VERIFY2_WITH_TIMEOUT((shown += view.readAllStandardOutput()).contains("ttyUSB0"),
                                      (shown + view.readAllStandardError()).constData(), 30000);
        }
        VirtualCable& cable = *s.v.cables[0];
        cable.putOnAt(1000);
        // Into the write: 80 of its 250 or so flash packets stored.
        QVERIFY(cable.runUntil(UpdateSpanMs,
                               [](VirtualCable& c) { return c.radio().count(sim::Kind::PG) >= 80; }));
        // After 80 PG packets the cable is still updating, and its percent must lie strictly
        // between 0 and 100.
        QCOMPARE(s.v.slot(0).state, SlotState::Updating);
        const int percent = s.station().view(0).percent;
        QVERIFY2(percent > 0 && percent < 100, qPrintable(QString::number(percent)));
        QCOMPARE(view.state(), QProcess::Running); // still showing the station
        ::kill(pid_t(view.processId()), SIGKILL);
        QVERIFY(view.waitForFinished());
        QVERIFY(s.v.runUntil(2 * UpdateSpanMs));
        QCOMPARE(s.v.slot(0).state, SlotState::Completed);
        // An empty string from updatedFlashMismatch means the radio's flash holds the embedded
        // image.
        QCOMPARE(updatedFlashMismatch(cable.radio().flash(), embeddedImage()), QString());
    }

    // A call the bus's policy refuses never reaches the station.
    void refusedByPolicy() {
        PrivateBus privateBus(PrivateBus::openPolicy() +
                              QStringLiteral("<policy context=\"default\"><deny send_interface=\"%1\" "
                                             "send_member=\"Pause\"/></policy>")
                                  .arg(bus::StationInterface));
        PublishedStation s(privateBus.connect());
        QVERIFY(s.published);
        bus::RemoteStation remote(privateBus.connect());
        QTRY_VERIFY(remote.isAttached());
        std::optional<std::optional<bus::RemoteStation::CallError>> answer;
        remote.setPaused(true, [&](const auto& error) { answer = error; });
        QTRY_VERIFY(answer);
        // The outer optional being set means the call was answered; the inner one being set means
        // it failed. The error is checked both by its bus name and as the parsed enum value.
        QVERIFY(*answer);
        QCOMPARE((*answer)->name, bus::busErrorName(bus::BusError::AccessDenied));
        QCOMPARE((*answer)->error, bus::BusError::AccessDenied);
        QVERIFY(!s.station().paused());
    }

    // The packaged policy, loaded by dbus-daemon as the system bus loads it:
    // only the service's user is the station; every user reads it; only root
    // and the group command it.
    void packagedPolicy_data() {
        QTest::addColumn<bool>("asNobody");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<bool>("allowed");

        QTest::newRow("nobody reads") << true << "GetAll" << bus::PropertiesInterface << true;
        QTest::newRow("nobody lists the cables")
            << true << "GetManagedObjects" << bus::ObjectManagerInterface << true;
        QTest::newRow("nobody pauses") << true << "Pause" << bus::StationInterface << false;
        QTest::newRow("nobody swaps") << true << "SwapImage" << bus::StationInterface << false;
        QTest::newRow("root pauses") << false << "Pause" << bus::StationInterface << true;
    }

    void packagedPolicy() {
        QFETCH(bool, asNobody);
        QFETCH(QString, member);
        QFETCH(QString, interface);
        QFETCH(bool, allowed);
        // The rows run as nobody switch users, which is only possible as root; without root the
        // test is handed to RQV5_SKIP_OUTSIDE_CI.
        if (::geteuid() != 0)
            RQV5_SKIP_OUTSIDE_CI("the policy's users are told apart only when the test runs as root");
        const QString include =
            QStringLiteral("<include>%1/packaging/dbus/io.github.rqv5flash.Station.conf</include>")
                .arg(QStringLiteral(RQV5_SOURCE_DIR));
        {
            // As loaded: root is not the service's user, so it may not be the station.
            PrivateBus packaged(PrivateBus::systemDefaults() + include);
            QVERIFY2(packaged.ok(), qPrintable(packaged.errors()));
            const auto owned = packaged.connect().interface()->registerService(bus::ServiceName);
            QVERIFY(!owned.isValid());
            QCOMPARE(owned.error().name(), bus::busErrorName(bus::BusError::AccessDenied));
        }
        // Root stands in for the service's user to be the station.
        PrivateBus privateBus(
            PrivateBus::systemDefaults() + include +
            QStringLiteral("<policy user=\"root\"><allow own=\"%1\"/></policy>").arg(bus::ServiceName));
        QVERIFY2(privateBus.ok(), qPrintable(privateBus.errors()));
        PublishedStation s(privateBus.connect());
        QVERIFY(s.published);
        // The client starts as a connection with an empty name and is assigned inside the block
        // below.
        QDBusConnection client(QString{});
        {
            // The connection is opened inside this block, with an Unprivileged in place only for
            // the nobody rows, and that object is destroyed before the call is made. The bus
            // judges a client by the credentials it had when it connected.
            std::optional<Unprivileged> nobody;
            if (asNobody)
                nobody.emplace();
            QVERIFY(!nobody || nobody->ok());
            client = privateBus.connect();
        }
        QVERIFY(client.isConnected());
        QVariantList arguments;
        // Each member gets arguments of its right shape, with GetAll given the station interface
        // and SwapImage descriptor 0 and a name, so that only the policy can refuse the call.
        if (member == QLatin1String("GetAll"))
            arguments << bus::StationInterface;
        if (member == QLatin1String("SwapImage"))
            arguments << QVariant::fromValue(QDBusUnixFileDescriptor(0)) << QStringLiteral("x.s19");
        const QDBusMessage reply = answered(client, stationCall(member, arguments, interface));
        if (allowed) {
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        } else {
            QCOMPARE(reply.errorName(), bus::busErrorName(bus::BusError::AccessDenied));
            // A refused Pause must not have paused the station.
            QVERIFY(!s.station().paused());
        }
    }
};

QTEST_MAIN(StationBusTest)
#include "tst_station_bus.moc"
