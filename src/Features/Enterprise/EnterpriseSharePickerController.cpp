/*
 * Lists the user's finished images and videos for sharing and runs the share of a tapped one. Two
 * proxy models filter the job stores' rows and read their data straight from the stores; the
 * controller picks one by tab, derives from row count and loading flag whether works, a loading
 * state or an empty page is due, and forwards changes of either as `contentChanged`. A tap goes
 * through `shareRow` to the enterprise store, and `m_sharingID` holds the work's id until that
 * call ends, which also bars a second tap.
 */
#include "Features/Enterprise/EnterpriseSharePickerController.h"

#include "Core/State/AppState.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/VideoStore.h"
#include "Features/Enterprise/EnterpriseStore.h"
#include "Shared/APIModels/ModelSupport.h"
#include "Shared/MediaLocation.h"
#include "Shared/ScopeGuard.h"

// EnterpriseShareWorksModel -------------------------------------------------------

namespace {

// Only a location that resolves to a web address gives one; every other kind ends as the empty
// string that stands for no thumbnail.
QString addressOf(const std::optional<QString>& location)
{
    const MediaLocation resolved = MediaLocation::resolve(location);
    return resolved.kind() == MediaLocation::Kind::Web ? resolved.url().toString(QUrl::FullyEncoded) : QString();
}

} // namespace

EnterpriseShareWorksModel::EnterpriseShareWorksModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    const auto counted = [this] { Q_EMIT countChanged(); };
    connect(this, &QAbstractItemModel::rowsInserted, this, counted);
    connect(this, &QAbstractItemModel::rowsRemoved, this, counted);
    connect(this, &QAbstractItemModel::modelReset, this, counted);
    connect(this, &QAbstractItemModel::layoutChanged, this, counted);
    // A job that finishes changes its row only: it must be looked at again.
    setDynamicSortFilter(true);
}

// The store pointers are set before `setSourceModel`, because filtering reads them: with the old
// ones in place rows would be judged against the wrong store, or all refused when both are null.
// Setting one clears the other, which is what `isVideo` relies on.
void EnterpriseShareWorksModel::setImages(GenerationStore* store)
{
    m_images = store;
    m_videos = nullptr;
    setSourceModel(store);
}

void EnterpriseShareWorksModel::setVideos(VideoStore* store)
{
    m_videos = store;
    m_images = nullptr;
    setSourceModel(store);
}

// The source row is used as an index into the store's own list, so the store's model rows and that
// list must agree in order and length.
bool EnterpriseShareWorksModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (m_images) {
        const Generation& g = m_images->generations().at(sourceRow);
        return g.status == QLatin1String("succeeded") && !g.images.isEmpty();
    }
    if (m_videos) {
        const VideoTask& t = m_videos->tasks().at(sourceRow);
        return t.status == QLatin1String("succeeded") && t.videoUrl.has_value();
    }
    return false;
}

QString EnterpriseShareWorksModel::workId(int row) const
{
    return data(index(row, 0), WorkIdRole).toString();
}

// Answers from the store's records rather than through the source model's roles, so only the four
// roles here yield a value. The proxy row has to be mapped first: if jobs 0 and 1 are unfinished
// and job 2 is done, proxy row 0 is source row 2.
QVariant EnterpriseShareWorksModel::data(const QModelIndex& proxyIndex, int role) const
{
    if (!proxyIndex.isValid() || proxyIndex.row() >= rowCount())
        return {};
    const int sourceRow = mapToSource(proxyIndex).row();
    if (m_images) {
        const Generation& g = m_images->generations().at(sourceRow);
        switch (role) {
        case WorkIdRole:
            return g.id;
        case ThumbSourceRole:
            return addressOf(g.thumbUrl ? g.thumbUrl : std::optional<QString>(g.images.value(0)));
        case LabelRole:
            return g.prompt;
        case IsVideoRole:
            return false;
        default:
            return {};
        }
    }
    if (m_videos) {
        const VideoTask& t = m_videos->tasks().at(sourceRow);
        switch (role) {
        case WorkIdRole:
            return t.id;
        case ThumbSourceRole:
            return addressOf(t.thumbUrl);
        case LabelRole:
            return t.prompt;
        case IsVideoRole:
            return true;
        default:
            return {};
        }
    }
    return {};
}

QHash<int, QByteArray> EnterpriseShareWorksModel::roleNames() const
{
    return { { WorkIdRole, "workId" }, { ThumbSourceRole, "thumbSource" }, { LabelRole, "label" },
        { IsVideoRole, "isVideo" } };
}

// EnterpriseSharePickerController ---------------------------------------------------

EnterpriseSharePickerController::EnterpriseSharePickerController(QObject* parent)
    : QObject(parent)
{
    connect(
        &m_images, &EnterpriseShareWorksModel::countChanged, this, &EnterpriseSharePickerController::contentChanged);
    connect(
        &m_videos, &EnterpriseShareWorksModel::countChanged, this, &EnterpriseSharePickerController::contentChanged);
}

