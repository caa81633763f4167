/*
 * Keeps one project open and up to date while its requests overlap. openDetail loads the project
 * and starts a poll loop, whose ticks ask for a silent refresh as long as the project is still
 * being worked on. A coroutine here takes its tickets and cancel token before it suspends and
 * checks them after, since the project may have been switched, closed or rewritten meanwhile.
 * Detail writes go through setDetail, which also outdates the refreshes already under way.
 */
#include "Features/Fold/FoldOpenProject.h"

#include "Features/Fold/FoldCalls.h"
#include "Features/Fold/FoldProjectList.h"
#include "Shared/Clock.h"
#include "Shared/CreditShortage.h"

#include <algorithm>
#include <chrono>
#include <utility>

using namespace FoldCalls;

const QString FoldOpenProject::detailFailedText = QStringLiteral("项目加载失败");
const QString FoldOpenProject::resumedText = QStringLiteral("已继续渲染，逐面出图中 🎨");
const QString FoldOpenProject::resumeFailedText = QStringLiteral("操作失败，请检查网络后重试");

FoldOpenProject::FoldOpenProject(FoldProjectList* list, QObject* parent)
    : QObject(parent)
    , m_list(list)
{
}

// A QPointer is cleared only in QObject's own destructor, so a load that resumes inside cancel()
// here still finds `self` set. The bump has to come first, because it is what makes current()
// answer false for that load.
FoldOpenProject::~FoldOpenProject()
{
    // Work that resumes now finds its token cancelled or the project gone.
    m_openings.bump();
    stopPolling();
    m_detailCancel->cancel();
}

QVariant FoldOpenProject::openedIDValue() const
{
    return ModelSupport::optionalValue(m_openedID);
}

// The member is written before the signal goes out, so a slot that reads the property back gets
// the new value. setRefreshing and setDetail are written by hand: the first has no signal, and the
// second must count writes that change nothing.
#define FOLD_SETTER(Name, Type, member, signal)                                                                        \
    void FoldOpenProject::Name(Type value)                                                                             \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = value;                                                                                                \
        Q_EMIT signal();                                                                                               \
    }

FOLD_SETTER(setOpenedID, const std::optional<QString>&, m_openedID, openedIDChanged)
FOLD_SETTER(setDetailLoading, bool, m_detailLoading, detailLoadingChanged)
FOLD_SETTER(setRendering, bool, m_rendering, renderingChanged)
FOLD_SETTER(setResuming, bool, m_resuming, resumingChanged)

#undef FOLD_SETTER

void FoldOpenProject::setRefreshing(bool on)
{
    m_refreshing = on;
}

void FoldOpenProject::setDetail(const std::optional<FoldProject>& project)
{
    // Every write counts, changed or not: a refresh that began before it is older news.
    m_detailWrites.bump();
    if (m_detail == project)
        return;
    m_detail = project;
    Q_EMIT detailChanged();
}

// The opening is watched rather than advanced, so a refresh and a resume can hold valid tickets
// for the same project at once. The id is a copy and stays usable for building the path after the
// project is closed.
std::optional<FoldOpenProject::Ticket> FoldOpenProject::ticket() const
{
    if (!m_openedID)
        return std::nullopt;
    return Ticket { m_openings.watch(), *m_openedID };
}

bool FoldOpenProject::isDemo() const
{
    return m_openedID && m_list && m_list->isDemoFixture(*m_openedID);
}

void FoldOpenProject::advanceGeneration()
{
    m_openings.bump();
    // Swapped out before cancelling: loads that resume inside cancel() must
    // already see the new generation.
    const std::unique_ptr<CancelSource> ended = std::exchange(m_detailCancel, std::make_unique<CancelSource>());
    ended->cancel();
}

// Opening and closing ----------------------------------------------------------------

