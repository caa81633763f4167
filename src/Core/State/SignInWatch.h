#pragma once

#include "Core/State/AppState.h"

#include <QObject>

#include <functional>
#include <utility>

/// Follows who is signed in to the app state for one page: `userChanged` runs
/// on every change of the user (what the page shows follows it),
/// `signedInChanged` only when that change signs someone in or out (the page
/// loads, or chooses anew, what belongs to the account).
class SignInWatch
{
public:
    SignInWatch() = default;
    SignInWatch(const SignInWatch&) = delete;
    SignInWatch& operator=(const SignInWatch&) = delete;
    ~SignInWatch() { QObject::disconnect(m_connection); }

    /// Watches `appState` (none: nothing) for as long as `context` lives, in
    /// place of what was watched before.
    void follow(QObject* context, AppState* appState, std::function<void()> userChanged,
        std::function<void(bool signedIn)> signedInChanged)
    {
        QObject::disconnect(m_connection);
        m_signedIn = appState && appState->signedIn();
        if (!appState)
            return;
        m_connection = QObject::connect(appState, &AppState::userChanged, context,
            [this, appState, userChanged = std::move(userChanged), signedInChanged = std::move(signedInChanged)] {
                const bool now = appState->signedIn();
                const bool before = std::exchange(m_signedIn, now);
                if (userChanged)
                    userChanged();
                if (now != before && signedInChanged)
                    signedInChanged(now);
            });
    }

private:
    QMetaObject::Connection m_connection;
    bool m_signedIn = false;
};
