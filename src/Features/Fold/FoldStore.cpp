#include "Features/Fold/FoldStore.h"

#include "Core/Design/ToastCenter.h"
#include "Shared/APIClient.h"
#include "Shared/CallOutcome.h"
#include "Shared/Clock.h"
#include "Shared/CreditShortage.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <utility>

const QString FoldStore::createdText = QStringLiteral("折页已创建，开始逐面设计 📖");
const QString FoldStore::keptAsDraftText = QStringLiteral("积分余额不足，折页已存为草稿，充值后可续跑");
const QString FoldStore::createTimeoutText = QStringLiteral("请求超时，若项目已创建会出现在列表中");
const QString FoldStore::createFailedText = QStringLiteral("创建失败，请重试");
const QString FoldStore::loadFailedText = QStringLiteral("加载失败");
const QString FoldStore::deletedText = QStringLiteral("项目已删除");
const QString FoldStore::deleteFailedText = QStringLiteral("删除失败，请检查网络后重试");
const QString FoldStore::detailFailedText = QStringLiteral("项目加载失败");
const QString FoldStore::resumedText = QStringLiteral("已继续渲染，逐面出图中 🎨");
const QString FoldStore::resumeFailedText = QStringLiteral("操作失败，请检查网络后重试");
const QString FoldStore::savedRecomposedText = QStringLiteral("已保存并重合成 ✨");
const QString FoldStore::savedText = QStringLiteral("已保存，重抽该面后生效");
const QString FoldStore::saveFailedToastText = QStringLiteral("保存失败，请检查网络后重试");
const QString FoldStore::saveFailedText = QStringLiteral("保存失败");
const QString FoldStore::regeneratedText = QStringLiteral("该面已重出 ✨");
const QString FoldStore::regenerateBackgroundText = QStringLiteral("重抽耗时较长，已转后台渲染并轮询恢复");
const QString FoldStore::regenerateFailedToastText = QStringLiteral("重抽失败，请检查网络后重试");
const QString FoldStore::regenerateFailedText = QStringLiteral("重抽失败");

namespace {

QString projectPath(const QString& id)
{
    return QStringLiteral("/api/fold/") + APIClient::pathSegment(id);
}

void toast(const QString& text, bool isError = false)
{
    ToastCenter::shared().show(text, isError);
}

} // namespace

FoldProject FoldStore::demoProject()
{
    FoldProject p;
    p.id = QStringLiteral("demo-fold-1");
    p.title = QStringLiteral("社区咖啡店开业宣传");
    p.theme = QStringLiteral("咖啡店开业");
    p.brand = QStringLiteral("Sorvex咖啡");
    p.folds = 3;
    p.designMode = QStringLiteral("ai");
    p.status = QStringLiteral("done");
    QList<FoldPanel> panels;
    for (qint64 i = 0; i < 6; ++i) {
        FoldPanel panel;
        panel.index = i;
        panel.label = i == 0 ? QStringLiteral("封面")
            : i == 1         ? QStringLiteral("封底")
                             : QStringLiteral("内页") + QString::number(i - 1);
        panel.imageStatus = QStringLiteral("done");
        panels.append(panel);
    }
    p.panels = panels;
    p.creditsCost = 600;
    return p;
}

bool FoldStore::isDemoFixture(const QString& id) const
{
    return m_demoShown && id == demoProject().id;
}

FoldStore::FoldStore(QObject* parent)
    : QObject(parent)
{
}

FoldStore::~FoldStore()
{
    // Work that resumes now finds its token cancelled or the store gone.
    m_openings.bump();
    stopPolling();
    m_detailCancel->cancel();
}

// Properties -------------------------------------------------------------------

QVariant FoldStore::listErrorValue() const
{
    return ModelSupport::optionalValue(m_listError);
}

QVariant FoldStore::createdProjectIDValue() const
{
    return ModelSupport::optionalValue(m_createdProjectID);
}

QVariant FoldStore::openedIDValue() const
{
    return ModelSupport::optionalValue(m_openedID);
}