QCoro::Task<> FoldOpenProject::openDetail(QString id)
{
    QPointer<FoldOpenProject> self(this);
    if (m_list && m_list->isDemoFixture(id)) {
        // Reopening the demo while it is shown changes nothing and emits nothing.
        if (m_openedID == id && m_detail)
            co_return;
        // The demo project is finished and lives in the list: shown at once, never followed.
        stopPolling();
        advanceGeneration();
        setOpenedID(id);
        const QList<FoldProject>& projects = m_list->projects();
        // The list's own entry is preferred; the built-in demo project stands in when the list has
        // no row with this id.
        const auto listed
            = std::find_if(projects.cbegin(), projects.cend(), [&id](const FoldProject& p) { return p.id == id; });
        setDetail(listed != projects.cend() ? *listed : FoldProjectList::demoProject());
        // Takes the flag away from a full load that may still be unwinding, so that load cannot
        // touch `detailLoading` later.
        m_detailLoads.bump();
        setDetailLoading(false);
        setRendering(false);
        co_return;
    }
    if (m_openedID == id && m_detail) {
        // The refresh does not advance the opening, so this ticket goes stale only if the project
        // is closed or switched during the wait. In that case the poller belongs to someone else
        // and must not be restarted. A failed refresh still restarts it.
        const std::optional<Ticket> before = ticket();
        co_await refreshDetailSilently();
        if (self && before && self->current(*before))
            self->startPolling();
        co_return;
    }

    // This path also serves the same id when its first load has not delivered a detail yet: that
    // load is aborted and a new one begins.
    stopPolling();
    advanceGeneration();
    setOpenedID(id);
    // Without this the new id would stand beside the previous project's detail until the reply
    // arrives.
    setDetail(std::nullopt);
    setDetailLoading(true);
    // Also when the project is left while it loads; a newer load owns the flag.
    const auto loadEnds = lowerIfNewest(m_detailLoads.take(), [this] { setDetailLoading(false); });
    setRendering(false);
    // Ticket and token must both be taken after advanceGeneration(); taken earlier, they would
    // belong to the opening that was just ended.
    const Ticket mine { m_openings.watch(), id };
    const CancelToken token = m_detailCancel->token();

    const QString path = projectPath(id);
    const QueryItems noQuery;
    const std::optional<double> defaultTimeout;
    const auto loaded = co_await outcomeOf(
        APIClient::shared().get<FoldProjectDetailResponse>(path, noQuery, defaultTimeout, false, token));
    // Left (or another project opened) while it loaded: nothing to show, nothing to follow.
    if (!self || !current(mine))
        co_return;
    if (loaded.ok())
        applyDetailReply(*loaded.reply);
    else
        toast(loaded.failureText(detailFailedText), true);
    // Also after a failed load: its ticks wait for a detail.
    startPolling();
}

void FoldOpenProject::closeDetail()
{
    // The project is closed before the reload starts, so whatever reacts to the list finds no open
    // project.
    stop();
    if (m_list)
        m_list->startLoadProjects(m_list->demoShown());
}

void FoldOpenProject::stop()
{
    // Polling ends and the generation moves on before any signal is emitted, so a slot that runs
    // during the setters below cannot be overtaken by a reply for the old project.
    stopPolling();
    advanceGeneration();
    setOpenedID(std::nullopt);
    setDetail(std::nullopt);
    setRendering(false);
    setResuming(false);
}

// Work on the open project -------------------------------------------------------------

QCoro::Task<CallOutcome<void>> FoldOpenProject::resumeRender()
{
    // With no open project, or with a resume already running, the call reports success without
    // sending anything, so a double click costs one request.
    const std::optional<Ticket> mine = ticket();
    if (!mine || m_resuming)
        co_return succeeded();
    if (isDemo()) {
        // Its panels are all drawn: there is nothing to continue.
        toast(resumedText);
        co_return succeeded();
    }
    QPointer<FoldOpenProject> self(this);
    setResuming(true);
    const auto lowered = lowerIfNewest(m_resumes.take(), [this] { setResuming(false); });

    // No cancel token goes with this request: leaving the project does not abort it, and only the
    // ticket check below drops its reply.
    const QString path = projectPath(mine->id) + QStringLiteral("/render");
    const auto [reply, failure] = co_await outcomeOf(APIClient::shared().postNoBody<FoldRenderResponse>(path));
    // Another project is open now, or none: nobody is left to tell.
    if (!self || !current(*mine))
        co_return succeeded();
    if (reply) {
        // This write also outdates a silent refresh sent before the resume, whose reply would
        // bring back the state from before it.
        setDetail(reply->project);
        // A reply that omits the flag counts as rendering here, whereas applyDetailReply reads the
        // same omission as not rendering.
        setRendering(reply->rendering.value_or(true));
        toast(resumedText);
        startPolling();
        co_return succeeded();
    }
    const APIError error = failure.value_or(APIError::refused(resumeFailedText));
    // A credit shortage is the caller's to show, with its way to recharge.
    if (!isCreditShortage(error))
        toast(error.message, true);
    // The error goes back for a toasted failure too, so the caller has to test for the shortage
    // before showing anything.
    co_return failed(error);
}

