/*
 * Splits Markdown text into paragraph, list and table blocks, and turns inline text into runs,
 * HTML or a one-line plain preview. BlockParser takes one line at a time and holds the open block
 * until a line of another kind closes it; finish closes what is still open on a copy, so the
 * parser itself can go on. inlineRuns is the one reading of bold and code marks, and inlineHtml,
 * drawnText and plainPreview all build on it. Only the preview also strips headings, quotes, links
 * and emphasis.
 */
#include "Features/Copilot/CopilotMarkdown.h"

#include "Core/Design/DrawCost.h"
#include "Features/Copilot/CopilotRowKit.h"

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
    // ":---:" passes and an empty cell does not, so a row of blank cells stays a data row.
    return !cell.isEmpty()
        && std::all_of(cell.cbegin(), cell.cend(), [](QChar c) { return c == u'-' || c == u':' || c == u' '; });
}

QString rebuiltRow(const QStringList& cells)
{
    // The cells "a" and "b" give "| a | b |"; the spacing of the source line is not restored.
    return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

// A line that is only a code fence's marks ("```", "~~~swift").
bool isFence(QStringView t)
{
    return t.startsWith(QLatin1String("```")) || t.startsWith(QLatin1String("~~~"));
}

// A thematic break: three or more of one of "-", "*", "_", spaces between.
bool isRule(QStringView t)
{
    if (t.isEmpty() || (t.front() != u'-' && t.front() != u'*' && t.front() != u'_'))
        return false;
    qsizetype marks = 0;
    for (QChar c : t) {
        if (c == t.front())
            ++marks;
        else if (!isTrimmedSpace(c))
            return false;
    }
    return marks >= 3;
}

// One line of a paragraph without the marks at its start: quotes, then a
// heading's (and its closing) hashes, then a bullet the renderer does not
// know ("+ "). Numbered lists keep their numbers, as a reply shows them.
QStringView withoutLineMarks(QStringView line)
{
    QStringView t = trimmed(line);
    // Each pass takes one quote level, so "> > text" becomes "text".
    while (t.startsWith(u'>'))
        t = trimmed(t.sliced(1));
    qsizetype hashes = 0;
    while (hashes < t.size() && t.at(hashes) == u'#')
        ++hashes;
    // "#tag" and seven hashes are not headings and keep their marks.
    if (hashes >= 1 && hashes <= 6 && (hashes == t.size() || isTrimmedSpace(t.at(hashes)))) {
        t = trimmed(t.sliced(hashes));
        qsizetype end = t.size();
        while (end > 0 && t.at(end - 1) == u'#')
            --end;
        // Closing hashes go only after a space: "## Title ##" gives "Title", while "# C#" gives
        // "C#". With nothing but hashes left, the heading is empty.
        if (end == 0 || (end < t.size() && isTrimmedSpace(t.at(end - 1))))
            t = trimmed(t.first(end));
    }
    if (t.startsWith(QLatin1String("+ ")))
        t = trimmed(t.sliced(2));
    return t;
}

// One block's text with its bold marks gone and its code spans marked: no
// mark is read inside a code span, which stays as written.
struct SpanText {
    // Must stay as long as `code`, since isMark reads both at one index.
    QString chars;
    QList<bool> code; // per UTF-16 unit

    [[nodiscard]] bool isMark(qsizetype at, QChar mark) const { return !code.at(at) && chars.at(at) == mark; }
    // The first `mark` outside code in [from, to), or -1.
    [[nodiscard]] qsizetype find(QChar mark, qsizetype from, qsizetype to) const
    {
        for (qsizetype at = from; at < to; ++at) {
            if (isMark(at, mark))
                return at;
        }
        return -1;
    }
    // The ")" that closes a "(" just before `from`, or -1.
    [[nodiscard]] qsizetype closingParenthesis(qsizetype from, qsizetype to) const
    {
        // Counts parentheses opened since `from`: in "a(b)c)" the one at 3 closes the inner pair
        // and the one at 5 is returned. Those inside code do not count.
        int depth = 0;
        for (qsizetype at = from; at < to; ++at) {
            if (isMark(at, u'('))
                ++depth;
            else if (isMark(at, u')') && depth-- == 0)
                return at;
        }
        return -1;
    }
    [[nodiscard]] qsizetype runLength(qsizetype at, qsizetype to) const
    {
        // Stops at code as well as at another character, so a run never reaches into a code span.
        qsizetype end = at;
        while (end < to && isMark(end, chars.at(at)))
            ++end;
        return end - at;
    }
    [[nodiscard]] bool wordAt(qsizetype at) const
    {
        // Positions before the start or past the end count as no word, so callers can ask about a
        // neighbour without checking the bounds.
        return at >= 0 && at < chars.size() && chars.at(at).isLetterOrNumber();
    }
};

// The closing run of `length` marks `mark` of an emphasis whose text starts
// at `from`: after a character that is not a space, and for "_" not inside a
// word; -1 when there is none before `to`.
qsizetype emphasisCloser(const SpanText& t, qsizetype from, qsizetype to, QChar mark, qsizetype length)
{
    // Starting one past `from` keeps the emphasis from being empty and makes the look at `at - 1`
    // below valid.
    for (qsizetype at = from + 1; at < to;) {
        if (!t.isMark(at, mark)) {
            ++at;
            continue;
        }
        const qsizetype run = t.runLength(at, to);
        // The lengths must match exactly: in "_a__b_" the double mark at 2 is skipped as a whole
        // and the single one at 5 closes.
        if (run == length && !t.chars.at(at - 1).isSpace() && (mark != u'_' || !t.wordAt(at + run)))
            return at;
        at += run;
    }
    return -1;
}

// Appends [from, to) of `t` without its emphasis, strike-through, link and
// image marks; a link or an image leaves its text.
void appendWithoutMarks(const SpanText& t, qsizetype from, qsizetype to, QString& out)
{
    // Nested text is handled by calling this again on a smaller range of the same `t`, so
    // positions and code flags stay valid at every depth.
    for (qsizetype at = from; at < to;) {
        const QChar c = t.chars.at(at);
        if (t.code.at(at)) {
            out += c;
            ++at;
            continue;
        }
        const bool image = c == u'!' && at + 1 < to && t.isMark(at + 1, u'[');
        if (c == u'[' || image) {
            // "[text](address)"; the address (and a title) may hold balanced parentheses.
            const qsizetype open = image ? at + 1 : at;
            const qsizetype close = t.find(u']', open + 1, to);
            const qsizetype end
                = close >= 0 && close + 1 < to && t.isMark(close + 1, u'(') ? t.closingParenthesis(close + 2, to) : -1;
            // For "[a](b(c))" the address ends at 8 and only "a" is kept, itself read for marks.
            // Without a full link, just the "[" or "!" is copied below and reading goes on right
            // after it.
            if (end >= 0) {
                appendWithoutMarks(t, open + 1, close, out);
                at = end + 1;
                continue;
            }
        } else if (c == u'<') {
            // An autolink shows its address.
            const qsizetype close = t.find(u'>', at + 1, to);
            // With no ">" the inner text is empty, so the prefix tests fail before `close` is used
            // as a bound.
            const QStringView inner = close < 0 ? QStringView() : QStringView(t.chars).sliced(at + 1, close - at - 1);
            if ((inner.startsWith(QLatin1String("http://")) || inner.startsWith(QLatin1String("https://"))
                    || inner.startsWith(QLatin1String("mailto:")))
                && std::none_of(t.code.cbegin() + at, t.code.cbegin() + close, [](bool code) { return code; })
                && std::none_of(inner.begin(), inner.end(), [](QChar i) { return i.isSpace(); })) {
                // The address is copied as it is, so underscores in it are not taken for emphasis.
                out += inner;
                at = close + 1;
                continue;
            }
        } else if (c == u'*' || c == u'_' || c == u'~') {
            const qsizetype run = t.runLength(at, to);
            const qsizetype textStart = at + run;
            // An opening run needs text right after it, so the star in "2 * 3" stays. A "_" after
            // a letter or digit does not open either, which keeps "snake_case" whole, and a single
            // "~" is ordinary text.
            const bool opens = (c == u'~' ? run == 2 : run <= 3) && textStart < to && !t.chars.at(textStart).isSpace()
                && (c != u'_' || !t.wordAt(at - 1));
            const qsizetype close = opens ? emphasisCloser(t, textStart, to, c, run) : -1;
            if (close >= 0) {
                appendWithoutMarks(t, textStart, close, out);
                at = close + run;
            } else {
                // An unclosed run is copied whole; its marks are not tried again as a shorter run.
                out += QStringView(t.chars).sliced(at, run);
                at = textStart;
            }
            continue;
        }
        out += c;
        ++at;
    }
}

// Appends one block's text as plain text, its bold and code spans read as a
// reply's are.
void appendPlainSpans(QStringView text, QString& out)
{
    // The runs are joined before other marks are read, because emphasis may span them: "***a***"
    // comes as bold "*a" and plain "*", which together read as "*a*" and leave "a".
    SpanText spans;
    for (const Run& run : inlineRuns(text)) {
        spans.chars += run.text;
        spans.code.insert(spans.code.size(), run.text.size(), run.kind == Run::Kind::Code);
    }
    appendWithoutMarks(spans, 0, spans.chars.size(), out);
    // Keeps neighbouring blocks and cells apart; plainPreview collapses the surplus spaces.
    out += u' ';
}

QString cssFamily(const QString& family)
{
    QString safe = family;
    // These characters could end the quoted name or the style attribute around it. They are
    // dropped, not escaped.
    safe.remove(u'\'').remove(u'"').remove(u';').remove(u'<').remove(u'>').remove(u'&');
    return u'\'' + safe + u'\'';
}

} // namespace

