/*
 * Streams a finished job's video from the network into a file in a folder of the save's own,
 * passes that file to the save panel, and keeps the outcome for the job's buttons. Control runs
 * from startSave() through save() and saveVideoToAlbum() to download(); failures come back as
 * exceptions, which save() turns into a state and a toast. States are stored under the job id,
 * because the shown job may change while a save is waiting. Deleting goes through the job store
 * and shares only the shown job and the actionFinished signal with saving.
 */
#include "Features/Video/VideoExport.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Media/ExportFolder.h"
#include "Core/Media/PhotoSaver.h"
#include "Core/Media/WholeFileWriter.h"
#include "Core/State/AppState.h"
#include "Core/State/VideoStore.h"
#include "Features/Video/VideoPageRules.h"
#include "Shared/APIClient.h"
#include "Shared/CallOutcome.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoro/QCoroNetworkReply>

#include <memory>
#include <optional>
#include <utility>

namespace VideoExport {

// m_what is built from m_text, not from the moved-out parameter, so m_text has to stay declared
// before m_what. Keeping the converted string as a member lets what() return a pointer that lives
// as long as the exception.
DownloadError::DownloadError(QString text)
    : m_text(std::move(text))
    , m_what(m_text.toStdString())
{
}

// The arguments are taken by value so that they live in the coroutine frame across the wait for
// the network.
QCoro::Task<> download(QUrl url, QString path)
{
    // Readable by the user only, not even before it is saved; a write that
    // fails (a full disk, a file-size limit) says why.
    auto file = std::make_shared<std::optional<WholeFileWriter>>();
    // Creating the writer can throw too, so it is emplaced here, inside the try, into an optional
    // that starts empty.
    try {
        file->emplace(path, WholeFileWriter::Place::Own);
    } catch (const PhotoSaver::SaveError& error) {
        throw DownloadError(error.description());
    }
    QNetworkRequest request(url);
    // The file is the one copy kept: a second in the HTTP disk cache would
    // only take the space of another whole video.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* raw = APIClient::shared().networkManager()->get(request);
    // The reply is released with deleteLater because the coroutine may resume from inside the
    // reply's own signal, where deleting it outright would pull it away from under Qt.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(raw, [](QNetworkReply* r) { r->deleteLater(); });
    // A write error inside the slot is only noted here and thrown after the wait: an exception
    // must not leave a slot through Qt's event loop.
    auto writeFailure = std::make_shared<std::optional<QString>>();
    const auto takeWhatArrived = [raw, file, writeFailure] {
        if (*writeFailure)
            return;
        try {
            (*file)->write(raw->readAll());
        } catch (const PhotoSaver::SaveError& error) {
            *writeFailure = error.description();
            // The rest has nowhere to go.
            raw->abort();
        }
    };
    // Streamed to disk as it arrives: a video never sits whole in memory.
    QObject::connect(raw, &QNetworkReply::readyRead, raw, takeWhatArrived);
    // Aborting also finishes the reply, so a failed write resumes here as well.
    co_await raw;
    if (raw->bytesAvailable() > 0)
        takeWhatArrived();
    // Tested before the reply's own error: the abort after a failed write sets one too, and the
    // general text would then hide the disk's reason.
    if (*writeFailure)
        throw DownloadError(**writeFailure);
    // A reply without an HTTP status reads as 0 and so fails the range check below.
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An error page is no video: only a whole 2xx body replaces the file.
    if (raw->error() != QNetworkReply::NoError || status < 200 || status > 299)
        throw DownloadError(VideoPage::saveFailedText);
    try {
        (*file)->commit();
    } catch (const PhotoSaver::SaveError& error) {
        throw DownloadError(error.description());
    }
}

// The folder object lives in the coroutine frame, so the file stays in place through both waits,
// the download and the save panel.
QCoro::Task<> saveVideoToAlbum(VideoTask task)
{
    const QUrl url = VideoPage::videoUrl(task);
    if (!url.isValid())
        co_return;
    // Each save downloads into a private folder of its own inside the
    // program's, which goes with the file when the save ends, however it
    // ends; two saves of one job never share a file.
    const ExportFolder folder;
    if (!folder.isValid()) {
        const QString reason = folder.failureText();
        throw DownloadError(reason.isEmpty() ? VideoPage::saveFailedText : reason);
    }
    const QString path = folder.filePath(VideoPage::exportFileName(task.id));
    co_await download(url, path);
    co_await PhotoSaver::saveVideo(QUrl::fromLocalFile(path));
}

} // namespace VideoExport

VideoJobActions::VideoJobActions(QObject* parent)
    : QObject(parent)
{
}

VideoJobActions::~VideoJobActions() = default;

QString VideoJobActions::titleFor(SaveState state)
{
    return SaveToFile::title(state, QStringLiteral("重试"));
}

