#include "Core/State/GuestSessionArchive.h"

#include "Core/Platform/Preferences.h"
#include "Shared/Json.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace {
// Only the parts of a stored conversation that tell whether it holds messages;
// a message must still be well formed for the document to count.
struct Msg {
    QString role;
    QString content;
    static auto jsonFields()
    {
        return std::tuple { Json::required("role", &Msg::role), Json::required("content", &Msg::content) };
    }
};

struct Entry {
    std::optional<QList<Msg>> messages;
    static auto jsonFields() { return std::tuple { Json::optional("messages", &Entry::messages) }; }
};
} // namespace

int GuestSessionArchive::localSessionCount()
{
    const QVariant stored = Preferences::shared().value(sessionsKey);
    if (stored.typeId() != QMetaType::QByteArray)
        return 0;
    try {
        const QList<Entry> entries = Json::decode<QList<Entry>>(stored.toByteArray());
        return int(std::count_if(
            entries.cbegin(), entries.cend(), [](const Entry& e) { return e.messages && !e.messages->isEmpty(); }));
    } catch (const Json::DecodeError&) {
        return 0;
    }
}

bool GuestSessionArchive::migrationAsked()
{
    return Preferences::shared().boolValue(migrationAskedKey, false);
}

void GuestSessionArchive::setMigrationAsked()
{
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
