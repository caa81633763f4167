/*
 * Runs the two steps of binding an e-mail address: `sendCode()` requests a code for the typed
 * address, `bind()` sends address and code together. The invokable methods test the can-rules,
 * while the coroutines behind them check just that an account exists. Both coroutines hold a busy
 * flag across the call, which also changes the button labels.
 */
#include "Features/Profile/EditProfileEmail.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AccountService.h"
#include "Core/State/AppState.h"
#include "Shared/CallOutcome.h"
#include "Shared/ScopeGuard.h"

#include <QPointer>

bool EditProfileEmail::canSendCode() const
{
    return m_address.contains(u'@') && m_address.contains(u'.') && !m_sending && !demo();
}

QString EditProfileEmail::sendLabel() const
{
    if (m_sending)
        return QStringLiteral("发送中…");
    return m_codeSent ? QStringLiteral("重发") : QStringLiteral("发验证码");
}

bool EditProfileEmail::canBind() const
{
    return characterCount(m_code) == codeLength && !m_binding;
}

QString EditProfileEmail::bindLabel() const
{
    return m_binding ? QStringLiteral("绑定中…") : QStringLiteral("绑定");
}

QString EditProfileEmail::current() const
{
    return appState() && appState()->user() ? appState()->user()->email.value_or(QString()) : QString();
}

void EditProfileEmail::fill()
{
    // The conditional yields a temporary optional, which the const reference keeps alive to the
    // end of the method.
    const auto& user = appState() ? appState()->user() : std::nullopt;
    setAddress(user ? user->email.value_or(QString()) : QString());
}

void EditProfileEmail::sendCode()
{
    if (canSendCode())
        runSendCode();
}

QCoro::Task<> EditProfileEmail::runSendCode()
{
    const QPointer<EditProfileEmail> self(this);
    const QPointer<AppState> state = appState();
    if (!state)
        co_return;
    const BusyFlag busy(this, &EditProfileEmail::setSending);
    // The stripped copy is made before the wait, so typing during the call doesn't change the
    // address sent.
    const auto sent = co_await outcomeOf(state->account()->sendEmailCode(stripSpacesAndTabs(m_address)));
    if (!sent.ok()) {
        errorToast(sent.failureText(QStringLiteral("发送失败")));
        co_return;
    }
    const std::optional<QString>& devCode = sent.reply->devCode;
    // When the reply carries the code itself, the toast shows it for `devCodeToastSeconds` instead
    // of pointing to the mail.
    if (devCode && !devCode->isEmpty())
        ToastCenter::shared().show(QStringLiteral("您的验证码：") + *devCode, false, devCodeToastSeconds);
    else
        infoToast(QStringLiteral("验证码已发送，请查收邮件"));
    // Written without a signal of its own: `changed` follows when the busy flag is cleared at the
    // end of the scope.
    if (self)
        m_codeSent = true;
}

void EditProfileEmail::bind()
{
    if (canBind())
        runBind();
}

QCoro::Task<> EditProfileEmail::runBind()
{
    const QPointer<EditProfileEmail> self(this);
    const QPointer<AppState> state = appState();
    if (!state)
        co_return;
    const BusyFlag busy(this, &EditProfileEmail::setBinding);
    const auto bound = co_await outcomeOf(state->account()->bindEmail(stripSpacesAndTabs(m_address), m_code));
    if (!bound.ok()) {
        errorToast(bound.failureText(QStringLiteral("绑定失败")));
        co_return;
    }
    infoToast(QStringLiteral("邮箱已绑定"));
    if (!self)
        co_return;
    // Back to the first step: an empty code disables binding and the send label returns to "发验证码".
    m_code.clear();
    m_codeSent = false;
}

#include "moc_EditProfileEmail.cpp"
