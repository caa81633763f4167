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
    /// window at once, at most, in units of drawing cost (see `DrawCost::drawLimit`):
    /// drawing more stalls the window, and a long message is read by copying
    /// or sharing it anyway.
    static constexpr qsizetype shownCost = 10000;
    /// What a reply's view holds at most: it lays out only the blocks in
    /// sight, each far within `shownCost`, so a reply as long as the chat
    /// keeps is shown whole, unless it is made of costly characters.
    static constexpr qsizetype replyShownCost = CopilotChatStream::maxReplyChars;
    /// The beginning of `text` a view shows (see `DrawCost::shownLength`), which then
    /// counts as drawn (`DrawCost::markShown`).
    Q_INVOKABLE static QString shownText(const QString& text);
    /// A message of `role` as a view shows it: {"text": its beginning (see
    /// `DrawCost::shownLength`; a reply's by its layout within `replyShownCost`), "note": what is
    /// not shown and how to get it, or ""}. The note of a message cut to the
    /// chat's cap (and stored with it) counts as no part of the message, and
    /// says so in its own words. The text shown counts as drawn (`DrawCost::markShown`).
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
};
