#pragma once

// The small Markdown subset the assistant's replies are shown with:
// paragraphs, bullet lists and pipe tables, and inside them bold and code
// spans. Everything else (headings, numbered lists, links, fences, HTML)
// shows as the plain text it is.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace CopilotMarkdown {

struct MDBlock {
    enum class Kind { Paragraph, List, Table };
    Kind kind = Kind::Paragraph;
    /// Paragraph: its lines joined with "\n", each kept as written.
    QString text;
    /// List: the item texts.
    QStringList items;
    /// Table: the first row's cells and each following row's cells.
    QStringList header;
    QList<QStringList> rows;
    /// Goes on from the block before it: a long block cut into pieces for
    /// display (a continued table has no header row of its own).
    bool continued = false;

    /// The most cells of any row: the table's column count.
    [[nodiscard]] int columnCount() const;

    friend bool operator==(const MDBlock&, const MDBlock&) = default;
};

/// Walks a reply line by line. Lines fed in are complete (their "\n" was
/// seen); the blocks they closed are final, so a reply that grows needs only
/// its new lines fed and the still open block finished again.
class BlockParser
{
public:
    void feedLine(QStringView line);
    /// Blocks closed so far; none of them changes when more lines come.
    [[nodiscard]] const QList<MDBlock>& closedBlocks() const { return m_closed; }
    /// The blocks that `lastLine` (an unfinished line, possibly empty) and
    /// the end of the text close, after `closedBlocks()`.
    [[nodiscard]] QList<MDBlock> finish(QStringView lastLine) const;

    /// A parser for the text after this point that goes on with the block
    /// open here: its first block, when it is of the same kind, is marked
    /// `continued` (and a continued table takes every row as a data row).
    [[nodiscard]] BlockParser continuation() const;
    /// Whether the text may be cut for display after the lines fed so far
    /// without changing what they mean: not after a table's first row, which
    /// alone would read as text.
    [[nodiscard]] bool canCutHere() const;

private:
    void flushParagraph();
    void flushList();
    void flushTable();
    /// Marks the block just closed when it goes on from before the cut.
    void closeBlock(MDBlock block);

    QList<MDBlock> m_closed;
    QStringList m_paragraph;
    QStringList m_items;
    QList<QStringList> m_tableRows;
    /// The kind of block open before the cut this parser continues from.
    std::optional<MDBlock::Kind> m_continues;
};

/// The blocks of a whole text. Never fails; a blank text gives none.
[[nodiscard]] QList<MDBlock> blocks(QStringView text);

struct Run {
    enum class Kind { Plain, Bold, Code };
    Kind kind = Kind::Plain;
    QString text;
    friend bool operator==(const Run&, const Run&) = default;
};

/// The bold ("**") and code ("`") spans of one block's text. Spans never
/// nest, an unclosed or empty span leaves the rest plain, markers included.
[[nodiscard]] QList<Run> inlineRuns(QStringView text);

/// How the spans of one text are drawn.
struct InlineStyle {
    int baseSize = 16;
    /// The family of bold spans when the surrounding text is monospaced.
    QString boldFamily;
    QColor codeBackground;
};

/// The text as rich text for a QML Text (Text.RichText) with its spans
/// styled. Every character of the reply is escaped first, so a reply can
/// never make markup, a link or an image (nor make the view load anything).
[[nodiscard]] QString inlineHtml(QStringView text, const InlineStyle& style);
/// As `inlineHtml`, of only the first `shownChars` characters the text puts
/// before the window (see `drawnText`), styled as in the whole text.
[[nodiscard]] QString inlineHtml(QStringView text, const InlineStyle& style, qsizetype shownChars);
/// The characters the text puts before the window: its spans' markers left out.
[[nodiscard]] QString drawnText(QStringView text);

/// How much of a message a preview reads, in UTF-16 units: a one-line
/// preview shows far less, and a reply may be millions of characters long.
constexpr qsizetype previewSourceChars = 1024;

/// A message as one line of plain text, for a preview: the spans the replies
/// are drawn with (bold, code) and the marks a reply may carry besides
/// (emphasis, strike-through, headings, quotes, bullets, fences, rules, table
/// bars, link and image syntax, a link's text kept) leave only their text;
/// lines join with a space. Unclosed marks stay as written, as in a reply.
/// Reads only the first `previewSourceChars` of the text, and gives no more
/// than that costs to lay out (see DrawCost::layoutCost).
[[nodiscard]] QString plainPreview(QStringView text);

} // namespace CopilotMarkdown
