/*
 * Runs a serial protocol test in virtual time. VirtualClock jumps straight to the earliest pending
 * moment among the radio's output, its single Timer1 and scheduled actions, and handles whatever
 * is due there. InProcessRadio is the clock's event source: on each advance it takes the radio's
 * output due by then and hands it to the open SimulatedPort on the radio's number. SimulatedPort
 * sends writes on that number to the radio, stamped with the clock's time and the port's baud. It
 * logs opens, closes and writes, and refuses I/O once the radio has hung up.
 */
#include "inproc_radio.h"

#include <algorithm>
#include <string>

namespace rqv5::sim {

void VirtualClock::at(std::int64_t ms, std::function<void()> action) {
    // The ms value is turned into Micros (now_ counts microseconds, since nowMs divides by 1000).
    // Equal keys in a multimap keep their insertion order.
    actions_.emplace(millis(ms), std::move(action));
}

void VirtualClock::armTimer1() {
    // Arming an armed timer leaves its expiry where it was; it does not restart the interval.
    if (!timer1Expiry_)
        timer1Expiry_ = now_ + millis(Timer1IntervalMs);
}

std::optional<Micros> VirtualClock::nextEventTime() const {
    std::optional<Micros> next = source_ ? source_->nextEventTime() : std::nullopt;
    // Folds each candidate into next, starting from the source's time, or from the first candidate
    // when the source has none.
    const auto earliest = [&next](Micros t) { next = next ? std::min(*next, t) : t; };
    if (timer1Expiry_)
        earliest(*timer1Expiry_);
    if (!actions_.empty())
        earliest(actions_.begin()->first);
    return next;
}

bool VirtualClock::handleDue() {
    // Radio output is handled before Timer1 and actions, so an action already sees bytes delivered
    // at its own instant.
    bool noticed = source_ && source_->advanceTo(now_);
    if (timer1Expiry_ && *timer1Expiry_ <= now_) {
        timer1Expiry_.reset();
        ++expiries_;
        noticed = true;
    }
    while (!actions_.empty() && actions_.begin()->first <= now_) {
        // Extracting the node before calling it keeps the map valid if the action schedules more.
        // Actions it adds for now or earlier run in this same loop.
        auto node = actions_.extract(actions_.begin());
        node.mapped()();
        noticed = true;
    }
    return noticed;
}

void VirtualClock::waitForEvents() {
    ++yields_;
    // A radio byte going onto the line is not yet something the program sees;
    // keep moving until something is.
    while (const auto next = nextEventTime()) {
        // max keeps time from running backwards when an action was scheduled for a moment already
        // past.
        now_ = std::max(now_, *next);
        // Stops at the first instant that yields something noticeable. If nothing is pending, the
        // loop ends with time unchanged.
        if (handleDue())
            return;
    }
}

void VirtualClock::advanceTo(Micros time) {
    // For example, with an action at 5 ms, advanceTo(10000) runs it with now_ at 5000, and now_
    // then becomes 10000.
    for (auto next = nextEventTime(); next && *next <= time; next = nextEventTime()) {
        now_ = std::max(now_, *next);
        handleDue();
    }
    now_ = std::max(now_, time);
}

SimulatedPort::SimulatedPort(InProcessRadio& radio) : radio_(radio) {}

SimulatedPort::~SimulatedPort() {
    radio_.openPorts_.removeOne(this);
}

void SimulatedPort::setSettings(std::string_view settings) {
    const auto parsed = parseLineSettings(settings);
    // On failure settings_ keeps its old value.
    if (!parsed)
        throw PortError("invalid line settings \"" + std::string(settings) + "\"");
    settings_ = *parsed;
}

void SimulatedPort::setPortNumber(int number) {
    if (open_)
        throw PortError("port number changed while COM" + std::to_string(portNumber_) + " is open");
    portNumber_ = number;
}

void SimulatedPort::open() {
    // Whatever is due by now arrived while the port was closed.
    radio_.advanceTo(radio_.clock().now());
    const std::string name = "COM" + std::to_string(portNumber_);
    if (open_)
        throw PortError(name + " is already open");
    const PortSetup& setup = radio_.ports();
    // Numbers outside 1..16 never open, even when listed in existing.
    if (portNumber_ < 1 || portNumber_ > 16 || !setup.existing.contains(portNumber_))
        throw PortError(name + " does not exist");
    // A number already open on another port of this radio counts as in use, so at most one port
    // holds each number.
    const bool heldElsewhere =
        std::any_of(radio_.openPorts_.begin(), radio_.openPorts_.end(),
                    [this](const SimulatedPort* p) { return p->portNumber_ == portNumber_; });
    if (setup.busy.contains(portNumber_) || heldElsewhere)
        throw PortError(name + " is in use");
    if (portNumber_ == setup.radioPort && radio_.radio().hungUp())
        throw PortError(name + " is gone: the cable was pulled");
    open_ = true;
    // Bytes left over from an earlier session are dropped.
    waiting_.clear();
    radio_.openPorts_.append(this);
    record(PortEvent::Type::Open);
}

void SimulatedPort::close() {
    // Closing a closed port does nothing and logs no Close event.
    if (!open_)
        return;
    open_ = false;
    waiting_.clear();
    radio_.openPorts_.removeOne(this);
    record(PortEvent::Type::Close);
}

void SimulatedPort::checkUsable() const {
    if (!open_)
        throw PortError("COM" + std::to_string(portNumber_) + " is not open");
    if (portNumber_ == radio_.ports().radioPort && radio_.radio().hungUp())
        throw PortError("COM" + std::to_string(portNumber_) + " failed: the cable was pulled");
}

void SimulatedPort::write(const QByteArray& bytes) {
    checkUsable();
    // Every write is logged, also on numbers with no radio. Only the radio's number passes the
    // bytes on to the radio.
    record(PortEvent::Type::Write, bytes);
    if (portNumber_ == radio_.ports().radioPort)
        radio_.radio().receive(bytes, radio_.clock().now(), settings_.baud);
}

int SimulatedPort::bytesWaiting() {
    checkUsable();
    return static_cast<int>(waiting_.size());
}

QByteArray SimulatedPort::readAll() {
    checkUsable();
    return std::exchange(waiting_, {});
}

void SimulatedPort::deliver(const QByteArray& bytes) {
    waiting_.append(bytes);
    // Tracks the high-water mark that peakWaiting() reports.
    peakWaiting_ = std::max(peakWaiting_, static_cast<int>(waiting_.size()));
}

void SimulatedPort::record(PortEvent::Type type, const QByteArray& bytes) {
    events_.append({type, radio_.clock().now(), portNumber_, settings_, bytes});
}

QList<PortEvent> SimulatedPort::writes() const {
    QList<PortEvent> result;
    for (const PortEvent& e : events_) {
        if (e.type == PortEvent::Type::Write)
            result.append(e);
    }
    return result;
}

QByteArray SimulatedPort::written() const {
    QByteArray result;
    // Open and Close are recorded with no bytes, so this concatenates all writes.
    for (const PortEvent& e : events_)
        result.append(e.bytes);
    return result;
}

int SimulatedPort::openCount() const {
    return static_cast<int>(std::count_if(
        events_.begin(), events_.end(), [](const PortEvent& e) { return e.type == PortEvent::Type::Open; }));
}

InProcessRadio::InProcessRadio(RadioOptions options, PortSetup ports)
    : radio_(std::move(options)), ports_(std::move(ports)) {
    // Registers as the clock's source. The destructor unregisters, so the clock never calls into a
    // destroyed radio.
    clock_.setEventSource(this);
}

InProcessRadio::~InProcessRadio() {
    clock_.setEventSource(nullptr);
}

std::unique_ptr<SimulatedPort> InProcessRadio::makePort() {
    // Uses plain new because the constructor is private and reachable only through this friend.
    return std::unique_ptr<SimulatedPort>(new SimulatedPort(*this));
}

std::optional<Micros> InProcessRadio::nextEventTime() const {
    return radio_.nextEventTime();
}

bool InProcessRadio::advanceTo(Micros now) {
    // The output is taken once and given to the open port on the radio's number. If none is open,
    // nothing receives it.
    const QByteArray bytes = radio_.takeOutput(now);
    bool noticed = false;
    // Bytes arriving while no port on the radio's number is open are lost.
    for (SimulatedPort* port : openPorts_) {
        if (port->portNumber_ == ports_.radioPort && !bytes.isEmpty()) {
            port->deliver(bytes);
            noticed = true;
        }
    }
    // The hang-up counts as noticeable only once, so only the first yield after it wakes for it.
    if (radio_.hungUp() && !hangUpSeen_) {
        hangUpSeen_ = true;
        noticed = true;
    }
    return noticed;
}

} // namespace rqv5::sim
