#include "Features/Drama/DramaStore.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/PricingStore.h"
#include "Shared/APIClient.h"
#include "Shared/CallOutcome.h"
#include "Shared/Clock.h"

#include <QCoreApplication>
#include <QUuid>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

const QString projectsPath = QStringLiteral("/api/drama/projects");
// Passed by name: a braced temporary inside a co_await expression is unsafe with g++ 12.
const QueryItems noQuery;

QString projectPath(const QString& id)
{
    return projectsPath + u'/' + APIClient::pathSegment(id);
}

QString shotPath(const QString& id)
{
    return QStringLiteral("/api/drama/shots/") + APIClient::pathSegment(id);
}

void toast(const QString& text, bool isError = false)
{
    ToastCenter::shared().show(text, isError);
}

const QString networkBackgroundSuffix = QStringLiteral("耗时较长，已转后台渲染并轮询恢复");

/// The token of one request: it fires when any of its owners cancels, or when
/// `limit` has passed on the shared clock first (the request then fails as a
/// network failure that may have gone through, as a time-out does).
class CallCancel
{
public:
    explicit CallCancel(
        std::initializer_list<CancelToken> owners, std::optional<std::chrono::milliseconds> limit = std::nullopt)
    {
        for (const CancelToken& owner : owners)
            owner.onCancel(&m_context, [call = m_call] { call->cancel(); });
        if (limit)
            expire(*limit, m_stop.token(), m_call);
    }
    ~CallCancel() { m_stop.cancel(); }
    CallCancel(const CallCancel&) = delete;
    CallCancel& operator=(const CallCancel&) = delete;

    [[nodiscard]] CancelToken token() const { return m_call->token(); }

private:
    static QCoro::Task<> expire(std::chrono::milliseconds limit, CancelToken stop, std::shared_ptr<CancelSource> call)
    {
        co_await Clock::shared().sleepForTimeLimit(limit, stop);
        if (!stop.isCancelled())
            call->cancel();
    }

    std::shared_ptr<CancelSource> m_call = std::make_shared<CancelSource>();
    CancelSource m_stop;
    QObject m_context;
};

struct DemoScene {
    const char16_t* scene;
    const char16_t* dialogue; // null: none
};

constexpr DemoScene demoScript[] = {
    { u"深夜便利店全景，霓虹招牌在雨里晕开，夜班店员阿禾正在补货", u"又是只有我一个人的夜班。" },
    { u"中景：风铃响，第一位顾客进门，径直走向雨伞架", u"欢迎光临。" },
    { u"特写：顾客拿起那把黑伞，伞骨泛着微光", nullptr },
    { u"蒙太奇：接连几位顾客都买走同款黑伞，货架渐空", u"怎么……又是这把伞？" },
    { u"尾声：最后一位顾客把黑伞留在收银台上，推门走入雨幕", u"这次，轮到我了。" },
};

const QString demoTitle = QStringLiteral("深夜便利店的黑伞");
const QString stageUnderstanding = QStringLiteral("正在理解故事…");
const QString stageOutline = QStringLiteral("正在拆解大纲…");
const QString stageScript = QStringLiteral("正在生成分镜脚本…");
const QString stageManual = QStringLiteral("正在创建项目…");

DramaShot pendingShot(const QString& id, const QString& projectID, qint64 order, const QString& scene,
    const std::optional<QString>& dialogue, qint64 durationSec)
{
    DramaShot shot;
    shot.id = id;
    shot.projectId = projectID;
    shot.order = order;
    shot.sceneDesc = scene;
    shot.dialogue = dialogue;
    shot.durationSec = durationSec;
    shot.frameStatus = DramaStepStatus::pending;
    shot.videoStatus = DramaStepStatus::pending;
    return shot;
}

} // namespace

DramaStore::DramaStore(QObject* parent)
    : QObject(parent)
    , m_launchArguments(QCoreApplication::arguments())
{
    connect(this, &DramaStore::detailChanged, this, &DramaStore::detailRemainingEstimateChanged);
    connect(&PricingStore::shared(), &PricingStore::pricingChanged, this, &DramaStore::detailRemainingEstimateChanged);
}

DramaStore::~DramaStore() = default;

// Projects -------------------------------------------------------------------

QCoro::Task<std::optional<QString>> DramaStore::createProject(
    QString title, QString synopsis, QString style, qint64 episodeSec, QString voicePreset, bool demo)
{
    QPointer<DramaStore> self(this);
    const LatestReply::Ticket session = m_sessions.watch();
    const QString story = synopsis.trimmed();
    const bool aiMode = !story.isEmpty();
    setCreating(true);
    setCreateStage(aiMode ? stageUnderstanding : stageManual);
    const auto finish = [self, session] {
        if (self && session.current()) {
            self->setCreating(false);
            self->setCreateStage(QString());
        }
    };

    if (demo) {
        const std::optional<QString> id = co_await demoCreate(title, synopsis, style, episodeSec, aiMode);
        finish();
        co_return id;
    }

    CancelSource stages;
    if (aiMode)
        stageTimer(stages.token());

    DramaProjectCreateBody body;
    if (aiMode)
        body.synopsis = story;
    else
        body.title = title.trimmed();
    body.style = style;
    body.episodeSec = episodeSec;
    body.voicePreset = voicePreset;

    CallOutcome<DramaCreateResponse> created;
    {
        const CallCancel call({ sessionToken() }, createTimeout);
        const double timeout = double(createTimeout.count());
        created = co_await outcomeOf(
            APIClient::shared().post<DramaCreateResponse>(projectsPath, body, timeout, call.token()));
    }
    const std::optional<DramaCreateResponse>& reply = created.reply;
    const std::optional<APIError>& error = created.error;
    stages.cancel();
    if (!self || !session.current())
        co_return std::nullopt;

    if (reply) {
        const std::optional<QString> label = reply->llm ? reply->llm->engineLabel : std::nullopt;
        if (label && !label->isEmpty())
            toast(QStringLiteral("项目已创建（%1 拆解） 🎬").arg(*label));
        else
            toast(QStringLiteral("项目已创建 🎬"));
        const QString id = reply->project.id;
        setCreatedProjectID(id);
        co_await loadProjects(false);
        finish();
        if (!self || !session.current())
            co_return std::nullopt;
        co_return id;
    }

    if (error && error->mayHaveGoneThrough()) {
        // The service may have created it before the time ran out.
        co_await loadProjects(false);
        if (!self || !session.current())
            co_return std::nullopt;
        toast(QStringLiteral("请求超时，若项目已创建会出现在列表中"), true);
    } else if (error) {
        toast(error->message, true);
    } else {
        toast(QStringLiteral("创建失败，请重试"), true);
    }
    finish();
    co_return std::nullopt;
}

