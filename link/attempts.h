#pragma once

#include "diagnosis.h"

#include <QString>
#include <functional>

namespace rqv5 {

// How often each exchange is tried before the radio is given up on.
constexpr int EraseAttempts = 3;          // the "BE" packet
constexpr int ProgramAttempts = 10;       // each "PG" packet
constexpr int EndAttempts = 10;           // the "ED" packet
constexpr int LegacyControlAttempts = 10; // a legacy erase or end frame
constexpr int LegacyRowAttempts = 10;     // a legacy row frame with its OK or NG

// Flash packets sent so far, and how many of them were repeats of a packet
// that the radio did not accept (or did not answer in time).
struct PacketCounts {
    int sent = 0;
    int repeated = 0;
};

// What one attempt came to: accepted, or why not ("answered NG", "no answer
// in time: 1032 of 1036 bytes").
struct AttemptResult {
    bool accepted = false;
    QString why;
    // The kind of failure `why` words: silence, a refusal.
    DiagnosisCode code = DiagnosisCode::None;

    static AttemptResult ok() { return {true, {}, DiagnosisCode::None}; }
    static AttemptResult failed(QString why, DiagnosisCode code = DiagnosisCode::Answered) {
        return {false, std::move(why), code};
    }
};

// Runs up to `count` attempts of the exchange `what` ("PG chunk C4000"),
// stopping at the first one accepted; returns the last attempt's result, so
// what the radio did the last time is known when they all failed. Every attempt
// that fails is logged on rqv5.link at debug level with its number, why it
// failed and how many attempts are left, so a repeat shows in the trace.
// With `counts`, every attempt counts as a packet sent and every one after
// the first as a repeat.
AttemptResult runAttempts(const QString& what, int count, const std::function<AttemptResult()>& attempt,
                          PacketCounts* counts = nullptr);

} // namespace rqv5
