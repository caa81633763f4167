/*
 * Keeps a list of fold projects in step with the service and reports to views through properties,
 * signals and toasts. Creating, loading and deleting are coroutines: they take tickets before the
 * request, await its outcome and check the tickets again, so a reply that comes too late is
 * dropped. A successful creation ends in a list reload, whereas a deletion removes the entry
 * locally without one. The state views observe goes through setters that signal real changes only.
 */
#include "Features/Fold/FoldProjectList.h"

#include "Features/Fold/FoldCalls.h"

#include <QPointer>

using namespace FoldCalls;

const QString FoldProjectList::createdText = QStringLiteral("折页已创建，开始逐面设计 📖");
const QString FoldProjectList::keptAsDraftText = QStringLiteral("积分余额不足，折页已存为草稿，充值后可续跑");
const QString FoldProjectList::createTimeoutText = QStringLiteral("请求超时，若项目已创建会出现在列表中");
const QString FoldProjectList::createFailedText = QStringLiteral("创建失败，请重试");
const QString FoldProjectList::loadFailedText = QStringLiteral("加载失败");
const QString FoldProjectList::deletedText = QStringLiteral("项目已删除");
const QString FoldProjectList::deleteFailedText = QStringLiteral("删除失败，请检查网络后重试");

FoldProject FoldProjectList::demoProject()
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
        // The two covers come first and the inner pages are counted from 1 after them: i = 2 gives
        // 内页1 and i = 5 gives 内页4.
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

// The id alone is not enough: without a demo load in this session, a project carrying it is
// treated as the service's own and its deletion is sent.
bool FoldProjectList::isDemoFixture(const QString& id) const
{
    return m_demoShown && id == demoProject().id;
}

FoldProjectList::FoldProjectList(QObject* parent)
    : QObject(parent)
{
}

FoldProjectList::~FoldProjectList() = default;

QVariant FoldProjectList::listErrorValue() const
{
    return ModelSupport::optionalValue(m_listError);
}

QVariant FoldProjectList::createdProjectIDValue() const
{
    return ModelSupport::optionalValue(m_createdProjectID);
}

void FoldProjectList::setProjects(const QList<FoldProject>& projects)
{
    // Compared by content, so a reload that brings the same projects emits nothing.
    if (m_projects == projects)
        return;
    m_projects = projects;
    Q_EMIT projectsChanged();
}

void FoldProjectList::setListLoading(bool on)
{
    if (m_listLoading == on)
        return;
    m_listLoading = on;
    Q_EMIT listLoadingChanged();
}

void FoldProjectList::setListError(const std::optional<QString>& text)
{
    if (m_listError == text)
        return;
    m_listError = text;
    Q_EMIT listErrorChanged();
}

void FoldProjectList::setCreating(bool on)
{
    if (m_creating == on)
        return;
    m_creating = on;
    Q_EMIT creatingChanged();
}

void FoldProjectList::setCreatedProjectID(const std::optional<QString>& id)
{
    if (m_createdProjectID == id)
        return;
    m_createdProjectID = id;
    Q_EMIT createdProjectIDChanged();
}

// Creating ---------------------------------------------------------------------

QCoro::Task<CallOutcome<void>> FoldProjectList::createProject(
    QString theme, QString brand, QString content, qint64 folds, FoldCatalog::DesignMode mode)
{
    // The list may be destroyed during the await below. This pointer is null then, and the resumed
    // coroutine leaves the members alone.
    QPointer<FoldProjectList> self(this);
    const LatestReply::Ticket session = m_sessions.watch();
    setCreating(true);
    // The guard lives until the coroutine ends, so `creating` stays up during the list reload too
    // and is lowered on failures as well.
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
    // The session ended meanwhile: its creation is nobody's news now.
    if (!self || !session.current())
        co_return succeeded();

    if (reply) {
        // Set before the reload, so a view can react to the new id without waiting for the list.
        // If the reload fails, `listError` tells so and the creation still counts as succeeded.
        setCreatedProjectID(reply->project.id);
        if (reply->keptAsDraftForCredits())
            toast(keptAsDraftText, true);
        else
            toast(createdText);
        // False even in demo mode: the new project is at the service, and the demo path would not
        // fetch it.
        co_await loadProjects(false);
        co_return succeeded();
    }
    if (failure && failure->mayHaveGoneThrough()) {
        // The reply was lost, not necessarily the project: the list shows whether it exists.
        co_await loadProjects(false);
        co_return failed(APIError::timedOut(createTimeoutText));
    }
    // The general text stands in only when the outcome carries neither a reply nor a failure.
    co_return failed(failure.value_or(APIError::refused(createFailedText)));
}

// The list ---------------------------------------------------------------------

QCoro::Task<> FoldProjectList::loadProjects(bool demo)
{
    if (demo) {
        m_demoShown = true;
        // A list with entries is left as it is. Deleting the demo project as the last entry
        // empties the list, so the next demo load brings it back.
        if (m_projects.isEmpty())
            setProjects({ demoProject() });
        setListError(std::nullopt);
        co_return;
    }
    const LatestReply::Ticket mine = m_listLoads.take();
    // Two tickets, as there are two reasons to drop the reply: `mine` goes stale when a newer load
    // starts, `session` when `stop` runs.
    const LatestReply::Ticket session = m_sessions.watch();
    setListLoading(true);
    setListError(std::nullopt);
    // A newer load owns the flag and brings the list; `stop` leaves the flag
    // to the load still on its way.
    const auto lowered = lowerIfNewest(mine, [this] { setListLoading(false); });

    const QString path = QStringLiteral("/api/fold/projects");
    const auto loaded = co_await outcomeOf(APIClient::shared().get<FoldProjectListResponse>(path));
    if (!mine.current() || !session.current())
        co_return;
    if (loaded.ok())
        applyListReply(*loaded.reply);
    else
        setListError(loaded.failureText(loadFailedText));
}

void FoldProjectList::applyListReply(const FoldProjectListResponse& reply)
{
    setProjects(reply.projects);
}

void FoldProjectList::replaceListed(const FoldProject& project)
{
    // The edit is made on a copy so that setProjects can compare old and new. An id that is not
    // listed changes nothing and emits nothing; the project is not appended.
    QList<FoldProject> listed = m_projects;
    for (FoldProject& p : listed) {
        if (p.id == project.id)
            p = project;
    }
    setProjects(listed);
}

void FoldProjectList::startLoadProjects(bool demo)
{
    loadProjects(demo); // never throws
}

// The id is taken by value because it is read again after the await, when the caller's string may
// be gone.
QCoro::Task<> FoldProjectList::deleteProject(QString id)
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
    // The demo project gets here at once, any other one after the service has confirmed, so a
    // failed deletion leaves the project open and listed.
    Q_EMIT projectDeleted(id);
    QList<FoldProject> kept = m_projects;
    kept.removeIf([&id](const FoldProject& p) { return p.id == id; });
    setProjects(kept);
    toast(deletedText);
}

void FoldProjectList::startDelete(const QString& id)
{
    deleteProject(id); // never throws
}

// Session end ----------------------------------------------------------------------

void FoldProjectList::stop()
{
    // Requests under way are not cancelled. They run on and find their session ticket stale, so a
    // deletion may still happen at the service without a toast here.
    m_sessions.bump();
    setCreating(false);
    setCreatedProjectID(std::nullopt);
    setProjects({});
    m_demoShown = false;
}

#include "moc_FoldProjectList.cpp"
