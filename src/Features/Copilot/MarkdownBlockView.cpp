#include "Features/Copilot/MarkdownBlockView.h"

#include "Core/Design/DrawCost.h"
#include "Features/Copilot/MarkdownBlockModel.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

/// Released items kept for reuse; the rest are deleted.
constexpr std::size_t kPoolSize = 16;

/// What the views may still put before the window in this frame of
/// characters no view has drawn yet, all views together: refilled once the
/// event loop has moved on, as the characters shown count as drawn then.
struct FrameShare {
    qsizetype left = MarkdownBlockView::newCharactersPerFrame;
    /// Counts the frames in which something was spent.
    quint64 frame = 1;
    bool refillQueued = false;

    void spend(qsizetype count)
    {
        if (count <= 0)
            return;
        left -= count;
        if (refillQueued)
            return;
        refillQueued = true;
        QTimer::singleShot(0, [this] {
            left = MarkdownBlockView::newCharactersPerFrame;
            ++frame;
            refillQueued = false;
        });
    }
};

FrameShare& frameShare()
{
    static FrameShare share;
    return share;
}

/// Where the character that holds unit `at` of `text` begins (never inside a
/// cluster: an accent stays with its letter, a pair whole).
qsizetype characterStart(QStringView text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return std::clamp<qsizetype>(at, 0, text.size());
    const qsizetype from = std::max<qsizetype>(0, at - 32);
    const QStringView around = text.sliced(from, std::min(text.size(), at + 32) - from);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, around.data(), int(around.size()));
    finder.setPosition(int(at - from));
    if (finder.isAtBoundary())
        return at;
    const qsizetype before = finder.toPreviousBoundary();
    return before > 0 ? from + before : at;
}

/// Polishes `item` and every item under it, the innermost first.
void polishTree(QQuickItem* item)
{
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        polishTree(child);
    item->ensurePolished();
}

/// Where the character after the one that holds unit `at` begins.
qsizetype nextCharacter(QStringView text, qsizetype at)
{
    const QStringView around = text.sliced(at, std::min<qsizetype>(text.size() - at, 64));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, around.data(), int(around.size()));
    const qsizetype next = finder.toNextBoundary();
    return next > 0 ? at + next : std::min(text.size(), at + 1);
}

} // namespace

MarkdownBlockView::MarkdownBlockView(QQuickItem* parent)
    : QQuickItem(parent)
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

void MarkdownBlockView::resetRows()
{
    const bool hadItems = !m_live.empty();
    for (auto& [row, live] : m_live)
        release(live.item);
    m_live.clear();
    m_knownHeight = 0;
    m_knownCount = 0;
    m_blocks.assign(m_model ? std::size_t(m_model->rowCount()) : 0, Block {});
    m_topsValid = 0;
    m_widest = 0;
    m_widestRow = -1;
    measureAll();
    if (hadItems)
        Q_EMIT itemCountChanged();
}

void MarkdownBlockView::measureAll()
{
    m_toMeasure.clear();
    for (int row = 0; row < int(m_blocks.size()); ++row)
        m_toMeasure.insert(m_toMeasure.end(), row);
    for (auto& [row, live] : m_live)
        live.generation = m_generation;
    polish();
    Q_EMIT pendingCountChanged();
}

