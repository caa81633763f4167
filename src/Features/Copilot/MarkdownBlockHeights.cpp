/*
 * Keeps a stack's block heights, with running totals over the measured ones from which the rest
 * are estimated. Edits to a block pass through forget(), which takes its old measure out of the
 * totals, and changedFrom(), which lowers the mark up to which tops hold. Nothing is summed then:
 * top() and rowsIn() first call layOut(), which adds up heights from that mark on. The widest
 * width is likewise cached until a change drops it.
 */
#include "Features/Copilot/MarkdownBlockHeights.h"

#include <algorithm>

void MarkdownBlockHeights::reset(int count)
{
    m_blocks.assign(std::size_t(count), Block {});
    m_knownCount = 0;
    m_knownHeight = 0;
    m_knownCost = 0;
    m_lowest = 0;
    m_topsValid = 0;
    m_widestValid = false;
}

void MarkdownBlockHeights::insert(int first, int count)
{
    m_blocks.insert(m_blocks.begin() + first, std::size_t(count), Block {});
    changedFrom(first);
}

void MarkdownBlockHeights::remove(int first, int last)
{
    // Forgotten before the erase, while their heights and costs can still be taken out of the
    // totals.
    for (int row = first; row <= last; ++row)
        forget(row);
    m_blocks.erase(m_blocks.begin() + first, m_blocks.begin() + last + 1);
    changedFrom(first);
}

void MarkdownBlockHeights::setCost(int row, qsizetype cost)
{
    Block& block = m_blocks[row];
    if (block.cost == cost)
        return;
    // Must come before the new cost is stored: forget() subtracts the block's cost from the total,
    // which has to be the one that was added.
    forget(row);
    block.cost = cost;
    changedFrom(row);
}

void MarkdownBlockHeights::forgetAll()
{
    for (Block& block : m_blocks) {
        block.known = false;
        block.part = false;
    }
    m_knownCount = 0;
    m_knownHeight = 0;
    m_knownCost = 0;
    m_lowest = 0;
    changedFrom(0);
}

qreal MarkdownBlockHeights::heightOf(int row) const
{
    const Block& block = m_blocks[row];
    return block.known || block.part ? block.height : estimatedHeight(block);
}

void MarkdownBlockHeights::setMeasured(int row, qreal height, qreal width)
{
    Block& block = m_blocks[row];
    if (block.width != width) {
        block.width = width;
        m_widestValid = false;
    }
    if (block.known && block.height == height)
        return;
    forget(row);
    block.known = true;
    block.height = height;
    ++m_knownCount;
    m_knownHeight += height;
    m_knownCost += block.cost;
    // The first measure sets the lowest outright, as a minimum with the 0 left by a reset would
    // stay 0.
    m_lowest = m_knownCount == 1 ? height : std::min(m_lowest, height);
    changedFrom(row);
}

void MarkdownBlockHeights::setPartHeight(int row, qreal height)
{
    Block& block = m_blocks[row];
    if (block.part && height == block.height)
        return;
    // Takes a whole measure out of the totals, so a part's height never enters the estimate.
    forget(row);
    block.part = true;
    block.height = height;
    changedFrom(row);
}

void MarkdownBlockHeights::forget(int row)
{
    Block& block = m_blocks[row];
    if (block.known) {
        block.known = false;
        --m_knownCount;
        m_knownHeight -= block.height;
        m_knownCost -= block.cost;
        m_widestValid = false;
    }
    block.part = false;
    changedFrom(row);
}

qreal MarkdownBlockHeights::estimatedHeight(const Block& block) const
{
    if (m_knownCount == 0)
        return guessedHeight;
    // With blocks of cost 20 and 80 measured 40 and 100 high, a unit counts 1.4: cost 50 gives 70,
    // while cost 10 gives 14, raised to the lowest, 40. A block of cost 0 gets the average, 70.
    if (block.cost > 0 && m_knownCost > 0)
        return std::max(m_lowest, qreal(block.cost) * m_knownHeight / qreal(m_knownCost));
    return m_knownHeight / m_knownCount;
}

qreal MarkdownBlockHeights::estimatedWidth(const Block& block) const
{
    return qreal(block.cost) * guessedUnitWidth;
}

void MarkdownBlockHeights::changedFrom(int row)
{
    m_topsValid = std::min(m_topsValid, row);
    m_widestValid = false;
}

qreal MarkdownBlockHeights::top(int row)
{
    layOut();
    return m_tops[std::size_t(row)];
}

void MarkdownBlockHeights::layOut()
{
    const int count = int(m_blocks.size());
    m_tops.resize(std::size_t(count) + 1);
    m_topsValid = std::min(m_topsValid, count);
    // Blocks not measured move with the estimate's terms: the tops after the
    // first of them are worked out again when those change.
    const qreal perCost = m_knownCost > 0 ? m_knownHeight / qreal(m_knownCost) : 0;
    const qreal average = m_knownCount > 0 ? m_knownHeight / m_knownCount : guessedHeight;
    if (perCost != m_toppedPerCost || average != m_toppedAverage || m_lowest != m_toppedLowest) {
        m_toppedPerCost = perCost;
        m_toppedAverage = average;
        m_toppedLowest = m_lowest;
        int firstEstimated = 0;
        while (firstEstimated < m_topsValid && (m_blocks[firstEstimated].known || m_blocks[firstEstimated].part))
            ++firstEstimated;
        // The first estimated block's own top still holds, as it rests only on the blocks before
        // it.
        m_topsValid = firstEstimated;
    }
    for (int row = m_topsValid; row < count; ++row)
        m_tops[row + 1] = m_tops[row] + heightOf(row);
    m_topsValid = count;
}

std::pair<int, int> MarkdownBlockHeights::rowsIn(std::pair<qreal, qreal> area)
{
    layOut();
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

qreal MarkdownBlockHeights::widest()
{
    if (!m_widestValid) {
        m_widest = 0;
        for (const Block& block : m_blocks)
            m_widest = std::max(m_widest, block.known ? block.width : estimatedWidth(block));
        m_widestValid = true;
    }
    return m_widest;
}
