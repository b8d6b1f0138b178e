// A database's conninfo as the program prints it: every part but its secrets
// (the password, the client key's passphrase), whatever form libpq was given
// them in.
#include "db/conninfo.h"

#include <QTest>

using namespace rqv5::db;

class TstConninfo : public QObject {
    Q_OBJECT
private slots:
    // The secrets are libpq's own: those it would never show in a dialog.
    void secretsAreLibpqs() {
        QVERIFY(secretOptions().contains("password"));
        QVERIFY(secretOptions().contains("sslpassword"));
        QVERIFY(!secretOptions().contains("sslkey"));
        QVERIFY(!secretOptions().contains("user"));
    }

    void printedWithoutSecrets_data() {
        QTest::addColumn<QString>("conninfo");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QStringList>("secrets");
        const QStringList none;
        const QStringList password{"password"};
        QTest::newRow("pairs") << "host=db1 user=ship password=hunter2 dbname=rqv5"
                               << "user=ship dbname=rqv5 host=db1" << password;
        QTest::newRow("quoted password") << "host=db1 password='hunter2 with space' user=ship"
                                         << "user=ship host=db1" << password;
        QTest::newRow("URI") << "postgresql://ship:hunter2@db1:5433/rqv5?sslmode=verify-full"
                             << "user=ship dbname=rqv5 host=db1 port=5433 sslmode=verify-full" << password;
        QTest::newRow("URI parameter") << "postgres://db1/rqv5?user=ship&password=hunter2"
                                       << "user=ship dbname=rqv5 host=db1" << password;
        QTest::newRow("key passphrase")
            << "host=db1 sslmode=verify-full sslkey=/etc/rqv5/ship.key sslpassword=hunter2"
            << "host=db1 sslmode=verify-full sslkey=/etc/rqv5/ship.key" << QStringList{"sslpassword"};
        QTest::newRow("key passphrase in a URI")
            << "postgresql://ship@db1/rqv5?sslpassword=hunter2"
            << "user=ship dbname=rqv5 host=db1" << QStringList{"sslpassword"};
        QTest::newRow("both") << "postgresql://ship:hunter2@db1/rqv5?sslpassword='hunter2'"
                              << "user=ship dbname=rqv5 host=db1" << QStringList{"password", "sslpassword"};
        QTest::newRow("empty password") << "host=db1 password=''"
                                        << "host=db1" << none;
        QTest::newRow("no secret") << "service=rqv5flash"
                                   << "service=rqv5flash" << none;
        QTest::newRow("a value with a blank") << "host=/tmp/a b"
                                              << "(a connection string libpq cannot read)" << none;
        QTest::newRow("unreadable") << "host=db1 password='hunter2"
                                    << "(a connection string libpq cannot read)" << none;
        QTest::newRow("unreadable key passphrase") << "host=db1 sslpassword='hunter2"
                                                   << "(a connection string libpq cannot read)" << none;
        // libpq's complaint quotes what it could not read: here the password.
        QTest::newRow("a password that lost its =") << "host=db1 user=ship passwordhunter2"
                                                    << "(a connection string libpq cannot read)" << none;
        QTest::newRow("a URI's password badly escaped") << "postgresql://ship:hunter2%zz@db1/rqv5"
                                                        << "(a connection string libpq cannot read)" << none;
    }
    void printedWithoutSecrets() {
        QFETCH(QString, conninfo);
        QFETCH(QString, printed);
        QFETCH(QStringList, secrets);
        QCOMPARE(printableConninfo(conninfo), printed);
        QCOMPARE(conninfoSecrets(conninfo), secrets);
        QVERIFY(!printableConninfo(conninfo).contains("hunter2"));
        if (const auto problem = conninfoProblem(conninfo))
            QVERIFY2(!problem->contains("hunter2") && !problem->isEmpty(), qPrintable(*problem));
    }
};

QTEST_GUILESS_MAIN(TstConninfo)
#include "tst_conninfo.moc"
