#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace AppAppearances {
Q_NAMESPACE
QML_NAMED_ELEMENT(AppAppearance)

/// The colour scheme choice: follow the system, or force light or dark.
enum class AppAppearance { System, Light, Dark };
Q_ENUM_NS(AppAppearance)

/// "system", "light", "dark".
[[nodiscard]] QString rawValue(AppAppearance appearance);
[[nodiscard]] std::optional<AppAppearance> fromRawValue(const QString& raw);
} // namespace AppAppearances

using AppAppearance = AppAppearances::AppAppearance;