int MDBlock::columnCount() const
{
    // Rows may differ in length, and a table continued after a cut has no header, so the widest
    // row decides.
    qsizetype count = header.size();
    for (const QStringList& row : rows)
        count = std::max(count, row.size());
    return int(count);
}

void BlockParser::closeBlock(MDBlock block)
{
    // An empty m_continues equals no kind, so only a block of the kind that was open at the cut is
    // marked as continued.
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
        // Separator lines were never stored, so two rows here mean a header and at least one data
        // row. A header with only a separator under it falls to the branch below.
        MDBlock block;
        block.kind = MDBlock::Kind::Table;
        block.header = m_tableRows.takeFirst();
        block.rows = std::exchange(m_tableRows, {});
        closeBlock(std::move(block));
    } else if (m_tableRows.size() == 1) {
        // A lone row is ordinary text.
        m_paragraph.append(rebuiltRow(m_tableRows.constFirst()));
        // The row is now paragraph text, so whoever closes everything must flush the table before
        // the paragraph.
        m_tableRows.clear();
    }
}

void BlockParser::feedLine(QStringView line)
{
    const QStringView t = trimmed(line);
    // A lone "|" both starts and ends with the mark; the length test keeps the slice below from
    // getting a negative size.
    if (t.size() >= 2 && t.startsWith(u'|') && t.endsWith(u'|')) {
        flushParagraph();
        flushList();
        QStringList cells;
        for (QStringView cell : t.sliced(1, t.size() - 2).split(u'|'))
            cells.append(trimmed(cell).toString());
        // A separator line is dropped wherever it stands in the table, not only under the header.
        if (!std::all_of(cells.cbegin(), cells.cend(), isSeparatorCell))
            m_tableRows.append(std::move(cells));
        return;
    }
    // Comes before the other flushes: a lone row joins the paragraph here, and the current line
    // then either continues that paragraph or closes it.
    flushTable();
    if (t.startsWith(QLatin1String("- ")) || t.startsWith(QLatin1String("* "))) {
        flushParagraph();
        m_items.append(t.sliced(2).toString());
    } else if (!t.isEmpty()) {
        flushList();
        // The untrimmed line is kept, so its indentation survives in the block's text.
        m_paragraph.append(line.toString());
    } else {
        flushList();
        flushParagraph();
    }
}

