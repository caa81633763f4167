/*
 * Decides which page the profile hub shows and supplies the texts of its account and referral
 * cards. Routes are the Chinese page titles themselves: the row table, the launch names and
 * destinationFor() meet on those strings, so they must match exactly. The card getters read the
 * app state on each call, and sessionChanged tells the view to read them again. runStart()
 * refreshes the session, then the referral, and afterwards falls back to the overview route if
 * none was chosen meanwhile. Copying the code raises a flag that a timed coroutine lowers again.
 */
#include "Features/Profile/ProfileController.h"

#include "Core/State/AccountService.h"
#include "Core/State/AppState.h"
#include "Core/State/PageRoutes.h"
#include "Shared/Clock.h"
#include "Shared/MediaLocation.h"

#include <QClipboard>
#include <QGuiApplication>

#include <array>

// Overview, settings and notifications repeat titles in the row table and must stay equal to them.
// The profile and ledger routes have no row, so destinationFor() handles them by name.
const QString ProfileController::overviewRoute = QStringLiteral("概览");
const QString ProfileController::profileRoute = QStringLiteral("个人资料");
const QString ProfileController::ledgerRoute = QStringLiteral("积分流水");
const QString ProfileController::settingsRoute = QStringLiteral("设置");
const QString ProfileController::notificationsRoute = QStringLiteral("消息中心");
const QString ProfileController::referralLoadingText = QStringLiteral("邀请码加载中…");
const QString ProfileController::referralFailedText = QStringLiteral("邀请码加载失败");

namespace {

// A null subtitle means none and becomes an empty string. Rows of one group must stand next to
// each other, because groups() starts a new group whenever the name changes.
struct RowSpec {
    const char16_t* group;
    const char* icon;
    const char16_t* title;
    const char16_t* subtitle;
    PageRoutes::Page page;
};

// The hub's rows, grouped, in the order they are drawn and searched.
constexpr std::array<RowSpec, 9> rowSpecs { {
    { u"创作", "rectangle.on.rectangle.angled", u"我的画板", nullptr, PageRoutes::Boards },
    { u"创作", "film.stack", u"漫剧工坊", nullptr, PageRoutes::DramaProjects },
    { u"创作", "building.2", u"企业素材库", u"团队共享 · 一键复刻", PageRoutes::EnterpriseLibrary },
    { u"账户", "creditcard", u"充值积分", u"套餐与计费", PageRoutes::Recharge },
    { u"账户", "chart.bar.fill", u"概览", nullptr, PageRoutes::Overview },
    { u"账户", "bell.badge", u"消息中心", nullptr, PageRoutes::Notifications },
    { u"账户", "creditcard.fill", u"我的订单", nullptr, PageRoutes::Orders },
    { u"开发", "key.fill", u"API 密钥", nullptr, PageRoutes::ApiKeys },
    { u"设置", "gearshape.fill", u"设置", u"主题 · 通知 · 缓存 · 关于 · 退出", PageRoutes::Settings },
} };

// Launch-switch names of the routes, for screenshots and tests.
struct PageName {
    // The route must equal a row title or a route that destinationFor() knows, otherwise the
    // overview opens. Several names may share one route, as "status" and "settings" do.
    const char* name;
    const char16_t* route;
};
constexpr std::array<PageName, 13> pageNames { {
    { "overview", u"概览" },
    { "profile", u"个人资料" },
    { "ledger", u"积分流水" },
    { "boards", u"我的画板" },
    { "drama", u"漫剧工坊" },
    { "enterprise", u"企业素材库" },
    { "recharge", u"充值积分" },
    { "notifications", u"消息中心" },
    { "orders", u"我的订单" },
    { "keys", u"API 密钥" },
    { "settings", u"设置" },
    // The status page opens over the settings page.
    { "status", u"设置" },
    { "pricing", u"充值积分" },
} };

QString text(const char16_t* s)
{
    return s ? QString::fromUtf16(s) : QString();
}

// Builds the map for one page: its title, the URL of its file as a string, and the properties to
// set on it.
QVariantMap pageOf(const QString& title, PageRoutes::Page page, QVariantMap properties = {})
{
    return QVariantMap { { QStringLiteral("title"), title },
        { QStringLiteral("file"), PageRoutes::url(page).toString() }, { QStringLiteral("properties"), properties } };
}

} // namespace

