#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class NRThumbView;

/// Draws the picture an `NRThumbView` has loaded inside a rounded rectangle,
/// cropped to fill it. Painted on the CPU, so the corners are round under
/// every renderer (the software one included) without a mask effect, and a
/// long grid pays for no extra layer per tile. The view itself loads and is
/// kept invisible; this item shows nothing until it has a picture.
class RoundedThumb : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(NRThumbView* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    /// Keeps the picture's top edge when cropping a tall picture (else it is centred).
    Q_PROPERTY(bool alignTop READ alignTop WRITE setAlignTop NOTIFY alignTopChanged)

public:
    explicit RoundedThumb(QQuickItem* parent = nullptr);

    [[nodiscard]] NRThumbView* source() const { return m_source; }
    void setSource(NRThumbView* source);
    [[nodiscard]] qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    [[nodiscard]] bool alignTop() const { return m_alignTop; }
    void setAlignTop(bool on);

    /// The part of a picture of `image` size that fills `bounds`, cropped
    /// around its centre (or keeping its top).
    [[nodiscard]] static QRectF cropOf(const QSizeF& image, const QSizeF& bounds, bool alignTop);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();
    void alignTopChanged();

private:
    QPointer<NRThumbView> m_source;
    qreal m_radius = 16;
    bool m_alignTop = false;
};
