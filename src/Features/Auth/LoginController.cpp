#include "Features/Auth/LoginController.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Platform/Clock.h"
#include "Core/State/AppState.h"
#include "Features/Profile/NRAppInfo.h"
#include "Shared/APIError.h"

const QString LoginController::smsPurpose = QStringLiteral("login");

LoginController::LoginController(QObject *parent)
    : QObject(parent)
{
}

void LoginController::setAppState(AppState *appState)
{
    if (m_appState == appState)
        return;
    if (m_appState)
        disconnect(m_appState, nullptr, this, nullptr);
    m_appState = appState;
    if (appState) {
        connect(appState, &AppState::smsCodeRemainingChanged, this, &LoginController::sendCodeStateChanged);
        connect(appState, &AppState::smsCodeCountdownEndChanged, this, &LoginController::sendCodeStateChanged);
    }
    Q_EMIT appStateChanged();
    Q_EMIT sendCodeStateChanged();
}

void LoginController::setTab(int tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
    Q_EMIT submitTitleChanged();
}

void LoginController::setIsRegister(bool on)
{
    if (m_isRegister == on)
        return;
    m_isRegister = on;
    Q_EMIT isRegisterChanged();
    Q_EMIT submitTitleChanged();
}

void LoginController::setPhone(const QString &phone)
{
    if (m_phone == phone)
        return;
    m_phone = phone;
    Q_EMIT phoneChanged();
    Q_EMIT sendCodeStateChanged();
}

QString LoginController::submitTitle() const
{
    if (m_tab != 0)
        return QStringLiteral("验证码登录");
    return m_isRegister ? QStringLiteral("注册并登录") : QStringLiteral("登录");
}

int LoginController::cooldownRemaining() const
{
    return m_appState ? int(m_appState->smsCodeRemaining(smsPurpose)) : 0;
}

QString LoginController::sendCodeTitle() const
{
    if (m_isSending)
        return QStringLiteral("发送中…");
    const int remaining = cooldownRemaining();
    if (remaining < 1)
        return QStringLiteral("发送验证码");
    return QString::number(remaining) + QStringLiteral("s 后重发");
}

bool LoginController::sendCodeBlocked() const
{
    return m_isSending || cooldownRemaining() > 0;
}

bool LoginController::sendCodeEnabled() const
{
    // Only the number of characters counts, as typed.
    return !sendCodeBlocked() && m_phone.size() == 11;
}

QString LoginController::versionText() const
{
    return NRAppInfo::versionBuildText();
}

void LoginController::setBusy(bool on)
{
    if (m_isBusy == on)
        return;
    m_isBusy = on;
    Q_EMIT isBusyChanged();
}

void LoginController::setSending(bool on)
{
    if (m_isSending == on)
        return;
    m_isSending = on;
    Q_EMIT isSendingChanged();
    Q_EMIT sendCodeStateChanged();
}

void LoginController::setError(std::optional<QString> text)
{
    if (m_errorText == text)
        return;
    m_errorText = std::move(text);
    Q_EMIT errorTextChanged();
}

void LoginController::submit()
{
    submitTask();
}

QCoro::Task<> LoginController::submitTask()
{
    // Return in a field has no disabled state of its own: a second submission
    // while one runs would send the credentials twice.
    if (m_isBusy || !m_appState)
        co_return;
    QPointer<LoginController> self(this);
    AppState *state = m_appState;
    setBusy(true);
    setError(std::nullopt);
    std::optional<QString> failure;
    try {
        // Sent as typed: the service judges empty or malformed values.
        if (m_tab != 0)
            co_await state->verifyPhone(m_phone, m_code);
        else if (m_isRegister)
            co_await state->registerAccount(m_username, m_password, m_inviteRef);
        else
            co_await state->login(m_username, m_password);
    } catch (const APIError &error) {
        failure = error.message;
    } catch (...) {
        failure = QStringLiteral("操作失败，请重试");
    }
    if (!self)
        co_return;
    if (failure)
        setError(failure);
    setBusy(false);
}

void LoginController::sendCode()
{
    sendCodeTask();
}

QCoro::Task<> LoginController::sendCodeTask()
{
    if (!m_appState || !sendCodeEnabled())
        co_return;
    QPointer<LoginController> self(this);
    QPointer<AppState> state = m_appState;
    setError(std::nullopt);
    setSending(true);
    std::optional<QString> failure;
    bool sent = false;
    try {
        co_await state->sendCode(m_phone, smsPurpose);
        sent = true;
    } catch (const APIError &error) {
        if (error.status == 429 && error.retryAfterSec && *error.retryAfterSec >= 1) {
            if (state)
                state->startSmsCodeCountdown(smsPurpose, *error.retryAfterSec);
            failure = AppState::smsRateLimitedText;
        } else {
            failure = error.message;
        }
    } catch (...) {
        failure = QStringLiteral("发送失败，请重试");
    }
    if (sent && state)
        state->startSmsCodeCountdown(smsPurpose, AppState::smsCodeCooldownSec);
    if (!self)
        co_return;
    if (failure)
        setError(failure);
    setSending(false);
}

void LoginController::registerVersionTap()
{
    const qint64 now = Clock::shared().monotonicMs();
    if (!m_lastVersionTapMs || now - *m_lastVersionTapMs > versionTapGapMs)
        m_versionTapCount = 0;
    m_lastVersionTapMs = now;
    ++m_versionTapCount;
    if (m_versionTapCount >= versionTapsToUnlock) {
        m_versionTapCount = 0;
        if (!m_showDemoEntry) {
            m_showDemoEntry = true;
            Q_EMIT showDemoEntryChanged();
        }
        ToastCenter::shared().show(QStringLiteral("演示入口已解锁（内部演示专用）"));
    }
}

void LoginController::enterDemoMode()
{
    if (m_appState)
        m_appState->enterDemoMode();
}
