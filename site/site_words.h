#pragma once

#include "site_model.h"

#include <QString>

namespace rqv5::site {

// A bench of the site in the viewer's language: the one place where the
// site's sentences are made. The terminal's lines and the page lay them out;
// the words of a bench's cables are the station's own (station/cable_words.h).

// What the bench is doing: "3 of 8 updating", "waiting for radios", "paused",
// "stopping", "waiting for its log", "station stopped", "not heard since 14:03".
QString doingText(const BenchFacts& facts);
// Today's records: "passed 12 · failed 1 · yield 92%"; "today: none yet"; the
// counts not read yet: empty.
QString todayText(const BenchFacts& facts);
// The cables flagged: "check USB 1.4.2, USB 1.4.3"; empty for none.
QString flaggedText(const BenchFacts& facts);
// The image: "image V5.2", marked "other image: V5.1" where most of the site
// runs another.
QString imageText(const BenchFacts& facts);
// The site's heading: "12 benches · 3 updating · 1 needs someone", and the
// database's absence: "database lost at 14:03, showing what it last said".
QString siteText(const SiteModel& model);
// The last line of a terminal too short for every bench: "… and 3 more benches".
QString moreBenchesText(int more);
QString databaseText(const SiteModel& model);
// How the database is read when it cannot tell of changes: "rqv5 on db2
// refuses LISTEN (a hot standby): read every second"; empty otherwise.
QString readingText(const SiteModel& model);

} // namespace rqv5::site
