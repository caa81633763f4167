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

    /// What a view of a message (a bubble, the share sheet) lays out at
    /// once, at most, in units of layout cost (see `layoutCost`): laying out
    /// more stalls the window, and a long message is read by copying or
    /// sharing it anyway.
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
    /// What laying `text` out costs: a UTF-16 unit costs one, a pictograph
    /// (an emoji, a symbol drawn from the colour font) `pictographCost`.
    [[nodiscard]] static qsizetype layoutCost(QStringView text);
    /// The first unit of `text` that takes its cost past `budget`, or its
    /// length when it fits. Reads no further.
    [[nodiscard]] static qsizetype costLimit(QStringView text, qsizetype budget);
    /// Where the longest end of `text` within `budget` begins (0 when all of
    /// it fits; never inside a surrogate pair). Reads no further back.
    [[nodiscard]] static qsizetype costStart(QStringView text, qsizetype budget);
    /// How much of `text`, from its start, a view shows: all of it within
    /// `budget`; beyond, up to the last line end in the limit's last tenth,
    /// or else up to the last character that ends within the limit (never
    /// half of one). Only the shown part and a little past it are read.
    [[nodiscard]] static qsizetype shownLength(QStringView text, qsizetype budget = shownCost);
    /// What drawing a character costs the first time the window draws it,
    /// besides its layout: its glyph is read from the font and rasterised
    /// (measured: 0.1 to 0.45 ms each, up to forty times the layout of a
    /// character drawn before).
    static constexpr qsizetype newCharacterCost = 40;
    /// The same for a pictograph, whose colour picture is decoded and
    /// uploaded (measured: about 7 ms each).
    static constexpr qsizetype newPictographCost = 400;
    /// As `shownLength`, for a view that opens with its whole text at once,
    /// in a window that may have drawn none of its characters: each distinct
    /// character costs `newCharacterCost` (a pictograph `newPictographCost`)
    /// more, once.
    [[nodiscard]] static qsizetype drawnLength(QStringView text, qsizetype budget = shownCost);
    /// The beginning of `text` a view shows (see `shownLength`).
    Q_INVOKABLE static QString shownText(const QString& text);
    /// A message of `role` as a view shows it: {"text": its beginning (see
    /// `shownLength`; a reply's within `replyShownCost`), "note": what is
    /// not shown and how to get it, or ""}. The note of a message cut to the
    /// chat's cap (and stored with it) counts as no part of the message, and
    /// says so in its own words.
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
    /// Characters as the user counts them: code points.
    [[nodiscard]] static qsizetype characterCount(QStringView text);

private:
    /// The cost of the character at `at`, which moves past it.
    static qsizetype costAt(QStringView text, qsizetype& at);
    /// Where a view that may show `text` up to `limit` ends it: at a line end
    /// near the limit, else never inside a character.
    static qsizetype shownEnd(QStringView text, qsizetype limit);
};
