/*
 * Lays out a piece of reply HTML in a text document and paints it into the item's own image. A new
 * text, font or line step goes through rebuild(), which lays the document out again and ends in
 * wrap(), while a new width goes to wrap() alone. A new colour needs only a repaint, since the
 * colour is handed over in paint().
 */
#include "Features/Copilot/ReplyTextItem.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextCursor>

#include <cmath>

ReplyTextItem::ReplyTextItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    m_document.setDocumentMargin(0);
    m_document.setUndoRedoEnabled(false);
    setAntialiasing(true);
}

void ReplyTextItem::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    rebuild();
    Q_EMIT textChanged();
}

void ReplyTextItem::setFont(const QFont& font)
{
    if (font == m_font)
        return;
    m_font = font;
    rebuild();
    Q_EMIT fontChanged();
}

void ReplyTextItem::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    Q_EMIT colorChanged();
}

void ReplyTextItem::setLineHeight(qreal height)
{
    if (qFuzzyCompare(height, m_lineHeight))
        return;
    m_lineHeight = height;
    rebuild();
    Q_EMIT lineHeightChanged();
}

QString ReplyTextItem::plainText() const
{
    return m_document.toPlainText();
}

void ReplyTextItem::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    rebuild();
}

void ReplyTextItem::rebuild()
{
    // Until the item is complete the setters only store their values; componentComplete() then
    // does the first layout with all of them.
    if (!isComponentComplete())
        return;
    m_document.setDefaultFont(m_font);
    m_document.setHtml(m_text);
    if (m_lineHeight > 0) {
        QTextCursor cursor(&m_document);
        cursor.select(QTextCursor::Document);
        // setHtml() has just replaced every block along with its format, so the line step must be
        // merged in again after each rebuild.
        QTextBlockFormat step;
        step.setLineHeight(m_lineHeight, QTextBlockFormat::FixedHeight);
        cursor.mergeBlockFormat(step);
    }
    // Its own width, on one line a paragraph: what a bubble that hugs a
    // short reply takes.
    m_document.setTextWidth(-1);
    // Rounded up so that an item given this width still fits its longest line: 80.2 becomes 81.
    setImplicitWidth(std::ceil(m_document.idealWidth()));
    // Matches the unwrapped layout just made, so wrap() lays out again only if the item has a
    // width.
    m_wrappedAt = -1;
    wrap();
}

void ReplyTextItem::wrap()
{
    const qreal at = width() > 0 ? width() : -1;
    if (at != m_wrappedAt) {
        m_wrappedAt = at;
        m_document.setTextWidth(at);
    }
    setImplicitHeight(std::ceil(m_document.size().height()));
    update();
}

void ReplyTextItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A change of height alone is left out: wrap() sets the implicit height, which can come back
    // here as a new height.
    if (newGeometry.width() != oldGeometry.width() && isComponentComplete())
        wrap();
}

void ReplyTextItem::paint(QPainter* painter)
{
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, m_color);
    m_document.documentLayout()->draw(painter, context);
}

#include "moc_ReplyTextItem.cpp"
