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
/// the width changes; the item of a block out of sight is laid out out of
/// the window, so that nothing of it is drawn (a glyph drawn the first time
/// costs far more than its layout, and grows the glyph cache Qt copies whole
/// as it grows), and let go a frame later, its size kept. A frame makes
/// items for the blocks in sight until
/// `sightBudgetMs` is spent (at least one; a screen of costly blocks, emoji,
/// fills in over a few frames), and measures at most `measuresPerFrame`
/// others (fewer once the frame has spent `measureBudgetMs`); a block
/// not measured yet counts as high as the blocks measured so far on average.
/// Once every block is measured, the column's height and `naturalWidth` are
/// the same as if every block had its item, and a piece that changes only the
/// last block lays out only that one. So a whole long reply arriving at once,
/// or a new width, costs a frame no more than a short reply does.
///
/// A character no view has drawn yet costs its first drawing far more than
/// its layout (see DrawCost): the blocks of all views together put at most
/// `newCharactersPerFrame` such characters before the window in a frame, and
/// only for blocks that meet the view. A block in sight is measured out of
/// the window first; if it holds more such characters, it shows its
/// beginning, which grows over the next frames while the view sees room
/// under it. A block that changes while shown in part is as high as its
/// part, and grows while in sight, until it is whole.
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
    /// How many blocks wait to be measured, or to be shown whole.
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
    /// Characters no view has drawn yet that the blocks of every view put
    /// before the window in one frame, at most: their glyphs take tens of
    /// milliseconds, and every few hundred of them grow Qt's glyph cache,
    /// which copies itself whole as it grows. A screen of them fills in within
    /// a second.
    static constexpr qsizetype newCharactersPerFrame = 50;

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
    [[nodiscard]] int pendingCount() const { return int(m_toMeasure.size()) + m_growing; }
    /// How many blocks show only their beginning now.
    [[nodiscard]] int partCount() const;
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
        /// The height is one an item had, the block whole.
        bool known = false;
        /// The height is that of the part its item shows (seen in sight).
        /// Neither: the block counts as the measured ones on average.
        bool part = false;
    };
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
        /// The characters never drawn it put before the window, and in which frame.
        qsizetype spent = 0;
        quint64 spentInFrame = 0;
    };

    void resetRows();
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void rowsChanged(int first, int last);
    void measureAll();

    /// Follows the enclosing Flickable and every item up to the window, whose moves move the seen part.
    void watchAncestors();
    /// The stretch, top and bottom in this item, that can be seen, widened by `buffer`.
    [[nodiscard]] std::pair<qreal, qreal> sight(qreal buffer) const;
    [[nodiscard]] std::pair<int, int> rowsIn(std::pair<qreal, qreal> area);

    /// How much of block `row` the frame lets `live` show (-1: all of
    /// it, 0: nothing yet), spent from the frame's share; a block worked out
    /// again in one frame first gives back what it took.
    qsizetype takePart(int row, Live& live);
    /// Whether block `row` could show anything in this frame.
    [[nodiscard]] bool canShow(int row) const;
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
    void growParts(std::pair<qreal, qreal> area, std::pair<qreal, qreal> view);
    /// Whether `live`, of block `row` shown in part, is to show more now: a
    /// block measured whole while the view (`view`) sees room under its part,
    /// one that changed since while it is in `area`. The tops must be laid out.
    [[nodiscard]] bool wantsMore(
        int row, const Live& live, std::pair<qreal, qreal> area, std::pair<qreal, qreal> view) const;
    /// Whether block `row` holds characters no view has drawn yet.
    [[nodiscard]] bool hasNewCharacters(int row) const;
    void release(QQuickItem* item);
    /// Reads the sizes of the blocks that have items.
    void harvest();
    void setWidthOf(int row, qreal width);
    void setHeightOf(int row, qreal height);
    /// A block shown in part takes the height of its part, counted as no measure.
    void setPartHeightOf(int row, qreal height);
    /// Block `row` counts as not measured.
    void forget(int row);
    /// What a block not measured yet counts as.
    [[nodiscard]] qreal guessedBlockHeight() const;
    /// Puts the blocks in `area` in the window, each measured first, within
    /// the frame's budget (`leftOver` when some are left); a block holding
    /// characters never drawn only once it meets `view`. Whether any item
    /// was made.
    bool makeItemsInSight(std::pair<qreal, qreal> area, std::pair<qreal, qreal> view, bool& leftOver);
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
    /// The height the blocks not measured counted as in `m_tops`.
    qreal m_toppedGuess = -1;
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
    /// Blocks shown in part that want more (`wantsMore`), as of the last polish.
    int m_growing = 0;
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
