#include "Features/Profile/EditProfileController.h"

#include "Core/Design/ImageEncoding.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Platform/FilePanels.h"
#include "Core/State/AccountService.h"
#include "Core/State/AppState.h"
#include "Core/State/SmsCooldowns.h"
#include "Shared/APIError.h"
#include "Shared/Clock.h"
#include "Shared/OffMainThread.h"
#include "Shared/ScopeGuard.h"

#include <QCoreApplication>
#include <QFile>
#include <QFuture>
#include <QTextBoundaryFinder>

#include <QCoro/QCoroFuture>

#include <chrono>
#include <memory>

const QString EditProfileController::smsPurpose = QStringLiteral("bind");
const QString EditProfileController::demoNotSavedText = QStringLiteral("演示模式不保存修改");
const QString EditProfileController::imageUnreadableText = QStringLiteral("图片读取失败");

namespace {

void infoToast(const QString& text)
{
    ToastCenter::shared().show(text, false);
}

void errorToast(const QString& text)
{
    ToastCenter::shared().show(text, true);
}

// The text of a failed account call: the service's message, else the action's own.
QString failureText(const std::exception_ptr& error, const QString& fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        return e.message;
    } catch (...) {
        return fallback;
    }
}

} // namespace

EditProfileController::EditProfileController(QObject* parent)
    : QObject(parent)
{
}

EditProfileController::~EditProfileController()
{
    m_ticker.cancel();
}

void EditProfileController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    if (m_appState) {
        disconnect(m_appState, nullptr, this, nullptr);
        if (SmsCooldowns* cooldowns = m_appState->smsCooldowns())
            disconnect(cooldowns, nullptr, this, nullptr);
    }
    m_appState = appState;
    if (appState) {
        connect(appState, &AppState::userChanged, this, &EditProfileController::userChanged);
        connect(appState, &AppState::demoModeChanged, this, &EditProfileController::appStateChanged);
        connect(appState, &AppState::demoModeChanged, this, &EditProfileController::stateChanged);
        // A new cooldown shows at once, not at the next tick.
        if (SmsCooldowns* cooldowns = appState->smsCooldowns())
            connect(
                cooldowns, &SmsCooldowns::smsCodeCountdownEndChanged, this, &EditProfileController::updateRemaining);
    }
    updateRemaining();
    Q_EMIT appStateChanged();
    Q_EMIT userChanged();
    Q_EMIT stateChanged();
}

bool EditProfileController::demo() const
{
    return m_appState && m_appState->demoMode();
}

void EditProfileController::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    m_ticker.cancel();
    if (shown) {
        m_ticker = CancelSource();
        updateRemaining();
        runTicker(m_ticker.token());
    }
    Q_EMIT shownChanged();
}

QCoro::Task<> EditProfileController::runTicker(CancelToken token)
{
    const QPointer<EditProfileController> self(this);
    while (true) {
        co_await Clock::shared().sleep(std::chrono::seconds(1), token);
        if (!self || token.isCancelled())
            co_return;
        updateRemaining();
    }
}

void EditProfileController::updateRemaining()
{
    const SmsCooldowns* cooldowns = m_appState ? m_appState->smsCooldowns() : nullptr;
    const qint64 remaining = cooldowns ? cooldowns->smsCodeRemaining(smsPurpose, Clock::shared().now()) : 0;
    if (remaining == m_phoneRemaining)
        return;
    m_phoneRemaining = remaining;
    Q_EMIT stateChanged();
}

// Rules and labels ------------------------------------------------------------

