#pragma once

#include <QString>

/// The assistant conversations left on this machine from use without an
/// account, and the one-time notice about them.
namespace GuestSessionArchive {

/// Where earlier versions kept the assistant's local conversations (JSON
/// bytes); now they are in `LocalConversationFile`.
inline const QString sessionsKey = QStringLiteral("nr.copilot.sessions.v2");
/// Set once the user has closed the notice; never reset.
inline const QString migrationAskedKey = QStringLiteral("nr.copilot.migrationAsked.v1");

/// Number of local conversations holding at least one readable message.
/// Records that do not read, and anything that is not a stored list, count
/// as none.
[[nodiscard]] int localSessionCount();

[[nodiscard]] bool migrationAsked();
void setMigrationAsked();

[[nodiscard]] QString noticeTitle();
/// The notice's text for `count` conversations.
[[nodiscard]] QString noticeMessage(int count);
[[nodiscard]] QString noticeButton();

} // namespace GuestSessionArchive
