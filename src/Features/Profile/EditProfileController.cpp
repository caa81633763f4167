/*
 * Ties the five profile forms to one account and to the page's visibility. `setAppState()` hands
 * the account to each form, `appear()` then fills fields from it, and `setShown()` starts or stops
 * the phone's ticking. The forms follow the account through their own connections.
 */
#include "Features/Profile/EditProfileController.h"

#include "Core/State/AppState.h"

#include <initializer_list>

EditProfileController::EditProfileController(QObject* parent)
    : QObject(parent)
{
}

// The forms are members and also QObject children; as members they are destroyed first and leave
// the child list before the base class deletes what remains in it.
EditProfileController::~EditProfileController() = default;

void EditProfileController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    if (m_appState)
        disconnect(m_appState, nullptr, this, nullptr);
    m_appState = appState;
    if (appState)
        connect(appState, &AppState::demoModeChanged, this, &EditProfileController::demoChanged);
    const std::initializer_list<EditProfileForm*> forms { &m_avatar, &m_nickname, &m_password, &m_email, &m_phone };
    for (EditProfileForm* form : forms)
        form->setAppState(appState);
    Q_EMIT appStateChanged();
    Q_EMIT demoChanged();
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
    m_phone.setTicking(shown);
    Q_EMIT shownChanged();
}

void EditProfileController::appear()
{
    m_nickname.fill();
    m_email.fill();
    m_phone.updateRemaining();
}

#include "moc_EditProfileController.cpp"
