#pragma once

#include "Core/State/DemoJobSource.h"
#include "Core/State/JobPoller.h"
#include "Shared/APIClient.h"
#include "Shared/CallOutcome.h"
#include "Shared/Cancellation.h"
#include "Shared/Json.h"
#include "Shared/LatestReply.h"
#include "Shared/ScopeGuard.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AppState;

/// Reply of POST <job>/publish.
struct PublishResult {
    QString id;
    bool isPublic = false;
    static auto jsonFields()
    {
        return std::tuple { Json::required("id", &PublishResult::id),
            Json::required("isPublic", &PublishResult::isPublic) };
    }
};

/// Body of POST <job>/publish.
struct PublishBody {
    bool published = false;
    static auto jsonFields() { return std::tuple { Json::required("published", &PublishBody::published) }; }
};

/// What views see of a job store whatever its jobs are: the list's size, the
/// jobs under way, the loading flag and the last load's error.
class JobListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    /// Jobs that have not ended yet (the sidebar badge).
    Q_PROPERTY(int activeCount READ activeCount NOTIFY activeCountChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    /// Text of the last failed list load; null after a successful one.
    Q_PROPERTY(QVariant lastError READ lastErrorValue NOTIFY lastErrorChanged)

public:
    static const QString loadFailedText;
    /// A submit went out and its answer was lost: the job may exist.
    static const QString submitUnansweredText;

    explicit JobListModel(AppState* appState, QObject* parent = nullptr);

    [[nodiscard]] int activeCount() const { return m_activeCount; }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] const std::optional<QString>& lastError() const { return m_lastError; }
    [[nodiscard]] QVariant lastErrorValue() const;

    /// The job in `row` as a value type; null outside the list.
    Q_INVOKABLE virtual QVariant get(int row) const = 0;
    /// Loads the list without waiting, with the application's demo flag; the
    /// outcome arrives as `refreshFinished`.
    Q_INVOKABLE virtual void refresh() = 0;
    /// Stops following every job; the list stays. A stopped poller applies
    /// nothing more and its request is aborted.
    Q_INVOKABLE virtual void cancelAllPolling() = 0;
    /// Session end (and a demo switch): stops pollers, demo timers and every
    /// request in flight, and empties the list and `lastError`, so that
    /// nothing of the old session stays or comes back.
    Q_INVOKABLE virtual void resetForSessionEnd() = 0;

Q_SIGNALS:
    void countChanged();
    void activeCountChanged();
    void isLoadingChanged();
    void lastErrorChanged();
    /// The outcome of a load that was applied (a load overtaken by a newer
    /// one or dropped at session end reports nothing).
    void refreshFinished(bool ok, QString errorMessage);

protected:
    [[nodiscard]] bool demoNow() const;
    /// Reads the account again without waiting (the balance after a submit
    /// whose outcome is unknown); a failure leaves it as it was.
    void refreshBalanceQuietly();
    void setActiveCount(int count);
    void setIsLoading(bool on);
    void setLastError(const std::optional<QString>& text);

    QPointer<AppState> m_appState;

private:
    int m_activeCount = 0;
    bool m_isLoading = false;
    std::optional<QString> m_lastError;
};

