#pragma once

#include <QString>
#include <QStringView>

/// What putting a text before the window costs, and how much of a long one a
/// view or an editor shows at once: laying out an emoji costs its layout
/// about a hundred Chinese characters, and drawing a character for the first
/// time in a run far more again. Counted against a budget in units of one
/// UTF-16 unit's layout. The record of what has been drawn is the views'
/// own, on the main thread.
class DrawCost
{
public:
    /// What laying out one pictograph costs against a Chinese character:
    /// the colour font's glyphs are pictures, decoded again at every layout
    /// (measured: a hundred emoji take about as long as 10,000 Chinese
    /// characters laid out the first time, and far longer the second).
    static constexpr qsizetype pictographCost = 100;
    /// What drawing a character costs the first time in a run, beyond its
    /// layout: its glyph is found in a font, measured and rasterised then,
    /// once (measured: 0.2 to 0.45 ms for a Chinese character, where one
    /// drawn before costs its layout alone). A view's budget thus holds a
    /// hundred or so at once, a few frames' worth. ASCII is drawn from the
    /// start.
    static constexpr qsizetype newCharacterCost = 100;
    /// What drawing a pictograph costs the first time in a run, beyond its
    /// layout: its picture is decoded, scaled and put in the colour glyph
    /// texture (measured: 3 to 4 ms a colour emoji, some ten times a Chinese
    /// character's).
    static constexpr qsizetype newPictographCost = 1000;
    /// What drawing `c` the first time in a run costs beyond its layout:
    /// nothing for ASCII (drawn from the start), `newPictographCost` for a
    /// pictograph, `newCharacterCost` for any other. The one weighting of a
    /// first drawing, for the editors, the fields and the replies alike.
    [[nodiscard]] static qsizetype firstDrawCost(char32_t c);
    /// What drawing each distinct character of `text` the first time costs
    /// (`firstDrawCost`), as if no view had drawn any yet: a text's worst case.
    [[nodiscard]] static qsizetype firstDrawingCost(QStringView text);
    /// Whether `c` falls to the colour emoji font: emoji and the symbol
    /// blocks that hold them.
    [[nodiscard]] static bool isPictograph(char32_t c);
    /// What laying `text` out costs: a UTF-16 unit costs one, a pictograph
    /// (an emoji, a symbol drawn from the colour font) `pictographCost`.
    /// The text alone decides it.
    [[nodiscard]] static qsizetype layoutCost(QStringView text);
    /// The first unit of `text` that takes its layout cost past `budget`,
    /// or its length when it fits. Reads no further.
    [[nodiscard]] static qsizetype costLimit(QStringView text, qsizetype budget);
    /// As `costLimit`, counting what drawing costs now: the layout cost,
    /// and `firstDrawCost` more for each character that no view has drawn
    /// yet in this run (once, at its first occurrence).
    [[nodiscard]] static qsizetype drawLimit(QStringView text, qsizetype budget);
    /// Where the longest end of `text` whose drawing fits `budget` begins (0
    /// when all of it fits; never inside a surrogate pair). Reads no further back.
    [[nodiscard]] static qsizetype drawStart(QStringView text, qsizetype budget);
    /// What drawing the characters of `text` that no view has drawn yet
    /// costs beyond their layout (`firstDrawCost` of each, once).
    [[nodiscard]] static qsizetype newDrawingCost(QStringView text);
    /// Where the longest beginning of `text` whose characters not drawn yet
    /// cost their first drawing at most `budget` ends: at the first unit of
    /// the one past it, or at its length. Reads no further.
    [[nodiscard]] static qsizetype newDrawingLimit(QStringView text, qsizetype budget);
    /// `text` is put before the window: its characters count as drawn from
    /// now on. The views' own record, on the main thread.
    static void markDrawn(QStringView text);
    /// `text` goes before the window in the coming frame: its characters
    /// count as drawn once the event loop has moved on, so that working out
    /// a view's part again before then gives the same part.
    static void markShown(QStringView text);
    /// As at the start of a run: no character counts as drawn (tests).
    static void forgetDrawn();
    /// How much of `text`, from its start, a view shows: all of it when its
    /// drawing fits `budget` (see `drawLimit`); beyond, up to the last line
    /// end in the limit's last tenth, or else up to the last character that
    /// ends within the limit (never half of one). Only the shown part and a
    /// little past it are read.
    [[nodiscard]] static qsizetype shownLength(QStringView text, qsizetype budget);
    /// As `shownLength` by layout cost alone, for a text that is cut to a
    /// short line anyway (a preview).
    [[nodiscard]] static qsizetype laidOutLength(QStringView text, qsizetype budget);
    /// Where the end of `text` that an editor shows begins: at the start when
    /// its drawing fits `budget` (see `drawStart`); beyond, at the first line
    /// start in the first tenth of the longest end within it, or else at the
    /// first character that begins in that end (never half of one).
    [[nodiscard]] static qsizetype shownEndStart(QStringView text, qsizetype budget);
    /// The note of a text shown in part, the one wording of every view:
    /// "另有 N 字未显示，" after `where` (say, "前面"), then `then`.
    [[nodiscard]] static QString unshownNote(const QString& where, qsizetype hiddenChars, const QString& then);
    /// Characters as the user counts them: user-perceived characters
    /// (grapheme clusters), so that an emoji with its modifiers or a letter
    /// with its accent is one.
    [[nodiscard]] static qsizetype characterCount(QStringView text);

private:
    /// Where a view's part of `text` (its first `limit` units, as far as a
    /// budget reached) ends: see `shownLength`.
    static qsizetype shownEnd(QStringView text, qsizetype limit);
};