QCoro::Task<> DramaStore::stageTimer(CancelToken token)
{
    QPointer<DramaStore> self(this);
    co_await Clock::shared().sleep(stageTwoAfter, token);
    if (!self || token.isCancelled())
        co_return;
    setCreateStage(stageOutline);
    co_await Clock::shared().sleep(stageThreeAfter, token);
    if (!self || token.isCancelled())
        co_return;
    setCreateStage(stageScript);
}

DramaStore::ListContent DramaStore::listContent() const
{
    if (!m_projects.isEmpty())
        return ListContent::List;
    if (m_listLoading)
        return ListContent::Loading;
    if (m_listError)
        return ListContent::Error;
    return ListContent::Empty;
}

QCoro::Task<> DramaStore::loadProjects(bool demo, CancelToken pageGone)
{
    if (demo) {
        seedDemoIfNeeded();
        co_return;
    }
    QPointer<DramaStore> self(this);
    const LatestReply::Ticket session = m_sessions.watch();
    const LatestReply::Ticket mine = m_listLoads.take();
    setListLoading(true);
    setListError(std::nullopt);

    CallOutcome<DramaProjectListResponse> loaded;
    {
        const CallCancel call({ sessionToken(), pageGone });
        loaded = co_await outcomeOf(APIClient::shared().get<DramaProjectListResponse>(
            projectsPath, noQuery, std::nullopt, false, call.token()));
    }
    if (!self || !session.current() || !mine.current())
        co_return;
    // A load whose page went ends without a word.
    if (!pageGone.isCancelled()) {
        if (loaded.ok())
            setProjects(loaded.reply->projects);
        else
            setListError(loaded.failureText(QStringLiteral("加载失败")));
    }
    setListLoading(false);
}

QCoro::Task<> DramaStore::deleteProject(QString id, bool demo)
{
    if (demo) {
        QList<DramaProject> kept = m_projects;
        kept.removeIf([&id](const DramaProject& p) { return p.id == id; });
        setProjects(kept);
        if (m_openedID == id)
            closeDetail(true);
        toast(QStringLiteral("项目已删除"));
        co_return;
    }
    QPointer<DramaStore> self(this);
    const LatestReply::Ticket session = m_sessions.watch();
    const auto deleted
        = co_await outcomeOf(APIClient::shared().deleteJSON<DramaDeleteResult>(projectPath(id), sessionToken()));
    if (!self || !session.current())
        co_return;
    if (!deleted.ok()) {
        toast(deleted.failureText(QStringLiteral("删除失败")), true);
        co_return;
    }
    if (m_openedID == id)
        closeDetail(false);
    toast(QStringLiteral("项目已删除"));
    co_await loadProjects(false);
}

QCoro::Task<> DramaStore::openDetail(QString id, bool demo)
{
    QPointer<DramaStore> self(this);
    const LatestReply::Ticket session = m_sessions.watch();
    // A load of the project opened before is of no use any more. The epoch
    // moves first: a cancelled call may resume at once.
    const LatestReply::Ticket opening = m_openings.take();
    m_openCancel = std::make_unique<CancelSource>();
    // A batch or a composition of the project open before belongs to that
    // board: kept, the watchdog would judge this project by the other's mark.
    m_batches.bump();
    m_batchTask.reset();
    setBatch(std::nullopt);
    setComposing(false);
    setComposeMark(std::nullopt);
    setOpenedID(id);
    setDetail(std::nullopt);
    setDetailLoading(true);

    if (demo) {
        const auto it
            = std::find_if(m_projects.cbegin(), m_projects.cend(), [&id](const DramaProject& p) { return p.id == id; });
        setDetail(it != m_projects.cend() ? *it : demoBoardProject(id));
        setDetailLoading(false);
        for (const DramaShot& shot : m_detail->shotList()) {
            if (shot.frameStatus == DramaStepStatus::rendering)
                scheduleDemoStep(shot.id, QStringLiteral("frameStatus"), demoFrameAfter);
            if (shot.videoStatus == DramaStepStatus::rendering)
                scheduleDemoStep(shot.id, QStringLiteral("videoStatus"), demoVideoAfter);
        }
        co_return;
    }

    CallOutcome<DramaProjectDetailResponse> loaded;
    {
        const CallCancel call({ sessionToken(), m_openCancel->token() });
        loaded = co_await outcomeOf(APIClient::shared().get<DramaProjectDetailResponse>(
            projectPath(id), noQuery, std::nullopt, false, call.token()));
    }
    // Left while it loaded: nothing to say and nothing to watch.
    if (!self || !session.current() || !opening.current())
        co_return;
    if (loaded.ok()) {
        setDetail(loaded.reply->project);
        setDetailLoading(false);
    } else {
        setDetailLoading(false);
        toast(loaded.failureText(QStringLiteral("项目加载失败")), true);
    }
    startWatchdog(false);
}

