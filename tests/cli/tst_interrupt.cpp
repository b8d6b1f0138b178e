// The signals the command line reacts to, in this process: what each tells,
// and a signal ignored when the program began (nohup's SIGHUP) left ignored.
#include "cli/interrupt.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>

using namespace rqv5::cli;

namespace {

bool isIgnored(int number) {
    struct sigaction now {};
    ::sigaction(number, nullptr, &now);
    return now.sa_handler == SIG_IGN;
}

void setIgnored(int number, bool ignored) {
    struct sigaction action {};
    action.sa_handler = ignored ? SIG_IGN : SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
}

} // namespace

class InterruptTest : public QObject {
    Q_OBJECT

private slots:
    // `ignored` was ignored before the notifier came (nohup, a background job):
    // raised, it tells nothing and ends nothing, and stays ignored after the
    // notifier is gone. `told`, not ignored, still comes through.
    void ignoredSignalStaysIgnored_data() {
        QTest::addColumn<int>("ignored");
        QTest::addColumn<int>("told");
        QTest::newRow("nohup: SIGHUP") << int(SIGHUP) << int(SIGTERM);
        QTest::newRow("background job: SIGINT") << int(SIGINT) << int(SIGHUP);
        QTest::newRow("SIGTERM") << int(SIGTERM) << int(SIGINT);
    }

    void ignoredSignalStaysIgnored() {
        QFETCH(int, ignored);
        QFETCH(int, told);
        setIgnored(ignored, true);
        {
            InterruptNotifier notifier(nullptr, InterruptNotifier::Second::Notifies);
            QSignalSpy signalled(&notifier, &InterruptNotifier::signalled);
            QVERIFY(isIgnored(ignored));
            ::raise(ignored);
            ::raise(told); // comes after the ignored one would have
            QTRY_COMPARE(signalled.size(), 1);
            QCOMPARE(signalled.first().first().toInt(), told);
            QCOMPARE(notifier.signalNumber(), told);
        }
        QVERIFY(isIgnored(ignored));
        QVERIFY(!isIgnored(told));
        setIgnored(ignored, false);
    }

    // Signals not ignored are each told with their count; the second Ctrl-C
    // comes as secondInterrupt() where only Ctrl-C abandons, repeated SIGHUPs
    // do not.
    void signalsAreTold_data() {
        QTest::addColumn<QList<int>>("raised");
        QTest::addColumn<int>("seconds");
        QTest::newRow("two SIGINTs") << QList<int>{SIGINT, SIGINT} << 1;
        QTest::newRow("SIGHUP three times") << QList<int>{SIGHUP, SIGHUP, SIGHUP} << 0;
        QTest::newRow("SIGTERM twice") << QList<int>{SIGTERM, SIGTERM} << 0;
        QTest::newRow("SIGHUP then SIGINT") << QList<int>{SIGHUP, SIGINT} << 0;
    }

    void signalsAreTold() {
        QFETCH(QList<int>, raised);
        QFETCH(int, seconds);
        InterruptNotifier notifier(nullptr, InterruptNotifier::Second::CtrlCOnly);
        QSignalSpy signalled(&notifier, &InterruptNotifier::signalled);
        QSignalSpy second(&notifier, &InterruptNotifier::secondInterrupt);
        for (const int number : raised)
            ::raise(number);
        QTRY_COMPARE(signalled.size(), raised.size());
        QCOMPARE(second.size(), seconds);
        QCOMPARE(notifier.signalNumber(), raised.first());
        QHash<int, int> counts;
        for (qsizetype i = 0; i < raised.size(); ++i) {
            QCOMPARE(signalled.at(i).at(0).toInt(), raised[i]);
            QCOMPARE(signalled.at(i).at(1).toInt(), ++counts[raised[i]]);
        }
    }
};

QTEST_GUILESS_MAIN(InterruptTest)
#include "tst_interrupt.moc"
