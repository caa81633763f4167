/*
 * Holds the state of the e-mail card: two typed fields, a busy flag for each call, and whether a
 * code went out. The labels and can-rules are computed from these on each read, so one shared
 * `changed` signal refreshes them all. Fields and busy flags are written through `update()`, which
 * stays silent when the value is the same.
 */
#pragma once

#include "Features/Profile/EditProfileForm.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

/// The e-mail card of the profile page: send a code to an address, then
/// bind the address with it.
class EditProfileEmail : public EditProfileForm
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the profile page")

    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(bool codeSent READ codeSent NOTIFY changed)
    Q_PROPERTY(bool canSendCode READ canSendCode NOTIFY changed)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY changed)
    Q_PROPERTY(bool canBind READ canBind NOTIFY changed)
    Q_PROPERTY(QString bindLabel READ bindLabel NOTIFY changed)
    /// The account's address now; empty for none.
    Q_PROPERTY(QString current READ current NOTIFY changed)

public:
    // Counted in user-perceived characters, and exact: five or seven leave `canBind()` false.
    static constexpr int codeLength = 6;
    static constexpr int devCodeToastSeconds = 6;

    using EditProfileForm::EditProfileForm;

    [[nodiscard]] QString address() const { return m_address; }
    // Stores the text as typed; spaces and tabs are stripped when it is sent.
    void setAddress(const QString& text) { update(m_address, text); }
    [[nodiscard]] QString code() const { return m_code; }
    void setCode(const QString& text) { update(m_code, text); }
    [[nodiscard]] bool codeSent() const { return m_codeSent; }
    [[nodiscard]] bool canSendCode() const;
    [[nodiscard]] QString sendLabel() const;
    [[nodiscard]] bool canBind() const;
    [[nodiscard]] QString bindLabel() const;
    [[nodiscard]] QString current() const;

    /// The field takes the account's address.
    void fill();
    Q_INVOKABLE void sendCode();
    // Does not repeat the test of `canSendCode()`, so a direct caller must make it first.
    QCoro::Task<> runSendCode();
    Q_INVOKABLE void bind();
    QCoro::Task<> runBind();

private:
    void setSending(bool on) { update(m_sending, on); }
    void setBinding(bool on) { update(m_binding, on); }

    QString m_address;
    QString m_code;
    bool m_sending = false;
    bool m_binding = false;
    // Set by a successful send and cleared by a successful bind; editing the address leaves it as
    // it is.
    bool m_codeSent = false;
};
