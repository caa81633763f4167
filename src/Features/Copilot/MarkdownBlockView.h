#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <set>
#include <vector>

class QAbstractItemModel;
class QQmlComponent;

/// The blocks of a reply stacked one under another, with an item only for
/// the blocks in or near the part that can be seen: the view of the nearest
/// enclosing Flickable, within the window. A long reply thus costs a frame no
/// more than a short one.
///
/// Each block is measured by an item of its own when it comes, changes, or
/// the width changes; the item of a block out of sight is let go a frame
/// later and its size kept. A frame makes items for the blocks in sight until
/// `sightBudgetMs` is spent (at least one; a screen of costly blocks, emoji,
/// fills in over a few frames), and measures at most `measuresPerFrame`
/// others (fewer once the frame has spent `measureBudgetMs`); a block
/// not measured yet counts as high as the blocks measured so far on average.
/// Once every block is measured, the column's height and `naturalWidth` are
/// the same as if every block had its item, and a piece that changes only the
/// last block lays out only that one. So a whole long reply arriving at once,
/// or a new width, costs a frame no more than a short reply does.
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
    /// The widest block's own width, rounded up.
    Q_PROPERTY(qreal naturalWidth READ naturalWidth NOTIFY naturalWidthChanged)
    /// How many blocks have an item now.
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemCountChanged)
    /// How many blocks wait to be measured.
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingCountChanged)
    /// How many blocks in sight the last frame left without an item (its
    /// time was spent): the next frames make theirs.
    Q_PROPERTY(int sightPendingCount READ sightPendingCount NOTIFY pendingCountChanged)
    /// How many times a block was laid out (an item made for it or given
    /// its changed block), since the view was made.
    Q_PROPERTY(int layoutCount READ layoutCount NOTIFY layoutCountChanged)

public:
    /// Blocks out of sight measured in one frame, at most.
    static constexpr int measuresPerFrame = 8;
    /// Out-of-sight blocks are measured in a frame until this is spent (at least one).
    static constexpr int measureBudgetMs = 4;
    /// Blocks in sight get items in a frame until this is spent (at least one).
    static constexpr int sightBudgetMs = 16;
    /// The height counted for a block before any block is measured.
    static constexpr qreal guessedHeight = 32;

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
    [[nodiscard]] int pendingCount() const { return int(m_toMeasure.size()); }
    [[nodiscard]] int sightPendingCount() const { return m_sightPending; }
    [[nodiscard]] int layoutCount() const { return m_layoutCount; }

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
    struct Block {
        qreal height = 0;
        qreal width = 0;
        /// The height is one an item had (else a guess).
        bool known = false;
    };
    struct Live {
        QQuickItem* item = nullptr;
        /// The generation it was made or last changed in: kept at least until the next.
        quint64 generation = 0;
    };

    void resetRows();
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void rowsChanged(int first, int last);
    void measureAll();

    /// Follows the enclosing Flickable and every item up to the window, whose moves move the seen part.
    void watchAncestors();
    /// The stretch, top and bottom in this item, that can be seen, widened by the cache buffer.
    [[nodiscard]] std::pair<qreal, qreal> sight() const;
    [[nodiscard]] std::pair<int, int> rowsIn(std::pair<qreal, qreal> area);

    QQuickItem* makeItem(int row);
    /// The model's roles of block `row`, and its `index`, by name.
    [[nodiscard]] QVariantMap propertiesOf(int row) const;
    void writeRow(QQuickItem* item, int row) const;
    void release(QQuickItem* item);
    /// Reads the sizes of the blocks that have items.
    void harvest();
    void setWidthOf(int row, qreal width);
    void setHeightOf(int row, qreal height);
    /// What a block not measured yet counts as.
    [[nodiscard]] qreal guessedBlockHeight() const;
    /// Makes items for the blocks in `area` that have none, within the
    /// frame's budget (`leftOver` when some are left); whether any was made.
    bool makeItemsInSight(std::pair<qreal, qreal> area, bool& leftOver);
    /// Makes items for blocks waiting to be measured, within the frame's
    /// budget; whether any was made.
    bool measureSome();
    void findWidest();
    void layoutTops();
    void scheduleNextGeneration();

    QPointer<QAbstractItemModel> m_model;
    QPointer<QQmlComponent> m_delegate;
    qreal m_cacheBuffer = 400;
    std::vector<Block> m_blocks;
    /// Where each block starts, for blocks before `m_topsValid`; one more than the blocks.
    std::vector<qreal> m_tops { 0 };
    int m_topsValid = 0;
    std::map<int, Live> m_live;
    /// Blocks that need an item to be measured.
    std::set<int> m_toMeasure;
    std::vector<QQuickItem*> m_pool;
    /// Counts layout passes (not replies): an item out of sight is released
    /// once a pass after the one that made or measured it has run.
    quint64 m_generation = 0;
    bool m_nextGenerationScheduled = false;
    /// What this generation's frame has spent measuring blocks out of sight:
    /// how many, and how long. Reset when the generation moves on.
    int m_measuredInGeneration = 0;
    /// Items made this generation for blocks in sight.
    int m_madeInSight = 0;
    int m_sightPending = 0;
    qint64 m_measuringNs = 0;
    /// The heights of the blocks measured at least once, and how many.
    qreal m_knownHeight = 0;
    int m_knownCount = 0;
    int m_layoutCount = 0;
    qreal m_widest = 0;
    int m_widestRow = -1;
    qreal m_naturalWidth = 0;
    QPointer<QQuickItem> m_flickable;
    QList<QMetaObject::Connection> m_modelConnections;
    QList<QMetaObject::Connection> m_watchConnections;
};
