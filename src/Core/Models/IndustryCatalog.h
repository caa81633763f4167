#pragma once

// What the client adds to the service's industry presets, keyed by slug, and
// the presets shown in demo mode. Each table is built once on first use.

#include "Shared/APIModels/Industry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace IndustryCatalog {

/// Four chip texts per slug, in display order.
[[nodiscard]] const QHash<QString, QStringList>& styleChips();
[[nodiscard]] const QHash<QString, QString>& negativePrompts();
[[nodiscard]] const QHash<QString, QString>& promptPlaceholders();
[[nodiscard]] const QList<NRIndustry>& demoIndustries();

/// The prompt field's placeholder while `industry` is active.
[[nodiscard]] QString promptPlaceholder(const NRIndustry& industry);

} // namespace IndustryCatalog