void MarkdownBlockView::rowsInserted(int first, int last)
{
    const int count = last - first + 1;
    m_blocks.insert(m_blocks.begin() + first, std::size_t(count), Block {});
    // Only the rows after the new ones move (none while a reply grows at its end).
    std::vector<std::pair<int, Live>> moved;
    for (auto it = m_live.lower_bound(first); it != m_live.end(); it = m_live.erase(it))
        moved.emplace_back(it->first + count, it->second);
    for (const auto& [row, entry] : moved) {
        entry.item->setProperty("index", row);
        m_live.emplace(row, entry);
    }
    std::vector<int> later(m_toMeasure.lower_bound(first), m_toMeasure.end());
    m_toMeasure.erase(m_toMeasure.lower_bound(first), m_toMeasure.end());
    for (const int row : later)
        m_toMeasure.insert(m_toMeasure.end(), row + count);
    for (int row = first; row <= last; ++row)
        m_toMeasure.insert(row);
    if (m_widestRow >= first)
        m_widestRow += count;
    m_topsValid = std::min(m_topsValid, first);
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
    std::set<int> toMeasure;
    for (const int row : m_toMeasure) {
        if (row < first || row > last)
            toMeasure.insert(row > last ? row - count : row);
    }
    m_toMeasure.swap(toMeasure);
    for (int row = first; row <= last; ++row) {
        if (m_blocks[row].known) {
            m_knownHeight -= m_blocks[row].height;
            --m_knownCount;
        }
    }
    m_blocks.erase(m_blocks.begin() + first, m_blocks.begin() + last + 1);
    if (m_widestRow >= first) {
        if (m_widestRow > last) {
            m_widestRow -= count;
        } else {
            findWidest();
        }
    }
    m_topsValid = std::min(m_topsValid, first);
    if (released)
        Q_EMIT itemCountChanged();
    polish();
    Q_EMIT pendingCountChanged();
}

void MarkdownBlockView::rowsChanged(int first, int last)
{
    if (first < 0 || last >= int(m_blocks.size()))
        return;
    const int laidOut = m_layoutCount;
    for (int row = first; row <= last; ++row) {
        const auto it = m_live.find(row);
        if (it != m_live.end()) {
            rewrite(row, it->second);
            it->second.generation = m_generation;
        } else {
            m_toMeasure.insert(row);
        }
    }
    polish();
    if (m_layoutCount != laidOut)
        Q_EMIT layoutCountChanged();
    Q_EMIT pendingCountChanged();
}

void MarkdownBlockView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Blocks wrap anew at another width: measure them all again.
    if (newGeometry.width() != oldGeometry.width())
        measureAll();
    else if (newGeometry.topLeft() != oldGeometry.topLeft())
        polish();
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

std::pair<qreal, qreal> MarkdownBlockView::sight(qreal buffer) const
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

std::pair<int, int> MarkdownBlockView::rowsIn(std::pair<qreal, qreal> area)
{
    layoutTops();
    const int count = int(m_blocks.size());
    const auto [top, bottom] = area;
    if (bottom <= top || count == 0 || m_tops[count] <= top)
        return { 0, -1 };
    const auto begin = m_tops.begin();
    const auto end = m_tops.begin() + count;
    // Block i spans [tops[i], tops[i + 1]).
    const int first = std::max(0, int(std::upper_bound(begin, end, top) - begin) - 1);
    const int last = int(std::lower_bound(begin, end, bottom) - begin) - 1;
    if (last < first)
        return { 0, -1 };
    return { first, last };
}

void MarkdownBlockView::layoutTops()
{
    const int count = int(m_blocks.size());
    m_tops.resize(std::size_t(count) + 1);
    if (m_topsValid > count)
        m_topsValid = count;
    // Blocks not measured count as the measured ones on average, whatever
    // that was when they came: the tops after the first of them move with it.
    const qreal guess = guessedBlockHeight();
    if (guess != m_toppedGuess) {
        m_toppedGuess = guess;
        int firstGuessed = 0;
        while (firstGuessed < m_topsValid && (m_blocks[firstGuessed].known || m_blocks[firstGuessed].part))
            ++firstGuessed;
        m_topsValid = firstGuessed;
    }
    for (int row = m_topsValid; row < count; ++row) {
        const Block& block = m_blocks[row];
        m_tops[row + 1] = m_tops[row] + (block.known || block.part ? block.height : guess);
    }
    m_topsValid = count;
}

