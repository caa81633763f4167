#include "Shared/Clock.h"

#include <QPointer>
#include <QTimer>

namespace {
Clock *g_installed = nullptr;
} // namespace

Clock &Clock::shared()
{
    if (g_installed)
        return *g_installed;
    static SystemClock system;
    return system;
}

void Clock::setShared(Clock *clock)
{
    g_installed = clock;
}

qint64 SystemClock::monotonicMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds duration, CancelToken cancel)
{
    if (cancel.isCancelled())
        co_return;
    auto latch = std::make_shared<detail::Latch>();
    QPointer<QTimer> timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // The timer is released before the waiter resumes: the waiter's frame may
    // end inside fire().
    QObject::connect(timer, &QTimer::timeout, timer, [latch, timer] {
        timer->deleteLater();
        latch->fire();
    });
    cancel.onCancel(timer, [latch, timer] {
        timer->stop();
        timer->deleteLater();
        latch->fire();
    });
    timer->start(std::max<std::chrono::milliseconds>(duration, std::chrono::milliseconds{0}));
    // A named awaiter: GCC 12 destroys a brace-initialised temporary of a co_await
    // expression twice, which would release the latch while it is still in use.
    detail::LatchAwaiter awaiter{latch.get()};
    co_await awaiter;
}
