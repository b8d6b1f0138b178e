// `rqv5flash ship` and `rqv5flash log --database` through TLS, as a site runs
// them: the server verified against the site's CA and its name
// (sslmode=verify-full), refused clearly when it cannot be, and the client
// key's passphrase, from a service file, never printed.
#include "bench_log.h"
#include "cli_program.h"
#include "db/conninfo.h"
#include "pg_cluster.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace rqv5;
using rqv5::test::BenchLog;
using rqv5::test::PgCluster;
using rqv5::test::ProgramRun;

namespace {

// The client key is encrypted under this passphrase in initTestCase, and keyPassphraseNeverPrinted
// writes the same value into the service file and searches every output for it, so changing it
// here changes both sides together.
constexpr const char* KeyPassphrase = "key-secret-5813";

} // namespace

class TstTls : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Made in initTestCase; when the cluster is not ok there, the certificates are never made and
    // each test skips through RQV5_REQUIRE_PG.
    std::unique_ptr<PgCluster> cluster_;

    // openssl run with `arguments` in the test's folder.
    bool openssl(const QStringList& arguments) {
        QProcess p;
        p.setWorkingDirectory(dir_.path());
        p.start(QStringLiteral("openssl"), arguments);
        // A run fails on any of three things: no finish within 60 s, a crash, or a nonzero exit.
        // Each logs the arguments and standard error and returns false, so the caller's QVERIFY
        // fails.
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            qWarning("openssl %s: %s %s", qPrintable(arguments.join(' ')), qPrintable(p.errorString()),
                     p.readAllStandardError().constData());
            return false;
        }
        return true;
    }

    bool writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        // The && chain stops at the first step that fails. The file ends up readable and writable
        // by its owner only.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
               file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    ProgramRun run(const QStringList& arguments, const QString& service = {}) {
        QProcessEnvironment env = rqv5::test::terminalEnvironment();
        // PGSERVICEFILE always points into the test folder, even before any row has written it.
        // PGSERVICE is removed when no service is given, so a value from the runner's environment
        // cannot add settings to the connection.
        env.insert("PGSERVICEFILE", dir_.filePath("pg_service.conf"));
        if (service.isEmpty())
            env.remove("PGSERVICE");
        else
            env.insert("PGSERVICE", service);
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(RQV5_PROGRAM), arguments);
        return rqv5::test::finishProgram(process);
    }

    // A log of one attempt, ready to ship.
    QString oneAttempt() {
        // The log is named by the data tag, so each row gets its own file, e.g. "another
        // CA.jsonl". It is removed first, so the append starts from an empty log.
        const QString path = dir_.filePath(QStringLiteral("%1.jsonl").arg(QTest::currentDataTag()));
        QFile::remove(path);
        BenchLog log(path, "bench-1");
        // Returns an empty path when the append fails; every caller QVERIFYs that it is not empty.
        return log.append(log.attempt(0)) ? path : QString();
    }

