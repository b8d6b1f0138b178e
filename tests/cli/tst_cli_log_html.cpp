// `rqv5flash log --html`: the page as a browser renders it. Headless Chromium
// loads the page with no network and dumps what it rendered; the totals it
// shows are those of `--json`, and nothing on it points outside the page.
#include "cli_program.h"
#include "skip_outside_ci.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace rqv5::test;

namespace {

// Fails when the file cannot be opened or takes fewer bytes than given, so the test stops at its
// QVERIFY rather than running the program on a partial log.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every record gets schema 2 here, so callers need not set it; compact JSON holds no newline, so
// each record is exactly one line of the JSONL log.
QByteArray record(QJsonObject fields) {
    fields.insert("schema", 2);
    return QJsonDocument(fields).toJson(QJsonDocument::Compact) + "\n";
}

// An attempt's start and, unless `code` is empty, its end.
QByteArray attempt(const QString& id, const QString& station, const QString& slot, const QString& time,
                   const QString& code, const QString& step = {}) {
    // The end record is built as a copy of this start, so slot, device, image and the other shared
    // fields match their start by construction.
    QJsonObject start{
        {"event", "start"},
        {"time", time},
        {"attempt", id},
        {"station", station},
        {"operator", "kim"},
        {"slot", slot},
        {"device", "/dev/ttyUSB0"},
        {"adapter", QJsonValue()},
        {"image", QJsonObject{{"crc32", "a78b0327"}, {"label", "spring"}, {"sha256", "00"}, {"source", "x"}}},
        {"boot_block", false},
        {"baud", 57600},
        {"program_version", "5.0.0"}};
    QByteArray lines = record(start);
    if (code.isEmpty())
        return lines;
    QJsonObject end = start;
    // Only the code "none" makes a passed attempt; any other code becomes a write failure whose
    // diagnosis_code is that code and whose failed_step is `step`.
    const bool passed = code == "none";
    end.insert("event", "end");
    end.insert("started", time);
    // The end comes 46 s after the start, matching the seconds field: a start at 08:00:00.000Z
    // ends at 08:00:46.000Z.
    end.insert("time",
               QDateTime::fromString(time, Qt::ISODateWithMs).addSecs(46).toString(Qt::ISODateWithMs));
    end.insert("outcome", passed ? "Completed." : "Write failed.");
    end.insert("outcome_code", passed ? "completed" : "write_failed");
    end.insert("passed", passed);
    end.insert("failed_step", passed ? QJsonValue() : QJsonValue(step));
    end.insert("diagnosis", "");
    end.insert("diagnosis_code", passed ? QJsonValue() : QJsonValue(code));
    end.insert("seconds", 46.0);
    return lines + record(end);
}

} // namespace

