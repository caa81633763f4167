/*
 * Turns assistant actions and generation jobs into the maps and strings that the reply cards
 * display. CopilotCardKit does this without keeping state. The draft card state combines the
 * reply's ratio with the chip the user picked and reports its buttons as signals. The generation
 * card state keeps only its inputs and looks up the job in the store whenever a derived property
 * is read. Input changes and store changes both end in stateChanged, which makes QML read those
 * properties again.
 */
#include "Features/Copilot/CopilotCards.h"

#include "Core/Brand/ModelBranding.h"
#include "Core/State/GenerationStore.h"
#include "Shared/Connections.h"
#include "Shared/MediaLocation.h"

#include <QUuid>

// chips() compares these texts exactly, so an effective ratio outside the list, such as "16:9",
// leaves every chip unmarked.
const QStringList CopilotCardKit::ratioOptions { QStringLiteral("1:1"), QStringLiteral("3:4"), QStringLiteral("9:16") };

namespace {

// All five keys are always present; a part that a card does not use is an empty string, not a
// missing key.
QVariantMap simpleCard(const QString& icon, const QString& title, const QString& subtitle, const QString& trailing)
{
    return { { QStringLiteral("card"), QStringLiteral("simple") }, { QStringLiteral("icon"), icon },
        { QStringLiteral("title"), title }, { QStringLiteral("subtitle"), subtitle },
        { QStringLiteral("trailing"), trailing } };
}

// A status not listed here counts as no longer running, so stage() moves on to its finished values
// for it.
bool isRunning(const QString& status)
{
    return status == QLatin1String("queued") || status == QLatin1String("rendering")
        || status == QLatin1String("processing");
}

// Turns an invalid location into an empty string, which preview and taskResult then read as
// "nothing to show" for hasUrl and showVideo.
QString locationUrl(const QString& location)
{
    const QUrl url = MediaLocation::urlOf(location);
    return url.isValid() ? url.toString() : QString();
}

} // namespace

// Kit ----------------------------------------------------------------------------

QVariantMap CopilotCardKit::describe(const CopilotAction& action)
{
    using Kind = CopilotAction::Kind;
    // Each case returns its own map, and there is no default, so a compiler can warn when a new
    // kind is not handled. A value outside the listed kinds reaches the empty map at the end.
    switch (action.kind) {
    case Kind::DraftPrompt:
        return { { QStringLiteral("card"), QStringLiteral("draft") }, { QStringLiteral("prompt"), action.prompt },
            { QStringLiteral("ratio"), action.ratio }, { QStringLiteral("note"), action.note } };
    case Kind::CreateDrama:
        return simpleCard(QStringLiteral("🎬"), QStringLiteral("已创建项目《") + action.title + QStringLiteral("》"),
            QStringLiteral("分镜已就绪，编辑请到网页版"), QStringLiteral("打开漫剧项目 →"));
    case Kind::Navigate:
        return simpleCard(QStringLiteral("🧭"), action.label, QString(), QStringLiteral("→"));
    // The subtitle appears only from 1 frozen credit up: 30 frozen gives "冻结中 30", while 0 leaves
    // it empty.
    case Kind::QueryBalance:
        return simpleCard(QStringLiteral("💰"), QStringLiteral("积分余额 ") + QString::number(action.balance),
            action.frozen >= 1 ? QStringLiteral("冻结中 ") + QString::number(action.frozen) : QString(), QString());
    case Kind::QueryWorks: {
        // An empty result becomes a simple card with a hint, so a "works" card always has at least
        // one item.
        if (action.items.isEmpty())
            return simpleCard(QStringLiteral("🖼️"), QStringLiteral("还没有已完成的作品"),
                QStringLiteral("去创作台生成第一张吧"), QString());
        QVariantList items;
        for (const CopilotWorkItem& item : action.items) {
            // Every kind other than "video" is shown as an image.
            const bool video = item.kind == QLatin1String("video");
            // url keeps the location as received, while thumbUrl is resolved for display. A work
            // without a thumbnail uses its own url as the thumbnail.
            items.append(
                QVariantMap { { QStringLiteral("kind"), video ? QStringLiteral("video") : QStringLiteral("image") },
                    { QStringLiteral("url"), item.url },
                    { QStringLiteral("thumbUrl"), locationUrl(item.thumb.isEmpty() ? item.url : item.thumb) },
                    { QStringLiteral("prompt"), item.prompt }, { QStringLiteral("isVideo"), video },
                    { QStringLiteral("accessibleName"),
                        video ? QStringLiteral("视频作品") : QStringLiteral("图片作品") } });
        }
        return { { QStringLiteral("card"), QStringLiteral("works") }, { QStringLiteral("items"), items } };
    }
    // Status and locations pass through unchanged; badge, wording and resolved URLs are the work
    // of taskResult().
    case Kind::TaskResult:
        return { { QStringLiteral("card"), QStringLiteral("taskResult") }, { QStringLiteral("status"), action.status },
            { QStringLiteral("images"), action.images }, { QStringLiteral("videoUrl"), action.videoUrl },
            { QStringLiteral("thumb"), action.thumb } };
    // A missing task id becomes an invalid QVariant, which setTaskIdValue() reads back as "no id
    // yet", the submitting stage.
    case Kind::GenerateImage:
        return { { QStringLiteral("card"), QStringLiteral("generation") }, { QStringLiteral("prompt"), action.prompt },
            { QStringLiteral("ratio"), action.ratio }, { QStringLiteral("model"), action.model },
            { QStringLiteral("taskId"), action.taskId ? QVariant(*action.taskId) : QVariant() } };
    }
    return {};
}

