#include "Features/Copilot/MarkdownBlockModel.h"

#include "Core/Design/DrawCost.h"
#include "Features/Copilot/CopilotRowKit.h"

#include <QTextBoundaryFinder>

#include <cstring>

using CopilotMarkdown::BlockParser;
using CopilotMarkdown::MDBlock;

namespace {

/// A line break this early in a section (by its cost) would make a needlessly small row.
constexpr qsizetype kEarliestLineCut = MarkdownBlockModel::sectionChars / 4;

/// The last character boundary at or before `at` (and after `from`), judged
/// from the text up to and including `at` only.
qsizetype characterBoundaryBefore(QStringView all, qsizetype from, qsizetype at)
{
    const qsizetype lo = std::max(from, at - 32);
    const QStringView around = all.sliced(lo, at + 1 - lo);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, around.data(), int(around.size()));
    finder.setPosition(int(at - lo));
    if (finder.isAtBoundary())
        return at;
    const qsizetype before = finder.toPreviousBoundary();
    if (before > 0)
        return lo + before;
    // A cluster longer than the look-back: at least keep surrogate pairs whole.
    return all.at(at - 1).isHighSurrogate() && at - 1 > from ? at - 1 : at;
}

/// Whether two texts hold the same units; a plain memory compare, the
/// quickest way over a long reply.
bool sameUnits(QStringView a, QStringView b)
{
    // An empty text may have no data at all, which memcmp must not be given.
    return a.size() == b.size()
        && (a.isEmpty() || std::memcmp(a.data(), b.data(), std::size_t(a.size()) * sizeof(QChar)) == 0);
}

} // namespace

void MarkdownBlockModel::restart()
{
    m_closedRows.clear();
    m_decidedEnd = 0;
    m_sectionStart = 0;
    m_sectionSeed = BlockParser();
    m_parser = BlockParser();
    m_fedEnd = 0;
    m_fedCost = 0;
    m_lineCut = -1;
}

qsizetype MarkdownBlockModel::sectionEnd(QStringView all) const
{
    return m_sectionStart + DrawCost::costLimit(all.sliced(m_sectionStart), sectionChars);
}

void MarkdownBlockModel::setText(const QString& text)
{
    const QStringView given(text);
    if (given.size() == m_text.size() && sameUnits(given, m_text))
        return;
    qsizetype unchangedRows = m_closedRows.size() + m_parser.closedBlocks().size();
    // Only what the rows so far were decided on must be as before; the
    // rest is read again anyway.
    const qsizetype decided = std::min(std::max(m_fedEnd, m_decidedEnd), m_text.size());
    if (given.size() >= decided && sameUnits(given.first(decided), QStringView(m_text).first(decided))) {
        // A continuation: the copy grows in place. It never shares the
        // caller's buffer, so the caller's own text grows in place too.
        m_text.truncate(decided);
        m_text.append(given.sliced(decided));
    } else {
        restart();
        unchangedRows = 0;
        m_text = QString(given.data(), given.size());
    }
    const QStringView all(m_text);
    feedSection(all);
    while (sectionEnd(all) < all.size()) {
        cutSection(all);
        feedSection(all);
    }
    apply(m_parser.finish(all.sliced(m_fedEnd)), std::min(unchangedRows, m_blocks.size()));
    Q_EMIT textChanged();
}

void MarkdownBlockModel::feedSection(QStringView all)
{
    // Only the section is searched, so a long unfinished line costs no more
    // than a section each time.
    const qsizetype end = sectionEnd(all);
    for (;;) {
        const qsizetype lineEnd = all.first(end).indexOf(u'\n', m_fedEnd);
        if (lineEnd < 0)
            break;
        const QStringView line = all.sliced(m_fedEnd, lineEnd - m_fedEnd);
        m_parser.feedLine(line);
        m_fedEnd = lineEnd + 1;
        m_fedCost += DrawCost::layoutCost(line) + 1;
        if (m_fedCost >= kEarliestLineCut && m_parser.canCutHere())
            m_lineCut = m_fedEnd;
    }
}

