// station's arguments read into a request, without running anything: the
// options' values, and the refusals that keep every port closed.
#include "cli/station_request.h"
#include "pty_available.h"
#include "pty_pair.h"

#include <QTemporaryDir>
#include <QTest>

using namespace rqv5::cli;

// Checks how readStationArguments turns an argument list, with "station" as the program name, into
// a StationArguments that is either Run with a filled request or Refused with a refusal whose
// English text is compared word for word. Most slots pair a _data table with a function that
// prepends the program name, reads once and compares fields. Settings files and port paths are
// made in a QTemporaryDir, so a path there that does not exist stands for an unplugged adapter.
// One test links a pseudo-terminal under a second name, and no test opens or runs anything.
class StationRequestTest : public QObject {
    Q_OBJECT

private slots:
    // Seconds on the command line become milliseconds in the request: "0.6" gives 600 and "8"
    // gives 8000. With no options the request holds 3000 ms and 57600 baud.
    void readsOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("rearmAfterMs");
        QTest::addColumn<int>("baud");
        QTest::addColumn<bool>("wrongAccessCode");
        QTest::addColumn<bool>("json");
        QTest::addColumn<bool>("window");
        QTest::newRow("defaults") << QStringList{} << 3000 << 57600 << false << false << false;
        QTest::newRow("decimal rearm")
            << QStringList{"--rearm-after", "0.6"} << 600 << 57600 << false << false << false;
        QTest::newRow("rearm, baud, json") << QStringList{"--rearm-after=8", "--baud", "38400", "--json"}
                                           << 8000 << 38400 << false << true << false;
        // The same word in lower case is marked wrong while the exact form is not, so the
        // comparison is case sensitive. Either way reading gives Run, not a refusal: a wrong code
        // is carried in the request.
        QTest::newRow("wrong access code")
            << QStringList{"--access-code", "torvane"} << 3000 << 57600 << true << false << false;
        QTest::newRow("the access code")
            << QStringList{"--access-code", "TORVANE"} << 3000 << 57600 << false << false << false;
        QTest::newRow("window") << QStringList{"--window"} << 3000 << 57600 << false << false << true;
    }

    void readsOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(int, rearmAfterMs);
        QFETCH(int, baud);
        QFETCH(bool, wrongAccessCode);
        QFETCH(bool, json);
        QFETCH(bool, window);
        const StationArguments read = readStationArguments(QStringList{"station"} + arguments);
        // QVERIFY2 prints the refusal's text when reading did not give Run, so a failing row shows
        // the reason instead of a bare kind mismatch.
        QVERIFY2(read.kind == StationArguments::Kind::Run, qPrintable(read.refusal.english()));
        QCOMPARE(read.request.rearmAfterMs, rearmAfterMs);
        QCOMPARE(read.request.options.baud, baud);
        QCOMPARE(read.request.wrongAccessCode, wrongAccessCode);
        QCOMPARE(read.request.json, json);
        QCOMPARE(read.request.window, window);
        QVERIFY(read.request.ports.isEmpty()); // every adapter
        // No log path is set unless asked for.
        QVERIFY(read.request.logPath.isEmpty());
    }

    // Each refusal quotes the option and value in the spaced form even when given with '='
    // ("--rearm-after=-1" reads "--rearm-after -1"). Zero, negative, suffixed and infinite values
    // all share one text.
    void refuses_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("text");
        QTest::newRow("rearm zero") << QStringList{"--rearm-after", "0"}
                                    << "--rearm-after 0: a number of seconds greater than 0 (0.5, 3, 10)";
        QTest::newRow("rearm negative")
            << QStringList{"--rearm-after=-1"}
            << "--rearm-after -1: a number of seconds greater than 0 (0.5, 3, 10)";
        QTest::newRow("rearm not a number")
            << QStringList{"--rearm-after", "3s"}
            << "--rearm-after 3s: a number of seconds greater than 0 (0.5, 3, 10)";
        QTest::newRow("rearm infinite")
            << QStringList{"--rearm-after", "inf"}
            << "--rearm-after inf: a number of seconds greater than 0 (0.5, 3, 10)";
        // Only 9600, 38400 and 57600 are accepted; 115200 is refused.
        QTest::newRow("baud") << QStringList{"--baud", "115200"}
                              << "--baud 115200: the rates are 9600, 38400 and 57600";
        QTest::newRow("empty log") << QStringList{"--log="} << "--log needs a file name";
        QTest::newRow("empty metrics") << QStringList{"--metrics="} << "--metrics needs a file name";
        QTest::newRow("unknown option") << QStringList{"--all"} << "Unknown option 'all'.";
        // A bare device name is refused and COM numbers past 16 get their own text. A path that
        // exists but is no serial device, such as /dev/null, is refused too.
        QTest::newRow("not a port")
            << QStringList{"ttyUSB0"}
            << "ttyUSB0: not a device path (/dev/ttyUSB0) or a COM port (COM1..COM16)";
        QTest::newRow("COM out of range") << QStringList{"COM17"} << "COM17: the COM numbers are COM1..COM16";
        QTest::newRow("not a serial device") << QStringList{"/dev/null"} << "/dev/null: not a serial device";
        QTest::newRow("grace zero") << QStringList{"--stop-grace", "0"}
                                    << "--stop-grace 0: a number of seconds greater than 0 (10, 75)";
        // A missing settings file is refused with the system's error text after the path.
        QTest::newRow("no config file") << QStringList{"--config", "/nonexistent/station.conf"}
                                        << "--config /nonexistent/station.conf: No such file or directory";
    }

    void refuses() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, text);
        // --json comes before the faulty argument; the check below shows it still takes effect
        // when a later argument is refused.
        const StationArguments read = readStationArguments(QStringList{"station", "--json"} + arguments);
        QCOMPARE(read.kind, StationArguments::Kind::Refused);
        QCOMPARE(read.refusal.english(), text);
        QVERIFY(read.request.json); // the refusal is still told as JSON
    }

    // The service's settings file: options named as on the command line, the
    // command line's own winning, its ports only when the command line names
    // none; what is no setting is refused with its line.
    void readsConfigFile_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("operatorName");
        QTest::addColumn<int>("rearmAfterMs");
        QTest::addColumn<int>("stopGraceMs");
        QTest::addColumn<int>("ports");
        // Exercises the file's syntax: a '#' line, a quoted value, an empty value, and '=' with or
        // without spaces. Read alone it gives 5000 ms rearm, 20000 ms stop grace and two ports.
        const QString settings = "# bench 3\n"
                                 "operator = \"Yuki Tanaka\"\n"
                                 "image-label =\n"
                                 "rearm-after = 5\n"
                                 "stop-grace=20\n"
                                 "ports = LATER1 LATER2\n";
        QTest::newRow("file alone") << settings << QStringList{} << ""
                                    << "Yuki Tanaka" << 5000 << 20000 << 2;
        // Options from the command line replace the file's, but stop-grace, not given there, keeps
        // the file's 20000. One port named on the command line replaces the file's two rather than
        // joining them.
        QTest::newRow("command line wins")
            << settings << QStringList{"--rearm-after", "2", "--operator", "Ken", "LATER3"} << ""
            << "Ken" << 2000 << 20000 << 1;
        // An empty ports value means every adapter (0 ports), and unset options keep their
        // defaults: 3000 ms rearm and 75000 ms stop grace.
        QTest::newRow("every adapter") << "ports =\n"
                                       << QStringList{} << ""
                                       << "" << 3000 << 75000 << 0;
        // A repeated setting replaces the earlier one: 7000 ms, and two ports, not three.
        QTest::newRow("given twice: the last line wins")
            << "rearm-after = 5\nports = LATER1\nrearm-after = 7\nports = LATER1 LATER2\n"
            << QStringList{} << ""
            << "" << 7000 << 75000 << 2;
        // CONF stands for the file's path and is swapped in before comparing; the refusal names
        // the line and lists the known settings.
        QTest::newRow("unknown setting")
            << "operator = x\nport = /dev/ttyUSB0\n"
            << QStringList{}
            << "--config CONF line 2: 'port' is no setting (image, image-label, operator, baud, access-code, "
               "log, metrics, rearm-after, stop-grace, ports)"
            << "" << 0 << 0 << 0;
        // A bad value in the file is refused with the same text as on the command line, the
        // setting named as its option.
        QTest::newRow("a bad value") << "rearm-after = soon\n"
                                     << QStringList{}
                                     << "--rearm-after soon: a number of seconds greater than 0 (0.5, 3, 10)"
                                     << "" << 0 << 0 << 0;
    }

    void readsConfigFile() {
        QFETCH(QString, file);
        QFETCH(QStringList, arguments);
        QFETCH(QString, refusal);
        QFETCH(QString, operatorName);
        QFETCH(int, rearmAfterMs);
        QFETCH(int, stopGraceMs);
        QFETCH(int, ports);
        QTemporaryDir dir;
        const QString conf = dir.filePath("station.conf");
        // LATER becomes a path in the temporary directory that is never created, so such ports are
        // taken as not there yet rather than refused.
        file.replace("LATER", dir.filePath("ttyUSB"));
        for (QString& argument : arguments)
            argument.replace("LATER", dir.filePath("ttyUSB"));
        QFile out(conf);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file.toUtf8());
        out.close();
        const StationArguments read =
            readStationArguments(QStringList{"station", "--config", conf} + arguments);
        if (!refusal.isEmpty()) {
            QCOMPARE(read.kind, StationArguments::Kind::Refused);
            QCOMPARE(read.refusal.english(), QString(refusal).replace("CONF", conf));
            return;
        }
        QVERIFY2(read.kind == StationArguments::Kind::Run, qPrintable(read.refusal.english()));
        // Rows with an empty name skip this check.
        if (!operatorName.isEmpty()) // else the login name
            QCOMPARE(read.request.operatorName, operatorName);
        QCOMPARE(read.request.rearmAfterMs, rearmAfterMs);
        QCOMPARE(read.request.stopGraceMs, stopGraceMs);
        // Only the number of ports is compared, not their paths.
        QCOMPARE(read.request.ports.size(), ports);
    }

    // Where the figures for Prometheus go: none by default, from the command
    // line or from the settings file, the command line winning.
    void metricsFile_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("metricsPath");
        QTest::newRow("none") << QStringList{} << ""
                              << "";
        QTest::newRow("given") << QStringList{"--metrics", "/var/lib/node/rqv5flash.prom"} << ""
                               << "/var/lib/node/rqv5flash.prom";
        // The value runs to the end of the line, spaces inside the path kept.
        QTest::newRow("from the file") << QStringList{} << "metrics = /srv/textfile/bench 3.prom\n"
                                       << "/srv/textfile/bench 3.prom";
        QTest::newRow("the command line wins")
            << QStringList{"--metrics=/tmp/b.prom"} << "metrics = /tmp/a.prom\n"
            << "/tmp/b.prom";
    }

    void metricsFile() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(QString, metricsPath);
        QTemporaryDir dir;
        // --config is appended after the other arguments, and the command line still wins, so
        // precedence does not follow argument order.
        if (!file.isEmpty()) {
            QFile out(dir.filePath("station.conf"));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file.toUtf8());
            // out is destroyed at the end of this block, which closes and flushes the file before
            // it is read.
            arguments << "--config" << out.fileName();
        }
        const StationArguments read = readStationArguments(QStringList{"station"} + arguments);
        QVERIFY2(read.kind == StationArguments::Kind::Run, qPrintable(read.refusal.english()));
        QCOMPARE(read.request.metricsPath, metricsPath);
    }

    // A port not there yet is a cable whose adapter is unplugged: warned of,
    // watched all the same.
    void portNotThereYet() {
        QTemporaryDir dir;
        const QString later = dir.filePath("ttyUSB7");
        // The path is never created; reading gives Run with the port kept and one warning line,
        // ending in a newline, naming it.
        const StationArguments read = readStationArguments({"station", later});
        QCOMPARE(read.kind, StationArguments::Kind::Run);
        QCOMPARE(read.request.ports.size(), 1);
        QCOMPARE(read.request.ports.first().device, later);
        QCOMPARE(
            read.request.warnings,
            QStringList{QStringLiteral("rqv5flash: %1: not there yet; its cable is shown unplugged until it "
                                       "appears\n")
                            .arg(later)});
    }

    // Two names of one cable: refused before either is opened.
    void refusesACableNamedTwice() {
        RQV5_REQUIRE_PTY();
        rqv5::test::PtyPair pty;
        QVERIFY(pty.ok());
        QTemporaryDir dir;
        const QString link = dir.filePath("cable");
        // Both names reach the same pseudo-terminal, so naming both is refused, with the second
        // name filling both places in the text.
        QVERIFY(QFile::link(pty.slave(), link));
        const StationArguments read = readStationArguments({"station", pty.slave(), link});
        QCOMPARE(read.kind, StationArguments::Kind::Refused);
        QCOMPARE(read.refusal.english(), QStringLiteral("%1: %1 is named twice").arg(link));
        // The link alone is accepted and kept as written, not replaced by its target.
        const StationArguments once = readStationArguments({"station", link});
        QCOMPARE(once.kind, StationArguments::Kind::Run);
        QCOMPARE(once.request.ports.size(), 1);
        QCOMPARE(once.request.ports.first().device, link);
    }
};

// Runs the slots under a non-GUI application object; the moc include below supplies Q_OBJECT's
// code for a class defined in this .cpp.
QTEST_GUILESS_MAIN(StationRequestTest)
#include "tst_station_request.moc"
