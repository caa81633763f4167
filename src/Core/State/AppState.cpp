/*
 * Holds the session and the app-wide choices, and announces changes through signals. Session data
 * enters through refreshMe or enterDemoMode and leaves through logout or an expiry notification.
 * Each of these endings, and the start of demo mode, bumps m_sessions, so a reply requested
 * earlier is no longer applied. Preferences are read once in the constructor and written by their
 * setters. The coroutines may outlive a wait in which the session changed, so they check again
 * after resuming before they touch the state.
 */
#include "Core/State/AppState.h"

#include "Core/Platform/Preferences.h"
#include "Core/State/GuestSessionArchive.h"
#include "Shared/APIClient.h"
#include "Shared/CookieJar.h"
#include "Shared/NotificationCenter.h"

#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>

const QString AppState::sessionExpiredText = QStringLiteral("登录已过期，请重新登录");

// The class declares the cooldowns before the account service, so they exist when its constructor
// receives them. The object passed as `this` is still under construction there: the session
// tickets and sequence numbers are initialised later.
AppState::AppState(QObject* parent)
    : QObject(parent)
    , m_smsCooldowns(new SmsCooldowns(this))
    , m_account(new AccountService(this, m_smsCooldowns, this))
{
    Preferences& prefs = Preferences::shared();
    // A stored text that names no scheme falls back to System. The fields are set directly because
    // the setters would write the preferences back.
    m_appearance
        = AppAppearances::fromRawValue(prefs.stringValue(PreferenceKey::appearance)).value_or(AppAppearance::System);
    m_enterToSend = prefs.boolValue(PreferenceKey::enterToSend, true);
    m_copilotMemory = prefs.boolValue(PreferenceKey::copilotMemory, true);
    m_notifyOnCompletion = prefs.boolValue(PreferenceKey::notifyOnCompletion, true);
    m_notifySocial = prefs.boolValue(PreferenceKey::notifySocial, true);

    // The expiry is handled on a later turn of the event loop: the post comes
    // from inside the executor, and ending the session there would cancel
    // work while that very request is still unwinding.
    NotificationCenter::shared().observe(NRNotification::sessionExpired, this,
        [this] { QTimer::singleShot(0, this, [this] { handleSessionExpired(); }); });
}

AppState::~AppState() = default;

// Properties -----------------------------------------------------------------

QVariant AppState::userValue() const
{
    return AccountModels::optionalValue(m_user);
}

QVariant AppState::creditsValue() const
{
    return AccountModels::optionalValue(m_credits);
}

QVariant AppState::statsValue() const
{
    return AccountModels::optionalValue(m_stats);
}

QVariant AppState::referralValue() const
{
    return AccountModels::optionalValue(m_referral);
}

QString AppState::avatarInitial(const std::optional<NRUser>& user)
{
    // Only the presence of a name is tested, so an empty nickname still wins over a filled
    // username and gives an empty text.
    std::optional<QString> source;
    if (user && user->nickname)
        source = user->nickname;
    else if (user && user->username)
        source = user->username;
    if (!source)
        return QStringLiteral("N");
    // The first user-perceived character, not the first UTF-16 unit.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, *source);
    // For "e" followed by a combining acute accent the boundary is 2, so both units are kept. An
    // empty text has no boundary after its start, and the result is empty.
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? source->left(end).toUpper() : QString();
}

void AppState::setUser(const std::optional<NRUser>& user)
{
    // Records are replaced whole and have no equality: every store announces.
    m_user = user;
    Q_EMIT userChanged();
}

void AppState::setCredits(const std::optional<CreditSummary>& credits)
{
    m_credits = credits;
    Q_EMIT creditsChanged();
}

void AppState::setStats(const std::optional<MeStats>& stats)
{
    m_stats = stats;
    Q_EMIT statsChanged();
}

void AppState::setReferral(const std::optional<ReferralStats>& referral)
{
    m_referral = referral;
    Q_EMIT referralChanged();
}

void AppState::setDemoMode(bool on)
{
    if (m_demoMode == on)
        return;
    m_demoMode = on;
    Q_EMIT demoModeChanged();
}

void AppState::setSection(AppSection section)
{
    if (m_section == section)
        return;
    m_section = section;
    Q_EMIT sectionChanged();
}

