#pragma once

#include "Features/Copilot/CopilotMarkdown.h"
#include "Features/Copilot/MarkdownBlockModel.h"

/// The rows the block model shows for `text`, read whole.
inline QList<CopilotMarkdown::MDBlock> rowsOf(const QString& text)
{
    MarkdownBlockModel model;
    model.setText(text);
    return model.blocks();
}

/// The text one row lays out.
inline qsizetype rowSize(const CopilotMarkdown::MDBlock& b)
{
    qsizetype size = b.text.size();
    for (const QString& item : b.items)
        size += item.size();
    for (const QString& cell : b.header)
        size += cell.size();
    for (const QStringList& row : b.rows) {
        for (const QString& cell : row)
            size += cell.size();
    }
    return size;
}
