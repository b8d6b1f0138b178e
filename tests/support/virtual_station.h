#pragma once

// A station over simulated cables in this process: each cable the in-process
// radio line on a virtual clock of its own, reached through the station's
// CableAccess, with the adapter list in the test's hands. A cable's thread runs
// its virtual time on only as far as the test lets it (runUntil), then parks,
// so a minute of probing and updating takes milliseconds and every test sees
// the same sequence.

#include "firmware.h"
#include "inproc_radio.h"
#include "station/station.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QTemporaryDir>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace rqv5::test {

class VirtualCable;

namespace detail {

// The cable's port: the in-process radio's port, which fails and will not open
// while the cable is pulled out.
class CablePort : public SerialPort {
public:
    CablePort(VirtualCable& cable, std::unique_ptr<sim::SimulatedPort> port)
        : cable_(cable), port_(std::move(port)) {}

    void setSettings(std::string_view settings) override { port_->setSettings(settings); }
    LineSettings settings() const override { return port_->settings(); }
    void setPortNumber(int number) override { port_->setPortNumber(number); }
    int portNumber() const override { return port_->portNumber(); }
    bool isOpen() const override { return port_->isOpen(); }
    void open() override;
    void close() override { port_->close(); }
    std::optional<PortOpenFailure> lastOpenFailure() const override { return openFailure_; }
    void write(const QByteArray& bytes) override;
    int bytesWaiting() override {
        check();
        return port_->bytesWaiting();
    }
    QByteArray readAll() override {
        check();
        return port_->readAll();
    }

private:
    void check() const;

    VirtualCable& cable_;
    std::unique_ptr<sim::SimulatedPort> port_;
    std::optional<PortOpenFailure> openFailure_;
};

} // namespace detail

class VirtualCable {
public:
    // A cable with no radio on it yet, on a line paced at 57600 baud.
    explicit VirtualCable(QString socket) : socket(std::move(socket)), sim_(lineOptions()) {
        sim_.radio().takeOff(0);
    }

    static sim::RadioOptions lineOptions() {
        sim::RadioOptions line;
        line.pacing.baud = 57600;
        return line;
    }

    const QString socket;

    // Before the station starts, or while the cable is parked: scheduled on its
    // virtual clock, run on its thread.
    void at(std::int64_t ms, std::function<void()> action) {
        std::lock_guard lock(mutex_);
        sim_.clock().at(ms, std::move(action));
    }
    void putOnAt(std::int64_t ms, sim::RadioOptions radio = {}) {
        at(ms, [this, radio] {
            takeOffNow();
            sim_.radio().putOn(radio);
            ++radios_;
        });
    }
    void takeOffAt(std::int64_t ms) {
        at(ms, [this] { takeOffNow(); });
    }
    // The adapter pulled out (its port fails and will not open) and plugged in again.
    void pullAt(std::int64_t ms) {
        at(ms, [this] { pulled_ = true; });
    }
    void plugAt(std::int64_t ms) {
        at(ms, [this] { pulled_ = false; });
    }
    bool pulled() const { return pulled_; }
    // Before the station starts: the port is there but refuses to open
    // (another program holds it, ...), until allowOpenAt.
    void refuseOpen(PortOpenFailure::Reason reason) { refusal_ = reason; }
    void allowOpenAt(std::int64_t ms) {
        at(ms, [this] { refusal_.reset(); });
    }

    // Called on the cable's thread with each write to the cable, before the
    // radio receives it. Set before the station starts.
    void onWrite(std::function<void(const QByteArray&)> observer) { onWrite_ = std::move(observer); }

