/*
 * Works out what a chat row displays: its layout, menu, animation phase, accessible name, and how
 * much of a message is laid out along with the note on what was left out. `shownMessage` is where
 * the text path comes together: it sets aside a too-long note at the end of the content, bounds
 * the rest by drawing or layout cost, then has `cutNote` and `hiddenNote` word the remark. The
 * role decides the branch through `layoutOf`, so the row's layout and the way its text is bounded
 * agree. The animation methods keep no state and derive their phase from the seconds passed in.
 */
#include "Features/Copilot/CopilotRowKit.h"

#include "Core/Assistant/CopilotService.h"
#include "Core/Design/DrawCost.h"
#include "Shared/Clock.h"

#include <QTextBoundaryFinder>

#include <algorithm>

#include <cmath>

QString CopilotRowKit::layoutOf(const QString& role)
{
    if (role == QLatin1String("system"))
        return QStringLiteral("system");
    if (role == QLatin1String("user"))
        return QStringLiteral("user");
    // Any other role, an empty one included, counts as a reply, and `shownMessage` and `cutNote`
    // then treat it as one too.
    return QStringLiteral("assistant");
}

bool CopilotRowKit::showsEngineLabel(const QVariant& engineVia)
{
    // The type is checked first because `toString` would also convert other types, such as a byte
    // array.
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
    // Each half second is one phase: 0.7 s gives 1, dimmed; 1.2 s gives 2, full. Seconds since the
    // epoch, doubled, overflow 32 bits, hence `qint64`.
    const auto halves = static_cast<qint64>(std::floor(2.0 * seconds));
    return (halves % 2 != 0) ? 0.15 : 1.0;
}

int CopilotRowKit::activeDot(double seconds, bool reduceMotion)
{
    // -1 matches none of the dots 0 to 2.
    if (reduceMotion)
        return -1;
    const auto steps = static_cast<qint64>(std::floor(seconds / 0.45));
    // `%` keeps the sign of a negative step, so 3 is added before the second `%`: step -1 gives 2,
    // and step 5 gives 2 as well.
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
        // `toPreviousBoundary` returns -1 when there is none; the clamp keeps `cut` a valid
        // length.
        return finder.isAtBoundary() ? accessibleChars : std::max<qsizetype>(finder.toPreviousBoundary(), 0);
    };
    qsizetype cut = lastBoundary(QTextBoundaryFinder::Word);
    // One word longer than half the name is cut between two characters.
    if (cut < accessibleChars / 2)
        cut = lastBoundary(QTextBoundaryFinder::Grapheme);
    return head.first(cut).trimmed().toString() + QChar(0x2026);
}

QString CopilotRowKit::shownText(const QString& text)
{
    const qsizetype shown = DrawCost::shownLength(text, shownCost);
    const QString part = shown == text.size() ? text : text.first(shown);
    DrawCost::markShown(part);
    return part;
}

QVariantMap CopilotRowKit::shownMessage(const QString& content, const QString& role)
{
    // `written` ends before the too-long note, so the note is neither laid out with the text nor
    // counted as hidden. With 1000 units, 980 of them written and 600 shown, only units 600 to 979
    // are counted.
    const qsizetype written = CopilotChatStream::lengthWithoutTooLongNote(content, role);
    const bool reply = layoutOf(role) == QLatin1String("assistant");
    // A reply's view lays out only its blocks in sight, a frame's share at
    // a time, and draws a frame's share of characters never drawn: only what
    // its layout costs bounds it.
    const QStringView words = QStringView(content).first(written);
    const qsizetype shown
        = reply ? DrawCost::laidOutLength(words, replyShownCost) : DrawCost::shownLength(words, shownCost);
    const qsizetype hidden = DrawCost::characterCount(QStringView(content).sliced(shown, written - shown));
    const QString text = shown == content.size() ? content : content.first(shown);
    if (!reply)
        DrawCost::markShown(text);
    return { { QStringLiteral("text"), text },
        { QStringLiteral("note"), hiddenNote(hidden, cutNote(content, role), QStringLiteral("复制或分享")) } };
}

QString CopilotRowKit::cutNote(QStringView content, const QString& role)
{
    const qsizetype written = CopilotChatStream::lengthWithoutTooLongNote(content, role);
    if (written == content.size())
        return {};
    // A reply's own note: cut as it streamed, or as it was loaded.
    if (layoutOf(role) == QLatin1String("assistant"))
        return content.sliced(written + 2).toString();
    return QStringLiteral("原消息过长，其后的部分未能保留");
}

QString CopilotRowKit::hiddenNote(qsizetype hiddenChars, const QString& cutNote, const QString& ways)
{
    // With nothing hidden the cut note stands alone, and is empty for a message kept whole.
    if (hiddenChars == 0)
        return cutNote;
    if (cutNote.isEmpty())
        return DrawCost::unshownNote(QString(), hiddenChars, ways + QStringLiteral("可得全文"));
    // The full text is promised only when nothing was cut; here the hidden part can be had, but
    // what the cut note tells of cannot.
    return DrawCost::unshownNote(QString(), hiddenChars, ways + QStringLiteral("可得；") + cutNote);
}

#include "moc_CopilotRowKit.cpp"