void AppState::setCreateTab(CreateTab tab)
{
    if (m_createTab == tab)
        return;
    m_createTab = tab;
    Q_EMIT createTabChanged();
}

void AppState::setIndustryContext(const QVariant& industry)
{
    m_industryContext = industry;
    Q_EMIT industryContextChanged();
}

void AppState::setGuestSessionNotice(int count)
{
    if (m_guestSessionNotice == count)
        return;
    m_guestSessionNotice = count;
    Q_EMIT guestSessionNoticeChanged();
}

QString AppState::guestSessionNoticeMessage() const
{
    return GuestSessionArchive::noticeMessage(m_guestSessionNotice);
}

void AppState::setAutoSubmitDemo(bool on)
{
    if (m_autoSubmitDemo == on)
        return;
    m_autoSubmitDemo = on;
    Q_EMIT autoSubmitDemoChanged();
}

void AppState::setAppearance(AppAppearance appearance)
{
    // Written before the comparison, so choosing System while it is merely the default still
    // stores "system".
    Preferences::shared().setValue(PreferenceKey::appearance, AppAppearances::rawValue(appearance));
    if (m_appearance == appearance)
        return;
    m_appearance = appearance;
    Q_EMIT appearanceChanged();
}

namespace {
// Shared by the four switches: `field` is the member to change and `changed` its signal, passed as
// a member pointer. The key is written even for an equal value, but the signal fires only on a
// change.
void storeSwitch(bool& field, bool on, const QString& key, AppState* state, void (AppState::*changed)())
{
    Preferences::shared().setValue(key, on);
    if (field == on)
        return;
    field = on;
    Q_EMIT(state->*changed)();
}
} // namespace

void AppState::setEnterToSend(bool on)
{
    storeSwitch(m_enterToSend, on, PreferenceKey::enterToSend, this, &AppState::enterToSendChanged);
}

void AppState::setCopilotMemory(bool on)
{
    storeSwitch(m_copilotMemory, on, PreferenceKey::copilotMemory, this, &AppState::copilotMemoryChanged);
}

void AppState::setNotifyOnCompletion(bool on)
{
    storeSwitch(
        m_notifyOnCompletion, on, PreferenceKey::notifyOnCompletion, this, &AppState::notifyOnCompletionChanged);
}

void AppState::setNotifySocial(bool on)
{
    storeSwitch(m_notifySocial, on, PreferenceKey::notifySocial, this, &AppState::notifySocialChanged);
}

// Session ----------------------------------------------------------------------

void AppState::showToast(const QString& text, bool isError)
{
    Q_EMIT toastRequested(text, isError);
}

void AppState::clearLocalSession()
{
    // The tickets end first, so handlers run by the signals below already find the old session
    // over.
    m_sessions.bump();
    setUser(std::nullopt);
    setCredits(std::nullopt);
    setStats(std::nullopt);
    setReferral(std::nullopt);
}

void AppState::handleSessionExpired()
{
    // Several requests can report the same expiry. The first call clears the user and the later
    // ones stop here, so only one toast appears. A demo session has no real sign-in to lose.
    if (!m_user || m_demoMode)
        return;
    // Cleared before the post, so observers of the termination see a signed-out state.
    clearLocalSession();
    NotificationCenter::shared().post(NRNotification::sessionTerminated);
    showToast(sessionExpiredText, true);
}

QCoro::Task<> AppState::bootstrap()
{
    // The object may be destroyed while the request is out; the guard is checked before any member
    // is touched again.
    QPointer<AppState> self(this);
    try {
        co_await refreshMe();
    } catch (...) {
        // A start without network or without a session shows the sign-in screen.
    }
    if (!self)
        co_return;
    // A repeated call refreshes the session again but announces the end of start-up only once.
    if (!m_bootstrapped) {
        m_bootstrapped = true;
        Q_EMIT bootstrappedChanged();
    }
}

