#include "Core/Design/DrawCost.h"

#include "Shared/APIModels/ModelSupport.h"

#include <QLocale>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

/// Where characters begin and end depends only on a few neighbours.
constexpr qsizetype boundaryReach = 32;

using ModelSupport::codePointAt;

/// The start of the code point that ends at `end` (never inside a pair).
qsizetype codePointStart(QStringView text, qsizetype end)
{
    const qsizetype start = end - 1;
    return start > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate() ? start - 1 : start;
}

/// What laying out `c`, of `units` UTF-16 units, costs.
qsizetype layoutCostOf(char32_t c, qsizetype units)
{
    return DrawCost::isPictograph(c) ? DrawCost::pictographCost : units;
}

/// The characters the views have drawn in this run, by code point.
std::vector<bool>& drawnCharacters()
{
    static std::vector<bool> drawn(0x110000, false);
    return drawn;
}

/// The characters put before the window since the event loop last moved on.
std::vector<char32_t>& shownCharacters()
{
    static std::vector<char32_t> shown;
    return shown;
}

/// What drawing costs beyond the layout while a text is read: a character
/// no view has drawn yet, at its first occurrence.
class NewCharacters
{
public:
    qsizetype costOf(char32_t c)
    {
        if (c < 0x80 || m_drawn.at(c) || !m_seen.insert(c).second)
            return 0;
        return DrawCost::firstDrawCost(c);
    }

private:
    const std::vector<bool>& m_drawn = drawnCharacters();
    std::unordered_set<char32_t> m_seen;
};

/// The first unit of `text` whose cost (layout, and what drawing adds when
/// `drawing`) passes `budget`, or its length.
qsizetype limitOf(QStringView text, qsizetype budget, bool drawing)
{
    NewCharacters fresh;
    qsizetype cost = 0;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype start = at;
        const char32_t c = codePointAt(text, at);
        cost += layoutCostOf(c, at - start) + (drawing ? fresh.costOf(c) : 0);
        if (cost > budget)
            return start;
    }
    return text.size();
}

/// How many units the character at `at` takes when it is whole and nothing
/// joins to another: the printable ASCII, a line feed or tab, CJK
/// ideographs, kana and their punctuation, full-width forms, and the emoji
/// and ideographs beyond the basic plane (never a mark, a joiner, a
/// selector, a skin tone, a flag's half, a carriage return or Hangul's
/// parts); 0 for any other.
qsizetype plainLength(QStringView text, qsizetype at)
{
    const char16_t u = text.at(at).unicode();
    if ((u >= 0x20 && u <= 0x7E) || u == u'\n' || u == u'\t' || (u >= 0x3400 && u <= 0x4DBF)
        || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3000 && u <= 0x3029) || (u >= 0x3030 && u <= 0x303F)
        || (u >= 0x3041 && u <= 0x3096) || (u >= 0x30A0 && u <= 0x30FF) || (u >= 0xFF01 && u <= 0xFF60))
        return 1;
    if (!QChar::isHighSurrogate(u) || at + 1 >= text.size() || !text.at(at + 1).isLowSurrogate())
        return 0;
    const char32_t c = QChar::surrogateToUcs4(u, text.at(at + 1).unicode());
    const bool emoji = c >= 0x1F300 && c <= 0x1FAFF && !(c >= 0x1F3FB && c <= 0x1F3FF);
    const bool ideograph = c >= 0x20000 && c <= 0x3134F;
    return emoji || ideograph ? 2 : 0;
}

/// User-perceived characters in `text`, read in windows so that a text of
/// megabytes needs no boundary table of its own size; a window ends at the
/// last boundary before its end, which only the text's end is sure to be.
qsizetype graphemesIn(QStringView text)
{
    constexpr qsizetype window = qsizetype(1) << 16;
    qsizetype count = 0;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype length = std::min(window, text.size() - at);
        const bool last = at + length == text.size();
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + at, length);
        qsizetype end = 0;
        for (qsizetype next = finder.toNextBoundary(); next > 0 && (last || next < length);
             next = finder.toNextBoundary()) {
            ++count;
            end = next;
        }
        if (end == 0) {
            // One cluster longer than a window: counted as one.
            ++count;
            end = length;
        }
        at += end;
    }
    return count;
}

} // namespace

bool DrawCost::isPictograph(char32_t c)
{
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2300 && c <= 0x23FF)
        || (c >= 0x2B00 && c <= 0x2BFF) || c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299;
}

qsizetype DrawCost::firstDrawCost(char32_t c)
{
    if (c < 0x80)
        return 0;
    return isPictograph(c) ? newPictographCost : newCharacterCost;
}

qsizetype DrawCost::firstDrawingCost(QStringView text)
{
    std::unordered_set<char32_t> seen;
    qsizetype cost = 0;
    for (qsizetype at = 0; at < text.size();) {
        const char32_t c = codePointAt(text, at);
        if (seen.insert(c).second)
            cost += firstDrawCost(c);
    }
    return cost;
}

qsizetype DrawCost::layoutCost(QStringView text)
{
    qsizetype cost = 0;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype start = at;
        const char32_t c = codePointAt(text, at);
        cost += layoutCostOf(c, at - start);
    }
    return cost;
}

qsizetype DrawCost::costLimit(QStringView text, qsizetype budget)
{
    return limitOf(text, budget, false);
}

qsizetype DrawCost::drawLimit(QStringView text, qsizetype budget)
{
    return limitOf(text, budget, true);
}

