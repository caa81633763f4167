/*
 * Backs the detail sheet of one generation job: it turns the job into display values and runs
 * save, replicate, edit, publish and delete on it. The sheet sets the job and the three
 * environment objects, and the getters compute from the held copy of the job. Slow actions are
 * coroutines started by thin invokable wrappers that drop the task. Edit, publish and delete take
 * guarded pointers and copies before their first wait, because the sheet may close or show another
 * job meanwhile. Their outcomes reach the user as toasts, and a finished replicate, edit or delete
 * asks the sheet to close.
 */
#include "Features/Create/GenerationDetailController.h"

#include "Core/Brand/ModelBranding.h"
#include "Core/Design/ImageEncoding.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Media/MediaDownload.h"
#include "Core/Media/PhotoSaver.h"
#include "Core/State/AppSection.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Shared/CallOutcome.h"
#include "Shared/MediaLocation.h"
#include "Shared/NRFormat.h"
#include "Shared/Network.h"
#include "Shared/OffMainThread.h"
#include "Shared/ScopeGuard.h"

#include <QCoreApplication>
#include <QFuture>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QVariantMap>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>

#include <memory>

const QString GenerationDetailController::editDownloadFailedText = QStringLiteral("原图加载失败，请检查网络后重试");
const QString GenerationDetailController::editPrepareFailedText = QStringLiteral("原图处理失败，请稍后再试");
const QString GenerationDetailController::editStartedText
    = QStringLiteral("编辑模式：原图已挂载为参考图，描述你想修改的地方");
const QString GenerationDetailController::publishedText = QStringLiteral("已发布到广场");
const QString GenerationDetailController::unpublishedText = QStringLiteral("已取消发布");
const QString GenerationDetailController::publishFailedText = QStringLiteral("操作失败，请检查网络后重试");
const QString GenerationDetailController::deleteFailedText = QStringLiteral("删除失败，请检查网络后重试");

namespace {

// Decoding and re-encoding a full-size picture is kept off the main thread.
QFuture<std::optional<EncodedImage>> prepareOffMainThread(QByteArray bytes)
{
    // The bytes are moved into the lambda, so the worker owns them and does not depend on the
    // caller's buffer.
    return offMainThread<std::optional<EncodedImage>>(
        [bytes = std::move(bytes)] { return NRImageEncoding::nrUploadImageData(bytes); });
}

} // namespace

GenerationDetailController::GenerationDetailController(QObject* parent)
    : QObject(parent)
{
}

GenerationDetailController::~GenerationDetailController() = default;

void GenerationDetailController::setGeneration(const Generation& gen)
{
    if (m_gen == gen)
        return;
    m_gen = gen;
    // Keeps the user's place when the same job is refreshed, and returns to the first picture when
    // the list has become too short: index 3 survives with four images but becomes 0 with two. An
    // empty list also gives 0, which currentImageUrl checks for.
    if (m_selectedImageIndex >= m_gen.images.size())
        m_selectedImageIndex = 0;
    Q_EMIT genChanged();
    Q_EMIT selectedImageIndexChanged();
    // The loading flag itself has not changed, but canEdit also depends on the job's status and
    // images, so its result may differ for the new job.
    Q_EMIT editLoadingChanged();
    Q_EMIT publishBusyChanged();
}

void GenerationDetailController::setGenValue(const QVariant& value)
{
    // A value that holds no job leaves the current one in place, so the sheet does not go blank.
    if (value.canConvert<Generation>())
        setGeneration(value.value<Generation>());
}

void GenerationDetailController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    Q_EMIT environmentChanged();
}

void GenerationDetailController::setDraft(CreateDraft* draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    Q_EMIT environmentChanged();
}

void GenerationDetailController::setStore(GenerationStore* store)
{
    if (m_store == store)
        return;
    m_store = store;
    Q_EMIT environmentChanged();
}

bool GenerationDetailController::isActive() const
{
    return m_gen.isActive();
}

bool GenerationDetailController::isSucceeded() const
{
    return m_gen.status == QLatin1String("succeeded");
}

GenerationDetailController::PagerMode GenerationDetailController::pagerMode() const
{
    // Real images win even for a demo job; the placeholder is for a demo job without any.
    if (!m_gen.images.isEmpty())
        return PagerMode::Images;
    return isDemo() ? PagerMode::DemoPlaceholder : PagerMode::Empty;
}

QString GenerationDetailController::emptyText() const
{
    return isActive() ? QStringLiteral("成像中…") : QStringLiteral("暂无图片");
}

QList<QUrl> GenerationDetailController::imageUrls() const
{
    QList<QUrl> urls;
    urls.reserve(m_gen.images.size());
    // One URL is added per entry, with none skipped, so positions here match m_selectedImageIndex.
    for (const QString& entry : m_gen.images)
        urls.append(MediaLocation::urlOf(entry));
    return urls;
}