ProfileController::ProfileController(QObject* parent)
    : QObject(parent)
{
}

ProfileController::~ProfileController() = default;

void ProfileController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    if (m_appState)
        disconnect(m_appState, nullptr, this, nullptr);
    m_appState = appState;
    if (appState) {
        // Whatever the cards read is folded into one sessionChanged, including the referral
        // failure flag, which lives on the account service rather than on the app state.
        connect(appState, &AppState::userChanged, this, &ProfileController::sessionChanged);
        connect(appState, &AppState::creditsChanged, this, &ProfileController::sessionChanged);
        connect(appState, &AppState::referralChanged, this, &ProfileController::sessionChanged);
        connect(appState, &AppState::demoModeChanged, this, &ProfileController::sessionChanged);
        connect(appState->account(), &AccountService::referralFailedChanged, this, &ProfileController::sessionChanged);
    }
    Q_EMIT appStateChanged();
    Q_EMIT sessionChanged();
}

QVariant ProfileController::destination() const
{
    // Before a route is chosen the view gets a null value rather than an empty map, so it can tell
    // that there is no page yet.
    if (m_route.isEmpty())
        return QVariant::fromValue(nullptr);
    return destinationFor(m_route);
}

// Walks the flat table once and closes a group when the group name changes. The nine rows give
// four groups, of 3, 4, 1 and 1 rows.
QVariantList ProfileController::groups()
{
    QVariantList groups;
    QString current;
    QVariantList rows;
    const auto flush = [&] {
        // The first change of name comes before any row was collected; the empty name keeps that
        // from adding an empty group.
        if (!current.isEmpty())
            groups.append(QVariantMap { { QStringLiteral("title"), current }, { QStringLiteral("rows"), rows } });
        rows.clear();
    };
    for (const RowSpec& spec : rowSpecs) {
        if (text(spec.group) != current) {
            flush();
            current = text(spec.group);
        }
        rows.append(QVariantMap { { QStringLiteral("icon"), QString::fromLatin1(spec.icon) },
            { QStringLiteral("title"), text(spec.title) }, { QStringLiteral("subtitle"), text(spec.subtitle) } });
    }
    // The loop closes a group only when the next one begins, so the last group is added here.
    flush();
    return groups;
}

QVariantMap ProfileController::destinationFor(const QString& route)
{
    if (route == profileRoute)
        return pageOf(route, PageRoutes::EditProfile);
    // Must come before the table search: notifications also has a row there, and matching that one
    // would lose the page size.
    if (route == notificationsRoute)
        return pageOf(route, PageRoutes::Notifications, QVariantMap { { QStringLiteral("pageSize"), 20 } });
    if (route == ledgerRoute)
        return pageOf(route, PageRoutes::Ledger, QVariantMap { { QStringLiteral("pageSize"), 20 } });
    for (const RowSpec& spec : rowSpecs) {
        if (text(spec.title) == route)
            return pageOf(route, spec.page);
    }
    // An unknown route opens the overview, under the overview's own title rather than the one
    // asked for.
    return pageOf(overviewRoute, PageRoutes::Overview);
}

QString ProfileController::routeForPage(const QString& page)
{
    for (const PageName& entry : pageNames) {
        if (page == QLatin1String(entry.name))
            return text(entry.route);
    }
    // An unknown name gives an empty route, which select() ignores.
    return {};
}

void ProfileController::select(const QString& route)
{
    // Choosing the current route again sends no signal, so the page shown is not replaced by
    // itself.
    if (route.isEmpty() || route == m_route)
        return;
    m_route = route;
    Q_EMIT routeChanged();
}

void ProfileController::start()
{
    runStart();
}

QCoro::Task<> ProfileController::runStart()
{
    QPointer<ProfileController> self(this);
    const CancelToken life = m_life.token();
    const QPointer<AppState> state = m_appState;
    // In demo mode or without an app state nothing is awaited, so the route and the started flag
    // are set before start() returns.
    if (state && !state->demoMode()) {
        try {
            co_await state->refreshMe();
        } catch (...) {
            // The cards keep what they showed; an expired sign-in is handled app-wide.
        }
        // The app state is tested again because the next step uses it; after the referral load it
        // is no longer needed, so that check leaves it out.
        if (!self || life.isCancelled() || !state)
            co_return;
        co_await state->account()->loadReferral();
        if (!self || life.isCancelled())
            co_return;
    }
    // Tested after the loads, so a route selected while they ran is kept.
    if (m_route.isEmpty()) {
        m_route = overviewRoute;
        Q_EMIT routeChanged();
    }
    // Raised last, so whoever reacts to startedChanged already finds a route set.
    m_started = true;
    Q_EMIT startedChanged();
}

