/*
 * Lists the finished image and video jobs and keeps the state of the page around them. Each store
 * feeds one proxy model, which lets through the rows whose status is "succeeded" and works out
 * tile values on demand with the controller's static helpers. Views read a row by role or through
 * tileAt, and the second way relies on the revision counter to know when to read again. Opening a
 * row copies its job into the controller, so an open sheet does not follow the store. The refresh
 * is a coroutine that can outlive the controller and therefore works on guarded pointers.
 */
#include "Features/Create/MyWorksController.h"

#include "Shared/MediaLocation.h"

#include <algorithm>
#include <cmath>

const QString MyWorksController::succeededStatus = QStringLiteral("succeeded");
// The tab keys: setTab accepts just these two, tabs() offers them, and a new controller starts on
// the image key.
const QString MyWorksController::imageTab = QStringLiteral("image");
const QString MyWorksController::videoTab = QStringLiteral("video");

// ---------------------------------------------------------------------------
// SucceededJobsModel

SucceededJobsModel::SucceededJobsModel(Kind kind, QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_kind(kind)
{
    // A job that turns "succeeded" in place comes in at its row; the proxy
    // keeps the store's order (it never sorts).
    setDynamicSortFilter(true);
    // These four signals are the ways the number of rows can change. dataChanged is left out here
    // because a job edited in place keeps the count.
    connect(this, &QAbstractItemModel::rowsInserted, this, &SucceededJobsModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &SucceededJobsModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &SucceededJobsModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &SucceededJobsModel::countChanged);
    // tileAt is a plain call, so a QML binding on it has nothing to observe. Reading the revision
    // in the same binding makes it run again.
    const auto bump = [this] {
        ++m_revision;
        Q_EMIT revisionChanged();
    };
    connect(this, &QAbstractItemModel::rowsInserted, this, bump);
    connect(this, &QAbstractItemModel::rowsRemoved, this, bump);
    connect(this, &QAbstractItemModel::modelReset, this, bump);
    connect(this, &QAbstractItemModel::layoutChanged, this, bump);
    // Unlike the count, the revision also moves on in-place edits, such as a changed prompt on a
    // job that stays in the list.
    connect(this, &QAbstractItemModel::dataChanged, this, bump);
}

bool SucceededJobsModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QAbstractItemModel* source = sourceModel();
    if (!source)
        return false;
    // The two stores have separate role enums, so the role has to be picked by kind before a
    // source row is read.
    const int statusRole = m_kind == Kind::Images ? int(GenerationStore::StatusRole) : int(VideoStore::StatusRole);
    // Exact text: "Succeeded" is not a finished work.
    return source->index(sourceRow, 0, sourceParent).data(statusRole).toString() == MyWorksController::succeededStatus;
}

QVariant SucceededJobsModel::jobAt(int row) const
{
    // A null value, not an undefined one, reaches QML here, and openImage and openVideo turn it
    // away.
    if (row < 0 || row >= rowCount())
        return QVariant::fromValue(nullptr);
    const int role = m_kind == Kind::Images ? int(GenerationStore::GenerationRole) : int(VideoStore::TaskRole);
    // The base class is called by name so that the role goes straight to the store. The override
    // below calls jobAt itself for the tile roles.
    return QSortFilterProxyModel::data(index(row, 0), role);
}

QVariantMap SucceededJobsModel::tileAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const QModelIndex at = index(row, 0);
    const int promptRole = m_kind == Kind::Images ? int(GenerationStore::PromptRole) : int(VideoStore::PromptRole);
    const int idRole = m_kind == Kind::Images ? int(GenerationStore::IdRole) : int(VideoStore::IdRole);
    // The id and prompt come from the store, while the other four values are computed by data()
    // below. Each computed value fetches the job again.
    return QVariantMap { { QStringLiteral("id"), data(at, idRole) }, { QStringLiteral("prompt"), data(at, promptRole) },
        { QStringLiteral("aspect"), data(at, TileAspectRole) }, { QStringLiteral("source"), data(at, TileSourceRole) },
        { QStringLiteral("demo"), data(at, TileDemoRole) }, { QStringLiteral("paramLine"), data(at, ParamLineRole) } };
}