QVariant FoldStore::savingPanelValue() const
{
    return ModelSupport::optionalValue(m_savingPanel);
}

QVariant FoldStore::regeneratingPanelValue() const
{
    return ModelSupport::optionalValue(m_regeneratingPanel);
}

#define FOLD_SETTER(Name, Type, member, signal)                                                                        \
    void FoldStore::Name(Type value)                                                                                   \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = value;                                                                                                \
        Q_EMIT signal();                                                                                               \
    }

FOLD_SETTER(setProjects, const QList<FoldProject>&, m_projects, projectsChanged)
FOLD_SETTER(setListLoading, bool, m_listLoading, listLoadingChanged)
FOLD_SETTER(setListError, const std::optional<QString>&, m_listError, listErrorChanged)
FOLD_SETTER(setCreating, bool, m_creating, creatingChanged)
FOLD_SETTER(setCreatedProjectID, const std::optional<QString>&, m_createdProjectID, createdProjectIDChanged)
FOLD_SETTER(setOpenedID, const std::optional<QString>&, m_openedID, openedIDChanged)
FOLD_SETTER(setDetailLoading, bool, m_detailLoading, detailLoadingChanged)
FOLD_SETTER(setRendering, bool, m_rendering, renderingChanged)
FOLD_SETTER(setResuming, bool, m_resuming, resumingChanged)
FOLD_SETTER(setSavingPanel, const std::optional<qint64>&, m_savingPanel, savingPanelChanged)
FOLD_SETTER(setRegeneratingPanel, const std::optional<qint64>&, m_regeneratingPanel, regeneratingPanelChanged)

#undef FOLD_SETTER

void FoldStore::setDetail(const std::optional<FoldProject>& project)
{
    // Every write counts, changed or not: a refresh that began before it is older news.
    m_detailWrites.bump();
    if (m_detail == project)
        return;
    m_detail = project;
    Q_EMIT detailChanged();
}

std::optional<FoldStore::Ticket> FoldStore::ticket() const
{
    if (!m_openedID)
        return std::nullopt;
    return Ticket { m_openings.watch(), *m_openedID };
}

void FoldStore::advanceGeneration()
{
    m_openings.bump();
    // Swapped out before cancelling: loads that resume inside cancel() must
    // already see the new generation.
    const std::unique_ptr<CancelSource> ended = std::exchange(m_detailCancel, std::make_unique<CancelSource>());
    ended->cancel();
}

// Creating ---------------------------------------------------------------------

QCoro::Task<> FoldStore::createProject(
    QString theme, QString brand, QString content, qint64 folds, FoldCatalog::DesignMode mode)
{
    QPointer<FoldStore> self(this);
    const LatestReply::Ticket session = m_sessions.watch();
    setCreating(true);
    const auto lowered = lowerIfNewest(m_creates.take(), [this] { setCreating(false); });

    FoldGenerateBody body;
    body.theme = theme;
    if (!brand.isEmpty())
        body.brand = brand;
    if (!content.isEmpty())
        body.content = content;
    body.folds = folds;
    body.designMode = FoldCatalog::rawValue(mode);
    const QString path = QStringLiteral("/api/fold/generate");
    const std::optional<double> timeout = planTimeout;

    const auto [reply, failure]
        = co_await outcomeOf(APIClient::shared().post<FoldGenerateResponse>(path, body, timeout));
    if (!self)
        co_return;
    if (!session.current())
        co_return; // the session ended meanwhile: its creation is nobody's news now

    if (reply) {
        setCreatedProjectID(reply->project.id);
        if (reply->keptAsDraftForCredits())
            toast(keptAsDraftText, true);
        else
            toast(createdText);
        co_await loadProjects(false);
        co_return;
    }
    if (failure && failure->mayHaveGoneThrough()) {
        // The reply was lost, not necessarily the project: the list shows whether it exists.
        co_await loadProjects(false);
        throw APIError::timedOut(createTimeoutText);
    }
    if (failure)
        throw *failure;
    throw APIError::refused(createFailedText);
}

