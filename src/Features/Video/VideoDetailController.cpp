#include "Features/Video/VideoDetailController.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/VideoDraft.h"
#include "Core/State/VideoStore.h"
#include "Features/Create/ReferenceIntake.h" // the upload preparation of pictures the image page uses too
#include "Features/Video/VideoPageRules.h"
#include "Shared/APIClient.h"
#include "Shared/APIError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoro/QCoroNetworkReply>

#include <memory>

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
    Q_EMIT taskChanged();
    Q_EMIT publishChanged();
}

QVariant VideoDetailController::taskValue() const
{
    return m_task ? QVariant::fromValue(*m_task) : QVariant();
}

void VideoDetailController::setTaskValue(const QVariant& value)
{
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

QCoro::Task<> VideoDetailController::togglePublish(bool value)
{
    QPointer<VideoDetailController> self(this);
    QPointer<VideoStore> store = m_store;
    if (!m_task || !store || m_publishBusy || !isDone())
        co_return;
    m_publishBusy = true;
    Q_EMIT publishChanged();
    const VideoTask task = *m_task;
    const bool demo = m_appState && m_appState->demoMode();
    bool ok = false;
    try {
        co_await store->setPublished(task, value, demo);
        ok = true;
    } catch (const APIError& error) {
        if (!error.cancelled)
            ToastCenter::shared().show(error.message, true);
    } catch (...) {
        ToastCenter::shared().show(VideoPage::publishFailedText, true);
    }
    if (!self)
        co_return;
    if (ok) {
        m_published = value;
        ToastCenter::shared().show(value ? publishedText : unpublishedText);
    }
    m_publishBusy = false;
    Q_EMIT publishChanged();
    Q_EMIT publishFinished();
}

void VideoDetailController::startTogglePublish(bool value)
{
    togglePublish(value);
}

QCoro::Task<> VideoDetailController::startEdit()
{
    QPointer<VideoDetailController> self(this);
    if (!m_task || m_editLoading)
        co_return;
    m_editLoading = true;
    Q_EMIT editLoadingChanged();
    const VideoTask task = *m_task;
    std::optional<QByteArray> frame;
    // The poster stands in for the first frame; the job's own first-frame
    // address is never fetched.
    const QUrl poster = VideoPage::posterUrl(task);
    if (poster.isValid()) {
        std::unique_ptr<QNetworkReply> reply(APIClient::shared().networkManager()->get(QNetworkRequest(poster)));
        co_await reply.get();
        if (!self)
            co_return;
        if (reply->error() == QNetworkReply::NoError || reply->bytesAvailable() > 0) {
            std::optional<EncodedImage> prepared = co_await ReferenceIntake::prepare(reply->readAll());
            if (!self)
                co_return;
            if (prepared)
                frame = prepared->data;
        }
    }
    if (VideoDraft* draft = m_draft)
        draft->prefillEdit(task.prompt, task.model, task.duration, task.ratio, task.resolution, frame);
    if (AppState* appState = m_appState) {
        appState->setCreateTab(CreateTab::Video);
        appState->setSection(AppSection::Create);
    }
    Q_EMIT dismissRequested();
    ToastCenter::shared().show(VideoPage::editToast(frame.has_value()));
    m_editLoading = false;
    Q_EMIT editLoadingChanged();
    Q_EMIT editFinished();
}

void VideoDetailController::startEditing()
{
    startEdit();
}

#include "moc_VideoDetailController.cpp"
