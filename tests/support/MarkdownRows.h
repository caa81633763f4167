#pragma once

#include "Features/Copilot/CopilotMarkdown.h"
#include "Features/Copilot/CopilotRowKit.h"
#include "Features/Copilot/MarkdownBlockModel.h"

/// The rows the block model shows for `text`, read whole.
inline QList<CopilotMarkdown::MDBlock> rowsOf(const QString& text)
{
    MarkdownBlockModel model;
    model.setText(text);
    return model.blocks();
}

/// What laying out one row costs (CopilotRowKit::layoutCost of its text).
inline qsizetype rowSize(const CopilotMarkdown::MDBlock& b)
{
    qsizetype size = CopilotRowKit::layoutCost(b.text);
    for (const QString& item : b.items)
        size += CopilotRowKit::layoutCost(item);
    for (const QString& cell : b.header)
        size += CopilotRowKit::layoutCost(cell);
    for (const QStringList& row : b.rows) {
        for (const QString& cell : row)
            size += CopilotRowKit::layoutCost(cell);
    }
    return size;
}
