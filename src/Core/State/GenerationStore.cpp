#include "Core/State/GenerationStore.h"

#include "Core/Platform/LaunchOptions.h"
#include "Core/State/AppState.h"
#include "Shared/APIClient.h"
#include "Shared/Clock.h"
#include "Shared/NotificationCenter.h"
#include "Shared/ScopeGuard.h"

#include <QCoreApplication>

const QString GenerationStore::loadFailedText = QStringLiteral("加载失败");
const QString GenerationStore::demoIdentityAnchor
    = QStringLiteral("与参考图人物为同一人：性别、脸型、发型与肤色保持一致");

namespace {

QString jobPath(const QString& id)
{
    return QStringLiteral("/api/generate/") + APIClient::pathSegment(id);
}

struct PublishBody {
    bool published = false;
    static auto jsonFields() { return std::tuple { Json::required("published", &PublishBody::published) }; }
};

Generation fixture(
    const char* id, const QString& model, const QString& prompt, const char* size, qint64 n, qint64 credits)
{
    Generation g;
    g.id = QString::fromLatin1(id);
    g.status = QStringLiteral("succeeded");
    g.model = model;
    g.prompt = prompt;
    g.size = QString::fromLatin1(size);
    g.n = n;
    g.demo = true;
    g.creditsCost = credits;
    return g;
}

} // namespace

const QList<Generation>& GenerationStore::demoFixtures()
{
    static const QList<Generation> fixtures {
        fixture("demo-done-1", QStringLiteral("seedream-pro"),
            QStringLiteral("一只穿着飞行夹克的企鹅站在霓虹灯下，电影感光效，酸橙绿主色调"), "1024x1024", 1, 15),
        fixture("demo-done-3", QStringLiteral("seedream-lite"),
            QStringLiteral("酸橙色冰山在海面漂浮，极简构图，冷冽光线"), "1024x1024", 3, 30),
        fixture("demo-done-2", QStringLiteral("gpt-image-2.5"),
            QStringLiteral("极简主义海报：酸橙色方块悬浮在纯黑空间，下方一行小字 NR STUDIO"), "1024x1536", 1, 100),
    };
    return fixtures;
}

GenerationStore::GenerationStore(AppState* appState, QObject* parent)
    : QAbstractListModel(parent)
    , m_appState(appState)
{
    if (QCoreApplication::instance())
        m_launchArguments = QCoreApplication::arguments();
}

GenerationStore::~GenerationStore()
{
    // Stopped pollers and timers return at once without touching the store.
    m_poller.cancelAll();
    m_demo.cancelAll();
    m_loadCancel.cancel();
    m_sessionCancel->cancel();
}

// List model -------------------------------------------------------------------

int GenerationStore::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_generations.size());
}

QVariant GenerationStore::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Generation& g = m_generations.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case PromptRole:
        return g.prompt;
    case IdRole:
        return g.id;
    case StatusRole:
        return g.status;
    case StatusTextRole:
        return g.statusText();
    case IsActiveRole:
        return g.isActive();
    case ModelRole:
        return g.model;
    case SizeRole:
        return g.size;
    case NRole:
        return g.n;
    case ImagesRole:
        return g.images;
    case ThumbUrlRole:
        return g.thumbUrlValue();
    case ErrorRole:
        return g.errorValue();
    case IsPublicRole:
        return g.isPublicValue();
    case DemoRole:
        return g.demoValue();
    case CreditsCostRole:
        return g.creditsCostValue();
    case AspectRatioRole:
        return g.aspectRatio();
    case GenerationRole:
        return QVariant::fromValue(g);
    default:
        return {};
    }
}

QHash<int, QByteArray> GenerationStore::roleNames() const
{
    return { { IdRole, "id" }, { StatusRole, "status" }, { StatusTextRole, "statusText" }, { IsActiveRole, "isActive" },
        { ModelRole, "model" }, { PromptRole, "prompt" }, { SizeRole, "size" }, { NRole, "n" },
        { ImagesRole, "images" }, { ThumbUrlRole, "thumbUrl" }, { ErrorRole, "error" }, { IsPublicRole, "isPublic" },
        { DemoRole, "demo" }, { CreditsCostRole, "creditsCost" }, { AspectRatioRole, "aspectRatio" },
        { GenerationRole, "generation" } };
}

