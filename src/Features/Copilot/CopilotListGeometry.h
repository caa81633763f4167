#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

class CopilotMessageModel;
class QQuickItem;

/// Where the conversation's view stands in the whole conversation, for its
/// scroll bar, and the way there from the bar. The list view counts a row it
/// has let go as high as the rows it holds on average: beside a reply of
/// millions of characters, a short message it let go counts as high as that
/// reply, and the handle and the view disagree by as much. Here each row
/// counts as high as it was when last laid out, and a row never laid out by
/// the length of its text, at the height per character of those that were.
class CopilotListGeometry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The conversation's ListView (its model the messages, each row's
    /// delegate with an `index`).
    Q_PROPERTY(QQuickItem* list READ list WRITE setList NOTIFY listChanged)
    /// The part of the whole the view shows, 0 to 1.
    Q_PROPERTY(qreal size READ size NOTIFY geometryChanged)
    /// Where the view's top stands in the whole, 0 to 1 − size.
    Q_PROPERTY(qreal position READ position NOTIFY geometryChanged)

public:
    /// A row never laid out counts at least this high: a line of text in its bubble.
    static constexpr qreal leastRowHeight = 47;

    using QObject::QObject;

    [[nodiscard]] QQuickItem* list() const { return m_list; }
    void setList(QQuickItem* list);
    [[nodiscard]] qreal size() const { return m_size; }
    [[nodiscard]] qreal position() const { return m_position; }

    /// Where the view's top goes to stand at `position` of the whole:
    /// {row, offset}, `offset` into row `row`; with no rows, row -1 and
    /// `offset` from the top of the list's content.
    Q_INVOKABLE QVariantMap placeOf(qreal position) const;

Q_SIGNALS:
    void listChanged();
    void geometryChanged();

private Q_SLOTS:
    void watchModel();
    /// Takes the heights of the rows the list holds, and works out where the view stands.
    void update();

private:
    /// The list's item of row `row`, or null while it has none.
    [[nodiscard]] QQuickItem* itemOf(int row) const;
    /// The height a row counts as: as laid out last, else by its text.
    [[nodiscard]] qreal heightOf(int row) const;
    /// Where row `row` begins in the whole (row count: where the rows end).
    [[nodiscard]] qreal rowTop(int row) const;
    [[nodiscard]] qreal whole() const;
    [[nodiscard]] qreal listReal(const char* name) const;

    QPointer<QQuickItem> m_list;
    QPointer<CopilotMessageModel> m_model;
    /// Each row's height as last laid out; negative for a row never laid out.
    std::vector<qreal> m_heights;
    /// What the rows laid out so far weigh: their height and characters.
    qreal m_pixelsPerCharacter = 0.7;
    qreal m_size = 1;
    qreal m_position = 0;
    QList<QMetaObject::Connection> m_connections;
};
