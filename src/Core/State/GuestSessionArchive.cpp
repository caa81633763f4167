/*
 * Answers whether this device still holds guest conversations, remembers across launches that the
 * user was told, and words that notice. The count is read afresh from the stored file on each call
 * and is what the message expects as its argument.
 */
#include "Core/State/GuestSessionArchive.h"

#include "Core/Platform/Preferences.h"
#include "Core/State/LocalConversationFile.h"
#include "Shared/APIModels/Copilot.h"

#include <QList>

#include <algorithm>

int GuestSessionArchive::localSessionCount()
{
    const LocalConversationFile::Stored stored = LocalConversationFile::load();
    if (!stored.present)
        return 0;
    // Read as the assistant reads them: a record that does not read is not
    // one of its conversations, and the others still count.
    const QList<CopilotLocalSession> sessions = CopilotLocalSessions::read(stored.bytes).sessions;
    // Conversations without messages are left out: three readable sessions, one of them empty,
    // count as 2.
    return int(std::count_if(
        sessions.cbegin(), sessions.cend(), [](const CopilotLocalSession& s) { return !s.messages.isEmpty(); }));
}

bool GuestSessionArchive::migrationAsked()
{
    return Preferences::shared().boolValue(migrationAskedKey, false);
}

void GuestSessionArchive::setMigrationAsked()
{
    // Only ever sets the flag; nothing in this class clears it.
    Preferences::shared().setValue(migrationAskedKey, true);
}

QString GuestSessionArchive::noticeTitle()
{
    return QStringLiteral("发现本地会话");
}

QString GuestSessionArchive::noticeMessage(int count)
{
    return QStringLiteral("检测到你游客时期在本设备留有 ") + QString::number(count)
        + QStringLiteral(" 个阿澜会话。云端暂不支持合并导入，这些会话已保留为「本地历史（未同步）」只读存档，可在阿澜的"
                         "会话列表查看；新对话将保存到云端，多端同步。");
}

QString GuestSessionArchive::noticeButton()
{
    return QStringLiteral("知道了");
}