QCoro::Task<MeResponse> AppState::refreshMe()
{
    if (m_demoMode) {
        // Demo mode asks nobody; the demo figures are the session.
        MeResponse demo;
        if (m_user)
            demo.user = *m_user;
        if (m_credits)
            demo.credits = *m_credits;
        demo.stats = m_stats;
        demo.demoMode = true;
        co_return demo;
    }

    // Remembered before the request, because storing the reply overwrites the user.
    const bool hadUser = m_user.has_value();
    // Taken before the wait: a logout, an expiry or the start of demo mode in the meantime makes
    // it stale.
    const LatestReply::Ticket session = m_sessions.watch();
    // Not a LatestReply: the account is asked for from many places, and any
    // reply newer than the one applied is news even while a later one is out.
    const quint64 sequence = ++m_meIssued;

    MeResponse reply = co_await APIClient::shared().get<MeResponse>(QStringLiteral("/api/auth/me"));

    // With requests 1 and 2 out, reply 2 arriving first sets m_meApplied to 2, and reply 1 is then
    // dropped because 1 < 2. If reply 1 arrives first it is stored, and reply 2 replaces it later.
    // The caller gets its reply either way.
    if (!session.current() || sequence < m_meApplied)
        co_return reply;
    m_meApplied = sequence;
    setUser(reply.user);
    setCredits(reply.credits);
    setStats(reply.stats);

    // The notice belongs to the step from signed out to signed in, so a refresh with a user
    // already present never raises it. It also stays away while one is showing or after the
    // question was recorded as asked.
    if (!hadUser && !m_demoMode && m_guestSessionNotice == 0 && !GuestSessionArchive::migrationAsked()) {
        const int count = GuestSessionArchive::localSessionCount();
        if (count > 0)
            setGuestSessionNotice(count);
    }
    co_return reply;
}

QCoro::Task<> AppState::logout()
{
    if (m_demoMode) {
        // Work begun during the demo must not apply its result to whatever session follows.
        m_sessions.bump();
        setDemoMode(false);
        setUser(std::nullopt);
        setCredits(std::nullopt);
        setReferral(std::nullopt);
        NotificationCenter::shared().post(NRNotification::sessionTerminated);
        co_return;
    }

    QPointer<AppState> self(this);
    APIClient& client = APIClient::shared();
    // Read before the wait, so the cookies removed below belong to the host this logout was
    // addressed to.
    const QString host = client.baseUrl().host();
    try {
        co_await client.postEmpty(QStringLiteral("/api/auth/logout"));
    } catch (...) {
        // Signing out locally does not depend on the service agreeing.
    }
    // Without its cookies the next start cannot sign the old session back in,
    // even when the service never heard of this logout.
    if (!host.isEmpty())
        PersistentCookieJar::shared().removeCookiesForHost(host);
    // The cookie removal above uses no member, so it happens even if this object is gone; only the
    // local state needs it alive.
    if (!self)
        co_return;
    clearLocalSession();
    NotificationCenter::shared().post(NRNotification::sessionTerminated);
}

void AppState::enterDemoMode()
{
    // Without this, a refreshMe reply still on its way could replace the demo user with the real
    // one. Demo mode is switched on before the figures are stored, so handlers of their signals
    // already see it.
    m_sessions.bump();
    setDemoMode(true);

    NRUser user;
    user.id = QStringLiteral("demo-user");
    user.username = QStringLiteral("demo");
    user.phone = QStringLiteral("138****0000");
    user.nickname = QStringLiteral("演示创作者");
    user.role = QStringLiteral("user");
    setUser(user);

    setCredits(CreditSummary { 999, 0, 1200, 201 });

    ReferralStats referral;
    referral.referralCode = QStringLiteral("DEMO26");
    referral.invitedCount = 3;
    referral.bonusTotal = 150;
    referral.bonusPerSide = 50;
    setReferral(referral);
}

void AppState::dismissGuestSessionNotice()
{
    // Zero only hides the notice; the record made next keeps refreshMe from raising it again at a
    // later sign-in.
    setGuestSessionNotice(0);
    GuestSessionArchive::setMigrationAsked();
}

void AppState::startBootstrap()
{
    // A QCoro task starts at once and runs on after its returned object is dropped. Nobody awaits
    // this one, so bootstrap has to swallow the request's failure itself.
    bootstrap();
}

void AppState::startLogout()
{
    logout();
}

#include "moc_AppState.cpp"
