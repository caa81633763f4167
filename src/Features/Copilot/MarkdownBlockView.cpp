#include "Features/Copilot/MarkdownBlockView.h"

#include "Core/Design/DrawCost.h"
#include "Features/Copilot/MarkdownBlockModel.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace {

/// Released items kept for reuse; the rest are deleted.
constexpr std::size_t kPoolSize = 16;

/// Polishes `item` and every item under it, the innermost first.
void polishTree(QQuickItem* item)
{
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        polishTree(child);
    item->ensurePolished();
}

} // namespace

MarkdownBlockView::MarkdownBlockView(QQuickItem* parent)
    : QQuickItem(parent)
    , m_budget(this, [this] { polish(); })
{
    setFlag(ItemHasContents, false);
}

MarkdownBlockView::~MarkdownBlockView()
{
    // Nothing may reach a half-destroyed view while the items go.
    for (const QMetaObject::Connection& connection : std::as_const(m_watchConnections))
        disconnect(connection);
    for (const QMetaObject::Connection& connection : std::as_const(m_modelConnections))
        disconnect(connection);
    for (QObject* child : children())
        child->disconnect(this);
}

void MarkdownBlockView::setModel(QAbstractItemModel* model)
{
    if (model == m_model)
        return;
    for (QMetaObject::Connection& connection : m_modelConnections)
        disconnect(connection);
    m_modelConnections.clear();
    m_model = model;
    if (model) {
        m_modelConnections = {
            connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex& parent, int first, int last) {
                    if (!parent.isValid())
                        rowsInserted(first, last);
                }),
            connect(model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex& parent, int first, int last) {
                    if (!parent.isValid())
                        rowsRemoved(first, last);
                }),
            connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to) { rowsChanged(from.row(), to.row()); }),
            connect(model, &QAbstractItemModel::modelReset, this, &MarkdownBlockView::resetRows),
            connect(model, &QAbstractItemModel::layoutChanged, this, &MarkdownBlockView::resetRows),
            connect(model, &QAbstractItemModel::rowsMoved, this, &MarkdownBlockView::resetRows),
        };
    }
    resetRows();
    Q_EMIT modelChanged();
}

void MarkdownBlockView::setDelegate(QQmlComponent* delegate)
{
    if (delegate == m_delegate)
        return;
    m_delegate = delegate;
    resetRows();
    Q_EMIT delegateChanged();
}

void MarkdownBlockView::setCacheBuffer(qreal buffer)
{
    if (qFuzzyCompare(buffer, m_cacheBuffer))
        return;
    m_cacheBuffer = buffer;
    polish();
    Q_EMIT cacheBufferChanged();
}

QQuickItem* MarkdownBlockView::itemAtRow(int row) const
{
    const auto it = m_live.find(row);
    return it == m_live.end() ? nullptr : it->second.item;
}

int MarkdownBlockView::partCount() const
{
    return int(std::count_if(m_live.begin(), m_live.end(), [](const auto& entry) { return entry.second.shown >= 0; }));
}

const MarkdownBlockModel* MarkdownBlockView::blocks() const
{
    return qobject_cast<const MarkdownBlockModel*>(m_model.data());
}

qsizetype MarkdownBlockView::costOf(int row) const
{
    const MarkdownBlockModel* model = blocks();
    return model ? DrawCost::layoutCost(model->drawnText(row)) : 0;
}

// Rows -------------------------------------------------------------------------

void MarkdownBlockView::resetRows()
{
    const bool hadItems = !m_live.empty();
    for (auto& [row, live] : m_live)
        release(live.item);
    m_live.clear();
    m_heights.reset(m_model ? m_model->rowCount() : 0);
    for (int row = 0; row < m_heights.count(); ++row)
        m_heights.setCost(row, costOf(row));
    m_anchorRow = -1;
    polish();
    if (hadItems)
        Q_EMIT itemCountChanged();
    Q_EMIT pendingCountChanged();
}

