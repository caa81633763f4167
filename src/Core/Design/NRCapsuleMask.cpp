/*
 * Hit-tests a point against a rounded rectangle: contains passes the item's current size and
 * radius to the static roundedRectContains, which keeps no state.
 */
#include "Core/Design/NRCapsuleMask.h"

#include <algorithm>

NRCapsuleMask::NRCapsuleMask(QQuickItem* parent)
    : QQuickItem(parent)
{
    // Only a hit area: never part of the scene graph.
    setVisible(false);
}

void NRCapsuleMask::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
}

bool NRCapsuleMask::contains(const QPointF& point) const
{
    return roundedRectContains(size(), m_radius, point);
}

bool NRCapsuleMask::roundedRectContains(const QSizeF& size, qreal radius, const QPointF& point)
{
    const qreal w = size.width();
    const qreal h = size.height();
    if (w <= 0 || h <= 0 || point.x() < 0 || point.y() < 0 || point.x() > w || point.y() > h)
        return false;
    const qreal half = std::min(w, h) / 2;
    // At 100 × 40, a radius of -1 or of 50 both become 20.
    const qreal r = radius < 0 ? half : std::min(radius, half);
    // Inside unless in a corner square and beyond that corner's circle.
    const qreal dx = point.x() < r ? r - point.x() : point.x() > w - r ? point.x() - (w - r) : 0;
    const qreal dy = point.y() < r ? r - point.y() : point.y() > h - r ? point.y() - (h - r) : 0;
    // With that radius of 20, (0, 0) gives 400 + 400 > 400 and misses, while (2, 20) gives 324 + 0
    // and hits.
    return dx * dx + dy * dy <= r * r;
}

#include "moc_NRCapsuleMask.cpp"
