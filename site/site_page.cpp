/*
 * Builds the JSON the site's page is drawn from, out of a SiteModel's current picture. sitePage
 * walks the model's facts in their order (benches needing someone first) and, for each, nests
 * benchPage's "page" object inside benchJson's object for that bench, alongside siteHead's heading
 * and database state. Each bench's tiles come from cableTile, which renders each cable as the
 * station window does. All text goes through translate and the site's word functions at call time,
 * so the language in force then, such as one set by a ScopedLanguage, decides it.
 */
#include "site_page.h"

#include "site_json.h"
#include "site_words.h"
#include "station/tile_text.h"
#include "words/translate.h"

#include <QJsonArray>

namespace rqv5::site {

namespace {

// How a bench's tile looks: one kind per thing a person does about it, each
// with its own colour on the page and always beside the words that say it.
QString lookName(BenchDoing doing) {
    // Stopping and Paused share one look, "held", since a person treats them alike.
    switch (doing) {
    case BenchDoing::NotHeard:
        return QStringLiteral("not_heard");
    case BenchDoing::StationStopped:
        return QStringLiteral("stopped");
    case BenchDoing::WaitingForLog:
        return QStringLiteral("waiting_for_log");
    case BenchDoing::Stopping:
    case BenchDoing::Paused:
        return QStringLiteral("held");
    case BenchDoing::Updating:
        return QStringLiteral("updating");
    case BenchDoing::Idle:
        return QStringLiteral("idle");
    }
    // Reached only by a value outside the enum's listed cases; such a bench looks idle.
    return QStringLiteral("idle");
}

// A cable's tile as the station window shows it, from the view the model
// reads back from the codes its bench wrote.
QJsonObject cableTile(const SiteModel& model, const Bench& bench, int index) {
    const bus::CableSnapshot& cable = bench.cables.at(index);
    TileNotes notes;
    bool ok = false;
    // The snapshot's CRC-32 is read as hex; when it doesn't parse (an empty string included),
    // notes.crc32 keeps its default.
    const uint crc = bench.snapshot.imageCrc32.toUInt(&ok, 16);
    if (ok)
        notes.crc32 = crc;
    notes.rearmAfterMs = bench.snapshot.rearmAfterMs;
    // cableView adds the time since the model's read to an updating cable's elapsed time, so the
    // tile's timing is as of this call.
    const TileText text = tileText(model.cableView(bench, index), notes);
    return QJsonObject{{QStringLiteral("name"), cable.name},
                       {QStringLiteral("short_name"), cable.shortName},
                       {QStringLiteral("look"), cableLookName(text.look)},
                       {QStringLiteral("state"), text.state},
                       {QStringLiteral("detail"), text.detail},
                       {QStringLiteral("hint"), text.hint},
                       {QStringLiteral("counts"), text.counts},
                       {QStringLiteral("percent"), text.percent}};
}

} // namespace

QJsonObject pageWords() {
    // Fixed words for the page's frame; "%1" is left for the page to fill with a time or a bench's
    // name.
    return QJsonObject{
        {QStringLiteral("title"), translate("site", "RQ-V5 benches")},
        {QStringLiteral("lost"),
         translate("site", "Lost the site's server at %1. Trying again; what is shown is "
                           "from then.")},
        {QStringLiteral("back"), translate("site", "All benches")},
        {QStringLiteral("cables_of"), translate("site", "Cables of %1")},
        {QStringLiteral("open"), translate("site", "Show the cables of %1")},
        {QStringLiteral("no_benches"), translate("site", "No bench has written to the site's database yet.")},
        {QStringLiteral("no_cables"), translate("site", "This bench shows no cables.")},
        {QStringLiteral("gone"), translate("site", "This bench is no longer in the site's database.")},
    };
}

QJsonObject siteHead(const SiteModel& model) {
    return QJsonObject{{QStringLiteral("heading"), siteText(model)},
                       {QStringLiteral("database_up"), model.databaseUp()},
                       {QStringLiteral("database"), model.databaseUp() ? QString() : databaseText(model)},
                       {QStringLiteral("reading"), readingText(model)},
                       {QStringLiteral("image"), model.siteImage()}};
}

QJsonObject benchPage(const SiteModel& model, const Bench& bench, const BenchFacts& facts) {
    QJsonArray tiles;
    // Tiles follow the cables' places, index 0 first.
    for (int i = 0; i < int(bench.cables.size()); ++i)
        tiles.append(cableTile(model, bench, i));
    QJsonObject page{
        {QStringLiteral("look"), lookName(facts.doing)},
        {QStringLiteral("needs_someone"), facts.needsSomeone},
        {QStringLiteral("doing"), doingText(facts)},
        {QStringLiteral("today"), todayText(facts)},
        {QStringLiteral("flagged"), flaggedText(facts)},
        {QStringLiteral("image"), imageText(facts)},
        {QStringLiteral("needs"), facts.needsSomeone ? translate("site", "Needs someone") : QString()},
        {QStringLiteral("tiles"), tiles},
    };
    QJsonObject json = benchJson(model, bench);
    // Any "page" key that benchJson already put in is replaced.
    json.insert(QStringLiteral("page"), page);
    return json;
}

QStringList benchOrder(const SiteModel& model) {
    QStringList order;
    // The same order sitePage uses, so both list stations alike.
    for (const BenchFacts& facts : model.facts())
        order << facts.station;
    return order;
}

QJsonObject sitePage(const SiteModel& model) {
    QJsonArray benches;
    QJsonArray order;
    for (const BenchFacts& facts : model.facts()) {
        // A bench is added only when it is found by name, so "order" and "benches" stay index for
        // index.
        if (const Bench* bench = model.bench(facts.station)) {
            benches.append(benchPage(model, *bench, facts));
            order.append(facts.station);
        }
    }
    return QJsonObject{{QStringLiteral("site"), siteHead(model)},
                       {QStringLiteral("order"), order},
                       {QStringLiteral("benches"), benches}};
}

} // namespace rqv5::site
