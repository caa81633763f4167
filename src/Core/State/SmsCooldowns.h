#pragma once

#include "Shared/Cancellation.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

/// The SMS-code cooldowns, one per purpose ("login" on the sign-in screen,
/// "bind" on the profile page): until its end the page offers no new code.
/// Kept in memory for the life of the process, so a cooldown survives leaving
/// and re-opening a screen. Reached through `AppState::smsCooldowns()`.
class SmsCooldowns : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The SMS-code cooldowns belong to the application state")

    /// Purpose ("login", "bind") to the end of its SMS-code cooldown.
    Q_PROPERTY(QVariantMap smsCodeCountdownEnd READ smsCodeCountdownEndValue NOTIFY smsCodeCountdownEndChanged)
    /// Purpose to whole seconds of cooldown left now; changes as the clock runs.
    Q_PROPERTY(QVariantMap smsCodeRemainingSeconds READ smsCodeRemainingSeconds NOTIFY smsCodeRemainingChanged)

public:
    /// The longest cooldown a service reply can impose.
    static constexpr qint64 maxCooldownSec = 24 * 60 * 60;

    explicit SmsCooldowns(QObject* parent = nullptr);
    ~SmsCooldowns() override;

    /// Starts (or replaces) the cooldown of `purpose`, `seconds` from now.
    void startSmsCodeCountdown(const QString& purpose, qint64 seconds);
    /// Whole seconds of the cooldown left at `at`, rounded up; 0 when none.
    [[nodiscard]] qint64 smsCodeRemaining(const QString& purpose, const QDateTime& at) const;
    Q_INVOKABLE qint64 smsCodeRemaining(const QString& purpose) const;
    [[nodiscard]] const QHash<QString, QDateTime>& smsCodeCountdownEnd() const { return m_countdownEnd; }
    [[nodiscard]] QVariantMap smsCodeCountdownEndValue() const;
    [[nodiscard]] QVariantMap smsCodeRemainingSeconds() const;

Q_SIGNALS:
    void smsCodeCountdownEndChanged();
    void smsCodeRemainingChanged();

private:
    QCoro::Task<> runTicker();
    /// Milliseconds until some cooldown's remaining seconds change; -1 when none runs.
    [[nodiscard]] qint64 msUntilNextTick() const;

    QHash<QString, QDateTime> m_countdownEnd;
    bool m_tickerRunning = false;
    CancelSource m_ticker;
};
