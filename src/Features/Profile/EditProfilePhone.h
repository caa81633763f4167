#pragma once

#include "Features/Profile/EditProfileForm.h"
#include "Shared/Cancellation.h"

#include <QMetaObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

/// The phone card of the profile page: send a code to a new number, then
/// change to it. The cooldown of the code lives with the application state,
/// so it outlives the page; the form only reads it, once a second while the
/// page is shown.
class EditProfilePhone : public EditProfileForm
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the profile page")

    Q_PROPERTY(QString number READ number WRITE setNumber NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(bool codeSent READ codeSent NOTIFY changed)
    /// Whole seconds of the "bind" cooldown, as of the last tick.
    Q_PROPERTY(qint64 remaining READ remaining NOTIFY changed)
    Q_PROPERTY(bool canSendCode READ canSendCode NOTIFY changed)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY changed)
    /// The grey look of the send button while cooling down or sending.
    Q_PROPERTY(bool sendMuted READ sendMuted NOTIFY changed)
    Q_PROPERTY(bool canChange READ canChange NOTIFY changed)
    Q_PROPERTY(QString changeLabel READ changeLabel NOTIFY changed)
    /// The account's number now; empty for none.
    Q_PROPERTY(QString current READ current NOTIFY changed)

public:
    static const QString smsPurpose;
    static constexpr int codeLength = 6;
    static constexpr int numberLength = 11;

    explicit EditProfilePhone(QObject* parent = nullptr);
    ~EditProfilePhone() override;

    [[nodiscard]] QString number() const { return m_number; }
    void setNumber(const QString& text) { update(m_number, text); }
    [[nodiscard]] QString code() const { return m_code; }
    void setCode(const QString& text) { update(m_code, text); }
    [[nodiscard]] bool codeSent() const { return m_codeSent; }
    [[nodiscard]] qint64 remaining() const { return m_remaining; }
    [[nodiscard]] bool canSendCode() const;
    [[nodiscard]] QString sendLabel() const;
    [[nodiscard]] bool sendMuted() const { return m_remaining >= 1 || m_sending; }
    [[nodiscard]] bool canChange() const;
    [[nodiscard]] QString changeLabel() const;
    [[nodiscard]] QString current() const;

    /// Whether the page is on screen: the cooldown ticks only then.
    void setTicking(bool on);
    /// Reads the cooldown now.
    void updateRemaining();

    Q_INVOKABLE void sendCode();
    QCoro::Task<> runSendCode();
    Q_INVOKABLE void change();
    QCoro::Task<> runChange();

protected:
    void appStateSet() override;

private:
    QCoro::Task<> runTicker(CancelToken token);
    void setSending(bool on) { update(m_sending, on); }
    void setChanging(bool on) { update(m_changing, on); }

    QString m_number;
    QString m_code;
    bool m_sending = false;
    bool m_changing = false;
    bool m_codeSent = false;
    qint64 m_remaining = 0;
    CancelSource m_ticker;
    QMetaObject::Connection m_cooldownConnection;
};