// Gives one map per action in the same order, so an index in the result matches the index in the
// reply.
QVariantList CopilotCardKit::describeAll(const QList<CopilotAction>& actions)
{
    QVariantList out;
    out.reserve(actions.size());
    for (const CopilotAction& action : actions)
        out.append(describe(action));
    return out;
}

// Each call makes a new id, so opening the same picture twice gives two distinct requests. A
// placeholder gets no url even if it has a location, and so hasUrl is false.
QVariantMap CopilotCardKit::preview(const QString& kind, const QString& location, const QString& prompt)
{
    const QString url = kind == QLatin1String("placeholder") ? QString() : locationUrl(location);
    return { { QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces) },
        { QStringLiteral("kind"), kind }, { QStringLiteral("location"), location },
        { QStringLiteral("prompt"), prompt },
        { QStringLiteral("title"), prompt.isEmpty() ? QStringLiteral("作品预览") : prompt },
        { QStringLiteral("url"), url }, { QStringLiteral("hasUrl"), !url.isEmpty() } };
}

QVariantMap CopilotCardKit::taskResult(
    const QString& status, const QStringList& images, const QString& videoUrl, const QVariant& errorReason)
{
    const bool succeeded = status == QLatin1String("succeeded");
    const bool failed = status == QLatin1String("failed");
    // The pending texts are the starting values, so any status other than "succeeded" or "failed"
    // is shown as still in progress.
    QString badge = QStringLiteral("进行中");
    QString tone = QStringLiteral("pending");
    QString line = QStringLiteral("任务还在跑，完成后再喊我查");
    if (succeeded) {
        badge = QStringLiteral("已完成");
        tone = QStringLiteral("lime");
        line = videoUrl.isEmpty() ? QStringLiteral("图片已生成，点开可放大") : QStringLiteral("视频已生成，点播放");
    } else if (failed) {
        badge = QStringLiteral("失败");
        tone = QStringLiteral("danger");
        line = QStringLiteral("生成失败，冻结积分已退回");
    }
    // The type check turns a null from QML into an empty reason; text passed along with a status
    // other than "failed" is ignored too.
    const QString reason = failed && errorReason.typeId() == QMetaType::QString ? errorReason.toString() : QString();

    QVariantList pictures;
    QString video;
    // Media is listed for a succeeded task only; pictures that come with another status are left
    // out.
    if (succeeded) {
        // Labels count from 1: the picture at index 0 is "结果图 1".
        for (qsizetype i = 0; i < images.size(); ++i)
            pictures.append(QVariantMap { { QStringLiteral("location"), images.at(i) },
                { QStringLiteral("url"), locationUrl(images.at(i)) },
                { QStringLiteral("label"), QStringLiteral("结果图 ") + QString::number(i + 1) } });
        if (!videoUrl.isEmpty())
            video = locationUrl(videoUrl);
    }
    // One image takes a single column; two or more, and also none, give 2. showVideo depends on
    // the resolved url, so an unresolvable location creates no player.
    return { { QStringLiteral("badge"), badge }, { QStringLiteral("tone"), tone }, { QStringLiteral("line"), line },
        { QStringLiteral("reason"), reason }, { QStringLiteral("pictures"), pictures },
        { QStringLiteral("columns"), images.size() == 1 ? 1 : 2 }, { QStringLiteral("videoUrl"), video },
        { QStringLiteral("showVideo"), !video.isEmpty() } };
}

