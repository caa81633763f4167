#pragma once

#include "Core/State/DemoJobSource.h"
#include "Core/State/JobPoller.h"
#include "Core/State/VideoDraft.h"
#include "Shared/APIModels/Jobs.h"
#include "Shared/Cancellation.h"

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

class AppState;

/// The signed-in user's video jobs, newest first: the only place where video
/// jobs are created, followed, published and deleted. Every unfinished job
/// ("queued" or "processing") is followed by a poller of its own
/// (`JobPoller`) on `Clock::shared()`. In demo mode nothing is sent: a
/// fixture job and local jobs finished by a timer (`DemoJobSource`) stand in.
///
/// As a list model it announces one changed job with one `dataChanged` of its
/// row; only a whole new list from the service resets it.
class VideoStore : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The video job store is created by the application")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    /// Jobs whose status is "queued" or "processing" (the sidebar badge).
    Q_PROPERTY(int activeCount READ activeCount NOTIFY activeCountChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    /// Text of the last failed list load; null after a successful one.
    Q_PROPERTY(QVariant lastError READ lastErrorValue NOTIFY lastErrorChanged)
    /// The poster of demo jobs ("-demoVideoPoster"); null when none was given.
    Q_PROPERTY(QVariant demoPosterURL READ demoPosterURLValue CONSTANT)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        StatusRole,
        IsActiveRole,
        ModelRole,
        PromptRole,
        ModeRole,
        FirstFrameUrlRole,
        LastFrameUrlRole,
        DurationRole,
        RatioRole,
        ResolutionRole,
        VideoUrlRole,
        ThumbUrlRole,
        CreditsCostRole,
        ErrorRole,
        DemoRole,
        IsPublicRole,
        CreatedAtRole,
        AspectRatioRole,
        TaskRole, ///< the whole record as a value type
        TaskIdRole, ///< the id again, under a name a QML delegate can read ("id" is QML's own)
    };
    Q_ENUM(Role)

    /// Polling schedule: the first fetch 5 s after the start, then 5 s apart
    /// up to the 120th fetch, 15 s apart up to the 240th, then one last fetch
    /// at once: 241 requests at most.
    static constexpr qint64 fastIntervalMs = 5000;
    static constexpr qint64 slowIntervalMs = 15000;
    static constexpr int fastPolls = 119;
    static constexpr int maxPolls = 240;
    static constexpr PollSchedule pollSchedule { fastIntervalMs, slowIntervalMs, fastPolls, maxPolls };
    /// A demo job succeeds this long after its submit.
    static constexpr qint64 demoCompletionMs = 5000;

    static const QString loadFailedText;
    static const QString demoFixtureId;
    static const QString demoIdPrefix;

    explicit VideoStore(AppState* appState, QObject* parent = nullptr);
    ~VideoStore() override;

    // QAbstractListModel
    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<VideoTask>& tasks() const { return m_tasks; }
    /// The active jobs, and the finished ones, each in list order.
    [[nodiscard]] QList<VideoTask> active() const;
    [[nodiscard]] QList<VideoTask> finished() const;
    /// The first job with `id`, if any.
    [[nodiscard]] std::optional<VideoTask> job(const QString& id) const;
    /// The job in `row` as a value type; null outside the list.
    Q_INVOKABLE QVariant get(int row) const;
    /// Row of the first job with `id`, or -1 (the film strip scrolls to it).
    Q_INVOKABLE [[nodiscard]] int indexOfId(const QString& id) const { return rowOf(id); }
    [[nodiscard]] int activeCount() const { return m_activeCount; }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] const std::optional<QString>& lastError() const { return m_lastError; }
    [[nodiscard]] QVariant lastErrorValue() const;
    /// Ids of the jobs that have a running poller.
    [[nodiscard]] QStringList polledIds() const { return m_poller.polledIds(); }

    /// The launch arguments the demo poster is read from ("-demoVideoPoster");
    /// the process's own unless a test sets others.
    void setLaunchArguments(const QStringList& arguments) { m_launchArguments = arguments; }
    [[nodiscard]] std::optional<QString> demoPosterURL() const;
    [[nodiscard]] QVariant demoPosterURLValue() const;
    /// The one job a demo session starts with.
    [[nodiscard]] VideoTask demoFixture() const;

    /// Loads the job list (demo: puts the fixture into an empty list) and
    /// starts a poller for every active job without one; pollers of jobs the
    /// list lacks run on (the list may be paged). Never throws. Of
    /// overlapping loads only the newest reply is applied; a successful one
    /// clears `lastError`. The outcome is reported as `refreshFinished`.
    QCoro::Task<> refresh(bool demo);
    /// Submits the draft as a new job: puts it at the front (in place of a
    /// listed job with its id), follows it and returns it. The job is built
    /// from what was sent, not from later edits of the draft; the draft is
    /// left as it is. Throws APIError (a 402 keeps its status) or
    /// Json::EncodeError; a failure changes nothing.
    QCoro::Task<VideoTask> submit(QPointer<VideoDraft> draft, bool demo);
    /// Follows one job until it ends (nothing in demo mode or when it already has a poller).
    void startPolling(const QString& id, bool demo);
    /// Merges one fetched copy of a job into the list, as each poll does: it
    /// replaces the first job with its id (announcing a job that just ended
    /// with "nr.videoTaskTerminal") or, when there is none, goes to the
    /// front unannounced. A job deleted in this session is ignored.
    void applyUpdate(const VideoTask& task);
    /// Publishes or withdraws a job; the list takes the value the service confirms.
    QCoro::Task<> setPublished(VideoTask task, bool published, bool demo);
    /// Deletes a job (every copy of its id) and stops following it.
    QCoro::Task<> deleteTask(VideoTask task, bool demo);

    /// The same load without waiting, with the application's demo flag.
    Q_INVOKABLE void refresh();
    /// Stops following every job; the list stays. A stopped poller applies
    /// nothing more and its request is aborted.
    Q_INVOKABLE void cancelAllPolling();
    /// Session end (and a demo switch): stops pollers, demo timers and every
    /// request in flight, and empties the list and `lastError`, so that
    /// nothing of the old session stays or comes back.
    Q_INVOKABLE void resetForSessionEnd();