void MarkdownBlockView::rowsInserted(int first, int last)
{
    const int count = last - first + 1;
    m_heights.insert(first, count);
    for (int row = first; row <= last; ++row)
        m_heights.setCost(row, costOf(row));
    // Only the rows after the new ones move (none while a reply grows at its end).
    std::vector<std::pair<int, Live>> moved;
    for (auto it = m_live.lower_bound(first); it != m_live.end(); it = m_live.erase(it))
        moved.emplace_back(it->first + count, it->second);
    for (const auto& [row, entry] : moved) {
        entry.item->setProperty("index", row);
        m_live.emplace(row, entry);
    }
    if (m_anchorRow >= first)
        m_anchorRow = -1;
    polish();
    Q_EMIT pendingCountChanged();
}

void MarkdownBlockView::rowsRemoved(int first, int last)
{
    const int count = last - first + 1;
    std::map<int, Live> live;
    bool released = false;
    for (auto& [row, entry] : m_live) {
        if (row < first) {
            live.emplace(row, entry);
        } else if (row > last) {
            live.emplace(row - count, entry);
            entry.item->setProperty("index", row - count);
        } else {
            release(entry.item);
            released = true;
        }
    }
    m_live.swap(live);
    m_heights.remove(first, last);
    if (m_anchorRow >= first)
        m_anchorRow = -1;
    if (released)
        Q_EMIT itemCountChanged();
    polish();
    Q_EMIT pendingCountChanged();
}

void MarkdownBlockView::rowsChanged(int first, int last)
{
    if (first < 0 || last >= m_heights.count())
        return;
    const int laidOut = m_layoutCount;
    for (int row = first; row <= last; ++row) {
        m_heights.forget(row);
        m_heights.setCost(row, costOf(row));
        const auto it = m_live.find(row);
        if (it != m_live.end()) {
            rewrite(row, it->second);
            it->second.generation = m_budget.generation();
        }
    }
    polish();
    if (m_layoutCount != laidOut)
        Q_EMIT layoutCountChanged();
    Q_EMIT pendingCountChanged();
}

// Where the view is ------------------------------------------------------------------

void MarkdownBlockView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Blocks wrap anew at another width: each is measured again when near the view.
    if (newGeometry.width() != oldGeometry.width()) {
        m_heights.forgetAll();
        for (auto& [row, live] : m_live)
            live.generation = m_budget.generation();
        polish();
    } else if (newGeometry.topLeft() != oldGeometry.topLeft()) {
        polish();
    }
}

void MarkdownBlockView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemParentHasChanged)
        watchAncestors();
}

void MarkdownBlockView::watchAncestors()
{
    for (QMetaObject::Connection& connection : m_watchConnections)
        disconnect(connection);
    m_watchConnections.clear();
    m_flickable = nullptr;
    const auto again = [this] { polish(); };
    for (QQuickItem* item = parentItem(); item; item = item->parentItem()) {
        m_watchConnections.append(connect(item, &QQuickItem::xChanged, this, again));
        m_watchConnections.append(connect(item, &QQuickItem::yChanged, this, again));
        m_watchConnections.append(connect(item, &QQuickItem::parentChanged, this, [this] {
            // Deferred: the chain is being rebuilt.
            QMetaObject::invokeMethod(this, &MarkdownBlockView::watchAncestors, Qt::QueuedConnection);
            polish();
        }));
        if (!m_flickable && item->inherits("QQuickFlickable")) {
            m_flickable = item;
            m_watchConnections.append(connect(item, SIGNAL(contentXChanged()), this, SLOT(viewMoved())));
            m_watchConnections.append(connect(item, SIGNAL(contentYChanged()), this, SLOT(viewMoved())));
            m_watchConnections.append(connect(item, &QQuickItem::widthChanged, this, again));
            m_watchConnections.append(connect(item, &QQuickItem::heightChanged, this, again));
        }
    }
    if (QQuickWindow* w = window()) {
        m_watchConnections.append(connect(w, &QWindow::widthChanged, this, again));
        m_watchConnections.append(connect(w, &QWindow::heightChanged, this, again));
    }
    polish();
}

void MarkdownBlockView::viewMoved()
{
    polish();
}

MarkdownBlockView::Span MarkdownBlockView::sight(qreal buffer) const
{
    const QQuickWindow* w = window();
    if (!w)
        return { 0, 0 };
    // Only the vertical extent counts: blocks are stacked.
    const QRectF shown = mapRectFromScene(QRectF(QPointF(0, 0), QSizeF(w->size())));
    qreal top = shown.top();
    qreal bottom = shown.bottom();
    if (m_flickable) {
        const QRectF view = mapRectFromItem(m_flickable, QRectF(0, 0, m_flickable->width(), m_flickable->height()));
        top = std::max(top, view.top());
        bottom = std::min(bottom, view.bottom());
    }
    if (bottom <= top)
        return { 0, 0 };
    return { top - buffer, bottom + buffer };
}

