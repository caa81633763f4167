/*
 * Computes the sidebar's account texts, avatar and highlight from AppState on each read, keeping
 * no copy. The constructor forwards AppState's signals as this object's own, which is what makes
 * QML read the getters again.
 */
#include "App/AccountArea.h"

#include "Core/State/AppState.h"
#include "Shared/MediaLocation.h"

AccountArea::AccountArea(AppState* appState, QObject* parent)
    : QObject(parent)
    , m_appState(appState)
{
    connect(appState, &AppState::userChanged, this, &AccountArea::changed);
    connect(appState, &AppState::creditsChanged, this, &AccountArea::changed);
    connect(appState, &AppState::demoModeChanged, this, &AccountArea::changed);
    connect(appState, &AppState::sectionChanged, this, &AccountArea::highlightedChanged);
}

QString AccountArea::nameLine() const
{
    const auto& user = m_appState->user();
    // Only presence is tested, so a nickname that is present but empty still wins over the
    // username.
    if (user && user->nickname)
        return *user->nickname;
    if (user && user->username)
        return *user->username;
    return m_appState->demoMode() ? QStringLiteral("演示账号") : QStringLiteral("未登录");
}

QString AccountArea::secondLine() const
{
    // Known credits win over the demo text: a balance of 120 reads "余额 120 积分" in demo mode too.
    if (const auto& credits = m_appState->credits())
        return QStringLiteral("余额 %1 积分").arg(credits->balance);
    return m_appState->demoMode() ? QStringLiteral("演示模式") : QStringLiteral("账户与设置");
}

QUrl AccountArea::avatarUrl() const
{
    const auto& user = m_appState->user();
    if (!user)
        return {};
    return MediaLocation::urlOf(user->avatarUrl);
}

QString AccountArea::avatarInitial() const
{
    return AppState::avatarInitial(m_appState->user());
}

bool AccountArea::highlighted() const
{
    return m_appState->section() == AppSection::Profile;
}

#include "moc_AccountArea.cpp"
