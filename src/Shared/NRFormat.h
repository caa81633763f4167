#pragma once

// Display texts of times and durations, shared by every page.

#include <QDateTime>
#include <QString>

#include <optional>

namespace NRFormat {

/// Reads an internet date-time ("2026-01-05T06:30:00Z", with or without
/// fractional seconds, "Z" or an offset with a colon). A zone is required.
[[nodiscard]] std::optional<QDateTime> parseTimestamp(const QString& text);

/// "MM-dd HH:mm" in the machine's time zone; the empty text for an absent,
/// empty or unreadable time stamp, so a page never shows a raw one.
[[nodiscard]] QString shortDate(const std::optional<QString>& timestamp);

/// The time of a job, work, project or conversation: "MM月dd日 HH:mm" in the
/// machine's time zone for an internet date-time with a zone (fractional
/// seconds or not); any other text, the empty one included, comes back
/// unchanged.
[[nodiscard]] QString formatTime(const QString& text);

/// A length of time as "m:ss" (whole seconds, rounded down; minutes are not
/// capped at 59): 0 → "0:00", 59.9 → "0:59", 605 → "10:05". Negative or
/// non-finite lengths read "0:00".
[[nodiscard]] QString formatDuration(double seconds);

/// How long ago (or how far ahead) `date` is from `now`, in the largest
/// whole unit: "现在" within a second, "3分钟前", "2小时前", "5天后"...
/// The empty text for an invalid date.
[[nodiscard]] QString relativeTime(const QDateTime& date, const QDateTime& now);

} // namespace NRFormat
