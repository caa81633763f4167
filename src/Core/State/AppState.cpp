#include "Core/State/AppState.h"

#include "Core/Platform/Clock.h"
#include "Core/Platform/CookieJar.h"
#include "Core/Platform/NotificationCenter.h"
#include "Core/Platform/Preferences.h"
#include "Core/State/GuestSessionArchive.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

const QString AppState::sessionExpiredText = QStringLiteral("登录已过期，请重新登录");
const QString AppState::smsRateLimitedText = QStringLiteral("验证码已发送，请稍后再重发");
const QString AppState::demoUnavailableText = QStringLiteral("演示模式下不可用");

namespace {

// Request bodies of the account calls: every member is always sent, also empty.
// Each call builds its body into a named local before the co_await: GCC 12
// destroys brace-initialised temporaries of a co_await expression too early.
struct CredentialsBody {
    QString username;
    QString password;
    static auto jsonFields()
    {
        return std::tuple{Json::required("username", &CredentialsBody::username),
                          Json::required("password", &CredentialsBody::password)};
    }
};

struct RegisterBody {
    QString username;
    QString password;
    QString ref;
    static auto jsonFields()
    {
        return std::tuple{Json::required("username", &RegisterBody::username),
                          Json::required("password", &RegisterBody::password),
                          Json::required("ref", &RegisterBody::ref)};
    }
};

struct SendCodeBody {
    QString phone;
    QString purpose;
    static auto jsonFields()
    {
        return std::tuple{Json::required("phone", &SendCodeBody::phone), Json::required("purpose", &SendCodeBody::purpose)};
    }
};

struct PhoneCodeBody {
    QString phone;
    QString code;
    static auto jsonFields()
    {
        return std::tuple{Json::required("phone", &PhoneCodeBody::phone), Json::required("code", &PhoneCodeBody::code)};
    }
};

struct EmailBody {
    QString email;
    static auto jsonFields() { return std::tuple{Json::required("email", &EmailBody::email)}; }
};

struct EmailCodeBody {
    QString email;
    QString code;
    static auto jsonFields()
    {
        return std::tuple{Json::required("email", &EmailCodeBody::email), Json::required("code", &EmailCodeBody::code)};
    }
};

struct ResetPasswordBody {
    QString email;
    QString code;
    QString password;
    static auto jsonFields()
    {
        return std::tuple{Json::required("email", &ResetPasswordBody::email),
                          Json::required("code", &ResetPasswordBody::code),
                          Json::required("password", &ResetPasswordBody::password)};
    }
};

struct ChangePasswordBody {
    QString oldPassword;
    QString newPassword;
    static auto jsonFields()
    {
        return std::tuple{Json::required("oldPassword", &ChangePasswordBody::oldPassword),
                          Json::required("newPassword", &ChangePasswordBody::newPassword)};
    }
};

struct NicknameBody {
    QString nickname;
    static auto jsonFields() { return std::tuple{Json::required("nickname", &NicknameBody::nickname)}; }
};

} // namespace

AppState::AppState(QObject *parent)
    : QObject(parent)
{
    Preferences &prefs = Preferences::shared();
    m_appearance = AppAppearances::fromRawValue(prefs.stringValue(PreferenceKey::appearance))
                       .value_or(AppAppearance::System);
    m_enterToSend = prefs.boolValue(PreferenceKey::enterToSend, true);
    m_copilotMemory = prefs.boolValue(PreferenceKey::copilotMemory, true);
    m_notifyOnCompletion = prefs.boolValue(PreferenceKey::notifyOnCompletion, true);
    m_notifySocial = prefs.boolValue(PreferenceKey::notifySocial, true);

    // The expiry is handled on a later turn of the event loop: the post comes
    // from inside the executor, and ending the session there would cancel
    // work while that very request is still unwinding.
    NotificationCenter::shared().observe(NRNotification::sessionExpired, this, [this] {
        QTimer::singleShot(0, this, [this] { handleSessionExpired(); });
    });
}

AppState::~AppState()
{
    m_smsTicker.cancel();
}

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

void AppState::setUser(const std::optional<NRUser> &user)
{
    // Records are replaced whole and have no equality: every store announces.
    m_user = user;
    Q_EMIT userChanged();
}