bool CopilotCardKit::wantsPlayer(bool showVideo, double top, double height, double viewTop, double viewHeight)
{
    // Two intervals overlap when each starts before the other ends. In a view from 0 to 600, a
    // player at top -150 with height 200 ends at 50 and is wanted; one at top 600 only touches the
    // edge and is not. The height checks rule out frames that have no size yet.
    return showVideo && height > 0 && viewHeight > 0 && top < viewTop + viewHeight && top + height > viewTop;
}

QString CopilotCardKit::engineLabel(const QString& model)
{
    // brandedModelName already falls back to the house name for an empty id
    // or one no rule matches.
    return brandedModelName(model);
}

// Draft card ----------------------------------------------------------------------

void CopilotDraftCardState::setPrompt(const QString& prompt)
{
    // Returning on an equal value keeps changed() to real changes, so bindings are not evaluated
    // for nothing.
    if (m_prompt == prompt)
        return;
    m_prompt = prompt;
    Q_EMIT changed();
}

// Leaves the chosen chip alone: once the user picked 9:16, a reply ratio that changes from 1:1 to
// 3:4 does not alter effectiveRatio().
void CopilotDraftCardState::setRatio(const QString& ratio)
{
    if (m_ratio == ratio)
        return;
    m_ratio = ratio;
    Q_EMIT changed();
}

void CopilotDraftCardState::setNote(const QString& note)
{
    if (m_note == note)
        return;
    m_note = note;
    Q_EMIT changed();
}

QString CopilotDraftCardState::heading() const
{
    return QStringLiteral("咒语已备好（") + effectiveRatio() + QStringLiteral("）");
}

QVariantList CopilotDraftCardState::chips() const
{
    const QString effective = effectiveRatio();
    QVariantList out;
    for (const QString& option : CopilotCardKit::ratioOptions)
        out.append(QVariantMap { { QStringLiteral("ratio"), option }, { QStringLiteral("marked"), option == effective },
            { QStringLiteral("accessibleName"), QStringLiteral("比例 ") + option } });
    return out;
}

// An unset choice differs from every text, so the first pick counts as a change even when it
// equals the reply's ratio. changed() goes out before ratioChosen(), so receivers of the latter
// already find the new effectiveRatio().
void CopilotDraftCardState::chooseRatio(const QString& ratio)
{
    if (m_chosenRatio != ratio) {
        m_chosenRatio = ratio;
        Q_EMIT changed();
    }
    Q_EMIT ratioChosen(m_prompt, ratio);
}

// Only reports the wish; starting the generation is up to whoever is connected to the signal.
void CopilotDraftCardState::generate()
{
    Q_EMIT generateRequested(m_prompt, effectiveRatio());
}

void CopilotDraftCardState::adjust()
{
    Q_EMIT adjustRequested(m_prompt, effectiveRatio());
}

// Passes the prompt without a ratio, unlike generate() and adjust().
void CopilotDraftCardState::repolish()
{
    Q_EMIT repolishRequested(m_prompt);
}

// Generation card -----------------------------------------------------------------

CopilotGenerationCardState::CopilotGenerationCardState(QObject* parent)
    : QObject(parent)
{
    // Chaining the signals lets the setters emit inputsChanged alone and still refresh everything
    // derived, such as stage and headline.
    connect(this, &CopilotGenerationCardState::inputsChanged, this, &CopilotGenerationCardState::stateChanged);
}

// A refresh still on its way belongs to the store; the card takes nothing from it.
CopilotGenerationCardState::~CopilotGenerationCardState() = default;