qsizetype MarkdownBlockView::takePart(int row, Live& live)
{
    const auto* blocks = qobject_cast<const MarkdownBlockModel*>(m_model.data());
    if (!blocks)
        return -1;
    FrameShare& share = frameShare();
    if (live.spentInFrame == share.frame)
        share.left += std::exchange(live.spent, 0);
    const QString drawn = blocks->drawnText(row);
    qsizetype end = DrawCost::newCharacterLimit(drawn, std::max<qsizetype>(share.left, 0));
    if (end < drawn.size()) {
        end = characterStart(drawn, end);
        // The frame's first part takes at least a character, however costly.
        if (end == 0 && share.left == newCharactersPerFrame)
            end = nextCharacter(drawn, 0);
    }
    const QStringView part = QStringView(drawn).first(end);
    live.spent = DrawCost::newCharacters(part);
    live.spentInFrame = share.frame;
    share.spend(live.spent);
    // Counted as drawn once this frame is on its way.
    DrawCost::markShown(part);
    return end == drawn.size() ? -1 : end;
}

bool MarkdownBlockView::canShow(int row) const
{
    const auto* blocks = qobject_cast<const MarkdownBlockModel*>(m_model.data());
    if (!blocks || frameShare().left > 0)
        return true;
    const QString drawn = blocks->drawnText(row);
    return DrawCost::newCharacterLimit(drawn, 0) > 0;
}

QVariantMap MarkdownBlockView::propertiesOf(int row, qsizetype shown) const
{
    QVariantMap properties;
    const QModelIndex at = m_model->index(row, 0);
    const QHash<int, QByteArray> roles = m_model->roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it)
        properties.insert(QString::fromUtf8(it.value()), m_model->data(at, it.key()));
    if (const auto* blocks = qobject_cast<const MarkdownBlockModel*>(m_model.data()); blocks && shown >= 0)
        properties.insert(blocks->partOf(row, shown));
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
    // Changed and shown in part, the block is as high as its part until it
    // is whole. With the frame's share spent, the item shows what it showed
    // until the next frames show the block.
    if (shown >= 0)
        forget(row);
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
    live.generation = m_generation;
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

void MarkdownBlockView::setWidthOf(int row, qreal width)
{
    Block& block = m_blocks[row];
    const qreal was = block.width;
    block.width = width;
    if (width >= m_widest && width > 0) {
        m_widest = width;
        m_widestRow = row;
    } else if (row == m_widestRow && width < was) {
        findWidest();
    }
}

void MarkdownBlockView::setHeightOf(int row, qreal height)
{
    Block& block = m_blocks[row];
    if (block.known && height == block.height)
        return;
    if (!block.known) {
        block.known = true;
        ++m_knownCount;
        m_knownHeight += height;
    } else {
        m_knownHeight += height - block.height;
    }
    block.height = height;
    block.part = false;
    m_topsValid = std::min(m_topsValid, row);
}

void MarkdownBlockView::setPartHeightOf(int row, qreal height)
{
    Block& block = m_blocks[row];
    if (block.part && height == block.height)
        return;
    forget(row);
    block.part = true;
    block.height = height;
    m_topsValid = std::min(m_topsValid, row);
}

void MarkdownBlockView::forget(int row)
{
    Block& block = m_blocks[row];
    if (block.known) {
        block.known = false;
        --m_knownCount;
        m_knownHeight -= block.height;
    }
    block.part = false;
    m_topsValid = std::min(m_topsValid, row);
}

qreal MarkdownBlockView::guessedBlockHeight() const
{
    return m_knownCount > 0 ? m_knownHeight / m_knownCount : guessedHeight;
}

void MarkdownBlockView::findWidest()
{
    // Only when the widest block narrows or goes: every other change compares with it alone.
    m_widest = 0;
    m_widestRow = -1;
    for (int row = 0; row < int(m_blocks.size()); ++row) {
        if (m_blocks[row].width > m_widest) {
            m_widest = m_blocks[row].width;
            m_widestRow = row;
        }
    }
}

