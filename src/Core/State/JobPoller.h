#pragma once

#include "Shared/Cancellation.h"
#include "Shared/Clock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

/// How a job poller spaces its fetches. The first fetch comes `fastIntervalMs`
/// after the start; the next `fastPolls` gaps are `fastIntervalMs` long, every
/// later one `slowIntervalMs`. Right after fetch number `maxPolls` one last
/// fetch follows at once and the poller ends: `maxPolls + 1` fetches at most.
struct PollSchedule {
    qint64 fastIntervalMs = 0;
    qint64 slowIntervalMs = 0;
    int fastPolls = 0;
    int maxPolls = 0;

    /// The wait after the fetch with zero-based number `fetched`.
    [[nodiscard]] constexpr qint64 waitAfter(int fetched) const
    {
        return fetched < fastPolls ? fastIntervalMs : slowIntervalMs;
    }
    /// When the fetch with zero-based number `fetched` is the one after which only the last fetch follows.
    [[nodiscard]] constexpr bool isFinalScheduled(int fetched) const { return fetched >= maxPolls - 1; }
};

/// The bookkeeping shared by every `JobPoller`: at most one poller per job
/// id, each with its own cancellation and a serial so that a poller that
/// ends never removes a newer poller of the same job.
class JobPollerBase : public QObject
{
    Q_OBJECT
public:
    explicit JobPollerBase(const PollSchedule& schedule, QObject* parent = nullptr);
    /// Stops every poller: each returns at its next resume and applies nothing.
    ~JobPollerBase() override;

    [[nodiscard]] const PollSchedule& schedule() const { return m_schedule; }
    [[nodiscard]] bool isPolling(const QString& id) const { return m_entries.contains(id); }
    /// Ids of the jobs that have a running poller.
    [[nodiscard]] QStringList polledIds() const { return m_entries.keys(); }

    /// Stops following one job: its request in flight is aborted and it
    /// applies nothing more.
    void stop(const QString& id);
    /// Stops following every job.
    void cancelAll();

private:
    template<typename Job> friend class JobPoller;

    struct Ticket {
        quint64 serial = 0;
        CancelToken token;
    };
    /// Registers a poller for `id`; nothing when one is registered already.
    std::optional<Ticket> enter(const QString& id);
    /// The poller `serial` of `id` has ended; its entry goes unless a newer poller owns it.
    void leave(const QString& id, quint64 serial);

    struct Entry {
        quint64 serial = 0;
        std::shared_ptr<CancelSource> cancel;
    };
    PollSchedule m_schedule;
    QHash<QString, Entry> m_entries;
    // Names which poller owns an id's entry, not which reply is the newest:
    // pollers of different jobs run side by side, and each stops through its
    // own token, so a latest-reply guard does not fit here.
    quint64 m_serial = 0;
};

/// Follows jobs of type `Job` until they end, one poller per id, on
/// `Clock::shared()`. Each poll calls `fetch` (nothing when the fetch failed:
/// polling is silent and a failure only advances the schedule) and hands a
/// job that came back to `apply`. A job whose `isActive()` is false ends its
/// poller. A cancelled poller aborts its request through the token it gave
/// `fetch` and applies nothing after that, so a late reply never wins.
///
/// The owner (a job store) keeps the poller as a member: `apply` may then
/// refer to the owner, since a poller that is gone applies nothing.
template<typename Job> class JobPoller final : public JobPollerBase
{
public:
    using Fetch = std::function<QCoro::Task<std::optional<Job>>(QString id, CancelToken token)>;
    using Apply = std::function<void(const Job& job)>;

    JobPoller(const PollSchedule& schedule, Fetch fetch, Apply apply, QObject* parent = nullptr)
        : JobPollerBase(schedule, parent)
        , m_fetch(std::move(fetch))
        , m_apply(std::move(apply))
    {
    }
    ~JobPoller() override { cancelAll(); }

    /// Starts following `id`; false (and nothing happens) when it is followed already.
    bool start(const QString& id)
    {
        const std::optional<Ticket> ticket = enter(id);
        if (!ticket)
            return false;
        run(QPointer<JobPollerBase>(this), id, ticket->serial, ticket->token, schedule(), m_fetch, m_apply);
        return true;
    }

private:
    // Everything the loop needs is copied into its frame: it never reads the
    // poller's members after a suspension, only the QPointer.
    static QCoro::Task<> run(QPointer<JobPollerBase> self, QString id, quint64 serial, CancelToken token,
        PollSchedule schedule, Fetch fetch, Apply apply)
    {
        using std::chrono::milliseconds;
        int fetched = 0;
        co_await Clock::shared().sleep(milliseconds(schedule.fastIntervalMs), token);
        for (;;) {
            if (token.isCancelled() || !self)
                break;
            const std::optional<Job> job = co_await fetch(id, token);
            if (token.isCancelled() || !self)
                break;
            if (job) {
                apply(*job);
                if (!job->isActive())
                    break;
            }
            if (schedule.isFinalScheduled(fetched)) {
                // One last look after the schedule ran out, whatever it brings.
                const std::optional<Job> last = co_await fetch(id, token);
                if (last && self && !token.isCancelled())
                    apply(*last);
                break;
            }
            const qint64 wait = schedule.waitAfter(fetched);
            ++fetched;
            co_await Clock::shared().sleep(milliseconds(wait), token);
        }
        if (self)
            self->leave(id, serial);
    }

    Fetch m_fetch;
    Apply m_apply;
};