void DramaStore::closeDetail(bool demo)
{
    // Epochs first: a cancelled task may resume at once and must find itself stale.
    m_openings.bump();
    m_batches.bump();
    m_batchTask.reset();
    m_watchdog.reset();
    m_openCancel = std::make_unique<CancelSource>();
    setOpenedID(std::nullopt);
    setDetail(std::nullopt);
    // Its load, if any, was dropped with it.
    setDetailLoading(false);
    setBatch(std::nullopt);
    setComposing(false);
    setComposeMark(std::nullopt);
    loadProjects(demo);
}

void DramaStore::stopAll()
{
    // Everything the ended sign-in started stops here and applies nothing later.
    // Epochs first: a cancelled task may resume at once and must find itself stale.
    m_sessions.bump();
    m_openings.bump();
    m_listLoads.bump();
    m_batches.bump();
    m_watchdog.reset();
    m_batchTask.reset();
    m_demoTasks = std::make_unique<CancelSource>();
    m_session = std::make_unique<CancelSource>();
    m_openCancel = std::make_unique<CancelSource>();
    m_listPage = std::make_unique<CancelSource>();

    setOpenedID(std::nullopt);
    setDetail(std::nullopt);
    setBatch(std::nullopt);
    setComposing(false);
    setComposeMark(std::nullopt);
    setProjects({});
    // What the stopped work would have reset on its way out.
    setListLoading(false);
    setListError(std::nullopt);
    setCreating(false);
    setCreateStage(QString());
    setCreatedProjectID(std::nullopt);
    setDetailLoading(false);
    setShotBusy({});
    Q_EMIT stopped();
}

// Shots ----------------------------------------------------------------------

