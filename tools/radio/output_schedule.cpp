#include "output_schedule.h"

#include <algorithm>

namespace rqv5::sim {

namespace {

std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
    return (a + b - 1) / b;
}

} // namespace

Micros Pacing::lineTime(std::int64_t bytes, int rate, int bitsPerByte) {
    if (rate <= 0)
        return 0;
    return ceilDiv(bytes * bitsPerByte * 1'000'000, rate);
}

OutputSchedule::OutputSchedule(Pacing pacing) : pacing_(pacing) {}

void OutputSchedule::send(QByteArrayView bytes, Micros ready, bool hangUpAfter, bool withdrawable) {
    if (bytes.empty() && !hangUpAfter)
        return;
    pending_.emplace(ready, Chunk{bytes.toByteArray(), hangUpAfter, withdrawable});
}

void OutputSchedule::withdraw(Micros now) {
    for (auto it = pending_.upper_bound(now); it != pending_.end();) {
        if (!it->second.withdrawable) {
            ++it;
        } else if (it->second.hangUpAfter) {
            it->second.bytes.clear();
            ++it;
        } else {
            it = pending_.erase(it);
        }
    }
}

std::optional<Micros> OutputSchedule::nextEventTime() const {
    std::optional<Micros> next;
    if (!onLine_.empty())
        next = onLine_.front().due;
    if (!pending_.empty())
        next = next ? std::min(*next, pending_.begin()->first) : pending_.begin()->first;
    if (!held_.empty())
        next = next ? std::min(*next, timerExpiry()) : timerExpiry();
    return next;
}

Micros OutputSchedule::dueTime(Micros complete) const {
    if (pacing_.frame <= 0)
        return complete;
    return ceilDiv(complete, pacing_.frame) * pacing_.frame;
}

void OutputSchedule::placeOnLine(Micros now) {
    const std::int64_t baud = pacing_.baud;
    const auto arrive = [this](Slot slot, Micros complete) {
        if (pacing_.latency > 0) {
            collect(slot, complete);
        } else {
            slot.due = dueTime(complete);
            onLine_.push_back(slot);
        }
    };
    while (!pending_.empty() && pending_.begin()->first <= now) {
        const auto node = pending_.extract(pending_.begin());
        const Micros ready = node.key();
        const Chunk& chunk = node.mapped();
        Micros complete = ready;
        if (baud > 0) {
            lineFreeScaled_ = std::max(lineFreeScaled_, ready * baud);
            complete = ceilDiv(lineFreeScaled_, baud);
        }
        for (const char b : chunk.bytes) {
            if (baud > 0) {
                lineFreeScaled_ += std::int64_t{pacing_.bitsPerByte} * 1'000'000;
                complete = ceilDiv(lineFreeScaled_, baud);
            }
            arrive({0, b, true}, complete);
        }
        if (chunk.hangUpAfter)
            arrive({0, 0, false}, complete);
    }
}

// The adapter works as FTDI documents its chips: a packet goes to the host when
// it is full, or when the latency timer expires. The timer measures the time
// since the adapter last sent a packet and restarts with every packet sent; it
// neither waits for the first byte held nor restarts on each byte. An idle
// adapter answers each expiry with an empty (status-only) packet, so the timer
// runs on a steady beat, and a byte that arrives into an empty buffer waits for
// the next beat: between 0 and the whole latency.
void OutputSchedule::collect(Slot slot, Micros complete) {
    // A byte that arrives exactly as the timer expires still makes that packet.
    expireLatencyTimer(complete - 1);
    if (!slot.isByte && heldBytes_ == 0) {
        slot.due = dueTime(complete);
        onLine_.push_back(slot);
        return;
    }
    held_.push_back(slot);
    if (slot.isByte && ++heldBytes_ >= std::max(1, pacing_.usbPacket))
        sendPacket(complete);
}

void OutputSchedule::sendPacket(Micros sent) {
    const Micros due = dueTime(sent);
    for (Slot slot : held_) {
        slot.due = due;
        onLine_.push_back(slot);
    }
    held_.clear();
    heldBytes_ = 0;
    timerStart_ = sent;
}

void OutputSchedule::expireLatencyTimer(Micros now) {
    if (pacing_.latency <= 0 || timerExpiry() > now)
        return;
    if (!held_.empty())
        sendPacket(timerExpiry());
    // Empty packets at every expiry since.
    timerStart_ += (now - timerStart_) / pacing_.latency * pacing_.latency;
}

OutputSchedule::Handover OutputSchedule::takeDue(Micros now) {
    placeOnLine(now);
    expireLatencyTimer(now);
    Handover out;
    while (!onLine_.empty() && onLine_.front().due <= now) {
        const Slot slot = onLine_.front();
        onLine_.pop_front();
        if (!slot.isByte) {
            out.hangUp = true;
            pending_.clear();
            onLine_.clear();
            held_.clear();
            heldBytes_ = 0;
            break;
        }
        out.bytes.append(slot.byte);
    }
    if (!out.bytes.isEmpty()) {
        handedOver_ += out.bytes.size();
        lastHandover_ = now;
    }
    return out;
}

std::optional<Micros> OutputSchedule::drainedAt() const {
    if (!empty())
        return std::nullopt;
    return lastHandover_;
}

} // namespace rqv5::sim
