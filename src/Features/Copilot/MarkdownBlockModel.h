#pragma once

#include "Features/Copilot/CopilotMarkdown.h"

#include <QAbstractListModel>
#include <QColor>
#include <QtQml/qqmlregistration.h>

/// The blocks of one reply, as a list model a view repeats. While a reply
/// streams in, each new piece parses only the lines after the last closed
/// block, and only the rows whose block changed are announced; the rows
/// always equal the blocks of the whole text.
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
    };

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

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void textChanged();
    void styleChanged();
    void countChanged();

private:
    void apply(const QList<CopilotMarkdown::MDBlock>& tail, qsizetype unchangedRows);
    [[nodiscard]] QString cellHtml(const QString& cell) const;

    QString m_text;
    CopilotMarkdown::BlockParser m_parser;
    /// Where the lines fed to the parser end (just after a "\n").
    qsizetype m_fedEnd = 0;
    QList<CopilotMarkdown::MDBlock> m_blocks;
    QColor m_codeBackground = QColor(0, 0, 0, 31);
    QString m_boldFamily;
};
