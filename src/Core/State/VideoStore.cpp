#include "Core/State/VideoStore.h"

#include "Core/Platform/LaunchOptions.h"
#include "Core/State/AppState.h"
#include "Shared/APIClient.h"
#include "Shared/NotificationCenter.h"
#include "Shared/ScopeGuard.h"

#include <QCoreApplication>

#include <utility>

const QString VideoStore::loadFailedText = QStringLiteral("加载失败");
const QString VideoStore::demoFixtureId = QStringLiteral("demo-video-1");
const QString VideoStore::demoIdPrefix = QStringLiteral("demo-v-");

namespace {

QString jobPath(const QString& id)
{
    return QStringLiteral("/api/video/") + APIClient::pathSegment(id);
}

struct PublishBody {
    bool published = false;
    static auto jsonFields() { return std::tuple { Json::required("published", &PublishBody::published) }; }
};

struct PublishReply {
    QString id;
    bool isPublic = false;
    static auto jsonFields()
    {
        return std::tuple { Json::required("id", &PublishReply::id),
            Json::required("isPublic", &PublishReply::isPublic) };
    }
};

void announceTerminal(const VideoTask& task)
{
    NotificationCenter::shared().post(NRNotification::videoTaskTerminal, QVariant::fromValue(task));
}

} // namespace

VideoStore::VideoStore(AppState* appState, QObject* parent)
    : QAbstractListModel(parent)
    , m_appState(appState)
{
    if (QCoreApplication::instance())
        m_launchArguments = QCoreApplication::arguments();
}

VideoStore::~VideoStore()
{
    // Stopped pollers and timers return at once without touching the store.
    m_poller.cancelAll();
    m_demo.cancelAll();
    m_loadCancel.cancel();
    m_sessionCancel->cancel();
}

// List model -------------------------------------------------------------------

int VideoStore::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_tasks.size());
}

QVariant VideoStore::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const VideoTask& t = m_tasks.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case PromptRole:
        return t.prompt;
    case IdRole:
    case TaskIdRole:
        return t.id;
    case StatusRole:
        return t.status;
    case IsActiveRole:
        return t.isActive();
    case ModelRole:
        return t.model;
    case ModeRole:
        return t.modeValue();
    case FirstFrameUrlRole:
        return t.firstFrameUrlValue();
    case LastFrameUrlRole:
        return t.lastFrameUrlValue();
    case DurationRole:
        return t.duration;
    case RatioRole:
        return t.ratio;
    case ResolutionRole:
        return t.resolution;
    case VideoUrlRole:
        return t.videoUrlValue();
    case ThumbUrlRole:
        return t.thumbUrlValue();
    case CreditsCostRole:
        return t.creditsCostValue();
    case ErrorRole:
        return t.errorValue();
    case DemoRole:
        return t.demoValue();
    case IsPublicRole:
        return t.isPublicValue();
    case CreatedAtRole:
        return t.createdAtValue();
    case AspectRatioRole:
        return t.aspectRatio();
    case TaskRole:
        return QVariant::fromValue(t);
    default:
        return {};
    }
}

QHash<int, QByteArray> VideoStore::roleNames() const
{
    return { { IdRole, "id" }, { StatusRole, "status" }, { IsActiveRole, "isActive" }, { ModelRole, "model" },
        { PromptRole, "prompt" }, { ModeRole, "mode" }, { FirstFrameUrlRole, "firstFrameUrl" },
        { LastFrameUrlRole, "lastFrameUrl" }, { DurationRole, "duration" }, { RatioRole, "ratio" },
        { ResolutionRole, "resolution" }, { VideoUrlRole, "videoUrl" }, { ThumbUrlRole, "thumbUrl" },
        { CreditsCostRole, "creditsCost" }, { ErrorRole, "error" }, { DemoRole, "demo" }, { IsPublicRole, "isPublic" },
        { CreatedAtRole, "createdAt" }, { AspectRatioRole, "aspectRatio" }, { TaskRole, "task" },
        { TaskIdRole, "taskId" } };
}

QList<VideoTask> VideoStore::active() const
{
    QList<VideoTask> out;
    for (const VideoTask& t : m_tasks) {
        if (t.isActive())
            out.append(t);
    }
    return out;
}

