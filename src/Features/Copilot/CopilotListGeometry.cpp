/*
 * Works out a scroll bar's size and position from row heights remembered here, and turns a bar
 * position back into a row and an offset. setList hooks the view's signals and watchModel the
 * model's, so that m_heights keeps one slot per row. Both end in update, which measures the rows
 * that have an item, estimates the rest and signals a change. placeOf adds up the same heights, so
 * the way back from the bar uses the same row tops.
 */
#include "Features/Copilot/CopilotListGeometry.h"

#include "Features/Copilot/CopilotModels.h"

#include <QQuickItem>

#include <algorithm>

void CopilotListGeometry::setList(QQuickItem* list)
{
    if (list == m_list)
        return;
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_list = list;
    if (list) {
        // The list's own type is private: its signals are taken by name.
        for (const char* signal : { SIGNAL(contentYChanged()), SIGNAL(contentHeightChanged()), SIGNAL(originYChanged()),
                 SIGNAL(heightChanged()), SIGNAL(countChanged()) })
            m_connections.append(connect(list, signal, this, SLOT(update())));
        m_connections.append(connect(list, SIGNAL(modelChanged()), this, SLOT(watchModel())));
    }
    watchModel();
    Q_EMIT listChanged();
}

void CopilotListGeometry::watchModel()
{
    if (m_model)
        m_model->disconnect(this);
    // A null list, or one with another kind of model, leaves m_model null; update then publishes
    // size 1 and position 0.
    m_model = m_list ? qobject_cast<CopilotMessageModel*>(m_list->property("model").value<QObject*>()) : nullptr;
    m_heights.assign(m_model ? std::size_t(m_model->rowCount()) : 0, -1);
    if (m_model) {
        connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            // The new slots go in where the rows did, so measured heights stay with their rows:
            // inserting rows 2 to 3 moves the height of the old row 2 to slot 4.
            m_heights.insert(m_heights.begin() + first, std::size_t(last - first + 1), -1);
            update();
        });
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
            m_heights.erase(m_heights.begin() + first, m_heights.begin() + last + 1);
            update();
        });
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
            m_heights.assign(std::size_t(m_model->rowCount()), -1);
            update();
        });
    }
    update();
}

qreal CopilotListGeometry::listReal(const char* name) const
{
    return m_list->property(name).toReal();
}

QQuickItem* CopilotListGeometry::itemOf(int row) const
{
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, row));
    return item;
}

qreal CopilotListGeometry::heightOf(int row) const
{
    if (m_heights[row] >= 0)
        return m_heights[row];
    // At the starting 0.7 per character, 100 characters count as 70 high; 20 would give 14 and are
    // raised to 47.
    return std::max(leastRowHeight, m_pixelsPerCharacter * qreal(m_model->list().at(row).content.size()));
}

qreal CopilotListGeometry::rowTop(int row) const
{
    const auto* header = m_list->property("headerItem").value<QQuickItem*>();
    qreal top = listReal("topMargin") + (header ? header->height() : 0);
    const qreal spacing = listReal("spacing");
    for (int at = 0; at < row; ++at)
        top += heightOf(at) + spacing;
    return top;
}

qreal CopilotListGeometry::whole() const
{
    const int rows = int(m_heights.size());
    const auto* footer = m_list->property("footerItem").value<QQuickItem*>();
    // rowTop(rows) also counts a spacing after the last row, which is taken off here: two rows of
    // 100 with spacing 10 end at 220, but the whole is 210 before margins, header and footer.
    return rowTop(rows) - (rows > 0 ? listReal("spacing") : 0) + (footer ? footer->height() : 0)
        + listReal("bottomMargin");
}

void CopilotListGeometry::update()
{
    qreal size = 1;
    qreal position = 0;
    if (m_list && m_model) {
        const int rows = m_model->rowCount();
        // The loop below indexes m_heights by row, so a count out of step with the model drops all
        // heights and starts again.
        if (int(m_heights.size()) != rows)
            m_heights.assign(std::size_t(rows), -1);
        int firstRow = -1;
        QQuickItem* firstItem = nullptr;
        qreal heights = 0;
        qreal characters = 0;
        for (int row = 0; row < rows; ++row) {
            if (QQuickItem* item = itemOf(row)) {
                m_heights[row] = item->height();
                if (!firstItem) {
                    firstRow = row;
                    firstItem = item;
                }
            }
            const qsizetype length = m_model->list().at(row).content.size();
            // Rows let go since they were measured still count towards the average; rows without
            // text would distort it and are left out.
            if (m_heights[row] >= 0 && length > 0) {
                heights += m_heights[row];
                characters += qreal(length);
            }
        }
        if (characters > 0)
            m_pixelsPerCharacter = heights / characters;
        const qreal all = whole();
        const qreal contentY = listReal("contentY");
        // The list's own coordinates rest on its estimates, so only the distance from the first
        // held item is taken from them: row top 900, contentY 320 and item y 300 give 920.
        const qreal top = firstItem ? rowTop(firstRow) + contentY - firstItem->y()
                                    : contentY - listReal("originY") + listReal("topMargin");
        if (all > 0) {
            size = std::clamp(m_list->height() / all, 0.0, 1.0);
            // With a whole of 2000 and a view of 500 the size is 0.25, so a top at 1800 is held to
            // 0.75 instead of 0.9.
            position = std::clamp(top / all, 0.0, 1.0 - size);
        }
    }
    // qFuzzyCompare does not work against zero, and position is often 0, hence the added 1 on both
    // sides.
    if (qFuzzyCompare(size, m_size) && qFuzzyCompare(1 + position, 1 + m_position))
        return;
    m_size = size;
    m_position = position;
    Q_EMIT geometryChanged();
}

QVariantMap CopilotListGeometry::placeOf(qreal position) const
{
    if (!m_list || !m_model)
        return {};
    const qreal target = std::clamp(position, 0.0, 1.0) * whole();
    const int rows = int(m_heights.size());
    if (rows == 0)
        return { { QStringLiteral("row"), -1 }, { QStringLiteral("offset"), target } };
    // The row the view's top falls in, and how far into it.
    int row = 0;
    qreal top = rowTop(0);
    const qreal spacing = listReal("spacing");
    // The spacing below a row belongs to that row, and the last row takes whatever is left. With
    // rows of 100, spacing 10 and nothing above them, target 105 is row 0 at 105 and target 110 is
    // row 1 at 0. A target inside the header gives row 0 a negative offset.
    while (row + 1 < rows && top + heightOf(row) + spacing <= target) {
        top += heightOf(row) + spacing;
        ++row;
    }
    return { { QStringLiteral("row"), row }, { QStringLiteral("offset"), target - top } };
}

#include "moc_CopilotListGeometry.cpp"
