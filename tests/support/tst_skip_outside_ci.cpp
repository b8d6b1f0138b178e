// The rule every test that may skip goes through: on a machine that lacks
// what the test needs it skips, in CI (CI=true) the same reason is a failure.
// The test runs a one-line test program (this executable, with
// RQV5_SKIP_PROBE set) and reads its outcome.

#include "skip_outside_ci.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

namespace {

// The test that cannot run here.
class SkipProbe : public QObject {
    Q_OBJECT

private slots:
    void needsWhatThisMachineLacks() { RQV5_SKIP_OUTSIDE_CI("no such device on this machine"); }
};

} // namespace

class SkipOutsideCiTest : public QObject {
    Q_OBJECT

private slots:
    void outcome_data() {
        QTest::addColumn<QByteArray>("ci"); // the CI variable, null: unset
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("verdict");

        QTest::newRow("no CI variable") << QByteArray() << 0 << QByteArray("SKIP   : ");
        QTest::newRow("CI=true") << QByteArray("true") << 1 << QByteArray("FAIL!  : ");
        // Only what CI sets counts; anything else is a developer's machine.
        QTest::newRow("CI=false") << QByteArray("false") << 0 << QByteArray("SKIP   : ");
        QTest::newRow("CI empty") << QByteArray("") << 0 << QByteArray("SKIP   : ");
    }

    void outcome() {
        QFETCH(QByteArray, ci);
        QFETCH(int, status);
        QFETCH(QByteArray, verdict);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RQV5_SKIP_PROBE"), QStringLiteral("1"));
        env.remove(QStringLiteral("CI"));
        if (!ci.isNull())
            env.insert(QStringLiteral("CI"), QString::fromLatin1(ci));
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        const QByteArray out = probe.readAllStandardOutput();
        QVERIFY2(
            out.contains(verdict + "SkipProbe::needsWhatThisMachineLacks() no such device on this machine"),
            out.constData());
        QCOMPARE(out.contains("in CI every test must run"), status != 0);
        QCOMPARE(probe.exitCode(), status);
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("RQV5_SKIP_PROBE")) {
        SkipProbe probe;
        return QTest::qExec(&probe);
    }
    SkipOutsideCiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_skip_outside_ci.moc"
