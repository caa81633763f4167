/*
 * Carries out the user's account requests against the service and keeps the referral figures and
 * SMS countdowns in step with the replies. A typical call refuses demo mode, moves its arguments
 * into a request body, awaits APIClient and then refreshes the session if the account it shows may
 * have changed. Errors leave those calls as exceptions, whereas loadReferral() and
 * requestSmsCode() turn them into results through outcomeOf(). The session or this service may be
 * destroyed while a request is out, so what is needed afterwards is copied into locals before the
 * first co_await.
 */
#include "Core/State/AccountService.h"

#include "Core/State/AppState.h"
#include "Core/State/SmsCooldowns.h"
#include "Shared/APIClient.h"
#include "Shared/APIError.h"
#include "Shared/CallOutcome.h"

#include <algorithm>

const QString AccountService::smsRateLimitedText = QStringLiteral("验证码已发送，请稍后再重发");
const QString AccountService::smsSendFailedText = QStringLiteral("发送失败，请重试");
const QString AccountService::demoUnavailableText = QStringLiteral("演示模式下不可用");
const QString AccountService::referralFailedText = QStringLiteral("邀请信息加载失败");

namespace {

// Request bodies of the account calls: every member is always sent, also empty.
// Each call builds its body into a named local before the co_await: GCC 12
// destroys brace-initialised temporaries of a co_await expression too early.
struct CredentialsBody {
    // The calls fill these bodies by position, so the order of the fields matters: swapping two
    // strings still compiles but sends each under the other's name.
    QString username;
    QString password;
    static auto jsonFields()
    {
        return std::tuple { Json::required("username", &CredentialsBody::username),
            Json::required("password", &CredentialsBody::password) };
    }
};

struct RegisterBody {
    QString username;
    QString password;
    // Sent as an empty string when the user registers without one.
    QString ref;
    static auto jsonFields()
    {
        return std::tuple { Json::required("username", &RegisterBody::username),
            Json::required("password", &RegisterBody::password), Json::required("ref", &RegisterBody::ref) };
    }
};

struct SendCodeBody {
    QString phone;
    // Also the key under which requestSmsCode() keeps its countdown, so each purpose cools down
    // separately.
    QString purpose;
    static auto jsonFields()
    {
        return std::tuple { Json::required("phone", &SendCodeBody::phone),
            Json::required("purpose", &SendCodeBody::purpose) };
    }
};

// Serves both verifyPhone() and changePhone(); a change to its members alters both requests.
struct PhoneCodeBody {
    QString phone;
    QString code;
    static auto jsonFields()
    {
        return std::tuple { Json::required("phone", &PhoneCodeBody::phone),
            Json::required("code", &PhoneCodeBody::code) };
    }
};

// Shared by sendResetCode() and sendEmailCode(), which differ in their endpoint.
struct EmailBody {
    QString email;
    static auto jsonFields() { return std::tuple { Json::required("email", &EmailBody::email) }; }
};

struct EmailCodeBody {
    QString email;
    QString code;
    static auto jsonFields()
    {
        return std::tuple { Json::required("email", &EmailCodeBody::email),
            Json::required("code", &EmailCodeBody::code) };
    }
};

struct ResetPasswordBody {
    QString email;
    QString code;
    QString password;
    static auto jsonFields()
    {
        return std::tuple { Json::required("email", &ResetPasswordBody::email),
            Json::required("code", &ResetPasswordBody::code),
            Json::required("password", &ResetPasswordBody::password) };
    }
};

struct ChangePasswordBody {
    QString oldPassword;
    QString newPassword;
    static auto jsonFields()
    {
        return std::tuple { Json::required("oldPassword", &ChangePasswordBody::oldPassword),
            Json::required("newPassword", &ChangePasswordBody::newPassword) };
    }
};

struct NicknameBody {
    QString nickname;
    static auto jsonFields() { return std::tuple { Json::required("nickname", &NicknameBody::nickname) }; }
};

} // namespace

