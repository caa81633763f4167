#pragma once

#include "Core/Assistant/CopilotService.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

/// What a message row shows, as pure functions (a singleton for the rows).
class CopilotRowKit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    /// "system" only for exactly "system", "user" only for exactly "user",
    /// "assistant" for everything else.
    Q_INVOKABLE static QString layoutOf(const QString& role);
    /// The own-model label shows for exactly "byok".
    Q_INVOKABLE static bool showsEngineLabel(const QVariant& engineVia);
    /// The context menu: [{title, icon, op}], "copy", "transcribe", "retry", "share".
    Q_INVOKABLE static QVariantList menuEntries(bool canRetry, bool canTranscribe);
    /// The caret's opacity at `seconds` since 1970: 0.15 in odd half seconds.
    Q_INVOKABLE static double cursorOpacity(double seconds, bool reduceMotion);
    /// The lit dot at `seconds` since 1970 (0 to 2), -1 with reduce motion.
    Q_INVOKABLE static int activeDot(double seconds, bool reduceMotion);
    /// Seconds since 1970 on the shared clock.
    Q_INVOKABLE static double nowSeconds();
    /// How much of a message its row's accessible name carries at most.
    static constexpr qsizetype accessibleChars = 300;
    /// A message's accessible name: the text itself, or for a long one its
    /// beginning, as a screen reader reads a paragraph: cut at the last word
    /// (or, in one long word, character) boundary within `accessibleChars`
    /// units, with "…". Only the beginning is looked at.
    Q_INVOKABLE static QString accessibleText(const QString& content);

    /// What a view of a message (a bubble, the share sheet) puts before the
    /// window at once, at most, in units of drawing cost (see `drawLimit`):
    /// drawing more stalls the window, and a long message is read by copying
    /// or sharing it anyway.
    static constexpr qsizetype shownCost = 10000;
    /// What a reply's view holds at most: it lays out only the blocks in
    /// sight, each far within `shownCost`, so a reply as long as the chat
    /// keeps is shown whole, unless it is made of costly characters.
    static constexpr qsizetype replyShownCost = CopilotChatStream::maxReplyChars;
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
    /// What laying `text` out costs: a UTF-16 unit costs one, a pictograph
    /// (an emoji, a symbol drawn from the colour font) `pictographCost`.
    /// The text alone decides it.
    [[nodiscard]] static qsizetype layoutCost(QStringView text);
    /// The first unit of `text` that takes its layout cost past `budget`,
    /// or its length when it fits. Reads no further.
    [[nodiscard]] static qsizetype costLimit(QStringView text, qsizetype budget);
    /// As `costLimit`, counting what drawing costs now: the layout cost,
    /// and `newCharacterCost` more for each character that no view has drawn
    /// yet in this run (once, at its first occurrence).
    [[nodiscard]] static qsizetype drawLimit(QStringView text, qsizetype budget);
    /// Where the longest end of `text` whose drawing fits `budget` begins (0
    /// when all of it fits; never inside a surrogate pair). Reads no further
    /// back.
    [[nodiscard]] static qsizetype drawStart(QStringView text, qsizetype budget);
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
    [[nodiscard]] static qsizetype shownLength(QStringView text, qsizetype budget = shownCost);
    /// As `shownLength` by layout cost alone, for a text that is cut to a
    /// short line anyway (a preview).
    [[nodiscard]] static qsizetype laidOutLength(QStringView text, qsizetype budget);
    /// Where the end of `text` that an editor shows begins: at the start when
    /// its drawing fits `budget`; beyond, at the first line start in the
    /// first tenth of the longest end within it, or else at the first
    /// character that begins in that end (never half of one).
    [[nodiscard]] static qsizetype shownEndStart(QStringView text, qsizetype budget = shownCost);
    /// The beginning of `text` a view shows (see `shownLength`), which then
    /// counts as drawn (`markShown`).
    Q_INVOKABLE static QString shownText(const QString& text);
    /// A message of `role` as a view shows it: {"text": its beginning (see
    /// `shownLength`; a reply's by its layout within `replyShownCost`), "note": what is
    /// not shown and how to get it, or ""}. The note of a message cut to the
    /// chat's cap (and stored with it) counts as no part of the message, and
    /// says so in its own words. The text shown counts as drawn (`markShown`).
    Q_INVOKABLE static QVariantMap shownMessage(const QString& content, const QString& role);
    /// What a view says of the part of a message of `role` lost to the
    /// chat's cap: the note stored under a cut message counts as no part of
    /// it, and a cut reply says so as its stream did. "" when nothing was
    /// cut.
    [[nodiscard]] static QString cutNote(QStringView content, const QString& role);
    /// The note under a message shown in part: `hiddenChars` characters
    /// not shown, which `ways` ("复制或分享") give; `cutNote`, if any, what
    /// was lost beyond the cap.
    [[nodiscard]] static QString hiddenNote(qsizetype hiddenChars, const QString& cutNote, const QString& ways);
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
