#pragma once

#include <QtGlobal>

#include <utility>
#include <vector>

/// The heights and widths of blocks stacked one under another, and where
/// each begins. A block counts as high as an item had it, whole (measured),
/// or as its part while it shows only a part; any other block is estimated
/// from what its text costs to lay out (DrawCost::layoutCost) at the height
/// per unit of cost of the blocks measured so far, at least as high as the
/// lowest of them: a block far from the view is placed near right without
/// being laid out. Tops are worked out when asked, from the first block
/// that changed.
class MarkdownBlockHeights
{
public:
    /// The height counted for a block before any block is measured.
    static constexpr qreal guessedHeight = 32;
    /// The width counted per unit of layout cost of a block never measured:
    /// a Chinese character's at a reply's size.
    static constexpr qreal guessedUnitWidth = 16;

    /// `count` blocks, none measured, each of layout cost 0 (see `setCost`).
    void reset(int count);
    void insert(int first, int count);
    void remove(int first, int last);
    /// Block `row` holds a text of layout cost `cost` (0: unknown); its
    /// measure is forgotten when the cost changes.
    void setCost(int row, qsizetype cost);
    /// Every block counts as not measured (a new width wraps them anew).
    void forgetAll();

    [[nodiscard]] int count() const { return int(m_blocks.size()); }
    [[nodiscard]] bool known(int row) const { return m_blocks[row].known; }
    [[nodiscard]] bool part(int row) const { return m_blocks[row].part; }
    [[nodiscard]] qreal heightOf(int row) const;

    /// Block `row` was laid out whole at `height`, `width` its own width.
    void setMeasured(int row, qreal height, qreal width);
    /// Block `row` shows a part `height` high, counted as no measure.
    void setPartHeight(int row, qreal height);
    /// Block `row` counts as not measured.
    void forget(int row);

    /// Where block `row` begins (the row count: where the blocks end).
    [[nodiscard]] qreal top(int row);
    [[nodiscard]] qreal bottom() { return top(count()); }
    /// The blocks that meet the stretch `area` (top, bottom), first and
    /// last; {0, -1} for none.
    [[nodiscard]] std::pair<int, int> rowsIn(std::pair<qreal, qreal> area);
    /// The widest block's width, a block never measured by its cost.
    [[nodiscard]] qreal widest();

private:
    struct Block {
        qreal height = 0;
        qreal width = 0;
        qsizetype cost = 0;
        bool known = false;
        bool part = false;
    };

    /// What a block not measured counts as: its height and width.
    [[nodiscard]] qreal estimatedHeight(const Block& block) const;
    [[nodiscard]] qreal estimatedWidth(const Block& block) const;
    void changedFrom(int row);
    void layOut();

    std::vector<Block> m_blocks;
    /// Where each block starts, for blocks before `m_topsValid`; one more than the blocks.
    std::vector<qreal> m_tops { 0 };
    int m_topsValid = 0;
    /// The measured blocks: how many, their heights and costs together, the lowest.
    int m_knownCount = 0;
    qreal m_knownHeight = 0;
    qsizetype m_knownCost = 0;
    qreal m_lowest = 0;
    /// The estimate's terms the tops were worked out with: when they
    /// change, every estimated block's top after the first moves.
    qreal m_toppedPerCost = -1;
    qreal m_toppedAverage = -1;
    qreal m_toppedLowest = -1;
    qreal m_widest = 0;
    bool m_widestValid = true;
};
