/*
 * Runs the board of one opened drama project: loads it, sends shot edits, renders, batches and
 * composition to the service, and brings the answers back into the held project. Tickets for
 * session, opening and batch are taken or watched before a call and checked after it, so a late
 * answer cannot land on another project. While something renders or composes, the watchdog
 * re-reads the project at an interval. State passes through setters that signal real changes
 * alone. When a simulation is set, it does the work in place of the service.
 */
#include "Features/Drama/DramaBoard.h"

#include "Core/State/PricingStore.h"
#include "Features/Drama/DramaCalls.h"
#include "Features/Drama/DramaDemo.h"
#include "Features/Drama/DramaProjectList.h"
#include "Shared/CallOutcome.h"
#include "Shared/ScopeGuard.h"

#include <algorithm>

using namespace DramaCalls;

namespace {

// Follows the step's label in two places, when a render ends with neither reply nor error and when
// its error may hide a request that went through, so both read the same.
const QString networkBackgroundSuffix = QStringLiteral("耗时较长，已转后台渲染并轮询恢复");

} // namespace

DramaBoard::DramaBoard(DramaProjectList* list, QObject* parent)
    : QObject(parent)
    , m_list(list)
{
    // The estimate is computed on each read from the held project and the price list, so a change
    // of either one must announce it.
    connect(this, &DramaBoard::detailChanged, this, &DramaBoard::detailRemainingEstimateChanged);
    connect(&PricingStore::shared(), &PricingStore::pricingChanged, this, &DramaBoard::detailRemainingEstimateChanged);
}

DramaBoard::~DramaBoard() = default;

// Clears everything of the former project before the first await, so the page never shows old
// shots under the new id. A failed load leaves the id set and the detail empty.
QCoro::Task<> DramaBoard::openDetail(QString id)
{
    QPointer<DramaBoard> self(this);
    // A load of the project opened before is of no use any more. The ticket
    // moves first: a cancelled call may resume at once. Session end bumps
    // the openings too, so this ticket also stands for the session.
    const LatestReply::Ticket opening = m_openings.take();
    m_openCancel = std::make_unique<CancelSource>();
    dropBoardWork();
    setOpenedID(id);
    setDetail(std::nullopt);
    setDetailLoading(true);
    // Bound to this opening: when another project is opened meanwhile, the loading flag belongs to
    // that newer load and must stay up.
    const auto loaded = lowerIfNewest(opening, [this] { setDetailLoading(false); });

    if (m_demo) {
        m_demo->open(id);
        co_return;
    }

    CallOutcome<DramaProjectDetailResponse> reply;
    {
        // Two tokens can end this load: sign-out through the session's, and opening another
        // project or closing this one through m_openCancel. The reply is declared outside the
        // block because it is used after the call guard is gone.
        const CallCancel call({ sessionToken(), m_openCancel->token() });
        reply = co_await call.outcomeOf(APIClient::shared().get<DramaProjectDetailResponse>(
            projectPath(id), noQuery, std::nullopt, false, call.token()));
    }
    // Left while it loaded: nothing to say and nothing to watch.
    if (!self || !opening.current())
        co_return;
    if (reply.ok())
        setDetail(reply.reply->project);
    else
        toast(reply.failureText(QStringLiteral("项目加载失败")), true);
    // Started after a failed load as well. Its ticks do nothing while there is no detail, and they
    // take up work if a later answer, such as that of addShot(), fills it.
    startWatchdog();
}

// Shared by openDetail(), closeDetail() and stop(). It leaves m_shotBusy alone: single renders
// outlive a change of project and clear their own marks.
void DramaBoard::dropBoardWork()
{
    // A batch or a composition of the project open before belongs to that
    // board: kept, the watchdog would judge the next project by the other's mark.
    m_batches.bump();
    m_batchTask.reset();
    setBatch(std::nullopt);
    setComposing(false);
    setComposeMark(std::nullopt);
}

void DramaBoard::closeDetail()
{
    // Tickets first: a cancelled task may resume at once and must find itself stale.
    m_openings.bump();
    // Stops the polling loop; the next openDetail() starts a new one once its load has ended.
    m_watchdog.reset();
    m_openCancel = std::make_unique<CancelSource>();
    dropBoardWork();
    setOpenedID(std::nullopt);
    setDetail(std::nullopt);
    // Its load, if any, was dropped with it.
    setDetailLoading(false);
    if (m_list)
        m_list->loadProjects();
}

