/*
 * Keeps one end time per purpose and works out the whole seconds left from the clock on every
 * read, so no counter has to be decremented. Starting a cooldown stores its end and, if none is
 * running, launches a ticker coroutine. That ticker sleeps until some shown second changes,
 * signals, and ends when no cooldown is left. Ended entries stay in the map and read as 0.
 */
#include "Core/State/SmsCooldowns.h"

#include "Shared/Clock.h"
#include "Shared/ScopeGuard.h"

#include <algorithm>

SmsCooldowns::SmsCooldowns(QObject* parent)
    : QObject(parent)
{
}

SmsCooldowns::~SmsCooldowns()
{
    // A ticker still asleep holds a copy of this token and checks it before it touches a member or
    // signals.
    m_ticker.cancel();
}

void SmsCooldowns::startSmsCodeCountdown(const QString& purpose, qint64 seconds)
{
    // A negative value becomes 0, which ends a running cooldown; 100000 becomes 86400.
    const qint64 clamped = std::clamp<qint64>(seconds, 0, maxCooldownSec);
    m_countdownEnd.insert(purpose, Clock::shared().now().addSecs(clamped));
    Q_EMIT smsCodeCountdownEndChanged();
    Q_EMIT smsCodeRemainingChanged();
    // One ticker serves all purposes: it reads the map again after each sleep, which lasts at most
    // a second.
    if (!m_tickerRunning)
        runTicker();
}

qint64 SmsCooldowns::smsCodeRemaining(const QString& purpose, const QDateTime& at) const
{
    const auto it = m_countdownEnd.constFind(purpose);
    if (it == m_countdownEnd.cend())
        return 0;
    const qint64 ms = at.msecsTo(*it);
    if (ms <= 0)
        return 0;
    // 1 ms and 1000 ms both give 1, 1001 ms gives 2, so 0 appears only at the end.
    return (ms + 999) / 1000;
}

qint64 SmsCooldowns::smsCodeRemaining(const QString& purpose) const
{
    return smsCodeRemaining(purpose, Clock::shared().now());
}

QVariantMap SmsCooldowns::smsCodeCountdownEndValue() const
{
    QVariantMap map;
    for (auto it = m_countdownEnd.cbegin(); it != m_countdownEnd.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariantMap SmsCooldowns::smsCodeRemainingSeconds() const
{
    // One instant for the whole map, so the entries agree with each other.
    const QDateTime now = Clock::shared().now();
    QVariantMap map;
    for (auto it = m_countdownEnd.cbegin(); it != m_countdownEnd.cend(); ++it)
        map.insert(it.key(), smsCodeRemaining(it.key(), now));
    return map;
}

qint64 SmsCooldowns::msUntilNextTick() const
{
    const QDateTime now = Clock::shared().now();
    qint64 next = -1;
    for (const QDateTime& end : m_countdownEnd) {
        const qint64 ms = now.msecsTo(end);
        if (ms <= 0)
            continue;
        // The rounded-up seconds change when the time left reaches a whole second.
        const qint64 wait = ms % 1000 == 0 ? 1000 : ms % 1000;
        // With 2300 ms and 4100 ms left the waits are 300 and 100, so the result is 100.
        next = next < 0 ? wait : std::min(next, wait);
    }
    return next;
}

QCoro::Task<> SmsCooldowns::runTicker()
{
    const CancelToken token = m_ticker.token();
    m_tickerRunning = true;
    // Cancelled only by the destructor: then this object is going away.
    const ScopeGuard stopped([this, token] {
        if (!token.isCancelled())
            m_tickerRunning = false;
    });
    for (;;) {
        const qint64 wait = msUntilNextTick();
        if (wait < 0)
            break;
        co_await Clock::shared().sleep(std::chrono::milliseconds(wait), token);
        if (token.isCancelled())
            co_return;
        Q_EMIT smsCodeRemainingChanged();
    }
}

#include "moc_SmsCooldowns.cpp"
