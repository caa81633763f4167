/*
 * Resets a password by an emailed code: the first request asks for the code, and its success opens
 * the way to the second, which sends the code and the new password. Field setters emit
 * fieldsChanged, which the constructor forwards to stateChanged, so one signal refreshes the
 * derived titles and flags. Both requests check their guard, mark the run with a scoped flag, and
 * after the wait touch members only if the controller still exists. The success toasts do not
 * depend on it and come before that check.
 */
#include "Features/Auth/ResetPasswordController.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Shared/CallOutcome.h"
#include "Shared/ScopeGuard.h"

namespace {
// Tab is a control character, outside the space separators, so it is tested apart; a line break is
// neither and stays. The full-width space U+3000 is trimmed.
bool isTrimmable(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}
} // namespace

ResetPasswordController::ResetPasswordController(QObject* parent)
    : QObject(parent)
{
    // Every derived value may change with a field.
    connect(this, &ResetPasswordController::fieldsChanged, this, &ResetPasswordController::stateChanged);
}

void ResetPasswordController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    Q_EMIT appStateChanged();
}

void ResetPasswordController::setEmail(const QString& v)
{
    if (m_email == v)
        return;
    m_email = v;
    Q_EMIT fieldsChanged();
}

void ResetPasswordController::setCode(const QString& v)
{
    if (m_code == v)
        return;
    m_code = v;
    Q_EMIT fieldsChanged();
}

void ResetPasswordController::setNewPassword(const QString& v)
{
    if (m_newPassword == v)
        return;
    m_newPassword = v;
    Q_EMIT fieldsChanged();
}

void ResetPasswordController::setConfirmPassword(const QString& v)
{
    if (m_confirmPassword == v)
        return;
    m_confirmPassword = v;
    Q_EMIT fieldsChanged();
}

QString ResetPasswordController::trimmedOfWhitespace(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // For two spaces, "a b" and a tab, begin stops at 2 and end at 5, giving "a b"; in blank text
    // the two meet and the result is empty.
    while (begin < end && isTrimmable(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmable(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool ResetPasswordController::emailValid() const
{
    // Place and order do not matter: "a.b@c" passes.
    return m_email.contains(QLatin1Char('@')) && m_email.contains(QLatin1Char('.'));
}

bool ResetPasswordController::canSend() const
{
    return emailValid() && !m_isSending;
}

bool ResetPasswordController::canSubmit() const
{
    // The code's length is counted as typed; the service judges the password.
    return m_codeSent && m_code.size() == 6 && !m_newPassword.isEmpty() && m_newPassword == m_confirmPassword
        && !m_isSubmitting;
}

bool ResetPasswordController::passwordsDiffer() const
{
    // Stays false until both fields hold something, so an untouched confirmation is not reported
    // as a mismatch; canSubmit still refuses it.
    return !m_newPassword.isEmpty() && !m_confirmPassword.isEmpty() && m_newPassword != m_confirmPassword;
}

QString ResetPasswordController::sendTitle() const
{
    if (m_isSending)
        return QStringLiteral("发送中…");
    return m_codeSent ? QStringLiteral("重发") : QStringLiteral("发验证码");
}

// Emits even when the text is unchanged: sendCodeTask relies on this to announce m_codeSent, set
// just before.
void ResetPasswordController::setError(std::optional<QString> text)
{
    m_errorText = std::move(text);
    Q_EMIT stateChanged();
}

void ResetPasswordController::setSending(bool on)
{
    m_isSending = on;
    Q_EMIT stateChanged();
}

void ResetPasswordController::setSubmitting(bool on)
{
    m_isSubmitting = on;
    Q_EMIT stateChanged();
}

void ResetPasswordController::sendCode()
{
    sendCodeTask();
}

QCoro::Task<> ResetPasswordController::sendCodeTask()
{
    if (!canSend() || !m_appState)
        co_return;
    QPointer<ResetPasswordController> self(this);
    AccountService* account = m_appState->account();
    // Cleared without a signal of its own: raising the sending flag next emits stateChanged, which
    // covers both.
    m_errorText.reset();
    const BusyFlag sending(this, &ResetPasswordController::setSending);

    const auto sent = co_await outcomeOf(account->sendResetCode(trimmedOfWhitespace(m_email)));
    if (sent.ok()) {
        // The toast is shown even when the sheet was closed meanwhile.
        const SendEmailCodeResponse& reply = *sent.reply;
        if (reply.devCode && !reply.devCode->isEmpty())
            ToastCenter::shared().show(QStringLiteral("您的验证码：") + *reply.devCode, false, 6.0);
        else
            ToastCenter::shared().show(QStringLiteral("验证码已发送，请查收邮件"));
    }
    if (!self)
        co_return;
    if (sent.ok()) {
        m_codeSent = true;
        setError(std::nullopt);
    } else {
        // m_codeSent is left alone, so after a failed resend a code received earlier can still be
        // submitted.
        setError(sent.failureText(QStringLiteral("发送失败，请重试")));
    }
}

void ResetPasswordController::submit()
{
    submitTask();
}

QCoro::Task<> ResetPasswordController::submitTask()
{
    if (!canSubmit() || !m_appState)
        co_return;
    QPointer<ResetPasswordController> self(this);
    AccountService* account = m_appState->account();
    // Declared outside the block so that it outlives the flag and can decide on finished().
    bool done = false;
    {
        m_errorText.reset();
        const BusyFlag submitting(this, &ResetPasswordController::setSubmitting);
        // The password goes out as typed, so its outer spaces count; blanks around the email and
        // code are cut.
        const auto reset = co_await outcomeOf(
            account->resetPassword(trimmedOfWhitespace(m_email), trimmedOfWhitespace(m_code), m_newPassword));
        done = reset.ok();
        if (done)
            ToastCenter::shared().show(QStringLiteral("密码已重置，请用新密码登录"), false, 3.0);
        if (!self)
            co_return;
        setError(done ? std::nullopt : std::optional(reset.failureText(QStringLiteral("重置失败，请重试"))));
    }
    // The sheet closes once the flag is down.
    if (done)
        Q_EMIT finished();
}

#include "moc_ResetPasswordController.cpp"