QCoro::Task<> DramaStore::addShot(QString sceneDesc, QString dialogue, bool demo)
{
    if (!m_openedID)
        co_return;
    if (demo) {
        if (m_detail) {
            const QList<DramaShot> shots = m_detail->shotList();
            qint64 highest = 0;
            for (const DramaShot& s : shots)
                highest = std::max(highest, s.order);
            DramaShot shot = pendingShot(
                QStringLiteral("demo-shot-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8), *m_openedID,
                ModelSupport::saturatingAdd(highest, 1), sceneDesc,
                dialogue.isEmpty() ? std::nullopt : std::optional<QString>(dialogue), m_detail->episodeSec.value_or(6));
            DramaProject project = *m_detail;
            project.shots = shots + QList<DramaShot> { shot };
            setDetail(project);
        }
        toast(QStringLiteral("分镜已添加"));
        co_return;
    }

    QPointer<DramaStore> self(this);
    const LatestReply::Ticket session = m_sessions.watch();
    const LatestReply::Ticket opening = m_openings.watch();
    DramaShotInput input;
    input.sceneDesc = sceneDesc;
    if (!dialogue.isEmpty())
        input.dialogue = dialogue;
    DramaShotsCreateBody body;
    body.shots = { input };
    const QString path = projectPath(*m_openedID) + QStringLiteral("/shots");

    const auto added = co_await outcomeOf(
        APIClient::shared().post<DramaProjectDetailResponse>(path, body, std::nullopt, sessionToken()));
    if (!self || !session.current())
        co_return;
    if (!added.ok()) {
        toast(added.failureText(QStringLiteral("添加失败")), true);
        co_return;
    }
    if (opening.current())
        setDetail(added.reply->project);
    toast(QStringLiteral("分镜已添加"));
}

QCoro::Task<> DramaStore::deleteShot(DramaShot shot, bool demo)
{
    if (demo) {
        if (m_detail) {
            QList<DramaShot> kept;
            for (const DramaShot& s : m_detail->shotList()) {
                if (s.id != shot.id)
                    kept.append(s);
            }
            for (qsizetype i = 0; i < kept.size(); ++i)
                kept[i].order = i + 1;
            DramaProject project = *m_detail;
            project.shots = kept;
            setDetail(project);
        }
        toast(QStringLiteral("分镜已删除"));
        co_return;
    }

    QPointer<DramaStore> self(this);
    const LatestReply::Ticket session = m_sessions.watch();
    const auto deleted
        = co_await outcomeOf(APIClient::shared().deleteJSON<DramaDeleteResult>(shotPath(shot.id), sessionToken()));
    if (!self || !session.current())
        co_return;
    if (!deleted.ok()) {
        toast(deleted.failureText(QStringLiteral("删除失败")), true);
        co_return;
    }
    toast(QStringLiteral("分镜已删除"));
    co_await refreshDetailSilently(false);
}

QCoro::Task<> DramaStore::moveShot(DramaShot shot, qint64 delta, bool demo)
{
    const qint64 newOrder = ModelSupport::saturatingAdd(shot.order, delta);
    if (newOrder < 1 || !m_detail || newOrder > m_detail->shotList().size())
        co_return;

    if (demo) {
        QList<DramaShot> shots = m_detail->shotList();
        const auto from
            = std::find_if(shots.cbegin(), shots.cend(), [&shot](const DramaShot& s) { return s.id == shot.id; });
        const auto to = std::find_if(
            shots.cbegin(), shots.cend(), [newOrder](const DramaShot& s) { return s.order == newOrder; });
        if (from == shots.cend() || to == shots.cend())
            co_return;
        shots.swapItemsAt(from - shots.cbegin(), to - shots.cbegin());
        for (qsizetype i = 0; i < shots.size(); ++i)
            shots[i].order = i + 1;
        DramaProject project = *m_detail;
        project.shots = shots;
        setDetail(project);
        co_return;
    }

    QPointer<DramaStore> self(this);
    const LatestReply::Ticket session = m_sessions.watch();
    const LatestReply::Ticket opening = m_openings.watch();
    DramaShotPatchBody body;
    body.order = newOrder;
    const auto patched
        = co_await outcomeOf(APIClient::shared().patchJSON<DramaShotResponse>(shotPath(shot.id), body, sessionToken()));
    if (!self || !session.current())
        co_return;
    if (!patched.ok()) {
        toast(patched.failureText(QStringLiteral("排序失败")), true);
        co_return;
    }
    if (opening.current())
        replaceShot(patched.reply->shot);
    co_await refreshDetailSilently(false);
}

QCoro::Task<> DramaStore::saveShot(DramaShot shot, QString sceneDesc, QString dialogue, qint64 durationSec, bool demo)
{
    if (demo) {
        demoMutateShot(shot.id, [&](QHash<QString, QString>& kv) {
            kv.insert(QStringLiteral("sceneDesc"), sceneDesc);
            kv.insert(QStringLiteral("dialogue"), dialogue);
            kv.insert(QStringLiteral("durationSec"), QString::number(durationSec));
        });
        toast(QStringLiteral("已保存"));
        co_return;
    }

    QPointer<DramaStore> self(this);
    const LatestReply::Ticket session = m_sessions.watch();
    const LatestReply::Ticket opening = m_openings.watch();
    DramaShotPatchBody body;
    body.sceneDesc = sceneDesc;
    if (!dialogue.isEmpty())
        body.dialogue = dialogue;
    body.durationSec = durationSec;
    const auto patched
        = co_await outcomeOf(APIClient::shared().patchJSON<DramaShotResponse>(shotPath(shot.id), body, sessionToken()));
    if (!self || !session.current())
        co_return;
    if (!patched.ok()) {
        toast(patched.failureText(QStringLiteral("保存失败")), true);
        co_return;
    }
    if (opening.current())
        replaceShot(patched.reply->shot);
    toast(QStringLiteral("已保存"));
}

void DramaStore::replaceShot(const DramaShot& shot)
{
    if (!m_detail)
        return;
    QList<DramaShot> shots = m_detail->shotList();
    for (DramaShot& s : shots) {
        if (s.id == shot.id)
            s = shot;
    }
    DramaProject project = *m_detail;
    project.shots = shots;
    setDetail(project);
}

// Renders and the watchdog -----------------------------------------------------

QCoro::Task<> DramaStore::renderFrame(DramaShot shot, bool demo)
{
    return render(std::move(shot), Step::Frame, demo);
}

QCoro::Task<> DramaStore::renderVideo(DramaShot shot, bool demo)
{
    return render(std::move(shot), Step::Video, demo);
}

QCoro::Task<> DramaStore::render(DramaShot shot, Step step, bool demo)
{
    if (m_shotBusy.contains(shot.id))
        co_return;
    QSet<QString> busy = m_shotBusy;
    busy.insert(shot.id);
    setShotBusy(busy);
    const QString key = step == Step::Frame ? QStringLiteral("frameStatus") : QStringLiteral("videoStatus");
    const QString label = step == Step::Frame ? QStringLiteral("静帧") : QStringLiteral("视频");

    QPointer<DramaStore> self(this);
    const LatestReply::Ticket session = m_sessions.watch();
    const auto release = [self, session, id = shot.id] {
        if (self && session.current() && self->m_shotBusy.contains(id)) {
            QSet<QString> rest = self->m_shotBusy;
            rest.remove(id);
            self->setShotBusy(rest);
        }
    };

    if (demo) {
        demoMutateShot(shot.id, [&key](QHash<QString, QString>& kv) { kv.insert(key, DramaStepStatus::rendering); });
        scheduleDemoStep(shot.id, key, step == Step::Frame ? demoFrameAfter : demoVideoAfter);
        release();
        co_return;
    }

    const LatestReply::Ticket opening = m_openings.watch();
    const QString path
        = shotPath(shot.id) + (step == Step::Frame ? QStringLiteral("/frame") : QStringLiteral("/video"));
    const DramaEmptyBody body;
    CallOutcome<DramaShotStepResult> rendered;
    {
        const CallCancel call({ sessionToken() }, longTimeout);
        const double timeout = double(longTimeout.count());
        rendered = co_await outcomeOf(APIClient::shared().post<DramaShotStepResult>(path, body, timeout, call.token()));
    }
    if (!self || !session.current())
        co_return;
    if (rendered.ok()) {
        co_await handleStepResult(*rendered.reply, label, opening);
    } else if (rendered.error) {
        co_await handleRenderError(*rendered.error, label, opening);
    } else {
        toast(label + networkBackgroundSuffix);
        if (opening.current()) {
            startWatchdog(false);
            co_await refreshDetailSilently(false);
        }
    }
    release();
}

QCoro::Task<> DramaStore::handleStepResult(DramaShotStepResult result, QString label, LatestReply::Ticket opening)
{
    if (result.status == DramaStepStatus::done) {
        toast(label + QStringLiteral("完成 ✨"));
    } else if (result.status == DramaStepStatus::rendering) {
        toast(label + QStringLiteral("已转后台渲染，完成后自动更新"));
        if (opening.current())
            startWatchdog(false);
    } else {
        toast(label + QStringLiteral("失败：") + result.error.value_or(QStringLiteral("请重试")), true);
    }
    // The follow-up belongs to the project the render was asked in.
    if (opening.current())
        co_await refreshDetailSilently(false);
}

QCoro::Task<> DramaStore::handleRenderError(APIError error, QString label, LatestReply::Ticket opening)
{
    if (error.mayHaveGoneThrough()) {
        toast(label + networkBackgroundSuffix);
        if (opening.current())
            startWatchdog(false);
    } else {
        toast(error.message, true);
    }
    if (opening.current())
        co_await refreshDetailSilently(false);
}

void DramaStore::startWatchdog(bool demo)
{
    if (demo)
        return;
    // One per store: a new start replaces the running one.
    m_watchdog = std::make_unique<CancelSource>();
    watchdogLoop(m_watchdog->token());
}

QCoro::Task<> DramaStore::watchdogLoop(CancelToken token)
{
    QPointer<DramaStore> self(this);
    while (!token.isCancelled()) {
        co_await Clock::shared().sleep(watchdogInterval, token);
        if (!self || token.isCancelled())
            co_return;
        watchdogTick();
    }
}

void DramaStore::watchdogTick()
{
    if (!m_openedID)
        return;
    if (!(m_detail && m_detail->anyRendering()) && !m_composing)
        return;
    // Not awaited: a slow reply never delays the next tick. Nor ordered by a
    // ticket of its own: each refresh brings the project as the service holds
    // it, and only the project's opening decides whether it still applies.
    refreshDetailSilently(false);
    // Judged on the project held now, before that refresh answers.
    if (m_composing && m_detail && m_detail->status == DramaStepStatus::done && m_detail->updatedAt
        && (!m_composeMark || *m_composeMark != *m_detail->updatedAt)) {
        setComposing(false);
        setComposeMark(std::nullopt);
        toast(QStringLiteral("整集合成完成 🎉"));
    }
}

QCoro::Task<> DramaStore::refreshDetailSilently(bool demo)
{
    if (demo || !m_openedID)
        co_return;
    QPointer<DramaStore> self(this);
    const LatestReply::Ticket opening = m_openings.watch();
    const QString path = projectPath(*m_openedID);
    CallOutcome<DramaProjectDetailResponse> loaded;
    {
        const CallCancel call({ sessionToken(), m_openCancel->token() });
        loaded = co_await outcomeOf(
            APIClient::shared().get<DramaProjectDetailResponse>(path, noQuery, std::nullopt, false, call.token()));
    }
    if (self && loaded.ok() && opening.current())
        setDetail(loaded.reply->project);
}

// Batches and composition -------------------------------------------------------

void DramaStore::batchFrames(bool demo)
{
    QList<DramaShot> chosen;
    if (m_detail) {
        for (const DramaShot& s : m_detail->shotList()) {
            if (s.frameStatus != DramaStepStatus::done)
                chosen.append(s);
        }
    }
    if (chosen.isEmpty()) {
        toast(QStringLiteral("全部镜头都已有静帧 ✅"));
        return;
    }
    runBatch(QStringLiteral("静帧"), chosen, Step::Frame, demo);
}

void DramaStore::batchVideos(bool demo)
{
    QList<DramaShot> chosen;
    if (m_detail) {
        for (const DramaShot& s : m_detail->shotList()) {
            if (s.frameStatus == DramaStepStatus::done && s.videoStatus != DramaStepStatus::done)
                chosen.append(s);
        }
    }
    if (chosen.isEmpty()) {
        toast(QStringLiteral("没有可转视频的镜头（需先有静帧）"));
        return;
    }
    runBatch(QStringLiteral("视频"), chosen, Step::Video, demo);
}

void DramaStore::runBatch(const QString& kind, const QList<DramaShot>& shots, Step step, bool demo)
{
    const LatestReply::Ticket serial = m_batches.take();
    m_batchTask = std::make_unique<CancelSource>();
    setBatch(DramaBatch { kind, shots.size(), 0, 0, true });
    batchLoop(shots, step, demo, serial, m_batchTask->token());
}

QCoro::Task<> DramaStore::batchLoop(
    QList<DramaShot> shots, Step step, bool demo, LatestReply::Ticket serial, CancelToken token)
{
    QPointer<DramaStore> self(this);
    // A batch stopped or replaced ends where it notices, and never writes the
    // record, which belongs to the batch running now.
    const auto owner = [&] { return self && !token.isCancelled() && serial.current(); };
    const QString kind = m_batch ? m_batch->kindLabel : QString();
    qint64 failures = 0;
    for (qsizetype i = 0; i < shots.size(); ++i) {
        if (!owner())
            co_return;
        if (m_batch) {
            DramaBatch progress = *m_batch;
            progress.done = i;
            progress.failed = failures;
            setBatch(progress);
        }
        const bool ok = co_await renderSilent(shots.at(i), step, demo, token);
        if (!owner())
            co_return;
        if (!ok)
            ++failures;
        co_await refreshDetailSilently(demo);
    }
    if (!owner())
        co_return;
    if (m_batch) {
        DramaBatch end = *m_batch;
        end.done = shots.size();
        end.failed = failures;
        end.running = false;
        setBatch(end);
    }
    if (failures > 0)
        toast(kind + QStringLiteral("批量结束：") + QString::number(failures) + QStringLiteral(" 镜失败"), true);
    else
        toast(QStringLiteral("全部") + kind + QStringLiteral("完成 ✨"));
    co_await Clock::shared().sleep(batchRecordLinger, token);
    if (self && serial.current())
        setBatch(std::nullopt);
}

QCoro::Task<bool> DramaStore::renderSilent(DramaShot shot, Step step, bool demo, CancelToken token)
{
    const QString key = step == Step::Frame ? QStringLiteral("frameStatus") : QStringLiteral("videoStatus");
    if (demo) {
        demoMutateShot(shot.id, [&key](QHash<QString, QString>& kv) { kv.insert(key, DramaStepStatus::rendering); });
        scheduleDemoStep(shot.id, key, demoBatchStepDoneAfter);
        co_await Clock::shared().sleep(demoBatchStepNextAfter, token);
        co_return true;
    }
    const QString path
        = shotPath(shot.id) + (step == Step::Frame ? QStringLiteral("/frame") : QStringLiteral("/video"));
    const DramaEmptyBody body;
    const CallCancel call({ sessionToken(), token }, longTimeout);
    const double timeout = double(longTimeout.count());
    try {
        const DramaShotStepResult reply
            = co_await APIClient::shared().post<DramaShotStepResult>(path, body, timeout, call.token());
        co_return reply.status != DramaStepStatus::failed;
    } catch (const APIError& e) {
        // No answer at all: the step goes on in the background.
        co_return e.mayHaveGoneThrough();
    } catch (...) {
        co_return false;
    }
}

void DramaStore::cancelBatch()
{
    m_batches.bump();
    m_batchTask.reset();
    setBatch(std::nullopt);
    toast(QStringLiteral("已停止批量（在途镜头后台继续）"));
}

QCoro::Task<> DramaStore::compose(bool demo)
{
    if (!m_openedID)
        co_return;
    QPointer<DramaStore> self(this);
    const LatestReply::Ticket session = m_sessions.watch();
    const LatestReply::Ticket opening = m_openings.watch();
    const QString projectID = *m_openedID;
    setComposeMark(m_detail ? m_detail->updatedAt : std::nullopt);
    setComposing(true);
    const auto settle = [self, opening] {
        if (self && opening.current()) {
            self->setComposing(false);
            self->setComposeMark(std::nullopt);
        }
    };

    if (demo) {
        co_await Clock::shared().sleep(demoCompose, sessionToken());
        if (!self || !session.current())
            co_return;
        settle();
        if (opening.current()) {
            const QString episode = QStringLiteral("demo://episode/") + projectID;
            demoMutateProject([&episode](QHash<QString, QString>& kv) {
                kv.insert(QStringLiteral("status"), QStringLiteral("done"));
                kv.insert(QStringLiteral("episodeUrl"), episode);
            });
        }
        toast(QStringLiteral("整集合成完成 🎉"));
        co_return;
    }

    const DramaComposeBody body { true, true };
    const QString path = projectPath(projectID) + QStringLiteral("/compose");
    CallOutcome<DramaComposeResult> composed;
    {
        const CallCancel call({ sessionToken() }, longTimeout);
        const double timeout = double(longTimeout.count());
        composed = co_await outcomeOf(APIClient::shared().post<DramaComposeResult>(path, body, timeout, call.token()));
    }
    const bool ok = composed.ok();
    const std::optional<APIError>& error = composed.error;
    if (!self || !session.current())
        co_return;
    if (ok) {
        settle();
        toast(QStringLiteral("整集合成完成 🎉"));
        if (opening.current())
            co_await refreshDetailSilently(false);
    } else if (error && error->mayHaveGoneThrough()) {
        // Still composing on the service: the watchdog sees it end.
        toast(QStringLiteral("合成耗时较长，转后台等待（完成后自动提示）"));
        if (opening.current())
            startWatchdog(false);
    } else {
        settle();
        toast(error ? error->message : QStringLiteral("合成失败，请重试"), true);
    }
}

qint64 DramaStore::frameRate() const
{
    const auto& pricing = PricingStore::shared().pricing();
    return pricing && pricing->dramaRates ? pricing->dramaRates->framePerShot : fallbackFrameRate;
}

qint64 DramaStore::videoRatePerSec() const
{
    const auto& pricing = PricingStore::shared().pricing();
    return pricing && pricing->dramaRates ? pricing->dramaRates->videoPerSec : fallbackVideoRatePerSec;
}

qint64 DramaStore::remainingEstimate(const DramaProject& project) const
{
    // Rates and lengths come from the service: the sum saturates.
    const qint64 frame = frameRate();
    const qint64 video = videoRatePerSec();
    qint64 sum = 0;
    for (const DramaShot& shot : project.shotList()) {
        if (shot.frameStatus != DramaStepStatus::done)
            sum = ModelSupport::saturatingAdd(sum, frame);
        if (shot.videoStatus != DramaStepStatus::done)
            sum = ModelSupport::saturatingAdd(sum, ModelSupport::saturatingMul(video, shot.durationSec));
    }
    return sum;
}

qint64 DramaStore::detailRemainingEstimate() const
{
    return m_detail ? remainingEstimate(*m_detail) : 0;
}

// Demo simulation -------------------------------------------------------------

QList<DramaShot> DramaStore::demoScriptShots(const QString& projectID, qint64 episodeSec)
{
    QList<DramaShot> shots;
    qint64 order = 0;
    for (const DemoScene& scene : demoScript) {
        ++order;
        shots.append(pendingShot(projectID + QStringLiteral("-s") + QString::number(order), projectID, order,
            QString::fromUtf16(scene.scene),
            scene.dialogue ? std::optional<QString>(QString::fromUtf16(scene.dialogue)) : std::nullopt, episodeSec));
    }
    return shots;
}

DramaProject DramaStore::demoBoardProject(const QString& id)
{
    QList<DramaShot> shots = demoScriptShots(id, 6);
    const QString frames[] = { DramaStepStatus::done, DramaStepStatus::done, DramaStepStatus::done,
        DramaStepStatus::done, DramaStepStatus::failed };
    const QString videos[] = { DramaStepStatus::done, DramaStepStatus::rendering, DramaStepStatus::pending,
        DramaStepStatus::pending, DramaStepStatus::pending };
    for (qsizetype i = 0; i < shots.size(); ++i) {
        shots[i].frameStatus = frames[i];
        shots[i].videoStatus = videos[i];
    }
    shots.append(pendingShot(id + QStringLiteral("-s6"), id, 6,
        QStringLiteral("片尾：雨停，便利店灯光渐暗，黑伞静静躺在收银台上"), std::nullopt, 6));

    DramaProject project;
    project.id = id;
    project.title = demoTitle;
    project.synopsis = QStringLiteral("深夜便利店，每位顾客都买走同一把黑伞，直到最后一位顾客把伞留在了收银台上……");
    project.style = QStringLiteral("日系动画");
    project.status = QStringLiteral("shooting");
    project.episodeSec = 6;
    project.voicePreset = QStringLiteral("narrator");
    project.shots = shots;
    return project;
}

DramaProject DramaStore::demoDraftProject()
{
    const QString id = QStringLiteral("demo-drama-2");
    DramaProject project;
    project.id = id;
    project.title = QStringLiteral("酸橙冰山漂流记");
    project.synopsis = QString();
    project.style = QStringLiteral("像素风");
    project.status = QStringLiteral("boarding");
    project.episodeSec = 5;
    project.voicePreset = QStringLiteral("female_young");
    project.shots = QList<DramaShot> {
        pendingShot(id + QStringLiteral("-s1"), id, 1, QStringLiteral("像素海面上，一座酸橙色的冰山缓缓漂流"),
            QStringLiteral("出发！"), 5),
        pendingShot(id + QStringLiteral("-s2"), id, 2, QStringLiteral("冰山顶上，小企鹅竖起像素旗帜"), std::nullopt, 5),
    };
    return project;
}

void DramaStore::seedDemoIfNeeded()
{
    if (!m_projects.isEmpty())
        return;
    setProjects({ demoBoardProject(QStringLiteral("demo-drama-1")), demoDraftProject() });
}

QCoro::Task<std::optional<QString>> DramaStore::demoCreate(
    QString title, QString synopsis, QString style, qint64 episodeSec, bool aiMode)
{
    QPointer<DramaStore> self(this);
    const LatestReply::Ticket session = m_sessions.watch();
    const CancelToken token = sessionToken();
    const bool hold = m_launchArguments.contains(QStringLiteral("-demoDramaStageHold"));
    const auto wait = [&token](std::chrono::milliseconds d) { return Clock::shared().sleep(d, token); };
    if (aiMode) {
        setCreateStage(stageUnderstanding);
        co_await wait(demoStageStep);
        if (!self || !session.current())
            co_return std::nullopt;
        setCreateStage(stageOutline);
        co_await wait(demoStageStep);
        if (!self || !session.current())
            co_return std::nullopt;
        setCreateStage(stageScript);
        co_await wait(hold ? std::chrono::milliseconds(demoStageHold) : demoStageStep);
    } else {
        co_await wait(demoManualCreate);
    }
    if (!self || !session.current())
        co_return std::nullopt;

    const QString id = QStringLiteral("demo-drama-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(6);
    DramaProject project;
    project.id = id;
    project.title = !title.isEmpty() ? title : (aiMode ? demoTitle : QStringLiteral("未命名项目"));
    project.synopsis = aiMode ? synopsis : QString();
    project.style = style;
    project.shots = aiMode ? demoScriptShots(id, episodeSec) : QList<DramaShot> {};
    project.status = project.shots->isEmpty() ? QStringLiteral("draft") : QStringLiteral("boarding");
    project.episodeSec = episodeSec;
    QList<DramaProject> projects = m_projects;
    projects.prepend(project);
    setProjects(projects);
    toast(QStringLiteral("项目已创建（AI 拆解）🎬"));
    setCreatedProjectID(id);
    co_return id;
}

void DramaStore::scheduleDemoStep(const QString& shotID, const QString& key, std::chrono::milliseconds doneAfter)
{
    demoStep(shotID, key, doneAfter, m_demoTasks->token());
}

QCoro::Task<> DramaStore::demoStep(QString shotID, QString key, std::chrono::milliseconds doneAfter, CancelToken token)
{
    QPointer<DramaStore> self(this);
    co_await Clock::shared().sleep(doneAfter, token);
    if (!self || token.isCancelled())
        co_return;
    demoMutateShot(shotID, [&key](QHash<QString, QString>& kv) { kv.insert(key, DramaStepStatus::done); });
}

void DramaStore::demoMutateShot(const QString& shotID, const ShotChange& change)
{
    if (!m_detail)
        return;
    QList<DramaShot> shots = m_detail->shotList();
    for (DramaShot& shot : shots) {
        if (shot.id != shotID)
            continue;
        QHash<QString, QString> kv {
            { QStringLiteral("frameStatus"), shot.frameStatus },
            { QStringLiteral("videoStatus"), shot.videoStatus },
            { QStringLiteral("sceneDesc"), shot.sceneDesc },
            { QStringLiteral("dialogue"), shot.dialogue.value_or(QString()) },
            { QStringLiteral("durationSec"), QString::number(shot.durationSec) },
        };
        change(kv);
        if (const auto it = kv.constFind(QStringLiteral("frameStatus")); it != kv.cend())
            shot.frameStatus = *it;
        if (const auto it = kv.constFind(QStringLiteral("videoStatus")); it != kv.cend())
            shot.videoStatus = *it;
        if (const auto it = kv.constFind(QStringLiteral("sceneDesc")); it != kv.cend())
            shot.sceneDesc = *it;
        if (const auto it = kv.constFind(QStringLiteral("dialogue")); it != kv.cend())
            shot.dialogue = it->isEmpty() ? std::nullopt : std::optional<QString>(*it);
        if (const auto it = kv.constFind(QStringLiteral("durationSec")); it != kv.cend()) {
            bool ok = false;
            const qint64 seconds = it->toLongLong(&ok, 10);
            if (ok && !it->isEmpty())
                shot.durationSec = seconds;
        }
    }
    DramaProject project = *m_detail;
    project.shots = shots;
    setDetail(project);
}

void DramaStore::demoMutateProject(const ProjectChange& change)
{
    if (!m_detail)
        return;
    QHash<QString, QString> kv { { QStringLiteral("status"), m_detail->status },
        { QStringLiteral("episodeUrl"), m_detail->episodeUrl.value_or(QString()) } };
    change(kv);
    const auto entry = [&kv](const QString& key) -> std::optional<QString> {
        const auto it = kv.constFind(key);
        return it != kv.cend() ? std::optional<QString>(*it) : std::nullopt;
    };
    setDetail(m_detail->replacing(entry(QStringLiteral("status")), entry(QStringLiteral("episodeUrl"))));
}

// QML entry points --------------------------------------------------------------

void DramaStore::startCreateProject(const QString& title, const QString& synopsis, const QString& style,
    qint64 episodeSec, const QString& voicePreset, bool demo)
{
    [](QPointer<DramaStore> self, QCoro::Task<std::optional<QString>> task) -> QCoro::Task<> {
        const std::optional<QString> id = co_await std::move(task);
        if (self)
            Q_EMIT self->createFinished(id ? QVariant(*id) : QVariant::fromValue(nullptr));
    }(this, createProject(title, synopsis, style, episodeSec, voicePreset, demo));
}

void DramaStore::startLoadProjects(bool demo)
{
    loadProjects(demo, m_listPage->token());
}

void DramaStore::leaveProjectList()
{
    m_listPage = std::make_unique<CancelSource>();
}

void DramaStore::startDeleteProject(const QString& id, bool demo)
{
    deleteProject(id, demo);
}

void DramaStore::startOpenDetail(const QString& id, bool demo)
{
    openDetail(id, demo);
}

void DramaStore::clearCreatedProjectID()
{
    setCreatedProjectID(std::nullopt);
}

void DramaStore::startAddShot(const QString& sceneDesc, const QString& dialogue, bool demo)
{
    addShot(sceneDesc, dialogue, demo);
}

void DramaStore::startDeleteShot(const DramaShot& shot, bool demo)
{
    deleteShot(shot, demo);
}

void DramaStore::startMoveShot(const DramaShot& shot, qint64 delta, bool demo)
{
    moveShot(shot, delta, demo);
}

void DramaStore::startSaveShot(
    const DramaShot& shot, const QString& sceneDesc, const QString& dialogue, qint64 durationSec, bool demo)
{
    saveShot(shot, sceneDesc, dialogue, durationSec, demo);
}

void DramaStore::startRenderFrame(const DramaShot& shot, bool demo)
{
    renderFrame(shot, demo);
}

void DramaStore::startRenderVideo(const DramaShot& shot, bool demo)
{
    renderVideo(shot, demo);
}

void DramaStore::startCompose(bool demo)
{
    compose(demo);
}

// Properties --------------------------------------------------------------------

QVariantList DramaStore::projectsValue() const
{
    return ModelSupport::listValue(m_projects);
}

QVariant DramaStore::listErrorValue() const
{
    return ModelSupport::optionalValue(m_listError);
}

QVariant DramaStore::createdProjectIDValue() const
{
    return ModelSupport::optionalValue(m_createdProjectID);
}

QVariant DramaStore::openedIDValue() const
{
    return ModelSupport::optionalValue(m_openedID);
}

QVariant DramaStore::detailValue() const
{
    return ModelSupport::optionalValue(m_detail);
}

QStringList DramaStore::shotBusyList() const
{
    QStringList ids(m_shotBusy.cbegin(), m_shotBusy.cend());
    ids.sort();
    return ids;
}

QVariant DramaStore::batchValue() const
{
    return ModelSupport::optionalValue(m_batch);
}

QVariant DramaStore::composeMarkValue() const
{
    return ModelSupport::optionalValue(m_composeMark);
}

QVariantList DramaStore::voicePresets()
{
    QVariantList list;
    for (const auto& [id, label] : DramaCatalog::voicePresets())
        list.append(QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("label"), label } });
    return list;
}