QList<MDBlock> BlockParser::finish(QStringView lastLine) const
{
    // Only the open state is copied, not the closed blocks, so the result holds just what follows
    // them. This parser is unchanged and can be asked again with a longer last line.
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
    // Takes over only the kind of the open block, not its content. When nothing has been opened
    // since an earlier cut, that cut's kind is passed on.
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
    // A single row may still turn out to be a header or plain text, which only the next lines
    // decide. After a cut inside a table it is surely a data row.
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
    // The text after the last line break goes through finish; when the text ends in a break this
    // is an empty line, which closes the open block.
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
        // The marker that comes first wins and hides the other kind inside it: "**a `b`**" is one
        // bold run whose text keeps its backticks.
        const bool isBold = code < 0 || (bold >= 0 && bold < code);
        const qsizetype open = isBold ? bold : code;
        const QString& marker = isBold ? kBold : kCode;
        appendPlain(rest.first(open));
        const qsizetype contentStart = open + marker.size();
        const qsizetype close = rest.indexOf(marker, contentStart);
        // An unclosed or empty pair ends the reading: in "a **b `c`" everything from the "**" on
        // is plain, backticks included.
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
    // Runs never hold more characters than their source, so this limit shows everything.
    return inlineHtml(text, style, text.size());
}

QString inlineHtml(QStringView text, const InlineStyle& style, qsizetype shownChars)
{
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    // Counts drawn characters, without markers or escapes. With 3 for "**ab**cd", bold "ab" leaves
    // 1, then "c" is shown and the count falls to -1, which ends the loop.
    qsizetype left = shownChars;
    for (const Run& run : inlineRuns(text)) {
        if (left <= 0)
            break;
        // Cut before escaping, so an entity such as "&lt;" is never split.
        const QString escaped = (run.text.size() <= left ? run.text : run.text.first(left)).toHtmlEscaped();
        left -= run.text.size();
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
            // Code is set two pixels smaller than the text around it, but never below one pixel.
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

QString drawnText(QStringView text)
{
    // The text without its markers, whose length is on the same scale as inlineHtml's
    // `shownChars`.
    QString drawn;
    for (const Run& run : inlineRuns(text))
        drawn += run.text;
    return drawn;
}

QString plainPreview(QStringView text)
{
    // Only the start of the text is parsed, which bounds the work for a long reply.
    qsizetype end = std::min(text.size(), previewSourceChars);
    // Steps back one unit when the cut would split a surrogate pair.
    if (end < text.size() && end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    QString plain;
    for (const MDBlock& block : blocks(text.first(end))) {
        switch (block.kind) {
        case MDBlock::Kind::Paragraph: {
            QStringList lines;
            for (QStringView line : QStringView(block.text).split(u'\n')) {
                // A line of a text with CRLF breaks ends in its "\r".
                const QStringView t = trimmed(line.endsWith(u'\r') ? line.chopped(1) : line);
                if (!isFence(t) && !isRule(t))
                    lines.append(withoutLineMarks(t).toString());
            }
            // The lines are joined first, so emphasis or a link that runs over a line break is
            // still recognised.
            appendPlainSpans(lines.join(u'\n'), plain);
            break;
        }
        case MDBlock::Kind::List:
            for (const QString& item : block.items)
                appendPlainSpans(withoutLineMarks(item), plain);
            break;
        case MDBlock::Kind::Table:
            for (const QString& cell : block.header)
                appendPlainSpans(cell, plain);
            for (const QStringList& row : block.rows) {
                for (const QString& cell : row)
                    appendPlainSpans(cell, plain);
            }
            break;
        }
    }
    // One line: every run of spaces and breaks is one space. A line of
    // emoji costs its layout far more than its length.
    plain = plain.simplified();
    // Measured after the spaces are collapsed, so surplus ones do not use up the preview's length.
    plain.truncate(DrawCost::laidOutLength(plain, previewSourceChars));
    return plain;
}

} // namespace CopilotMarkdown
