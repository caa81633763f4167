// The reply Markdown subset. The input is a reply (UTF-8), repeated until
// the model has to cut it into several sections. A finding is a crash, a row
// beyond its bound, rows that depend on how the reply arrived, or rich
// text that carries markup of the reply's own.

#include "MarkdownRows.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

namespace {

// Our own tags are the only markup rich text may hold.
void checkEscaped(const QString& html)
{
    static const QRegularExpression ours(QStringLiteral("<span style=\"[^\"<>]*\">|</span>"));
    QString rest = html;
    rest.remove(ours);
    if (rest.contains(u'<') || rest.contains(u'>'))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (input.isEmpty())
        return 0;
    const qsizetype wanted = 3 * MarkdownBlockModel::sectionChars + 1;
    const QString text = input.repeated((wanted + input.size() - 1) / input.size());

    // The pure functions never fail; every block's spans are escaped.
    const CopilotMarkdown::InlineStyle style { 16, QStringLiteral("Sans"), QColor(0, 0, 0, 31) };
    for (const CopilotMarkdown::MDBlock& block : CopilotMarkdown::blocks(input)) {
        checkEscaped(CopilotMarkdown::inlineHtml(block.text, style));
        for (const QString& item : block.items)
            checkEscaped(CopilotMarkdown::inlineHtml(item, style));
    }

    // A row holds at most a section of the reply; a lone table row shown as
    // text is written out again with a space on each side of every bar, so
    // it may take up to three times that.
    const QList<CopilotMarkdown::MDBlock> whole = rowsOf(text);
    for (const CopilotMarkdown::MDBlock& row : whole) {
        if (rowSize(row) > 3 * MarkdownBlockModel::sectionChars)
            __builtin_trap();
    }

    // Streamed in pieces of a size the input picks, the rows are the same at
    // every step as for that much text read whole.
    const qsizetype step = 1 + data[0] % 97;
    MarkdownBlockModel model;
    int checks = 0;
    for (qsizetype n = 0; n < text.size();) {
        n = std::min(text.size(), n + step + (n / step) % 7 + n / 64);
        model.setText(text.first(n));
        if (++checks % 8 == 0 && model.blocks() != rowsOf(text.first(n)))
            __builtin_trap();
    }
    if (model.blocks() != whole)
        __builtin_trap();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex at = model.index(row);
        checkEscaped(model.data(at, MarkdownBlockModel::HtmlRole).toString());
        for (const QString& html : model.data(at, MarkdownBlockModel::ItemsRole).toStringList())
            checkEscaped(html);
        for (const QString& html : model.data(at, MarkdownBlockModel::HeaderRole).toStringList())
            checkEscaped(html);
        for (const QVariant& cells : model.data(at, MarkdownBlockModel::RowsRole).toList()) {
            for (const QString& html : cells.toStringList())
                checkEscaped(html);
        }
    }
    return 0;
}
