/*
 * Gates and runs the password change. The button's call starts the coroutine only when the form is
 * complete, and the busy flag raised there swaps the label and blocks a second submit until the
 * request ends. A failed request leaves the typed fields alone for another try; a successful one
 * empties them.
 */
#include "Features/Profile/EditProfilePassword.h"

#include "Core/State/AccountService.h"
#include "Core/State/AppState.h"
#include "Shared/CallOutcome.h"
#include "Shared/ScopeGuard.h"

#include <QPointer>

bool EditProfilePassword::showsMismatch() const
{
    return !m_newPassword.isEmpty() && !m_confirmPassword.isEmpty() && m_newPassword != m_confirmPassword;
}

bool EditProfilePassword::canChange() const
{
    return !m_oldPassword.isEmpty() && !m_newPassword.isEmpty() && m_newPassword == m_confirmPassword && !m_changing
        && !demo();
}

QString EditProfilePassword::changeLabel() const
{
    return m_changing ? QStringLiteral("提交中…") : QStringLiteral("修改密码");
}

void EditProfilePassword::change()
{
    if (canChange())
        runChange();
}

QCoro::Task<> EditProfilePassword::runChange()
{
    const QPointer<EditProfilePassword> self(this);
    const QPointer<AppState> state = appState();
    if (!state)
        co_return;
    const BusyFlag busy(this, &EditProfilePassword::setChanging);
    const auto done = co_await outcomeOf(state->account()->changePassword(m_oldPassword, m_newPassword));
    if (!done.ok()) {
        errorToast(done.failureText(QStringLiteral("修改失败")));
        co_return;
    }
    infoToast(QStringLiteral("密码已修改"));
    // The form may have been destroyed during the await, so its fields are touched only while the
    // guarded pointer still holds.
    if (!self)
        co_return;
    m_oldPassword.clear();
    m_newPassword.clear();
    m_confirmPassword.clear();
}

#include "moc_EditProfilePassword.cpp"
