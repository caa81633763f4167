/*
 * Turns time stamps and durations into the short texts shown to users. The two date formatters go
 * through the strict parser, whose result keeps the offset written in the text, and convert to the
 * machine's local zone only for display. The relative formatter takes instants that are already
 * parsed, and the duration formatter works on plain seconds. No state is kept between calls beyond
 * constant patterns and locales.
 */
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
    // Pads or cuts the fraction to three digits: "5" becomes 500 ms, "123456" becomes 123 ms
    // without rounding.
    if (m.hasCaptured(7))
        milliseconds = m.captured(7).leftJustified(3, u'0').left(3).toInt();
    const QTime time(number(4), number(5), number(6), milliseconds);
    // The pattern checks only digit counts, so month 13, 30 February or second 60 are refused
    // here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    // Without a "Z" the pattern guarantees a sign, hours and minutes: "-05:30" gives -19800
    // seconds.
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
    // Unreadable text is returned as it came, where shortDate gives an empty string.
    if (!moment)
        return text;
    static const QLocale zhCN(QLocale::Chinese, QLocale::China);
    return zhCN.toString(moment->toLocalTime(), QStringLiteral("MM'月'dd'日' HH:mm"));
}

// Minutes are not carried into hours: 125.9 gives "2:05" and 3600 gives "60:00". Negative,
// infinite and NaN input gives "0:00".
QString formatDuration(double seconds)
{
    // Clamped before the conversion: a huge double does not fit an integer.
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(std::floor(std::min(seconds, 1e12))) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString relativeTime(const QDateTime& date, const QDateTime& now)
{
    if (!date.isValid() || !now.isValid())
        return {};
    const qint64 seconds = date.secsTo(now);
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    if (magnitude < 1)
        return QStringLiteral("现在");
    const QDate from = date.toLocalTime().date();
    const QDate to = now.toLocalTime().date();
    // Months and years by the calendar, the shorter units by the clock.
    const qint64 months = seconds < 0 ? (from.year() - to.year()) * 12 + from.month() - to.month()
                                      : (to.year() - from.year()) * 12 + to.month() - from.month();
    struct Unit {
        qint64 count;
        const char* name;
    };
    // Largest unit first, since the first count of at least 1 wins. The day thresholds stop a mere
    // change of calendar month from counting: 31 January to 1 February is one day, not one month.
    // 1 to 29 January passes the threshold but has 0 months, so it falls through to 4 weeks.
    const Unit units[] = {
        { magnitude >= 365 * 86400 ? months / 12 : 0, "年" },
        { magnitude >= 28 * 86400 ? months : 0, "个月" },
        { magnitude / (7 * 86400), "周" },
        { magnitude / 86400, "天" },
        { magnitude / 3600, "小时" },
        { magnitude / 60, "分钟" },
        { magnitude, "秒" },
    };
    for (const Unit& unit : units) {
        if (unit.count >= 1)
            return QString::number(unit.count) + QString::fromUtf8(unit.name)
                + (seconds < 0 ? QStringLiteral("后") : QStringLiteral("前"));
    }
    return QStringLiteral("现在");
}

} // namespace NRFormat
