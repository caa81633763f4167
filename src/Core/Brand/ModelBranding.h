#pragma once

// The one mapping from the service's engine identifiers to the branded engine
// names the user sees. The client never shows a raw engine identifier.

#include <QList>
#include <QString>

/// One branding rule: `pattern` is searched case-insensitively, anywhere in an
/// engine identifier; the first rule that matches names the engine.
struct NRModelBrandRule {
    QString pattern;
    QString name;
};

/// The ordered rules; order decides ties.
[[nodiscard]] const QList<NRModelBrandRule>& platformModelRules();

/// The name shown when no rule matches (and for an empty identifier).
[[nodiscard]] QString fallbackBrandedModelName();

/// The branded name of an engine identifier; never fails.
[[nodiscard]] QString brandedModelName(const QString& engineId);

/// Display label of a per-image price row, from its key alone.
[[nodiscard]] QString brandedSummaryLabel(const QString& key);

/// Display label of a per-second video price row: the engine's branded name
/// from `key` and the resolution from the last "·" part of `label`.
[[nodiscard]] QString brandedVideoPricingLabel(const QString& key, const QString& label);