    // Lets the cable's thread run its virtual time on to `ms`, or until `stop`
    // holds (checked on the cable's thread at each wait), and waits until it is
    // parked there, while this thread handles its events. False when it did not
    // get there in `realMs` of real time.
    bool runUntil(std::int64_t ms, std::function<bool(VirtualCable&)> stop = {}, int realMs = 30000) {
        {
            std::lock_guard lock(mutex_);
            horizonMs_ = ms;
            stop_ = std::move(stop);
            parked_ = false;
        }
        wake_.notify_all();
        QDeadlineTimer deadline(realMs);
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                if (wake_.wait_for(lock, std::chrono::milliseconds(5), [this] { return parked_ || gone_; }))
                    break;
            }
            QCoreApplication::processEvents();
            if (deadline.hasExpired())
                return false;
        }
        // What the cable's thread said before it parked.
        QCoreApplication::processEvents();
        return true;
    }

    // While parked or after the station has ended.
    std::int64_t nowMs() { return sim_.clock().nowMs(); }
    sim::RadioModel& radio() { return sim_.radio(); }
    int radios() const { return radios_; }
    // The flash of the n-th radio put on (from 1), as it was taken off or is now.
    QByteArray radioFlash(int n) { return n <= flashes_.size() ? flashes_.at(n - 1) : sim_.radio().flash(); }
    // When each identify went out, in virtual ms.
    QList<std::int64_t> identifyTimes() {
        QList<std::int64_t> times;
        for (const sim::ReceivedMessage& m : sim_.radio().messages())
            if (m.kind == sim::Kind::Identify)
                times.append(m.at / 1000);
        return times;
    }

    std::unique_ptr<SerialPort> makePort() {
        return std::make_unique<detail::CablePort>(*this, sim_.makePort());
    }
    std::unique_ptr<SlotClock> makeClock();

private:
    friend class VirtualSlotClock;
    friend class detail::CablePort;

    void takeOffNow() {
        if (sim_.radio().radioOn() && radios_ > flashes_.size()) {
            sim_.radio().takeOff(sim_.clock().now());
            flashes_.append(sim_.radio().flash());
        }
    }

    sim::InProcessRadio sim_;
    int radios_ = 0;
    QList<QByteArray> flashes_;
    bool pulled_ = false;
    std::optional<PortOpenFailure::Reason> refusal_;
    std::function<void(const QByteArray&)> onWrite_;

    // The horizon, shared with the cable's thread.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::int64_t horizonMs_ = 0;
    std::function<bool(VirtualCable&)> stop_;
    bool parked_ = false;
    bool gone_ = false; // the cable's thread has ended
};

// The cable's thread's clock: its virtual time, a probe deadline scheduled on
// it, and a yield that parks at the test's horizon.
class VirtualSlotClock : public SlotClock {
public:
    explicit VirtualSlotClock(VirtualCable& cable) : cable_(cable), clock_(cable.sim_.clock()) {
        std::lock_guard lock(cable_.mutex_);
        cable_.gone_ = false;
    }
    ~VirtualSlotClock() override {
        std::lock_guard lock(cable_.mutex_);
        cable_.gone_ = true;
        cable_.wake_.notify_all();
    }

    std::int64_t nowMs() const override { return clock_.nowMs(); }
    void armDeadline(int ms) override {
        const std::int64_t due = clock_.nowMs() + ms;
        *deadline_ = due;
        clock_.at(due, [deadline = deadline_, due] {
            if (*deadline == due)
                *deadline = -1;
        });
    }
    void disarmDeadline() override { *deadline_ = -1; }
    bool deadlineRunning() const override { return *deadline_ >= 0; }
    void armTimer1() override { clock_.armTimer1(); }
    void disarmTimer1() override { clock_.disarmTimer1(); }
    bool timer1Running() const override { return clock_.timer1Running(); }

protected:
    void waitForEvents() override {
        {
            std::unique_lock lock(cable_.mutex_);
            for (;;) {
                if (stopRequested())
                    return; // the yield raises Abandoned
                const auto next = clock_.nextEventTime();
                const bool stopHere = cable_.stop_ && cable_.stop_(cable_);
                if (!stopHere && next && *next <= sim::millis(cable_.horizonMs_))
                    break;
                cable_.parked_ = true;
                cable_.wake_.notify_all();
                cable_.wake_.wait(lock);
            }
            cable_.parked_ = false;
        }
        clock_.waitForEvents();
    }
    void wake() override {
        std::lock_guard lock(cable_.mutex_);
        cable_.wake_.notify_all();
    }

private:
    VirtualCable& cable_;
    sim::VirtualClock& clock_;
    // Outlives the clock in the actions scheduled on the virtual clock.
    std::shared_ptr<std::int64_t> deadline_ = std::make_shared<std::int64_t>(-1);
};

