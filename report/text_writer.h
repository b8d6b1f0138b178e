#pragma once

#include "report.h"

#include <QJsonObject>
#include <QString>

namespace rqv5 {

// The report as text: the totals of all attempts on one line ("12 attempts,
// 10 passed, ..."), then, when `grouped`, one line per group.
QString reportText(const Report& report, bool grouped);

// The report as one JSON object: the totals, the groups when `grouped`, and
// how each file was read.
QJsonObject reportJson(const Report& report, bool grouped);

} // namespace rqv5
