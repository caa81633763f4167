/*
 * Holds the parts of the account lists that need more than a key-to-member table: the tolerant
 * reading of an API key and the user-facing words for order states and notification types.
 * ApiKeyItem::fromJson() reads its strict keys through the Json helpers and passes the loosely
 * shaped ones to the two local functions, which answer nullopt instead of failing.
 */
#include "Shared/APIModels/Boards.h"

namespace {
// Accepts a comma-separated string or an array of strings. "read, write,," gives ["read",
// "write"]: the empty pieces are skipped by the split, and blank ones are dropped after trimming.
// An empty string gives an empty list, not nullopt.
std::optional<QStringList> lenientScopes(const QJsonValue& value)
{
    if (value.isString()) {
        QStringList scopes;
        for (const QString& piece : value.toString().split(u',', Qt::SkipEmptyParts)) {
            const QString scope = ModelSupport::trimBlanks(piece);
            if (!scope.isEmpty())
                scopes.append(scope);
        }
        return scopes;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        QStringList scopes;
        scopes.reserve(array.size());
        for (const QJsonValue& element : array) {
            // One element of another type voids the whole list, so a partial list is never passed
            // off as the full set of scopes. Array elements are taken as they are, untrimmed.
            if (!element.isString())
                return std::nullopt;
            scopes.append(element.toString());
        }
        return scopes;
    }
    return std::nullopt;
}

std::optional<QString> lenientText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    // Numbers are not converted: a time sent as 1700000000 counts as absent.
    return std::nullopt;
}
} // namespace

ApiKeyItem ApiKeyItem::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        Json::fail(QStringLiteral("expected an object"));
    const QJsonObject object = value.toObject();
    ApiKeyItem item;
    Json::detail::readField(object, item, Json::required("id", &ApiKeyItem::id));
    Json::detail::readField(object, item, Json::required("name", &ApiKeyItem::name));
    Json::detail::readField(object, item, Json::required("prefix", &ApiKeyItem::prefix));
    // value() returns Undefined for a missing key, which is neither string nor array and so ends
    // as nullopt, like null.
    item.scopes = lenientScopes(object.value(QLatin1StringView("scopes")));
    Json::detail::readField(object, item, Json::required("status", &ApiKeyItem::status));
    item.lastUsedAt = lenientText(object.value(QLatin1StringView("lastUsedAt")));
    item.createdAt = lenientText(object.value(QLatin1StringView("createdAt")));
    return item;
}

QString NROrder::statusText() const
{
    if (status == u"pending")
        return QStringLiteral("待支付");
    if (status == u"paid")
        return QStringLiteral("已支付");
    if (status == u"closed")
        return QStringLiteral("已关闭");
    if (status == u"refunded")
        return QStringLiteral("已退款");
    return status;
}

QString NRNotificationItem::typeBadge() const
{
    // The type is tested before the scope, so an announcement of type "credits" shows the credits
    // badge, not the announcement one.
    if (type == u"credits")
        return QStringLiteral("积分");
    if (type == u"generation")
        return QStringLiteral("成像");
    if (type == u"social")
        return QStringLiteral("互动");
    if (type == u"announcement" || scope == u"announcement")
        return QStringLiteral("公告");
    return QStringLiteral("消息");
}

#include "moc_Boards.cpp"
