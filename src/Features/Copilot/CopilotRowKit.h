#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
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
};