QList<VideoTask> VideoStore::finished() const
{
    QList<VideoTask> out;
    for (const VideoTask& t : m_tasks) {
        if (!t.isActive())
            out.append(t);
    }
    return out;
}

std::optional<VideoTask> VideoStore::job(const QString& id) const
{
    const int row = rowOf(id);
    if (row < 0)
        return std::nullopt;
    return m_tasks.at(row);
}

QVariant VideoStore::get(int row) const
{
    if (row < 0 || row >= m_tasks.size())
        return QVariant::fromValue(nullptr);
    return QVariant::fromValue(m_tasks.at(row));
}

QVariant VideoStore::lastErrorValue() const
{
    return ModelSupport::optionalValue(m_lastError);
}

std::optional<QString> VideoStore::demoPosterURL() const
{
    return LaunchOptions::parse(m_launchArguments).demoVideoPoster;
}

QVariant VideoStore::demoPosterURLValue() const
{
    return ModelSupport::optionalValue(demoPosterURL());
}

int VideoStore::rowOf(const QString& id) const
{
    if (m_rowIndexDirty) {
        m_rowIndex.clear();
        m_rowIndex.reserve(m_tasks.size());
        // Backwards, so that the first job with an id wins.
        for (qsizetype row = m_tasks.size() - 1; row >= 0; --row)
            m_rowIndex.insert(m_tasks.at(row).id, int(row));
        m_rowIndexDirty = false;
    }
    return m_rowIndex.value(id, -1);
}

void VideoStore::replaceRow(int row, const VideoTask& task)
{
    VideoTask& held = m_tasks[row];
    if (held == task)
        return;
    const int delta = int(task.isActive()) - int(held.isActive());
    const bool sameId = held.id == task.id;
    held = task;
    if (!sameId)
        m_rowIndexDirty = true;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at);
    if (delta != 0)
        setActiveCount(m_activeCount + delta);
}

void VideoStore::insertAtFront(const VideoTask& task)
{
    beginInsertRows(QModelIndex(), 0, 0);
    m_tasks.prepend(task);
    m_rowIndexDirty = true;
    endInsertRows();
    structureChanged();
}

void VideoStore::removeId(const QString& id)
{
    bool removed = false;
    for (qsizetype row = m_tasks.size() - 1; row >= 0; --row) {
        if (m_tasks.at(row).id != id)
            continue;
        beginRemoveRows(QModelIndex(), int(row), int(row));
        m_tasks.removeAt(row);
        m_rowIndexDirty = true;
        endRemoveRows();
        removed = true;
    }
    if (removed)
        structureChanged();
}

void VideoStore::resetList(const QList<VideoTask>& tasks)
{
    beginResetModel();
    m_tasks = tasks;
    m_rowIndexDirty = true;
    endResetModel();
    structureChanged();
}

void VideoStore::structureChanged()
{
    Q_EMIT countChanged();
    int active = 0;
    for (const VideoTask& t : m_tasks)
        active += t.isActive() ? 1 : 0;
    setActiveCount(active);
}

void VideoStore::setActiveCount(int count)
{
    if (m_activeCount == count)
        return;
    m_activeCount = count;
    Q_EMIT activeCountChanged();
}

void VideoStore::setIsLoading(bool on)
{
    if (m_isLoading == on)
        return;
    m_isLoading = on;
    Q_EMIT isLoadingChanged();
}

void VideoStore::setLastError(const std::optional<QString>& text)
{
    if (m_lastError == text)
        return;
    m_lastError = text;
    Q_EMIT lastErrorChanged();
}

// Loading --------------------------------------------------------------------

QCoro::Task<> VideoStore::refresh(bool demo)
{
    if (demo) {
        // The fixture overtakes any load still on its way.
        ++m_loadGeneration;
        m_loadCancel.cancel();
        setIsLoading(false);
        seedDemoIfNeeded();
        Q_EMIT refreshFinished(true, QString());
        co_return;
    }
    co_await runRefresh();
}