// The session may be null: the demo check then lets calls through, session reloads do nothing and
// loadReferral() returns at once.
AccountService::AccountService(AppState* session, SmsCooldowns* cooldowns, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_cooldowns(cooldowns)
{
    // New figures, or none at a session's end or start, settle any earlier failure.
    if (session)
        connect(session, &AppState::referralChanged, this, [this] { setReferralFailed(false); });
}

void AccountService::setReferralFailed(bool failed)
{
    // Signals real changes only, so repeated failures or repeated resets do not notify listeners
    // again.
    if (m_referralFailed == failed)
        return;
    m_referralFailed = failed;
    Q_EMIT referralFailedChanged();
}

void AccountService::refuseInDemoMode() const
{
    // Callers are coroutines, so this exception is stored in their task and reaches whoever awaits
    // it. It has to run before the request is made, or demo mode would contact the service.
    if (m_session && m_session->demoMode())
        throw APIError::refused(demoUnavailableText);
}

// Takes the session as an argument and reads no member, because the callers arrive here after a
// request during which the service may have gone. A session that has gone meanwhile is skipped
// silently.
QCoro::Task<> AccountService::reloadSession(QPointer<AppState> session)
{
    if (session)
        co_await session->refreshMe();
}

QCoro::Task<> AccountService::login(QString username, QString password)
{
    refuseInDemoMode();
    // Copied before the request goes out, so that nothing after the co_await has to read
    // m_session. If the request throws, the reload below is skipped and the session stays as it
    // was.
    const QPointer<AppState> session = m_session;
    CredentialsBody body { std::move(username), std::move(password) };
    co_await APIClient::shared().post<EmptyOK>(QStringLiteral("/api/auth/login"), std::move(body));
    co_await reloadSession(session);
}

QCoro::Task<> AccountService::registerAccount(QString username, QString password, QString ref)
{
    refuseInDemoMode();
    const QPointer<AppState> session = m_session;
    RegisterBody body { std::move(username), std::move(password), std::move(ref) };
    co_await APIClient::shared().post<EmptyOK>(QStringLiteral("/api/auth/register"), std::move(body));
    co_await reloadSession(session);
}

// Neither checks nor starts a countdown; requestSmsCode() wraps this call to do both.
QCoro::Task<> AccountService::sendCode(QString phone, QString purpose)
{
    refuseInDemoMode();
    SendCodeBody body { std::move(phone), std::move(purpose) };
    co_await APIClient::shared().post<EmptyOK>(QStringLiteral("/api/auth/send-code"), std::move(body));
}

QCoro::Task<> AccountService::verifyPhone(QString phone, QString code)
{
    refuseInDemoMode();
    const QPointer<AppState> session = m_session;
    PhoneCodeBody body { std::move(phone), std::move(code) };
    co_await APIClient::shared().post<EmptyOK>(QStringLiteral("/api/auth/verify"), std::move(body));
    co_await reloadSession(session);
}

// The reply goes back to the caller whole, and no session is reloaded.
QCoro::Task<SendEmailCodeResponse> AccountService::sendResetCode(QString email)
{
    refuseInDemoMode();
    EmailBody body { std::move(email) };
    co_return co_await APIClient::shared().post<SendEmailCodeResponse>(
        QStringLiteral("/api/auth/send-reset-code"), std::move(body));
}

// Ends with the request: unlike login(), it does not refresh the session afterwards.
QCoro::Task<> AccountService::resetPassword(QString email, QString code, QString newPassword)
{
    refuseInDemoMode();
    ResetPasswordBody body { std::move(email), std::move(code), std::move(newPassword) };
    co_await APIClient::shared().post<EmptyOK>(QStringLiteral("/api/auth/reset-password"), std::move(body));
}

QCoro::Task<> AccountService::changePassword(QString oldPassword, QString newPassword)
{
    refuseInDemoMode();
    ChangePasswordBody body { std::move(oldPassword), std::move(newPassword) };
    co_await APIClient::shared().post<EmptyOK>(QStringLiteral("/api/auth/change-password"), std::move(body));
}

QCoro::Task<SendEmailCodeResponse> AccountService::sendEmailCode(QString email)
{
    refuseInDemoMode();
    EmailBody body { std::move(email) };
    co_return co_await APIClient::shared().post<SendEmailCodeResponse>(
        QStringLiteral("/api/profile/send-email-code"), std::move(body));
}

QCoro::Task<> AccountService::bindEmail(QString email, QString code)
{
    refuseInDemoMode();
    const QPointer<AppState> session = m_session;
    EmailCodeBody body { std::move(email), std::move(code) };
    co_await APIClient::shared().post<EmptyOK>(QStringLiteral("/api/profile/verify-email"), std::move(body));
    co_await reloadSession(session);
}

QCoro::Task<> AccountService::changePhone(QString phone, QString code)
{
    refuseInDemoMode();
    const QPointer<AppState> session = m_session;
    PhoneCodeBody body { std::move(phone), std::move(code) };
    co_await APIClient::shared().post<EmptyOK>(QStringLiteral("/api/profile/change-phone"), std::move(body));
    co_await reloadSession(session);
}

QCoro::Task<> AccountService::updateNickname(QString nickname)
{
    refuseInDemoMode();
    const QPointer<AppState> session = m_session;
    NicknameBody body { std::move(nickname) };
    // The one call here that uses PUT; its reply is awaited for success and then discarded, as the
    // new name comes in with the reload.
    co_await APIClient::shared().put<UpdateOK>(QStringLiteral("/api/profile"), std::move(body));
    co_await reloadSession(session);
}

QCoro::Task<> AccountService::uploadAvatar(QByteArray jpegData)
{
    refuseInDemoMode();
    const QPointer<AppState> session = m_session;
    // The bytes go out unconverted under a fixed file name and type, so the caller must already
    // have encoded them as JPEG.
    co_await APIClient::shared().upload<UploadOK>(QStringLiteral("/api/profile/avatar"), std::move(jpegData),
        QStringLiteral("avatar.jpg"), QStringLiteral("image/jpeg"), QStringLiteral("file"));
    co_await reloadSession(session);
}

// Returns the failure's text, or nothing on success and when there was no request to make. The
// text is returned even if the reply is dropped as outdated; only the shared state is left alone
// then.
QCoro::Task<std::optional<QString>> AccountService::loadReferral()
{
    if (!m_session || m_session->demoMode())
        co_return std::nullopt; // the demo figures stay
    QPointer<AccountService> self(this);
    const QPointer<AppState> session = m_session;
    // Taken before the request so that, after it, a reply belonging to an earlier session can be
    // told apart.
    const LatestReply::Ticket sessionTicket = session->sessionTicket();
    // Not a LatestReply: the account is asked for from many places, and any
    // reply newer than the one applied is news even while a later one is out.
    const quint64 sequence = ++m_referralIssued;
    const auto loaded
        = co_await outcomeOf(APIClient::shared().get<ReferralStats>(QStringLiteral("/api/referral/stats")));
    const std::optional<QString> failure
        = loaded.ok() ? std::nullopt : std::optional<QString>(loaded.failureText(referralFailedText));
    // A reply from before the session changed, or older than one applied, is dropped.
    if (!self || !session || !sessionTicket.current() || sequence < m_referralApplied)
        co_return failure;
    // Failures are recorded too. With requests 1 and 2 out, if 2 fails first this becomes 2, and a
    // late success of 1 is dropped since 1 < 2. If 1 answers first, both are applied in turn.
    m_referralApplied = sequence;
    if (loaded.ok())
        session->setReferral(*loaded.reply);
    else
        setReferralFailed(true); // the code already shown stays: it has not stopped being the user's
    co_return failure;
}

void AccountService::startLoadReferral()
{
    // The returned task is dropped, but a QCoro coroutine runs on without it. The failure text is
    // lost here, so callers learn of a failure through the referralFailed state.
    loadReferral();
}

QCoro::Task<SmsCodeResult> AccountService::requestSmsCode(QString phone, QString purpose)
{
    // A countdown with less than one second left no longer blocks a new request.
    if (m_cooldowns && m_cooldowns->smsCodeRemaining(purpose) >= 1)
        co_return SmsCodeResult { SmsCodeResult::Kind::CoolingDown, {} };
    const QPointer<SmsCooldowns> cooldowns = m_cooldowns;
    // The phone is moved, but the purpose is copied because the countdowns below still need it.
    const auto sent = co_await outcomeOf(sendCode(std::move(phone), purpose));
    if (!sent.ok()) {
        const std::optional<APIError>& error = sent.error;
        // Only a 429 that names a wait of at least one second counts as rate limiting; one without
        // a usable wait falls through to the general failure and starts no countdown.
        if (error && error->serviceAnswered(429) && error->retryAfterSec && *error->retryAfterSec >= 1) {
            // The service's wait is capped at maxCooldownSec, so an excessive value cannot lock
            // the user out for longer. The result is RateLimited even when the countdowns no
            // longer exist.
            if (cooldowns)
                cooldowns->startSmsCodeCountdown(
                    purpose, std::min(*error->retryAfterSec, SmsCooldowns::maxCooldownSec));
            co_return SmsCodeResult { SmsCodeResult::Kind::RateLimited, smsRateLimitedText };
        }
        co_return SmsCodeResult { SmsCodeResult::Kind::Failed, sent.failureText(smsSendFailedText) };
    }
    // Started after a successful send, so a general failure leaves the user free to retry at once.
    if (cooldowns)
        cooldowns->startSmsCodeCountdown(purpose, smsCodeCooldownSec);
    co_return SmsCodeResult { SmsCodeResult::Kind::Sent, {} };
}

#include "moc_AccountService.cpp"
