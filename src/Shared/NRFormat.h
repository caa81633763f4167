#pragma once

// Short date display of the account pages.

#include <QDateTime>
#include <QString>

#include <optional>

namespace NRFormat {

/// Reads an internet date-time ("2026-01-05T06:30:00Z", with or without
/// fractional seconds, "Z" or an offset with a colon). A zone is required.
[[nodiscard]] std::optional<QDateTime> parseTimestamp(const QString &text);

/// "MM-dd HH:mm" in the machine's time zone; the empty text for an absent,
/// empty or unreadable time stamp, so a page never shows a raw one.
[[nodiscard]] QString shortDate(const std::optional<QString> &timestamp);

} // namespace NRFormat
