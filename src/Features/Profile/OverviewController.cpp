/*
 * Drives the daily check-in card and reads the account figures shown beside it. The figures are
 * not stored here: the getters compute them from the app state and the two stores, whose change
 * signals are all passed on as figuresChanged. The check-in state is held here and changes through
 * setCheckin(), fed by loadCheckIn() or, in demo mode, by a built-in status. The page's start, the
 * refresh command and a finished check-in can each begin a load, so tickets from m_loads decide
 * whose reply counts. Coroutines may resume after the controller has gone, so they test a
 * QPointer, token or ticket before touching members.
 */
#include "Features/Profile/OverviewController.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/VideoStore.h"
#include "Shared/APIClient.h"
#include "Shared/APIError.h"
#include "Shared/APIModels/ModelSupport.h"
#include "Shared/CallOutcome.h"
#include "Shared/Json.h"
#include "Shared/ScopeGuard.h"

#include <algorithm>

const QString OverviewController::checkInFailedText = QStringLiteral("签到失败，请检查网络后重试");
const QString OverviewController::checkInLoadFailedText = QStringLiteral("签到状态加载失败");

namespace {

// One path serves both calls: GET reads the state, POST without a body performs the check-in.
const QString checkinPath = QStringLiteral("/api/checkin");

// Subtracts without signed overflow, which would be undefined behaviour. Taking away a positive b
// can only overflow downwards, so the result is the minimum; a negative b overflows upwards to the
// maximum.
qint64 saturatingSub(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return r;
}

} // namespace

OverviewController::OverviewController(QObject* parent)
    : QObject(parent)
{
}

OverviewController::~OverviewController() = default;

void OverviewController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    // Must run before m_appState is overwritten, or the old state would go on triggering
    // figuresChanged.
    if (m_appState)
        disconnect(m_appState, nullptr, this, nullptr);
    m_appState = appState;
    if (appState) {
        connect(appState, &AppState::creditsChanged, this, &OverviewController::figuresChanged);
        connect(appState, &AppState::statsChanged, this, &OverviewController::figuresChanged);
        connect(appState, &AppState::referralChanged, this, &OverviewController::figuresChanged);
    }
    Q_EMIT appStateChanged();
    Q_EMIT figuresChanged();
}

void OverviewController::setGenStore(GenerationStore* store)
{
    if (m_genStore == store)
        return;
    if (m_genStore)
        disconnect(m_genStore, nullptr, this, nullptr);
    m_genStore = store;
    if (store)
        connect(store, &GenerationStore::countChanged, this, &OverviewController::figuresChanged);
    Q_EMIT figuresChanged();
}

void OverviewController::setVideoStore(VideoStore* store)
{
    if (m_videoStore == store)
        return;
    if (m_videoStore)
        disconnect(m_videoStore, nullptr, this, nullptr);
    m_videoStore = store;
    if (store)
        connect(store, &VideoStore::countChanged, this, &OverviewController::figuresChanged);
    Q_EMIT figuresChanged();
}

QString OverviewController::summaryLine() const
{
    if (!m_checkin)
        return QStringLiteral("每天签到领积分，连续签到有里程碑奖励");
    return QStringLiteral("已连续 %1 天 · 累计 %2 次 · 赚得 %3 积分")
        .arg(m_checkin->streak)
        .arg(m_checkin->totalCheckIns)
        .arg(m_checkin->totalCredits);
}

QString OverviewController::milestoneLine() const
{
    // Without a known state or a next milestone the line is empty.
    if (!m_checkin || !m_checkin->nextMilestone)
        return {};
    // Clamped so that a streak past the milestone shows 0: day 7 with streak 3 gives 4, with
    // streak 9 it gives 0 rather than -2.
    const qint64 remaining = std::max<qint64>(0, saturatingSub(m_checkin->nextMilestone->day, m_checkin->streak));
    return QStringLiteral("再签 %1 天里程碑 +%2 积分").arg(remaining).arg(m_checkin->nextMilestone->bonus);
}

QString OverviewController::buttonText() const
{
    return todayChecked() ? QStringLiteral("已签到") : QStringLiteral("签到");
}