QVariantList GenerationDetailController::metaRows() const
{
    QVariantList rows;
    auto row = [&rows](const QString& label, const QString& value) {
        rows.append(QVariantMap { { QStringLiteral("label"), label }, { QStringLiteral("value"), value } });
    };
    row(QStringLiteral("引擎"), brandedModelName(m_gen.model));
    // QString::replace edits in place, so it works on a copy and the job keeps its raw size:
    // "1024x1536" is shown as "1024×1536".
    row(QStringLiteral("尺寸"), QString(m_gen.size).replace(QLatin1Char('x'), QStringLiteral("×")));
    row(QStringLiteral("张数"), QString::number(m_gen.n));
    // Cost and time are optional in a job, and their rows are left out when unset rather than
    // shown as zero or blank.
    if (m_gen.creditsCost)
        row(QStringLiteral("积分"), QString::number(*m_gen.creditsCost));
    if (isDemo())
        row(QStringLiteral("模式"), QStringLiteral("演示（占位图）"));
    if (m_gen.createdAt)
        row(QStringLiteral("时间"), NRFormat::formatTime(*m_gen.createdAt));
    return rows;
}

void GenerationDetailController::setSelectedImageIndex(int index)
{
    // Out-of-range requests are ignored, not clamped: with three images, 0 to 2 are accepted and 3
    // leaves the selection as it is.
    if (index < 0 || index >= m_gen.images.size() || index == m_selectedImageIndex)
        return;
    m_selectedImageIndex = index;
    Q_EMIT selectedImageIndexChanged();
}

QUrl GenerationDetailController::currentImageUrl() const
{
    // The index is 0 even when the job has no images, so the range is checked here too; the empty
    // URL is what startEdit takes as nothing to edit.
    if (m_selectedImageIndex < 0 || m_selectedImageIndex >= m_gen.images.size())
        return {};
    return MediaLocation::urlOf(m_gen.images.at(m_selectedImageIndex));
}

QString GenerationDetailController::saveTitle() const
{
    return SaveToFile::title(m_saveState);
}

bool GenerationDetailController::canSave() const
{
    // A demo job can be saved without images, unlike in canEdit, which needs a real picture to
    // load.
    return isSucceeded() && (!m_gen.images.isEmpty() || isDemo());
}

QString GenerationDetailController::editTitle() const
{
    return m_editLoading ? QStringLiteral("载入中") : QStringLiteral("编辑");
}

bool GenerationDetailController::canEdit() const
{
    return isSucceeded() && !m_gen.images.isEmpty() && !m_editLoading;
}

QNetworkAccessManager* GenerationDetailController::downloadManager()
{
    return MediaDownload::manager();
}

void GenerationDetailController::setSaveState(SaveState state, const QString& failure)
{
    // The failure text is compared as well, so a second failure with another reason still reaches
    // the bindings.
    if (m_saveState == state && m_saveFailure == failure)
        return;
    m_saveState = state;
    m_saveFailure = failure;
    Q_EMIT saveStateChanged();
}

void GenerationDetailController::setEditLoading(bool on)
{
    if (m_editLoading == on)
        return;
    m_editLoading = on;
    Q_EMIT editLoadingChanged();
}

void GenerationDetailController::setPublished(bool on)
{
    if (m_published == on)
        return;
    m_published = on;
    Q_EMIT publishedChanged();
}

void GenerationDetailController::setPublishBusy(bool on)
{
    if (m_publishBusy == on)
        return;
    m_publishBusy = on;
    Q_EMIT publishBusyChanged();
}

void GenerationDetailController::syncPublished()
{
    // Only the first call copies the job's public flag into the switch. Later calls return here,
    // so they cannot overwrite what a toggle has set since. A job without the flag counts as not
    // public.
    if (m_publishSynced)
        return;
    m_publishSynced = true;
    setPublished(m_gen.isPublic.value_or(false));
}

void GenerationDetailController::goToImageCreation() const
{
    if (!m_appState)
        return;
    // The tab is set before the section, so the image tab is already chosen when the section
    // switches.
    m_appState->setCreateTab(CreateTab::Image);
    m_appState->setSection(AppSection::Create);
}

// ---------------------------------------------------------------------------

void GenerationDetailController::save()
{
    saveToAlbum();
}

void GenerationDetailController::replicate()
{
    // Without a draft nothing is filled in, but the user is still taken to the image page and the
    // sheet still closes.
    if (m_draft)
        m_draft->replicate(m_gen.prompt, m_gen.model, m_gen.size);
    goToImageCreation();
    Q_EMIT dismissRequested();
}

void GenerationDetailController::edit()
{
    startEdit();
}

void GenerationDetailController::togglePublish(bool value)
{
    runTogglePublish(value);
}

void GenerationDetailController::deleteConfirmed()
{
    runDelete();
}

QCoro::Task<> GenerationDetailController::saveToAlbum()
{
    // The picture on show, whichever one that is.
    co_await SaveToFile::savePicture(
        this, currentImageUrl(), [this](SaveState state, const QString& failure) { setSaveState(state, failure); });
}

