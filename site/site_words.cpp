/*
 * Turns a bench's facts and the model's state into the short lines a tile, the site heading and
 * the database notice show, each in the language in force. Each function returns an empty string
 * when it has nothing to say, and the counts lean on the station window's wording (holdWord,
 * countsText) so both windows speak alike.
 */
#include "site_words.h"

#include "station/station_words.h"
#include "words/translate.h"

#include <QLocale>

namespace rqv5::site {

namespace {

// A time of the server's as the viewer's clock shows it: the time alone on
// the viewer's day, the day too before it.
QString when(const QDateTime& utc) {
    // The server's UTC time is shown in the viewer's local zone: only the time on today's date,
    // the date as well on any other day.
    const QDateTime local = utc.toLocalTime();
    return local.date() == QDate::currentDate() ? local.toString(QStringLiteral("HH:mm"))
                                                : local.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

QString doingText(const BenchFacts& f) {
    switch (f.doing) {
    case BenchDoing::NotHeard:
        // A bench never heard from has no valid time, so it gets the shorter words.
        return f.heard.isValid() ? translate("site", "not heard since %1").arg(when(f.heard))
                                 : translate("site", "not heard");
    case BenchDoing::StationStopped:
        return translate("site", "station stopped");
    case BenchDoing::WaitingForLog:
        return translate("site", "waiting for its log");
    case BenchDoing::Stopping:
        return holdWord(StationHold::Stopping);
    case BenchDoing::Paused:
        return holdWord(StationHold::Paused);
    case BenchDoing::Updating:
        // With 3 of 8 cables updating this reads "3 of 8 updating".
        return translate("site", "%1 of %2 updating").arg(f.updating).arg(f.cables);
    case BenchDoing::Idle:
        // An idle bench with no cable says so instead of waiting for radios.
        return f.cables == 0 ? translate("site", "no cable yet") : translate("site", "waiting for radios");
    }
    return {};
}

QString todayText(const BenchFacts& f) {
    // Nothing is said unless both counts are known.
    if (!f.passed || !f.failed)
        return {};
    // Zero passed and failed with no yield reads "none today" instead of "0 passed, 0 failed".
    if (*f.passed == 0 && *f.failed == 0 && !f.yield)
        return translate("site", "none today");
    QString text = countsText(*f.passed, *f.failed);
    // The yield is a fraction shown as a whole percent: 0.9 gives "yield 90%".
    if (f.yield)
        text += translate("site", " · yield %1%").arg(QString::number(*f.yield * 100.0, 'f', 0));
    return text;
}

QString flaggedText(const BenchFacts& f) {
    return f.flagged.isEmpty() ? QString()
                               : translate("site", "check %1").arg(f.flagged.join(QLatin1String(", ")));
}

QString imageText(const BenchFacts& f) {
    if (f.image.isEmpty())
        return {};
    // An image differing from the one most of the site runs is marked as other.
    return f.otherImage ? translate("site", "other image: %1").arg(f.image)
                        : translate("site", "image %1").arg(f.image);
}

QString siteText(const SiteModel& model) {
    // The heading counts every bench the model reports.
    const QList<BenchFacts> all = model.facts();
    int updating = 0;
    int needing = 0;
    for (const BenchFacts& f : all) {
        // As the tiles show them: a paused or silent bench's cables are not counted as updating.
        updating += f.doing == BenchDoing::Updating ? f.updating : 0;
        needing += f.needsSomeone ? 1 : 0;
    }
    QString text =
        all.size() == 1 ? translate("site", "1 bench") : translate("site", "%1 benches").arg(all.size());
    if (updating > 0)
        text += translate("site", " · %1 updating").arg(updating);
    if (needing > 0)
        text += needing == 1 ? translate("site", " · 1 needs someone")
                             : translate("site", " · %1 need someone").arg(needing);
    return text;
}

QString moreBenchesText(int more) {
    return more == 1 ? translate("site", "… and 1 more bench")
                     : translate("site", "… and %1 more benches").arg(more);
}

QString databaseText(const SiteModel& model) {
    if (model.databaseUp())
        return {};
    // libpq's messages go on with hints on lines of their own: the first says why.
    const QString why = model.lastError().section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!model.everRead())
        return why.isEmpty() ? translate("site", "reading %1").arg(model.printableDatabase())
                             : translate("site", "waiting for the database: %1").arg(why);
    return translate("site", "database lost at %1, showing what it last said: %2")
        .arg(when(model.lostAt().isValid() ? model.lostAt() : QDateTime::currentDateTimeUtc()), why);
}

QString readingText(const SiteModel& model) {
    // Said only while the database is up and being polled.
    if (!model.databaseUp() || !model.polling())
        return {};
    return translate("site", "%1 refuses LISTEN (a hot standby): read every second")
        .arg(model.printableDatabase());
}

} // namespace rqv5::site