inline std::unique_ptr<SlotClock> VirtualCable::makeClock() {
    return std::make_unique<VirtualSlotClock>(*this);
}

inline void detail::CablePort::open() {
    openFailure_.reset();
    if (cable_.pulled_ || cable_.refusal_) {
        const auto reason = cable_.refusal_.value_or(PortOpenFailure::Reason::NoSuchDevice);
        openFailure_ = PortOpenFailure{0, cable_.socket, reason, reasonText(reason).english()};
        throw PortError(cable_.pulled_ ? "the adapter is not there" : "the port would not open");
    }
    port_->open();
}

inline void detail::CablePort::write(const QByteArray& bytes) {
    check();
    if (cable_.onWrite_)
        cable_.onWrite_(bytes);
    port_->write(bytes);
}

inline void detail::CablePort::check() const {
    if (cable_.pulled_)
        throw PortError("the adapter was pulled out");
}

// A virtual minute and a half: a radio's whole update at 57600 baud, and time
// to spare.
constexpr std::int64_t UpdateSpanMs = 90000;

// Short probe times keep a station test's virtual minutes few; the rules are the same.
inline SlotTiming virtualTiming() {
    SlotTiming t;
    t.rearmAfterMs = 3000;
    return t;
}

struct VirtualStation {
    QTemporaryDir dir;
    AttemptLog log;
    std::vector<std::unique_ptr<VirtualCable>> cables;
    // The adapters present now, as the station's scan finds them.
    QList<PresentAdapter> adapters;
    // The socket a given port's by-path link names, by device.
    QHash<QString, QString> sockets;
    // Who else has a cable's device open; none when not set.
    std::function<QList<PortHolder>(const QString& device)> holders;
    std::unique_ptr<Station> station;

    // A cable given as a port (its socket is its device), or found as an adapter.
    VirtualCable& addCable(const QString& socket) {
        cables.push_back(std::make_unique<VirtualCable>(socket));
        return *cables.back();
    }

    VirtualCable* cable(const QString& socket) {
        for (const auto& c : cables)
            if (c->socket == socket)
                return c.get();
        return nullptr;
    }

    CableAccess access() {
        CableAccess a;
        a.port = [this](const SlotIdentity& slot) { return cable(slot.socket)->makePort(); };
        a.clock = [this](const SlotIdentity& slot) { return cable(slot.socket)->makeClock(); };
        a.presentAdapters = [this] { return adapters; };
        a.socketOf = [this](const QString& device) { return sockets.value(device); };
        a.adapterInfo = [](const QString&) { return std::optional<AdapterInfo>(); };
        a.holdersOf = [this](const QString& device) {
            return holders ? holders(device) : QList<PortHolder>();
        };
        return a;
    }

    // Opens the log and starts the station on `config`, its ports the cables
    // added so far unless `config` names its own; `watch` is given the station
    // before it starts (a front to show it).
    bool start(StationConfig config, const MemoryImage& image = embeddedImage(),
               const std::function<void(Station&)>& watch = {}) {
        if (!log.open(dir.filePath(QStringLiteral("updates.jsonl"))).ok())
            return false;
        if (config.image.crc32 == 0)
            config.image = imageIdentity(image, QStringLiteral("built-in"));
        station = std::make_unique<Station>(image, config, log, access());
        if (watch)
            watch(*station);
        station->start();
        return true;
    }

    static StationConfig portsConfig(const QStringList& devices) {
        StationConfig config;
        config.timing = virtualTiming();
        for (const QString& device : devices)
            config.ports.append({device, 0, device});
        return config;
    }

    // Every cable's time on to `ms`.
    bool runUntil(std::int64_t ms) {
        for (const auto& c : cables)
            if (!c->runUntil(ms))
                return false;
        return true;
    }

    const SlotStatus& slot(int i) const { return station->slotList().at(i); }
    int updates(int i) const { return slot(i).passed + slot(i).failed; }
};

} // namespace rqv5::test