void MarkdownBlockView::takeAnchor()
{
    m_anchorRow = -1;
    const Span view = sight(0);
    // Only blocks above the view's top can move what it shows.
    if (!m_flickable || view.second <= view.first || view.first <= 0)
        return;
    const auto [first, last] = m_heights.rowsIn({ view.first, view.first + 1 });
    if (last < first)
        return;
    m_anchorRow = first;
    m_anchorTop = m_heights.top(first);
}

void MarkdownBlockView::holdAnchor()
{
    if (m_anchorRow < 0 || m_anchorRow >= m_heights.count() || !m_flickable)
        return;
    const qreal moved = m_heights.top(m_anchorRow) - m_anchorTop;
    if (moved == 0)
        return;
    // The view follows its first block, which the blocks above it moved as
    // they were measured: what it shows stays where it was.
    m_flickable->setProperty("contentY", m_flickable->property("contentY").toReal() + moved);
}

// Items ----------------------------------------------------------------------------

qsizetype MarkdownBlockView::takePart(int row, Live& live)
{
    const MarkdownBlockModel* model = blocks();
    return model ? MarkdownDrawShare::take(model->drawnText(row), live.spent) : -1;
}

bool MarkdownBlockView::canShow(int row) const
{
    const MarkdownBlockModel* model = blocks();
    return !model || MarkdownDrawShare::canShow(model->drawnText(row));
}

bool MarkdownBlockView::hasNewCharacters(int row) const
{
    const MarkdownBlockModel* model = blocks();
    return model && MarkdownDrawShare::hasNewCharacters(model->drawnText(row));
}

QVariantMap MarkdownBlockView::propertiesOf(int row, qsizetype shown) const
{
    QVariantMap properties;
    const QModelIndex at = m_model->index(row, 0);
    const QHash<int, QByteArray> roles = m_model->roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it)
        properties.insert(QString::fromUtf8(it.value()), m_model->data(at, it.key()));
    if (const MarkdownBlockModel* model = blocks(); model && shown >= 0)
        properties.insert(model->partOf(row, shown));
    properties.insert(QStringLiteral("index"), row);
    return properties;
}

void MarkdownBlockView::writeRow(QQuickItem* item, int row, qsizetype shown) const
{
    const QVariantMap properties = propertiesOf(row, shown);
    for (auto it = properties.begin(); it != properties.end(); ++it)
        item->setProperty(it.key().toUtf8().constData(), it.value());
}

void MarkdownBlockView::rewrite(int row, Live& live)
{
    ++m_layoutCount;
    if (!live.onScreen) {
        writeRow(live.item, row, -1);
        layOutAway(live.item);
        return;
    }
    const qsizetype shown = takePart(row, live);
    // With the frame's share spent, the item shows what it showed until the
    // next frames show the block.
    if (shown == 0) {
        live.shown = 0;
        return;
    }
    live.shown = shown;
    writeRow(live.item, row, shown);
}

void MarkdownBlockView::layOutAway(QQuickItem* item)
{
    // Out of the window, nothing polishes the positioners (a list's, a
    // table's): polished here, the inner ones first, twice over as a row's
    // width settles its text's height.
    polishTree(item);
    polishTree(item);
}

bool MarkdownBlockView::bringIntoSight(int row, Live& live)
{
    const bool wasLaidOut = live.item != nullptr;
    const qsizetype shown = takePart(row, live);
    if (shown == 0)
        return false;
    live.shown = shown;
    live.onScreen = true;
    live.generation = m_budget.generation();
    if (!wasLaidOut) {
        live.item = makeItem(row, shown, true);
        return live.item != nullptr;
    }
    // Laid out whole already, out of the window: only a part goes in, laid
    // out before it goes.
    if (shown >= 0) {
        writeRow(live.item, row, shown);
        layOutAway(live.item);
        ++m_layoutCount;
    }
    live.item->setParentItem(this);
    return true;
}