void AppState::setCredits(const std::optional<CreditSummary> &credits)
{
    m_credits = credits;
    Q_EMIT creditsChanged();
}

void AppState::setStats(const std::optional<MeStats> &stats)
{
    m_stats = stats;
    Q_EMIT statsChanged();
}

void AppState::setReferral(const std::optional<ReferralStats> &referral)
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

void AppState::setIndustryContext(const QVariant &industry)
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
    Preferences::shared().setValue(PreferenceKey::appearance, AppAppearances::rawValue(appearance));
    if (m_appearance == appearance)
        return;
    m_appearance = appearance;
    Q_EMIT appearanceChanged();
}

namespace {
void storeSwitch(bool &field, bool on, const QString &key, AppState *state, void (AppState::*changed)())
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
    storeSwitch(m_notifyOnCompletion, on, PreferenceKey::notifyOnCompletion, this, &AppState::notifyOnCompletionChanged);
}

void AppState::setNotifySocial(bool on)
{
    storeSwitch(m_notifySocial, on, PreferenceKey::notifySocial, this, &AppState::notifySocialChanged);
}

// Session ----------------------------------------------------------------------

void AppState::showToast(const QString &text, bool isError)
{
    Q_EMIT toastRequested(text, isError);
}

void AppState::clearLocalSession()
{
    ++m_sessionEpoch;
    setUser(std::nullopt);
    setCredits(std::nullopt);
    setStats(std::nullopt);
    setReferral(std::nullopt);
}

void AppState::handleSessionExpired()
{
    if (!m_user || m_demoMode)
        return;
    clearLocalSession();
    NotificationCenter::shared().post(NRNotification::sessionTerminated);
    showToast(sessionExpiredText, true);
}

QCoro::Task<> AppState::bootstrap()
{
    QPointer<AppState> self(this);
    try {
        co_await refreshMe();
    } catch (...) {
        // A start without network or without a session shows the sign-in screen.
    }
    if (!self)
        co_return;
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

    QPointer<AppState> self(this);
    const bool hadUser = m_user.has_value();
    const quint64 epoch = m_sessionEpoch;
    const quint64 sequence = ++m_meIssued;

    MeResponse reply = co_await APIClient::shared().get<MeResponse>(QStringLiteral("/api/auth/me"));

    if (!self || epoch != m_sessionEpoch || sequence < m_meApplied)
        co_return reply;
    m_meApplied = sequence;
    setUser(reply.user);
    setCredits(reply.credits);
    setStats(reply.stats);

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
        ++m_sessionEpoch;
        setDemoMode(false);
        setUser(std::nullopt);
        setCredits(std::nullopt);
        setReferral(std::nullopt);
        NotificationCenter::shared().post(NRNotification::sessionTerminated);
        co_return;
    }

    QPointer<AppState> self(this);
    APIClient &client = APIClient::shared();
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
    if (!self)
        co_return;
    clearLocalSession();
    NotificationCenter::shared().post(NRNotification::sessionTerminated);
}

void AppState::enterDemoMode()
{
    ++m_sessionEpoch;
    setDemoMode(true);

    NRUser user;
    user.id = QStringLiteral("demo-user");
    user.username = QStringLiteral("demo");
    user.phone = QStringLiteral("138****0000");
    user.nickname = QStringLiteral("演示创作者");
    user.role = QStringLiteral("user");
    setUser(user);

    setCredits(CreditSummary{999, 0, 1200, 201});

    ReferralStats referral;
    referral.referralCode = QStringLiteral("DEMO26");
    referral.invitedCount = 3;
    referral.bonusTotal = 150;
    referral.bonusPerSide = 50;
    setReferral(referral);
}

void AppState::dismissGuestSessionNotice()
{
    setGuestSessionNotice(0);
    GuestSessionArchive::setMigrationAsked();
}

void AppState::startBootstrap()
{
    bootstrap();
}

void AppState::startLogout()
{
    logout();
}

void AppState::startLoadReferral()
{
    loadReferral();
}

// Sign-in and profile calls ------------------------------------------------------

void AppState::refuseInDemoMode() const
{
    if (m_demoMode)
        throw APIError(demoUnavailableText, -1);
}

