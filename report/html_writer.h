#pragma once

#include "report.h"

#include <QByteArray>
#include <QDateTime>

namespace rqv5 {

// The report as one HTML page that needs nothing from outside (no
// script, font, style or picture but its own, so it opens from a mail
// attachment on a machine with no network): the totals; radios per day,
// completed, failed and unfinished stacked; the yield per day; failures by
// cause in the station's words; a table per cable with the flagged ones
// marked; and per station, operator and image where there is more than one.
// Charts are inline SVG that tell their series apart by pattern and label,
// not by colour alone. Days in local time unless `utc`.
QByteArray logReportHtml(const Report& report, bool utc, const QDateTime& made);

} // namespace rqv5
