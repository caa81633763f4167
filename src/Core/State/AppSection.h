#pragma once

// The window's sections and the create hub's tabs. Each case is identified by
// its raw value, the text used wherever a section or tab is named.

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace AppSections {
Q_NAMESPACE
QML_NAMED_ELEMENT(AppSection)

enum class AppSection { Home, Create, Copilot, Gallery, Profile };
Q_ENUM_NS(AppSection)

/// "home", "create", "copilot", "gallery", "profile".
[[nodiscard]] QString rawValue(AppSection section);
[[nodiscard]] std::optional<AppSection> fromRawValue(const QString& raw);
/// The title shown in the sidebar, the menu and the navigation title.
[[nodiscard]] QString title(AppSection section);
/// The name of the section's icon in our icon set.
[[nodiscard]] QString icon(AppSection section);
/// Every section, in sidebar order.
[[nodiscard]] QList<AppSection> allCases();
} // namespace AppSections

namespace CreateTabs {
Q_NAMESPACE
QML_NAMED_ELEMENT(CreateTab)

enum class CreateTab { Image, Video, Drama, Fold, Works };
Q_ENUM_NS(CreateTab)

/// "image", "video", "drama", "fold", "works".
[[nodiscard]] QString rawValue(CreateTab tab);
[[nodiscard]] std::optional<CreateTab> fromRawValue(const QString& raw);
} // namespace CreateTabs

using AppSection = AppSections::AppSection;
using CreateTab = CreateTabs::CreateTab;
