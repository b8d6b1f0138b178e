#include "site_words.h"

#include <QCoreApplication>
#include <QLocale>

namespace rqv5::site {

namespace {

QString tr(const char* source) {
    return QCoreApplication::translate("site", source);
}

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
        return f.heard.isValid() ? tr("not heard since %1").arg(when(f.heard)) : tr("not heard");
    case BenchDoing::StationStopped:
        return tr("station stopped");
    case BenchDoing::WaitingForLog:
        return tr("waiting for its log");
    case BenchDoing::Stopping:
        return tr("stopping");
    case BenchDoing::Paused:
        return tr("paused");
    case BenchDoing::Updating:
        return tr("%1 of %2 updating").arg(f.updating).arg(f.cables);
    case BenchDoing::Idle:
        return f.cables == 0 ? tr("no cable yet") : tr("waiting for radios");
    }
    return {};
}

QString todayText(const BenchFacts& f) {
    if (!f.passed || !f.failed)
        return {};
    if (*f.passed == 0 && *f.failed == 0 && !f.yield)
        return tr("none today");
    QString text = tr("passed %1 · failed %2").arg(*f.passed).arg(*f.failed);
    if (f.yield)
        text += tr(" · yield %1%").arg(QString::number(*f.yield * 100.0, 'f', 0));
    return text;
}

QString flaggedText(const BenchFacts& f) {
    return f.flagged.isEmpty() ? QString() : tr("check %1").arg(f.flagged.join(QLatin1String(", ")));
}

QString imageText(const BenchFacts& f) {
    if (f.image.isEmpty())
        return {};
    return f.otherImage ? tr("other image: %1").arg(f.image) : tr("image %1").arg(f.image);
}

QString siteText(const SiteModel& model) {
    const QList<BenchFacts> all = model.facts();
    int updating = 0;
    int needing = 0;
    for (const BenchFacts& f : all) {
        updating += f.updating;
        needing += f.needsSomeone ? 1 : 0;
    }
    QString text = all.size() == 1 ? tr("1 bench") : tr("%1 benches").arg(all.size());
    if (updating > 0)
        text += tr(" · %1 updating").arg(updating);
    if (needing > 0)
        text += needing == 1 ? tr(" · 1 needs someone") : tr(" · %1 need someone").arg(needing);
    return text;
}

QString moreBenchesText(int more) {
    return more == 1 ? tr("… and 1 more bench") : tr("… and %1 more benches").arg(more);
}

QString databaseText(const SiteModel& model) {
    if (model.databaseUp())
        return {};
    if (!model.everRead())
        return model.lastError().isEmpty() ? tr("reading %1").arg(model.printableDatabase())
                                           : tr("waiting for the database: %1").arg(model.lastError());
    return tr("database lost at %1, showing what it last said: %2")
        .arg(when(model.lostAt().isValid() ? model.lostAt() : QDateTime::currentDateTimeUtc()),
             model.lastError());
}

} // namespace rqv5::site