/// A store of one kind of job (`Job`, listed by GET <listPath> as `ListReply`),
/// newest first: loading the list, following every unfinished job with a
/// poller of its own on `Clock::shared()`, publishing, deleting, demo jobs
/// advanced by timers, and the session's end. The stores add their records'
/// roles, submitting and their demo fixtures.
///
/// As a list model it announces one changed job with one `dataChanged` of its
/// row; only a whole new list from the service resets it.
template<typename Job, typename ListReply> class JobListStore : public JobListModel
{
public:
    using ListField = QList<Job> ListReply::*;
    using DemoSteps = std::vector<typename DemoJobSource<Job>::Step>;

    JobListStore(AppState* appState, QString listPath, ListField listField, const PollSchedule& schedule,
        DemoSteps demoSteps, QObject* parent = nullptr)
        : JobListModel(appState, parent)
        , m_demo(std::move(demoSteps),
              [this](const QString& id, const typename DemoJobSource<Job>::Change& change) { mutateDemo(id, change); })
        , m_listPath(std::move(listPath))
        , m_listField(listField)
        , m_poller(
              schedule,
              [path = m_listPath](const QString& id, CancelToken token) { return fetch(jobPathIn(path, id), token); },
              [this](const Job& job) { applyUpdate(job); })
    {
    }

    ~JobListStore() override
    {
        // Stopped pollers and timers return at once without touching the store.
        m_poller.cancelAll();
        m_demo.cancelAll();
        m_loadCancel.cancel();
        m_sessionCancel->cancel();
    }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_jobs.size());
    }

    /// The active jobs, and the finished ones, each in list order.
    [[nodiscard]] QList<Job> active() const { return jobsWhere(true); }
    [[nodiscard]] QList<Job> finished() const { return jobsWhere(false); }
    /// The first job with `id`, if any.
    [[nodiscard]] std::optional<Job> job(const QString& id) const
    {
        const int row = rowOf(id);
        return row < 0 ? std::nullopt : std::optional<Job>(m_jobs.at(row));
    }
    [[nodiscard]] QVariant get(int row) const override
    {
        if (row < 0 || row >= m_jobs.size())
            return QVariant::fromValue(nullptr);
        return QVariant::fromValue(m_jobs.at(row));
    }
    /// Ids of the jobs that have a running poller.
    [[nodiscard]] QStringList polledIds() const { return m_poller.polledIds(); }

    /// Loads the job list (demo: seeds the fixtures into an empty list) and
    /// starts a poller for every active job without one; pollers of jobs the
    /// list lacks run on (the list may be paged). Never throws. Of
    /// overlapping loads only the newest reply is applied; a successful one
    /// clears `lastError`. The outcome is reported as `refreshFinished`.
    QCoro::Task<> refresh(bool demo)
    {
        if (demo) {
            // The fixtures overtake any load still on its way.
            m_loads.bump();
            m_loadCancel.cancel();
            setIsLoading(false);
            seedDemoIfNeeded();
            Q_EMIT refreshFinished(true, QString());
            co_return;
        }
        co_await runRefresh();
    }
    void refresh() override { refresh(demoNow()); }

    /// Follows one job until it ends (nothing in demo mode or when it already has a poller).
    void startPolling(const QString& id, bool demo)
    {
        if (!demo)
            m_poller.start(id);
    }
    void cancelAllPolling() override { m_poller.cancelAll(); }

    /// Merges one fetched copy of a job into the list, as each poll does: it
    /// replaces the first job with its id (announcing a job that just ended)
    /// or, when there is none, goes to the front unannounced. A job deleted
    /// in this session is ignored.
    void applyUpdate(const Job& job)
    {
        if (m_deletedIds.contains(job.id))
            return;
        const int row = rowOf(job.id);
        if (row < 0) {
            // The list was reloaded without it: it comes back at the front, unannounced.
            insertAtFront(job);
            return;
        }
        const bool wasActive = m_jobs.at(row).isActive();
        replaceRow(row, job);
        if (wasActive && !job.isActive())
            announceTerminal(job);
    }

    /// Publishes or withdraws a job; the list takes the value the service confirms.
    QCoro::Task<> setPublished(Job job, bool published, bool demo)
    {
        if (demo) {
            setPublic(job.id, published);
            co_return;
        }
        QPointer<JobListStore> self(this);
        CancelToken token = m_sessionCancel->token();
        const QString path = jobPath(job.id) + QStringLiteral("/publish");
        PublishBody body;
        body.published = published;
        const std::optional<double> defaultTimeout;
        const PublishResult reply = co_await APIClient::shared().post<PublishResult>(path, body, defaultTimeout, token);
        if (!self || token.isCancelled())
            co_return;
        setPublic(job.id, reply.isPublic);
    }

    void resetForSessionEnd() override
    {
        cancelAllPolling();
        m_demo.cancelAll();
        m_loads.bump();
        m_loadCancel.cancel();
        // Swapped out before cancelling: work that resumes inside cancel() must
        // already see the new session.
        const std::unique_ptr<CancelSource> ended = std::exchange(m_sessionCancel, std::make_unique<CancelSource>());
        ended->cancel();
        m_deletedIds.clear();
        setIsLoading(false);
        setLastError(std::nullopt);
        if (!m_jobs.isEmpty())
            resetList({});
    }

