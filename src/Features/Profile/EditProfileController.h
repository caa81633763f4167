#pragma once

#include "Features/Profile/EditProfileAvatar.h"
#include "Features/Profile/EditProfileEmail.h"
#include "Features/Profile/EditProfileNickname.h"
#include "Features/Profile/EditProfilePassword.h"
#include "Features/Profile/EditProfilePhone.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppState;

/// The profile page without its pixels. It owns the page's five forms, each
/// a card with its own rules, labels and account call: the avatar, the
/// nickname, the password, the e-mail and the phone. It hands them the
/// account, fills them when the page comes on screen and lets the phone's
/// cooldown tick only while the page is shown.
class EditProfileController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    /// Whether the page is on screen: the cooldown label ticks only then.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool demo READ demo NOTIFY demoChanged)
    Q_PROPERTY(EditProfileAvatar* avatar READ avatar CONSTANT)
    Q_PROPERTY(EditProfileNickname* nickname READ nickname CONSTANT)
    Q_PROPERTY(EditProfilePassword* password READ password CONSTANT)
    Q_PROPERTY(EditProfileEmail* email READ email CONSTANT)
    Q_PROPERTY(EditProfilePhone* phone READ phone CONSTANT)

public:
    explicit EditProfileController(QObject* parent = nullptr);
    ~EditProfileController() override;

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] bool shown() const { return m_shown; }
    void setShown(bool shown);
    [[nodiscard]] bool demo() const;

    [[nodiscard]] EditProfileAvatar* avatar() { return &m_avatar; }
    [[nodiscard]] EditProfileNickname* nickname() { return &m_nickname; }
    [[nodiscard]] EditProfilePassword* password() { return &m_password; }
    [[nodiscard]] EditProfileEmail* email() { return &m_email; }
    [[nodiscard]] EditProfilePhone* phone() { return &m_phone; }

    /// Each time the page comes on screen: the nickname and e-mail fields
    /// take the account's values.
    Q_INVOKABLE void appear();

Q_SIGNALS:
    void appStateChanged();
    void shownChanged();
    void demoChanged();

private:
    QPointer<AppState> m_appState;
    bool m_shown = false;
    EditProfileAvatar m_avatar { this };
    EditProfileNickname m_nickname { this };
    EditProfilePassword m_password { this };
    EditProfileEmail m_email { this };
    EditProfilePhone m_phone { this };
};