QList<Generation> GenerationStore::active() const
{
    QList<Generation> out;
    for (const Generation& g : m_generations) {
        if (g.isActive())
            out.append(g);
    }
    return out;
}

QList<Generation> GenerationStore::finished() const
{
    QList<Generation> out;
    for (const Generation& g : m_generations) {
        if (!g.isActive())
            out.append(g);
    }
    return out;
}

std::optional<Generation> GenerationStore::job(const QString& id) const
{
    const int row = rowOf(id);
    if (row < 0)
        return std::nullopt;
    return m_generations.at(row);
}

QVariant GenerationStore::get(int row) const
{
    if (row < 0 || row >= m_generations.size())
        return QVariant::fromValue(nullptr);
    return QVariant::fromValue(m_generations.at(row));
}

QVariant GenerationStore::lastErrorValue() const
{
    return ModelSupport::optionalValue(m_lastError);
}

int GenerationStore::rowOf(const QString& id) const
{
    if (m_rowIndexDirty) {
        m_rowIndex.clear();
        m_rowIndex.reserve(m_generations.size());
        // Backwards, so that the first job with an id wins.
        for (qsizetype row = m_generations.size() - 1; row >= 0; --row)
            m_rowIndex.insert(m_generations.at(row).id, int(row));
        m_rowIndexDirty = false;
    }
    return m_rowIndex.value(id, -1);
}

void GenerationStore::replaceRow(int row, const Generation& gen)
{
    Generation& held = m_generations[row];
    if (held == gen)
        return;
    const int delta = int(gen.isActive()) - int(held.isActive());
    const bool sameId = held.id == gen.id;
    held = gen;
    if (!sameId)
        m_rowIndexDirty = true;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at);
    if (delta != 0)
        setActiveCount(m_activeCount + delta);
}

void GenerationStore::insertAtTop(const Generation& gen)
{
    beginInsertRows(QModelIndex(), 0, 0);
    m_generations.prepend(gen);
    m_rowIndexDirty = true;
    endInsertRows();
    structureChanged();
}

void GenerationStore::removeId(const QString& id)
{
    bool removed = false;
    for (qsizetype row = m_generations.size() - 1; row >= 0; --row) {
        if (m_generations.at(row).id != id)
            continue;
        beginRemoveRows(QModelIndex(), int(row), int(row));
        m_generations.removeAt(row);
        m_rowIndexDirty = true;
        endRemoveRows();
        removed = true;
    }
    if (removed)
        structureChanged();
}

void GenerationStore::resetList(const QList<Generation>& jobs)
{
    beginResetModel();
    m_generations = jobs;
    m_rowIndexDirty = true;
    endResetModel();
    structureChanged();
}

void GenerationStore::structureChanged()
{
    Q_EMIT countChanged();
    int active = 0;
    for (const Generation& g : m_generations)
        active += g.isActive() ? 1 : 0;
    setActiveCount(active);
}

void GenerationStore::setActiveCount(int count)
{
    if (m_activeCount == count)
        return;
    m_activeCount = count;
    Q_EMIT activeCountChanged();
}

void GenerationStore::setIsLoading(bool on)
{
    if (m_isLoading == on)
        return;
    m_isLoading = on;
    Q_EMIT isLoadingChanged();
}

void GenerationStore::setLastError(const std::optional<QString>& text)
{
    if (m_lastError == text)
        return;
    m_lastError = text;
    Q_EMIT lastErrorChanged();
}

// Loading --------------------------------------------------------------------

