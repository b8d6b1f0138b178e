// The command line speaks the locale's language: Japanese under a Japanese
// locale, and under any other exactly the English it has always printed. What
// machines read (JSON) stays English under every locale.
#include "cli_program.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace rqv5::test;

namespace {

// The program under LANG=`lang`, nothing else saying which language.
ProgramRun runIn(const QString& lang, const QStringList& arguments) {
    // Starts from terminalEnvironment() and overrides only LANG. finishProgram waits for the
    // process and collects its status, standard output and standard error.
    QProcess process;
    QProcessEnvironment env = terminalEnvironment();
    env.insert(QStringLiteral("LANG"), lang);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(RQV5_PROGRAM), arguments);
    return finishProgram(process);
}

bool hasJapanese(const QByteArray& text) {
    // Hiragana and katakana (U+3040–U+30FF) and the common CJK ideographs (U+4E00–U+9FFF).
    // Japanese punctuation such as U+3001 falls outside, so text of punctuation alone does not
    // count. The bytes are decoded as UTF-8 first, so each character is matched as one code point.
    static const QRegularExpression kanaOrKanji(QStringLiteral("[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]"));
    return QString::fromUtf8(text).contains(kanaOrKanji);
}

QByteArray record(const char* event, const char* attempt, const char* time, const char* extra = "") {
    // extra is spliced in just before the closing brace, so it must start with a comma. With the
    // default empty string the line is a complete start record.
    return QByteArray(R"({"schema":2,"event":")") + event + R"(","time":")" + time + R"(","attempt":")" +
           attempt +
           R"(","station":"bench","operator":"kim","slot":"USB 1","device":"/dev/ttyUSB0","adapter":null,)"
           R"("image":{"crc32":"a78b0327","label":"spring","sha256":"00","source":"built-in"},)"
           R"("boot_block":false,"baud":57600,"program_version":"5.0.0")" +
           extra + "}\n";
}

} // namespace