// Leaves `rendering` as it was and does not compare ids, so the caller must first check that its
// ticket is still current.
void FoldOpenProject::applyProject(const FoldProject& project)
{
    setDetail(project);
}

void FoldOpenProject::applyDetailReply(const FoldProjectDetailResponse& reply)
{
    setDetail(reply.project);
    setRendering(reply.rendering.value_or(false));
}

// `rendering` is raised first so that ticks count the project as active even if its stored status
// does not say so. The immediate refresh bypasses the tick's test for finished projects, and its
// reply then decides the flag.
QCoro::Task<> FoldOpenProject::followInBackground()
{
    setRendering(true);
    startPolling();
    co_await refreshDetailSilently();
}

QCoro::Task<> FoldOpenProject::refreshDetailSilently()
{
    const std::optional<Ticket> mine = ticket();
    if (!mine || isDemo())
        co_return;
    QPointer<FoldOpenProject> self(this);
    // Example: a refresh starts, a resume writes the detail, then the refresh's reply arrives. The
    // project is still the open one, but this ticket is outdated and the reply is dropped.
    const LatestReply::Ticket version = m_detailWrites.watch();
    const LatestReply::Ticket newest = m_refreshes.take();
    const CancelToken token = m_detailCancel->token();
    setRefreshing(true);
    const auto lowered = lowerIfNewest(newest, [this] { setRefreshing(false); });

    const QString path = projectPath(mine->id);
    const QueryItems noQuery;
    const std::optional<double> defaultTimeout;
    // A failure is silent: the next tick tries again.
    const auto loaded = co_await outcomeOf(
        APIClient::shared().get<FoldProjectDetailResponse>(path, noQuery, defaultTimeout, false, token));
    // `self` is tested first because current() reads members of this object, and ok() comes before
    // the reply is dereferenced below.
    if (!self || !loaded.ok() || !newest.current() || !current(*mine) || !version.current())
        co_return;
    applyDetailReply(*loaded.reply);
}

// Polling ------------------------------------------------------------------------

void FoldOpenProject::startPolling()
{
    // Ending the previous loop keeps at most one running. It also restarts the interval: the first
    // tick comes a full 2.5 s after the latest start.
    stopPolling();
    m_pollCancel = std::make_unique<CancelSource>();
    // The returned task is dropped on purpose: a QCoro coroutine runs on without it, and the token
    // is what ends it.
    pollLoop(m_pollCancel->token());
}

void FoldOpenProject::stopPolling()
{
    if (!m_pollCancel)
        return;
    // The member is emptied before cancel(), so a loop that resumes inside it already sees
    // polling() as false, while the local keeps the source alive until the call returns.
    const std::unique_ptr<CancelSource> ended = std::move(m_pollCancel);
    ended->cancel();
}

QCoro::Task<> FoldOpenProject::pollLoop(CancelToken token)
{
    QPointer<FoldOpenProject> self(this);
    while (!token.isCancelled()) {
        co_await Clock::shared().sleep(std::chrono::milliseconds(pollIntervalMs), token);
        // Both are checked again after the sleep, since the poller may have been stopped or the
        // object destroyed during it. The token is the coroutine's own copy and can be read even
        // when the object is gone.
        if (token.isCancelled() || !self)
            co_return;
        self->tick();
    }
}

void FoldOpenProject::tick()
{
    if (!m_openedID || !m_detail)
        return;
    // One refresh at a time: a slow reply is not overtaken by the next tick's.
    if (m_refreshing)
        return;
    // This reference points into m_detail, which a refresh may replace, so it must not be used
    // after the refresh has been started.
    const FoldProject& d = *m_detail;
    // A finished status outweighs the other signs: "done" with `rendering` still true asks for
    // nothing, while "composing" asks even when no panel is rendering. The loop itself goes on, so
    // a later write that makes the project active is followed again without a restart.
    const bool finished = d.status == QLatin1String("done") || d.status == QLatin1String("failed");
    const bool active = d.status == QLatin1String("composing") || d.anyRendering() || m_rendering;
    if (active && !finished)
        refreshDetailSilently(); // never throws
}

#include "moc_FoldOpenProject.cpp"
