/*
 * Joins two strings fixed at build time into the version text shown in QML.
 */
#include "Core/Platform/NRAppInfo.h"

// Set by the build from the project's version and its build number.
const QString NRAppInfo::shortVersion = QStringLiteral(SORVEX_VERSION);
const QString NRAppInfo::buildNumber = QStringLiteral(SORVEX_BUILD_NUMBER);

NRAppInfo::NRAppInfo(QObject* parent)
    : QObject(parent)
{
}

QString NRAppInfo::versionBuildText(const QVariant& shortVersion, const QVariant& build)
{
    const auto text = [](const QVariant& value) {
        // The type is tested, not convertibility: a version "1.2" with the integer 7 as build
        // gives "1.2（—）".
        return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("—");
    };
    return text(shortVersion) + QStringLiteral("（") + text(build) + QStringLiteral("）");
}

QString NRAppInfo::versionBuildText()
{
    return versionBuildText(shortVersion, buildNumber);
}

#include "moc_NRAppInfo.cpp"
