/*
 * Checks and saves the nickname: `save()` applies the rule of `canSave()`, then `runSave()` sends
 * the trimmed text and reports by toast. The typed text stays unchanged.
 */
#include "Features/Profile/EditProfileNickname.h"

#include "Core/State/AccountService.h"
#include "Core/State/AppState.h"
#include "Shared/CallOutcome.h"
#include "Shared/ScopeGuard.h"

#include <QPointer>

bool EditProfileNickname::canSave() const
{
    // Trimmed before counting: "  Ann  " counts 3, and blanks alone count 0 and can't be saved.
    const int length = characterCount(m_text.trimmed());
    return length >= 1 && length <= maxLength && !m_saving && !demo();
}

QString EditProfileNickname::saveLabel() const
{
    return m_saving ? QStringLiteral("保存中…") : QStringLiteral("保存昵称");
}

void EditProfileNickname::fill()
{
    const auto& user = appState() ? appState()->user() : std::nullopt;
    setText(user ? user->nickname.value_or(QString()) : QString());
}

void EditProfileNickname::save()
{
    if (canSave())
        runSave();
}

QCoro::Task<> EditProfileNickname::runSave()
{
    const QPointer<AppState> state = appState();
    if (!state)
        co_return;
    const BusyFlag busy(this, &EditProfileNickname::setSaving);
    const auto saved = co_await outcomeOf(state->account()->updateNickname(m_text.trimmed()));
    // From here on just locals and static toast helpers are used, so no pointer to the form is
    // needed.
    if (saved.ok())
        infoToast(QStringLiteral("昵称已更新"));
    else
        errorToast(saved.failureText(QStringLiteral("保存失败")));
}

#include "moc_EditProfileNickname.cpp"