QCoro::Task<> AppState::login(QString username, QString password)
{
    refuseInDemoMode();
    CredentialsBody body{std::move(username), std::move(password)};
    co_await APIClient::shared().post<EmptyOK>(QStringLiteral("/api/auth/login"), std::move(body));
    co_await refreshMe();
}

QCoro::Task<> AppState::registerAccount(QString username, QString password, QString ref)
{
    refuseInDemoMode();
    RegisterBody body{std::move(username), std::move(password), std::move(ref)};
    co_await APIClient::shared().post<EmptyOK>(QStringLiteral("/api/auth/register"), std::move(body));
    co_await refreshMe();
}

QCoro::Task<> AppState::sendCode(QString phone, QString purpose)
{
    refuseInDemoMode();
    SendCodeBody body{std::move(phone), std::move(purpose)};
    co_await APIClient::shared().post<EmptyOK>(QStringLiteral("/api/auth/send-code"), std::move(body));
}

QCoro::Task<> AppState::verifyPhone(QString phone, QString code)
{
    refuseInDemoMode();
    PhoneCodeBody body{std::move(phone), std::move(code)};
    co_await APIClient::shared().post<EmptyOK>(QStringLiteral("/api/auth/verify"), std::move(body));
    co_await refreshMe();
}

QCoro::Task<SendEmailCodeResponse> AppState::sendResetCode(QString email)
{
    refuseInDemoMode();
    EmailBody body{std::move(email)};
    co_return co_await APIClient::shared().post<SendEmailCodeResponse>(QStringLiteral("/api/auth/send-reset-code"), std::move(body));
}

QCoro::Task<> AppState::resetPassword(QString email, QString code, QString newPassword)
{
    refuseInDemoMode();
    ResetPasswordBody body{std::move(email), std::move(code), std::move(newPassword)};
    co_await APIClient::shared().post<EmptyOK>(QStringLiteral("/api/auth/reset-password"), std::move(body));
}

QCoro::Task<> AppState::changePassword(QString oldPassword, QString newPassword)
{
    refuseInDemoMode();
    ChangePasswordBody body{std::move(oldPassword), std::move(newPassword)};
    co_await APIClient::shared().post<EmptyOK>(QStringLiteral("/api/auth/change-password"), std::move(body));
}

QCoro::Task<SendEmailCodeResponse> AppState::sendEmailCode(QString email)
{
    refuseInDemoMode();
    EmailBody body{std::move(email)};
    co_return co_await APIClient::shared().post<SendEmailCodeResponse>(QStringLiteral("/api/profile/send-email-code"), std::move(body));
}

QCoro::Task<> AppState::bindEmail(QString email, QString code)
{
    refuseInDemoMode();
    EmailCodeBody body{std::move(email), std::move(code)};
    co_await APIClient::shared().post<EmptyOK>(QStringLiteral("/api/profile/verify-email"), std::move(body));
    co_await refreshMe();
}

QCoro::Task<> AppState::changePhone(QString phone, QString code)
{
    refuseInDemoMode();
    PhoneCodeBody body{std::move(phone), std::move(code)};
    co_await APIClient::shared().post<EmptyOK>(QStringLiteral("/api/profile/change-phone"), std::move(body));
    co_await refreshMe();
}

QCoro::Task<> AppState::updateNickname(QString nickname)
{
    refuseInDemoMode();
    NicknameBody body{std::move(nickname)};
    co_await APIClient::shared().put<UpdateOK>(QStringLiteral("/api/profile"), std::move(body));
    co_await refreshMe();
}

QCoro::Task<> AppState::uploadAvatar(QByteArray jpegData)
{
    refuseInDemoMode();
    co_await APIClient::shared().upload<UploadOK>(QStringLiteral("/api/profile/avatar"), std::move(jpegData),
                                                  QStringLiteral("avatar.jpg"), QStringLiteral("image/jpeg"),
                                                  QStringLiteral("file"));
    co_await refreshMe();
}

