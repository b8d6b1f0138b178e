#pragma once

#include "site_model.h"

#include <QJsonObject>

namespace rqv5::site {

// A bench as `site --json` prints it and the page receives it: the codes
// the bus carries, never sentences (docs/site.md lists the keys):
//   station, live (heard within the time allowed), station_running, hold
//   (none, paused, stopping, waiting_for_log), doing, updating, passed,
//   failed (today's; null until read), image, image_crc32, other_image,
//   needs_someone, heard (ISO 8601, UTC), shipper_version, version, and
//   cables: each with name, short_name, state (the view's state code) and
//   the rest of its view as the bus carries it (look, percent, check_cable...).
QJsonObject benchJson(const SiteModel& model, const Bench& bench);

} // namespace rqv5::site