// The tickets move before the cancel sources are replaced, for the same reason as in
// closeDetail(). Unlike closing, this does not reload the project list.
void DramaBoard::stop()
{
    // Everything the ended sign-in started stops here and applies nothing later.
    m_sessions.bump();
    m_openings.bump();
    m_watchdog.reset();
    m_session = std::make_unique<CancelSource>();
    m_openCancel = std::make_unique<CancelSource>();
    dropBoardWork();
    setOpenedID(std::nullopt);
    setDetail(std::nullopt);
    setDetailLoading(false);
    // Needed here because the release guard in render() does nothing once its session is stale;
    // without this line those shots would stay busy in the next sign-in.
    setShotBusy({});
}

// The reply carries the whole project, so it replaces the detail directly and no refresh follows.
QCoro::Task<> DramaBoard::addShot(QString sceneDesc, QString dialogue)
{
    if (!m_openedID)
        co_return;
    if (m_demo) {
        m_demo->addShot(sceneDesc, dialogue);
        co_return;
    }

    QPointer<DramaBoard> self(this);
    // The two tickets answer different questions: the session decides whether anything may be said
    // at all, the opening whether the reply may replace the detail. If project B is opened while a
    // shot is added to A, the toast still appears but B's detail stays untouched.
    const LatestReply::Ticket session = m_sessions.watch();
    const LatestReply::Ticket opening = m_openings.watch();
    DramaShotInput input;
    input.sceneDesc = sceneDesc;
    // Empty dialogue leaves the field unset instead of sending an empty text.
    if (!dialogue.isEmpty())
        input.dialogue = dialogue;
    DramaShotsCreateBody body;
    body.shots = { input };
    const QString path = projectPath(*m_openedID) + QStringLiteral("/shots");

    const auto added = co_await outcomeOf(
        APIClient::shared().post<DramaProjectDetailResponse>(path, body, std::nullopt, sessionToken()));
    // The board can be destroyed during the await, so the pointer is tested before any member is
    // touched.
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

QCoro::Task<> DramaBoard::deleteShot(DramaShot shot)
{
    if (m_demo) {
        m_demo->deleteShot(shot.id);
        co_return;
    }

    QPointer<DramaBoard> self(this);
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
    // Nothing in the delete reply is used for the board, so the project is read again. The refresh
    // asks for whichever project is open now, which may no longer be the one the shot was in.
    co_await refreshDetailSilently();
}

// Orders count from 1 up to the number of shots. With three shots, moving order 1 by -1 gives 0
// and moving order 3 by +1 gives 4; both are dropped without a request or a message.
QCoro::Task<> DramaBoard::moveShot(DramaShot shot, qint64 delta)
{
    // Saturating, so an extreme order from the service ends at the limit of the type and fails the
    // range check instead of overflowing.
    const qint64 newOrder = ModelSupport::saturatingAdd(shot.order, delta);
    if (newOrder < 1 || !m_detail || newOrder > m_detail->shotList().size())
        co_return;

    if (m_demo) {
        m_demo->moveShot(shot.id, newOrder);
        co_return;
    }

    QPointer<DramaBoard> self(this);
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
    // The patch reply holds just the moved shot. The others keep their former order values until
    // this refresh brings the renumbered project.
    co_await refreshDetailSilently();
}

QCoro::Task<> DramaBoard::saveShot(DramaShot shot, QString sceneDesc, QString dialogue, qint64 durationSec)
{
    if (m_demo) {
        m_demo->saveShot(shot.id, sceneDesc, dialogue, durationSec);
        co_return;
    }

    QPointer<DramaBoard> self(this);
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
    // No refresh follows, so this reply is what updates the board. A changed length also moves the
    // remaining estimate, through detailChanged.
    if (opening.current())
        replaceShot(patched.reply->shot);
    toast(QStringLiteral("已保存"));
}

// Swaps in the shot with the same id; when no shot has that id, none is replaced.
void DramaBoard::replaceShot(const DramaShot& shot)
{
    if (!m_detail)
        return;
    // Works on copies, because setDetail() compares old and new: a change made inside m_detail
    // would look equal and send no signal.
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

QCoro::Task<> DramaBoard::renderFrame(DramaShot shot)
{
    return render(std::move(shot), Step::Frame);
}

QCoro::Task<> DramaBoard::renderVideo(DramaShot shot)
{
    return render(std::move(shot), Step::Video);
}

// Frames and videos share one busy set, so a shot's video cannot be asked for here while its frame
// is still under way. A second request for a busy shot is dropped silently.
QCoro::Task<> DramaBoard::render(DramaShot shot, Step step)
{
    if (m_shotBusy.contains(shot.id))
        co_return;
    QSet<QString> busy = m_shotBusy;
    busy.insert(shot.id);
    setShotBusy(busy);
    const QString label = step == Step::Frame ? QStringLiteral("静帧") : QStringLiteral("视频");

    QPointer<DramaBoard> self(this);
    const LatestReply::Ticket session = m_sessions.watch();
    // Session end empties the whole set; otherwise this shot leaves it however the call ends.
    const ScopeGuard release([self, session, id = shot.id] {
        // The session test matters when the same shot is rendered again after a new sign-in: the
        // old call, ending late, must not take away the new call's mark.
        if (self && session.current() && self->m_shotBusy.contains(id)) {
            QSet<QString> rest = self->m_shotBusy;
            rest.remove(id);
            self->setShotBusy(rest);
        }
    });

    if (m_demo) {
        m_demo->render(shot.id, step);
        co_return;
    }

    // Watched before the call, so the handlers below can tell whether the project on screen is
    // still the one the render was asked in.
    const LatestReply::Ticket opening = m_openings.watch();
    const QString path
        = shotPath(shot.id) + (step == Step::Frame ? QStringLiteral("/frame") : QStringLiteral("/video"));
    const DramaEmptyBody body;
    CallOutcome<DramaShotStepResult> rendered;
    {
        const CallCancel call({ sessionToken() }, longTimeout);
        const double timeout = double(longTimeout.count());
        rendered
            = co_await call.outcomeOf(APIClient::shared().post<DramaShotStepResult>(path, body, timeout, call.token()));
    }
    if (!self || !session.current())
        co_return;
    // Three ways out: a reply, an error, or neither. Sign-out was ruled out just above, so the
    // last case is taken as a render that goes on at the service, and the watchdog is left to find
    // its result.
    if (rendered.ok()) {
        co_await handleStepResult(*rendered.reply, label, opening);
    } else if (rendered.error) {
        co_await handleRenderError(*rendered.error, label, opening);
    } else {
        toast(label + networkBackgroundSuffix);
        if (opening.current()) {
            startWatchdog();
            co_await refreshDetailSilently();
        }
    }
}

// Toasts appear whichever project is open, while the watchdog and refresh need the original
// opening. Any status other than done or rendering is reported as a failure, with a general text
// when the service gives none.
QCoro::Task<> DramaBoard::handleStepResult(DramaShotStepResult result, QString label, LatestReply::Ticket opening)
{
    if (result.status == DramaStepStatus::done) {
        toast(label + QStringLiteral("完成 ✨"));
    } else if (result.status == DramaStepStatus::rendering) {
        toast(label + QStringLiteral("已转后台渲染，完成后自动更新"));
        if (opening.current())
            startWatchdog();
    } else {
        toast(label + QStringLiteral("失败：") + result.error.value_or(QStringLiteral("请重试")), true);
    }
    // The follow-up belongs to the project the render was asked in.
    if (opening.current())
        co_await refreshDetailSilently();
}

QCoro::Task<> DramaBoard::handleRenderError(APIError error, QString label, LatestReply::Ticket opening)
{
    // The request may have reached the service, so calling it a failure could lead to a second
    // render of the same step. It is reported as running in the background instead.
    if (error.mayHaveGoneThrough()) {
        toast(label + networkBackgroundSuffix);
        if (opening.current())
            startWatchdog();
    } else {
        toast(error.message, true);
    }
    if (opening.current())
        co_await refreshDetailSilently();
}

void DramaBoard::startWatchdog()
{
    // The simulation finishes its own steps: nothing to watch.
    if (m_demo)
        return;
    // One per board: a new start replaces the running one.
    m_watchdog = std::make_unique<CancelSource>();
    // The returned task is dropped on purpose: the loop keeps itself going and ends through its
    // token.
    watchdogLoop(m_watchdog->token());
}

// Sleeps before the first tick, so a start right after a load does not read the project twice in a
// row. The token is the loop's own copy and can be tested even when the board is gone.
QCoro::Task<> DramaBoard::watchdogLoop(CancelToken token)
{
    QPointer<DramaBoard> self(this);
    while (!token.isCancelled()) {
        co_await Clock::shared().sleep(watchdogInterval, token);
        // The sleep may end because it was cancelled, or the board may have been destroyed
        // meanwhile; both must be ruled out before the tick touches members.
        if (!self || token.isCancelled())
            co_return;
        watchdogTick();
    }
}

void DramaBoard::watchdogTick()
{
    if (!m_openedID)
        return;
    // An idle tick sends no request, but the loop goes on, so a render that shows up later is
    // followed without a new start. Composition counts on its own, even when no shot is rendering.
    if (!(m_detail && m_detail->anyRendering()) && !m_composing)
        return;
    // Not awaited: a slow reply never delays the next tick. Nor ordered by a
    // ticket of its own: each refresh brings the project as the service holds
    // it, and only the project's opening decides whether it still applies.
    refreshDetailSilently();
    // Judged on the project held now, before that refresh answers.
    if (m_composing && m_detail && m_detail->status == DramaStepStatus::done && m_detail->updatedAt
        && (!m_composeMark || *m_composeMark != *m_detail->updatedAt)) {
        // Done alone is not enough, since an earlier composition may have left that status. With
        // mark T1, a project reading done at T1 is still the old result; once a refresh brings
        // done at T2, the next tick gets here. Without a mark, done with any update time is
        // enough.
        setComposing(false);
        setComposeMark(std::nullopt);
        toast(QStringLiteral("整集合成完成 🎉"));
    }
}

// Says nothing on failure: the held project stays as it is. Sign-out also moves the opening
// ticket, so that one check covers both a changed project and an ended session.
QCoro::Task<> DramaBoard::refreshDetailSilently()
{
    // The simulation's project is the one held: there is nothing to re-read.
    if (m_demo || !m_openedID)
        co_return;
    QPointer<DramaBoard> self(this);
    const LatestReply::Ticket opening = m_openings.watch();
    const QString path = projectPath(*m_openedID);
    CallOutcome<DramaProjectDetailResponse> loaded;
    {
        // openDetail() creates m_openCancel before it sets the id, so the test of m_openedID above
        // also guards this dereference.
        const CallCancel call({ sessionToken(), m_openCancel->token() });
        loaded = co_await call.outcomeOf(
            APIClient::shared().get<DramaProjectDetailResponse>(path, noQuery, std::nullopt, false, call.token()));
    }
    if (self && loaded.ok() && opening.current())
        setDetail(loaded.reply->project);
}

// Batches and composition -------------------------------------------------------

void DramaBoard::batchFrames()
{
    QList<DramaShot> chosen;
    if (m_detail) {
        for (const DramaShot& s : m_detail->shotList()) {
            // Everything but done is chosen, so failed frames are tried again and frames marked as
            // rendering are asked for too.
            if (s.frameStatus != DramaStepStatus::done)
                chosen.append(s);
        }
    }
    if (chosen.isEmpty()) {
        toast(QStringLiteral("全部镜头都已有静帧 ✅"));
        return;
    }
    runBatch(QStringLiteral("静帧"), chosen, Step::Frame);
}

void DramaBoard::batchVideos()
{
    QList<DramaShot> chosen;
    if (m_detail) {
        for (const DramaShot& s : m_detail->shotList()) {
            // A video is made from a finished frame. A shot with frame done and video failed is
            // chosen; one with its frame failed is not, whatever its video status.
            if (s.frameStatus == DramaStepStatus::done && s.videoStatus != DramaStepStatus::done)
                chosen.append(s);
        }
    }
    if (chosen.isEmpty()) {
        toast(QStringLiteral("没有可转视频的镜头（需先有静帧）"));
        return;
    }
    runBatch(QStringLiteral("视频"), chosen, Step::Video);
}

void DramaBoard::runBatch(const QString& kind, const QList<DramaShot>& shots, Step step)
{
    // The new ticket comes before the old source is replaced, so a former batch that resumes on
    // cancellation already finds itself stale.
    const LatestReply::Ticket serial = m_batches.take();
    m_batchTask = std::make_unique<CancelSource>();
    // Must be set before the loop starts, because batchLoop() reads its label from this record.
    setBatch(DramaBatch { kind, shots.size(), 0, 0, true });
    batchLoop(shots, step, serial, m_batchTask->token());
}

// Renders one shot after another and counts failures without stopping for them. The shots are a
// copy chosen at the start; refreshes during the run do not change which ones are asked for.
QCoro::Task<> DramaBoard::batchLoop(QList<DramaShot> shots, Step step, LatestReply::Ticket serial, CancelToken token)
{
    QPointer<DramaBoard> self(this);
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
            // Counts the shots already tried, failed ones included. With three shots of which the
            // second fails, the record reads done 0, 1, 2 with failed 0, 0, 1, and ends at 3 and
            // 1.
            progress.done = i;
            progress.failed = failures;
            setBatch(progress);
        }
        const bool ok = co_await renderSilent(shots.at(i), step, token);
        if (!owner())
            co_return;
        if (!ok)
            ++failures;
        // Shows the finished step before the next one begins. Ownership is tested again after this
        // await, by the loop's head or, after the last shot, by the check below it.
        co_await refreshDetailSilently();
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
    // The finished record stays visible for a while, then goes unless a newer batch has taken the
    // ticket. Stopping the batch or leaving the project moves the ticket too, so the serial alone
    // decides.
    co_await Clock::shared().sleep(batchRecordLinger, token);
    if (self && serial.current())
        setBatch(std::nullopt);
}

// Renders one step without toasts, since batchLoop() reports the total. It neither reads nor sets
// m_shotBusy.
QCoro::Task<bool> DramaBoard::renderSilent(DramaShot shot, Step step, CancelToken token)
{
    if (m_demo)
        co_return co_await m_demo->batchStep(shot.id, step, token);
    const QString path
        = shotPath(shot.id) + (step == Step::Frame ? QStringLiteral("/frame") : QStringLiteral("/video"));
    const DramaEmptyBody body;
    const CallCancel call({ sessionToken(), token }, longTimeout);
    const double timeout = double(longTimeout.count());
    const auto rendered
        = co_await call.outcomeOf(APIClient::shared().post<DramaShotStepResult>(path, body, timeout, call.token()));
    // A step still rendering counts as a success here: the service has accepted it, and the
    // watchdog or a later refresh brings its result.
    if (rendered.ok())
        co_return rendered.reply->status != DramaStepStatus::failed;
    // No answer at all: the step goes on in the background.
    co_return rendered.error&& rendered.error->mayHaveGoneThrough();
}

void DramaBoard::cancelBatch()
{
    // The loop sees its stale ticket and leaves without writing, so the record has to be cleared
    // here.
    m_batches.bump();
    m_batchTask.reset();
    setBatch(std::nullopt);
    toast(QStringLiteral("已停止批量（在途镜头后台继续）"));
}

QCoro::Task<> DramaBoard::compose()
{
    if (!m_openedID)
        co_return;
    QPointer<DramaBoard> self(this);
    const LatestReply::Ticket session = m_sessions.watch();
    const LatestReply::Ticket opening = m_openings.watch();
    const QString projectID = *m_openedID;
    // Taken before the request: this is the update time that watchdogTick() compares against to
    // tell the new result from an older one.
    setComposeMark(m_detail ? m_detail->updatedAt : std::nullopt);
    // No busy flag that every way out lowers: when the call may have gone
    // through, the composition goes on and the watchdog sees it end.
    setComposing(true);
    // Lowers the composing state for this opening alone. After a change of project, the flag and
    // mark may belong to a composition started on the other board.
    const auto settle = [self, opening] {
        if (self && opening.current())
            self->endComposition();
    };

    if (m_demo) {
        const CancelToken cancel = sessionToken();
        co_await m_demo->compose(projectID, cancel, session, opening);
        co_return;
    }

    const DramaComposeBody body { true, true };
    const QString path = projectPath(projectID) + QStringLiteral("/compose");
    CallOutcome<DramaComposeResult> composed;
    {
        const CallCancel call({ sessionToken() }, longTimeout);
        const double timeout = double(longTimeout.count());
        composed
            = co_await call.outcomeOf(APIClient::shared().post<DramaComposeResult>(path, body, timeout, call.token()));
    }
    const bool ok = composed.ok();
    const std::optional<APIError>& error = composed.error;
    if (!self || !session.current())
        co_return;
    if (ok) {
        settle();
        toast(QStringLiteral("整集合成完成 🎉"));
        if (opening.current())
            co_await refreshDetailSilently();
    } else if (error && error->mayHaveGoneThrough()) {
        // Still composing on the service: the watchdog sees it end.
        toast(QStringLiteral("合成耗时较长，转后台等待（完成后自动提示）"));
        // settle() is not called on this path: the flag and mark must stay up, or watchdogTick()
        // would have nothing to wait for.
        if (opening.current())
            startWatchdog();
    } else {
        settle();
        toast(error ? error->message : QStringLiteral("合成失败，请重试"), true);
    }
}

// Does not check which project is open; that is up to the caller. Passing through setDetail()
// keeps the signals and the estimate working as they do for a service reply.
void DramaBoard::applyDemoProject(const DramaProject& project)
{
    setDetail(project);
}

// Flag and mark go together, so no old mark is left without a composition to judge.
void DramaBoard::endComposition()
{
    setComposing(false);
    setComposeMark(std::nullopt);
}

qint64 DramaBoard::frameRate()
{
    const auto& pricing = PricingStore::shared().pricing();
    // The fallback serves until prices are loaded, and also when the loaded list has no drama
    // rates.
    return pricing && pricing->dramaRates ? pricing->dramaRates->framePerShot : fallbackFrameRate;
}

qint64 DramaBoard::videoRatePerSec()
{
    const auto& pricing = PricingStore::shared().pricing();
    return pricing && pricing->dramaRates ? pricing->dramaRates->videoPerSec : fallbackVideoRatePerSec;
}

// Adds the price of every step that is not done, failed and rendering ones included. Say a frame
// costs 5 and video 2 a second: a 5-second shot lacking its video adds 10, a 4-second shot lacking
// both adds 5 + 8, in all 23.
qint64 DramaBoard::remainingEstimate(const DramaProject& project) const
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

qint64 DramaBoard::detailRemainingEstimate() const
{
    return m_detail ? remainingEstimate(*m_detail) : 0;
}

// Properties --------------------------------------------------------------------

QVariant DramaBoard::openedIDValue() const
{
    return ModelSupport::optionalValue(m_openedID);
}

QVariant DramaBoard::detailValue() const
{
    return ModelSupport::optionalValue(m_detail);
}

QStringList DramaBoard::shotBusyList() const
{
    QStringList ids(m_shotBusy.cbegin(), m_shotBusy.cend());
    // A set has no fixed order; sorting gives the same list for the same ids on every read.
    ids.sort();
    return ids;
}

QVariant DramaBoard::batchValue() const
{
    return ModelSupport::optionalValue(m_batch);
}

QVariant DramaBoard::composeMarkValue() const
{
    return ModelSupport::optionalValue(m_composeMark);
}
// As in the setters below, the value is stored before the signal, so a handler reads the new one.
// Reopening the same project sends no signal from here.
void DramaBoard::setOpenedID(const std::optional<QString>& id)
{
    if (id == m_openedID)
        return;
    m_openedID = id;
    Q_EMIT openedIDChanged();
}

// The comparison keeps polling quiet: a refresh that brings an unchanged project causes no signal
// and no new estimate.
void DramaBoard::setDetail(const std::optional<DramaProject>& project)
{
    if (project == m_detail)
        return;
    m_detail = project;
    Q_EMIT detailChanged();
}

void DramaBoard::setDetailLoading(bool on)
{
    if (on == m_detailLoading)
        return;
    m_detailLoading = on;
    Q_EMIT detailLoadingChanged();
}

// Takes the whole set, so callers change a copy and pass it in; editing m_shotBusy directly would
// skip the signal.
void DramaBoard::setShotBusy(const QSet<QString>& ids)
{
    if (ids == m_shotBusy)
        return;
    m_shotBusy = ids;
    Q_EMIT shotBusyChanged();
}

void DramaBoard::setBatch(const std::optional<DramaBatch>& batch)
{
    if (batch == m_batch)
        return;
    m_batch = batch;
    Q_EMIT batchChanged();
}

void DramaBoard::setComposing(bool on)
{
    if (on == m_composing)
        return;
    m_composing = on;
    Q_EMIT composingChanged();
}

// Holds the update time as plain text. It is compared for equality alone, so its format does not
// matter here.
void DramaBoard::setComposeMark(const std::optional<QString>& mark)
{
    if (mark == m_composeMark)
        return;
    m_composeMark = mark;
    Q_EMIT composeMarkChanged();
}

#include "moc_DramaBoard.cpp"