GenerationStore* CopilotGenerationCardState::genStore() const
{
    return m_genStore;
}

// The store is connected before inputsChanged goes out and before a refresh can start, so the
// changes that refresh makes are already being heard.
void CopilotGenerationCardState::setGenStore(GenerationStore* store)
{
    if (m_genStore == store)
        return;
    m_genStore = store;
    connectStore();
    Q_EMIT inputsChanged();
    refreshIfMissing();
}

void CopilotGenerationCardState::connectStore()
{
    // Runs even when the new store is null; otherwise the previous store would go on driving this
    // card.
    Connections::disconnectAll(m_storeConnections);
    if (!m_genStore)
        return;
    // Any change in the store is passed on, not just one to this card's job, because the getters
    // look the job up afresh anyway. With this as the context object, Qt drops the connections
    // when the card is destroyed.
    const auto changed = [this] { Q_EMIT stateChanged(); };
    GenerationStore* store = m_genStore;
    m_storeConnections << connect(store, &QAbstractItemModel::dataChanged, this, changed)
                       << connect(store, &QAbstractItemModel::rowsInserted, this, changed)
                       << connect(store, &QAbstractItemModel::rowsRemoved, this, changed)
                       << connect(store, &QAbstractItemModel::rowsMoved, this, changed)
                       << connect(store, &QAbstractItemModel::modelReset, this, changed)
                       << connect(store, &QAbstractItemModel::layoutChanged, this, changed);
}

// Starts no refresh itself; the value is handed to the next one that runs.
void CopilotGenerationCardState::setDemo(bool demo)
{
    if (m_demo == demo)
        return;
    m_demo = demo;
    Q_EMIT inputsChanged();
}

void CopilotGenerationCardState::setPrompt(const QString& prompt)
{
    if (m_prompt == prompt)
        return;
    m_prompt = prompt;
    Q_EMIT inputsChanged();
}

void CopilotGenerationCardState::setRatio(const QString& ratio)
{
    if (m_ratio == ratio)
        return;
    m_ratio = ratio;
    Q_EMIT inputsChanged();
}

void CopilotGenerationCardState::setModel(const QString& model)
{
    if (m_model == model)
        return;
    m_model = model;
    Q_EMIT inputsChanged();
}

void CopilotGenerationCardState::setTaskId(const std::optional<QString>& taskId)
{
    if (m_taskId == taskId)
        return;
    m_taskId = taskId;
    // Whatever the old id's refresh brings, this card no longer waits for it.
    m_refreshes.bump();
    // Announced before the refresh, so the card already shows the stage of the new id while the
    // store is being asked.
    Q_EMIT inputsChanged();
    refreshIfMissing();
}

QVariant CopilotGenerationCardState::taskIdValue() const
{
    return m_taskId ? QVariant(*m_taskId) : QVariant();
}

void CopilotGenerationCardState::setTaskIdValue(const QVariant& taskId)
{
    // Anything but a string, such as null or undefined from QML, clears the id. An empty string
    // still counts as an id.
    if (taskId.typeId() == QMetaType::QString)
        setTaskId(taskId.toString());
    else
        setTaskId(std::nullopt);
}

void CopilotGenerationCardState::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // Going inactive drops interest in a running refresh but keeps m_refreshedFor, so coming back
    // with the same id does not ask the store again.
    if (!active)
        m_refreshes.bump();
    Q_EMIT inputsChanged();
    refreshIfMissing();
}

// Gives nullopt for three cases alike: no id yet, no store, or a store that does not hold the job.
// stage() tells the first from the others by checking m_taskId itself.
std::optional<Generation> CopilotGenerationCardState::job() const
{
    if (!m_taskId || !m_genStore)
        return std::nullopt;
    return m_genStore->job(*m_taskId);
}

void CopilotGenerationCardState::refreshIfMissing()
{
    // Called after each change of store, id or activity, so it has to tolerate repeats. For a job
    // that stays missing, id A refreshes once, a later B refreshes again, and a return to A
    // refreshes once more, because only the last id is remembered.
    if (!m_active || !m_genStore || !m_taskId || m_refreshedFor == m_taskId || job())
        return;
    // Recorded before the refresh starts, so a call that arrives while it runs does not start a
    // second one.
    m_refreshedFor = m_taskId;
    runRefresh(this, m_genStore, m_demo, m_refreshes.take());
}

