/*
 * Runs the sign-in form: hands the typed fields to the account service of the current app state
 * and turns the outcome into text and button states for the page. Titles, cooldown and enabled
 * flags are computed on each read, so a setter that changes one of their inputs also emits the
 * signal that makes the page read them again. The two requests are coroutines: a guard refuses a
 * second start, a scoped flag marks the run, and after the wait a guarded pointer tells whether
 * the controller still exists.
 */
#include "Features/Auth/LoginController.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Platform/LaunchOptions.h"
#include "Core/Platform/NRAppInfo.h"
#include "Core/State/AppState.h"
#include "Shared/CallOutcome.h"
#include "Shared/Clock.h"
#include "Shared/ScopeGuard.h"

const QString LoginController::smsPurpose = QStringLiteral("login");

LoginController::LoginController(QObject* parent)
    : QObject(parent)
{
}

void LoginController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    // The old cooldowns are let go first, or their signals would go on refreshing the button of a
    // controller that now reads another state.
    if (m_appState)
        disconnect(m_appState->smsCooldowns(), nullptr, this, nullptr);
    m_appState = appState;
    if (appState) {
        SmsCooldowns* cooldowns = appState->smsCooldowns();
        connect(cooldowns, &SmsCooldowns::smsCodeRemainingChanged, this, &LoginController::sendCodeStateChanged);
        connect(cooldowns, &SmsCooldowns::smsCodeCountdownEndChanged, this, &LoginController::sendCodeStateChanged);
    }
    Q_EMIT appStateChanged();
    // Sent for a null state too: the remaining seconds then read 0, which may unblock the button.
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

void LoginController::setPhone(const QString& phone)
{
    if (m_phone == phone)
        return;
    m_phone = phone;
    Q_EMIT phoneChanged();
    Q_EMIT sendCodeStateChanged();
}

QString LoginController::submitTitle() const
{
    // The register choice counts only on tab 0; it is kept, without effect, while the code tab
    // shows.
    if (m_tab != 0)
        return QStringLiteral("验证码登录");
    return m_isRegister ? QStringLiteral("注册并登录") : QStringLiteral("登录");
}

int LoginController::cooldownRemaining() const
{
    return m_appState ? int(m_appState->smsCooldowns()->smsCodeRemaining(smsPurpose)) : 0;
}

QString LoginController::sendCodeTitle() const
{
    if (m_isSending)
        return QStringLiteral("发送中…");
    const int remaining = cooldownRemaining();
    if (remaining < 1)
        return QStringLiteral("发送验证码");
    // With 42 seconds left this gives "42s 后重发".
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

bool LoginController::resetSheetAtStart() const
{
    return LaunchOptions::current().resetPasswordSheet;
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
    // No error and an empty error text are different values here, so going from one to the other
    // still notifies hasError.
    if (m_errorText == text)
        return;
    m_errorText = std::move(text);
    Q_EMIT errorTextChanged();
}

void LoginController::submit()
{
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
    submitTask();
}

QCoro::Task<> LoginController::submitTask()
{
    // Return in a field has no disabled state of its own: a second submission
    // while one runs would send the credentials twice.
    if (m_isBusy || !m_appState)
        co_return;
    QPointer<LoginController> self(this);
    AccountService* account = m_appState->account();
    const BusyFlag busy(this, &LoginController::setBusy);
    setError(std::nullopt);
    // Sent as typed: the service judges empty or malformed values.
    const auto send = [this, account]() -> QCoro::Task<> {
        // The tab decides first: on tab 1 a register choice left on still leads to verifyPhone.
        if (m_tab != 0)
            return account->verifyPhone(m_phone, m_code);
        if (m_isRegister)
            return account->registerAccount(m_username, m_password, m_inviteRef);
        return account->login(m_username, m_password);
    };
    const auto signedIn = co_await outcomeOf(send());
    // Success needs no step here; a failure is shown only if the controller outlived the wait.
    if (self && !signedIn.ok())
        setError(signedIn.failureText(QStringLiteral("操作失败，请重试")));
}

void LoginController::sendCode()
{
    sendCodeTask();
}

QCoro::Task<> LoginController::sendCodeTask()
{
    // Checked before the flag goes up, since sendCodeEnabled is false while sending.
    if (!m_appState || !sendCodeEnabled())
        co_return;
    QPointer<LoginController> self(this);
    AccountService* account = m_appState->account();
    setError(std::nullopt);
    const BusyFlag sending(this, &LoginController::setSending);
    // The cooldown rules are the account's: the same for every page that asks.
    const SmsCodeResult result = co_await account->requestSmsCode(m_phone, smsPurpose);
    if (!self)
        co_return;
    if (result.kind == SmsCodeResult::Kind::RateLimited || result.kind == SmsCodeResult::Kind::Failed)
        setError(result.message);
}

void LoginController::registerVersionTap()
{
    const qint64 now = Clock::shared().monotonicMs();
    // The gap is measured from the previous tap, not the first: taps at 0, 3000, 6000, 9000 and
    // 12000 ms unlock, while a pause of 3001 ms restarts the series with this tap as number 1.
    if (!m_lastVersionTapMs || now - *m_lastVersionTapMs > versionTapGapMs)
        m_versionTapCount = 0;
    m_lastVersionTapMs = now;
    ++m_versionTapCount;
    if (m_versionTapCount >= versionTapsToUnlock) {
        // Starting over lets five more taps show the toast again, though the entry's signal goes
        // out just once.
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

#include "moc_LoginController.cpp"
