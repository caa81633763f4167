#include "Features/Copilot/CopilotRowKit.h"

#include "Core/Assistant/CopilotService.h"
#include "Shared/Clock.h"

#include <QLocale>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

#include <cmath>

QString CopilotRowKit::layoutOf(const QString& role)
{
    if (role == QLatin1String("system"))
        return QStringLiteral("system");
    if (role == QLatin1String("user"))
        return QStringLiteral("user");
    return QStringLiteral("assistant");
}

bool CopilotRowKit::showsEngineLabel(const QVariant& engineVia)
{
    return engineVia.typeId() == QMetaType::QString && engineVia.toString() == QLatin1String("byok");
}

QVariantList CopilotRowKit::menuEntries(bool canRetry, bool canTranscribe)
{
    const auto entry = [](const QString& title, const QString& icon, const QString& op) {
        return QVariantMap { { QStringLiteral("title"), title }, { QStringLiteral("icon"), icon },
            { QStringLiteral("op"), op } };
    };
    QVariantList entries { entry(QStringLiteral("复制"), QStringLiteral("doc.on.doc"), QStringLiteral("copy")) };
    if (canTranscribe)
        entries << entry(QStringLiteral("转文字"), QStringLiteral("text.quote"), QStringLiteral("transcribe"));
    if (canRetry)
        entries << entry(QStringLiteral("重试"), QStringLiteral("arrow.clockwise"), QStringLiteral("retry"));
    entries << entry(QStringLiteral("分享"), QStringLiteral("square.and.arrow.up"), QStringLiteral("share"));
    return entries;
}

double CopilotRowKit::cursorOpacity(double seconds, bool reduceMotion)
{
    if (reduceMotion)
        return 1.0;
    const auto halves = static_cast<qint64>(std::floor(2.0 * seconds));
    return (halves % 2 != 0) ? 0.15 : 1.0;
}

int CopilotRowKit::activeDot(double seconds, bool reduceMotion)
{
    if (reduceMotion)
        return -1;
    const auto steps = static_cast<qint64>(std::floor(seconds / 0.45));
    return int(((steps % 3) + 3) % 3);
}

double CopilotRowKit::nowSeconds()
{
    return double(Clock::shared().now().toMSecsSinceEpoch()) / 1000.0;
}

QString CopilotRowKit::accessibleText(const QString& content)
{
    if (content.size() <= accessibleChars)
        return content;
    // A boundary finder reads all it is given: it gets the beginning only,
    // one unit past the cut so that the cut's own boundary can be told.
    const QStringView head = QStringView(content).first(accessibleChars + 1);
    const auto lastBoundary = [head](QTextBoundaryFinder::BoundaryType type) {
        QTextBoundaryFinder finder(type, head);
        finder.setPosition(accessibleChars);
        return finder.isAtBoundary() ? accessibleChars : std::max<qsizetype>(finder.toPreviousBoundary(), 0);
    };
    qsizetype cut = lastBoundary(QTextBoundaryFinder::Word);
    // One word longer than half the name is cut between two characters.
    if (cut < accessibleChars / 2)
        cut = lastBoundary(QTextBoundaryFinder::Grapheme);
    return head.first(cut).trimmed().toString() + QChar(0x2026);
}

namespace {

/// Code points that fall to the colour emoji font: emoji and the symbol
/// blocks that hold them.
bool isPictograph(char32_t c)
{
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2300 && c <= 0x23FF)
        || (c >= 0x2B00 && c <= 0x2BFF) || c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299;
}

} // namespace

qsizetype CopilotRowKit::layoutCost(QStringView text)
{
    qsizetype cost = 0;
    for (qsizetype at = 0; at < text.size();)
        cost += costAt(text, at);
    return cost;
}

qsizetype CopilotRowKit::costLimit(QStringView text, qsizetype budget)
{
    qsizetype cost = 0;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype start = at;
        cost += costAt(text, at);
        if (cost > budget)
            return start;
    }
    return text.size();
}

qsizetype CopilotRowKit::costStart(QStringView text, qsizetype budget)
{
    qsizetype cost = 0;
    for (qsizetype end = text.size(); end > 0;) {
        qsizetype start = end - 1;
        if (start > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate())
            --start;
        qsizetype at = start;
        cost += costAt(text, at);
        if (cost > budget)
            return end;
        end = start;
    }
    return 0;
}