void MarkdownBlockModel::cutSection(QStringView all)
{
    const qsizetype end = sectionEnd(all);
    qsizetype cut = m_lineCut;
    if (cut < 0 && m_fedCost >= kEarliestLineCut)
        cut = m_fedEnd;
    BlockParser ending;
    if (cut >= 0) {
        // After a line: the section's lines up to the cut, parsed again
        // unless the parser has read no further.
        if (cut == m_fedEnd) {
            ending = m_parser;
        } else {
            ending = m_sectionSeed;
            for (qsizetype at = m_sectionStart; at < cut;) {
                const qsizetype end = all.indexOf(u'\n', at);
                ending.feedLine(all.sliced(at, end - at));
                at = end + 1;
            }
        }
    } else {
        // No line ends in the section late enough: cut inside the line.
        cut = characterBoundaryBefore(all, m_fedEnd, end);
        ending = m_parser;
        ending.feedLine(all.sliced(m_fedEnd, cut - m_fedEnd));
    }
    m_closedRows.append(ending.closedBlocks());
    m_closedRows.append(ending.finish(QStringView()));
    // The unit at the end, and the one after it that may pair with it, decided the cut.
    m_decidedEnd = end + 2;
    m_sectionSeed = ending.continuation();
    m_parser = m_sectionSeed;
    m_sectionStart = cut;
    m_fedEnd = cut;
    m_fedCost = 0;
    m_lineCut = -1;
}

void MarkdownBlockModel::apply(const QList<MDBlock>& tail, qsizetype unchangedRows)
{
    // The rows are the closed sections' rows, the open section's closed
    // blocks, then the tail; rows before `unchangedRows` are closed blocks
    // the model holds already.
    const QList<MDBlock>& closed = m_parser.closedBlocks();
    const qsizetype sealed = m_closedRows.size();
    const qsizetype total = sealed + closed.size() + tail.size();
    const auto blockAt = [&](qsizetype row) -> const MDBlock& {
        if (row < sealed)
            return m_closedRows.at(row);
        row -= sealed;
        return row < closed.size() ? closed.at(row) : tail.at(row - closed.size());
    };
    const qsizetype shared = std::min(total, m_blocks.size());
    for (qsizetype row = unchangedRows; row < shared; ++row) {
        if (blockAt(row) == m_blocks.at(row))
            continue;
        m_blocks[row] = blockAt(row);
        const QModelIndex at = index(int(row));
        Q_EMIT dataChanged(at, at);
    }
    if (total > m_blocks.size()) {
        beginInsertRows({}, int(m_blocks.size()), int(total) - 1);
        for (qsizetype row = m_blocks.size(); row < total; ++row)
            m_blocks.append(blockAt(row));
        endInsertRows();
        Q_EMIT countChanged();
    } else if (total < m_blocks.size()) {
        beginRemoveRows({}, int(total), int(m_blocks.size()) - 1);
        m_blocks.resize(total);
        endRemoveRows();
        Q_EMIT countChanged();
    }
}

void MarkdownBlockModel::setCodeBackground(const QColor& color)
{
    if (color == m_codeBackground)
        return;
    m_codeBackground = color;
    if (!m_blocks.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_blocks.size()) - 1));
    Q_EMIT styleChanged();
}

void MarkdownBlockModel::setBoldFamily(const QString& family)
{
    if (family == m_boldFamily)
        return;
    m_boldFamily = family;
    if (!m_blocks.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_blocks.size()) - 1));
    Q_EMIT styleChanged();
}

int MarkdownBlockModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_blocks.size());
}

QString MarkdownBlockModel::cellHtml(const QString& cell) const
{
    return CopilotMarkdown::inlineHtml(cell, { cellSize, m_boldFamily, m_codeBackground });
}

