/*
 * Reads sizes and cuts text for the service records. aspectRatio() takes each piece of a size text
 * through parseDecimal() and lets a quotient out only if it is finite and above zero. trimBlanks()
 * works on single UTF-16 units, codePointAt() on surrogate pairs, and graphemePrefix() on
 * user-perceived characters, which leftGraphemes() turns into a string. They share no state, so
 * the order of calls is free.
 */
#include "Shared/APIModels/ModelSupport.h"

#include <QTextBoundaryFinder>

#include <charconv>
#include <cmath>

namespace ModelSupport {

namespace {
std::optional<double> parseDecimal(QStringView piece)
{
    // Decimal notation only: digits, a point, an exponent, an optional sign.
    const QByteArray latin = piece.toLatin1();
    const char* begin = latin.constBegin();
    const char* end = latin.constEnd();
    // from_chars takes no leading plus, so one is skipped here. The sign check keeps "+-5" from
    // being read as -5.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-' && begin[1] != '+')
        ++begin;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || begin == end)
        return std::nullopt;
    // from_chars also reads "inf" and "nan"; those are no size.
    return value;
}
} // namespace

double aspectRatio(const QString& text, QChar separator, double fallback)
{
    double numbers[2] = { 0, 0 };
    int count = 0;
    for (const QStringView piece : QStringView(text).split(separator, Qt::SkipEmptyParts)) {
        const std::optional<double> value = parseDecimal(piece);
        // A piece that is no number is passed over, not counted: "16:x:9" still gives 16/9.
        if (!value)
            continue;
        // Tested before the store, so a third number never writes past the array.
        if (++count > 2)
            return fallback;
        numbers[count - 1] = *value;
    }
    if (count != 2)
        return fallback;
    const auto usable = [](double d) { return std::isfinite(d) && d > 0; };
    if (!usable(numbers[0]) || !usable(numbers[1]))
        return fallback;
    const double ratio = numbers[0] / numbers[1];
    // Two usable numbers can still divide to infinity or zero, as 1e300 over 1e-300 does.
    return usable(ratio) ? ratio : fallback;
}

QString trimBlanks(const QString& text)
{
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

GraphemePrefix graphemePrefix(QStringView text, qsizetype count)
{
    if (count <= 0 || text.isEmpty())
        return {};
    // Only a window is scanned, with room for characters of several units: a count of 10 starts at
    // 74 units, then 148 if that was too short.
    qsizetype window = std::min(text.size(), count + 64);
    for (;;) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), window);
        GraphemePrefix prefix;
        while (prefix.count < count) {
            const qsizetype next = finder.toNextBoundary();
            if (next < 0)
                break;
            prefix.end = next;
            ++prefix.count;
        }
        // The window's end counts as a boundary, but is one only at the text's end.
        if (prefix.end < window || window == text.size())
            return prefix;
        window = std::min(text.size(), window * 2);
    }
}

QString leftGraphemes(const QString& text, qsizetype count)
{
    return text.first(graphemePrefix(text, count).end);
}

char32_t codePointAt(QStringView text, qsizetype& at)
{
    // `at` must be below the text's size on entry.
    const QChar unit = text.at(at++);
    // A pair moves `at` by two units, a lone surrogate by one.
    if (unit.isHighSurrogate() && at < text.size() && text.at(at).isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text.at(at++));
    return unit.unicode();
}

} // namespace ModelSupport