QCoro::Task<> GenerationStore::refresh(bool demo)
{
    if (demo) {
        // The fixtures overtake any load still on its way.
        ++m_loadGeneration;
        m_loadCancel.cancel();
        setIsLoading(false);
        seedDemoIfNeeded();
        Q_EMIT refreshFinished(true, QString());
        co_return;
    }
    co_await runRefresh();
}

QCoro::Task<> GenerationStore::runRefresh()
{
    const quint64 generation = ++m_loadGeneration;
    m_loadCancel = CancelSource(); // aborts an older load: its reply would be dropped anyway
    CancelToken token = m_loadCancel.token();
    QPointer<GenerationStore> self(this);
    setIsLoading(true);
    // Whatever way this load ends, it clears the flag, unless a newer load
    // (or the session's end) took the store over and owns the flag now.
    ScopeGuard loading([self, generation, token] {
        if (self && !token.isCancelled() && generation == self->m_loadGeneration)
            self->setIsLoading(false);
    });

    std::optional<GenerationListResponse> reply;
    std::optional<QString> failure;
    const QString path = QStringLiteral("/api/generate");
    const QueryItems noQuery;
    const std::optional<double> defaultTimeout;
    try {
        reply = co_await APIClient::shared().get<GenerationListResponse>(path, noQuery, defaultTimeout, false, token);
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
    QList<Generation> jobs;
    jobs.reserve(reply->generations.size());
    for (Generation& g : reply->generations) {
        if (!m_deletedIds.contains(g.id))
            jobs.append(std::move(g));
    }
    setLastError(std::nullopt);
    resetList(jobs);
    for (const Generation& g : std::as_const(m_generations)) {
        if (g.isActive())
            startPolling(g.id, false);
    }
    setIsLoading(false);
    Q_EMIT refreshFinished(true, QString());
}

void GenerationStore::refresh()
{
    refresh(m_appState && m_appState->demoMode());
}

// Submitting -----------------------------------------------------------------

QCoro::Task<Generation> GenerationStore::submit(QPointer<CreateDraft> draft, bool demo)
{
    if (!draft)
        throw APIError(QStringLiteral("没有可提交的草稿"), -1);
    if (demo)
        co_return submitDemo(*draft);

    QPointer<GenerationStore> self(this);
    // What is sent is kept: the local job and the clean-up after success are
    // built from it, not from whatever the draft holds when the reply comes.
    const CreateDraft::SubmitBody body = draft->makeSubmitBody();
    const QString sentPrompt = draft->prompt();
    const QList<EncodedImage> sentReferences = draft->referenceImages();
    CancelToken token = m_sessionCancel->token();
    const QString path = QStringLiteral("/api/generate");
    const std::optional<double> defaultTimeout;

    const SubmitResult reply = co_await APIClient::shared().post<SubmitResult>(path, body, defaultTimeout, token);
    if (!self || token.isCancelled())
        throw APIError::networkFailure(true);

    if (draft)
        draft->setLastIdentityAnchor(reply.identityAnchor);
    Generation job;
    job.id = reply.generationId;
    job.status = JobStatuses::word(JobStatus::Queued);
    job.model = body.model;
    job.prompt = body.prompt;
    job.size = body.size;
    job.n = body.n;
    job.demo = reply.demo;
    job.creditsCost = reply.creditsFrozen;
    // A list reply that came in meanwhile may already hold the job: keep ids unique.
    if (rowOf(job.id) < 0)
        insertAtTop(job);
    startPolling(job.id, false);
    if (draft)
        draft->clearSubmitted(sentPrompt, sentReferences);
    co_return job;
}

// Polling --------------------------------------------------------------------

void GenerationStore::startPolling(const QString& id, bool demo)
{
    if (!demo)
        m_poller.start(id);
}

QCoro::Task<std::optional<Generation>> GenerationStore::fetchJob(QString id, CancelToken token)
{
    const QString path = jobPath(id);
    const QueryItems noQuery;
    const std::optional<double> defaultTimeout;
    try {
        Generation job = co_await APIClient::shared().get<Generation>(path, noQuery, defaultTimeout, false, token);
        co_return job;
    } catch (...) {
        // Polling is silent: a failed fetch only advances the schedule.
    }
    co_return std::nullopt;
}

void GenerationStore::cancelAllPolling()
{
    m_poller.cancelAll();
}

void GenerationStore::applyUpdate(const Generation& gen)
{
    if (m_deletedIds.contains(gen.id))
        return;
    const int row = rowOf(gen.id);
    if (row < 0) {
        // The list was reloaded without it: it comes back at the top, unannounced.
        insertAtTop(gen);
        return;
    }
    const bool wasActive = m_generations.at(row).isActive();
    replaceRow(row, gen);
    if (wasActive && !gen.isActive())
        NotificationCenter::shared().post(NRNotification::generationTerminal, QVariant::fromValue(gen));
}

// Publish and delete -----------------------------------------------------------

QCoro::Task<> GenerationStore::setPublished(Generation gen, bool published, bool demo)
{
    if (demo) {
        const int row = rowOf(gen.id);
        if (row >= 0) {
            Generation changed = m_generations.at(row);
            changed.isPublic = published;
            replaceRow(row, changed);
        }
        co_return;
    }
    QPointer<GenerationStore> self(this);
    CancelToken token = m_sessionCancel->token();
    const QString path = jobPath(gen.id) + QStringLiteral("/publish");
    PublishBody body;
    body.published = published;
    const std::optional<double> defaultTimeout;
    const PublishResult reply = co_await APIClient::shared().post<PublishResult>(path, body, defaultTimeout, token);
    if (!self || token.isCancelled())
        co_return;
    const int row = rowOf(gen.id);
    if (row >= 0) {
        Generation changed = m_generations.at(row);
        changed.isPublic = reply.isPublic;
        replaceRow(row, changed);
    }
}

QCoro::Task<> GenerationStore::deleteGeneration(Generation gen, bool demo)
{
    if (!demo) {
        QPointer<GenerationStore> self(this);
        CancelToken token = m_sessionCancel->token();
        const QString path = jobPath(gen.id);
        const QueryItems noQuery;
        co_await APIClient::shared().deleteRequest(path, noQuery, token);
        if (!self || token.isCancelled())
            co_return;
    }
    m_deletedIds.insert(gen.id);
    m_poller.stop(gen.id);
    removeId(gen.id);
}

// Session end ------------------------------------------------------------------

void GenerationStore::resetForSessionEnd()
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
    if (!m_generations.isEmpty())
        resetList({});
}

