#include "Shared/Clock.h"

#include "Shared/ApplicationEnd.h"

#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

namespace {
Clock* g_installed = nullptr;
} // namespace

Clock& Clock::shared()
{
    if (g_installed)
        return *g_installed;
    static SystemClock system;
    return system;
}

void Clock::setShared(Clock* clock)
{
    g_installed = clock;
}

qint64 SystemClock::monotonicMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

namespace {
// The system clock's sleeps that are still waiting. No timer fires once the
// application goes away, so these are ended then: each waiting coroutine runs
// to its end (its owner is gone or its token cancelled by then, or it has
// nothing left to do) and its frame is freed instead of leaking.
struct PendingSleep {
    QTimer* timer = nullptr;
    std::shared_ptr<detail::Latch> latch;
};
std::vector<PendingSleep> g_pending;

void forget(const QTimer* timer)
{
    std::erase_if(g_pending, [timer](const PendingSleep& p) { return p.timer == timer; });
}

void endPendingSleeps()
{
    // Ending one sleep may run code that starts another; that one never
    // ends (no timer runs any more), and must not be waited for here.
    std::vector<PendingSleep> pending = std::exchange(g_pending, {});
    for (PendingSleep& p : pending) {
        delete p.timer;
        p.latch->fire();
    }
}
} // namespace

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds duration, CancelToken cancel)
{
    if (cancel.isCancelled())
        co_return;
    auto latch = std::make_shared<detail::Latch>();
    if (!applicationRunning()) {
        // Without an application no timer will ever fire: the sleep never
        // ends, unless it is cancelled.
        cancel.onCancel(this, [latch] { latch->fire(); });
        detail::LatchAwaiter awaiter { latch.get() };
        co_await awaiter;
        co_return;
    }
    atApplicationEnd(endPendingSleeps);
    QPointer<QTimer> timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    g_pending.push_back({ timer.data(), latch });
    // The timer is released before the waiter resumes: the waiter's frame may
    // end inside fire().
    QObject::connect(timer, &QTimer::timeout, timer, [latch, timer] {
        forget(timer);
        timer->deleteLater();
        latch->fire();
    });
    cancel.onCancel(timer, [latch, timer] {
        if (latch->done)
            return; // the timer fired and is on its way out
        forget(timer);
        // At once rather than later: a cancel may come when no event loop
        // runs any more (an owner destroyed at the end of the program).
        delete timer.data();
        latch->fire();
    });
    timer->start(std::max<std::chrono::milliseconds>(duration, std::chrono::milliseconds { 0 }));
    // A named awaiter: GCC 12 destroys a brace-initialised temporary of a co_await
    // expression twice, which would release the latch while it is still in use.
    detail::LatchAwaiter awaiter { latch.get() };
    co_await awaiter;
}

#include "moc_Clock.cpp"