// Static and given QPointers, so the suspended coroutine does not depend on a this pointer that
// may be gone when it resumes.
QCoro::Task<> CopilotGenerationCardState::runRefresh(
    QPointer<CopilotGenerationCardState> self, QPointer<GenerationStore> store, bool demo, LatestReply::Ticket mine)
{
    if (!store)
        co_return;
    co_await store->refresh(demo);
    // The store applied its own reply; the card follows it through the
    // store's signals, so a card that is gone or follows another id has
    // nothing to do here.
    if (!mine.current())
        co_return;
    // self is not checked for null here: this relies on the ticket no longer being current once
    // the card is destroyed.
    Q_EMIT self->stateChanged();
}

// The order of the checks matters, since each one assumes the earlier ones failed. No id is
// "submitting", an id unknown to the store is "syncing", a queued job is "running", and any other
// job, a failed one included, ends as "done" unless it is the demo case below.
QString CopilotGenerationCardState::stage() const
{
    if (!m_taskId)
        return QStringLiteral("submitting");
    const std::optional<Generation> gen = job();
    if (!gen)
        return QStringLiteral("syncing");
    if (isRunning(gen->status))
        return QStringLiteral("running");
    // Covers a demo job that succeeded without pictures; a demo job that has pictures is treated
    // like any other finished one.
    if (gen->demo.value_or(false) && gen->status == QLatin1String("succeeded") && gen->images.isEmpty())
        return QStringLiteral("demoDone");
    return QStringLiteral("done");
}

QString CopilotGenerationCardState::badge() const
{
    const QString s = stage();
    if (s == QLatin1String("submitting"))
        return QStringLiteral("提交中");
    if (s == QLatin1String("syncing") || s == QLatin1String("running"))
        return QStringLiteral("生成中");
    return QStringLiteral("已完成");
}

QString CopilotGenerationCardState::headline() const
{
    const QString s = stage();
    if (s == QLatin1String("submitting"))
        return QStringLiteral("提交生成任务中…");
    if (s == QLatin1String("syncing"))
        return QStringLiteral("任务已提交，同步状态中…");
    if (s == QLatin1String("demoDone"))
        return QStringLiteral("图片已生成（演示），点开可放大");
    // Reached for "running" and "done". The job is looked up again after stage() did so, hence the
    // empty text in case it is missing.
    const std::optional<Generation> gen = job();
    return gen ? gen->statusText() + QStringLiteral("，完成后自动贴图") : QString();
}

// Joins engine label, ratio and prompt with a middle dot, as in "engine · 3:4 · prompt". These are
// the card's own inputs, so the line is there before the job is in the store.
QString CopilotGenerationCardState::details() const
{
    const QString dot = QString::fromUtf16(u" \u00B7 ");
    return CopilotCardKit::engineLabel(m_model) + dot + m_ratio + dot + m_prompt;
}

// Like the getters below, falls back to a neutral value while the job is unknown, so bindings can
// read it at every stage.
QString CopilotGenerationCardState::jobStatus() const
{
    const std::optional<Generation> gen = job();
    return gen ? gen->status : QString();
}

QStringList CopilotGenerationCardState::jobImages() const
{
    const std::optional<Generation> gen = job();
    return gen ? gen->images : QStringList();
}

// Null stands for both no job and a job without an error, and taskResult() turns that null into an
// empty reason.
QVariant CopilotGenerationCardState::jobError() const
{
    const std::optional<Generation> gen = job();
    return gen && gen->error ? QVariant(*gen->error) : QVariant();
}

QString CopilotGenerationCardState::jobPrompt() const
{
    const std::optional<Generation> gen = job();
    return gen ? gen->prompt : QString();
}

// Falls back to a square, so a size divided by the ratio stays finite while the job is unknown.
double CopilotGenerationCardState::jobAspectRatio() const
{
    const std::optional<Generation> gen = job();
    return gen ? gen->aspectRatio() : 1.0;
}

#include "moc_CopilotCards.cpp"
