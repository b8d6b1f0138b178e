/*
 * Maps each DiagnosisCode to its log name and back through one table, and classifies a short
 * answer by how many bytes arrived. Both lookups fall back to None, or its name, when nothing in
 * the table matches.
 */
#include "diagnosis.h"

#include <array>
#include <utility>

namespace rqv5 {

namespace {

constexpr std::array<std::pair<DiagnosisCode, const char*>, 10> Names{{
    {DiagnosisCode::None, "none"},
    {DiagnosisCode::NoSignal, "no_signal"},
    {DiagnosisCode::EchoOnly, "echo_only"},
    {DiagnosisCode::TimedOut, "timed_out"},
    {DiagnosisCode::Answered, "answered"},
    {DiagnosisCode::OtherRegion, "other_region"},
    {DiagnosisCode::RefusedPacket, "refused_packet"},
    {DiagnosisCode::PortFailed, "port_failed"},
    {DiagnosisCode::PortNotOpened, "port_not_opened"},
    {DiagnosisCode::Interrupted, "interrupted"},
}};

} // namespace

QString diagnosisCodeName(DiagnosisCode code) {
    for (const auto& [each, name] : Names)
        if (each == code)
            return QLatin1String(name);
    // Reached only for a code value missing from the table.
    return QStringLiteral("none");
}

DiagnosisCode diagnosisCodeFromName(const QString& name) {
    for (const auto& [each, text] : Names)
        if (name == QLatin1String(text))
            return each;
    return DiagnosisCode::None;
}

// With echoLength 4: received 0 gives NoSignal, 1 to 4 gives EchoOnly, 6 gives TimedOut.
DiagnosisCode silenceCode(int received, int echoLength) {
    if (received <= 0)
        return DiagnosisCode::NoSignal;
    if (received <= echoLength)
        return DiagnosisCode::EchoOnly;
    return DiagnosisCode::TimedOut;
}

QString otherRegionText() {
    return QStringLiteral("the radio is for another region");
}

} // namespace rqv5