EnterpriseSharePickerController::~EnterpriseSharePickerController() = default;

void EnterpriseSharePickerController::setGenerationStore(GenerationStore* store)
{
    if (m_generationStore == store)
        return;
    // Without this the old store's loading changes would go on signalling for a list no longer
    // shown.
    if (m_generationStore)
        disconnect(m_generationStore, nullptr, this, nullptr);
    m_generationStore = store;
    m_images.setImages(store);
    if (store)
        connect(store, &JobListModel::isLoadingChanged, this, &EnterpriseSharePickerController::contentChanged);
    Q_EMIT storesChanged();
    Q_EMIT contentChanged();
}

// Mirrors `setGenerationStore`: the model is switched before `storesChanged`, so its handlers
// already read the new list.
void EnterpriseSharePickerController::setVideoStore(VideoStore* store)
{
    if (m_videoStore == store)
        return;
    if (m_videoStore)
        disconnect(m_videoStore, nullptr, this, nullptr);
    m_videoStore = store;
    m_videos.setVideos(store);
    if (store)
        connect(store, &JobListModel::isLoadingChanged, this, &EnterpriseSharePickerController::contentChanged);
    Q_EMIT storesChanged();
    Q_EMIT contentChanged();
}

void EnterpriseSharePickerController::setTab(int tab)
{
    // Anything but 1 means images: 7 and -1 both become 0.
    tab = tab == 1 ? 1 : 0;
    if (m_tab == tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
    Q_EMIT contentChanged();
}

// Listed works win over the loading flag, so refreshing a filled list does not hide it. With 0
// rows the flag decides, and without a store the answer is `Empty`.
EnterpriseSharePickerController::Content EnterpriseSharePickerController::content() const
{
    const bool video = m_tab == 1;
    const JobListModel* store = video ? static_cast<JobListModel*>(m_videoStore.data())
                                      : static_cast<JobListModel*>(m_generationStore.data());
    const int listed = video ? m_videos.count() : m_images.count();
    if (listed > 0)
        return Works;
    return store && store->isLoading() ? Loading : Empty;
}

QString EnterpriseSharePickerController::emptyText() const
{
    return m_tab == 1 ? QStringLiteral("还没有已完成的视频作品") : QStringLiteral("还没有已完成的图片作品");
}

QVariant EnterpriseSharePickerController::sharingIDValue() const
{
    return ModelSupport::optionalValue(m_sharingID);
}

void EnterpriseSharePickerController::setSharingID(const std::optional<QString>& id)
{
    if (m_sharingID == id)
        return;
    m_sharingID = id;
    Q_EMIT sharingIDChanged();
}

void EnterpriseSharePickerController::sheetShown()
{
    QPointer<EnterpriseSharePickerController> self(this);
    // The lambda captures nothing and takes the pointer as a parameter, because parameters are
    // copied into the coroutine's frame while captures would die with the closure at the end of
    // this statement. The body starts at once, so `self` needs its first check only after the
    // first wait.
    [](QPointer<EnterpriseSharePickerController> self) -> QCoro::Task<> {
        const bool demo = self->m_appState && self->m_appState->demoMode();
        if (self->m_generationStore && self->m_generationStore->generations().isEmpty())
            co_await self->m_generationStore->refresh(demo);
        if (self && self->m_videoStore && self->m_videoStore->tasks().isEmpty())
            co_await self->m_videoStore->refresh(demo);
    }(self);
}

void EnterpriseSharePickerController::shareRow(int row)
{
    // The store runs one share at a time and ignores another: a tap while one
    // runs (here or elsewhere) must not close the sheet as if it had shared.
    if (m_sharingID || !m_store || m_store->sharing())
        return;
    EnterpriseShareWorksModel* list = works();
    if (row < 0 || row >= list->count())
        return;
    // Id and kind are read before the wait, since rows can move or the tab can change while the
    // share runs.
    const QString id = list->workId(row);
    const bool video = list->isVideo();
    setSharingID(id);
    QPointer<EnterpriseSharePickerController> self(this);
    [](QPointer<EnterpriseSharePickerController> self, QPointer<EnterpriseStore> store, QString id,
        bool video) -> QCoro::Task<> {
        // The row's spinner stops however the share ends, once the sheet has heard of it.
        const ScopeGuard stopped([self] {
            if (self)
                self->setSharingID(std::nullopt);
        });
        if (!store)
            co_return;
        // Named first: temporaries inside a co_await expression are not safe with this compiler.
        const std::optional<QString> generationId = video ? std::nullopt : std::optional<QString>(id);
        // Exactly one of the two ids is set: for a video "v7" the generation id is absent and the
        // task id is "v7".
        const std::optional<QString> videoTaskId = video ? std::optional<QString>(id) : std::nullopt;
        const CallOutcome<void> shared = co_await store->share(generationId, videoTaskId);
        // A failure was toasted by the store; the sheet stays usable.
        if (self && shared.ok())
            Q_EMIT self->shared();
    }(self, m_store, id, video);
}

#include "moc_EnterpriseSharePickerController.cpp"
