#pragma once

#include "Features/Copilot/CopilotMarkdown.h"

#include <QAbstractListModel>
#include <QColor>
#include <QtQml/qqmlregistration.h>

/// The blocks of one reply, as a list model a view repeats. While a reply
/// streams in, each new piece parses only the lines after the last closed
/// block, and only the rows whose block changed are announced.
///
/// A rich-text item is laid out whole on every change, so no row may grow
/// without limit: the text is read in sections whose layout costs at most
/// `sectionChars` (DrawCost::layoutCost: a UTF-16 unit one, an emoji
/// far more), cut after a line where one ends in the second half or so of
/// the section, else inside the line. A block that goes on across a cut is
/// shown as two rows, the second one `continued`. The cuts depend on the text
/// alone, so the rows are the same however the text arrives.
class MarkdownBlockModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    /// Code spans lie on this colour.
    Q_PROPERTY(QColor codeBackground READ codeBackground WRITE setCodeBackground NOTIFY styleChanged)
    /// The family of bold spans in table cells, whose own text is monospaced.
    Q_PROPERTY(QString boldFamily READ boldFamily WRITE setBoldFamily NOTIFY styleChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1, ///< "paragraph", "list" or "table"
        HtmlRole, ///< a paragraph's rich text
        ItemsRole, ///< a list's items as rich text
        HeaderRole, ///< a table's header cells as rich text, padded to the column count
        RowsRole, ///< a table's rows of rich-text cells, padded to the column count
        ColumnCountRole,
        ContinuedRole, ///< the row goes on from the one before it
    };

    /// The most of the reply one section (and so one row) holds, in units of
    /// layout cost. A lone table row shown as text is written out again with
    /// spaces around its bars, so its row may hold up to three times that.
    static constexpr qsizetype sectionChars = 2048;
    static constexpr int paragraphSize = 16;
    static constexpr int cellSize = 13;

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString& text);
    [[nodiscard]] QColor codeBackground() const { return m_codeBackground; }
    void setCodeBackground(const QColor& color);
    [[nodiscard]] QString boldFamily() const { return m_boldFamily; }
    void setBoldFamily(const QString& family);

    [[nodiscard]] const QList<CopilotMarkdown::MDBlock>& blocks() const { return m_blocks; }
    [[nodiscard]] int count() const { return int(m_blocks.size()); }

    /// The characters block `row` puts before the window, in the order it
    /// draws them: a paragraph's, a list's items', a table's cells', their
    /// spans' markers left out.
    [[nodiscard]] QString drawnText(int row) const;
    /// The roles of block `row` that hold its text (by name), with only the
    /// first `chars` of its `drawnText`: a list's or a table's items or rows
    /// after the one it ends in left out.
    [[nodiscard]] QVariantMap partOf(int row, qsizetype chars) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void textChanged();
    void styleChanged();
    void countChanged();

private:
    void restart();
    /// Where the open section ends: its first unit past the cost of a section, or the text's end.
    [[nodiscard]] qsizetype sectionEnd(QStringView all) const;
    /// Feeds the lines that end inside the open section.
    void feedSection(QStringView all);
    /// Closes the open section, which the text has outgrown.
    void cutSection(QStringView all);
    void apply(const QList<CopilotMarkdown::MDBlock>& tail, qsizetype unchangedRows);
    [[nodiscard]] QString cellHtml(const QString& cell) const;

    QString m_text;
    /// The rows of the sections closed so far; they never change.
    QList<CopilotMarkdown::MDBlock> m_closedRows;
    /// How much of the text the cuts so far were decided on.
    qsizetype m_decidedEnd = 0;
    /// The open section: where it starts, the parser it started with, and
    /// the parser fed with its complete lines up to `m_fedEnd` (just after a "\n").
    qsizetype m_sectionStart = 0;
    CopilotMarkdown::BlockParser m_sectionSeed;
    CopilotMarkdown::BlockParser m_parser;
    qsizetype m_fedEnd = 0;
    /// The layout cost of the section's lines fed so far.
    qsizetype m_fedCost = 0;
    /// The latest place after a line where the open section may be cut; -1 for none.
    qsizetype m_lineCut = -1;
    QList<CopilotMarkdown::MDBlock> m_blocks;
    QColor m_codeBackground = QColor(0, 0, 0, 31);
    QString m_boldFamily;
};
