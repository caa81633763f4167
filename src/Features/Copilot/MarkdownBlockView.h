#pragma once

#include "Features/Copilot/MarkdownBlockHeights.h"
#include "Features/Copilot/MarkdownDrawShare.h"
#include "Features/Copilot/MarkdownFrameBudget.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <map>

class QAbstractItemModel;
class QQmlComponent;
class MarkdownBlockModel;

/// The blocks of a reply stacked one under another, with an item only for
/// the blocks in or near the part that can be seen: the view of the nearest
/// enclosing Flickable, within the window. A long reply thus costs a frame no
/// more than a short one, and nothing while nobody moves the view.
///
/// Only the blocks near the view are laid out; the others are placed by
/// their estimated heights (MarkdownBlockHeights). A block coming near is
/// measured out of the window first (nothing of it drawn: a glyph drawn the
/// first time costs far more than its layout), then put in; a frame does so
/// until its time is spent (MarkdownFrameBudget) and lets the rest wait for
/// the next. When blocks above the view turn out higher or lower than
/// estimated, the Flickable's view moves with them, so that what it shows
/// stays where it is. Characters no view has drawn yet go before the window
/// a frame's share at a time (MarkdownDrawShare): a block holding more shows
/// its beginning, which grows over the next frames while the view sees room
/// under it; a block only near the view waits until it comes into view.
///
/// The delegate gets the model's roles and `index` as properties; its
/// `height` is the block's height, its `implicitWidth` the block's own width.
class MarkdownBlockView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QQmlComponent* delegate READ delegate WRITE setDelegate NOTIFY delegateChanged)
    /// How far past the seen part, above and below, blocks keep their items.
    Q_PROPERTY(qreal cacheBuffer READ cacheBuffer WRITE setCacheBuffer NOTIFY cacheBufferChanged)
    /// The widest block's own width, rounded up (a block never laid out by its text).
    Q_PROPERTY(qreal naturalWidth READ naturalWidth NOTIFY naturalWidthChanged)
    /// How many blocks have an item now.
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemCountChanged)
    /// How many blocks near the view wait to be measured, or to be shown whole.
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingCountChanged)
    /// How many blocks in sight the last frame left without an item (its
    /// time was spent): the next frames make theirs.
    Q_PROPERTY(int sightPendingCount READ sightPendingCount NOTIFY pendingCountChanged)
    /// How many times a block was laid out (an item made for it or given
    /// its changed block), since the view was made.
    Q_PROPERTY(int layoutCount READ layoutCount NOTIFY layoutCountChanged)

public:
    explicit MarkdownBlockView(QQuickItem* parent = nullptr);
    ~MarkdownBlockView() override;

    [[nodiscard]] QAbstractItemModel* model() const { return m_model; }
    void setModel(QAbstractItemModel* model);
    [[nodiscard]] QQmlComponent* delegate() const { return m_delegate; }
    void setDelegate(QQmlComponent* delegate);
    [[nodiscard]] qreal cacheBuffer() const { return m_cacheBuffer; }
    void setCacheBuffer(qreal buffer);
    [[nodiscard]] qreal naturalWidth() const { return m_naturalWidth; }
    [[nodiscard]] int itemCount() const { return int(m_live.size()); }
    [[nodiscard]] int pendingCount() const { return m_pending + m_growing; }
    /// How many blocks show only their beginning now.
    [[nodiscard]] int partCount() const;
    [[nodiscard]] int sightPendingCount() const { return m_sightPending; }
    [[nodiscard]] int layoutCount() const { return m_layoutCount; }
    /// Whether the view has asked for another frame to go on with its work.
    [[nodiscard]] bool working() const { return m_working; }

    /// The item of block `row`, or null while it has none.
    Q_INVOKABLE QQuickItem* itemAtRow(int row) const;

Q_SIGNALS:
    void modelChanged();
    void delegateChanged();
    void cacheBufferChanged();
    void naturalWidthChanged();
    void itemCountChanged();
    void pendingCountChanged();
    void layoutCountChanged();

protected:
    void updatePolish() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private Q_SLOTS:
    void viewMoved();