// The list ---------------------------------------------------------------------

QCoro::Task<> FoldStore::loadProjects(bool demo)
{
    if (demo) {
        m_demoShown = true;
        if (m_projects.isEmpty())
            setProjects({ demoProject() });
        setListError(std::nullopt);
        co_return;
    }
    const LatestReply::Ticket mine = m_listLoads.take();
    const LatestReply::Ticket session = m_sessions.watch();
    setListLoading(true);
    setListError(std::nullopt);

    const QString path = QStringLiteral("/api/fold/projects");
    const auto loaded = co_await outcomeOf(APIClient::shared().get<FoldProjectListResponse>(path));
    // A newer load owns the flag and brings the list.
    if (!mine.current())
        co_return;
    if (session.current()) {
        if (loaded.ok())
            applyListReply(*loaded.reply);
        else
            setListError(loaded.failureText(loadFailedText));
    }
    setListLoading(false);
}

void FoldStore::applyListReply(const FoldProjectListResponse& reply)
{
    setProjects(reply.projects);
}

void FoldStore::startLoadProjects(bool demo)
{
    loadProjects(demo); // never throws
}

QCoro::Task<> FoldStore::deleteProject(QString id)
{
    if (!isDemoFixture(id)) {
        const LatestReply::Ticket session = m_sessions.watch();
        const QString path = projectPath(id);
        const auto deleted = co_await outcomeOf(APIClient::shared().deleteRequest(path));
        if (!session.current())
            co_return;
        if (!deleted.ok()) {
            toast(deleted.failureText(deleteFailedText), true);
            co_return;
        }
    }
    if (m_openedID == id)
        closeDetail();
    QList<FoldProject> kept = m_projects;
    kept.removeIf([&id](const FoldProject& p) { return p.id == id; });
    setProjects(kept);
    toast(deletedText);
}

void FoldStore::startDelete(const QString& id)
{
    deleteProject(id); // never throws
}

// The open project --------------------------------------------------------------

QCoro::Task<> FoldStore::openDetail(QString id)
{
    QPointer<FoldStore> self(this);
    if (isDemoFixture(id)) {
        if (m_openedID == id && m_detail)
            co_return;
        // The demo project is finished and lives here: shown at once, never followed.
        stopPolling();
        advanceGeneration();
        setOpenedID(id);
        const auto listed
            = std::find_if(m_projects.cbegin(), m_projects.cend(), [&id](const FoldProject& p) { return p.id == id; });
        setDetail(listed != m_projects.cend() ? *listed : demoProject());
        m_detailLoads.bump();
        setDetailLoading(false);
        setRendering(false);
        co_return;
    }
    if (m_openedID == id && m_detail) {
        const std::optional<Ticket> before = ticket();
        co_await refreshDetailSilently();
        if (self && before && self->current(*before))
            self->startPolling();
        co_return;
    }

    stopPolling();
    advanceGeneration();
    setOpenedID(id);
    setDetail(std::nullopt);
    const LatestReply::Ticket load = m_detailLoads.take();
    setDetailLoading(true);
    setRendering(false);
    const Ticket mine { m_openings.watch(), id };
    const CancelToken token = m_detailCancel->token();

    const QString path = projectPath(id);
    const QueryItems noQuery;
    const std::optional<double> defaultTimeout;
    const auto loaded = co_await outcomeOf(
        APIClient::shared().get<FoldProjectDetailResponse>(path, noQuery, defaultTimeout, false, token));
    if (!self)
        co_return;
    if (!current(mine)) {
        // Left (or another project opened) while it loaded: nothing to show, nothing to follow.
        if (load.current())
            setDetailLoading(false);
        co_return;
    }
    if (loaded.ok()) {
        applyDetailReply(*loaded.reply);
        setDetailLoading(false);
    } else {
        setDetailLoading(false);
        toast(loaded.failureText(detailFailedText), true);
    }
    // Also after a failed load: its ticks wait for a detail.
    startPolling();
}