// Demo -------------------------------------------------------------------------

void GenerationStore::mutateDemo(const QString& id, const DemoJobSource<Generation>::Change& change)
{
    const int row = rowOf(id);
    if (row < 0)
        return; // deleted meanwhile
    Generation changed = m_generations.at(row);
    const bool wasActive = changed.isActive();
    change(changed);
    replaceRow(row, changed);
    if (wasActive && !changed.isActive())
        NotificationCenter::shared().post(NRNotification::generationTerminal, QVariant::fromValue(changed));
}

void GenerationStore::seedDemoIfNeeded()
{
    if (!m_generations.isEmpty() || LaunchOptions::parse(m_launchArguments).demoEmpty)
        return;
    resetList(demoFixtures());
}

Generation GenerationStore::submitDemo(CreateDraft& draft)
{
    draft.setLastIdentityAnchor(
        draft.referenceImages().isEmpty() ? std::nullopt : std::optional<QString>(demoIdentityAnchor));
    Generation job;
    job.id = DemoJobSource<Generation>::newId(QStringLiteral("demo-"));
    job.status = JobStatuses::word(JobStatus::Queued);
    job.model = draft.model();
    job.prompt = draft.prompt();
    job.size = draft.sizeId();
    job.n = draft.n();
    job.demo = true;
    job.creditsCost = draft.estimatedCredits();
    insertAtTop(job);
    m_demo.start(job.id);
    draft.clearSubmitted(draft.prompt(), draft.referenceImages());
    return job;
}