qsizetype DrawCost::drawStart(QStringView text, qsizetype budget)
{
    NewCharacters fresh;
    qsizetype cost = 0;
    for (qsizetype end = text.size(); end > 0;) {
        const qsizetype start = codePointStart(text, end);
        qsizetype at = start;
        const char32_t c = codePointAt(text, at);
        cost += layoutCostOf(c, end - start) + fresh.costOf(c);
        if (cost > budget)
            return end;
        end = start;
    }
    return 0;
}

qsizetype DrawCost::newDrawingCost(QStringView text)
{
    NewCharacters fresh;
    qsizetype cost = 0;
    for (qsizetype at = 0; at < text.size();)
        cost += fresh.costOf(codePointAt(text, at));
    return cost;
}

qsizetype DrawCost::newDrawingLimit(QStringView text, qsizetype budget)
{
    NewCharacters fresh;
    qsizetype cost = 0;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype start = at;
        cost += fresh.costOf(codePointAt(text, at));
        if (cost > budget)
            return start;
    }
    return text.size();
}

void DrawCost::markDrawn(QStringView text)
{
    std::vector<bool>& drawn = drawnCharacters();
    for (qsizetype at = 0; at < text.size();)
        drawn[codePointAt(text, at)] = true;
}

void DrawCost::markShown(QStringView text)
{
    // Counted as drawn once the event loop has moved on: a view's text
    // worked out again before its frame (a binding evaluated twice, a list
    // reset twice in one go) must come out the same, not take as many new
    // characters again.
    std::vector<char32_t>& pending = shownCharacters();
    const std::vector<bool>& drawn = drawnCharacters();
    for (qsizetype at = 0; at < text.size();) {
        const char32_t c = codePointAt(text, at);
        if (!drawn.at(c))
            pending.push_back(c);
    }
    static bool queued = false;
    if (queued || pending.empty())
        return;
    queued = true;
    QTimer::singleShot(0, [] {
        std::vector<bool>& drawn = drawnCharacters();
        for (const char32_t c : shownCharacters())
            drawn[c] = true;
        shownCharacters().clear();
        queued = false;
    });
}

void DrawCost::forgetDrawn()
{
    std::vector<bool>& drawn = drawnCharacters();
    std::fill(drawn.begin(), drawn.end(), false);
    shownCharacters().clear();
}

qsizetype DrawCost::shownLength(QStringView text, qsizetype budget)
{
    return shownEnd(text, drawLimit(text, budget));
}

qsizetype DrawCost::laidOutLength(QStringView text, qsizetype budget)
{
    return shownEnd(text, costLimit(text, budget));
}

qsizetype DrawCost::shownEnd(QStringView text, qsizetype limit)
{
    if (limit == text.size())
        return limit;
    const qsizetype lineEnd = limit > 0 ? text.lastIndexOf(QLatin1Char('\n'), limit - 1) : -1;
    if (lineEnd >= 0 && lineEnd >= limit - limit / 10)
        return lineEnd + 1;
    const qsizetype from = std::max<qsizetype>(limit - boundaryReach, 0);
    const QStringView around = text.sliced(from, std::min(text.size(), limit + boundaryReach) - from);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, around.constData(), around.size());
    finder.setPosition(limit - from);
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    return from + std::max<qsizetype>(finder.position(), 0);
}

qsizetype DrawCost::shownEndStart(QStringView text, qsizetype budget)
{
    const qsizetype from = drawStart(text, budget);
    if (from == 0)
        return 0;
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), from - 1);
    if (lineEnd >= 0 && lineEnd + 1 <= from + (text.size() - from) / 10)
        return lineEnd + 1;
    const qsizetype begin = std::max<qsizetype>(from - boundaryReach, 0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + begin,
        std::min<qsizetype>(2 * boundaryReach, text.size() - begin));
    finder.setPosition(from - begin);
    if (!finder.isAtBoundary() && finder.toNextBoundary() < 0)
        return from;
    return begin + finder.position();
}

QString DrawCost::unshownNote(const QString& where, qsizetype hiddenChars, const QString& then)
{
    return where + QStringLiteral("另有 %1 字未显示，").arg(QLocale(QLocale::Chinese).toString(hiddenChars)) + then;
}

qsizetype DrawCost::characterCount(QStringView text)
{
    // Between two plain units there is always a boundary: only the stretches
    // that hold anything else are given to the boundary finder, which for
    // megabytes of plain text would take far longer than the scan.
    // A plain character followed by another, or by the end, is one.
    const auto standsAlone = [text](qsizetype at) {
        const qsizetype length = plainLength(text, at);
        return length > 0 && (at + length == text.size() || plainLength(text, at + length) > 0) ? length : 0;
    };
    qsizetype count = 0;
    for (qsizetype at = 0; at < text.size();) {
        if (const qsizetype length = standsAlone(at)) {
            ++count;
            at += length;
            continue;
        }
        // Up to the next place between two plain characters, a boundary
        // whatever comes before and after.
        const auto betweenPlain = [text](qsizetype end) {
            qsizetype start = end - 1;
            if (start > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate())
                --start;
            return !text.at(end).isLowSurrogate() && plainLength(text, end) > 0
                && plainLength(text, start) == end - start;
        };
        qsizetype end = at + 1;
        while (end < text.size() && !betweenPlain(end))
            ++end;
        count += graphemesIn(text.sliced(at, end - at));
        at = end;
    }
    return count;
}
