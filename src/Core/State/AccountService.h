#pragma once

#include "Shared/APIModels/Account.h"
#include "Shared/APIModels/Credits.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <QCoro/QCoroTask>

class AppState;
class SmsCooldowns;

/// How a request for an SMS code ended, for the page that asked.
struct SmsCodeResult {
    enum class Kind {
        Sent, ///< the code is on its way; a 60 s cooldown runs
        RateLimited, ///< the service asked us to wait; its cooldown runs
        Failed, ///< show `message` as an error
        CoolingDown, ///< nothing was sent: the previous cooldown still runs
    };
    Kind kind = Kind::Failed;
    QString message;
};

/// The sign-in and profile calls of the account. Those that change the
/// account reload the session through `AppState::refreshMe` afterwards; the
/// referral figures they load are kept by `AppState`. Reached through
/// `AppState::account()`.
class AccountService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The account calls belong to the application state")
    /// The last load of the referral figures failed and none have arrived
    /// since; the figures shown before, if any, are kept.
    Q_PROPERTY(bool referralFailed READ referralFailed NOTIFY referralFailedChanged)

public:
    static constexpr qint64 smsCodeCooldownSec = 60;

    static const QString smsRateLimitedText;
    static const QString smsSendFailedText;
    static const QString demoUnavailableText;
    static const QString referralFailedText;

    AccountService(AppState* session, SmsCooldowns* cooldowns, QObject* parent = nullptr);

    // Each throws APIError unchanged; those that change the account reload it
    // with refreshMe, whose failure becomes theirs. In demo mode none of them
    // sends anything.

    QCoro::Task<> login(QString username, QString password);
    QCoro::Task<> registerAccount(QString username, QString password, QString ref);
    QCoro::Task<> sendCode(QString phone, QString purpose);
    QCoro::Task<> verifyPhone(QString phone, QString code);
    QCoro::Task<SendEmailCodeResponse> sendResetCode(QString email);
    QCoro::Task<> resetPassword(QString email, QString code, QString newPassword);
    QCoro::Task<> changePassword(QString oldPassword, QString newPassword);
    QCoro::Task<SendEmailCodeResponse> sendEmailCode(QString email);
    QCoro::Task<> bindEmail(QString email, QString code);
    QCoro::Task<> changePhone(QString phone, QString code);
    QCoro::Task<> updateNickname(QString nickname);
    QCoro::Task<> uploadAvatar(QByteArray jpegData);
    /// Loads the referral figures into the session. A failure keeps the
    /// figures already shown and sets `referralFailed`; its text is returned
    /// (nothing on success). Never throws; in demo mode the demo figures stay.
    QCoro::Task<std::optional<QString>> loadReferral();
    Q_INVOKABLE void startLoadReferral();
    [[nodiscard]] bool referralFailed() const { return m_referralFailed; }

    /// Asks for an SMS code and applies the cooldown rules: 60 s after a sent
    /// code, the service's retry time after a rate-limit refusal, nothing
    /// while a cooldown still runs. Never throws.
    QCoro::Task<SmsCodeResult> requestSmsCode(QString phone, QString purpose);

Q_SIGNALS:
    void referralFailedChanged();

private:
    void setReferralFailed(bool failed);
    /// Throws when demo mode is on: a demo session must not touch the real account.
    void refuseInDemoMode() const;
    /// The session reload after a change; nothing when the session is gone.
    QCoro::Task<> reloadSession(QPointer<AppState> session);

    QPointer<AppState> m_session;
    QPointer<SmsCooldowns> m_cooldowns;
    // An older referral reply never replaces a newer one. Not a LatestReply:
    // a reply overtaken by a request still in flight is newer than what shows
    // and counts; only one older than what already applied is dropped.
    quint64 m_referralIssued = 0;
    quint64 m_referralApplied = 0;
    bool m_referralFailed = false;
};