qsizetype CopilotRowKit::costAt(QStringView text, qsizetype& at)
{
    const QChar unit = text.at(at);
    if (unit.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        const char32_t c = QChar::surrogateToUcs4(unit, text.at(at + 1));
        at += 2;
        return isPictograph(c) ? pictographCost : 2;
    }
    ++at;
    return isPictograph(unit.unicode()) ? pictographCost : 1;
}

qsizetype CopilotRowKit::shownLength(QStringView text, qsizetype budget)
{
    return shownEnd(text, costLimit(text, budget));
}

qsizetype CopilotRowKit::drawnLength(QStringView text, qsizetype budget)
{
    // One bit for each character of the basic plane met so far, a set for the others.
    std::vector<quint64> seenBasic(0x10000 / 64);
    QSet<char32_t> seenBeyond;
    const auto firstTime = [&](char32_t c) {
        if (c > 0xFFFF) {
            const qsizetype before = seenBeyond.size();
            seenBeyond.insert(c);
            return seenBeyond.size() > before;
        }
        quint64& word = seenBasic[c / 64];
        const quint64 bit = quint64(1) << (c % 64);
        const bool first = !(word & bit);
        word |= bit;
        return first;
    };
    qsizetype cost = 0;
    qsizetype limit = text.size();
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype start = at;
        const qsizetype layout = costAt(text, at);
        const char32_t c = at - start == 2 ? QChar::surrogateToUcs4(text.at(start), text.at(start + 1))
                                           : char32_t(text.at(start).unicode());
        cost += layout;
        if (firstTime(c))
            cost += layout == pictographCost ? newPictographCost : newCharacterCost;
        if (cost > budget) {
            limit = start;
            break;
        }
    }
    return shownEnd(text, limit);
}

qsizetype CopilotRowKit::shownEnd(QStringView text, qsizetype limit)
{
    if (limit == text.size())
        return limit;
    const qsizetype lineEnd = limit > 0 ? text.lastIndexOf(QLatin1Char('\n'), limit - 1) : -1;
    if (lineEnd >= 0 && lineEnd >= limit - limit / 10)
        return lineEnd + 1;
    // Where characters begin and end depends only on a few neighbours.
    constexpr qsizetype reach = 32;
    const qsizetype from = std::max<qsizetype>(limit - reach, 0);
    const QStringView around = text.sliced(from, std::min(text.size(), limit + reach) - from);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, around.constData(), around.size());
    finder.setPosition(limit - from);
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    return from + std::max<qsizetype>(finder.position(), 0);
}

QString CopilotRowKit::shownText(const QString& text)
{
    const qsizetype shown = shownLength(text);
    return shown == text.size() ? text : text.first(shown);
}

QVariantMap CopilotRowKit::shownMessage(const QString& content, const QString& role)
{
    const qsizetype written = CopilotChatStream::lengthWithoutTooLongNote(content, role);
    const bool reply = layoutOf(role) == QLatin1String("assistant");
    const qsizetype shown = shownLength(QStringView(content).first(written), reply ? replyShownCost : shownCost);
    const qsizetype hidden = characterCount(QStringView(content).sliced(shown, written - shown));
    return { { QStringLiteral("text"), shown == content.size() ? content : content.first(shown) },
        { QStringLiteral("note"), hiddenNote(hidden, cutNote(content, role), QStringLiteral("复制或分享")) } };
}

QString CopilotRowKit::cutNote(QStringView content, const QString& role)
{
    if (CopilotChatStream::lengthWithoutTooLongNote(content, role) == content.size())
        return {};
    if (layoutOf(role) == QLatin1String("assistant"))
        return CopilotChatStream::replyTooLongText;
    return QStringLiteral("原消息过长，其后的部分未能保留");
}

QString CopilotRowKit::hiddenNote(qsizetype hiddenChars, const QString& cutNote, const QString& ways)
{
    if (hiddenChars == 0)
        return cutNote;
    const QString hidden = QStringLiteral("另有 %1 字未显示，").arg(QLocale(QLocale::Chinese).toString(hiddenChars));
    if (cutNote.isEmpty())
        return hidden + ways + QStringLiteral("可得全文");
    return hidden + ways + QStringLiteral("可得；") + cutNote;
}

qsizetype CopilotRowKit::characterCount(QStringView text)
{
    return text.size() - std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
}

#include "moc_CopilotRowKit.cpp"