qint64 OverviewController::balance() const
{
    return m_appState && m_appState->credits() ? m_appState->credits()->balance : 0;
}

qint64 OverviewController::frozen() const
{
    return m_appState && m_appState->credits() ? m_appState->credits()->frozen : 0;
}

qint64 OverviewController::totalEarned() const
{
    return m_appState && m_appState->credits() ? m_appState->credits()->totalEarned.value_or(0) : 0;
}

qint64 OverviewController::totalSpent() const
{
    return m_appState && m_appState->credits() ? m_appState->credits()->totalSpent.value_or(0) : 0;
}

// The service's count wins whenever it is present, even when it is 0; the finished images in the
// local store are just the fallback.
qint64 OverviewController::imageCount() const
{
    if (m_appState && m_appState->stats() && m_appState->stats()->generationCount)
        return *m_appState->stats()->generationCount;
    return m_genStore ? m_genStore->finished().size() : 0;
}

qint64 OverviewController::videoCount() const
{
    return m_videoStore ? m_videoStore->finished().size() : 0;
}

bool OverviewController::referralShown() const
{
    return m_appState && m_appState->referral().has_value();
}

QString OverviewController::referralLine() const
{
    if (!referralShown())
        return {};
    // referralShown() has already proved that the app state and its referral exist, so both are
    // dereferenced unchecked.
    const ReferralStats& stats = *m_appState->referral();
    return QStringLiteral("已邀请 %1 人 · 累计赚得 %2 积分")
        .arg(stats.invitedCount.value_or(0))
        .arg(stats.bonusTotal.value_or(0));
}

std::optional<CheckInStatus> OverviewController::demoStatus(bool checked)
{
    // Each arg() fills the lowest marker left, so the order matters: first todayChecked, then the
    // streak. Unchecked gives streak 3, checked gives 4; the other values are the same in both.
    const QByteArray text = QStringLiteral(R"({"today":"2026-01-01","todayChecked":%1,"streak":%2,)"
                                           R"("totalCheckIns":12,"totalCredits":130,"dailyCredits":10,)"
                                           R"("milestones":[{"day":7,"bonus":30},{"day":30,"bonus":150}],)"
                                           R"("nextMilestone":{"day":7,"bonus":30}})")
                                .arg(checked ? QStringLiteral("true") : QStringLiteral("false"))
                                .arg(checked ? 4 : 3)
                                .toUtf8();
    try {
        return Json::decode<CheckInStatus>(text);
    } catch (...) {
        return std::nullopt;
    }
}

// The task may be dropped: a QCoro task starts at once and runs on without its handle. In demo
// mode the state is therefore set before this returns.
void OverviewController::start()
{
    runStart();
}

QCoro::Task<> OverviewController::runStart()
{
    // A missing app state is treated like demo mode, so the card is filled without a request.
    if (!m_appState || m_appState->demoMode()) {
        setCheckin(demoStatus(false));
        co_return;
    }
    QPointer<OverviewController> self(this);
    // Taken before the first suspension, because m_life may no longer exist afterwards.
    const CancelToken life = m_life.token();
    const QPointer<AppState> state = m_appState;
    try {
        co_await state->refreshMe();
    } catch (...) {
        // The figures keep what they showed.
    }
    // The failed refresh was swallowed above, so the check-in state is still loaded after it; a
    // page that has ended stops here.
    if (!self || life.isCancelled())
        co_return;
    co_await loadCheckIn();
}

QCoro::Task<std::optional<QString>> OverviewController::loadCheckIn()
{
    // Taken before the request goes out, so a load started later outdates this one. If the refresh
    // command overtakes the page's first load, the late first reply is dropped.
    const LatestReply::Ticket mine = m_loads.take();
    const auto loaded = co_await outcomeOf(APIClient::shared().get<CheckInStatus>(checkinPath));
    // Only the newest load speaks for the card.
    if (!mine.current())
        co_return std::nullopt;
    // Stored before success is tested, so a failed load also replaces what the card showed.
    setCheckin(loaded.reply);
    if (loaded.ok())
        co_return std::nullopt;
    co_return loaded.failureText(checkInLoadFailedText);
}

