#pragma once

#include "Core/Design/DrawCost.h"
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

/// What laying out one row costs (DrawCost::layoutCost of its text).
inline qsizetype rowSize(const CopilotMarkdown::MDBlock& b)
{
    qsizetype size = DrawCost::layoutCost(b.text);
    for (const QString& item : b.items)
        size += DrawCost::layoutCost(item);
    for (const QString& cell : b.header)
        size += DrawCost::layoutCost(cell);
    for (const QStringList& row : b.rows) {
        for (const QString& cell : row)
            size += DrawCost::layoutCost(cell);
    }
    return size;
}
