// What the station's interfaces promise clients, checked without a bus: the
// errors' names on the bus, and the introspection read as the one list of
// the interfaces' properties and methods (the codec's fields and the
// station's answers are held to it while compiling).

#include "bus/bus_names.h"
#include "bus/interface_xml.h"
#include "bus/introspection.h"
#include "bus/station_feed.h"

#include <QTest>
#include <QXmlStreamReader>
#include <string>
#include <vector>

using namespace rqv5;
namespace introspection = rqv5::bus::introspection;

namespace {

// The length is passed explicitly because a string_view need not end in a null character.
QString text(std::string_view view) {
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

// An interface as QXmlStreamReader reads it: its name, its properties with
// their type and access, its methods with the types of their in arguments.
struct Read {
    QString name;
    // Keyed by property name, for example "i read" for a property of type i with access read.
    QMap<QString, QString> properties; // "type access"
    // The types of all arguments not marked out, joined in order. For example, arguments of types
    // s and i give "si", and a method without arguments gives an empty string.
    QMap<QString, QString> methods;    // the in arguments' signature
};

// Walks Qt's token stream and keeps the enclosing method's name, so each arg is added only to its
// own method. QMap keeps both maps sorted by name.
Read readByQt(const QString& document) {
    Read read;
    QXmlStreamReader reader(document);
    QString method;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Clearing the name when a method ends means the arguments of a later signal are not added
        // to any method.
        if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("method"))
            method.clear();
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto attribute = [&](const char* name) {
            return reader.attributes().value(QLatin1String(name)).toString();
        };
        // Only the first interface in the document gives the name; any later interface element is
        // ignored.
        if (reader.name() == QLatin1String("interface") && read.name.isEmpty()) {
            read.name = attribute("name");
        } else if (reader.name() == QLatin1String("property")) {
            read.properties.insert(attribute("name"), attribute("type") + u' ' + attribute("access"));
        } else if (reader.name() == QLatin1String("method")) {
            method = attribute("name");
            // An empty signature is inserted first, so a method with no in arguments is still
            // listed.
            read.methods.insert(method, QString());
        } else if (reader.name() == QLatin1String("arg") && !method.isEmpty() &&
                   attribute("direction") != QLatin1String("out")) {
            read.methods[method] += attribute("type");
        }
    }
    return read;
}

} // namespace

