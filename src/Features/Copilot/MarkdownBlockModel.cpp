#include "Features/Copilot/MarkdownBlockModel.h"

using CopilotMarkdown::MDBlock;

void MarkdownBlockModel::setText(const QString& text)
{
    if (text == m_text)
        return;
    const QStringView fed = QStringView(m_text).first(m_fedEnd);
    qsizetype unchangedRows = m_parser.closedBlocks().size();
    if (!QStringView(text).startsWith(fed)) {
        // Not a continuation: parse it all again.
        m_parser = CopilotMarkdown::BlockParser();
        m_fedEnd = 0;
        unchangedRows = 0;
    }
    m_text = text;
    const QStringView all(m_text);
    for (qsizetype end = all.indexOf(u'\n', m_fedEnd); end >= 0; end = all.indexOf(u'\n', m_fedEnd)) {
        m_parser.feedLine(all.sliced(m_fedEnd, end - m_fedEnd));
        m_fedEnd = end + 1;
    }
    apply(m_parser.finish(all.sliced(m_fedEnd)), std::min(unchangedRows, m_blocks.size()));
    Q_EMIT textChanged();
}

void MarkdownBlockModel::apply(const QList<MDBlock>& tail, qsizetype unchangedRows)
{
    // The rows are the parser's closed blocks, then the tail; rows before
    // `unchangedRows` are closed blocks the model holds already.
    const QList<MDBlock>& closed = m_parser.closedBlocks();
    const qsizetype total = closed.size() + tail.size();
    const auto blockAt = [&](qsizetype row) -> const MDBlock& {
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
    default:
        return {};
    }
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
    };
}
