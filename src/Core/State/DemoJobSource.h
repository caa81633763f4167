#pragma once

#include "Shared/Cancellation.h"
#include "Shared/Clock.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

/// What every `DemoJobSource` shares: the cancellation of its running timers
/// and the id rule of demo jobs.
class DemoJobSourceBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    /// Stops every running timer: no later step is made.
    ~DemoJobSourceBase() override;

    /// A new demo job id: `prefix` followed by the first eight characters of
    /// a new random UUID in upper-case hexadecimal ("demo-1A2B3C4D").
    [[nodiscard]] static QString newId(const QString& prefix);

    /// Stops the timers of every job started so far (session end: a demo job
    /// must not go on changing in the next session). Later starts run normally.
    void cancelAll();

protected:
    [[nodiscard]] CancelToken token() const { return m_cancel->token(); }

private:
    std::unique_ptr<CancelSource> m_cancel = std::make_unique<CancelSource>();
};

/// Local jobs that develop on timers instead of a service: each started job
/// goes through the same steps, each `after` the step before it on
/// `Clock::shared()`, and every step hands its change to `mutate`, which
/// applies it to the job with that id (and announces the job when the change
/// ends it). The owner keeps the source as a member.
template<typename Job> class DemoJobSource final : public DemoJobSourceBase
{
public:
    using Change = std::function<void(Job& job)>;
    struct Step {
        std::chrono::milliseconds after;
        Change change;
    };
    using Mutate = std::function<void(const QString& id, const Change& change)>;

    DemoJobSource(std::vector<Step> steps, Mutate mutate, QObject* parent = nullptr)
        : DemoJobSourceBase(parent)
        , m_steps(std::move(steps))
        , m_mutate(std::move(mutate))
    {
    }
    ~DemoJobSource() override { cancelAll(); }

    /// Starts the timers of the job `id`; nothing keeps or stops them but `cancelAll`.
    void start(const QString& id) { run(QPointer<DemoJobSourceBase>(this), id, token(), m_steps, m_mutate); }

private:
    static QCoro::Task<> run(
        QPointer<DemoJobSourceBase> self, QString id, CancelToken token, std::vector<Step> steps, Mutate mutate)
    {
        for (const Step& step : steps) {
            co_await Clock::shared().sleep(step.after, token);
            if (!self || token.isCancelled())
                co_return;
            mutate(id, step.change);
        }
    }

    std::vector<Step> m_steps;
    Mutate m_mutate;
};
