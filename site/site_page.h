#pragma once

#include "site_model.h"

#include <QJsonObject>

namespace rqv5::site {

// What the site's page shows, as JSON in the language in force (a
// ScopedLanguage chooses it): the codes of `site --json`, and beside them
// the words the page lays out, made by the program's own wording. The page
// itself holds no sentence.

// The page's own words: its title, the way back, the lost server...
QJsonObject pageWords();
// The site's heading and the database's state:
//   heading, database_up, database (what is wrong with it; empty while up),
//   image (the one most of the site runs).
QJsonObject siteHead(const SiteModel& model);
// A bench: benchJson()'s codes, and "page": its look (not_heard, stopped,
// waiting_for_log, held, updating, idle), needs_someone, the words of its
// tile (doing, today, flagged, image, needs) and its cables' tiles (name,
// short_name, look, state, detail, hint, counts, percent) as the station
// window words them.
QJsonObject benchPage(const SiteModel& model, const Bench& bench, const BenchFacts& facts);
// The whole site: "site" (siteHead), "order" (the benches' names, those that
// need someone first) and "benches" in that order.
QJsonObject sitePage(const SiteModel& model);
// The benches' names in the model's order.
QStringList benchOrder(const SiteModel& model);

} // namespace rqv5::site
