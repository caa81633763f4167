#include "Core/Design/FieldRule.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

struct Prefix {
    qsizetype end = 0; ///< where the characters counted end
    qsizetype count = 0; ///< how many were counted
};

/// The first `count` user-perceived characters of `text` (all of them when it
/// has fewer), found without reading much beyond them: a pasted text may be
/// megabytes long.
Prefix graphemePrefix(QStringView text, qsizetype count)
{
    if (count <= 0 || text.isEmpty())
        return {};
    qsizetype window = std::min(text.size(), count + 64);
    for (;;) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), window);
        Prefix prefix;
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

} // namespace

FieldRule FieldRule::cutAt(int limit)
{
    FieldRule rule;
    rule.m_line = limit;
    rule.m_cuts = true;
    return rule;
}

FieldRule FieldRule::checkedAtSubmit(int limit, const QString& overLimitText)
{
    FieldRule rule;
    rule.m_line = 2 * limit;
    rule.m_overLimitText = overLimitText;
    return rule;
}

FieldRule FieldRule::holding(int limit)
{
    FieldRule rule;
    rule.m_line = limit;
    rule.m_overLimitText = QStringLiteral("粘贴的内容过长（上限 %1 字），未粘贴").arg(limit);
    return rule;
}

FieldRule::Decision FieldRule::decide(QStringView text, qsizetype start, qsizetype end, QStringView pasted) const
{
    // A character is one UTF-16 unit or more: a text of few units fits.
    if (m_line <= 0 || text.size() - (end - start) + pasted.size() <= m_line)
        return {};
    const qsizetype kept
        = graphemePrefix(text.first(start), m_line + 1).count + graphemePrefix(text.sliced(end), m_line + 1).count;
    const qsizetype room = std::max<qsizetype>(m_line - kept, 0);
    const Prefix fits = graphemePrefix(pasted, room);
    if (fits.end == pasted.size())
        return {};
    if (!m_cuts)
        return { Outcome::Refused, {} };
    if (fits.end == 0)
        return { Outcome::Nothing, {} };
    return { Outcome::Cut, pasted.first(fits.end).toString() };
}

#include "moc_FieldRule.cpp"