// A load overtaken by a newer one returns no failure text and so counts as done here. In demo
// mode, or without an app state, nothing is loaded and the state stays as it is.
QCoro::Task<RefreshOutcome> OverviewController::reloadSection()
{
    if (!m_appState || m_appState->demoMode())
        co_return RefreshOutcome::done();
    const QPointer<OverviewController> self(this);
    const std::optional<QString> failure = co_await loadCheckIn();
    if (!self)
        co_return RefreshOutcome::cancelled();
    co_return failure ? RefreshOutcome::failed(*failure) : RefreshOutcome::done();
}

void OverviewController::checkIn()
{
    doCheckIn();
}

QCoro::Task<> OverviewController::doCheckIn()
{
    // A second press while one check-in is under way does nothing, so no second POST is sent.
    if (m_checking)
        co_return;
    // The check-in outlives the page: the flag comes down only while the page exists.
    const BusyFlag checking(this, &OverviewController::setChecking);

    if (!m_appState || m_appState->demoMode()) {
        // With the demo streak of 3 the toast says 4 days, which matches the streak in
        // demoStatus(true). Once checked, further calls show nothing.
        if (m_checkin && !m_checkin->todayChecked) {
            ToastCenter::shared().show(QStringLiteral("+%1 积分，连续 %2 天")
                                           .arg(m_checkin->dailyCredits)
                                           .arg(ModelSupport::saturatingAdd(m_checkin->streak, 1)));
            setCheckin(demoStatus(true));
        }
        co_return;
    }

    // After the reply only what still exists is touched.
    QPointer<OverviewController> self(this);
    // Copied out of the member so the session refresh at the end can run even when the controller
    // has gone.
    const QPointer<AppState> state = m_appState;
    const auto checked = co_await outcomeOf(APIClient::shared().postNoBody<CheckInResult>(checkinPath));
    if (!checked.ok()) {
        // A cancelled request ends silently; other failures show an error toast.
        if (!(checked.error && checked.error->cancelled))
            ToastCenter::shared().show(checked.failureText(checkInFailedText), true);
        co_return;
    }

    const CheckInResult& result = *checked.reply;
    // Tested first, since a repeated check-in earned nothing now and its toast must not name
    // credits.
    if (result.already) {
        ToastCenter::shared().show(QStringLiteral("今天已签到，连续 %1 天").arg(result.streak));
    } else if (!result.milestone) {
        ToastCenter::shared().show(QStringLiteral("+%1 积分，连续 %2 天").arg(result.credits).arg(result.streak));
    } else {
        // The bonus is worded as part of the credits, not on top: credits 40 with bonus 30 reads
        // as +40, of which 30 for the milestone.
        ToastCenter::shared().show(QStringLiteral("+%1 积分（含里程碑 +%2），连续 %3 天")
                                       .arg(result.credits)
                                       .arg(result.milestone->bonus)
                                       .arg(result.streak),
            false, milestoneToastSeconds);
    }
    // The busy flag stays up until this coroutine ends, so the button does not become enabled
    // between the reply and the reloaded state.
    if (self)
        co_await loadCheckIn();
    if (state) {
        try {
            co_await state->refreshMe();
        } catch (...) {
            // An expired sign-in is handled app-wide.
        }
    }
}

// buttonEnabled() depends on the state and on the busy flag, so it is compared before and after
// the change. Going from unknown to unchecked leaves it true and sends no buttonEnabledChanged;
// going to checked while idle does.
void OverviewController::setCheckin(const std::optional<CheckInStatus>& status)
{
    const bool enabled = buttonEnabled();
    m_checkin = status;
    Q_EMIT checkinChanged();
    if (enabled != buttonEnabled())
        Q_EMIT buttonEnabledChanged();
}

void OverviewController::setChecking(bool on)
{
    if (m_checking == on)
        return;
    const bool enabled = buttonEnabled();
    m_checking = on;
    Q_EMIT checkingChanged();
    if (enabled != buttonEnabled())
        Q_EMIT buttonEnabledChanged();
}

#include "moc_OverviewController.cpp"