void FoldStore::closeDetail()
{
    stopPolling();
    advanceGeneration();
    setOpenedID(std::nullopt);
    setDetail(std::nullopt);
    setRendering(false);
    setResuming(false);
    startLoadProjects(m_demoShown);
}

QCoro::Task<> FoldStore::resumeRender()
{
    const std::optional<Ticket> mine = ticket();
    if (!mine || m_resuming)
        co_return;
    if (isDemoFixture(mine->id)) {
        // Its panels are all drawn: there is nothing to continue.
        toast(resumedText);
        co_return;
    }
    QPointer<FoldStore> self(this);
    setResuming(true);
    const auto lowered = lowerIfNewest(m_resumes.take(), [this] { setResuming(false); });

    const QString path = projectPath(mine->id) + QStringLiteral("/render");
    const auto [reply, failure] = co_await outcomeOf(APIClient::shared().postNoBody<FoldRenderResponse>(path));
    if (!self)
        co_return;
    if (!current(*mine))
        co_return;
    if (reply) {
        setDetail(reply->project);
        setRendering(reply->rendering.value_or(true));
        toast(resumedText);
        startPolling();
        co_return;
    }
    if (failure && isCreditShortage(*failure))
        throw *failure;
    toast(failure ? failure->message : resumeFailedText, true);
}

QCoro::Task<bool> FoldStore::savePanel(FoldPanelPatch patch)
{
    const std::optional<Ticket> mine = ticket();
    if (!mine || m_savingPanel)
        co_return false;
    if (isDemoFixture(mine->id)) {
        applyDemoPatch(patch);
        toast(savedText);
        co_return true;
    }
    QPointer<FoldStore> self(this);
    setSavingPanel(patch.index);
    const auto lowered = lowerIfNewest(m_saves.take(), [this] { setSavingPanel(std::nullopt); });

    FoldPanelPatchBody body;
    body.panels = { patch };
    const QString path = projectPath(mine->id);
    const auto [reply, failure] = co_await outcomeOf(APIClient::shared().patchJSON<FoldPatchResponse>(path, body));
    if (!self)
        co_return true;
    if (!current(*mine))
        co_return true;
    if (reply) {
        setDetail(reply->project);
        toast(reply->recomposed.value_or(false) ? savedRecomposedText : savedText);
        co_return true;
    }
    if (failure) {
        toast(failure->message, true);
        throw *failure;
    }
    toast(saveFailedToastText, true);
    throw APIError::refused(saveFailedText);
}

QCoro::Task<bool> FoldStore::regeneratePanel(qint64 index)
{
    const std::optional<Ticket> mine = ticket();
    if (!mine || m_regeneratingPanel)
        co_return false;
    if (isDemoFixture(mine->id)) {
        // The demo's panels have no pictures to draw again.
        toast(regeneratedText);
        co_return true;
    }
    QPointer<FoldStore> self(this);
    setRegeneratingPanel(index);
    const auto lowered = lowerIfNewest(m_regenerates.take(), [this] { setRegeneratingPanel(std::nullopt); });

    const EmptyBody body;
    const QString path
        = projectPath(mine->id) + QStringLiteral("/panels/") + QString::number(index) + QStringLiteral("/regenerate");
    const std::optional<double> timeout = longTimeout;
    const auto [reply, failure]
        = co_await outcomeOf(APIClient::shared().post<FoldPanelRegenerateResponse>(path, body, timeout));
    if (!self)
        co_return true;
    if (!current(*mine))
        co_return true;
    if (reply) {
        setDetail(reply->project);
        toast(regeneratedText);
        co_return true;
    }
    if (failure && isCreditShortage(*failure))
        throw *failure;
    if (failure && failure->mayHaveGoneThrough()) {
        // The service keeps rendering after the wait ran out: follow it.
        toast(regenerateBackgroundText);
        setRendering(true);
        startPolling();
        co_await refreshDetailSilently();
        co_return true;
    }
    if (failure) {
        toast(failure->message, true);
        throw *failure;
    }
    toast(regenerateFailedToastText, true);
    throw APIError::refused(regenerateFailedText);
}

