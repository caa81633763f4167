#pragma once

// Small helpers shared by the service records: optional members for QML,
// ratios derived from size texts, blank trimming and saturating arithmetic
// on numbers that came from the service.

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <limits>
#include <optional>

namespace ModelSupport {

/// An optional member as QML sees it: the value, or null when absent.
template<typename T> QVariant optionalValue(const std::optional<T>& value)
{
    if (!value)
        return QVariant::fromValue(nullptr);
    return QVariant::fromValue(*value);
}

/// A list of records as a QML array of value types.
template<typename T> QVariantList listValue(const QList<T>& list)
{
    QVariantList out;
    out.reserve(list.size());
    for (const T& element : list)
        out.append(QVariant::fromValue(element));
    return out;
}

/// Width over height from a text such as "1536x1024" or "9:16": the text is
/// split at `separator` (empty pieces dropped), each piece read as a decimal
/// number. Exactly two numbers, both finite and above zero, give their
/// quotient; anything else gives `fallback`, so no degenerate ratio reaches a
/// layout.
[[nodiscard]] double aspectRatio(const QString& text, QChar separator, double fallback);

/// Trims the tab and every Unicode space separator (Zs) from both ends; line
/// breaks stay.
[[nodiscard]] QString trimBlanks(const QString& text);

/// Where the first `count` user-perceived characters of a text end, and how
/// many it has up to there (fewer when the text is shorter).
struct GraphemePrefix {
    qsizetype end = 0;
    qsizetype count = 0;
};
/// The first `count` user-perceived characters of `text`, found without
/// reading much beyond them: a pasted text may be megabytes long.
[[nodiscard]] GraphemePrefix graphemePrefix(QStringView text, qsizetype count);

/// The code point at `at` in `text`, and `at` moved past it (a lone
/// surrogate is one).
[[nodiscard]] char32_t codePointAt(QStringView text, qsizetype& at);

/// The first `count` user-perceived characters of `text`.
[[nodiscard]] QString leftGraphemes(const QString& text, qsizetype count);

/// Saturating arithmetic for numbers from the service.
[[nodiscard]] constexpr qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return r;
}

[[nodiscard]] constexpr qint64 saturatingMul(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        return ((a < 0) != (b < 0)) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return r;
}

} // namespace ModelSupport