QVariant SucceededJobsModel::data(const QModelIndex& index, int role) const
{
    // This range test needs the four tile roles to stay consecutive, from Qt::UserRole + 500 to +
    // 503. A new role must go between the two ends, or the test must change with it.
    if (role < TileAspectRole || role > ParamLineRole)
        return QSortFilterProxyModel::data(index, role);
    if (!index.isValid())
        return {};
    const QVariant job = jobAt(index.row());
    std::optional<QString> location;
    if (m_kind == Kind::Images) {
        const Generation gen = job.value<Generation>();
        // Aspect and parameter line return early. Only the source and demo roles go on to resolve
        // a media location.
        if (role == TileAspectRole)
            return MyWorksController::tileAspect(gen);
        if (role == ParamLineRole)
            return QString();
        location = MyWorksController::tileLocation(gen);
    } else {
        const VideoTask task = job.value<VideoTask>();
        if (role == ParamLineRole)
            return MyWorksController::paramLine(task);
        if (role == TileAspectRole)
            return task.aspectRatio();
        location = MyWorksController::posterLocation(task);
    }
    const MediaLocation resolved = MediaLocation::resolve(location);
    if (role == TileDemoRole)
        return resolved.isDemo();
    // Just web locations are handed to the view for loading. A location of another kind gives an
    // empty URL, which the tile takes as its placeholder.
    return resolved.kind() == MediaLocation::Kind::Web ? resolved.url() : QUrl();
}

QHash<int, QByteArray> SucceededJobsModel::roleNames() const
{
    // Starting from the inherited names keeps the store's own roles usable in delegates next to
    // the four added here.
    QHash<int, QByteArray> names = QSortFilterProxyModel::roleNames();
    names.insert(TileAspectRole, "tileAspect");
    names.insert(TileSourceRole, "tileSource");
    names.insert(TileDemoRole, "tileDemo");
    names.insert(ParamLineRole, "paramLine");
    return names;
}

// ---------------------------------------------------------------------------
// MyWorksController

MyWorksController::MyWorksController(QObject* parent)
    : QObject(parent)
    , m_images(new SucceededJobsModel(SucceededJobsModel::Kind::Images, this))
    , m_videos(new SucceededJobsModel(SucceededJobsModel::Kind::Videos, this))
{
}

// Both models are children of this object and go with it. Stores and drafts are held through
// QPointer and are not owned.
MyWorksController::~MyWorksController() = default;

void MyWorksController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    Q_EMIT appStateChanged();
}

void MyWorksController::setGenStore(GenerationStore* store)
{
    if (m_genStore == store)
        return;
    m_genStore = store;
    // Changing the source resets the proxy, so count and revision have already been signalled for
    // the new rows when storesChanged goes out.
    m_images->setSourceModel(store);
    Q_EMIT storesChanged();
}

void MyWorksController::setVideoStore(VideoStore* store)
{
    if (m_videoStore == store)
        return;
    m_videoStore = store;
    m_videos->setSourceModel(store);
    Q_EMIT storesChanged();
}

