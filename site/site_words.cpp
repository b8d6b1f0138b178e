#include "site_words.h"

#include <QCoreApplication>
#include <QLocale>

namespace rqv5::site {

namespace {

// A time of the server's as the viewer's clock shows it: the time alone on
// the viewer's day, the day too before it.
QString when(const QDateTime& utc) {
    const QDateTime local = utc.toLocalTime();
    return local.date() == QDate::currentDate() ? local.toString(QStringLiteral("HH:mm"))
                                                : local.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

QString doingText(const BenchFacts& f) {
    switch (f.doing) {
    case BenchDoing::NotHeard:
        return f.heard.isValid() ? QCoreApplication::translate("site", "not heard since %1").arg(when(f.heard)) : QCoreApplication::translate("site", "not heard");
    case BenchDoing::StationStopped:
        return QCoreApplication::translate("site", "station stopped");
    case BenchDoing::WaitingForLog:
        return QCoreApplication::translate("site", "waiting for its log");
    case BenchDoing::Stopping:
        return QCoreApplication::translate("site", "stopping");
    case BenchDoing::Paused:
        return QCoreApplication::translate("site", "paused");
    case BenchDoing::Updating:
        return QCoreApplication::translate("site", "%1 of %2 updating").arg(f.updating).arg(f.cables);
    case BenchDoing::Idle:
        return f.cables == 0 ? QCoreApplication::translate("site", "no cable yet") : QCoreApplication::translate("site", "waiting for radios");
    }
    return {};
}

QString todayText(const BenchFacts& f) {
    if (!f.passed || !f.failed)
        return {};
    if (*f.passed == 0 && *f.failed == 0 && !f.yield)
        return QCoreApplication::translate("site", "none today");
    QString text = QCoreApplication::translate("site", "passed %1 · failed %2").arg(*f.passed).arg(*f.failed);
    if (f.yield)
        text += QCoreApplication::translate("site", " · yield %1%").arg(QString::number(*f.yield * 100.0, 'f', 0));
    return text;
}

QString flaggedText(const BenchFacts& f) {
    return f.flagged.isEmpty() ? QString() : QCoreApplication::translate("site", "check %1").arg(f.flagged.join(QLatin1String(", ")));
}

QString imageText(const BenchFacts& f) {
    if (f.image.isEmpty())
        return {};
    return f.otherImage ? QCoreApplication::translate("site", "other image: %1").arg(f.image) : QCoreApplication::translate("site", "image %1").arg(f.image);
}

QString siteText(const SiteModel& model) {
    const QList<BenchFacts> all = model.facts();
    int updating = 0;
    int needing = 0;
    for (const BenchFacts& f : all) {
        updating += f.updating;
        needing += f.needsSomeone ? 1 : 0;
    }
    QString text = all.size() == 1 ? QCoreApplication::translate("site", "1 bench") : QCoreApplication::translate("site", "%1 benches").arg(all.size());
    if (updating > 0)
        text += QCoreApplication::translate("site", " · %1 updating").arg(updating);
    if (needing > 0)
        text += needing == 1 ? QCoreApplication::translate("site", " · 1 needs someone") : QCoreApplication::translate("site", " · %1 need someone").arg(needing);
    return text;
}

QString moreBenchesText(int more) {
    return more == 1 ? QCoreApplication::translate("site", "… and 1 more bench") : QCoreApplication::translate("site", "… and %1 more benches").arg(more);
}

QString databaseText(const SiteModel& model) {
    if (model.databaseUp())
        return {};
    // libpq's messages go on with hints on lines of their own: the first says why.
    const QString why = model.lastError().section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!model.everRead())
        return why.isEmpty() ? QCoreApplication::translate("site", "reading %1").arg(model.printableDatabase())
                             : QCoreApplication::translate("site", "waiting for the database: %1").arg(why);
    return QCoreApplication::translate("site", "database lost at %1, showing what it last said: %2")
        .arg(when(model.lostAt().isValid() ? model.lostAt() : QDateTime::currentDateTimeUtc()),
             why);
}

} // namespace rqv5::site