// dir and log are shared by all slots. The log is written once in initTestCase and read by every
// row that runs the log command.
class CliLanguageTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString log;

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // Two attempts on one cable: one completed, one whose write failed.
        log = dir.filePath(QStringLiteral("updates.jsonl"));
        // Begins with a comma because record() appends it right after "program_version".
        const char* completed =
            R"(,"started":"2026-12-01T08:00:00.000Z","outcome":"Completed.","outcome_code":"completed",)"
            R"("passed":true,"diagnosis":"","diagnosis_code":null,"seconds":46.2)";
        const char* failed =
            R"(,"started":"2026-12-01T09:00:00.000Z","outcome":"Write failed.","outcome_code":"write_failed",)"
            R"("passed":false,"diagnosis":"PG chunk D4000: answered NG, 10 attempts",)"
            R"("diagnosis_code":"refused_packet","failed_step":"write","seconds":30.0)";
        // Two attempts, a-0 completed and a-1 failed. They give the "2 attempts, 1 passed, 1
        // failed, 0 unfinished, yield 50.0 %" that speaksTheLocale's log row looks for.
        const QByteArray bytes = record("start", "a-0", "2026-12-01T08:00:00.000Z") +
                                 record("end", "a-0", "2026-12-01T08:00:46.200Z", completed) +
                                 record("start", "a-1", "2026-12-01T09:00:00.000Z") +
                                 record("end", "a-1", "2026-12-01T09:00:30.000Z", failed);
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }

    // english must appear under LANG=C. japanese must appear under ja_JP, where english must not
    // appear at all.
    void speaksTheLocale_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("english");  // a part of what is printed in English
        QTest::addColumn<QByteArray>("japanese"); // the same part in Japanese
        QTest::newRow("--help") << QStringList{"--help"} << 0
                                << QByteArray("Writes the RQ-V5 radio's firmware over a serial line.")
                                << QByteArray("ファームウェア");
        QTest::newRow("station --help")
            << QStringList{"station", "--help"} << 0 << QByteArray("Usage: rqv5flash station [--image FILE]")
            << QByteArray("使い方: rqv5flash station [--image FILE]");
        QTest::newRow("update --help")
            << QStringList{"update", "--help"} << 0 << QByteArray("A device path or COM1..COM16.")
            << QByteArray("デバイスのパスまたは COM1..COM16。");
        QTest::newRow("info") << QStringList{"info"} << 0
                              << QByteArray("source:           built-in firmware (")
                              << QByteArray("内蔵ファームウェア(S-record ");
        // The English covers two whole lines, the refusal and the hint, so the Japanese run fails
        // if either line stays untranslated.
        QTest::newRow("update with a bad rate")
            << QStringList{"update", "--baud", "1234", "COM1"} << 2
            << QByteArray("rqv5flash: --baud 1234: the rates are 9600, 38400 and 57600\n"
                          "Try 'rqv5flash update --help' for more information.\n")
            << QByteArray("通信速度は 9600、38400、57600 のいずれかです");
        QTest::newRow("unknown command") << QStringList{"flash"} << 2 << QByteArray("unknown command 'flash'")
                                         << QByteArray("'flash' は不明なコマンドです");
        QTest::newRow("log") << QStringList{"log", "--by", "cable", log} << 0
                             << QByteArray("2 attempts, 1 passed, 1 failed, 0 unfinished, yield 50.0 %")
                             << QByteArray("書き込み 2 件、合格 1、失敗 1、未完了 0、良品率 50.0 %");
    }

    void speaksTheLocale() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, english);
        QFETCH(QByteArray, japanese);

        // Each row runs the program three times with the same arguments, changing only LANG.
        const ProgramRun c = runIn(QStringLiteral("C"), arguments);
        const ProgramRun us = runIn(QStringLiteral("en_US.UTF-8"), arguments);
        const ProgramRun ja = runIn(QStringLiteral("ja_JP.UTF-8"), arguments);

        // Status and text are checked under C first; the en_US run is then held to C's exact
        // bytes.
        QCOMPARE(c.status, status);
        QVERIFY2((c.out + c.err).contains(english), c.out + c.err);
        QVERIFY(!hasJapanese(c.out + c.err));
        // Any language the program has no translation for is the English, byte for byte.
        QCOMPARE(us.status, c.status);
        QCOMPARE(us.out, c.out);
        QCOMPARE(us.err, c.err);

        QCOMPARE(ja.status, status);
        QVERIFY2((ja.out + ja.err).contains(japanese), ja.out + ja.err);
        // The absence of the English fragment catches output that mixes a translated line with an
        // untranslated one.
        QVERIFY(!(ja.out + ja.err).contains(english));
    }

    // Under a language the program has no translation for, it is the English
    // byte for byte, also where the words are Qt's own (the option parser's):
    // Qt's German alone would put German amid English.
    void otherLanguagesAreEnglish_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("arguments");
        // Three languages times three argument lists make nine rows, with en_US repeated here
        // beside de_DE and fr_FR.
        for (const char* lang : {"de_DE.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8"}) {
            QTest::addRow("%s, an unknown option", lang) << lang << QStringList{"info", "--bogus"};
            QTest::addRow("%s, an option without its value", lang) << lang << QStringList{"log", "--by"};
            QTest::addRow("%s, --help", lang) << lang << QStringList{"--help"};
        }
    }

    // Status and both streams must equal the C run's bytes exactly, not just in part.
    void otherLanguagesAreEnglish() {
        QFETCH(QString, lang);
        QFETCH(QStringList, arguments);
        const ProgramRun c = runIn(QStringLiteral("C"), arguments);
        const ProgramRun other = runIn(lang, arguments);
        QCOMPARE(other.status, c.status);
        QCOMPARE(other.out, c.out);
        QCOMPARE(other.err, c.err);
    }

    // What machines read is the same under every locale.
    void machinesReadEnglish_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("info --json") << QStringList{"info", "--json"};
        QTest::newRow("update --json, refused") << QStringList{"update", "--json", "--baud", "1234", "COM1"};
        // none.mot is never created in dir, so the image is refused as missing.
        QTest::newRow("update --json, no such image")
            << QStringList{"update", "--json", "--image", dir.filePath(QStringLiteral("none.mot")), "COM1"};
        // banana is not a value that --rearm-after accepts.
        QTest::newRow("station --json, refused")
            << QStringList{"station", "--json", "--rearm-after", "banana"};
        QTest::newRow("station --json, no such image")
            << QStringList{"station", "--json", "--image", dir.filePath(QStringLiteral("none.mot")), "COM1"};
        QTest::newRow("log --json") << QStringList{"log", "--json", log};
        QTest::newRow("log --csv") << QStringList{"log", "--csv", log};
    }

    // Only standard output is compared; standard error is free to follow the locale.
    void machinesReadEnglish() {
        QFETCH(QStringList, arguments);
        const ProgramRun c = runIn(QStringLiteral("C"), arguments);
        const ProgramRun ja = runIn(QStringLiteral("ja_JP.UTF-8"), arguments);
        // Without this check, two empty outputs would compare equal and pass.
        QVERIFY(!c.out.isEmpty());
        QCOMPARE(ja.status, c.status);
        QCOMPARE(ja.out, c.out);
    }

    // A refusal is said once: the person reads it in Japanese on standard
    // error, the JSON document carries the same reason in English, also where
    // the words are Qt's own (the option parser's) or the system's.
    void refusalsReadTwice_data() {
        QTest::addColumn<QStringList>("arguments");
        // Neither none.mot nor the no-folder directory is ever created.
        const QString missing = dir.filePath(QStringLiteral("none.mot"));
        const QString noFolder = dir.filePath(QStringLiteral("no-folder/station.prom"));
        QTest::newRow("update, a bad value") << QStringList{"update", "--json", "--baud", "1234", "COM1"};
        QTest::newRow("update, a bad image") << QStringList{"update", "--json", "--image", missing, "COM1"};
        QTest::newRow("update, an unknown option") << QStringList{"update", "--json", "--bogus", "COM1"};
        QTest::newRow("update, an option without its value") << QStringList{"update", "--json", "--log"};
        QTest::newRow("update, a port named twice")
            << QStringList{"update", "--json", "/dev/null", "/dev/null"};
        QTest::newRow("station, a bad value") << QStringList{"station", "--json", "--rearm-after", "banana"};
        QTest::newRow("station, a bad image") << QStringList{"station", "--json", "--image", missing, "COM1"};
        QTest::newRow("station, metrics nowhere") << QStringList{"station", "--json", "--metrics", noFolder};
    }

    void refusalsReadTwice() {
        QFETCH(QStringList, arguments);
        const ProgramRun c = runIn(QStringLiteral("C"), arguments);
        const ProgramRun ja = runIn(QStringLiteral("ja_JP.UTF-8"), arguments);
        // Every row is a refusal with status 2, in both locales.
        QCOMPARE(c.status, 2);
        QCOMPARE(ja.status, c.status);
        // The JSON on standard output names the refusal under "error" and must be byte-identical
        // in both locales. Standard error must differ between them and hold Japanese only under
        // ja_JP.
        QVERIFY(c.out.contains("\"error\""));
        QCOMPARE(ja.out, c.out);
        QVERIFY2(!hasJapanese(c.err), c.err.constData());
        QVERIFY2(hasJapanese(ja.err), ja.err.constData());
        QVERIFY2(ja.err != c.err, ja.err.constData());
    }

    // LANGUAGE, when set, chooses before LANG.
    void languageChoosesFirst() {
        QProcess process;
        QProcessEnvironment env = terminalEnvironment();
        // Only LANGUAGE is added, as a bare "ja" with no region or encoding. LANG is left as
        // terminalEnvironment() sets it.
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("ja"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(RQV5_PROGRAM), {QStringLiteral("--help")});
        const ProgramRun run = finishProgram(process);
        QCOMPARE(run.status, 0);
        // Only standard output is checked, because --help prints there with status 0.
        QVERIFY(hasJapanese(run.out));
    }
};

// Builds a main without a GUI application, so nothing here needs a display.
QTEST_GUILESS_MAIN(CliLanguageTest)
#include "tst_cli_language.moc"
