#pragma once

#include "station/cable_view.h"

#include <QColor>
#include <QPalette>
#include <QPixmap>

namespace rqv5 {

// How a tile looks: one colour and one icon per kind of state the station
// tells, always beside its words.
using TileLook = CableLook;

// A tile's colours, derived from the desktop's palette so that they read in a
// light and in a dark theme alike: a tinted background, the palette's own text
// on it, and the kind's accent (the icon, the border) at full strength.
struct TileColors {
    QColor background;
    QColor text;
    QColor accent;
};
TileColors tileColors(TileLook look, const QPalette& palette);

// The side of a kind's icon at scale 1, in pixels.
constexpr int TileIconSize = 34;

// The kind's icon at `scale`, on a device of pixel ratio `ratio`.
QPixmap lookIcon(TileLook look, const QPalette& palette, qreal ratio, double scale);

} // namespace rqv5