class CliLogHtmlTest : public QObject {
    Q_OBJECT

private slots:
    void browserShowsTheTotalsOfJson() {
        const QString chromium = QStandardPaths::findExecutable("chromium");
        if (chromium.isEmpty())
            RQV5_SKIP_OUTSIDE_CI("no chromium to render the page (scripts/setup installs it)");
        QTemporaryDir dir;
        // Two stations over three days: failures of two causes, one attempt
        // left open, a radio of another region; a name that needs escaping.
        QByteArray log;
        const char* days[] = {"2026-12-01", "2026-12-02", "2026-12-03"};
        for (int d = 0; d < 3; ++d) {
            for (int i = 0; i < 6; ++i) {
                const QString time =
                    QStringLiteral("%1T%2:00:00.000Z").arg(days[d]).arg(8 + i, 2, 10, QChar('0'));
                const QString slot =
                    i % 3 == 2 ? QStringLiteral("USB <3> & co") : QStringLiteral("USB %1").arg(i % 3);
                // Day 0 passes all six; on days 1 and 2, i = 2 fails with refused_packet and i = 5
                // with echo_only, both on the escaped slot. That gives 18 attempts, 14 passed and
                // 4 failed, all on one cable.
                const QString code = i % 3 == 2 && d > 0 ? (i == 2 ? "refused_packet" : "echo_only") : "none";
                // An echo_only failure stops at "identify" and a refused_packet one at "write";
                // for a pass the step is ignored.
                log += attempt(QStringLiteral("a%1-%2").arg(d).arg(i), d == 1 ? "bench-b" : "bench-a", slot,
                               time, code, code == "echo_only" ? "identify" : "write");
            }
        }
        // With an empty code, only the start is written, so this attempt stays open and counts as
        // unfinished.
        log += attempt("open", "bench-a", "USB 1", "2026-12-03T18:00:00.000Z", {});
        // A refusal is its own record, not an attempt with a start and an end; it only feeds the
        // refused total.
        log += record({{"event", "refused"},
                       {"time", "2026-12-02T10:30:00.000Z"},
                       {"run", "r1"},
                       {"seq", 9},
                       {"station", "bench-b"},
                       {"slot", "USB 0"},
                       {"outcome_code", "region_error"},
                       {"diagnosis_code", "other_region"}});
        const QString logPath = dir.filePath("updates.jsonl");
        const QString page = dir.filePath("report.html");
        QVERIFY(writeFile(logPath, log));

        // Both runs read the same log: --json gives the totals that the rendered page must repeat.
        const ProgramRun json = runProgram({"log", "--json", "--utc", logPath});
        QCOMPARE(json.status, 0);
        const ProgramRun html = runProgram({"log", "--html", page, "--utc", logPath});
        QCOMPARE(html.status, 0);

        QTemporaryDir profile;
        QProcess browser;
        // --dump-dom prints the document after rendering. The other switches turn off background
        // networking, updates, sync and QUIC, and a fresh profile directory keeps each run apart
        // from earlier ones.
        browser.start(chromium,
                      {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                       "--disable-background-networking", "--disable-component-update", "--disable-sync",
                       "--user-data-dir=" + profile.path(), "--dump-dom",
                       QUrl::fromLocalFile(page).toString()});
        QVERIFY(browser.waitForFinished(60000));
        const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
        // Output without any data-total means the page did not render; chromium's stderr then
        // explains the failure.
        QVERIFY2(dom.contains("data-total"), qPrintable(browser.readAllStandardError()));

        const QJsonObject report = QJsonDocument::fromJson(json.out).object();
        // Returns the text of the element whose data-total is `total`, up to its first tag. If
        // there is no such element, the result is empty and the comparison fails.
        const auto shown = [&](const char* total) {
            const QRegularExpression cell(QStringLiteral("data-total=\"%1\">([^<]*)<").arg(total));
            return cell.match(dom).captured(1);
        };
        for (const char* total : {"attempts", "passed", "failed", "unfinished", "refused"})
            QCOMPARE(shown(total), QString::number(report.value(total).toInt()));
        // The JSON yield is a fraction; the page shows it times 100 with one decimal and a space,
        // so 0.5 must read "50.0 %".
        QCOMPARE(shown("yield"),
                 QStringLiteral("%1 %").arg(report.value("yield").toDouble() * 100, 0, 'f', 1));
        // The median is shown with one decimal and " s", so 46 reads "46.0 s".
        QCOMPARE(shown("median"),
                 QStringLiteral("%1 s").arg(report.value("median_seconds").toDouble(), 0, 'f', 1));
        // The failures in the station's words, the name escaped, the cable flagged.
        QVERIFY(dom.contains("The radio refused to store its firmware"));
        // The slot "USB <3> & co" must appear escaped, not as markup.
        QVERIFY(dom.contains("USB &lt;3&gt; &amp; co"));
        QVERIFY(dom.contains("fails far more often than the other cables"));

        // Nothing from outside: every src and href stays in the page.
        static const QRegularExpression link(QStringLiteral("\\b(?:src|href)\\s*=\\s*\"([^\"]*)\""),
                                             QRegularExpression::CaseInsensitiveOption);
        // Only fragment links and data: URLs pass; any other target, relative or absolute, fails
        // and shows its value.
        for (auto it = link.globalMatch(dom); it.hasNext();) {
            const QString target = it.next().captured(1);
            QVERIFY2(target.startsWith('#') || target.startsWith("data:"), qPrintable(target));
        }
        // Scripts, stylesheet links and CSS imports could each load something from elsewhere, so
        // none may appear at all.
        QVERIFY(!dom.contains("<script", Qt::CaseInsensitive));
        QVERIFY(!dom.contains("<link", Qt::CaseInsensitive));
        QVERIFY(!dom.contains("@import", Qt::CaseInsensitive));
    }

    // A day chart's labels stay within the chart, however many days it has:
    // a year's last label was cut at the right edge.
    void dayLabelsWithinTheChart_data() {
        QTest::addColumn<int>("days");
        // 366 days from 2026-01-01 runs into the next year, since 2026 has 365 days.
        for (const int days : {1, 14, 60, 366})
            QTest::newRow(qPrintable(QString::number(days))) << days;
    }
    void dayLabelsWithinTheChart() {
        QFETCH(int, days);
        QTemporaryDir dir;
        QByteArray log;
        for (int d = 0; d < days; ++d)
            log += attempt(QStringLiteral("00000000-0000-4000-8000-%1").arg(d, 12, 10, QChar('0')), "bench-1",
                           "USB 1.0",
                           QDateTime(QDate(2026, 1, 1).addDays(d), QTime(9, 0), Qt::UTC).toString(Qt::ISODateWithMs),
                           "none");
        const QString logPath = dir.filePath("updates.jsonl");
        const QString page = dir.filePath("report.html");
        QVERIFY(writeFile(logPath, log));
        QCOMPARE(runProgram({"log", "--html", page, "--utc", logPath}).status, 0);
        QFile file(page);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        static const QRegularExpression label(QStringLiteral("<text x=\"([0-9.]+)\"[^>]*class=\"day\">([^<]*)<"));
        static const QRegularExpression chart(QStringLiteral("<svg class=\"chart\"[^>]*width=\"([0-9]+)\""));
        // Only the first chart's width is read, and every day label on either chart is checked
        // against it.
        const double width = chart.match(html).captured(1).toDouble();
        QVERIFY(width > 0);
        int labels = 0;
        for (const QRegularExpressionMatch& m : label.globalMatch(html)) {
            // Centred on its day, about 6 px a character at the charts' 11 px.
            QVERIFY2(m.captured(1).toDouble() + m.captured(2).size() * 3.2 <= width, qPrintable(m.captured(2)));
            ++labels;
        }
        QVERIFY(labels >= 2); // the first day's, on each of the two charts
    }
};

QTEST_GUILESS_MAIN(CliLogHtmlTest)
#include "tst_cli_log_html.moc"
