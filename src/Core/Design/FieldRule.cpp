#include "Core/Design/FieldRule.h"

#include "Core/Design/DrawCost.h"

#include "Shared/APIModels/ModelSupport.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace {

/// A paste beyond a submit's limit may cost this many times the limit to draw.
constexpr qsizetype costOverLimit = 4;
/// A character the window draws for the first time (its distance field
/// made) costs about as much as a dozen plain characters laid out: the scale
/// of a paste's cost against the field's limit.
constexpr qsizetype newGlyphCost = 12;

using ModelSupport::codePointAt;

/// Which code points a text has met so far, in every plane: an emoji or a
/// rare ideograph beyond the first is as new to the window as any.
class Seen
{
public:
    /// Whether `c` is met for the first time.
    bool first(char32_t c)
    {
        if (m_seen.at(c))
            return false;
        m_seen[c] = true;
        return true;
    }

private:
    std::vector<bool> m_seen = std::vector<bool>(0x110000, false);
};

} // namespace

FieldRule FieldRule::make(Kind kind, int limit, int ceiling, const QString& subject)
{
    FieldRule rule;
    rule.m_kind = kind;
    rule.m_limit = limit;
    rule.m_ceiling = ceiling;
    rule.m_subject = subject;
    return rule;
}

FieldRule FieldRule::cutAt(int limit)
{
    return make(Kind::Cut, limit, limit);
}

FieldRule FieldRule::checkedAtSubmit(int limit, const QString& subject)
{
    return make(Kind::Submit, limit, 2 * limit, subject);
}

FieldRule FieldRule::holding(int limit, qsizetype layoutCeiling)
{
    FieldRule rule = make(Kind::Whole, limit, limit);
    rule.m_layoutCeiling = layoutCeiling;
    return rule;
}

FieldRule FieldRule::pastesUpTo(int limit)
{
    return make(Kind::Paste, limit, limit);
}

qsizetype FieldRule::drawCost(QStringView text)
{
    return DrawCost::layoutCost(text) + DrawCost::firstDrawingCost(text) * newGlyphCost / DrawCost::newCharacterCost;
}

QList<qsizetype> FieldRule::piecesOfNewGlyphs(QStringView text, qsizetype newGlyphs)
{
    QList<qsizetype> ends;
    Seen seen;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype fresh = 0;
    for (qsizetype next = 0; next < text.size();) {
        const qsizetype at = next;
        const char32_t c = codePointAt(text, next);
        if (!seen.first(c))
            continue;
        // In characters' worth: a colour emoji's picture costs its first drawing several.
        const qsizetype glyphs = std::max<qsizetype>(1, DrawCost::firstDrawCost(c) / DrawCost::newCharacterCost);
        fresh += glyphs;
        if (fresh <= newGlyphs)
            continue;
        // This character begins the next piece, from the boundary before it.
        boundaries.setPosition(at);
        const qsizetype end = boundaries.isAtBoundary() ? at : boundaries.toPreviousBoundary();
        if (end > (ends.isEmpty() ? 0 : ends.constLast()))
            ends.append(end);
        fresh = glyphs;
    }
    ends.append(text.size());
    return ends;
}

FieldRule::Decision FieldRule::decide(QStringView text, qsizetype start, qsizetype end, QStringView pasted) const
{
    if (m_ceiling <= 0)
        return {};
    if (m_kind == Kind::Paste) {
        // A character is one UTF-16 unit or more: a paste of few units fits.
        if (pasted.size() <= m_ceiling || ModelSupport::graphemePrefix(pasted, m_ceiling + 1).count <= m_ceiling)
            return {};
        return { Outcome::Refused, {}, QStringLiteral("一次最多粘贴 %1 字，这段更长，未粘贴").arg(m_ceiling) };
    }
    const qsizetype keptUnits = text.size() - (end - start);
    if (keptUnits + pasted.size() <= m_limit && !overLayoutCeiling(text, start, end, pasted))
        return {};
    const qsizetype kept = ModelSupport::graphemePrefix(text.first(start), m_ceiling + 1).count
        + ModelSupport::graphemePrefix(text.sliced(end), m_ceiling + 1).count;
    const qsizetype room = std::max<qsizetype>(m_ceiling - kept, 0);
    const ModelSupport::GraphemePrefix fits = ModelSupport::graphemePrefix(pasted, room);
    switch (m_kind) {
    case Kind::Cut:
        if (fits.end == pasted.size())
            return {};
        if (fits.end == 0)
            return { Outcome::Nothing, {}, QStringLiteral("已达上限 %1 字，未粘贴").arg(m_limit) };
        return { Outcome::Cut, pasted.first(fits.end).toString(),
            QStringLiteral("上限 %1 字，只粘贴了前 %2 字").arg(m_limit).arg(fits.count) };
    case Kind::Submit:
        if (fits.end != pasted.size())
            return { Outcome::Refused, {},
                QStringLiteral("粘贴后%1将超过 %2 字符（上限 %3 字符），未粘贴")
                    .arg(m_subject)
                    .arg(m_ceiling)
                    .arg(m_limit) };
        // Over the limit only by characters of few units: within it by count.
        if (kept + fits.count <= m_limit)
            return {};
        if (kept + drawCost(pasted) > costOverLimit * m_limit)
            return { Outcome::Refused, {},
                QStringLiteral("粘贴后%1超过上限 %2 字符，内容过多难以及时显示，未粘贴").arg(m_subject).arg(m_limit) };
        return {};
    case Kind::Whole:
        if (fits.end != pasted.size())
            return { Outcome::Refused, {}, QStringLiteral("粘贴后将超过此栏上限 %1 字，未粘贴").arg(m_limit) };
        if (overLayoutCeiling(text, start, end, pasted))
            return { Outcome::Refused, {}, QStringLiteral("粘贴后此栏表情符号过多，难以及时显示，未粘贴") };
        return {};
    case Kind::None:
    case Kind::Paste:
        break;
    }
    return {};
}

bool FieldRule::overLayoutCeiling(QStringView text, qsizetype start, qsizetype end, QStringView pasted) const
{
    if (m_layoutCeiling <= 0)
        return false;
    // A paste without pictographs is never refused for what the field holds
    // already. Called only for a paste within the field's limit.
    const qsizetype pastedCost = DrawCost::layoutCost(pasted);
    if (pastedCost == pasted.size())
        return false;
    return DrawCost::layoutCost(text.first(start)) + pastedCost + DrawCost::layoutCost(text.sliced(end))
        > m_layoutCeiling;
}

#include "moc_FieldRule.cpp"
