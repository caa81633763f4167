#pragma once

#include "Features/Profile/EditProfileForm.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

/// The nickname card of the profile page.
class EditProfileNickname : public EditProfileForm
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the profile page")

    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)

public:
    static constexpr int maxLength = 20;

    using EditProfileForm::EditProfileForm;

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString& text) { update(m_text, text); }
    /// 1 to 20 characters once trimmed, not while saving, not in demo mode.
    [[nodiscard]] bool canSave() const;
    [[nodiscard]] QString saveLabel() const;

    /// The field takes the account's nickname.
    void fill();
    Q_INVOKABLE void save();
    /// Sends the trimmed name; the field keeps its own text.
    QCoro::Task<> runSave();

private:
    void setSaving(bool on) { update(m_saving, on); }

    QString m_text;
    bool m_saving = false;
};