QQuickItem* MarkdownBlockView::makeItem(int row, qsizetype shown, bool onScreen)
{
    ++m_layoutCount;
    if (!m_pool.empty()) {
        // Pooled items wait out of the window: their new text is laid out
        // there, and drawn only once they come in.
        QQuickItem* item = m_pool.back();
        m_pool.pop_back();
        writeRow(item, row, shown);
        if (onScreen)
            item->setParentItem(this);
        else
            layOutAway(item);
        return item;
    }
    QQmlContext* context = m_delegate->creationContext() ? m_delegate->creationContext() : qmlContext(this);
    QObject* object = m_delegate->beginCreate(context);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        if (object)
            m_delegate->completeCreate();
        delete object;
        return nullptr;
    }
    m_delegate->setInitialProperties(item, propertiesOf(row, shown));
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(this);
    if (onScreen)
        item->setParentItem(this);
    m_delegate->completeCreate();
    if (!onScreen)
        layOutAway(item);
    const auto again = [this] { polish(); };
    connect(item, &QQuickItem::heightChanged, this, again);
    connect(item, &QQuickItem::implicitWidthChanged, this, again);
    return item;
}

void MarkdownBlockView::release(QQuickItem* item)
{
    item->setParentItem(nullptr);
    if (m_pool.size() < kPoolSize) {
        m_pool.push_back(item);
        return;
    }
    item->deleteLater();
}

void MarkdownBlockView::harvest()
{
    for (const auto& [row, live] : m_live) {
        // A block shown in part keeps the height it was measured at out of
        // the window; one that changed since is as high as its part.
        if (live.shown >= 0) {
            if (!m_heights.known(row))
                m_heights.setPartHeight(row, live.item->height());
            continue;
        }
        m_heights.setMeasured(row, live.item->height(), live.item->implicitWidth());
    }
}

bool MarkdownBlockView::wantsMore(int row, const Live& live, Span area, Span view)
{
    if (live.shown < 0 || !live.onScreen || row >= m_heights.count())
        return false;
    const qreal top = m_heights.top(row);
    const qreal end = m_heights.top(row + 1);
    if (!m_heights.known(row))
        return end > area.first && top < area.second;
    // Measured whole: more while the view sees the part's end, which may
    // end inside a line or a table's row, or the block's own end.
    const qreal partBottom = top + live.item->height();
    return end > view.first && top < view.second && (partBottom <= view.second || end <= view.second);
}

void MarkdownBlockView::growParts(Span area, Span view)
{
    for (auto& [row, live] : m_live) {
        if (!wantsMore(row, live, area, view) || !canShow(row))
            continue;
        QElapsedTimer clock;
        clock.start();
        const qsizetype was = live.shown;
        const qsizetype shown = takePart(row, live);
        if (shown == 0 || shown == was)
            continue;
        live.shown = shown;
        writeRow(live.item, row, shown);
        live.generation = m_budget.generation();
        ++m_layoutCount;
        m_budget.count(clock.nsecsElapsed());
    }
}

bool MarkdownBlockView::makeItemsInSight(Span area, Span view, bool& leftOver)
{
    // One at a time: a block's real height moves the ones after it, and an
    // estimate far below the real ones would take dozens of tall blocks for
    // the ones in sight.
    bool made = false;
    QElapsedTimer clock;
    for (int next = 0;;) {
        const auto [first, last] = m_heights.rowsIn(area);
        int row = std::max(first, next);
        for (; row <= last; ++row) {
            const auto it = m_live.find(row);
            if (it == m_live.end() || !it->second.onScreen)
                break;
        }
        if (row > last)
            return made;
        if (m_budget.spent()) {
            leftOver = true;
            return made;
        }
        clock.start();
        const auto it = m_live.find(row);
        // Measured first, out of the window: the block takes its place
        // before any of it is drawn. Not the last, which a reply that
        // streams in changes at every piece: it is as high as its part.
        if (it == m_live.end() && !m_heights.known(row) && row + 1 < m_heights.count()) {
            QQuickItem* item = makeItem(row, -1, false);
            if (item) {
                m_live.emplace(row, Live { item, m_budget.generation() });
                harvest();
                made = true;
            }
            m_budget.count(clock.nsecsElapsed());
            next = item ? row : row + 1;
            continue;
        }
        // A block only near the view waits for its characters never drawn
        // until it comes into view.
        if ((m_heights.top(row + 1) <= view.first || m_heights.top(row) >= view.second) && hasNewCharacters(row)) {
            next = row + 1;
            continue;
        }
        Live fresh { nullptr, m_budget.generation() };
        Live& live = it != m_live.end() ? it->second : fresh;
        // The frame's share of first drawing is spent.
        if (!canShow(row) || !bringIntoSight(row, live)) {
            leftOver = true;
            return made;
        }
        if (it == m_live.end())
            m_live.emplace(row, live);
        made = true;
        harvest();
        m_budget.count(clock.nsecsElapsed());
        next = row + 1;
    }
}