QVariant MarkdownBlockModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MDBlock& block = m_blocks.at(index.row());
    const int columns = block.columnCount();
    const auto paddedCells = [&](const QStringList& cells) {
        QStringList html;
        html.reserve(columns);
        for (int i = 0; i < columns; ++i)
            html.append(i < cells.size() ? cellHtml(cells.at(i)) : QString());
        return html;
    };
    switch (role) {
    case KindRole:
        switch (block.kind) {
        case MDBlock::Kind::Paragraph:
            return QStringLiteral("paragraph");
        case MDBlock::Kind::List:
            return QStringLiteral("list");
        case MDBlock::Kind::Table:
            return QStringLiteral("table");
        }
        return {};
    case HtmlRole:
        return block.kind == MDBlock::Kind::Paragraph
            ? CopilotMarkdown::inlineHtml(block.text, { paragraphSize, {}, m_codeBackground })
            : QString();
    case ItemsRole: {
        QStringList items;
        for (const QString& item : block.items)
            items.append(CopilotMarkdown::inlineHtml(item, { paragraphSize, {}, m_codeBackground }));
        return items;
    }
    case HeaderRole:
        return paddedCells(block.header);
    case RowsRole: {
        QVariantList rows;
        for (const QStringList& row : block.rows)
            rows.append(paddedCells(row));
        return rows;
    }
    case ColumnCountRole:
        return columns;
    case ContinuedRole:
        return block.continued;
    default:
        return {};
    }
}

QString MarkdownBlockModel::drawnText(int row) const
{
    const MDBlock& block = m_blocks.at(row);
    QString drawn = CopilotMarkdown::drawnText(block.text);
    for (const QString& item : block.items)
        drawn += CopilotMarkdown::drawnText(item);
    for (const QString& cell : block.header)
        drawn += CopilotMarkdown::drawnText(cell);
    for (const QStringList& cells : block.rows) {
        for (const QString& cell : cells)
            drawn += CopilotMarkdown::drawnText(cell);
    }
    return drawn;
}

QVariantMap MarkdownBlockModel::partOf(int row, qsizetype chars) const
{
    const MDBlock& block = m_blocks.at(row);
    const CopilotMarkdown::InlineStyle paragraphStyle { paragraphSize, {}, m_codeBackground };
    const CopilotMarkdown::InlineStyle cellStyle { cellSize, m_boldFamily, m_codeBackground };
    qsizetype left = chars;
    // A piece's share of the part, and what is left for the pieces after it.
    const auto shown = [&left](const QString& piece, const CopilotMarkdown::InlineStyle& style) {
        const QString html = CopilotMarkdown::inlineHtml(piece, style, left);
        left -= CopilotMarkdown::drawnText(piece).size();
        return html;
    };
    const int columns = block.columnCount();
    const auto shownCells = [&](const QStringList& cells) {
        QStringList html;
        for (int i = 0; i < columns; ++i)
            html.append(i < cells.size() && left > 0 ? shown(cells.at(i), cellStyle) : QString());
        return html;
    };
    QStringList items;
    for (qsizetype i = 0; i < block.items.size() && left > 0; ++i)
        items.append(shown(block.items.at(i), paragraphStyle));
    const QStringList header = shownCells(block.header);
    QVariantList rows;
    for (qsizetype i = 0; i < block.rows.size() && left > 0; ++i)
        rows.append(shownCells(block.rows.at(i)));
    return {
        { QStringLiteral("html"),
            block.kind == MDBlock::Kind::Paragraph ? shown(block.text, paragraphStyle) : QString() },
        { QStringLiteral("items"), items },
        { QStringLiteral("header"), header },
        { QStringLiteral("rows"), rows },
    };
}

QHash<int, QByteArray> MarkdownBlockModel::roleNames() const
{
    return {
        { KindRole, "kind" },
        { HtmlRole, "html" },
        { ItemsRole, "items" },
        { HeaderRole, "header" },
        { RowsRole, "rows" },
        { ColumnCountRole, "columnCount" },
        { ContinuedRole, "continued" },
    };
}

#include "moc_MarkdownBlockModel.cpp"
