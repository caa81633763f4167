#pragma once

#include "Core/State/CreateDraft.h"
#include "Core/State/DemoJobSource.h"
#include "Core/State/JobPoller.h"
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

/// Reply of POST /api/generate/{id}/publish.
struct PublishResult {
    QString id;
    bool isPublic = false;

    static auto jsonFields()
    {
        return std::tuple { Json::required("id", &PublishResult::id),
            Json::required("isPublic", &PublishResult::isPublic) };
    }
};

/// The signed-in user's image jobs, newest local ones first: the only place
/// where image jobs are created, followed, published and deleted. Every
/// unfinished job is followed by a poller of its own (`JobPoller`) on
/// `Clock::shared()`. In demo mode nothing is sent: fixtures and local jobs
/// advanced by timers (`DemoJobSource`) stand in.
///
/// As a list model it announces one changed job with one `dataChanged` of its
/// row; only a whole new list from the service resets it.
class GenerationStore : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The image job store is created by the application")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    /// Jobs whose status is active ("queued", "rendering", "processing").
    Q_PROPERTY(int activeCount READ activeCount NOTIFY activeCountChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    /// Text of the last failed list load; null after a successful one.
    Q_PROPERTY(QVariant lastError READ lastErrorValue NOTIFY lastErrorChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        StatusRole,
        StatusTextRole,
        IsActiveRole,
        ModelRole,
        PromptRole,
        SizeRole,
        NRole,
        ImagesRole,
        ThumbUrlRole,
        ErrorRole,
        IsPublicRole,
        DemoRole,
        CreditsCostRole,
        AspectRatioRole,
        GenerationRole, ///< the whole record as a value type
    };
    Q_ENUM(Role)

    /// Polling schedule: the first fetch this long after the start, then this
    /// far apart for the first `fastPolls` gaps, then `slowIntervalMs` apart;
    /// after fetch number `maxPolls` one last fetch follows and the poller ends.
    static constexpr qint64 fastIntervalMs = 2500;
    static constexpr qint64 slowIntervalMs = 10000;
    static constexpr int fastPolls = 119;
    static constexpr int maxPolls = 270;
    static constexpr PollSchedule pollSchedule { fastIntervalMs, slowIntervalMs, fastPolls, maxPolls };
    /// Demo jobs: queued this long, then rendering this long, then succeeded.
    static constexpr qint64 demoQueuedMs = 2000;
    static constexpr qint64 demoRenderingMs = 4000;

    static const QString loadFailedText;
    static const QString demoIdentityAnchor;

    /// The three finished jobs a demo session starts with, in list order.
    [[nodiscard]] static const QList<Generation>& demoFixtures();

    explicit GenerationStore(AppState* appState, QObject* parent = nullptr);
    ~GenerationStore() override;

    // QAbstractListModel
    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<Generation>& generations() const { return m_generations; }
    /// The active jobs, and the terminal ones, each in list order.
    [[nodiscard]] QList<Generation> active() const;
    [[nodiscard]] QList<Generation> finished() const;
    /// The first job with `id`, if any.
    [[nodiscard]] std::optional<Generation> job(const QString& id) const;
    Q_INVOKABLE QVariant get(int row) const;
    [[nodiscard]] int activeCount() const { return m_activeCount; }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] const std::optional<QString>& lastError() const { return m_lastError; }
    [[nodiscard]] QVariant lastErrorValue() const;
    /// Ids of the jobs that have a running poller.
    [[nodiscard]] QStringList polledIds() const { return m_poller.polledIds(); }

    /// The launch arguments the demo seeding reads ("-demoEmpty"); the
    /// process's own unless a test sets others.
    void setLaunchArguments(const QStringList& arguments) { m_launchArguments = arguments; }

    /// Loads the job list (demo: seeds the fixtures into an empty list) and
    /// starts a poller for every active job without one. Never throws. Of
    /// overlapping loads only the newest reply is applied.
    QCoro::Task<> refresh(bool demo);
    /// Submits the draft as a new job: inserts it at the top, follows it and
    /// returns it. After success the draft's prompt and references are cleared
    /// when they still hold what was sent. Throws APIError (a 402 keeps its
    /// status) or Json::EncodeError; a failure changes nothing.
    QCoro::Task<Generation> submit(QPointer<CreateDraft> draft, bool demo);
    /// Follows one job until it ends (nothing in demo mode or when it already has a poller).
    void startPolling(const QString& id, bool demo);
    /// Merges one fetched copy of a job into the list, as each poll does: it
    /// replaces the first job with its id (announcing a job that just ended
    /// with "nr.generationTerminal") or, when there is none, goes to the top.
    /// A job deleted in this session is ignored.
    void applyUpdate(const Generation& gen);
    /// Publishes or withdraws a job; the list takes the value the service confirms.
    QCoro::Task<> setPublished(Generation gen, bool published, bool demo);
    /// Deletes a job (every copy of its id) and stops following it.
    QCoro::Task<> deleteGeneration(Generation gen, bool demo);

    /// Fire-and-forget forms for views; the outcome of a refresh arrives as
    /// `refreshFinished`. Each uses the application's demo flag.
    Q_INVOKABLE void refresh();
    /// Stops following every job; the list stays. A stopped poller applies
    /// nothing more and its request is aborted.
    Q_INVOKABLE void cancelAllPolling();
    /// Session end: stops pollers, demo timers and every request in flight,
    /// and empties the list so that nothing of the old account stays.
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
    static QCoro::Task<std::optional<Generation>> fetchJob(QString id, CancelToken token);
    QCoro::Task<> runRefresh();

    /// Changes the first job with `id` in place; announces it when it ends.
    void mutateDemo(const QString& id, const DemoJobSource<Generation>::Change& change);
    void seedDemoIfNeeded();
    Generation submitDemo(CreateDraft& draft);

    /// Row of the first job with `id`, or -1. Constant time between changes of the list.
    [[nodiscard]] int rowOf(const QString& id) const;
    void replaceRow(int row, const Generation& gen);
    void insertAtTop(const Generation& gen);
    void removeId(const QString& id);
    void resetList(const QList<Generation>& jobs);
    void structureChanged();
    void setActiveCount(int count);
    void setIsLoading(bool on);
    void setLastError(const std::optional<QString>& text);

    QPointer<AppState> m_appState;
    QList<Generation> m_generations;
    mutable QHash<QString, int> m_rowIndex;
    mutable bool m_rowIndexDirty = true;
    int m_activeCount = 0;
    bool m_isLoading = false;
    std::optional<QString> m_lastError;
    JobPoller<Generation> m_poller { pollSchedule, &GenerationStore::fetchJob,
        [this](const Generation& gen) { applyUpdate(gen); } };
    /// Demo jobs: queued for `demoQueuedMs`, rendering for `demoRenderingMs`, then succeeded.
    DemoJobSource<Generation> m_demo {
        { { std::chrono::milliseconds(demoQueuedMs),
              [](Generation& g) { g.status = JobStatuses::word(JobStatus::Rendering); } },
            { std::chrono::milliseconds(demoRenderingMs),
                [](Generation& g) { g.status = JobStatuses::word(JobStatus::Succeeded); } } },
        [this](const QString& id, const DemoJobSource<Generation>::Change& change) { mutateDemo(id, change); }
    };
    /// Jobs deleted in this session: a late list reply must not bring them back.
    QSet<QString> m_deletedIds;
    /// Bumped by each load, a demo seeding and session end; a reply of an older load is dropped.
    quint64 m_loadGeneration = 0;
    CancelSource m_loadCancel;
    /// Cancels submits, publishes and deletes of the current session.
    std::unique_ptr<CancelSource> m_sessionCancel = std::make_unique<CancelSource>();
    QStringList m_launchArguments;
};