bool MarkdownBlockView::releaseOutOf(std::pair<int, int> rows)
{
    // Blocks out of sight keep their items until the frame after they were
    // made or changed (their sizes are read by then), then only their sizes.
    bool kept = false;
    for (auto it = m_live.begin(); it != m_live.end();) {
        const bool inSight = it->first >= rows.first && it->first <= rows.second;
        if (inSight || it->second.generation >= m_budget.generation()) {
            kept = kept || !inSight;
            ++it;
            continue;
        }
        // A block let go in part counts as not measured, unless it was whole out of the window.
        if (it->second.shown >= 0 && !m_heights.known(it->first))
            m_heights.forget(it->first);
        release(it->second.item);
        it = m_live.erase(it);
    }
    return kept;
}

void MarkdownBlockView::updatePolish()
{
    if (!m_model || !m_delegate)
        return;
    const std::size_t itemsBefore = m_live.size();
    const int laidOut = m_layoutCount;
    harvest();
    // Blocks above the view may have changed their estimates since the last
    // frame (a block measured or added elsewhere changes them): the view
    // follows its first block before the blocks near it are sought, or it
    // would measure blocks that are not near it at all.
    holdAnchor();
    takeAnchor();
    const Span area = sight(m_cacheBuffer);
    const Span view = sight(0);
    // More of the blocks shown in part, then items for the blocks in sight;
    // new items can move the blocks in sight, so look again until nothing
    // more is made. Blocks in sight left without an item when the frame's
    // time or its share of first drawing is spent get theirs in the next
    // frames. Blocks far from the view are not laid out at all.
    growParts(area, view);
    harvest();
    bool sightShort = false;
    for (int round = 0; round < 8 && !sightShort; ++round) {
        if (!makeItemsInSight(area, view, sightShort))
            break;
        harvest();
    }
    const auto rows = m_heights.rowsIn(area);
    m_sightPending = 0;
    m_pending = 0;
    for (int row = rows.first; row <= rows.second; ++row) {
        const auto it = m_live.find(row);
        if (it != m_live.end() && it->second.onScreen)
            continue;
        m_sightPending += sightShort;
        // Not measured yet, or in view: a block only near the view waits
        // there, measured, for its characters never drawn.
        const bool inView = m_heights.top(row + 1) > view.first && m_heights.top(row) < view.second;
        m_pending += inView || (!m_heights.known(row) && !m_heights.part(row) && !hasNewCharacters(row));
    }
    m_growing = int(std::count_if(m_live.begin(), m_live.end(),
        [&](const auto& entry) { return wantsMore(entry.first, entry.second, area, view); }));
    const bool kept = releaseOutOf(rows);
    // Asks for the next frame only while there is work left: a reply shown
    // whole costs nothing while nobody moves the view.
    m_working = sightShort || m_pending > 0 || m_growing > 0 || kept;
    if (m_working)
        m_budget.scheduleNext();
    for (const auto& [row, live] : m_live)
        live.item->setY(m_heights.top(row));
    setImplicitHeight(m_heights.bottom());
    holdAnchor();
    takeAnchor();
    const qreal natural = std::ceil(m_heights.widest());
    if (natural != m_naturalWidth) {
        m_naturalWidth = natural;
        Q_EMIT naturalWidthChanged();
    }
    if (m_live.size() != itemsBefore)
        Q_EMIT itemCountChanged();
    if (m_layoutCount != laidOut)
        Q_EMIT layoutCountChanged();
    Q_EMIT pendingCountChanged();
}

#include "moc_MarkdownBlockView.cpp"
