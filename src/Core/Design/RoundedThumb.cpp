/*
 * Paints the picture held by an NRThumbView as the brush of a rounded rectangle. Changed
 * properties and the source's phaseChanged() ask for a repaint; paint() then fetches the image,
 * lets cropOf() choose the part with the item's proportions and maps that part onto the item.
 */
#include "Core/Design/RoundedThumb.h"

#include "Core/Design/NRThumbView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

RoundedThumb::RoundedThumb(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Repainted at the item's size, so a resize shows sharp corners again.
    setFillColor(Qt::transparent);
}

void RoundedThumb::setSource(NRThumbView* source)
{
    if (m_source == source)
        return;
    // Otherwise the former source would go on causing repaints here.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source)
        connect(m_source, &NRThumbView::phaseChanged, this, [this] { update(); });
    Q_EMIT sourceChanged();
    update();
}

void RoundedThumb::setRadius(qreal radius)
{
    radius = std::max<qreal>(0, radius);
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void RoundedThumb::setAlignTop(bool on)
{
    if (m_alignTop == on)
        return;
    m_alignTop = on;
    Q_EMIT alignTopChanged();
    update();
}

QRectF RoundedThumb::cropOf(const QSizeF& image, const QSizeF& bounds, bool alignTop)
{
    if (image.isEmpty() || bounds.isEmpty())
        return {};
    // For a 300×600 picture and 100×100 bounds the part is 300×300, at y = 150 when centred or 0
    // when aligned to the top.
    const QSizeF part = bounds.scaled(image, Qt::KeepAspectRatio);
    const qreal y = alignTop ? 0 : (image.height() - part.height()) / 2;
    return QRectF(QPointF((image.width() - part.width()) / 2, y), part);
}

void RoundedThumb::paint(QPainter* painter)
{
    if (!m_source || m_source->phase() != NRThumbView::Success)
        return;
    const QImage image = m_source->image();
    const QRectF bounds = boundingRect();
    const QRectF source = cropOf(image.size(), bounds.size(), m_alignTop);
    if (source.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The radius stops at half the shorter side: 16 on a 40×20 item becomes 10.
    const qreal r = std::min({ m_radius, bounds.width() / 2, bounds.height() / 2 });
    QPainterPath shape;
    shape.addRoundedRect(bounds, r, r);
    // The picture as the fill of the shape: unlike a clip path, the fill's
    // edge is antialiased.
    QTransform toBounds;
    // These calls act on a picture point in reverse order: shift by the crop's origin, scale, then
    // move to the bounds. With the crop above, (300, 450) becomes (300, 300), then (100, 100).
    toBounds.translate(bounds.x(), bounds.y());
    toBounds.scale(bounds.width() / source.width(), bounds.height() / source.height());
    toBounds.translate(-source.x(), -source.y());
    QBrush picture(image);
    picture.setTransform(toBounds);
    painter->setPen(Qt::NoPen);
    painter->setBrush(picture);
    painter->drawPath(shape);
}

#include "moc_RoundedThumb.cpp"
