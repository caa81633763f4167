#pragma once

#include "Shared/Cancellation.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <memory>
#include <utility>

namespace detail {
/// A one-shot wake-up for a suspended coroutine. Firing resumes the waiter
/// synchronously, so a test clock can run due sleeps in a defined order.
struct Latch {
    std::coroutine_handle<> waiter;
    bool done = false;
    void fire()
    {
        if (done)
            return;
        done = true;
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

// Holds a plain pointer: the sleeping frame keeps the latch alive, and an
// awaiter that shares ownership is exposed to g++ 12 destroying a temporary
// awaiter twice.
struct LatchAwaiter {
    Latch* latch;
    bool await_ready() const noexcept { return latch->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { latch->waiter = h; }
    void await_resume() const noexcept { }
};
} // namespace detail

/// Time as the program sees it. Pollers, debouncers, toasts and demo
/// simulations sleep through `Clock::shared()`, which tests replace with a
/// clock they advance by hand.
class Clock : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    /// Milliseconds on a monotonic scale; only differences mean anything.
    [[nodiscard]] virtual qint64 monotonicMs() const = 0;
    /// The wall-clock time, for time stamps and calendar logic.
    [[nodiscard]] virtual QDateTime now() const = 0;
    /// Resumes after `duration`, or as soon as `cancel` fires (the caller
    /// checks the token after resuming).
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelToken cancel = {}) = 0;
    /// A sleep that bounds other work (a reply's overall deadline) rather than
    /// pacing a schedule; the owner cancels it when the work ends first. A
    /// test clock keeps these apart from the sleeps it counts.
    virtual QCoro::Task<> sleepForTimeLimit(std::chrono::milliseconds duration, CancelToken cancel)
    {
        return sleep(duration, std::move(cancel));
    }

    static Clock& shared();
    /// Installs `clock` as the shared clock (for tests); null restores the system clock.
    static void setShared(Clock* clock);
};

/// The real clock: a steady timer and QTimer-driven sleeps. Sleeps still
/// waiting when the application object is destroyed end then, so that no
/// coroutine frame is left suspended for ever; a caller whose owner outlives
/// the application sees its sleep end early.
class SystemClock final : public Clock
{
    Q_OBJECT
public:
    using Clock::Clock;
    [[nodiscard]] qint64 monotonicMs() const override;
    [[nodiscard]] QDateTime now() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelToken cancel = {}) override;
};
