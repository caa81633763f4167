/*
 * Supplies the video side of the shared job list: the roles QML reads, the submit path and the
 * demo jobs. A real submit sends a snapshot of the draft, builds a local job from that snapshot
 * and the reply, puts it in the list and starts polling it. A demo submit builds the job from the
 * draft alone and hands its id to a timer. Both go through placeSubmitted(), which keeps ids
 * unique.
 */
#include "Core/State/VideoStore.h"

#include "Core/Platform/LaunchOptions.h"
#include "Core/State/AppState.h"
#include "Shared/APIClient.h"
#include "Shared/NotificationCenter.h"
#include "Shared/ScopeGuard.h"

#include <QCoreApplication>

#include <utility>

const QString VideoStore::demoFixtureId = QStringLiteral("demo-video-1");
const QString VideoStore::demoIdPrefix = QStringLiteral("demo-v-");

// The base class gets what differs for video: the path, the list field, the poll schedule and the
// demo step. The demo step captures `this` and reads m_launchArguments, which is constructed after
// the base, so it must not run before construction is over. It asks for the poster when the job
// finishes, not when it is submitted.
VideoStore::VideoStore(AppState* appState, QObject* parent)
    : JobListStore(appState, QStringLiteral("/api/video"), &VideoListResponse::videoTasks, pollSchedule,
        // Demo jobs succeed `demoCompletionMs` after their submit, with the demo poster.
        { { std::chrono::milliseconds(demoCompletionMs),
            [this](VideoTask& t) {
                t.status = JobStatuses::word(JobStatus::Succeeded);
                t.thumbUrl = demoPosterURL();
            } } },
        parent)
{
    // Without an application object the list stays empty until setLaunchArguments() fills it.
    if (QCoreApplication::instance())
        m_launchArguments = QCoreApplication::arguments();
}

// List model -------------------------------------------------------------------

QVariant VideoStore::data(const QModelIndex& index, int role) const
{
    // checkIndex() also compares the row with rowCount(), so a stale index from a view yields an
    // empty value instead of reaching at().
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const VideoTask& t = m_jobs.at(index.row());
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

// These names replace the base model's defaults, so Qt::DisplayRole has no name in QML although
// data() answers it. A new Role needs an entry here as well as a case in data().
QHash<int, QByteArray> VideoStore::roleNames() const
{
    // A role called "model" would hide the row object a delegate reads as `model`.
    return { { IdRole, "id" }, { StatusRole, "status" }, { IsActiveRole, "isActive" }, { ModelRole, "engineModel" },
        { PromptRole, "prompt" }, { ModeRole, "mode" }, { FirstFrameUrlRole, "firstFrameUrl" },
        { LastFrameUrlRole, "lastFrameUrl" }, { DurationRole, "duration" }, { RatioRole, "ratio" },
        { ResolutionRole, "resolution" }, { VideoUrlRole, "videoUrl" }, { ThumbUrlRole, "thumbUrl" },
        { CreditsCostRole, "creditsCost" }, { ErrorRole, "error" }, { DemoRole, "demo" }, { IsPublicRole, "isPublic" },
        { CreatedAtRole, "createdAt" }, { AspectRatioRole, "aspectRatio" }, { TaskRole, "task" },
        { TaskIdRole, "taskId" } };
}

std::optional<QString> VideoStore::demoPosterURL() const
{
    return LaunchOptions::parse(m_launchArguments).demoVideoPoster;
}

QVariant VideoStore::demoPosterURLValue() const
{
    return ModelSupport::optionalValue(demoPosterURL());
}

// Submitting -----------------------------------------------------------------

QCoro::Task<VideoTask> VideoStore::submit(QPointer<VideoDraft> draft, bool demo)
{
    // The QPointer turns null when the draft is destroyed. As this is a coroutine, the exception
    // reaches the caller through the task.
    if (!draft)
        throw APIError::refused(QStringLiteral("没有可提交的草稿"));
    // This branch never suspends, so the plain reference to the draft holds for the whole call.
    if (demo)
        co_return submitDemo(*draft);

    // The local job is built from what is sent, not from whatever the draft
    // holds when the reply comes.
    const VideoDraft::SubmitBody body = draft->makeSubmitBody();
    // Taken before the wait, so it belongs to the session that sends the request. From the wait
    // on, the draft is not touched and may be destroyed.
    CancelToken token = sessionToken();
    const QString path = QStringLiteral("/api/video/generate");

    const VideoSubmitResult reply = co_await sendSubmit<VideoSubmitResult>(path, body, token);

    // The id, the cost and the demo flag come from the reply, the parameters from the body; the
    // prompt is therefore the trimmed one. The result and poster URLs are not set here.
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
    // A job about to be listed must no longer count as deleted, so its id is taken out before it
    // is placed and polled.
    m_deletedIds.remove(task.id);
    placeSubmitted(task);
    // Starts after the job is in the list, so a poll result has a row to update.
    startPolling(task.id, false);
    co_return task;
}

void VideoStore::placeSubmitted(const VideoTask& task)
{
    // A list reply or a poll that came in meanwhile may already hold the job: keep ids unique.
    const int row = rowOf(task.id);
    // A job already at row 3 is overwritten there and does not move to the front; the list grows
    // only for an unknown id.
    if (row >= 0)
        replaceRow(row, task);
    else
        insertAtFront(task);
}

// Announcing -------------------------------------------------------------------

void VideoStore::announceTerminal(const VideoTask& task)
{
    // The whole record travels with the notification, so a receiver need not look the job up in
    // the list.
    NotificationCenter::shared().post(NRNotification::videoTaskTerminal, QVariant::fromValue(task));
}

// Demo -------------------------------------------------------------------------

VideoTask VideoStore::demoFixture() const
{
    // The fixture is already finished, so no timer is started for it. Its id is fixed, unlike the
    // generated ids of submitDemo().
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
    // Only an empty list is filled: a second call adds no duplicate, and demo jobs already
    // submitted are kept.
    if (!m_jobs.isEmpty())
        return;
    resetList({ demoFixture() });
}

// Does not check canSubmit(); the draft is copied as it stands.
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
    // There is no reply to take a cost from, so the draft's own estimate stands in.
    t.creditsCost = draft.estimatedCredits();
    t.demo = true;
    placeSubmitted(t);
    // Started after placing, so the job is listed by the time the timer finishes it. The returned
    // copy keeps the processing status; the later change happens in the list.
    m_demo.start(t.id);
    return t;
}

#include "moc_VideoStore.cpp"