QCoro::Task<> AppState::loadReferral()
{
    if (m_demoMode)
        co_return; // the demo figures stay
    QPointer<AppState> self(this);
    const quint64 epoch = m_sessionEpoch;
    const quint64 sequence = ++m_referralIssued;
    std::optional<ReferralStats> loaded;
    try {
        loaded = co_await APIClient::shared().get<ReferralStats>(QStringLiteral("/api/referral/stats"));
    } catch (...) {
        loaded.reset();
    }
    if (!self || epoch != m_sessionEpoch || sequence < m_referralApplied)
        co_return;
    m_referralApplied = sequence;
    setReferral(loaded);
}

// SMS-code cooldowns ---------------------------------------------------------------

void AppState::startSmsCodeCountdown(const QString &purpose, qint64 seconds)
{
    const qint64 clamped = std::clamp<qint64>(seconds, 0, maxCooldownSec);
    m_smsCodeCountdownEnd.insert(purpose, Clock::shared().now().addSecs(clamped));
    Q_EMIT smsCodeCountdownEndChanged();
    Q_EMIT smsCodeRemainingChanged();
    if (!m_smsTickerRunning)
        runSmsTicker();
}

qint64 AppState::smsCodeRemaining(const QString &purpose, const QDateTime &at) const
{
    const auto it = m_smsCodeCountdownEnd.constFind(purpose);
    if (it == m_smsCodeCountdownEnd.cend())
        return 0;
    const qint64 ms = at.msecsTo(*it);
    if (ms <= 0)
        return 0;
    return (ms + 999) / 1000;
}

qint64 AppState::smsCodeRemaining(const QString &purpose) const
{
    return smsCodeRemaining(purpose, Clock::shared().now());
}

QVariantMap AppState::smsCodeCountdownEndValue() const
{
    QVariantMap map;
    for (auto it = m_smsCodeCountdownEnd.cbegin(); it != m_smsCodeCountdownEnd.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariantMap AppState::smsCodeRemainingSeconds() const
{
    const QDateTime now = Clock::shared().now();
    QVariantMap map;
    for (auto it = m_smsCodeCountdownEnd.cbegin(); it != m_smsCodeCountdownEnd.cend(); ++it)
        map.insert(it.key(), smsCodeRemaining(it.key(), now));
    return map;
}

qint64 AppState::msUntilNextSmsTick() const
{
    const QDateTime now = Clock::shared().now();
    qint64 next = -1;
    for (const QDateTime &end : m_smsCodeCountdownEnd) {
        const qint64 ms = now.msecsTo(end);
        if (ms <= 0)
            continue;
        // The rounded-up seconds change when the time left reaches a whole second.
        const qint64 wait = ms % 1000 == 0 ? 1000 : ms % 1000;
        next = next < 0 ? wait : std::min(next, wait);
    }
    return next;
}

QCoro::Task<> AppState::runSmsTicker()
{
    m_smsTickerRunning = true;
    const CancelToken token = m_smsTicker.token();
    for (;;) {
        const qint64 wait = msUntilNextSmsTick();
        if (wait < 0)
            break;
        co_await Clock::shared().sleep(std::chrono::milliseconds(wait), token);
        if (token.isCancelled())
            co_return; // this object is going away
        Q_EMIT smsCodeRemainingChanged();
    }
    m_smsTickerRunning = false;
}

QCoro::Task<SmsCodeResult> AppState::requestSmsCode(QString phone, QString purpose)
{
    if (smsCodeRemaining(purpose) >= 1)
        co_return SmsCodeResult{SmsCodeResult::Kind::CoolingDown, {}};
    QPointer<AppState> self(this);
    try {
        co_await sendCode(phone, purpose);
    } catch (const APIError &error) {
        if (self && error.status == 429 && error.retryAfterSec && *error.retryAfterSec >= 1) {
            startSmsCodeCountdown(purpose, std::min(*error.retryAfterSec, maxCooldownSec));
            co_return SmsCodeResult{SmsCodeResult::Kind::RateLimited, smsRateLimitedText};
        }
        co_return SmsCodeResult{SmsCodeResult::Kind::Failed, error.message};
    } catch (const std::exception &error) {
        co_return SmsCodeResult{SmsCodeResult::Kind::Failed, QString::fromUtf8(error.what())};
    }
    if (self)
        startSmsCodeCountdown(purpose, smsCodeCooldownSec);
    co_return SmsCodeResult{SmsCodeResult::Kind::Sent, {}};
}