// Both signals go out without a comparison, since the save state is looked up by the shown job's
// id: another job can change title and button although no save has moved.
void VideoJobActions::setTask(const std::optional<VideoTask>& task)
{
    m_task = task;
    Q_EMIT taskChanged();
    Q_EMIT saveStateChanged();
}

QVariant VideoJobActions::taskValue() const
{
    return m_task ? QVariant::fromValue(*m_task) : QVariant();
}

// A value of any other type, such as null from QML, clears the shown job.
void VideoJobActions::setTaskValue(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<VideoTask>())
        setTask(value.value<VideoTask>());
    else
        setTask(std::nullopt);
}

QObject* VideoJobActions::storeObject() const
{
    return m_store;
}

void VideoJobActions::setStoreObject(QObject* store)
{
    setStore(qobject_cast<VideoStore*>(store));
}

void VideoJobActions::setStore(VideoStore* store)
{
    if (m_store == store)
        return;
    m_store = store;
    Q_EMIT dependenciesChanged();
}

void VideoJobActions::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    Q_EMIT dependenciesChanged();
}

VideoJobActions::SaveState VideoJobActions::saveState() const
{
    return m_task ? m_states.value(m_task->id, SaveState::Idle) : SaveState::Idle;
}

// Saving and Saved both disable the button; a failed save can be tried again.
bool VideoJobActions::saveEnabled() const
{
    const SaveState state = saveState();
    return canExport() && (state == SaveState::Idle || state == SaveState::Failed);
}

bool VideoJobActions::canExport() const
{
    return m_task && VideoPage::canExport(*m_task);
}

QUrl VideoJobActions::videoUrl() const
{
    return m_task ? VideoPage::videoUrl(*m_task) : QUrl();
}

void VideoJobActions::setShowDeleteConfirm(bool on)
{
    if (m_showDeleteConfirm == on)
        return;
    m_showDeleteConfirm = on;
    Q_EMIT showDeleteConfirmChanged();
}

// The state is stored even when another job is shown, but signalled only for the shown one. If a
// save of A ends while B is shown, A's result waits silently until setTask() brings A back.
void VideoJobActions::setStateFor(const QString& id, SaveState state)
{
    if (m_states.value(id, SaveState::Idle) == state)
        return;
    m_states.insert(id, state);
    if (m_task && m_task->id == id)
        Q_EMIT saveStateChanged();
}

QCoro::Task<> VideoJobActions::save()
{
    if (!saveEnabled())
        co_return;
    // The object may be destroyed during the wait, so it is watched from here and the job is
    // copied. Saving is set before the first suspension, which makes a second call return at
    // saveEnabled().
    QPointer<VideoJobActions> self(this);
    const VideoTask task = *m_task;
    setStateFor(task.id, SaveState::Saving);
    std::optional<QString> failure;
    bool cancelled = false;
    try {
        co_await VideoExport::saveVideoToAlbum(task);
    } catch (const PhotoSaver::SaveError& error) {
        if (error.kind() == PhotoSaver::SaveError::Kind::Cancelled)
            cancelled = true;
        else
            failure = error.description();
    } catch (const VideoExport::DownloadError& error) {
        failure = error.description();
    } catch (...) {
        // An empty text still counts as a failure, unlike no value; the toast below then falls
        // back to the general wording.
        failure = QString();
    }
    if (!self)
        co_return;
    if (cancelled) {
        // Closing the panel is the user's choice, not a failure: no toast, and the button is ready
        // again.
        setStateFor(task.id, SaveState::Idle);
    } else if (failure) {
        setStateFor(task.id, SaveState::Failed);
        ToastCenter::shared().show(failure->isEmpty() ? VideoPage::saveFailedText : *failure, true);
    } else {
        setStateFor(task.id, SaveState::Saved);
        ToastCenter::shared().show(VideoPage::savedText);
    }
    Q_EMIT actionFinished();
}

void VideoJobActions::startSave()
{
    // A QCoro task starts at once and runs on after its handle is dropped, so nothing has to keep
    // the result.
    save();
}

QCoro::Task<> VideoJobActions::deleteJob()
{
    QPointer<VideoJobActions> self(this);
    QPointer<VideoStore> store = m_store;
    if (!m_task || !store)
        co_return;
    const VideoTask task = *m_task;
    // Read before the wait, while the members can still be used without a check.
    const bool demo = m_appState && m_appState->demoMode();
    const auto removed = co_await outcomeOf(store->deleteTask(task, demo));
    // Comes before the check of self: the toast needs no member, so a failed delete is reported
    // even when this object is gone. A cancelled request stays silent.
    if (!removed.ok() && !(removed.error && removed.error->cancelled))
        ToastCenter::shared().show(removed.failureText(VideoPage::deleteFailedText), true);
    if (!self)
        co_return;
    if (removed.ok())
        Q_EMIT deleted();
    Q_EMIT actionFinished();
}

void VideoJobActions::confirmDelete()
{
    setShowDeleteConfirm(false);
    deleteJob();
}

#include "moc_VideoExport.cpp"
