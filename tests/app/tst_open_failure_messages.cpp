// A step that fails because its port could not be opened: the message keeps its
// text, title and icon, and says under it why and what to do - the device,
// "permission denied" with the dialout command, "no such device" with the cable
// and the COM number, "busy" with the other program. Only the failure of that
// very step is explained. With no COM item checked the port is COM17, and the
// program's real port opens nothing, whatever RQV5_COM17 names.
#include "pty_available.h"
#include "pty_pair.h"
#include "radio_setup.h"
#include "window_fixture.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace rqv5;
using namespace rqv5::test;
using sim::Kind;
using Reason = PortOpenFailure::Reason;

Q_DECLARE_METATYPE(rqv5::PortOpenFailure::Reason)

namespace {

// The simulated port, except that chosen opens fail with a given reason, as
// the program's port reports them. It keeps its last failure until the window
// tells it to forget, so that a stale explanation would show.
class RefusingPort : public SerialPort {
public:
    explicit RefusingPort(std::unique_ptr<sim::SimulatedPort> inner) : inner_(std::move(inner)) {}

    QList<int> refusedOpens; // 1 is the first open
    PortOpenFailure failure;

    void setSettings(std::string_view settings) override { inner_->setSettings(settings); }
    LineSettings settings() const override { return inner_->settings(); }
    void setPortNumber(int number) override { inner_->setPortNumber(number); }
    int portNumber() const override { return inner_->portNumber(); }
    bool isOpen() const override { return inner_->isOpen(); }
    void open() override {
        if (refusedOpens.contains(++opens_)) {
            failure.com = inner_->portNumber();
            last_ = failure;
            throw PortError(failure.summary().english().toStdString());
        }
        inner_->open();
    }
    void close() override { inner_->close(); }
    std::optional<PortOpenFailure> lastOpenFailure() const override { return last_; }
    void clearOpenFailure() override { last_.reset(); }
    void write(const QByteArray& bytes) override { inner_->write(bytes); }
    int bytesWaiting() override { return inner_->bytesWaiting(); }
    QByteArray readAll() override { return inner_->readAll(); }

private:
    std::unique_ptr<sim::SimulatedPort> inner_;
    std::optional<PortOpenFailure> last_;
    int opens_ = 0;
};

struct Refusing {
    std::unique_ptr<WindowFixture> fixture;
    RefusingPort* port = nullptr;
};

Refusing refusingWindow(sim::RadioOptions options = {}) {
    Refusing r;
    r.fixture = std::make_unique<WindowFixture>(
        std::move(options), sim::PortSetup{}, [&r](std::unique_ptr<sim::SimulatedPort> inner) {
            auto port = std::make_unique<RefusingPort>(std::move(inner));
            r.port = port.get();
            return port;
        });
    for (int i = 0; i < frmMain::RevealCount; ++i)
        r.fixture->window->Text1_DblClick();
    return r;
}

} // namespace

class OpenFailureMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        qunsetenv("RQV5_COM1");
        qunsetenv("RQV5_COM17");
    }

    // Each reason under each kind of message: the text, title and icon stay as
    // they are, and the informative text names the device, the reason and the fix.
    void reasonUnderTheMessage_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<int>>("refused");
        QTest::addColumn<Reason>("reason");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QStringList>("fix"); // each must be in the informative text

        const QString usb = QStringLiteral("/dev/ttyUSB0");
        const QStringList dialout{"sudo usermod -aG dialout $USER", "log out and in again"};
        QTest::newRow("Start, identify, permission denied")
            << "cmdStart" << QList<int>{1} << Reason::PermissionDenied << usb << "Error"
            << "COM1 (/dev/ttyUSB0): permission denied" << dialout;
        QTest::newRow("Start, identify, no such device")
            << "cmdStart" << QList<int>{1} << Reason::NoSuchDevice << usb << "Error"
            << "COM1 (/dev/ttyUSB0): no such device" << QStringList{"cable", "COM1"};
        QTest::newRow("Start, identify, COM number with no device")
            << "cmdStart" << QList<int>{1} << Reason::NoSuchDevice << ""
            << "Error"
            << "COM1: no such device" << QStringList{"cable", "COM1", "RQV5_COM1"};
        QTest::newRow("Start, identify, busy")
            << "cmdStart" << QList<int>{1} << Reason::Busy << usb << "Error"
            << "COM1 (/dev/ttyUSB0): busy" << QStringList{"Another program holds /dev/ttyUSB0"};
        QTest::newRow("Start, connect, busy")
            << "cmdStart" << QList<int>{2} << Reason::Busy << usb << "Connect failed."
            << "COM1 (/dev/ttyUSB0): busy" << QStringList{"Another program holds /dev/ttyUSB0"};
        QTest::newRow("Start, erase, no such device")
            << "cmdStart" << QList<int>{3} << Reason::NoSuchDevice << usb << "Erase failed."
            << "COM1 (/dev/ttyUSB0): no such device" << QStringList{"cable", "COM1"};
        QTest::newRow("Start, write, permission denied")
            << "cmdStart" << QList<int>{4} << Reason::PermissionDenied << usb << "Write failed."
            << "COM1 (/dev/ttyUSB0): permission denied" << dialout;
        QTest::newRow("Start, end, busy")
            << "cmdStart" << QList<int>{5} << Reason::Busy << usb << "Disconnect failed."
            << "COM1 (/dev/ttyUSB0): busy" << QStringList{"Another program holds /dev/ttyUSB0"};
        QTest::newRow("Connect button, no COM port chosen")
            << "Command11" << QList<int>{1} << Reason::NotChosen << ""
            << "Connect failed."
            << "no COM port chosen" << QStringList{"COM menu"};
        QTest::newRow("Write button, permission denied")
            << "Command9" << QList<int>{1} << Reason::PermissionDenied << usb << "Write failed."
            << "COM1 (/dev/ttyUSB0): permission denied" << dialout;
        QTest::newRow("Disconnect button, other")
            << "Command10" << QList<int>{1} << Reason::Other << usb << "Disconnect failed."
            << "COM1 (/dev/ttyUSB0): cannot be opened (Input/output error)" << QStringList{"cable"};
    }

    void reasonUnderTheMessage() {
        QFETCH(QString, button);
        QFETCH(QList<int>, refused);
        QFETCH(Reason, reason);
        QFETCH(QString, device);
        QFETCH(QString, text);
        QFETCH(QString, firstLine);
        QFETCH(QStringList, fix);

        Refusing r = refusingWindow();
        r.port->refusedOpens = refused;
        r.port->failure = {0, device, reason, QStringLiteral("Input/output error")};
        r.fixture->window->findChild<QPushButton*>(button)->click();

        const auto& messages = r.fixture->messages;
        QCOMPARE(r.fixture->texts(), QStringList{text});
        QCOMPARE(messages[0].title, QStringLiteral("NG"));
        QCOMPARE(messages[0].icon, MessageIcon::Warning);
        const QStringList lines = messages[0].informative.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], firstLine);
        for (const QString& part : fix)
            QVERIFY2(lines[1].contains(part), qPrintable(lines[1]));
        if (!device.isEmpty())
            QVERIFY(messages[0].informative.contains(device));
        QVERIFY(!r.fixture->port->isOpen());
    }

    // Each step's message tells only of its own open, also right after a step
    // whose open failed.
    void onlyThatStepsFailure_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<bool>>("explained");

        QTest::newRow("Start twice, the first open refused, then a silent radio")
            << "cmdStart" << QStringList{"Error", "Error"} << QList<bool>{true, false};
        QTest::newRow("Connect twice")
            << "Command11" << QStringList{"Connect failed.", "Connect failed."} << QList<bool>{true, false};
    }

    void onlyThatStepsFailure() {
        QFETCH(QString, button);
        QFETCH(QStringList, texts);
        QFETCH(QList<bool>, explained);

        Refusing r = refusingWindow(radioWith([](auto& o) { o.silent = true; }));
        r.port->refusedOpens = {1};
        r.port->failure = {0, QStringLiteral("/dev/ttyUSB0"), Reason::Busy, {}};
        QPushButton* pressed = r.fixture->window->findChild<QPushButton*>(button);
        pressed->click();
        pressed->click();

        QCOMPARE(r.fixture->texts(), texts);
        for (int i = 0; i < explained.size(); ++i)
            QCOMPARE(r.fixture->messages[i].informative.contains(QStringLiteral("busy")), explained[i]);
    }

    // Passing steps never carry an explanation.
    void passingStepsExplainNothing() {
        Refusing r = refusingWindow();
        r.fixture->window->cmdStart->click();
        QCOMPARE(r.fixture->texts(), QStringList{"Completed."});
        QCOMPARE(r.fixture->messages[0].informative, QString());
    }

    // The program's message box: the text, title and icon as given, and the
    // informative text under them only when there is one, selectable for copying.
    void programsMessageBox_data() {
        QTest::addColumn<QString>("informative");
        QTest::newRow("with an explanation")
            << "COM1 (/dev/ttyUSB0): busy\nAnother program holds /dev/ttyUSB0.";
        QTest::newRow("without") << "";
    }

    void programsMessageBox() {
        QFETCH(QString, informative);
        QWidget parent;
        parent.show();
        QString title, text, shownInformative;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool selectable = false;
        QTimer::singleShot(0, &parent, [&] {
            auto* box = parent.findChild<QMessageBox*>();
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            shownInformative = box->informativeText();
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
                selectable = label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
            box->accept();
        });
        messageBoxPresenter (&parent)(QStringLiteral("Error"), QStringLiteral("NG"), MessageIcon::Warning,
                                      informative);
        QCOMPARE(title, QStringLiteral("NG"));
        QCOMPARE(text, QStringLiteral("Error"));
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(shownInformative, informative);
        QCOMPARE(selectable, !informative.isEmpty());
    }

    // The program's real port: COM1 wired to a pseudo-terminal receives the
    // identify command; with no COM item checked (COM17) nothing is opened and
    // nothing sent, although RQV5_COM17 names the same device.
    void comSeventeenOpensNothing_data() {
        QTest::addColumn<int>("checked"); // 0: none
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("firstLine");

        // Nobody at the other end of the pseudo-terminal: not even an echo.
        QTest::newRow("COM1 checked")
            << 1 << QByteArray("QZ~RQ-V5\r") << "QZ~RQ-V5: nothing came back, not even the echo";
        QTest::newRow("none checked") << 0 << QByteArray() << "no COM port chosen";
    }

    void comSeventeenOpensNothing() {
        QFETCH(int, checked);
        QFETCH(QByteArray, sent);
        QFETCH(QString, firstLine);
        RQV5_REQUIRE_PTY();

        PtyPair pty;
        QVERIFY(pty.ok());
        qputenv("RQV5_COM1", pty.slave().toLocal8Bit());
        qputenv("RQV5_COM17", pty.slave().toLocal8Bit());
        QList<RecordedMessage> messages;
        WindowEnvironment env;
        env.presenter = [&messages](const QString& text, const QString& title, MessageIcon icon,
                                    const QString& informative) {
            messages.append({text, title, icon, informative});
        };
        frmMain window(std::move(env));
        window.Timer1->setInterval(100); // no radio answers: keep the deadline short
        window.mnuCom_Click(checked);
        QCOMPARE(window.GetCOM(), std::int16_t(checked == 0 ? 17 : checked));

        window.cmdStart->click();

        QCOMPARE(pty.received(), sent);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QStringLiteral("Error"));
        QCOMPARE(messages[0].informative.section(QLatin1Char('\n'), 0, 0), firstLine);
        if (checked == 0)
            QVERIFY(messages[0].informative.contains(QStringLiteral("COM menu")));
        QVERIFY(!window.MSComm1().isOpen());
    }
};

QTEST_MAIN(OpenFailureMessagesTest)
#include "tst_open_failure_messages.moc"
