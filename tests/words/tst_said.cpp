// A message said once: English for machines whatever translation is
// installed, the translation for people, the same arguments in both.
#include "words/said.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTest>
#include <QTranslator>

using namespace rqv5;

Q_DECLARE_METATYPE(rqv5::Said)

namespace {

// A small Japanese translation of the texts the tests say, in their context.
class Japanese : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        if (qstrcmp(context, "tst_said") != 0)
            return {};
        const QByteArray key = QByteArray(source) + (disambiguation ? QByteArray("|") + disambiguation : "");
        if (key == "busy")
            return QString::fromUtf8("使用中");
        if (key == "%1: %2 is named twice")
            return QString::fromUtf8("%1: %2 が二度指定されています");
        if (key == "%2 after %1")
            return QString::fromUtf8("%1 の後の %2");
        if (key == "open|a state")
            return QString::fromUtf8("開いている");
        if (key == "%n radio(s) left")
            return n == 1 ? QString::fromUtf8("残り1台") : QString::fromUtf8("残り%n台");
        return {};
    }
    bool isEmpty() const override { return false; }
};

} // namespace

class SaidTest : public QObject {
    Q_OBJECT

private slots:
    void words_data() {
        QTest::addColumn<Said>("said");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("japanese");

        QTest::newRow("no argument") << Said("tst_said", "busy") << "busy" << QString::fromUtf8("使用中");
        QTest::newRow("untranslated text stays English")
            << Said("tst_said", "no such device") << "no such device"
            << "no such device";
        QTest::newRow("arguments")
            << Said("tst_said", "%1: %2 is named twice").arg("COM3").arg("/dev/ttyUSB0")
            << "COM3: /dev/ttyUSB0 is named twice"
            << QString::fromUtf8("COM3: /dev/ttyUSB0 が二度指定されています");
        QTest::newRow("arguments holding markers come out as typed")
            << Said("tst_said", "%1: %2 is named twice").arg("/tmp/%2").arg("/dev/%1")
            << "/tmp/%2: /dev/%1 is named twice"
            << QString::fromUtf8("/tmp/%2: /dev/%1 が二度指定されています");
        QTest::newRow("a translation that puts the arguments in another order")
            << Said("tst_said", "%2 after %1").arg("A").arg("B") << "B after A"
            << QString::fromUtf8("A の後の B");
        QTest::newRow("a number") << Said("tst_said", "%1: %2 is named twice").arg(17).arg(qint64(-3))
                                  << "17: -3 is named twice"
                                  << QString::fromUtf8("17: -3 が二度指定されています");
        QTest::newRow("disambiguation")
            << Said("tst_said", "open", "a state") << "open" << QString::fromUtf8("開いている");
        QTest::newRow("plural, one") << Said("tst_said", "%n radio(s) left", nullptr, 1) << "1 radio(s) left"
                                     << QString::fromUtf8("残り1台");
        QTest::newRow("plural, many") << Said("tst_said", "%n radio(s) left", nullptr, 12)
                                      << "12 radio(s) left" << QString::fromUtf8("残り12台");
        QTest::newRow("plain words, the same in every language")
            << Said::plain("Inappropriate ioctl for device (%1)") << "Inappropriate ioctl for device (%1)"
            << "Inappropriate ioctl for device (%1)";
        QTest::newRow("a layout around translated parts")
            << Said::plain("%1: %2").arg("COM3 (/dev/ttyUSB0)").arg(Said("tst_said", "busy"))
            << "COM3 (/dev/ttyUSB0): busy" << QString::fromUtf8("COM3 (/dev/ttyUSB0): 使用中");
        QTest::newRow("a marker with no argument stays")
            << Said("tst_said", "%1: %2 is named twice").arg("A") << "A: %2 is named twice"
            << QString::fromUtf8("A: %2 が二度指定されています");
    }

    void words() {
        QFETCH(Said, said);
        QFETCH(QString, english);
        QFETCH(QString, japanese);
        QCOMPARE(said.english(), english);
        QCOMPARE(said.shown(), english); // no translation installed

        Japanese translation;
        QCoreApplication::installTranslator(&translation);
        const auto removed = qScopeGuard([&] { QCoreApplication::removeTranslator(&translation); });
        QCOMPARE(said.english(), english);
        QCOMPARE(said.shown(), japanese);
    }

    void empty() {
        QVERIFY(Said().isEmpty());
        QVERIFY(Said::plain(QString()).isEmpty());
        QVERIFY(!Said("tst_said", "busy").isEmpty());
        QVERIFY(!Said::plain(QStringLiteral("x")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(SaidTest)
#include "tst_said.moc"