protected:
    /// Tells the program that a job it followed has ended.
    virtual void announceTerminal(const Job& job) = 0;
    /// Demo mode: puts the store's fixtures into an empty list.
    virtual void seedDemoIfNeeded() = 0;

    /// Deletes a job (every copy of its id) and stops following it.
    QCoro::Task<> deleteJob(Job job, bool demo)
    {
        if (!demo) {
            QPointer<JobListStore> self(this);
            CancelToken token = m_sessionCancel->token();
            const QString path = jobPath(job.id);
            const QueryItems noQuery;
            co_await APIClient::shared().deleteRequest(path, noQuery, token);
            if (!self || token.isCancelled())
                co_return;
        }
        m_deletedIds.insert(job.id);
        m_poller.stop(job.id);
        removeId(job.id);
    }

    /// Sends a submit (POST `path` with `body`) once and returns the reply.
    /// When its answer was lost after it left, the service may have made the
    /// job (and charged for it): the list and the balance are read again, so
    /// that a job it did make shows and is followed, and it throws
    /// `submitUnansweredText` (kind `Unanswered`). A submit cancelled with
    /// `token` or whose store is gone throws the cancelled network failure.
    template<typename Reply, typename Body> QCoro::Task<Reply> sendSubmit(QString path, Body body, CancelToken token)
    {
        QPointer<JobListStore> self(this);
        const std::optional<double> defaultTimeout;
        CallOutcome<Reply> sent
            = co_await outcomeOf(APIClient::shared().post<Reply>(path, body, defaultTimeout, token));
        if (sent.error && !sent.error->outcomeUnknown())
            throw *sent.error;
        if (!self || token.isCancelled())
            throw APIError::networkFailure(true);
        if (sent.ok())
            co_return std::move(*sent.reply);
        refreshBalanceQuietly();
        co_await runRefresh();
        if (!self || token.isCancelled())
            throw APIError::networkFailure(true);
        throw APIError::unanswered(submitUnansweredText);
    }

    [[nodiscard]] QString jobPath(const QString& id) const { return jobPathIn(m_listPath, id); }
    [[nodiscard]] CancelToken sessionToken() const { return m_sessionCancel->token(); }

    /// Row of the first job with `id`, or -1. Constant time between changes of the list.
    [[nodiscard]] int rowOf(const QString& id) const
    {
        if (m_rowIndexDirty) {
            m_rowIndex.clear();
            m_rowIndex.reserve(m_jobs.size());
            // Backwards, so that the first job with an id wins.
            for (qsizetype row = m_jobs.size() - 1; row >= 0; --row)
                m_rowIndex.insert(m_jobs.at(row).id, int(row));
            m_rowIndexDirty = false;
        }
        return m_rowIndex.value(id, -1);
    }

    void replaceRow(int row, const Job& job)
    {
        Job& held = m_jobs[row];
        if (held == job)
            return;
        const int delta = int(job.isActive()) - int(held.isActive());
        const bool sameId = held.id == job.id;
        held = job;
        if (!sameId)
            m_rowIndexDirty = true;
        const QModelIndex at = index(row);
        Q_EMIT dataChanged(at, at);
        if (delta != 0)
            setActiveCount(activeCount() + delta);
    }

    void insertAtFront(const Job& job)
    {
        beginInsertRows(QModelIndex(), 0, 0);
        m_jobs.prepend(job);
        m_rowIndexDirty = true;
        endInsertRows();
        structureChanged();
    }

    void removeId(const QString& id)
    {
        bool removed = false;
        for (qsizetype row = m_jobs.size() - 1; row >= 0; --row) {
            if (m_jobs.at(row).id != id)
                continue;
            beginRemoveRows(QModelIndex(), int(row), int(row));
            m_jobs.removeAt(row);
            m_rowIndexDirty = true;
            endRemoveRows();
            removed = true;
        }
        if (removed)
            structureChanged();
    }

    void resetList(const QList<Job>& jobs)
    {
        beginResetModel();
        m_jobs = jobs;
        m_rowIndexDirty = true;
        endResetModel();
        structureChanged();
    }

    /// Changes the first job with `id` in place, as a demo timer does; announces it when it ends.
    void mutateDemo(const QString& id, const typename DemoJobSource<Job>::Change& change)
    {
        const int row = rowOf(id);
        if (row < 0)
            return; // deleted meanwhile
        Job changed = m_jobs.at(row);
        const bool wasActive = changed.isActive();
        change(changed);
        replaceRow(row, changed);
        if (wasActive && !changed.isActive())
            announceTerminal(changed);
    }

    QList<Job> m_jobs;
    DemoJobSource<Job> m_demo;
    /// Jobs deleted in this session: neither a late poll nor a list reply brings them back.
    QSet<QString> m_deletedIds;

