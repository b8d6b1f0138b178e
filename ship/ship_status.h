#pragma once

#include "ship_run.h"

#include <QByteArray>
#include <QString>

namespace rqv5::ship {

// The shipper's figures in Prometheus' text format, for node_exporter's
// textfile collector: records stored, refused and not records, bytes waiting,
// how long records have waited for the database, whether it is reached.
QString shipMetricsText(const ShipState& state, const QDateTime& now);
// Written whole (a new file renamed over the old); false with `error` set.
bool writeShipMetrics(const QString& path, const ShipState& state, QString& error);

} // namespace rqv5::ship