void MyWorksController::setTab(const QString& tab)
{
    // An unknown key leaves the current tab in place without a signal, so m_tab holds one of the
    // two keys at all times.
    if ((tab != imageTab && tab != videoTab) || tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
}

QVariantList MyWorksController::tabs()
{
    return { QVariantMap { { QStringLiteral("key"), imageTab }, { QStringLiteral("label"), QStringLiteral("图片") },
                 { QStringLiteral("icon"), QStringLiteral("photo") } },
        QVariantMap { { QStringLiteral("key"), videoTab }, { QStringLiteral("label"), QStringLiteral("视频") },
            { QStringLiteral("icon"), QStringLiteral("film") } } };
}

QVariant MyWorksController::detailGenValue() const
{
    return m_detailGen ? QVariant::fromValue(*m_detailGen) : QVariant::fromValue(nullptr);
}

QVariant MyWorksController::detailTaskValue() const
{
    return m_detailTask ? QVariant::fromValue(*m_detailTask) : QVariant::fromValue(nullptr);
}

double MyWorksController::tileAspect(const Generation& gen)
{
    const double aspect = gen.aspectRatio();
    // This has to come before the clamp: NaN would pass through std::clamp unchanged, and 0 would
    // become 0.5 instead of the neutral 1. For usable sizes, 3.0 gives 2.0, 0.25 gives 0.5 and 1.5
    // stays 1.5.
    if (!std::isfinite(aspect) || aspect <= 0)
        return 1.0;
    return std::clamp(aspect, 0.5, 2.0);
}

std::optional<QString> MyWorksController::tileLocation(const Generation& gen)
{
    // A present but empty thumbUrl ends the search with the placeholder. The first image is
    // considered only when thumbUrl is absent.
    if (gen.thumbUrl)
        return gen.thumbUrl->isEmpty() ? std::nullopt : gen.thumbUrl;
    if (gen.images.isEmpty() || gen.images.first().isEmpty())
        return std::nullopt;
    return gen.images.first();
}

std::optional<QString> MyWorksController::posterLocation(const VideoTask& task)
{
    if (!task.thumbUrl || task.thumbUrl->isEmpty())
        return std::nullopt;
    return task.thumbUrl;
}

QString MyWorksController::paramLine(const VideoTask& task)
{
    return QString::number(task.duration) + QStringLiteral("s · ") + task.ratio + QStringLiteral(" · ")
        + task.resolution;
}

void MyWorksController::setCreateDraft(CreateDraft* draft)
{
    if (m_createDraft == draft)
        return;
    m_createDraft = draft;
    Q_EMIT storesChanged();
}

void MyWorksController::setVideoDraft(VideoDraft* draft)
{
    if (m_videoDraft == draft)
        return;
    m_videoDraft = draft;
    Q_EMIT storesChanged();
}

void MyWorksController::start()
{
    // The returned task is dropped on purpose of not waiting: the reload carries on after start()
    // returns.
    refreshStores();
}

QCoro::Task<> MyWorksController::refreshStores()
{
    // Everything needed later is copied into the coroutine before it first suspends, since the
    // controller or a store may be destroyed during the wait. The demo flag is read once, so both
    // stores reload in the same mode.
    const QPointer<MyWorksController> self(this);
    const QPointer<GenerationStore> gens = m_genStore;
    const QPointer<VideoStore> videos = m_videoStore;
    const bool demo = m_appState && m_appState->demoMode();
    // Images first, then videos; the stores keep their own errors.
    if (gens)
        co_await gens->refresh(demo);
    // After the wait, self tells whether the controller still exists; if it is gone, the video
    // reload is skipped. A missing image store does not stop the videos from loading.
    if (!self || !videos)
        co_return;
    co_await videos->refresh(demo);
}

void MyWorksController::openImage(int row)
{
    // An out-of-range row yields a null value, which the next test rejects, leaving an already
    // open sheet as it was.
    const QVariant job = m_images->jobAt(row);
    if (!job.canConvert<Generation>() || job.isNull())
        return;
    // The job is copied, so the sheet keeps its content when a refresh changes or removes the row.
    m_detailGen = job.value<Generation>();
    Q_EMIT detailChanged();
}

void MyWorksController::openVideo(int row)
{
    const QVariant job = m_videos->jobAt(row);
    if (!job.canConvert<VideoTask>() || job.isNull())
        return;
    m_detailTask = job.value<VideoTask>();
    Q_EMIT detailChanged();
}

void MyWorksController::closeImage()
{
    // Closing twice is harmless: the second call finds nothing open and sends no signal.
    if (!m_detailGen)
        return;
    m_detailGen.reset();
    Q_EMIT detailChanged();
}

void MyWorksController::closeVideo()
{
    // Image and video details are stored apart but share detailChanged, so closing one leaves the
    // other as it is.
    if (!m_detailTask)
        return;
    m_detailTask.reset();
    Q_EMIT detailChanged();
}

AppState* MyWorksController::appState() const
{
    return m_appState;
}

GenerationStore* MyWorksController::genStore() const
{
    return m_genStore;
}

VideoStore* MyWorksController::videoStore() const
{
    return m_videoStore;
}

#include "moc_MyWorksController.cpp"