QCoro::Task<> VideoStore::runRefresh()
{
    const quint64 generation = ++m_loadGeneration;
    m_loadCancel = CancelSource(); // aborts an older load: its reply would be dropped anyway
    CancelToken token = m_loadCancel.token();
    QPointer<VideoStore> self(this);
    setIsLoading(true);
    // Whatever way this load ends, it clears the flag, unless a newer load
    // (or the session's end) took the store over and owns the flag now.
    ScopeGuard loading([self, generation, token] {
        if (self && !token.isCancelled() && generation == self->m_loadGeneration)
            self->setIsLoading(false);
    });

    std::optional<VideoListResponse> reply;
    std::optional<QString> failure;
    const QString path = QStringLiteral("/api/video");
    const QueryItems noQuery;
    const std::optional<double> defaultTimeout;
    try {
        reply = co_await APIClient::shared().get<VideoListResponse>(path, noQuery, defaultTimeout, false, token);
    } catch (const APIError& e) {
        if (!e.cancelled)
            failure = e.message;
    } catch (...) {
        failure = loadFailedText;
    }
    if (!self || token.isCancelled() || generation != self->m_loadGeneration)
        co_return;
    if (!reply && !failure)
        co_return;

    if (failure) {
        setLastError(failure);
        setIsLoading(false); // before the outcome is announced
        Q_EMIT refreshFinished(false, *failure);
        co_return;
    }
    QList<VideoTask> tasks;
    tasks.reserve(reply->videoTasks.size());
    for (VideoTask& t : reply->videoTasks) {
        if (!m_deletedIds.contains(t.id))
            tasks.append(std::move(t));
    }
    setLastError(std::nullopt);
    resetList(tasks);
    for (const VideoTask& t : std::as_const(m_tasks)) {
        if (t.isActive())
            startPolling(t.id, false);
    }
    setIsLoading(false);
    Q_EMIT refreshFinished(true, QString());
}

void VideoStore::refresh()
{
    refresh(m_appState && m_appState->demoMode());
}

// Submitting -----------------------------------------------------------------

QCoro::Task<VideoTask> VideoStore::submit(QPointer<VideoDraft> draft, bool demo)
{
    if (!draft)
        throw APIError(QStringLiteral("没有可提交的草稿"), -1);
    if (demo)
        co_return submitDemo(*draft);

    QPointer<VideoStore> self(this);
    // The local job is built from what is sent, not from whatever the draft
    // holds when the reply comes.
    const VideoDraft::SubmitBody body = draft->makeSubmitBody();
    CancelToken token = m_sessionCancel->token();
    const QString path = QStringLiteral("/api/video/generate");
    const std::optional<double> defaultTimeout;

    const VideoSubmitResult reply
        = co_await APIClient::shared().post<VideoSubmitResult>(path, body, defaultTimeout, token);
    if (!self || token.isCancelled())
        throw APIError::networkFailure(true);

    VideoTask task;
    task.id = reply.videoTaskId;
    // Whatever the service says at acceptance, the job is under way.
    task.status = JobStatuses::word(JobStatus::Processing);
    task.model = body.model;
    task.prompt = body.prompt;
    task.mode = body.mode;
    task.duration = body.duration;
    task.ratio = body.ratio;
    task.resolution = body.resolution;
    task.creditsCost = reply.creditsFrozen;
    task.demo = reply.demo;
    m_deletedIds.remove(task.id);
    placeSubmitted(task);
    startPolling(task.id, false);
    co_return task;
}

void VideoStore::placeSubmitted(const VideoTask& task)
{
    // A list reply or a poll that came in meanwhile may already hold the job: keep ids unique.
    const int row = rowOf(task.id);
    if (row >= 0)
        replaceRow(row, task);
    else
        insertAtFront(task);
}

// Polling --------------------------------------------------------------------

void VideoStore::startPolling(const QString& id, bool demo)
{
    if (!demo)
        m_poller.start(id);
}

QCoro::Task<std::optional<VideoTask>> VideoStore::fetchJob(QString id, CancelToken token)
{
    const QString path = jobPath(id);
    const QueryItems noQuery;
    const std::optional<double> defaultTimeout;
    try {
        VideoTask task = co_await APIClient::shared().get<VideoTask>(path, noQuery, defaultTimeout, false, token);
        co_return task;
    } catch (...) {
        // Polling is silent: a failed fetch only advances the schedule.
    }
    co_return std::nullopt;
}

void VideoStore::cancelAllPolling()
{
    m_poller.cancelAll();
}

void VideoStore::applyUpdate(const VideoTask& task)
{
    if (m_deletedIds.contains(task.id))
        return;
    const int row = rowOf(task.id);
    if (row < 0) {
        // The list was reloaded without it: it comes back at the front, unannounced.
        insertAtFront(task);
        return;
    }
    const bool wasActive = m_tasks.at(row).isActive();
    replaceRow(row, task);
    if (wasActive && !task.isActive())
        announceTerminal(task);
}