private:
    struct Live {
        QQuickItem* item = nullptr;
        /// The generation it was made or last changed in: kept at least until the next.
        quint64 generation = 0;
        /// In the window, drawn (a block in sight); else laid out out of
        /// the window, to be measured, which draws nothing.
        bool onScreen = false;
        /// How much of the block's drawn text it shows (see
        /// MarkdownBlockModel::drawnText); -1 for all of it.
        qsizetype shown = -1;
        /// What it spent of the frame's share of first drawing.
        MarkdownDrawShare::Spent spent;
    };
    using Span = std::pair<qreal, qreal>;

    void resetRows();
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void rowsChanged(int first, int last);
    [[nodiscard]] const MarkdownBlockModel* blocks() const;
    /// What block `row`'s text costs to lay out; 0 when the model does not say.
    [[nodiscard]] qsizetype costOf(int row) const;

    /// Follows the enclosing Flickable and every item up to the window, whose moves move the seen part.
    void watchAncestors();
    /// The stretch, top and bottom in this item, that can be seen, widened by `buffer`.
    [[nodiscard]] Span sight(qreal buffer) const;

    /// How much of block `row` the frame lets `live` show (-1: all of it, 0: nothing yet).
    qsizetype takePart(int row, Live& live);
    [[nodiscard]] bool canShow(int row) const;
    [[nodiscard]] bool hasNewCharacters(int row) const;
    /// An item for block `row` that shows `shown` of it (-1: all), in the
    /// window or (`onScreen` false) laid out out of it.
    QQuickItem* makeItem(int row, qsizetype shown, bool onScreen);
    /// Lays out an item out of the window, its positioners too.
    static void layOutAway(QQuickItem* item);
    /// Puts block `row` in the window, as much as the frame lets it show:
    /// its item (`live.item`, made when there is none) goes in. False when
    /// the frame's share is spent.
    bool bringIntoSight(int row, Live& live);
    /// The model's roles of block `row` (only `shown` of its text unless -1), and its `index`, by name.
    [[nodiscard]] QVariantMap propertiesOf(int row, qsizetype shown) const;
    void writeRow(QQuickItem* item, int row, qsizetype shown) const;
    /// Lays `live` out again with block `row` as it is now: in the window,
    /// what the frame lets it show.
    void rewrite(int row, Live& live);
    /// Shows more of the blocks shown in part that want more (`wantsMore`).
    void growParts(Span area, Span view);
    /// Whether `live`, of block `row` shown in part, is to show more now: a
    /// block measured whole while the view sees room under its part, one
    /// that changed since while it is in `area`.
    [[nodiscard]] bool wantsMore(int row, const Live& live, Span area, Span view);
    void release(QQuickItem* item);
    /// Reads the sizes of the blocks that have items.
    void harvest();
    /// Puts the blocks in `area` in the window, each measured first, until
    /// the frame's time is spent (`leftOver` when some are left); a block
    /// holding characters never drawn only once it meets `view`. Whether
    /// any item was made.
    bool makeItemsInSight(Span area, Span view, bool& leftOver);
    /// Lets go of the items out of `area` once the frame after the one
    /// that made them has run; whether any is still kept for that.
    bool releaseOutOf(std::pair<int, int> rows);
    /// The first block in view and where it begins, as now laid out.
    void takeAnchor();
    /// Moves the Flickable's view by as much as the blocks above it moved
    /// its first block since `takeAnchor`.
    void holdAnchor();

    QPointer<QAbstractItemModel> m_model;
    QPointer<QQmlComponent> m_delegate;
    qreal m_cacheBuffer = 400;
    MarkdownBlockHeights m_heights;
    MarkdownFrameBudget m_budget;
    std::map<int, Live> m_live;
    std::vector<QQuickItem*> m_pool;
    int m_sightPending = 0;
    /// Blocks near the view not measured yet, as of the last polish.
    int m_pending = 0;
    /// Blocks shown in part that want more (`wantsMore`), as of the last polish.
    int m_growing = 0;
    bool m_working = false;
    int m_layoutCount = 0;
    qreal m_naturalWidth = 0;
    /// The first block in view at the last polish, and its top then; -1 when
    /// the view's top was not inside this item.
    int m_anchorRow = -1;
    qreal m_anchorTop = 0;
    QPointer<QQuickItem> m_flickable;
    QList<QMetaObject::Connection> m_modelConnections;
    QList<QMetaObject::Connection> m_watchConnections;
};
