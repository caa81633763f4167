#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

/// A hit area in the shape of a rounded rectangle (a capsule by default), for
/// Item.containmentMask: clicks in the frame's corners outside it miss. It
/// draws nothing.
class NRCapsuleMask : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    /// The corner radius; negative (the default) makes a capsule, of half
    /// the shorter side. Never more than half the shorter side.
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit NRCapsuleMask(QQuickItem* parent = nullptr);

    [[nodiscard]] qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    /// Whether `point`, in this item's coordinates, lies in the rounded rectangle.
    [[nodiscard]] Q_INVOKABLE bool contains(const QPointF& point) const override;

    /// The same test for a rectangle of `size` at the origin.
    [[nodiscard]] static bool roundedRectContains(const QSizeF& size, qreal radius, const QPointF& point);

Q_SIGNALS:
    void radiusChanged();

private:
    qreal m_radius = -1;
};