QVariantList DramaStore::episodeSecOptions()
{
    QVariantList list;
    for (const qint64 seconds : DramaCatalog::episodeSecOptions())
        list.append(seconds);
    return list;
}

void DramaStore::setProjects(const QList<DramaProject>& projects)
{
    if (projects == m_projects)
        return;
    m_projects = projects;
    Q_EMIT projectsChanged();
}

void DramaStore::setListLoading(bool on)
{
    if (on == m_listLoading)
        return;
    m_listLoading = on;
    Q_EMIT listLoadingChanged();
}

void DramaStore::setListError(const std::optional<QString>& text)
{
    if (text == m_listError)
        return;
    m_listError = text;
    Q_EMIT listErrorChanged();
}

void DramaStore::setCreating(bool on)
{
    if (on == m_creating)
        return;
    m_creating = on;
    Q_EMIT creatingChanged();
}

void DramaStore::setCreateStage(const QString& text)
{
    if (text == m_createStage)
        return;
    m_createStage = text;
    Q_EMIT createStageChanged();
}

void DramaStore::setCreatedProjectID(const std::optional<QString>& id)
{
    if (id == m_createdProjectID)
        return;
    m_createdProjectID = id;
    Q_EMIT createdProjectIDChanged();
}

void DramaStore::setOpenedID(const std::optional<QString>& id)
{
    if (id == m_openedID)
        return;
    m_openedID = id;
    Q_EMIT openedIDChanged();
}

void DramaStore::setDetail(const std::optional<DramaProject>& project)
{
    if (project == m_detail)
        return;
    m_detail = project;
    Q_EMIT detailChanged();
}

void DramaStore::setDetailLoading(bool on)
{
    if (on == m_detailLoading)
        return;
    m_detailLoading = on;
    Q_EMIT detailLoadingChanged();
}

void DramaStore::setShotBusy(const QSet<QString>& ids)
{
    if (ids == m_shotBusy)
        return;
    m_shotBusy = ids;
    Q_EMIT shotBusyChanged();
}

void DramaStore::setBatch(const std::optional<DramaBatch>& batch)
{
    if (batch == m_batch)
        return;
    m_batch = batch;
    Q_EMIT batchChanged();
}

void DramaStore::setComposing(bool on)
{
    if (on == m_composing)
        return;
    m_composing = on;
    Q_EMIT composingChanged();
}

void DramaStore::setComposeMark(const std::optional<QString>& mark)
{
    if (mark == m_composeMark)
        return;
    m_composeMark = mark;
    Q_EMIT composeMarkChanged();
}
