/*
 * Time that moves only on demand, with coroutines parked on it. Both kinds of sleep add an entry
 * to one list and suspend on its latch; cancelling the token, advancing to the deadline or
 * destroying the clock takes the entry out and fires the latch. Advancing steps through due
 * entries one at a time, so the clock reads each one's own deadline while its coroutine resumes.
 */
#include "ManualClock.h"

#include <algorithm>
#include <utility>

struct ManualClock::Sleeper {
    qint64 deadline = 0;
    quint64 sequence = 0;
    bool timeLimit = false;
    std::shared_ptr<detail::Latch> latch = std::make_shared<detail::Latch>();
};

ManualClock::ManualClock(QObject* parent)
    : Clock(parent)
    , m_wallStart(QDateTime(QDate(2026, 1, 15), QTime(10, 0), Qt::UTC))
{
}

ManualClock::~ManualClock()
{
    // Sleeps still waiting end with the clock, as the system clock's end with
    // the application, so that no coroutine frame is left suspended for ever.
    const QList<std::shared_ptr<Sleeper>> sleepers = std::exchange(m_sleepers, {});
    for (const auto& sleeper : sleepers)
        sleeper->latch->fire();
}

QDateTime ManualClock::now() const
{
    // After setNow(W) at 5000 ms, the wall clock reads W + 2 s once m_nowMs is 7000.
    return m_wallStart.addMSecs(m_nowMs - m_wallOffsetMs);
}

void ManualClock::setNow(const QDateTime& wallClock)
{
    m_wallStart = wallClock;
    m_wallOffsetMs = m_nowMs;
}

QCoro::Task<> ManualClock::sleep(std::chrono::milliseconds duration, CancelToken cancel)
{
    return wait(duration, std::move(cancel), false);
}

QCoro::Task<> ManualClock::sleepForTimeLimit(std::chrono::milliseconds duration, CancelToken cancel)
{
    return wait(duration, std::move(cancel), true);
}

QCoro::Task<> ManualClock::wait(std::chrono::milliseconds duration, CancelToken cancel, bool timeLimit)
{
    if (cancel.isCancelled())
        co_return;
    auto sleeper = std::make_shared<Sleeper>();
    // A zero or negative duration falls due at once but still suspends until the next advance;
    // advance(0) is enough.
    sleeper->deadline = m_nowMs + std::max<qint64>(0, duration.count());
    sleeper->sequence = m_sequence++;
    sleeper->timeLimit = timeLimit;
    m_sleepers.append(sleeper);
    cancel.onCancel(this, [this, sleeper] {
        m_sleepers.removeAll(sleeper);
        sleeper->latch->fire();
    });
    // A named awaiter: GCC 12 destroys a brace-initialised temporary of a co_await
    // expression twice, which would release the latch while it is still in use.
    detail::LatchAwaiter awaiter { sleeper->latch.get() };
    co_await awaiter;
}

int ManualClock::pending(bool timeLimit) const
{
    return int(std::count_if(
        m_sleepers.begin(), m_sleepers.end(), [timeLimit](const auto& s) { return s->timeLimit == timeLimit; }));
}

qint64 ManualClock::earliest(bool timeLimit) const
{
    qint64 next = -1;
    for (const auto& s : m_sleepers) {
        if (s->timeLimit == timeLimit && (next < 0 || s->deadline < next))
            next = s->deadline;
    }
    return next;
}

int ManualClock::pendingSleeps() const
{
    return pending(false);
}

qint64 ManualClock::nextDeadline() const
{
    return earliest(false);
}

int ManualClock::pendingTimeLimits() const
{
    return pending(true);
}

qint64 ManualClock::nextTimeLimit() const
{
    return earliest(true);
}

void ManualClock::advance(qint64 ms)
{
    const qint64 target = m_nowMs + std::max<qint64>(0, ms);
    // The list is searched afresh each round, because a resumed coroutine may add or cancel
    // sleeps. From 0, advance(100) resumes a sleep due at 30; if that coroutine then sleeps 50 ms,
    // its new deadline of 80 is served in the same call.
    for (;;) {
        auto due = std::min_element(m_sleepers.begin(), m_sleepers.end(), [](const auto& a, const auto& b) {
            return a->deadline != b->deadline ? a->deadline < b->deadline : a->sequence < b->sequence;
        });
        if (due == m_sleepers.end() || (*due)->deadline > target)
            break;
        std::shared_ptr<Sleeper> sleeper = *due;
        m_sleepers.erase(due);
        m_nowMs = std::max(m_nowMs, sleeper->deadline);
        sleeper->latch->fire();
    }
    m_nowMs = target;
}

bool ManualClock::advanceToNext()
{
    const qint64 next = nextDeadline();
    if (next < 0)
        return false;
    // Time limits due no later than this sleep fire on the way, though they have no say in the
    // target.
    advance(next - m_nowMs);
    return true;
}