int EditProfileController::characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString EditProfileController::stripSpacesAndTabs(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (first < last && blank(text.at(first)))
        ++first;
    while (last > first && blank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

QString EditProfileController::avatarHint() const
{
    return m_isUploadingAvatar ? QStringLiteral("上传中…") : QStringLiteral("JPG / PNG / WebP，≤5MB");
}

bool EditProfileController::canSaveNickname() const
{
    const int length = characterCount(m_nickname.trimmed());
    return length >= 1 && length <= nicknameMaxLength && !m_isSavingNickname && !demo();
}

QString EditProfileController::saveNicknameLabel() const
{
    return m_isSavingNickname ? QStringLiteral("保存中…") : QStringLiteral("保存昵称");
}

bool EditProfileController::showsPasswordMismatch() const
{
    return !m_newPassword.isEmpty() && !m_confirmPassword.isEmpty() && m_newPassword != m_confirmPassword;
}

bool EditProfileController::canChangePassword() const
{
    return !m_oldPassword.isEmpty() && !m_newPassword.isEmpty() && m_newPassword == m_confirmPassword
        && !m_isChangingPassword && !demo();
}

QString EditProfileController::changePasswordLabel() const
{
    return m_isChangingPassword ? QStringLiteral("提交中…") : QStringLiteral("修改密码");
}

bool EditProfileController::canSendEmailCode() const
{
    return m_email.contains(u'@') && m_email.contains(u'.') && !m_isSendingEmailCode && !demo();
}

QString EditProfileController::sendEmailLabel() const
{
    if (m_isSendingEmailCode)
        return QStringLiteral("发送中…");
    return m_emailCodeSent ? QStringLiteral("重发") : QStringLiteral("发验证码");
}

bool EditProfileController::canBindEmail() const
{
    return characterCount(m_emailCode) == codeLength && !m_isBindingEmail;
}

QString EditProfileController::bindEmailLabel() const
{
    return m_isBindingEmail ? QStringLiteral("绑定中…") : QStringLiteral("绑定");
}

QString EditProfileController::currentEmail() const
{
    return m_appState && m_appState->user() ? m_appState->user()->email.value_or(QString()) : QString();
}

bool EditProfileController::canSendPhoneCode() const
{
    return m_phoneRemaining < 1 && characterCount(m_phone) == phoneLength && m_phone.startsWith(u'1')
        && !m_isSendingPhoneCode && !demo();
}

QString EditProfileController::sendPhoneLabel() const
{
    if (m_isSendingPhoneCode)
        return QStringLiteral("发送中…");
    if (m_phoneRemaining >= 1)
        return QString::number(m_phoneRemaining) + QStringLiteral("s 后重发");
    return m_phoneCodeSent ? QStringLiteral("重发") : QStringLiteral("发验证码");
}

bool EditProfileController::canChangePhone() const
{
    return characterCount(m_phoneCode) == codeLength && !m_isChangingPhone;
}

QString EditProfileController::changePhoneLabel() const
{
    return m_isChangingPhone ? QStringLiteral("换绑中…") : QStringLiteral("换绑");
}

QString EditProfileController::currentPhone() const
{
    return m_appState && m_appState->user() ? m_appState->user()->phone.value_or(QString()) : QString();
}

// Fields ------------------------------------------------------------------------

#define SORVEX_FIELD_SETTER(Setter, member)                                                                            \
    void EditProfileController::Setter(const QString& text)                                                            \
    {                                                                                                                  \
        if (member == text)                                                                                            \
            return;                                                                                                    \
        member = text;                                                                                                 \
        Q_EMIT stateChanged();                                                                                         \
    }
SORVEX_FIELD_SETTER(setNickname, m_nickname)
SORVEX_FIELD_SETTER(setOldPassword, m_oldPassword)
SORVEX_FIELD_SETTER(setNewPassword, m_newPassword)
SORVEX_FIELD_SETTER(setConfirmPassword, m_confirmPassword)
SORVEX_FIELD_SETTER(setEmail, m_email)
SORVEX_FIELD_SETTER(setEmailCode, m_emailCode)
SORVEX_FIELD_SETTER(setPhone, m_phone)
SORVEX_FIELD_SETTER(setPhoneCode, m_phoneCode)
#undef SORVEX_FIELD_SETTER

#define SORVEX_FLAG_SETTER(Setter, member)                                                                             \
    void EditProfileController::Setter(bool on)                                                                        \
    {                                                                                                                  \
        if (member == on)                                                                                              \
            return;                                                                                                    \
        member = on;                                                                                                   \
        Q_EMIT stateChanged();                                                                                         \
    }
SORVEX_FLAG_SETTER(setUploadingAvatar, m_isUploadingAvatar)
SORVEX_FLAG_SETTER(setSavingNickname, m_isSavingNickname)
SORVEX_FLAG_SETTER(setChangingPassword, m_isChangingPassword)
SORVEX_FLAG_SETTER(setSendingEmailCode, m_isSendingEmailCode)
SORVEX_FLAG_SETTER(setBindingEmail, m_isBindingEmail)
SORVEX_FLAG_SETTER(setSendingPhoneCode, m_isSendingPhoneCode)
SORVEX_FLAG_SETTER(setChangingPhone, m_isChangingPhone)
#undef SORVEX_FLAG_SETTER

void EditProfileController::appear()
{
    const auto& user = m_appState ? m_appState->user() : std::nullopt;
    m_nickname = user ? user->nickname.value_or(QString()) : QString();
    m_email = user ? user->email.value_or(QString()) : QString();
    updateRemaining();
    Q_EMIT stateChanged();
}

// Avatar ------------------------------------------------------------------------

QCoro::Task<EditProfileController::PreparedAvatar> EditProfileController::prepareAvatar(QString path)
{
    auto future = offMainThread<PreparedAvatar>([path = std::move(path)]() {
        PreparedAvatar prepared;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return prepared;
        // Decoded straight at the upload size: a large photo costs only the avatar's memory.
        const QImage image = NRImageEncoding::decodeForUpload(&file, avatarMaxSide);
        if (image.isNull())
            return prepared;
        const std::optional<QByteArray> jpeg = NRImageEncoding::nrJPEGData(image, avatarMaxSide, avatarQuality);
        if (!jpeg || jpeg->isEmpty()) {
            prepared.outcome = PreparedAvatar::Outcome::NoData;
            return prepared;
        }
        prepared.outcome = PreparedAvatar::Outcome::Ready;
        prepared.jpeg = *jpeg;
        return prepared;
    });
    co_return co_await future;
}

void EditProfileController::pickAvatar()
{
    runPickAvatar();
}

QCoro::Task<> EditProfileController::runPickAvatar()
{
    if (m_isUploadingAvatar)
        co_return;
    const QPointer<EditProfileController> self(this);
    const QStringList filters { QStringLiteral("图片 (*.jpg *.jpeg *.png *.webp)") };
    const QStringList chosen = co_await FilePanels::shared().openFiles(QStringLiteral("更换头像"), filters, false);
    if (!self || chosen.isEmpty())
        co_return;
    co_await uploadPickedAvatar(chosen.first());
}

QCoro::Task<> EditProfileController::uploadPickedAvatar(QString path)
{
    if (demo()) {
        infoToast(demoNotSavedText);
        co_return;
    }
    const QPointer<AppState> state = m_appState;
    const BusyFlag busy(this, &EditProfileController::setUploadingAvatar);

    const PreparedAvatar prepared = co_await prepareAvatar(path);
    if (prepared.outcome == PreparedAvatar::Outcome::NotAPicture) {
        errorToast(imageUnreadableText);
    } else if (prepared.outcome == PreparedAvatar::Outcome::Ready && state) {
        std::exception_ptr failure;
        try {
            co_await state->account()->uploadAvatar(prepared.jpeg);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            errorToast(failureText(failure, QStringLiteral("上传失败")));
        else
            infoToast(QStringLiteral("头像已更新"));
    }
}

// Nickname and password ------------------------------------------------------------

void EditProfileController::saveNickname()
{
    if (canSaveNickname())
        runSaveNickname();
}

QCoro::Task<> EditProfileController::runSaveNickname()
{
    const QPointer<AppState> state = m_appState;
    if (!state)
        co_return;
    const BusyFlag busy(this, &EditProfileController::setSavingNickname);
    std::exception_ptr failure;
    try {
        co_await state->account()->updateNickname(m_nickname.trimmed());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        errorToast(failureText(failure, QStringLiteral("保存失败")));
    else
        infoToast(QStringLiteral("昵称已更新"));
}

void EditProfileController::changePassword()
{
    if (canChangePassword())
        runChangePassword();
}

QCoro::Task<> EditProfileController::runChangePassword()
{
    const QPointer<EditProfileController> self(this);
    const QPointer<AppState> state = m_appState;
    if (!state)
        co_return;
    const BusyFlag busy(this, &EditProfileController::setChangingPassword);
    std::exception_ptr failure;
    try {
        co_await state->account()->changePassword(m_oldPassword, m_newPassword);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        errorToast(failureText(failure, QStringLiteral("修改失败")));
    else
        infoToast(QStringLiteral("密码已修改"));
    if (!self)
        co_return;
    if (!failure) {
        m_oldPassword.clear();
        m_newPassword.clear();
        m_confirmPassword.clear();
    }
}

// E-mail -----------------------------------------------------------------------------

void EditProfileController::sendEmailCode()
{
    if (canSendEmailCode())
        runSendEmailCode();
}

QCoro::Task<> EditProfileController::runSendEmailCode()
{
    const QPointer<EditProfileController> self(this);
    const QPointer<AppState> state = m_appState;
    if (!state)
        co_return;
    const BusyFlag busy(this, &EditProfileController::setSendingEmailCode);
    std::exception_ptr failure;
    std::optional<QString> devCode;
    try {
        const SendEmailCodeResponse reply = co_await state->account()->sendEmailCode(stripSpacesAndTabs(m_email));
        devCode = reply.devCode;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        errorToast(failureText(failure, QStringLiteral("发送失败")));
    } else if (devCode && !devCode->isEmpty()) {
        ToastCenter::shared().show(QStringLiteral("您的验证码：") + *devCode, false, devCodeToastSeconds);
    } else {
        infoToast(QStringLiteral("验证码已发送，请查收邮件"));
    }
    if (!self)
        co_return;
    if (!failure)
        m_emailCodeSent = true;
}

void EditProfileController::bindEmail()
{
    if (canBindEmail())
        runBindEmail();
}

QCoro::Task<> EditProfileController::runBindEmail()
{
    const QPointer<EditProfileController> self(this);
    const QPointer<AppState> state = m_appState;
    if (!state)
        co_return;
    const BusyFlag busy(this, &EditProfileController::setBindingEmail);
    std::exception_ptr failure;
    try {
        co_await state->account()->bindEmail(stripSpacesAndTabs(m_email), m_emailCode);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        errorToast(failureText(failure, QStringLiteral("绑定失败")));
    else
        infoToast(QStringLiteral("邮箱已绑定"));
    if (!self)
        co_return;
    if (!failure) {
        m_emailCode.clear();
        m_emailCodeSent = false;
    }
}

// Phone ------------------------------------------------------------------------------

void EditProfileController::sendPhoneCode()
{
    if (canSendPhoneCode())
        runSendPhoneCode();
}

QCoro::Task<> EditProfileController::runSendPhoneCode()
{
    const QPointer<EditProfileController> self(this);
    const QPointer<AppState> state = m_appState;
    if (!state)
        co_return;
    const BusyFlag busy(this, &EditProfileController::setSendingPhoneCode);
    // The cooldown rules (60 s, the service's retry time, none after a
    // refusal) are the account's; the cooldown outlives this page.
    const SmsCodeResult result = co_await state->account()->requestSmsCode(m_phone, smsPurpose);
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
    if (result.kind == SmsCodeResult::Kind::Sent || result.kind == SmsCodeResult::Kind::RateLimited)
        m_phoneCodeSent = true;
    updateRemaining();
    Q_EMIT stateChanged();
}

void EditProfileController::changePhone()
{
    if (canChangePhone())
        runChangePhone();
}

QCoro::Task<> EditProfileController::runChangePhone()
{
    const QPointer<EditProfileController> self(this);
    const QPointer<AppState> state = m_appState;
    if (!state)
        co_return;
    const BusyFlag busy(this, &EditProfileController::setChangingPhone);
    std::exception_ptr failure;
    try {
        co_await state->account()->changePhone(m_phone, m_phoneCode);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        errorToast(failureText(failure, QStringLiteral("换绑失败")));
    else
        infoToast(QStringLiteral("手机号已换绑"));
    if (!self)
        co_return;
    if (!failure) {
        m_phone.clear();
        m_phoneCode.clear();
        m_phoneCodeSent = false;
    }
}

AppState* EditProfileController::appState() const
{
    return m_appState;
}

#include "moc_EditProfileController.cpp"