void MarkdownBlockView::harvest()
{
    for (const auto& [row, live] : m_live) {
        if (live.shown >= 0) {
            // A block shown in part keeps the height it was measured at out
            // of the window; one that changed since is as high as its part.
            if (!m_blocks[row].known)
                setPartHeightOf(row, live.item->height());
            continue;
        }
        setHeightOf(row, live.item->height());
        const qreal width = live.item->implicitWidth();
        if (width != m_blocks[row].width)
            setWidthOf(row, width);
    }
}

bool MarkdownBlockView::wantsMore(
    int row, const Live& live, std::pair<qreal, qreal> area, std::pair<qreal, qreal> view) const
{
    if (live.shown < 0 || !live.onScreen || row >= int(m_blocks.size()))
        return false;
    if (!m_blocks[row].known)
        return m_tops[row + 1] > area.first && m_tops[row] < area.second;
    // Measured whole: more while the view sees the part's end, which may
    // end inside a line or a table's row, or the block's own end.
    const qreal partBottom = m_tops[row] + live.item->height();
    return m_tops[row + 1] > view.first && m_tops[row] < view.second
        && (partBottom <= view.second || m_tops[row + 1] <= view.second);
}

bool MarkdownBlockView::hasNewCharacters(int row) const
{
    const auto* blocks = qobject_cast<const MarkdownBlockModel*>(m_model.data());
    if (!blocks)
        return false;
    const QString drawn = blocks->drawnText(row);
    return DrawCost::newCharacterLimit(drawn, 0) < drawn.size();
}

void MarkdownBlockView::growParts(std::pair<qreal, qreal> area, std::pair<qreal, qreal> view)
{
    layoutTops();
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
        live.generation = m_generation;
        ++m_layoutCount;
        ++m_madeInSight;
        m_measuringNs += clock.nsecsElapsed();
    }
}

void MarkdownBlockView::scheduleNextGeneration()
{
    if (m_nextGenerationScheduled)
        return;
    m_nextGenerationScheduled = true;
    // After this frame: whatever the new items lay out in this frame's polish
    // has been measured by then.
    QTimer::singleShot(0, this, [this] {
        m_nextGenerationScheduled = false;
        ++m_generation;
        m_measuredInGeneration = 0;
        m_madeInSight = 0;
        m_measuringNs = 0;
        polish();
    });
}

bool MarkdownBlockView::makeItemsInSight(std::pair<qreal, qreal> area, std::pair<qreal, qreal> view, bool& leftOver)
{
    // One at a time: a block's real height moves the ones after it, and a
    // guessed height far below the real ones would take dozens of tall
    // blocks for the ones in sight.
    bool made = false;
    QElapsedTimer clock;
    for (int next = 0;;) {
        const auto [first, last] = rowsIn(area);
        int row = std::max(first, next);
        for (; row <= last; ++row) {
            const auto it = m_live.find(row);
            if (it == m_live.end() || !it->second.onScreen)
                break;
            m_toMeasure.erase(row);
        }
        if (row > last)
            return made;
        if (m_madeInSight > 0 && m_measuringNs >= sightBudgetMs * 1'000'000LL) {
            leftOver = true;
            return made;
        }
        clock.start();
        const auto it = m_live.find(row);
        // Measured first, out of the window: the block takes its place
        // before any of it is drawn. Not the last, which a reply that
        // streams in changes at every piece: it is as high as its part.
        if (it == m_live.end() && !m_blocks[row].known && row + 1 < int(m_blocks.size())) {
            QQuickItem* item = makeItem(row, -1, false);
            ++m_madeInSight;
            m_toMeasure.erase(row);
            if (item) {
                m_live.emplace(row, Live { item, m_generation });
                harvest();
                made = true;
            }
            m_measuringNs += clock.nsecsElapsed();
            next = item ? row : row + 1;
            continue;
        }
        // A block only near the view waits for its characters never drawn
        // until it comes into view.
        if ((m_tops[row + 1] <= view.first || m_tops[row] >= view.second) && hasNewCharacters(row)) {
            next = row + 1;
            continue;
        }
        Live fresh { nullptr, m_generation };
        Live& live = it != m_live.end() ? it->second : fresh;
        // The frame's share of characters never drawn is spent.
        if (!canShow(row) || !bringIntoSight(row, live)) {
            leftOver = true;
            return made;
        }
        ++m_madeInSight;
        m_toMeasure.erase(row);
        if (it == m_live.end())
            m_live.emplace(row, live);
        made = true;
        harvest();
        m_measuringNs += clock.nsecsElapsed();
        next = row + 1;
    }
}