// Publish and delete -----------------------------------------------------------

QCoro::Task<> VideoStore::setPublished(VideoTask task, bool published, bool demo)
{
    if (demo) {
        const int row = rowOf(task.id);
        if (row >= 0) {
            VideoTask changed = m_tasks.at(row);
            changed.isPublic = published;
            replaceRow(row, changed);
        }
        co_return;
    }
    QPointer<VideoStore> self(this);
    CancelToken token = m_sessionCancel->token();
    const QString path = jobPath(task.id) + QStringLiteral("/publish");
    PublishBody body;
    body.published = published;
    const std::optional<double> defaultTimeout;
    const PublishReply reply = co_await APIClient::shared().post<PublishReply>(path, body, defaultTimeout, token);
    if (!self || token.isCancelled())
        co_return;
    const int row = rowOf(task.id);
    if (row >= 0) {
        VideoTask changed = m_tasks.at(row);
        changed.isPublic = reply.isPublic;
        replaceRow(row, changed);
    }
}

QCoro::Task<> VideoStore::deleteTask(VideoTask task, bool demo)
{
    if (!demo) {
        QPointer<VideoStore> self(this);
        CancelToken token = m_sessionCancel->token();
        const QString path = jobPath(task.id);
        const QueryItems noQuery;
        co_await APIClient::shared().deleteRequest(path, noQuery, token);
        if (!self || token.isCancelled())
            co_return;
    }
    m_deletedIds.insert(task.id);
    m_poller.stop(task.id);
    removeId(task.id);
}

// Session end ------------------------------------------------------------------

void VideoStore::resetForSessionEnd()
{
    cancelAllPolling();
    m_demo.cancelAll();
    ++m_loadGeneration;
    m_loadCancel.cancel();
    // Swapped out before cancelling: work that resumes inside cancel() must
    // already see the new session.
    const std::unique_ptr<CancelSource> ended = std::exchange(m_sessionCancel, std::make_unique<CancelSource>());
    ended->cancel();
    m_deletedIds.clear();
    setIsLoading(false);
    setLastError(std::nullopt);
    if (!m_tasks.isEmpty())
        resetList({});
}

// Demo -------------------------------------------------------------------------

void VideoStore::mutateDemo(const QString& id, const DemoJobSource<VideoTask>::Change& change)
{
    const int row = rowOf(id);
    if (row < 0)
        return; // deleted meanwhile
    VideoTask changed = m_tasks.at(row);
    const bool wasActive = changed.isActive();
    change(changed);
    replaceRow(row, changed);
    if (wasActive && !changed.isActive())
        announceTerminal(changed);
}

VideoTask VideoStore::demoFixture() const
{
    VideoTask t;
    t.id = demoFixtureId;
    t.status = JobStatuses::word(JobStatus::Succeeded);
    t.model = NRVideoModel(NRVideoModel::seedance25).rawValue();
    t.prompt = QStringLiteral("镜头缓缓推近：酸橙色冰川在极光下泛起微光，电影感");
    t.mode = VideoModes::rawValue(VideoMode::Text2Video);
    t.duration = 5;
    t.ratio = QStringLiteral("16:9");
    t.resolution = QStringLiteral("720p");
    t.thumbUrl = demoPosterURL();
    t.creditsCost = 225;
    t.demo = true;
    return t;
}

void VideoStore::seedDemoIfNeeded()
{
    if (!m_tasks.isEmpty())
        return;
    resetList({ demoFixture() });
}

VideoTask VideoStore::submitDemo(const VideoDraft& draft)
{
    VideoTask t;
    t.id = DemoJobSourceBase::newId(demoIdPrefix);
    t.status = JobStatuses::word(JobStatus::Processing);
    t.model = draft.model();
    t.prompt = draft.prompt(); // as typed: nothing is sent, so nothing is trimmed
    t.mode = draft.mode();
    t.duration = draft.duration();
    t.ratio = draft.ratio();
    t.resolution = draft.resolution();
    t.creditsCost = draft.estimatedCredits();
    t.demo = true;
    placeSubmitted(t);
    m_demo.start(t.id);
    return t;
}
