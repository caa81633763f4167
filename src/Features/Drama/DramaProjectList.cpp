/*
 * Loads, creates and deletes drama projects in coroutines, answered by the demo simulation when
 * one is set and by the service otherwise. Each service operation takes a ticket before it waits;
 * on resuming it checks that the list still exists and that the ticket is current before it
 * touches a member. A confirmed creation or deletion ends in a reload, so the list shown is the
 * service's own. stop() makes the tickets stale and empties the state, and the setters signal only
 * real changes.
 */
#include "Features/Drama/DramaProjectList.h"

#include "Features/Drama/DramaCalls.h"
#include "Features/Drama/DramaDemo.h"
#include "Shared/CallOutcome.h"
#include "Shared/ScopeGuard.h"

#include <QPointer>

#include <functional>

using namespace DramaCalls;

DramaProjectList::DramaProjectList(QObject* parent)
    : QObject(parent)
{
}

DramaProjectList::~DramaProjectList() = default;

QCoro::Task<std::optional<QString>> DramaProjectList::createProject(
    QString title, QString synopsis, QString style, qint64 episodeSec, QString voicePreset)
{
    // Turns null if the list is destroyed during a wait, so it is checked after each co_await
    // before `this` is used again.
    QPointer<DramaProjectList> self(this);
    const LatestReply::Ticket session = m_sessions.watch();
    const QString story = synopsis.trimmed();
    // A story of blanks only counts as none: "  " trims to nothing, and the title is sent instead.
    const bool aiMode = !story.isEmpty();
    // Not refused while another runs (the sheet keeps its button off); the
    // flag comes down when a creation ends, unless the sign-in ended first.
    setCreating(true);
    setCreateStage(aiMode ? stageUnderstanding : QStringLiteral("正在创建项目…"));
    const auto finished = lowerIfNewest(session, [this] {
        setCreating(false);
        setCreateStage(QString());
    });

    if (m_demo) {
        // Named first: temporaries inside a co_await expression are not safe with this compiler.
        const CancelToken cancel = m_session->token();
        const std::function<void(const QString&)> stage = [this](const QString& text) { setCreateStage(text); };
        const std::optional<DramaProject> made
            = co_await m_demo->create(title, synopsis, style, episodeSec, aiMode, cancel, session, stage);
        if (!made || !self || !session.current())
            co_return std::nullopt;
        // The demo has no service to reload from, so the new project is put first by hand. The
        // change is made on a copy, as setProjects() compares with m_projects and would stay
        // silent if that had been changed in place.
        QList<DramaProject> projects = m_projects;
        projects.prepend(*made);
        setProjects(projects);
        toast(DramaDemo::createdText);
        setCreatedProjectID(made->id);
        co_return made->id;
    }

    // A source of its own, so that the reply can stop the stage texts without cancelling the rest
    // of the session. The timer is not awaited: it runs beside the request.
    CancelSource stages;
    if (aiMode)
        stageTimer(stages.token());

    DramaProjectCreateBody body;
    // Either the story or the title is sent, not both: with a story given, the title is left out
    // of the request.
    if (aiMode)
        body.synopsis = story;
    else
        body.title = title.trimmed();
    body.style = style;
    body.episodeSec = episodeSec;
    body.voicePreset = voicePreset;

    CallOutcome<DramaCreateResponse> created;
    {
        // Session end or the 240 s limit can end this call. The request itself also gets the
        // limit, as 240.0.
        const CallCancel call({ m_session->token() }, createTimeout);
        const double timeout = double(createTimeout.count());
        created = co_await call.outcomeOf(
            APIClient::shared().post<DramaCreateResponse>(projectsPath, body, timeout, call.token()));
    }
    const std::optional<DramaCreateResponse>& reply = created.reply;
    const std::optional<APIError>& error = created.error;
    // Comes before the check below because it touches only a local, and the timer has to end even
    // when the reply is dropped.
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
        // Set before the reload, so whoever reacts to the id may not find it in `projects` yet.
        setCreatedProjectID(id);
        co_await loadProjects();
        // The reload waits too, so both checks are needed again. If only the reload failed, the id
        // is still returned and the failure stands in listError.
        if (!self || !session.current())
            co_return std::nullopt;
        co_return id;
    }

    if (error && error->mayHaveGoneThrough()) {
        // The service may have created it before the time ran out.
        co_await loadProjects();
        if (!self || !session.current())
            co_return std::nullopt;
        toast(QStringLiteral("请求超时，若项目已创建会出现在列表中"), true);
    } else if (error) {
        toast(error->message, true);
    } else {
        toast(QStringLiteral("创建失败，请重试"), true);
    }
    co_return std::nullopt;
}

