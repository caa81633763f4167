/*
 * Supplies the image-job specifics on top of the shared job list: how a job record maps to model
 * roles, how a draft becomes a job, and what a demo session shows. A real submit copies what it
 * needs from the draft, waits for the service, then inserts a queued job and starts polling it. A
 * demo submit builds the same kind of job locally and hands its id to timers instead. Both paths
 * end by clearing the draft, so everything taken from it has to be read before that.
 */
#include "Core/State/GenerationStore.h"

#include "Core/Platform/LaunchOptions.h"
#include "Core/State/AppState.h"
#include "Shared/APIClient.h"
#include "Shared/Clock.h"
#include "Shared/NotificationCenter.h"
#include "Shared/ScopeGuard.h"

#include <QCoreApplication>

const QString GenerationStore::demoIdentityAnchor
    = QStringLiteral("与参考图人物为同一人：性别、脸型、发型与肤色保持一致");

namespace {

// Builds a job that is already finished, so it needs neither polling nor demo timers. The id and
// size go through Latin-1 and must stay plain ASCII, while the prompt arrives as a QString because
// it holds Chinese text.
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
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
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

// The member pointer tells the base which field of the list reply holds the jobs. The demo steps
// run one after the other: with 2000 ms queued and 4000 ms rendering, a demo job succeeds about 6
// seconds after it starts.
GenerationStore::GenerationStore(AppState* appState, QObject* parent)
    : JobListStore(appState, QStringLiteral("/api/generate"), &GenerationListResponse::generations, pollSchedule,
        // Demo jobs: queued for `demoQueuedMs`, rendering for `demoRenderingMs`, then succeeded.
        { { std::chrono::milliseconds(demoQueuedMs),
              [](Generation& g) { g.status = JobStatuses::word(JobStatus::Rendering); } },
            { std::chrono::milliseconds(demoRenderingMs),
                [](Generation& g) { g.status = JobStatuses::word(JobStatus::Succeeded); } } },
        parent)
{
    // Qt can only give the arguments once an application object exists; without one the list stays
    // empty until setLaunchArguments fills it.
    if (QCoreApplication::instance())
        m_launchArguments = QCoreApplication::arguments();
}

// List model -------------------------------------------------------------------

QVariant GenerationStore::data(const QModelIndex& index, int role) const
{
    // Rejects invalid indexes, rows out of range and child indexes, which is what makes the
    // unguarded at() below valid.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Generation& g = m_jobs.at(index.row());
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
    // QML delegates bind to these strings, so renaming one breaks views without a compile error. A
    // new role needs an entry here as well as a case in data().
    return { { IdRole, "id" }, { StatusRole, "status" }, { StatusTextRole, "statusText" }, { IsActiveRole, "isActive" },
        { ModelRole, "model" }, { PromptRole, "prompt" }, { SizeRole, "size" }, { NRole, "n" },
        { ImagesRole, "images" }, { ThumbUrlRole, "thumbUrl" }, { ErrorRole, "error" }, { IsPublicRole, "isPublic" },
        { DemoRole, "demo" }, { CreditsCostRole, "creditsCost" }, { AspectRatioRole, "aspectRatio" },
        { GenerationRole, "generation" } };
}

// Submitting -----------------------------------------------------------------

QCoro::Task<Generation> GenerationStore::submit(QPointer<CreateDraft> draft, bool demo)
{
    // The draft is held weakly and may already be gone. As this is a coroutine, the exception
    // reaches the caller when the task is awaited.
    if (!draft)
        throw APIError::refused(QStringLiteral("没有可提交的草稿"));
    if (demo)
        co_return submitDemo(*draft);

    // What is sent is kept: the local job and the clean-up after success are
    // built from it, not from whatever the draft holds when the reply comes.
    const CreateDraft::SubmitBody body = draft->makeSubmitBody();
    const QString sentPrompt = draft->prompt();
    const QList<EncodedImage> sentReferences = draft->referenceImages();
    CancelToken token = sessionToken();
    const QString path = QStringLiteral("/api/generate");

    // A failure leaves by exception here, before the draft or the list has been touched.
    const SubmitResult reply = co_await sendSubmit<SubmitResult>(path, body, token);

    // The draft may have been destroyed during the wait, so it is checked again; the job is listed
    // and followed either way.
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
        insertAtFront(job);
    // Outside the condition above on purpose: a job that a list reply brought in first still has
    // to be followed.
    startPolling(job.id, false);
    if (draft)
        draft->clearSubmitted(sentPrompt, sentReferences);
    co_return job;
}

// Announcing -------------------------------------------------------------------

void GenerationStore::announceTerminal(const Generation& gen)
{
    NotificationCenter::shared().post(NRNotification::generationTerminal, QVariant::fromValue(gen));
}

// Demo -------------------------------------------------------------------------

void GenerationStore::seedDemoIfNeeded()
{
    // Seeds only an empty list, so demo jobs already submitted are not replaced by the fixtures.
    if (!m_jobs.isEmpty() || LaunchOptions::parse(m_launchArguments).demoEmpty)
        return;
    resetList(demoFixtures());
}

Generation GenerationStore::submitDemo(CreateDraft& draft)
{
    // Without reference images the anchor is reset to null, so one from an earlier submit does not
    // linger.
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
    insertAtFront(job);
    // Only the id is handed over, so the job is put in the list first.
    m_demo.start(job.id);
    // Nothing suspends between building the job and this call, so the draft's current values are
    // exactly what was submitted.
    draft.clearSubmitted(draft.prompt(), draft.referenceImages());
    return job;
}

#include "moc_GenerationStore.cpp"
