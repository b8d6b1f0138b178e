#pragma once

// The program's window wired to the in-process radio on a virtual clock, with a
// message recorder in place of modal message boxes, so no test ever blocks.

#include "app/frm_main.h"
#include "app/widgets.h"
#include "inproc_radio.h"
#include "recorded_message.h"

#include <QList>
#include <QProgressBar>
#include <functional>
#include <memory>
#include <utility>

namespace rqv5::test {

// The question before closing mid-update, answered by the test: it records
// that it was asked and withdrawn, and answer() gives the user's answer.
class ScriptedCloseQuestion : public CloseQuestion {
public:
    void ask(std::function<void(bool close)> answered) override {
        ++asked;
        pending_ = std::move(answered);
    }
    void withdraw() override {
        ++withdrawn;
        pending_ = nullptr;
    }
    bool shown() const { return static_cast<bool>(pending_); }
    void answer(bool close) {
        auto answered = std::exchange(pending_, nullptr);
        if (answered)
            answered(close);
    }

    int asked = 0;
    int withdrawn = 0;

private:
    std::function<void(bool)> pending_;
};

class WindowFixture {
public:
    // The port the window gets is wired to the in-process radio; `wrapPort` may
    // put a port of the test's own around it.
    using PortWrapper = std::function<std::unique_ptr<SerialPort>(std::unique_ptr<sim::SimulatedPort>)>;

    explicit WindowFixture(sim::RadioOptions options = {}, sim::PortSetup ports = {},
                           const PortWrapper& wrapPort = {})
        : sim(std::move(options), std::move(ports)) {
        WindowEnvironment env;
        auto simulated = sim.makePort();
        port = simulated.get();
        if (wrapPort)
            env.port = wrapPort(std::move(simulated));
        else
            env.port = std::move(simulated);
        env.clock = &sim.clock();
        auto asked = std::make_unique<ScriptedCloseQuestion>();
        question = asked.get();
        env.closeQuestion = std::move(asked);
        env.presenter = [this](const QString& text, const QString& title, MessageIcon icon,
                               const QString& informative) {
            messages.append({text, title, icon, informative, window->hourglass(), !window->bar->isHidden(),
                             sim.clock().nowMs()});
            if (onMessage)
                onMessage(messages.last());
        };
        window = std::make_unique<frmMain>(std::move(env));
    }

    sim::RadioModel& radio() { return sim.radio(); }
    QStringList texts() const {
        QStringList t;
        for (const auto& m : messages)
            t << m.text;
        return t;
    }

    sim::InProcessRadio sim;
    sim::SimulatedPort* port = nullptr;
    QList<RecordedMessage> messages;
    // Runs while a message is "open", e.g. to look at the window at that moment.
    std::function<void(const RecordedMessage&)> onMessage;
    ScriptedCloseQuestion* question = nullptr; // owned by the window
    std::unique_ptr<frmMain> window;
};

} // namespace rqv5::test
