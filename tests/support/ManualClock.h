#pragma once

#include "Shared/Clock.h"

#include <QList>

#include <memory>

/// A clock that stands still until a test advances it. Sleeps whose deadline
/// is reached resume inside `advance`, earliest first, at their own deadline;
/// a sleep started by a resumed coroutine is honoured within the same advance.
class ManualClock final : public Clock
{
    Q_OBJECT
public:
    explicit ManualClock(QObject* parent = nullptr);
    ~ManualClock() override;

    [[nodiscard]] qint64 monotonicMs() const override { return m_nowMs; }
    [[nodiscard]] QDateTime now() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelToken cancel = {}) override;
    QCoro::Task<> sleepForTimeLimit(std::chrono::milliseconds duration, CancelToken cancel) override;

    void setNow(const QDateTime& wallClock);
    /// Moves time forward by `ms`, resuming every sleep that falls due.
    void advance(qint64 ms);
    void advance(std::chrono::milliseconds d) { advance(qint64(d.count())); }
    /// Sleeps not yet resumed (time limits not counted).
    [[nodiscard]] int pendingSleeps() const;
    /// Deadline of the earliest pending sleep (time limits not counted), or -1.
    [[nodiscard]] qint64 nextDeadline() const;
    /// Time limits (`sleepForTimeLimit`) neither reached nor cancelled.
    [[nodiscard]] int pendingTimeLimits() const;
    /// When the earliest pending time limit falls due, or -1.
    [[nodiscard]] qint64 nextTimeLimit() const;
    /// Advances exactly to the next deadline (if any) and resumes what is due.
    bool advanceToNext();

private:
    struct Sleeper;
    QCoro::Task<> wait(std::chrono::milliseconds duration, CancelToken cancel, bool timeLimit);
    [[nodiscard]] int pending(bool timeLimit) const;
    [[nodiscard]] qint64 earliest(bool timeLimit) const;
    qint64 m_nowMs = 0;
    QDateTime m_wallStart;
    qint64 m_wallOffsetMs = 0;
    quint64 m_sequence = 0;
    QList<std::shared_ptr<Sleeper>> m_sleepers;
};

/// Installs a manual clock as the shared clock for the lifetime of the object.
class ScopedManualClock
{
public:
    ScopedManualClock() { Clock::setShared(&clock); }
    ~ScopedManualClock() { Clock::setShared(nullptr); }
    ManualClock clock;
};
