/*
 * Paints a named SVG from the resources after substituting colours into its text. The setters
 * store the name and colours and schedule a repaint; updateMarkColor settles the mark's colour
 * beforehand, and paint only reads it. The SVG texts are shared by all items through the
 * mutex-guarded cache in svgSource.
 */
#include "Core/Design/NRIconItem.h"

#include "Core/Design/Brand.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>

NRIconItem::NRIconItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(&Brand::shared(), &Brand::appearanceChanged, this, &NRIconItem::updateMarkColor);
}

void NRIconItem::updateMarkColor()
{
    const Brand& brand = Brand::shared();
    // On the lime, the dark ink in both appearances: the light appearance's
    // lime is too dark for white to stand out on it (4.1:1), while the dark
    // ink does (4.7:1).
    QByteArray mark;
    // An empty mark leaves the SVG's white as it is. The lime is compared through rgb(), which
    // ignores alpha, so a translucent lime also gets the ink.
    if (m_chosenMarkColor.isValid())
        mark = m_chosenMarkColor.name(QColor::HexRgb).toLatin1();
    else if (m_color.rgb() == brand.lime().rgb())
        mark = brand.neonInk().name(QColor::HexRgb).toLatin1();
    if (mark == m_markColor)
        return;
    m_markColor = mark;
    update();
}

void NRIconItem::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
    update();
}

void NRIconItem::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    updateMarkColor();
    Q_EMIT colorChanged();
    update();
}

void NRIconItem::setMarkColor(const QColor& color)
{
    if (color == m_chosenMarkColor)
        return;
    m_chosenMarkColor = color;
    // Schedules the repaint itself, and only if the resulting mark differs.
    updateMarkColor();
    Q_EMIT markColorChanged();
}

bool NRIconItem::known() const
{
    return !svgSource(m_name).isEmpty();
}

QByteArray NRIconItem::svgSource(const QString& name)
{
    // Painting may run on the render thread.
    static QMutex mutex;
    static QHash<QString, QByteArray> sources;
    if (name.isEmpty())
        return {};
    // Held through lookup, reading and insertion, so that no other thread touches the hash
    // meanwhile.
    QMutexLocker lock(&mutex);
    auto it = sources.constFind(name);
    if (it != sources.constEnd())
        return *it;
    QFile file(QStringLiteral(":/Sorvex/Core/Design/icons/") + name + QStringLiteral(".svg"));
    QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // A missing icon is stored as empty text, so its file is tried only once.
    sources.insert(name, text);
    return text;
}

void NRIconItem::paint(QPainter* painter)
{
    const QRectF box = boundingRect();
    if (box.isEmpty())
        return;
    QByteArray svg = svgSource(m_name);
    painter->setRenderHint(QPainter::Antialiasing);
    if (svg.isEmpty()) {
        const qreal d = std::min(box.width(), box.height()) * 0.3;
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_color);
        painter->drawEllipse(box.center(), d / 2, d / 2);
        return;
    }
    // SVG 1.1 colours carry no alpha: the colour goes in opaque and the
    // opacity is applied to the whole drawing.
    svg.replace("currentColor", m_color.name(QColor::HexRgb).toLatin1());
    if (!m_markColor.isEmpty()) {
        svg.replace("stroke=\"white\"", "stroke=\"" + m_markColor + '"');
        svg.replace("fill=\"white\"", "fill=\"" + m_markColor + '"');
    }
    QSvgRenderer renderer(svg);
    // Multiplied, so that an opacity already set on the painter still counts.
    painter->setOpacity(painter->opacity() * m_color.alphaF());
    const QSizeF natural = renderer.defaultSize().isValid() ? QSizeF(renderer.defaultSize()) : box.size();
    // Fitted and centred: a 24 × 12 drawing in a 48 × 48 box becomes 48 × 24, starting 12 below
    // the top.
    const QSizeF s = natural.scaled(box.size(), Qt::KeepAspectRatio);
    renderer.render(painter, QRectF(box.center() - QPointF(s.width() / 2, s.height() / 2), s));
}

#include "moc_NRIconItem.cpp"
