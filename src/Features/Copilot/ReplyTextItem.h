#pragma once

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QTextDocument>
#include <QtQml/qqmlregistration.h>

/// A piece of a reply's rich text (the reply Markdown subset as HTML),
/// wrapped at the item's width with a fixed line step, painted into an
/// image of its own.
///
/// The scene graph's glyph caches copy their whole texture for every glyph
/// they take in, or at every new row of glyphs, so that a reply of
/// thousands of distinct characters made each frame slower the more had
/// been drawn. Painted here, a new glyph goes into the painter's own cache
/// once and costs only its own drawing; a frame puts in only the image of
/// what changed.
class ReplyTextItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ReplyText)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    /// The distance from one line's top to the next.
    Q_PROPERTY(qreal lineHeight READ lineHeight WRITE setLineHeight NOTIFY lineHeightChanged)
    /// The text as plain text, for screen readers.
    Q_PROPERTY(QString plainText READ plainText NOTIFY textChanged)

public:
    explicit ReplyTextItem(QQuickItem* parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString& text);
    [[nodiscard]] QFont font() const { return m_font; }
    void setFont(const QFont& font);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor& color);
    [[nodiscard]] qreal lineHeight() const { return m_lineHeight; }
    void setLineHeight(qreal height);
    [[nodiscard]] QString plainText() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void textChanged();
    void fontChanged();
    void colorChanged();
    void lineHeightChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void componentComplete() override;

private:
    /// The document anew from the text, the font and the line step; its own
    /// width measured. Once the item is complete: its first properties are
    /// taken in one layout.
    void rebuild();
    /// Wraps the document at the item's width; sets the item's implicit height.
    void wrap();

    QString m_text;
    QFont m_font;
    QColor m_color = Qt::black;
    qreal m_lineHeight = 0;
    qreal m_wrappedAt = -1;
    QTextDocument m_document;
};