private slots:
    void initTestCase() {
        cluster_ = std::make_unique<PgCluster>(PgCluster::Tls);
        if (!cluster_->ok())
            return;
        // Arguments for a P-256 EC key, shared by both req calls below.
        const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1"};
        // A CA the server's certificate is not signed by.
        QVERIFY(openssl(QStringList{"req", "-x509"} + ec +
                        QStringList{"-nodes", "-keyout", "other-ca.key", "-out", "other-ca.crt", "-days", "2",
                                    "-subj", "/CN=another CA"}));
        // The client's certificate, its key kept under a passphrase.
        QVERIFY(
            openssl(QStringList{"req", "-x509"} + ec +
                    QStringList{"-keyout", "client.key", "-passout", QStringLiteral("pass:") + KeyPassphrase,
                                "-out", "client.crt", "-days", "2", "-subj", "/CN=rqv5"}));
        // libpq refuses a client key that the group or others can read, so the key is narrowed to
        // its owner.
        QVERIFY(QFile::setPermissions(dir_.filePath("client.key"), QFile::ReadOwner | QFile::WriteOwner));
    }

    void init() {
        // State goes to a folder per function and row, e.g. "state-serverVerified-another CA", so
        // nothing the program keeps carries over from one row to the next.
        qputenv(
            "XDG_STATE_HOME",
            dir_.filePath(
                    QStringLiteral("state-%1-%2").arg(QTest::currentTestFunction(), QTest::currentDataTag()))
                .toUtf8());
        if (cluster_->ok())
            QVERIFY2(cluster_->reset(), qPrintable(cluster_->error()));
    }

    // The server verified, records are shipped and reported; a server that
    // cannot be verified, or a connection without TLS, is refused with the
    // server named and why.
    void serverVerified_data() {
        // change is a regular expression applied to tlsConninfo, and with is its replacement. said
        // lists fragments expected on the standard error of both runs, with %1 standing for the
        // port. An empty said means both runs must succeed.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("verified") << ""
                                  << "" << QStringList{};
        // \S+ takes the whole sslrootcert value up to the next space and swaps in the CA that did
        // not sign the server's certificate.
        QTest::newRow("another CA") << "sslrootcert=\\S+"
                                    << "sslrootcert=" + dir_.filePath("other-ca.crt")
                                    << QStringList{"cannot connect to the database on localhost as user rqv5",
                                                   "port %1 failed: SSL error: certificate verify failed"};
        QTest::newRow("another name")
            << "host=localhost hostaddr=127.0.0.1"
            << "host=127.0.0.1"
            << QStringList{"cannot connect to the database on 127.0.0.1 as user rqv5",
                           "port %1 failed: server certificate for \"localhost\" (and 1 other name) does not "
                           "match host name \"127.0.0.1\""};
        // The expected FATAL message shows the server itself refusing an unencrypted connection,
        // because pg_hba.conf has no entry for it.
        QTest::newRow("no TLS") << "sslmode=verify-full"
                                << "sslmode=disable"
                                << QStringList{
                                       "cannot connect to the database on localhost as user rqv5",
                                       "port %1 failed: FATAL:  no pg_hba.conf entry for host "
                                       "\"127.0.0.1\", user \"rqv5\", database \"rqv5\", no encryption"};
    }
    void serverVerified() {
        QFETCH(QString, change);
        QFETCH(QString, with);
        QFETCH(QStringList, said);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        // The conninfo is copied first because replace works in place. In the "verified" row the
        // empty pattern matches only empty spans and puts nothing in them, so the conninfo is
        // unchanged.
        const QString database = QString(pg.tlsConninfo()).replace(QRegularExpression(change), with);
        // Fails a row whose pattern no longer matches tlsConninfo; without this check, that row
        // would run against the unchanged conninfo.
        QVERIFY(change.isEmpty() || database != pg.tlsConninfo());
        const QString log = oneAttempt();
        QVERIFY(!log.isEmpty());
        // Both commands run before anything is checked, so the refusal is seen from ship and from
        // log alike.
        const ProgramRun ship = run({"ship", "--once", "--database", database, log});
        const ProgramRun report = run({"log", "--database", database, "--json"});
        if (said.isEmpty()) {
            QVERIFY2(ship.status == 0, ship.err.constData());
            // ship's "shipping to" line and the report's database field must both equal
            // printableConninfo exactly, and that text must still show verify-full.
            const QString printed = db::printableConninfo(database);
            QVERIFY(printed.contains("sslmode=verify-full"));
            QVERIFY2(ship.err.contains("shipping to " + printed.toUtf8() + "\n"), ship.err.constData());
            // A non-null ended means the attempt arrived as finished, not just started.
            QCOMPARE(pg.scalar("SELECT count(*) FROM attempts WHERE ended IS NOT NULL"), "1");
            QVERIFY2(report.status == 0, report.err.constData());
            const QJsonObject json = QJsonDocument::fromJson(report.out).object();
            QCOMPARE(json.value("attempts").toInt(), 1);
            QCOMPARE(json.value("database").toString(), printed);
            return;
        }
        QCOMPARE(ship.status, 1);
        QCOMPARE(report.status, 1);
        for (const QString& part : said) {
            // Filling in the port turns each fragment into libpq's "port N failed" wording for
            // this cluster.
            const QByteArray message = QString(part).replace("%1", pg.port()).toUtf8();
            QVERIFY2(ship.err.contains(message), ship.err.constData());
            QVERIFY2(report.err.contains(message), report.err.constData());
        }
        // init reset the cluster, so a missing attempts table shows that the refused runs never
        // created the schema.
        QCOMPARE(pg.scalar("SELECT count(*) FROM pg_tables WHERE tablename = 'attempts'"), "0");
    }

    // The client key's passphrase, from a service file named in the
    // conninfo or by PGSERVICE, opens the key and is printed nowhere: not in
    // ship's "shipping to", not in the report's database. A wrong one is
    // refused, not shown either.
    void keyPassphraseNeverPrinted_data() {
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<bool>("inConninfo");
        QTest::newRow("service in the conninfo") << KeyPassphrase << true;
        QTest::newRow("service from PGSERVICE") << KeyPassphrase << false;
        QTest::newRow("wrong passphrase") << "not-the-key-secret" << true;
    }
    void keyPassphraseNeverPrinted() {
        QFETCH(QString, passphrase);
        QFETCH(bool, inConninfo);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        // The service file is rewritten for each row with that row's passphrase. It must exist
        // before the runs, because run always points PGSERVICEFILE at it.
        QVERIFY(writeFile(dir_.filePath("pg_service.conf"),
                          QStringLiteral("[rqv5tls]\nsslcert=%1\nsslkey=%2\nsslpassword=%3\n")
                              .arg(dir_.filePath("client.crt"), dir_.filePath("client.key"), passphrase)
                              .toUtf8()));
        // The service is named either in the conninfo or through PGSERVICE, never both.
        const QString database = inConninfo ? "service=rqv5tls " + pg.tlsConninfo() : pg.tlsConninfo();
        const QString service = inConninfo ? QString() : QStringLiteral("rqv5tls");
        const QString log = oneAttempt();
        QVERIFY(!log.isEmpty());
        const ProgramRun ship = run({"ship", "--once", "--database", database, log}, service);
        const ProgramRun report = run({"log", "--database", database, "--json"}, service);
        // This check comes before any status check, so even a failing run, including one given the
        // wrong passphrase, must not print it.
        for (const ProgramRun* r : {&ship, &report})
            QVERIFY2(!r->out.contains(passphrase.toUtf8()) && !r->err.contains(passphrase.toUtf8()),
                     r->err.constData());
        if (passphrase != KeyPassphrase) {
            QCOMPARE(ship.status, 1);
            // This is libpq's message when the passphrase does not decrypt the key.
            QVERIFY2(ship.err.contains("could not load private key file"), ship.err.constData());
            QCOMPARE(report.status, 1);
            return;
        }
        // Both print the conninfo as given, the service's name and all.
        const QString printed = db::printableConninfo(database);
        // service= appears in the printed form only when the conninfo itself named the service; a
        // service given through PGSERVICE leaves no trace there.
        QVERIFY(printed.contains("sslrootcert=") && printed.contains("service=") == inConninfo);
        QVERIFY2(ship.status == 0, ship.err.constData());
        QVERIFY2(ship.err.contains("shipping to " + printed.toUtf8() + "\n"), ship.err.constData());
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts"), "1");
        QVERIFY2(report.status == 0, report.err.constData());
        QCOMPARE(QJsonDocument::fromJson(report.out).object().value("database").toString(), printed);
    }
};

// QTest runs initTestCase once, then init before every row of every test slot.
QTEST_GUILESS_MAIN(TstTls)
#include "tst_tls.moc"