QCoro::Task<> FoldStore::refreshDetailSilently()
{
    const std::optional<Ticket> mine = ticket();
    if (!mine || isDemoFixture(mine->id))
        co_return;
    QPointer<FoldStore> self(this);
    const LatestReply::Ticket version = m_detailWrites.watch();
    const CancelToken token = m_detailCancel->token();
    ++m_refreshesInFlight;

    const QString path = projectPath(mine->id);
    const QueryItems noQuery;
    const std::optional<double> defaultTimeout;
    // A failure is silent: the next tick tries again.
    const auto loaded = co_await outcomeOf(
        APIClient::shared().get<FoldProjectDetailResponse>(path, noQuery, defaultTimeout, false, token));
    if (!self)
        co_return;
    --m_refreshesInFlight;
    if (!loaded.ok() || !current(*mine) || !version.current())
        co_return;
    applyDetailReply(*loaded.reply);
}

void FoldStore::applyDemoPatch(const FoldPanelPatch& patch)
{
    if (!m_detail || !m_detail->panels)
        return;
    FoldProject project = *m_detail;
    // What the patch leaves out stays as it was.
    const auto take = [](auto& field, const auto& edit) {
        if (edit)
            field = edit;
    };
    for (FoldPanel& panel : *project.panels) {
        if (panel.index != patch.index)
            continue;
        take(panel.title, patch.title);
        take(panel.subtitle, patch.subtitle);
        take(panel.body, patch.body);
        take(panel.footer, patch.footer);
        take(panel.stats, patch.stats);
        take(panel.designBrief, patch.designBrief);
    }
    setDetail(project);
    // The list keeps the edit for the next opening.
    QList<FoldProject> listed = m_projects;
    for (FoldProject& p : listed) {
        if (p.id == project.id)
            p = project;
    }
    setProjects(listed);
}

void FoldStore::applyDetailReply(const FoldProjectDetailResponse& reply)
{
    setDetail(reply.project);
    setRendering(reply.rendering.value_or(false));
}

// Polling ------------------------------------------------------------------------

void FoldStore::startPolling()
{
    stopPolling();
    m_pollCancel = std::make_unique<CancelSource>();
    pollLoop(m_pollCancel->token());
}

void FoldStore::stopPolling()
{
    if (!m_pollCancel)
        return;
    const std::unique_ptr<CancelSource> ended = std::move(m_pollCancel);
    ended->cancel();
}

QCoro::Task<> FoldStore::pollLoop(CancelToken token)
{
    QPointer<FoldStore> self(this);
    while (!token.isCancelled()) {
        co_await Clock::shared().sleep(std::chrono::milliseconds(pollIntervalMs), token);
        if (token.isCancelled() || !self)
            co_return;
        self->tick();
    }
}

void FoldStore::tick()
{
    if (!m_openedID || !m_detail)
        return;
    // One refresh at a time: a slow reply is not overtaken by the next tick's.
    if (m_refreshesInFlight > 0)
        return;
    const FoldProject& d = *m_detail;
    const bool finished = d.status == QLatin1String("done") || d.status == QLatin1String("failed");
    const bool active = d.status == QLatin1String("composing") || d.anyRendering() || m_rendering;
    if (active && !finished)
        refreshDetailSilently(); // never throws
}

// Session end ----------------------------------------------------------------------

void FoldStore::stopAll()
{
    stopPolling();
    m_sessions.bump();
    advanceGeneration();
    setOpenedID(std::nullopt);
    setDetail(std::nullopt);
    setRendering(false);
    setResuming(false);
    setSavingPanel(std::nullopt);
    setRegeneratingPanel(std::nullopt);
    setCreating(false);
    setCreatedProjectID(std::nullopt);
    setProjects({});
    m_demoShown = false;
    Q_EMIT stopped();
}

#include "moc_FoldStore.cpp"
