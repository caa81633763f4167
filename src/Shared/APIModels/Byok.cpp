/*
 * Reads the stored endpoint configuration so that only a payload that is no object throws; each
 * key is then checked on its own.
 */
#include "Shared/APIModels/Byok.h"

ByokStatus ByokStatus::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        throw Json::DecodeError(QStringLiteral("expected an object"));
    const QJsonObject object = value.toObject();
    // The type is tested first, so 1 or "true" reads as false.
    const auto flag = [&object](const char* key) {
        const QJsonValue v = object.value(QLatin1StringView(key));
        return v.isBool() && v.toBool();
    };
    const auto text = [&object](const char* key) -> std::optional<QString> {
        const QJsonValue v = object.value(QLatin1StringView(key));
        return v.isString() ? std::optional(v.toString()) : std::nullopt;
    };
    ByokStatus status;
    status.configured = flag("configured");
    status.endpoint = text("endpoint");
    status.model = text("model");
    status.enabled = flag("enabled");
    // Snake case in the reply, unlike the member; a misspelt key would silently read as false.
    status.hasKey = flag("has_key");
    return status;
}
