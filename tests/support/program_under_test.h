#pragma once

// The window on the program's own port (QSerialPort), Timer1 and blocking
// yield, with COM1 wired to a device through RQV5_COM1 and a recorder in place
// of its message boxes: what end-to-end tests run against the radio simulator
// program on a pseudo-terminal.

#include "app/frm_main.h"
#include "app/widgets.h"
#include "recorded_message.h"

#include <QList>
#include <QProgressBar>
#include <QStringList>
#include <QTimer>
#include <memory>

namespace rqv5::test {

class ProgramUnderTest {
public:
    explicit ProgramUnderTest(const QString& device, int deadlineMs) {
        wire(device);
        WindowEnvironment env;
        env.presenter = [this](const QString& text, const QString& title, MessageIcon icon,
                               const QString& informative) {
            messages.append({text, title, icon, informative, window->hourglass(), !window->bar->isHidden()});
            portOpenAtMessage = window->MSComm1().isOpen();
        };
        window = std::make_unique<frmMain>(std::move(env));
        window->Timer1->setInterval(deadlineMs);
    }
    ~ProgramUnderTest() { qunsetenv("RQV5_COM1"); }
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    // COM1 is resolved at every open, so this also moves a running program.
    static void wire(const QString& device) { qputenv("RQV5_COM1", device.toLocal8Bit()); }

    // The service panel, revealed as the operator does it.
    void revealServicePanel() {
        for (int i = 0; i < frmMain::RevealCount; ++i)
            window->Text1_DblClick();
    }

    QStringList texts() const {
        QStringList t;
        for (const auto& m : messages)
            t << m.text;
        return t;
    }

    std::unique_ptr<frmMain> window;
    QList<RecordedMessage> messages;
    bool portOpenAtMessage = false; // at the latest message
};

} // namespace rqv5::test