private:
    static QString jobPathIn(const QString& listPath, const QString& id)
    {
        return listPath + QLatin1Char('/') + APIClient::pathSegment(id);
    }

    /// One GET of a job; nothing when it failed or was cancelled.
    static QCoro::Task<std::optional<Job>> fetch(QString path, CancelToken token)
    {
        const QueryItems noQuery;
        const std::optional<double> defaultTimeout;
        try {
            Job job = co_await APIClient::shared().get<Job>(path, noQuery, defaultTimeout, false, token);
            co_return job;
        } catch (...) {
            // Polling is silent: a failed fetch only advances the schedule.
        }
        co_return std::nullopt;
    }

    QCoro::Task<> runRefresh()
    {
        const LatestReply::Ticket mine = m_loads.take();
        m_loadCancel = CancelSource(); // aborts an older load: its reply would be dropped anyway
        CancelToken token = m_loadCancel.token();
        setIsLoading(true);
        // Whatever way this load ends, it clears the flag, unless a newer load
        // (or the session's end) took the store over and owns the flag now.
        const auto lowered = lowerIfNewest(mine, [this, token] {
            if (!token.isCancelled())
                setIsLoading(false);
        });

        const QueryItems noQuery;
        const std::optional<double> defaultTimeout;
        auto loaded
            = co_await outcomeOf(APIClient::shared().get<ListReply>(m_listPath, noQuery, defaultTimeout, false, token));
        if (!mine.current() || token.isCancelled() || (loaded.error && loaded.error->cancelled))
            co_return;

        if (!loaded.ok()) {
            const QString failure = loaded.failureText(loadFailedText);
            setLastError(failure);
            setIsLoading(false); // before the outcome is announced
            Q_EMIT refreshFinished(false, failure);
            co_return;
        }
        std::optional<ListReply>& reply = loaded.reply;
        QList<Job> jobs;
        QList<Job>& listed = (*reply).*m_listField;
        jobs.reserve(listed.size());
        for (Job& j : listed) {
            if (!m_deletedIds.contains(j.id))
                jobs.append(std::move(j));
        }
        setLastError(std::nullopt);
        resetList(jobs);
        for (const Job& j : std::as_const(m_jobs)) {
            if (j.isActive())
                startPolling(j.id, false);
        }
        setIsLoading(false);
        Q_EMIT refreshFinished(true, QString());
    }

    [[nodiscard]] QList<Job> jobsWhere(bool isActive) const
    {
        QList<Job> out;
        for (const Job& j : m_jobs) {
            if (j.isActive() == isActive)
                out.append(j);
        }
        return out;
    }

    void structureChanged()
    {
        Q_EMIT countChanged();
        int active = 0;
        for (const Job& j : m_jobs)
            active += j.isActive() ? 1 : 0;
        setActiveCount(active);
    }

    void setPublic(const QString& id, bool isPublic)
    {
        const int row = rowOf(id);
        if (row < 0)
            return;
        Job changed = m_jobs.at(row);
        changed.isPublic = isPublic;
        replaceRow(row, changed);
    }

    QString m_listPath;
    ListField m_listField;
    mutable QHash<QString, int> m_rowIndex;
    mutable bool m_rowIndexDirty = true;
    JobPoller<Job> m_poller;
    /// Taken by each load, bumped by a demo seeding and session end; a reply of an older load is dropped.
    LatestReply m_loads;
    CancelSource m_loadCancel;
    /// Cancels submits, publishes and deletes of the current session.
    std::unique_ptr<CancelSource> m_sessionCancel = std::make_unique<CancelSource>();
};
