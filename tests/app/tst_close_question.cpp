// Closing the window in the middle of an update asks first, and the update
// goes on while the question is shown. Keeping on updating ends as if nothing
// had been asked; a confirmed close abandons the update at its next wait: no
// outcome message, the port closed, nothing sent after, the window gone. An
// update that ends while the question is shown takes the question away and
// shows its outcome; a close after that simply closes. The question itself is a
// window-modal box whose default and Escape answer keep updating.
#include "firmware.h"
#include "radio_setup.h"
#include "window_fixture.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace rqv5;
using namespace rqv5::test;
using sim::Kind;

namespace {

constexpr int DataChunks = 250;

QList<Kind> kindsReceived(const sim::RadioModel& radio) {
    QList<Kind> kinds;
    for (const sim::ReceivedMessage& m : radio.messages())
        kinds.append(m.kind);
    return kinds;
}

} // namespace

class CloseQuestionTest : public QObject {
    Q_OBJECT

private slots:
    // "Keep updating": the update was never held up, completes, and the radio
    // has the image; the window stays, and the next close closes without asking.
    void keepUpdating() {
        WindowFixture f(pacedRadio());
        f.window->show();
        bool runningWhenAsked = false, shownWhileRunning = false;
        f.sim.clock().at(2000, [&] {
            f.window->close();
            runningWhenAsked = f.window->operationRunning();
        });
        f.sim.clock().at(20000, [&] {
            shownWhileRunning = f.question->shown() && f.window->operationRunning();
            f.question->answer(false);
        });
        f.window->cmdStart->click();

        QVERIFY(runningWhenAsked);
        QVERIFY(shownWhileRunning);
        QCOMPARE(f.question->asked, 1);
        QCOMPARE(f.texts(), QStringList{"Completed."});
        QCOMPARE(f.messages[0].title, QStringLiteral("OK"));
        QCOMPARE(f.radio().count(Kind::PG), DataChunks);
        QCOMPARE(f.radio().count(Kind::ED), 1);
        QCOMPARE(updatedFlashMismatch(f.radio().flash(), f.window->image), QString());
        QVERIFY(f.window->isVisible());
        QVERIFY(!f.port->isOpen());

        QVERIFY(f.window->close());
        QVERIFY(!f.window->isVisible());
        QCOMPARE(f.question->asked, 1);
    }

    // Asking twice while the first question is still shown asks once.
    void oneQuestionAtATime() {
        WindowFixture f(pacedRadio());
        f.window->show();
        f.sim.clock().at(2000, [&] { f.window->close(); });
        f.sim.clock().at(3000, [&] { f.window->close(); });
        f.sim.clock().at(4000, [&] { f.question->answer(false); });
        f.window->cmdStart->click();
        QCOMPARE(f.question->asked, 1);
        QCOMPARE(f.texts(), QStringList{"Completed."});
    }

    // "Close": the update is abandoned at its next wait. No outcome, the port is
    // closed, nothing is written after the answer, and the window closes.
    void closeAbandons_data() {
        QTest::addColumn<int>("answerAtMs");
        QTest::addColumn<int>("identifyMs"); // the radio's time over the identify command
        QTest::addColumn<QList<Kind>>("received");

        QTest::newRow("during identify") << 1000 << 3000 << QList<Kind>{Kind::Identify};
        QTest::newRow("during the write")
            << 20000 << 0
            << (QList<Kind>{Kind::Identify, Kind::Connect, Kind::BE} + QList<Kind>(DataChunks, Kind::PG));
    }

