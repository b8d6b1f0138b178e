#include "tile_look.h"

#include <QPainter>

namespace rqv5 {

namespace {

QColor blend(const QColor& a, const QColor& b, double share) {
    return QColor::fromRgbF(float(a.redF() * (1 - share) + b.redF() * share),
                            float(a.greenF() * (1 - share) + b.greenF() * share),
                            float(a.blueF() * (1 - share) + b.blueF() * share));
}

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

// The kind's hue and saturation; its lightness follows the palette.
QColor accentOf(TileLook look, bool dark) {
    struct Hue {
        int hue, saturation;
    };
    Hue h{0, 0};
    switch (look) {
    case TileLook::Unplugged:
        h = {0, 0};
        break;
    case TileLook::NoSignal:
        h = {280, 150};
        break;
    case TileLook::Waiting:
        h = {200, 120};
        break;
    case TileLook::Updating:
        h = {220, 200};
        break;
    case TileLook::Completed:
        h = {125, 200};
        break;
    case TileLook::Failed:
        h = {0, 210};
        break;
    case TileLook::NotUpdated:
        h = {35, 230};
        break;
    }
    return QColor::fromHsl(h.hue, h.saturation, dark ? 160 : 95);
}

} // namespace

// Each kind its own shape, so that the state never rests on colour alone.
QPixmap lookIcon(TileLook look, const QPalette& palette, qreal ratio, double scale) {
    const TileColors colors = tileColors(look, palette);
    const int side = qRound(TileIconSize * scale);
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    p.setPen(Qt::NoPen);
    p.setBrush(colors.accent);
    p.drawEllipse(QRectF(1, 1, TileIconSize - 2, TileIconSize - 2));
    QPen pen(palette.color(QPalette::Window), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal c = TileIconSize / 2.0;
    switch (look) {
    case TileLook::Completed: // a tick
        p.drawPolyline(QPolygonF({{c - 8, c}, {c - 2, c + 6}, {c + 9, c - 7}}));
        break;
    case TileLook::Failed: // a cross
        p.drawLine(QPointF(c - 7, c - 7), QPointF(c + 7, c + 7));
        p.drawLine(QPointF(c + 7, c - 7), QPointF(c - 7, c + 7));
        break;
    case TileLook::NotUpdated: // an exclamation mark
        p.drawLine(QPointF(c, c - 9), QPointF(c, c + 3));
        p.drawPoint(QPointF(c, c + 9));
        break;
    case TileLook::Updating: // an arrow down into the radio
        p.drawLine(QPointF(c, c - 9), QPointF(c, c + 7));
        p.drawPolyline(QPolygonF({{c - 6, c + 1}, {c, c + 7}, {c + 6, c + 1}}));
        break;
    case TileLook::Waiting: // three dots
        for (const qreal dx : {-7.0, 0.0, 7.0})
            p.drawPoint(QPointF(c + dx, c));
        break;
    case TileLook::NoSignal: // a struck-out ring
        p.drawEllipse(QPointF(c, c), 8, 8);
        p.drawLine(QPointF(c - 6, c + 6), QPointF(c + 6, c - 6));
        break;
    case TileLook::Unplugged: // a gap in the line
        p.drawLine(QPointF(c - 10, c), QPointF(c - 3, c));
        p.drawLine(QPointF(c + 3, c), QPointF(c + 10, c));
        break;
    }
    return pixmap;
}

TileColors tileColors(TileLook look, const QPalette& palette) {
    const bool dark = isDark(palette);
    const QColor accent = accentOf(look, dark);
    const QColor window = palette.color(QPalette::Window);
    // Waiting is the bench's usual state: the window's own colour, only the
    // border and the icon tinted, so that every other state stands out.
    const double share = look == TileLook::Waiting ? 0 : dark ? 0.32 : 0.30;
    return {blend(window, accent, share), palette.color(QPalette::WindowText), accent};
}
} // namespace rqv5
