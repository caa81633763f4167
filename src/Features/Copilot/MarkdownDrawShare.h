#pragma once

#include "Core/Design/DrawCost.h"

#include <QString>

/// How much of a block a view may put before the window in this frame. A
/// character no view has drawn yet costs its first drawing far more than
/// its layout (DrawCost::firstDrawCost: a colour emoji ten times a Chinese
/// character); the blocks of all views together spend at most `perFrame`
/// of it in one frame, so a screen of such characters fills in over a few
/// frames, and a block that holds more shows its beginning first.
class MarkdownDrawShare
{
public:
    /// The first drawing the blocks of every view may spend in one frame:
    /// fifty Chinese characters' worth, or five colour emoji. Their glyphs
    /// take tens of milliseconds, and every few hundred of them grow Qt's
    /// glyph cache, which copies itself whole as it grows.
    static constexpr qsizetype perFrame = 50 * DrawCost::newCharacterCost;

    /// What one block spent of the share, and in which frame.
    struct Spent {
        qsizetype cost = 0;
        quint64 frame = 0;
    };

    /// How much of `drawn` (a block's text as drawn, see
    /// MarkdownBlockModel::drawnText) may go before the window now: -1 for
    /// all of it, 0 for nothing yet, else that many UTF-16 units, never
    /// inside a character. Spent from the frame's share, which `spent`
    /// records: a block worked out again in the same frame first gives back
    /// what it took. What is shown counts as drawn once the frame is on its way.
    static qsizetype take(const QString& drawn, Spent& spent);
    /// Whether a block of `drawn` could show anything in this frame.
    [[nodiscard]] static bool canShow(const QString& drawn);
    /// Whether `drawn` holds characters no view has drawn yet.
    [[nodiscard]] static bool hasNewCharacters(const QString& drawn);
};
