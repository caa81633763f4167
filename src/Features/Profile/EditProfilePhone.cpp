/*
 * Runs the two steps of moving an account to a new phone number: requesting a code, then
 * submitting number and code. Each step has its own busy flag and its own gate, and the coroutines
 * rely on the gate having been checked by the invokable that starts them. The remaining cooldown
 * is a cached copy of the shared one, refreshed by the ticker, by the cooldown's own signal and
 * after each code request. The destructor cancels the ticker.
 */
#include "Features/Profile/EditProfilePhone.h"

#include "Core/State/AccountService.h"
#include "Core/State/AppState.h"
#include "Core/State/SmsCooldowns.h"
#include "Shared/CallOutcome.h"
#include "Shared/Clock.h"
#include "Shared/ScopeGuard.h"

#include <QPointer>

#include <chrono>

const QString EditProfilePhone::smsPurpose = QStringLiteral("bind");

EditProfilePhone::EditProfilePhone(QObject* parent)
    : EditProfileForm(parent)
{
}

EditProfilePhone::~EditProfilePhone()
{
    m_ticker.cancel();
}

void EditProfilePhone::appStateSet()
{
    // The old connection goes first, or a cooldown object of a previous state would keep
    // triggering updates here.
    disconnect(m_cooldownConnection);
    // A new cooldown shows at once, not at the next tick.
    if (SmsCooldowns* cooldowns = appState() ? appState()->smsCooldowns() : nullptr)
        m_cooldownConnection
            = connect(cooldowns, &SmsCooldowns::smsCodeCountdownEndChanged, this, &EditProfilePhone::updateRemaining);
    updateRemaining();
}

void EditProfilePhone::setTicking(bool on)
{
    // Any running ticker is cancelled first, so repeated calls with true never leave two loops
    // counting side by side.
    m_ticker.cancel();
    if (!on)
        return;
    // The new loop gets a token from a fresh source, separate from the one just cancelled.
    m_ticker = CancelSource();
    updateRemaining();
    runTicker(m_ticker.token());
}

QCoro::Task<> EditProfilePhone::runTicker(CancelToken token)
{
    const QPointer<EditProfilePhone> self(this);
    while (true) {
        co_await Clock::shared().sleep(std::chrono::seconds(1), token);
        // The wait may end because the form died or ticking stopped. The pointer is tested before
        // anything else, since updateRemaining() touches members.
        if (!self || token.isCancelled())
            co_return;
        updateRemaining();
    }
}

void EditProfilePhone::updateRemaining()
{
    const SmsCooldowns* cooldowns = appState() ? appState()->smsCooldowns() : nullptr;
    // Without an application state the cooldown reads as 0, which by itself does not block
    // sending.
    const qint64 remaining = cooldowns ? cooldowns->smsCodeRemaining(smsPurpose, Clock::shared().now()) : 0;
    update(m_remaining, remaining);
}

bool EditProfilePhone::canSendCode() const
{
    return m_remaining < 1 && characterCount(m_number) == numberLength && m_number.startsWith(u'1') && !m_sending
        && !demo();
}

QString EditProfilePhone::sendLabel() const
{
    // Sending wins over the countdown, and the countdown over the idle texts: with 42 seconds left
    // the label reads "42s 后重发".
    if (m_sending)
        return QStringLiteral("发送中…");
    if (m_remaining >= 1)
        return QString::number(m_remaining) + QStringLiteral("s 后重发");
    return m_codeSent ? QStringLiteral("重发") : QStringLiteral("发验证码");
}

bool EditProfilePhone::canChange() const
{
    return characterCount(m_code) == codeLength && !m_changing;
}

QString EditProfilePhone::changeLabel() const
{
    return m_changing ? QStringLiteral("换绑中…") : QStringLiteral("换绑");
}

QString EditProfilePhone::current() const
{
    return appState() && appState()->user() ? appState()->user()->phone.value_or(QString()) : QString();
}

void EditProfilePhone::sendCode()
{
    if (canSendCode())
        runSendCode();
}

QCoro::Task<> EditProfilePhone::runSendCode()
{
    const QPointer<EditProfilePhone> self(this);
    const QPointer<AppState> state = appState();
    if (!state)
        co_return;
    const BusyFlag busy(this, &EditProfilePhone::setSending);
    // The cooldown rules (60 s, the service's retry time, none after a
    // refusal) are the account's; the cooldown outlives this page.
    const SmsCodeResult result = co_await state->account()->requestSmsCode(m_number, smsPurpose);
    switch (result.kind) {
    case SmsCodeResult::Kind::Sent:
        infoToast(QStringLiteral("验证码已发送"));
        break;
    case SmsCodeResult::Kind::RateLimited:
        infoToast(AccountService::smsRateLimitedText);
        break;
    case SmsCodeResult::Kind::Failed:
        errorToast(result.message);
        break;
    case SmsCodeResult::Kind::CoolingDown:
        break;
    }
    if (!self)
        co_return;
    // A rate-limited request counts as sent too, so once no cooldown is left the button offers
    // "重发" instead of the first-time text.
    if (result.kind == SmsCodeResult::Kind::Sent || result.kind == SmsCodeResult::Kind::RateLimited)
        m_codeSent = true;
    updateRemaining();
    Q_EMIT changed();
}

void EditProfilePhone::change()
{
    if (canChange())
        runChange();
}

QCoro::Task<> EditProfilePhone::runChange()
{
    const QPointer<EditProfilePhone> self(this);
    const QPointer<AppState> state = appState();
    if (!state)
        co_return;
    const BusyFlag busy(this, &EditProfilePhone::setChanging);
    const auto done = co_await outcomeOf(state->account()->changePhone(m_number, m_code));
    if (!done.ok()) {
        errorToast(done.failureText(QStringLiteral("换绑失败")));
        co_return;
    }
    infoToast(QStringLiteral("手机号已换绑"));
    if (!self)
        co_return;
    m_number.clear();
    m_code.clear();
    // Back to the first-time label for the next number.
    m_codeSent = false;
}

#include "moc_EditProfilePhone.cpp"