    void closeAbandons() {
        QFETCH(int, answerAtMs);
        QFETCH(int, identifyMs);
        QFETCH(QList<Kind>, received);

        WindowFixture f(pacedRadio(
            [identifyMs](auto& o) { o.faultsFor(Kind::Identify).processing = sim::millis(identifyMs); }));
        f.window->show();
        std::int64_t answeredAt = 0;
        f.sim.clock().at(5, [&] { f.window->close(); });
        f.sim.clock().at(answerAtMs, [&] {
            answeredAt = f.sim.clock().now();
            f.question->answer(true);
        });
        f.window->cmdStart->click();

        QCOMPARE(f.question->asked, 1);
        QCOMPARE(f.texts(), QStringList{});
        QVERIFY(!f.port->isOpen());
        QVERIFY(!f.window->clock().timer1Running());
        QVERIFY(!f.window->operationRunning());
        QVERIFY(f.port->writes().size() > 0);
        for (const sim::PortEvent& write : f.port->writes())
            QVERIFY2(write.at <= answeredAt, "a write after the close was confirmed");
        // The step in progress when the answer came was the last to reach the radio.
        const QList<Kind> kinds = kindsReceived(f.radio());
        if (received.last() == Kind::PG) {
            QVERIFY(kinds.size() > 3 && kinds.size() < 3 + DataChunks);
            QCOMPARE(kinds.mid(0, 3), received.mid(0, 3));
            QVERIFY(!kinds.contains(Kind::ED));
        } else {
            QCOMPARE(kinds, received);
        }
        QTRY_VERIFY(!f.window->isVisible());
    }

    // The update ends while the question is still shown: the question goes away
    // before the outcome shows, and the window stays until it is closed again.
    void updateEndsWhileAsked_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("text");
        QTest::newRow("completed") << false << "Completed.";
        QTest::newRow("failed") << true << "Error";
    }

    void updateEndsWhileAsked() {
        QFETCH(bool, silent);
        QFETCH(QString, text);

        WindowFixture f(pacedRadio([silent](auto& o) { o.silent = silent; }));
        f.window->show();
        bool questionShownAtOutcome = true;
        f.onMessage = [&](const RecordedMessage&) { questionShownAtOutcome = f.question->shown(); };
        f.sim.clock().at(1000, [&] { f.window->close(); });
        f.window->cmdStart->click();

        QCOMPARE(f.question->asked, 1);
        QCOMPARE(f.question->withdrawn, 1);
        QVERIFY(!questionShownAtOutcome);
        QCOMPARE(f.texts(), QStringList{text});
        QVERIFY(f.window->isVisible());
        // An answer that comes after all is too late to matter.
        f.question->answer(true);
        QVERIFY(f.window->isVisible());

        QVERIFY(f.window->close());
        QCOMPARE(f.question->asked, 1);
        QVERIFY(!f.window->isVisible());
    }

    // The program's question: a window-modal box that returns at once, says the
    // radio is left without working firmware, keeps updating by default and on
    // Escape, and answers nothing once withdrawn.
    void messageBox_data() {
        QTest::addColumn<QString>("action"); // escape, enter, keep, close, withdraw
        QTest::addColumn<int>("answer");     // -1: none, 0: keep updating, 1: close

        QTest::newRow("Escape") << "escape" << 0;
        QTest::newRow("Enter, the default") << "enter" << 0;
        QTest::newRow("Keep updating") << "keep" << 0;
        QTest::newRow("Close") << "close" << 1;
        QTest::newRow("withdrawn") << "withdraw" << -1;
    }

    void messageBox() {
        QFETCH(QString, action);
        QFETCH(int, answer);

        QWidget parent;
        parent.show();
        auto question = messageBoxCloseQuestion(&parent);
        int answered = -1, answers = 0;
        question->ask([&](bool close) {
            answered = close ? 1 : 0;
            ++answers;
        });

        auto* box = parent.findChild<QMessageBox*>(QStringLiteral("closeQuestion"));
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QVERIFY(box->text().contains(QStringLiteral("without working firmware")));
        auto* keep = box->findChild<QPushButton*>(QStringLiteral("keepUpdating"));
        auto* close = box->findChild<QPushButton*>(QStringLiteral("closeAnyway"));
        QVERIFY(keep && close);
        QCOMPARE(box->defaultButton(), keep);
        QCOMPARE(box->escapeButton(), keep);
        QCOMPARE(answers, 0); // ask() did not wait for the answer

        if (action == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (action == QLatin1String("enter"))
            QTest::keyClick(box, Qt::Key_Return);
        else if (action == QLatin1String("keep"))
            keep->click();
        else if (action == QLatin1String("close"))
            close->click();
        else
            question->withdraw();

        QCOMPARE(answers, answer < 0 ? 0 : 1);
        QCOMPARE(answered, answer);
        QTRY_VERIFY(!parent.findChild<QMessageBox*>(QStringLiteral("closeQuestion")));
    }
};

QTEST_MAIN(CloseQuestionTest)
#include "tst_close_question.moc"