Q_SIGNALS:
    void countChanged();
    void activeCountChanged();
    void isLoadingChanged();
    void lastErrorChanged();
    /// The outcome of a load that was applied (a load overtaken by a newer
    /// one or dropped at session end reports nothing).
    void refreshFinished(bool ok, QString errorMessage);

private:
    /// One GET of the job; nothing when it failed or was cancelled.
    static QCoro::Task<std::optional<VideoTask>> fetchJob(QString id, CancelToken token);
    QCoro::Task<> runRefresh();

    /// Changes the first job with `id` in place; announces it when it ends.
    void mutateDemo(const QString& id, const DemoJobSource<VideoTask>::Change& change);
    void seedDemoIfNeeded();
    VideoTask submitDemo(const VideoDraft& draft);
    /// Puts a new local job at the front, or in place of a listed job with its id.
    void placeSubmitted(const VideoTask& task);

    /// Row of the first job with `id`, or -1. Constant time between changes of the list.
    [[nodiscard]] int rowOf(const QString& id) const;
    void replaceRow(int row, const VideoTask& task);
    void insertAtFront(const VideoTask& task);
    void removeId(const QString& id);
    void resetList(const QList<VideoTask>& tasks);
    void structureChanged();
    void setActiveCount(int count);
    void setIsLoading(bool on);
    void setLastError(const std::optional<QString>& text);

    QPointer<AppState> m_appState;
    QList<VideoTask> m_tasks;
    mutable QHash<QString, int> m_rowIndex;
    mutable bool m_rowIndexDirty = true;
    int m_activeCount = 0;
    bool m_isLoading = false;
    std::optional<QString> m_lastError;
    JobPoller<VideoTask> m_poller { pollSchedule, &VideoStore::fetchJob,
        [this](const VideoTask& task) { applyUpdate(task); } };
    /// Demo jobs succeed `demoCompletionMs` after their submit, with the demo poster.
    DemoJobSource<VideoTask> m_demo { { { std::chrono::milliseconds(demoCompletionMs),
                                          [this](VideoTask& t) {
                                              t.status = JobStatuses::word(JobStatus::Succeeded);
                                              t.thumbUrl = demoPosterURL();
                                          } } },
        [this](const QString& id, const DemoJobSource<VideoTask>::Change& change) { mutateDemo(id, change); } };
    /// Jobs deleted in this session: neither a late poll nor a list reply brings them back.
    QSet<QString> m_deletedIds;
    /// Bumped by each load, a demo seeding and session end; a reply of an older load is dropped.
    quint64 m_loadGeneration = 0;
    CancelSource m_loadCancel;
    /// Cancels submits, publishes and deletes of the current session.
    std::unique_ptr<CancelSource> m_sessionCancel = std::make_unique<CancelSource>();
    QStringList m_launchArguments;
};
