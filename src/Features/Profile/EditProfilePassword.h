/*
 * Keeps the typed passwords and the busy flag, and offers them to QML with the values derived from
 * them. The properties share changed() as their notify signal, so one emission makes bindings to
 * the mismatch, the button state and the label read again together with the fields.
 */
#pragma once

#include "Features/Profile/EditProfileForm.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

/// The password card of the profile page: the old password, the new one twice.
class EditProfilePassword : public EditProfileForm
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the profile page")

    Q_PROPERTY(QString oldPassword READ oldPassword WRITE setOldPassword NOTIFY changed)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY changed)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY changed)
    Q_PROPERTY(bool showsMismatch READ showsMismatch NOTIFY changed)
    Q_PROPERTY(bool canChange READ canChange NOTIFY changed)
    Q_PROPERTY(QString changeLabel READ changeLabel NOTIFY changed)

public:
    using EditProfileForm::EditProfileForm;

    [[nodiscard]] QString oldPassword() const { return m_oldPassword; }
    void setOldPassword(const QString& text) { update(m_oldPassword, text); }
    [[nodiscard]] QString newPassword() const { return m_newPassword; }
    void setNewPassword(const QString& text) { update(m_newPassword, text); }
    [[nodiscard]] QString confirmPassword() const { return m_confirmPassword; }
    void setConfirmPassword(const QString& text) { update(m_confirmPassword, text); }
    /// Both new fields filled and different.
    [[nodiscard]] bool showsMismatch() const;
    // Old and new must be filled and the repeat must equal the new one, which also rules out an
    // empty repeat. False while a change is running and in demo mode.
    [[nodiscard]] bool canChange() const;
    [[nodiscard]] QString changeLabel() const;

    // Does nothing unless canChange() holds. runChange() does not repeat that check, so calls from
    // the page come through here.
    Q_INVOKABLE void change();
    /// The three fields are emptied once the change went through.
    QCoro::Task<> runChange();

private:
    void setChanging(bool on) { update(m_changing, on); }

    QString m_oldPassword;
    QString m_newPassword;
    QString m_confirmPassword;
    bool m_changing = false;
};
