#include "Features/Copilot/CopilotMarkdown.h"

#include <algorithm>

namespace CopilotMarkdown {

namespace {

const QString kBold = QStringLiteral("**");
const QString kCode = QStringLiteral("`");

// Tabs and the Unicode space separators (the ordinary space, U+3000 and the
// like); line breaks and carriage returns are kept.
bool isTrimmedSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmed(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isTrimmedSpace(s.at(begin)))
        ++begin;
    while (end > begin && isTrimmedSpace(s.at(end - 1)))
        --end;
    return s.sliced(begin, end - begin);
}

bool isSeparatorCell(const QString& cell)
{
    return !cell.isEmpty()
        && std::all_of(cell.cbegin(), cell.cend(), [](QChar c) { return c == u'-' || c == u':' || c == u' '; });
}

QString rebuiltRow(const QStringList& cells)
{
    return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

QString cssFamily(const QString& family)
{
    QString safe = family;
    safe.remove(u'\'').remove(u'"').remove(u';').remove(u'<').remove(u'>').remove(u'&');
    return u'\'' + safe + u'\'';
}

} // namespace

int MDBlock::columnCount() const
{
    qsizetype count = header.size();
    for (const QStringList& row : rows)
        count = std::max(count, row.size());
    return int(count);
}

void BlockParser::closeBlock(MDBlock block)
{
    block.continued = m_continues == block.kind;
    m_closed.append(std::move(block));
}

void BlockParser::flushParagraph()
{
    if (!m_paragraph.isEmpty()) {
        MDBlock block;
        block.kind = MDBlock::Kind::Paragraph;
        block.text = m_paragraph.join(u'\n');
        closeBlock(std::move(block));
        m_paragraph.clear();
    }
    // Whatever was open before the cut has ended by now.
    if (m_continues == MDBlock::Kind::Paragraph)
        m_continues.reset();
}

void BlockParser::flushList()
{
    if (!m_items.isEmpty()) {
        MDBlock block;
        block.kind = MDBlock::Kind::List;
        block.items = std::exchange(m_items, {});
        closeBlock(std::move(block));
    }
    if (m_continues == MDBlock::Kind::List)
        m_continues.reset();
}

void BlockParser::flushTable()
{
    if (m_continues == MDBlock::Kind::Table) {
        // The header came before the cut: every row here is a data row.
        if (!m_tableRows.isEmpty()) {
            MDBlock block;
            block.kind = MDBlock::Kind::Table;
            block.rows = std::exchange(m_tableRows, {});
            closeBlock(std::move(block));
        }
        m_continues.reset();
    } else if (m_tableRows.size() >= 2) {
        MDBlock block;
        block.kind = MDBlock::Kind::Table;
        block.header = m_tableRows.takeFirst();
        block.rows = std::exchange(m_tableRows, {});
        closeBlock(std::move(block));
    } else if (m_tableRows.size() == 1) {
        // A lone row is ordinary text.
        m_paragraph.append(rebuiltRow(m_tableRows.constFirst()));
        m_tableRows.clear();
    }
}

void BlockParser::feedLine(QStringView line)
{
    const QStringView t = trimmed(line);
    if (t.size() >= 2 && t.startsWith(u'|') && t.endsWith(u'|')) {
        flushParagraph();
        flushList();
        QStringList cells;
        for (QStringView cell : t.sliced(1, t.size() - 2).split(u'|'))
            cells.append(trimmed(cell).toString());
        if (!std::all_of(cells.cbegin(), cells.cend(), isSeparatorCell))
            m_tableRows.append(std::move(cells));
        return;
    }
    flushTable();
    if (t.startsWith(QLatin1String("- ")) || t.startsWith(QLatin1String("* "))) {
        flushParagraph();
        m_items.append(t.sliced(2).toString());
    } else if (!t.isEmpty()) {
        flushList();
        m_paragraph.append(line.toString());
    } else {
        flushList();
        flushParagraph();
    }
}

QList<MDBlock> BlockParser::finish(QStringView lastLine) const
{
    BlockParser rest;
    rest.m_paragraph = m_paragraph;
    rest.m_items = m_items;
    rest.m_tableRows = m_tableRows;
    rest.m_continues = m_continues;
    rest.feedLine(lastLine);
    rest.flushTable();
    rest.flushParagraph();
    rest.flushList();
    return rest.m_closed;
}

BlockParser BlockParser::continuation() const
{
    BlockParser next;
    if (!m_paragraph.isEmpty())
        next.m_continues = MDBlock::Kind::Paragraph;
    else if (!m_items.isEmpty())
        next.m_continues = MDBlock::Kind::List;
    else if (!m_tableRows.isEmpty())
        next.m_continues = MDBlock::Kind::Table;
    else
        next.m_continues = m_continues;
    return next;
}

bool BlockParser::canCutHere() const
{
    return m_tableRows.size() != 1 || m_continues == MDBlock::Kind::Table;
}

QList<MDBlock> blocks(QStringView text)
{
    BlockParser parser;
    qsizetype start = 0;
    for (qsizetype end = text.indexOf(u'\n'); end >= 0; end = text.indexOf(u'\n', start)) {
        parser.feedLine(text.sliced(start, end - start));
        start = end + 1;
    }
    QList<MDBlock> result = parser.closedBlocks();
    result.append(parser.finish(text.sliced(start)));
    return result;
}

QList<Run> inlineRuns(QStringView text)
{
    QList<Run> runs;
    const auto appendPlain = [&runs](QStringView piece) {
        if (!piece.isEmpty())
            runs.append({ Run::Kind::Plain, piece.toString() });
    };
    QStringView rest = text;
    while (!rest.isEmpty()) {
        const qsizetype bold = rest.indexOf(kBold);
        const qsizetype code = rest.indexOf(kCode);
        if (bold < 0 && code < 0) {
            appendPlain(rest);
            break;
        }
        const bool isBold = code < 0 || (bold >= 0 && bold < code);
        const qsizetype open = isBold ? bold : code;
        const QString& marker = isBold ? kBold : kCode;
        appendPlain(rest.first(open));
        const qsizetype contentStart = open + marker.size();
        const qsizetype close = rest.indexOf(marker, contentStart);
        if (close < 0 || close == contentStart) {
            appendPlain(rest.sliced(open));
            break;
        }
        runs.append(
            { isBold ? Run::Kind::Bold : Run::Kind::Code, rest.sliced(contentStart, close - contentStart).toString() });
        rest = rest.sliced(close + marker.size());
    }
    return runs;
}

QString inlineHtml(QStringView text, const InlineStyle& style)
{
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    for (const Run& run : inlineRuns(text)) {
        const QString escaped = run.text.toHtmlEscaped();
        switch (run.kind) {
        case Run::Kind::Plain:
            html += escaped;
            break;
        case Run::Kind::Bold:
            html += QStringLiteral("<span style=\"font-weight:700;");
            if (!style.boldFamily.isEmpty())
                html += QStringLiteral("font-family:") + cssFamily(style.boldFamily) + u';';
            html += QStringLiteral("\">") + escaped + QStringLiteral("</span>");
            break;
        case Run::Kind::Code:
            html += QStringLiteral("<span style=\"font-family:monospace;font-size:%1px;background-color:%2;\">")
                        .arg(std::max(1, style.baseSize - 2))
                        .arg(style.codeBackground.name(QColor::HexArgb))
                + escaped + QStringLiteral("</span>");
            break;
        }
    }
    html += QStringLiteral("</span>");
    return html;
}

} // namespace CopilotMarkdown
