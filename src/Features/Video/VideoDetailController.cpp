/*
 * Drives the detail sheet of one video job: it exposes the job's rows and status, publishes or
 * unpublishes it, and loads it back into the draft for editing. The two actions are coroutines
 * that work on a copy of the job taken at the start, hold a busy flag while they wait and emit a
 * finished signal once the work is over. The app state, draft and store are held weakly and may be
 * absent. Results reach the user through the shared toast centre.
 */
#include "Features/Video/VideoDetailController.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Media/MediaDownload.h"
#include "Core/State/AppState.h"
#include "Core/State/VideoDraft.h"
#include "Core/State/VideoStore.h"
#include "Features/Create/ReferenceIntake.h" // the upload preparation of pictures the image page uses too
#include "Features/Video/VideoPageRules.h"
#include "Shared/CallOutcome.h"
#include "Shared/ScopeGuard.h"

const QString VideoDetailController::publishedText = QStringLiteral("已公开到主页");
const QString VideoDetailController::unpublishedText = QStringLiteral("已取消公开");

VideoDetailController::VideoDetailController(QObject* parent)
    : QObject(parent)
{
}

void VideoDetailController::setTask(const std::optional<VideoTask>& task)
{
    m_task = task;
    // The switch takes the job's value once, when the sheet gets its job.
    m_published = task && task->isPublic.value_or(false);
    // Both signals are needed: rows and status follow `taskChanged`, while the switch follows
    // `publishChanged`.
    Q_EMIT taskChanged();
    Q_EMIT publishChanged();
}

QVariant VideoDetailController::taskValue() const
{
    return m_task ? QVariant::fromValue(*m_task) : QVariant();
}

void VideoDetailController::setTaskValue(const QVariant& value)
{
    // Any other type, such as null or undefined from QML, clears the job.
    if (value.metaType() == QMetaType::fromType<VideoTask>())
        setTask(value.value<VideoTask>());
    else
        setTask(std::nullopt);
}

QObject* VideoDetailController::storeObject() const
{
    return m_store;
}

void VideoDetailController::setStoreObject(QObject* store)
{
    // An object that is not a VideoStore becomes null, after which `togglePublish` does nothing.
    m_store = qobject_cast<VideoStore*>(store);
    Q_EMIT dependenciesChanged();
}

void VideoDetailController::setStore(VideoStore* store)
{
    m_store = store;
    Q_EMIT dependenciesChanged();
}

QVariantList VideoDetailController::rows() const
{
    QVariantList list;
    if (!m_task)
        return list;
    for (const VideoPage::DetailRow& row : VideoPage::detailRows(*m_task))
        list << QVariantMap { { QStringLiteral("label"), row.label }, { QStringLiteral("value"), row.value } };
    return list;
}

bool VideoDetailController::isActive() const
{
    return m_task && VideoPage::isActiveStatus(m_task->status);
}

bool VideoDetailController::isDone() const
{
    return m_task && m_task->status == QLatin1String("succeeded");
}

void VideoDetailController::setPublishBusy(bool on)
{
    // Staying silent on an unchanged value avoids needless binding updates.
    if (m_publishBusy == on)
        return;
    m_publishBusy = on;
    Q_EMIT publishChanged();
}

void VideoDetailController::setEditLoading(bool on)
{
    if (m_editLoading == on)
        return;
    m_editLoading = on;
    Q_EMIT editLoadingChanged();
}

QCoro::Task<> VideoDetailController::togglePublish(bool value)
{
    // The controller and the store can be destroyed while the request is pending; these pointers
    // turn null then.
    QPointer<VideoDetailController> self(this);
    QPointer<VideoStore> store = m_store;
    // Only a succeeded job can be switched, and one request runs at a time. A call turned away
    // here does not emit `publishFinished`.
    if (!m_task || !store || m_publishBusy || !isDone())
        co_return;
    // `m_task` can be replaced during the wait, so the request keeps its own copy.
    const VideoTask task = *m_task;
    const bool demo = m_appState && m_appState->demoMode();
    {
        // The block limits the flag's life: it is lowered before `publishFinished`, and lowering
        // it emits the `publishChanged` that also reports the new `m_published`.
        const BusyFlag busy(this, &VideoDetailController::setPublishBusy);
        const auto published = co_await outcomeOf(store->setPublished(task, value, demo));
        // On failure `m_published` keeps its old value. The toast does not depend on the
        // controller, so a failure is shown even if the sheet has gone.
        if (!published.ok()) {
            // Work the store cancelled (the session ended) reports nothing.
            if (!(published.error && published.error->cancelled))
                ToastCenter::shared().show(published.failureText(VideoPage::publishFailedText), true);
        } else if (self) {
            // Announced as the flag comes down.
            m_published = value;
            ToastCenter::shared().show(value ? publishedText : unpublishedText);
        }
    }
    if (self)
        Q_EMIT publishFinished();
}

void VideoDetailController::startTogglePublish(bool value)
{
    // QCoro tasks start running when called and continue after the returned task is dropped, so
    // QML can fire this without awaiting.
    togglePublish(value);
}

// `task` is taken by value because the coroutine outlives the caller's statement. Being static, it
// touches no controller state after a wait. No poster, a failed download and a failed preparation
// all give `nullopt`.
QCoro::Task<std::optional<QByteArray>> VideoDetailController::posterFrame(VideoTask task)
{
    // The poster stands in for the first frame; the job's own first-frame
    // address is never fetched.
    const QUrl poster = VideoPage::posterUrl(task);
    if (!poster.isValid())
        co_return std::nullopt;
    auto downloaded = co_await outcomeOf(MediaDownload::fetch(poster));
    if (!downloaded.ok())
        co_return std::nullopt;
    const std::optional<EncodedImage> prepared = co_await ReferenceIntake::prepare(std::move(*downloaded.reply));
    if (!prepared)
        co_return std::nullopt;
    co_return prepared->data;
}

QCoro::Task<> VideoDetailController::startEdit()
{
    QPointer<VideoDetailController> self(this);
    // A second call during loading is ignored and emits no `editFinished`.
    if (!m_task || m_editLoading)
        co_return;
    const VideoTask task = *m_task;
    {
        const BusyFlag loading(this, &VideoDetailController::setEditLoading);
        const std::optional<QByteArray> frame = co_await posterFrame(task);
        // The members used below are gone if the sheet was destroyed during the download, so this
        // check must come straight after the wait.
        if (!self)
            co_return;
        // The draft is filled before the video tab is shown. A missing frame does not stop the
        // edit: prompt and parameters are still carried over, and the toast text depends on
        // whether a frame came along.
        if (VideoDraft* draft = m_draft)
            draft->prefillEdit(task.prompt, task.model, task.duration, task.ratio, task.resolution, frame);
        if (AppState* appState = m_appState) {
            appState->setCreateTab(CreateTab::Video);
            appState->setSection(AppSection::Create);
        }
        Q_EMIT dismissRequested();
        ToastCenter::shared().show(VideoPage::editToast(frame.has_value()));
    }
    Q_EMIT editFinished();
}

void VideoDetailController::startEditing()
{
    startEdit();
}

#include "moc_VideoDetailController.cpp"