bool MarkdownBlockView::measureSome()
{
    // The budget is the frame's (the generation's), not the pass's: a frame
    // polishes the view again whenever a reused item or a new size asks, and
    // each pass would otherwise measure a share of its own.
    bool made = false;
    QElapsedTimer clock;
    for (auto it = m_toMeasure.begin(); it != m_toMeasure.end();) {
        const int row = *it;
        // A block with an item is measured with the others that have one.
        if (!m_live.count(row)) {
            // At least one a frame, unless the blocks in sight took the frame's time.
            if (m_measuredInGeneration >= measuresPerFrame
                || ((m_measuredInGeneration > 0 || m_madeInSight > 0)
                    && m_measuringNs >= measureBudgetMs * 1'000'000LL))
                break;
            clock.start();
            // Laid out out of the window: measured, not drawn.
            if (QQuickItem* item = makeItem(row, -1, false)) {
                m_live.emplace(row, Live { item, m_generation });
                made = true;
            }
            m_measuringNs += clock.nsecsElapsed();
            ++m_measuredInGeneration;
        }
        it = m_toMeasure.erase(it);
    }
    return made;
}

void MarkdownBlockView::updatePolish()
{
    if (!m_model || !m_delegate)
        return;
    const std::size_t itemsBefore = m_live.size();
    const int laidOut = m_layoutCount;
    const auto area = sight(m_cacheBuffer);
    const auto view = sight(0);
    harvest();
    // More of the blocks shown in part, those in sight first; items for the
    // blocks in sight and, within the frame's budget, for blocks to
    // measure; new items can move the blocks in sight, so look again until
    // nothing more is made. Blocks in sight left without an item when the
    // frame's time or its share of new characters is spent get theirs in
    // the next frames.
    growParts(area, view);
    harvest();
    bool sightShort = false;
    for (int round = 0; round < 8 && !sightShort; ++round) {
        bool made = makeItemsInSight(area, view, sightShort);
        made = measureSome() || made;
        harvest();
        if (!made)
            break;
    }
    // Blocks out of sight keep their items until the frame after they were
    // made or changed, then only their sizes.
    const auto [first, last] = rowsIn(area);
    m_sightPending = 0;
    for (int row = first; sightShort && row <= last; ++row)
        m_sightPending += !m_live.count(row);
    layoutTops();
    m_growing = int(std::count_if(m_live.begin(), m_live.end(),
        [&](const auto& entry) { return wantsMore(entry.first, entry.second, area, view); }));
    bool waiting = sightShort || !m_toMeasure.empty() || m_growing > 0;
    for (auto it = m_live.begin(); it != m_live.end();) {
        const bool inSight = it->first >= first && it->first <= last;
        if (inSight || it->second.generation >= m_generation) {
            waiting = waiting || !inSight || it->second.shown >= 0;
            ++it;
            continue;
        }
        // A block let go in part that changed since it was measured is
        // measured again.
        if (it->second.shown >= 0 && !m_blocks[it->first].known)
            m_toMeasure.insert(it->first);
        release(it->second.item);
        it = m_live.erase(it);
    }
    // The next frame measures more, and lets go of what this one measured.
    if (waiting)
        scheduleNextGeneration();
    layoutTops();
    for (const auto& [row, live] : m_live)
        live.item->setY(m_tops[row]);
    setImplicitHeight(m_tops[m_blocks.size()]);
    const qreal natural = std::ceil(m_widest);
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