// Moves the progress text on while the request runs: the second text after 6 s, the third 10 s
// later, so 16 s from the start. The third then stays until the creation ends.
QCoro::Task<> DramaProjectList::stageTimer(CancelToken token)
{
    QPointer<DramaProjectList> self(this);
    co_await Clock::shared().sleep(stageTwoAfter, token);
    // The wait may also have ended by cancellation; without this check a finished creation would
    // get a stage text again.
    if (!self || token.isCancelled())
        co_return;
    setCreateStage(stageOutline);
    co_await Clock::shared().sleep(stageThreeAfter, token);
    if (!self || token.isCancelled())
        co_return;
    setCreateStage(stageScript);
}

QCoro::Task<> DramaProjectList::loadProjects(CancelToken pageGone)
{
    if (m_demo) {
        // Fills in the fixtures only while the list is empty, so a later load keeps what was
        // created or deleted in the demo.
        if (m_projects.isEmpty())
            setProjects(DramaDemo::fixtureProjects());
        co_return;
    }
    QPointer<DramaProjectList> self(this);
    // Session end bumps the loads too: a stale ticket covers both.
    const LatestReply::Ticket mine = m_listLoads.take();
    setListLoading(true);
    setListError(std::nullopt);
    // With loads A and B overlapping, A ends with a stale ticket and leaves the flag up; B, the
    // newest, lowers it.
    const auto lowered = lowerIfNewest(mine, [this] { setListLoading(false); });

    CallOutcome<DramaProjectListResponse> loaded;
    {
        const CallCancel call({ m_session->token(), pageGone });
        loaded = co_await call.outcomeOf(APIClient::shared().get<DramaProjectListResponse>(
            projectsPath, noQuery, std::nullopt, false, call.token()));
    }
    // A load whose page went ends without a word.
    if (!self || !mine.current() || pageGone.isCancelled())
        co_return;
    // A failed load leaves the projects already shown in place and sets only the error text.
    if (loaded.ok())
        setProjects(loaded.reply->projects);
    else
        setListError(loaded.failureText(QStringLiteral("加载失败")));
}

QCoro::Task<> DramaProjectList::deleteProject(QString id)
{
    if (m_demo) {
        QList<DramaProject> kept = m_projects;
        kept.removeIf([&id](const DramaProject& p) { return p.id == id; });
        setProjects(kept);
        Q_EMIT projectDeleted(id);
        toast(QStringLiteral("项目已删除"));
        co_return;
    }
    QPointer<DramaProjectList> self(this);
    const LatestReply::Ticket session = m_sessions.watch();
    const auto deleted
        = co_await outcomeOf(APIClient::shared().deleteJSON<DramaDeleteResult>(projectPath(id), m_session->token()));
    if (!self || !session.current())
        co_return;
    if (!deleted.ok()) {
        toast(deleted.failureText(QStringLiteral("删除失败")), true);
        co_return;
    }
    // Here the project is still in m_projects and goes with the reload below, while the demo
    // branch removes it before the signal.
    Q_EMIT projectDeleted(id);
    toast(QStringLiteral("项目已删除"));
    co_await loadProjects();
}

void DramaProjectList::clearCreatedProjectID()
{
    setCreatedProjectID(std::nullopt);
}

void DramaProjectList::stop()
{
    // Tickets first: a cancelled task may resume at once and must find itself stale.
    m_sessions.bump();
    m_listLoads.bump();
    // The new source is in place before the old one is destroyed, so work that resumes at that
    // moment already sees the new session's source.
    m_session = std::make_unique<CancelSource>();
    setProjects({});
    // What the stopped work would have reset on its way out.
    setListLoading(false);
    setListError(std::nullopt);
    setCreating(false);
    setCreateStage(QString());
    setCreatedProjectID(std::nullopt);
}

QVariantList DramaProjectList::projectsValue() const
{
    return ModelSupport::listValue(m_projects);
}

QVariant DramaProjectList::listErrorValue() const
{
    return ModelSupport::optionalValue(m_listError);
}

QVariant DramaProjectList::createdProjectIDValue() const
{
    return ModelSupport::optionalValue(m_createdProjectID);
}

void DramaProjectList::setProjects(const QList<DramaProject>& projects)
{
    if (projects == m_projects)
        return;
    m_projects = projects;
    Q_EMIT projectsChanged();
}

void DramaProjectList::setListLoading(bool on)
{
    if (on == m_listLoading)
        return;
    m_listLoading = on;
    Q_EMIT listLoadingChanged();
}

void DramaProjectList::setListError(const std::optional<QString>& text)
{
    if (text == m_listError)
        return;
    m_listError = text;
    Q_EMIT listErrorChanged();
}

void DramaProjectList::setCreating(bool on)
{
    if (on == m_creating)
        return;
    m_creating = on;
    Q_EMIT creatingChanged();
}

void DramaProjectList::setCreateStage(const QString& text)
{
    if (text == m_createStage)
        return;
    m_createStage = text;
    Q_EMIT createStageChanged();
}

void DramaProjectList::setCreatedProjectID(const std::optional<QString>& id)
{
    if (id == m_createdProjectID)
        return;
    m_createdProjectID = id;
    Q_EMIT createdProjectIDChanged();
}

#include "moc_DramaProjectList.cpp"
