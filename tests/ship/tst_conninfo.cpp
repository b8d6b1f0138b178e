// A database's conninfo as the program prints it: every part but the password,
// whatever form libpq was given it in.
#include "db/conninfo.h"

#include <QTest>

using namespace rqv5::db;

class TstConninfo : public QObject {
    Q_OBJECT
private slots:
    void printedWithoutPassword_data() {
        QTest::addColumn<QString>("conninfo");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<bool>("hasPassword");
        QTest::newRow("pairs") << "host=db1 user=ship password=hunter2 dbname=rqv5"
                               << "user=ship dbname=rqv5 host=db1" << true;
        QTest::newRow("quoted password") << "host=db1 password='hunter2 with space' user=ship"
                                         << "user=ship host=db1" << true;
        QTest::newRow("URI") << "postgresql://ship:hunter2@db1:5433/rqv5?sslmode=verify-full"
                             << "user=ship dbname=rqv5 host=db1 port=5433 sslmode=verify-full" << true;
        QTest::newRow("URI parameter") << "postgres://db1/rqv5?user=ship&password=hunter2"
                                       << "user=ship dbname=rqv5 host=db1" << true;
        QTest::newRow("no password") << "service=rqv5flash"
                                     << "service=rqv5flash" << false;
        QTest::newRow("a value with a blank") << "host=/tmp/a b"
                                              << "(a connection string libpq cannot read)" << false;
        QTest::newRow("unreadable") << "host=db1 password='hunter2"
                                    << "(a connection string libpq cannot read)" << false;
    }
    void printedWithoutPassword() {
        QFETCH(QString, conninfo);
        QFETCH(QString, printed);
        QFETCH(bool, hasPassword);
        QCOMPARE(printableConninfo(conninfo), printed);
        QCOMPARE(conninfoHasPassword(conninfo), hasPassword);
        QVERIFY(!printableConninfo(conninfo).contains("hunter2"));
        if (const auto problem = conninfoProblem(conninfo))
            QVERIFY2(!problem->contains("hunter2"), qPrintable(*problem));
    }
};

QTEST_GUILESS_MAIN(TstConninfo)
#include "tst_conninfo.moc"