QCoro::Task<> GenerationDetailController::startEdit()
{
    // The URL is fixed here, so paging to another picture during the download does not change
    // which one is edited.
    const QUrl url = currentImageUrl();
    if (!url.isValid() || m_editLoading)
        co_return;
    QPointer<GenerationDetailController> self(this);
    QPointer<CreateDraft> draft = m_draft;
    QPointer<AppState> appState = m_appState;
    // Copied with the URL, so that the size handed to the draft belongs to the same job even if
    // the sheet is given another one during the waits.
    const std::optional<QString> size = m_gen.size;
    // Turns the loading state on for the whole coroutine and off on each way out, which also makes
    // a second tap return at the check above.
    const BusyFlag loading(this, &GenerationDetailController::setEditLoading);

    auto downloaded = co_await outcomeOf(MediaDownload::fetch(url));
    if (!downloaded.ok()) {
        ToastCenter::shared().show(editDownloadFailedText, true);
        co_return;
    }

    // The downloaded bytes are not needed again, so they are moved on instead of copied.
    QFuture<std::optional<EncodedImage>> preparing = prepareOffMainThread(std::move(*downloaded.reply));
    const std::optional<EncodedImage> prepared = co_await preparing;
    // An empty result means the picture could not be prepared for upload; the draft has not been
    // touched yet.
    if (!prepared) {
        ToastCenter::shared().show(editPrepareFailedText, true);
        co_return;
    }
    // Draft, application state and sheet are checked one by one, as each may have gone during the
    // waits. Closing the sheet early does not stop the edit: the picture still lands in the draft
    // and the image page still opens.
    if (draft)
        draft->startEdit(*prepared, size);
    if (appState) {
        appState->setCreateTab(CreateTab::Image);
        appState->setSection(AppSection::Create);
    }
    if (self)
        Q_EMIT self->dismissRequested();
    ToastCenter::shared().show(editStartedText);
}

QCoro::Task<> GenerationDetailController::runTogglePublish(bool value)
{
    if (m_publishBusy)
        co_return;
    QPointer<GenerationDetailController> self(this);
    QPointer<GenerationStore> store = m_store;
    // The request and the lookup after it use this copy, so both concern the job the user toggled
    // even if the sheet shows another by then.
    const Generation gen = m_gen;
    const bool demo = m_appState && m_appState->demoMode();
    const BusyFlag busy(this, &GenerationDetailController::setPublishBusy);

    if (!store) {
        ToastCenter::shared().show(publishFailedText, true);
        co_return;
    }
    const auto published = co_await outcomeOf(store->setPublished(gen, value, demo));
    // Work the store cancelled (the session ended) reports nothing.
    if (published.error && published.error->cancelled)
        co_return;
    std::optional<QString> failure;
    if (!published.ok())
        failure = published.failureText(publishFailedText);

    // The switch shows what the service confirmed, which the store holds; a
    // reply that kept the old state is no success.
    bool confirmed = value;
    // Asks the store for the job as it stands after the reply. When publishing, a held job whose
    // isPublic is false or unset gives confirmed = false, which differs from the requested true
    // and becomes a failure below. If the store no longer holds the job, the requested value
    // stands.
    if (!failure && store) {
        if (const std::optional<Generation> held = store->job(gen.id))
            confirmed = held->isPublic.value_or(false);
    }
    if (!failure && confirmed != value)
        failure = publishFailedText;

    if (failure) {
        // An empty message from the service has nothing to say.
        if (!failure->isEmpty())
            ToastCenter::shared().show(*failure, true);
    } else {
        // The switch moves only on this path, so after a failure it keeps its earlier state and
        // nothing has to be rolled back.
        if (self)
            self->setPublished(value);
        ToastCenter::shared().show(value ? publishedText : unpublishedText);
    }
}

QCoro::Task<> GenerationDetailController::runDelete()
{
    QPointer<GenerationDetailController> self(this);
    QPointer<GenerationStore> store = m_store;
    // A copy, so the job deleted is the one on show at the confirmation, whatever the sheet holds
    // later.
    const Generation gen = m_gen;
    const bool demo = m_appState && m_appState->demoMode();
    if (!store) {
        ToastCenter::shared().show(deleteFailedText, true);
        co_return;
    }
    const auto deleted = co_await outcomeOf(store->deleteGeneration(gen, demo));
    if (!deleted.ok()) {
        // Work the store cancelled (the session ended) reports nothing, nor
        // does an empty message from the service.
        const QString failure = deleted.failureText(deleteFailedText);
        // Cancelled work is told apart by its error flag, not by its text, so it stays silent even
        // when a failure text exists. The sheet stays open after a failed delete.
        if (!(deleted.error && deleted.error->cancelled) && !failure.isEmpty())
            ToastCenter::shared().show(failure, true);
        co_return;
    }
    // Reached only after a successful delete; if the sheet has already gone there is nothing left
    // to close.
    if (self)
        Q_EMIT self->dismissRequested();
}

#include "moc_GenerationDetailController.cpp"