class BusContractTest : public QObject {
    Q_OBJECT

private slots:
    // Each error has its name on the bus and is known again by it; a name
    // of no error of ours (the bus's own) is Other and keeps its name.
    void errorNames_data() {
        // The last three rows are all Other: the bus's own error, an unknown name under our
        // prefix, and one of our names in a different case. That last row shows the lookup is
        // case-sensitive.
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

    // A name maps back to its error, and a CallError built from a name keeps both the name and the
    // message. For Other, busErrorName gives an empty string, so the name cannot be rebuilt from
    // the error alone; only the CallError keeps it.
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

    // The interfaces the station answers, read as QXmlStreamReader reads
    // them: every property with its type and access, every method with the
    // arguments a call brings.
    void builtIn_data() {
        // Two interfaces are generated by interfaceXml; the other two are fixed documents stored
        // as text.
        QTest::addColumn<QString>("document");
        QTest::newRow("Station1") << bus::interfaceXml(bus::StationInterface);
        QTest::newRow("Cable1") << bus::interfaceXml(bus::CableInterface);
        QTest::newRow("ObjectManager") << text(bus::documents::ObjectManager);
        QTest::newRow("Properties") << text(bus::documents::Properties);
    }

    // The station's own reader must find exactly what Qt's reader finds in the same document. A
    // writable property is written as "readwrite" so that it can be compared with the access
    // attribute.
    void builtIn() {
        QFETCH(QString, document);
        const Read expected = readByQt(document);
        QVERIFY(!expected.name.isEmpty());
        QVERIFY(!expected.properties.isEmpty() || !expected.methods.isEmpty());
        // The UTF-8 copy is a named local that lives to the end of the function, as long as the
        // interface built from it.
        const std::string utf8 = document.toStdString();
        const introspection::Interface interface(utf8);
        QVERIFY(interface.valid());
        QCOMPARE(text(interface.name()), expected.name);
        QMap<QString, QString> properties;
        for (const introspection::Property& p : interface.properties())
            properties.insert(text(p.name), text(p.type) + (p.writable ? QStringLiteral(" readwrite")
                                                                       : QStringLiteral(" read")));
        QCOMPARE(properties, expected.properties);
        QStringList methods;
        for (const introspection::Method& m : interface.methods())
            methods << text(m.name);
        // This is an ordered comparison. The methods must come out in the same sorted order that
        // QMap's keys have.
        QCOMPARE(methods, expected.methods.keys());
        // takes() must accept exactly the in-argument signature and nothing else. For example,
        // "si" is accepted while "sis" and "i" are refused. For an empty signature only the longer
        // form is tried.
        for (auto it = expected.methods.cbegin(); it != expected.methods.cend(); ++it) {
            const auto method = interface.method(it.key().toStdString());
            QVERIFY(method);
            const std::string signature = it.value().toStdString();
            QVERIFY2(method->takes(signature), qPrintable(it.key()));
            QVERIFY2(!method->takes(signature + "s"), qPrintable(it.key()));
            if (!signature.empty())
                QVERIFY2(!method->takes(signature.substr(1)), qPrintable(it.key()));
        }
        // Names that do not appear in the document give empty results rather than a member.
        QVERIFY(!interface.method("Explode"));
        QVERIFY(!interface.property("Colour"));
    }

    // What the reader does not read makes the interface not valid, so that
    // the checks built on it refuse it rather than see fewer members.
    void unreadable_data() {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("valid");
        // Wraps the members in a doctype, a comment, a node and an interface named t.T. The
        // readable row shows that this wrapping and signals are accepted.
        const auto in = [](const char* members) {
            return QStringLiteral(
                       "<!DOCTYPE node>\n<!-- a note -->\n<node>\n  <interface name=\"t.T\">\n%1\n  "
                       "</interface>\n</node>\n")
                .arg(QLatin1String(members));
        };
        QTest::newRow("readable") << in(R"(<method name="M"><arg name="a" type="s" direction="in"/></method>
                                           <property name="P" type="i" access="read"/>
                                           <signal name="S"><arg name="x" type="s"/></signal>)")
                                  << true;
        QTest::newRow("no interface") << QStringLiteral("<node></node>") << false;
        QTest::newRow("interface left open") << QStringLiteral("<node><interface name=\"t.T\">") << false;
        QTest::newRow("interface unnamed") << QStringLiteral("<interface></interface>") << false;
        QTest::newRow("tag left open") << in(R"(<property name="P" type="i" access="read")") << false;
        QTest::newRow("method left open") << in(R"(<method name="M"><arg type="s"/>)") << false;
        QTest::newRow("closed as another") << in(R"(<method name="M"></signal>)") << false;
        QTest::newRow("closing what is not open") << in(R"(</method>)") << false;
        // Each row from here on adds one construct the reader refuses: entities, CDATA, single
        // quotes, missing or unknown attributes, duplicates, or an arg direction other than in or
        // out.
        QTest::newRow("an entity") << in(R"(<property name="P&amp;" type="i" access="read"/>)") << false;
        QTest::newRow("an entity in text") << in(R"(&lt;)") << false;
        QTest::newRow("CDATA") << in(R"(<![CDATA[ <property name="P" type="i" access="read"/> ]]>)") << false;
        QTest::newRow("single quotes") << in(R"(<property name='P' type="i" access="read"/>)") << false;
        QTest::newRow("no type") << in(R"(<property name="P" access="read"/>)") << false;
        QTest::newRow("no access") << in(R"(<property name="P" type="i"/>)") << false;
        QTest::newRow("an access unheard of")
            << in(R"(<property name="P" type="i" access="often"/>)") << false;
        QTest::newRow("a property twice")
            << in(R"(<property name="P" type="i" access="read"/><property name="P" type="s" access="read"/>)")
            << false;
        QTest::newRow("a method twice") << in(R"(<method name="M"/><method name="M"/>)") << false;
        QTest::newRow("an argument untyped") << in(R"(<method name="M"><arg name="a"/></method>)") << false;
        QTest::newRow("an argument neither in nor out")
            << in(R"(<method name="M"><arg name="a" type="s" direction="both"/></method>)") << false;
    }

    void unreadable() {
        QFETCH(QString, document);
        QFETCH(bool, valid);
        const std::string utf8 = document.toStdString();
        QCOMPARE(introspection::Interface(utf8).valid(), valid);
    }

    // The check the codec's fields are held to while compiling: a property
    // declared and not in the interface, in it and not declared, of another
    // type or declared twice is named.
    void disagreement_data() {
        // Declared properties are written as name:type. The expected result is the name reported
        // as disagreeing, or empty when the declarations agree.
        QTest::addColumn<QString>("document");
        QTest::addColumn<QStringList>("declared"); // name:type
        QTest::addColumn<QString>("disagreeing");
        const QString document = QStringLiteral(R"(<node><interface name="t.T">
            <property name="Count" type="i" access="read"/>
            <property name="Label" type="s" access="read"/>
            <method name="Reset"/>
          </interface></node>)");
        // The first two rows show that the order of the declarations does not matter.
        QTest::newRow("agreeing") << document << QStringList{"Count:i", "Label:s"} << "";
        QTest::newRow("in another order") << document << QStringList{"Label:s", "Count:i"} << "";
        QTest::newRow("one not declared") << document << QStringList{"Count:i"} << "Label";
        QTest::newRow("one not in the interface")
            << document << QStringList{"Count:i", "Label:s", "Colour:s"} << "Colour";
        QTest::newRow("of another type") << document << QStringList{"Count:x", "Label:s"} << "Count";
        QTest::newRow("declared twice")
            << document << QStringList{"Count:i", "Label:s", "Count:i"} << "Count";
        // Reset is a method, not a property, so declaring it as a property counts as a
        // disagreement.
        QTest::newRow("a method declared as a property")
            << document << QStringList{"Count:i", "Label:s", "Reset:s"} << "Reset";
        // For a document the reader cannot read, the result is "<interface>" instead of a member
        // name.
        QTest::newRow("unreadable") << QStringLiteral("<node><interface name=\"t.T\">")
                                    << QStringList{"Count:i"} << "<interface>";
    }

    void disagreement() {
        QFETCH(QString, document);
        QFETCH(QStringList, declared);
        QFETCH(QString, disagreeing);
        // All strings are stored in texts before any view is taken, so growth of the vector cannot
        // move a string that a view refers to.
        std::vector<std::string> texts;
        for (const QString& one : declared)
            texts.push_back(one.toStdString());
        std::vector<introspection::Declared> properties;
        for (const std::string& one : texts) {
            const std::string_view view(one);
            // Each entry in the data has one colon. For example, "Count:i" splits into "Count" and
            // "i".
            const std::size_t colon = view.find(':');
            properties.push_back({view.substr(0, colon), view.substr(colon + 1)});
        }
        const std::string utf8 = document.toStdString();
        // The result comes back as a view and is compared as text; an empty text means every
        // declaration agrees.
        QCOMPARE(text(introspection::disagreement(introspection::Interface(utf8), properties)), disagreeing);
    }
};

// No widgets are used, so QTEST_GUILESS_MAIN creates only a core application.
QTEST_GUILESS_MAIN(BusContractTest)
#include "tst_bus_contract.moc"
