#include "Shared/NRFormat.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace NRFormat {

std::optional<QDateTime> parseTimestamp(const QString& text)
{
    // Qt's own ISO reading accepts a missing zone and more; the service's
    // time stamps are read strictly.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(?:([Zz])|([+-])(\d{2}):(\d{2}))$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const auto number = [&m](int group) { return m.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    int milliseconds = 0;
    if (m.hasCaptured(7))
        milliseconds = m.captured(7).leftJustified(3, u'0').left(3).toInt();
    const QTime time(number(4), number(5), number(6), milliseconds);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (!m.hasCaptured(8)) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.capturedView(9) == u"-" ? -1 : 1);
    }
    const QDateTime instant(date, time, QTimeZone(offsetSeconds));
    if (!instant.isValid())
        return std::nullopt;
    return instant;
}

QString shortDate(const std::optional<QString>& timestamp)
{
    if (!timestamp || timestamp->isEmpty())
        return {};
    const std::optional<QDateTime> instant = parseTimestamp(*timestamp);
    if (!instant)
        return {};
    static const QLocale zhCN(QLocale::Chinese, QLocale::China);
    return zhCN.toString(instant->toLocalTime(), QStringLiteral("MM-dd HH:mm"));
}

QString formatTime(const QString& text)
{
    const std::optional<QDateTime> moment = parseTimestamp(text);
    if (!moment)
        return text;
    static const QLocale zhCN(QLocale::Chinese, QLocale::China);
    return zhCN.toString(moment->toLocalTime(), QStringLiteral("MM'月'dd'日' HH:mm"));
}

QString formatDuration(double seconds)
{
    // Clamped before the conversion: a huge double does not fit an integer.
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(std::floor(std::min(seconds, 1e12))) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace NRFormat
