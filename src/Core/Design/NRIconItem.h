#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

/// Draws one icon of our SVG set (named after the symbol it stands for) in a
/// colour. The SVGs draw with "currentColor", which is replaced by `color`;
/// a mark drawn white on a filled shape (a check, an arrow) takes `markColor`
/// where one is set (a white shape on a coloured ground), else the dark ink
/// of text on the neon where the colour is the lime, so that it stands out in
/// both appearances. Painting works with every scene-graph backend.
class NRIconItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    /// The colour of a mark drawn white on a filled shape; unset (invalid) by default.
    Q_PROPERTY(QColor markColor READ markColor WRITE setMarkColor NOTIFY markColorChanged)
    /// Whether the set has an icon of this name (else a neutral dot is drawn).
    Q_PROPERTY(bool known READ known NOTIFY nameChanged)

public:
    explicit NRIconItem(QQuickItem* parent = nullptr);

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString& name);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor& color);
    [[nodiscard]] QColor markColor() const { return m_chosenMarkColor; }
    void setMarkColor(const QColor& color);
    [[nodiscard]] bool known() const;

    /// The SVG text of icon `name`, or empty when the set has none.
    [[nodiscard]] static QByteArray svgSource(const QString& name);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void nameChanged();
    void colorChanged();
    void markColorChanged();

private:
    void updateMarkColor();

    QString m_name;
    QColor m_color = Qt::black;
    QColor m_chosenMarkColor;
    // Read by painting, which may run on the render thread: set here, on the
    // item's own thread, whenever the colour or the appearance changes.
    QByteArray m_markColor;
};
