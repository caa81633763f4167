/*
 * Formats version and build as one text, so "0.1" and "1" give "0.1（1）". A value that does not
 * hold a QString, such as an unset variant or an integer, is shown as "—" and not converted.
 */
#include "Features/Profile/NRAppInfo.h"

const QString NRAppInfo::shortVersion = QStringLiteral("0.1");
const QString NRAppInfo::buildNumber = QStringLiteral("1");

NRAppInfo::NRAppInfo(QObject* parent)
    : QObject(parent)
{
}

QString NRAppInfo::versionBuildText(const QVariant& shortVersion, const QVariant& build)
{
    const auto text = [](const QVariant& value) {
        return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("—");
    };
    return text(shortVersion) + QStringLiteral("（") + text(build) + QStringLiteral("）");
}

QString NRAppInfo::versionBuildText()
{
    return versionBuildText(shortVersion, buildNumber);
}