QString ProfileController::nameLine() const
{
    // Points into the app state's own user, so the pointer is for use within this call and must
    // not be kept.
    const auto* user = m_appState && m_appState->user() ? &*m_appState->user() : nullptr;
    if (user && user->nickname)
        return *user->nickname;
    if (user && user->username)
        return *user->username;
    return QStringLiteral("—");
}

QString ProfileController::handleLine() const
{
    const auto* user = m_appState && m_appState->user() ? &*m_appState->user() : nullptr;
    // An empty username yields no line at all instead of a lone "@"; "mia" gives "@MIA".
    if (!user || !user->username || user->username->isEmpty())
        return {};
    // Shown in the upper-case mono label style.
    return QLatin1Char('@') + user->username->toUpper();
}

QString ProfileController::avatarInitial() const
{
    return AppState::avatarInitial(m_appState ? m_appState->user() : std::nullopt);
}

QUrl ProfileController::avatarUrl() const
{
    const auto* user = m_appState && m_appState->user() ? &*m_appState->user() : nullptr;
    return user ? MediaLocation::urlOf(user->avatarUrl) : QUrl();
}

bool ProfileController::demoMode() const
{
    return m_appState && m_appState->demoMode();
}

qint64 ProfileController::balance() const
{
    return m_appState && m_appState->credits() ? m_appState->credits()->balance : 0;
}

QString ProfileController::frozenNote() const
{
    // Nothing frozen means no note; an amount of 120 gives "· 冻结 120".
    if (!m_appState || !m_appState->credits() || m_appState->credits()->frozen <= 0)
        return {};
    return QStringLiteral("· 冻结 %1").arg(m_appState->credits()->frozen);
}

// Empty covers no app state, no referral yet and a referral without a code; the methods below
// treat them all as "no code".
QString ProfileController::referralCode() const
{
    if (!m_appState || !m_appState->referral() || !m_appState->referral()->referralCode)
        return {};
    return *m_appState->referral()->referralCode;
}

QString ProfileController::referralLine() const
{
    if (referralCode().isEmpty())
        return referralFailed() ? referralFailedText : referralLoadingText;
    // A non-empty code proves that the app state and the referral exist, so both are dereferenced
    // unchecked. A missing bonus per side is shown as 50, missing totals as 0.
    const ReferralStats& stats = *m_appState->referral();
    return QStringLiteral("邀请好友各得 %1 积分 · 已邀请 %2 人 · 赚得 %3")
        .arg(stats.bonusPerSide.value_or(50))
        .arg(stats.invitedCount.value_or(0))
        .arg(stats.bonusTotal.value_or(0));
}

// A code already at hand outranks the flag, so a later failed load does not replace a usable code
// with the error text.
bool ProfileController::referralFailed() const
{
    return referralCode().isEmpty() && m_appState && !m_appState->demoMode() && m_appState->account()->referralFailed();
}

void ProfileController::retryReferral()
{
    if (m_appState && !m_appState->demoMode())
        m_appState->account()->startLoadReferral();
}

void ProfileController::copyCode()
{
    const QString code = referralCode();
    if (code.isEmpty())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(code);
    }
    // A new copy restarts the 1.5 s.
    m_copyReset = CancelSource();
    // When the flag is still up from an earlier copy this sends no signal; the new wait merely
    // keeps it up longer.
    setCopied(true);
    resetCopied(m_copyReset.token());
}

// The token is taken by value so that it lives in the coroutine's frame; copyCode() returns while
// the wait is still running.
QCoro::Task<> ProfileController::resetCopied(CancelToken cancel)
{
    QPointer<ProfileController> self(this);
    co_await Clock::shared().sleep(std::chrono::milliseconds(copiedMs), cancel);
    // A newer copy owns the flag now; a page going away needs nothing.
    if (!self || cancel.isCancelled())
        co_return;
    setCopied(false);
}

void ProfileController::setCopied(bool on)
{
    if (m_copied == on)
        return;
    m_copied = on;
    Q_EMIT copiedChanged();
}

#include "moc_ProfileController.cpp"
