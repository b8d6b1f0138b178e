// The window under the Japanese translation the program carries: its English
// captions and messages in Japanese, the captions that were always Japanese and
// the names of things (COM, CS, OK, NG) as they are. Without a translation the
// window is the English one every other window test checks.
#include "app/message_presenter.h"
#include "link/port_open_failure.h"
#include "radio_setup.h"
#include "window_fixture.h"

#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

using namespace rqv5;
using namespace rqv5::test;

namespace {

// A control's caption: a button's text, a box's or a menu's title.
QString captionOf(const frmMain& window, const QString& name) {
    const QObject* control = window.findChild<QObject*>(name);
    if (control == nullptr)
        return QStringLiteral("<no %1>").arg(name);
    const QVariant text = control->property("text");
    return text.isValid() ? text.toString() : control->property("title").toString();
}

} // namespace

class WindowLanguageTest : public QObject {
    Q_OBJECT

    QTranslator japanese;

    void captions_data(bool translated) {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("caption");
        const auto row = [translated](const char* control, const char* english, const char* inJapanese) {
            QTest::newRow(control) << QString::fromLatin1(control)
                                   << (translated ? QString::fromUtf8(inJapanese)
                                                  : QString::fromUtf8(english));
        };
        row("cmdStart", "Start", "開始");
        row("Command11", "Connect", "接続");
        row("Command8", "Erase", "消去");
        row("Command9", "Write", "書き込み");
        row("Command10", "Disconnect", "切断");
        row("Frame1", "baud rate", "通信速度");
        row("mnuPort", "COM port", "COMポート");
        // Names and the captions that were always Japanese stay as they are.
        row("mnuSetting", "COM", "COM");
        row("cmdCheckSum", "CS", "CS");
        row("Command2", "GO", "GO");
        row("Frame2", "ポートの制御", "ポートの制御");
        row("cmbErase", "消去", "消去");
    }

private slots:
    void initTestCase() {
        // Loaded as the program loads it: by the locale, from the resource.
        QVERIFY(japanese.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("rqv5flash"),
                              QStringLiteral("_"), QStringLiteral(":/i18n")));
    }

    void init() { QVERIFY(QCoreApplication::installTranslator(&japanese)); }
    void cleanup() { QCoreApplication::removeTranslator(&japanese); }

    void japaneseCaptions_data() { captions_data(true); }
    void japaneseCaptions() {
        QFETCH(QString, control);
        QFETCH(QString, caption);
        WindowFixture f;
        QCOMPARE(captionOf(*f.window, control), caption);
    }

    void englishCaptionsWithoutTranslation_data() { captions_data(false); }
    void englishCaptionsWithoutTranslation() {
        QFETCH(QString, control);
        QFETCH(QString, caption);
        QCoreApplication::removeTranslator(&japanese);
        WindowFixture f;
        QCOMPARE(captionOf(*f.window, control), caption);
    }

    // An outcome is shown in Japanese; the titles OK and NG stay.
    void outcomeMessages_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("completed") << false << QStringLiteral("完了しました。") << QStringLiteral("OK");
        QTest::newRow("no radio") << true << QStringLiteral("エラー") << QStringLiteral("NG");
    }
    void outcomeMessages() {
        QFETCH(bool, silent);
        QFETCH(QString, text);
        QFETCH(QString, title);
        WindowFixture f(radioWith([silent](sim::RadioOptions& o) { o.silent = silent; }));
        f.window->cmdStart->click();
        QCOMPARE(f.texts(), QStringList{text});
        QCOMPARE(f.messages.first().title, title);
    }

    // A port that cannot be opened is explained in Japanese under the message;
    // the log and the JSON documents keep the English.
    void openFailureWords() {
        const PortOpenFailure failure{0, {}, PortOpenFailure::Reason::NotChosen, {}};
        QCOMPARE(failure.summary().shown(), QStringLiteral("COMポートが選ばれていません"));
        QCOMPARE(failure.advice().shown(),
                 QStringLiteral("COMメニューで無線機のシリアルポート(COM1～COM16)を選んでください。"));
        QCOMPARE(failure.summary().english(), QStringLiteral("no COM port chosen"));
        QCOMPARE(failure.advice().english(),
                 QStringLiteral("Choose the radio's serial port in the COM menu (COM1 to COM16)."));
    }

    void closeQuestion() {
        const CloseQuestionTexts texts;
        QCOMPARE(texts.title, QStringLiteral("更新中に閉じますか?"));
        QCOMPARE(texts.closeButton, QStringLiteral("閉じて更新を中止する"));
    }
};

QTEST_MAIN(WindowLanguageTest)
#include "tst_window_language.moc"
