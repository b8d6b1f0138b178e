/*
 * Builds the JSON for one bench from the SiteModel's facts and the bench's own snapshot. The
 * top-level keys come from BenchFacts and Bench, and a cables array combines each cable's snapshot
 * with the model's view of it. Enumerations become fixed lowercase codes through codeText and
 * doingCode, never translated sentences, so the output does not depend on the process's language.
 */
#include "site_json.h"

#include "station/code_names.h"

#include <QJsonArray>

namespace rqv5::site {

namespace {

// Each BenchDoing maps to a fixed snake_case code; a value outside the listed cases yields an
// empty string.
QString doingCode(BenchDoing doing) {
    switch (doing) {
    case BenchDoing::NotHeard:
        return QStringLiteral("not_heard");
    case BenchDoing::StationStopped:
        return QStringLiteral("station_stopped");
    case BenchDoing::WaitingForLog:
        return QStringLiteral("waiting_for_log");
    case BenchDoing::Stopping:
        return QStringLiteral("stopping");
    case BenchDoing::Paused:
        return QStringLiteral("paused");
    case BenchDoing::Updating:
        return QStringLiteral("updating");
    case BenchDoing::Idle:
        return QStringLiteral("idle");
    }
    return {};
}

// An unset count becomes JSON null rather than 0, so a count not yet read stays apart from a count
// of zero.
QJsonValue optional(const std::optional<int>& n) {
    return n ? QJsonValue(*n) : QJsonValue(QJsonValue::Null);
}

} // namespace

QJsonObject benchJson(const SiteModel& model, const Bench& bench) {
    const BenchFacts f = model.facts(bench);
    QJsonArray cables;
    // Cables keep the bench's order; elapsed_ms comes from the model's view at the same index, and
    // every other field comes from the snapshot.
    for (int i = 0; i < bench.cables.size(); ++i) {
        const bus::CableSnapshot& c = bench.cables[i];
        const CableView view = model.cableView(bench, i);
        cables.append(QJsonObject{
            {QStringLiteral("name"), c.name},
            {QStringLiteral("short_name"), c.shortName},
            {QStringLiteral("state"), codeText(c.viewState)},
            {QStringLiteral("look"), codeText(c.look)},
            {QStringLiteral("percent"), c.percent},
            {QStringLiteral("elapsed_ms"), view.elapsedMs},
            {QStringLiteral("passed"), c.passed},
            {QStringLiteral("failed"), c.failed},
            {QStringLiteral("check_cable"), c.checkCable},
            {QStringLiteral("no_firmware"), c.noFirmware},
        });
    }
    // live is false only when the bench is NotHeard; passed, failed and yield are null when the
    // facts hold no value.
    return QJsonObject{
        {QStringLiteral("station"), bench.station},
        {QStringLiteral("live"), f.doing != BenchDoing::NotHeard},
        {QStringLiteral("station_running"), bench.stationRunning},
        {QStringLiteral("hold"), codeText(bench.snapshot.hold)},
        {QStringLiteral("doing"), doingCode(f.doing)},
        {QStringLiteral("updating"), f.updating},
        {QStringLiteral("passed"), optional(f.passed)},
        {QStringLiteral("failed"), optional(f.failed)},
        {QStringLiteral("yield"), f.yield ? QJsonValue(*f.yield) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("image"), f.image},
        {QStringLiteral("image_crc32"), bench.stationRunning ? bench.snapshot.imageCrc32 : QString()},
        {QStringLiteral("other_image"), f.otherImage},
        {QStringLiteral("flagged"), QJsonArray::fromStringList(f.flagged)},
        {QStringLiteral("needs_someone"), f.needsSomeone},
        {QStringLiteral("heard"), bench.heard.toString(Qt::ISODateWithMs)},
        {QStringLiteral("shipper_version"), bench.shipperVersion},
        {QStringLiteral("version"), bench.snapshot.version},
        {QStringLiteral("cables"), cables},
    };
}

} // namespace rqv5::site
