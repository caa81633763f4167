#include "Features/Copilot/MarkdownDrawShare.h"

#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

/// What the views may still spend in this frame, all views together:
/// refilled once the event loop has moved on, as what was shown counts as
/// drawn then.
struct FrameShare {
    qsizetype left = MarkdownDrawShare::perFrame;
    /// Counts the frames in which something was spent.
    quint64 frame = 1;
    bool refillQueued = false;

    void spend(qsizetype cost)
    {
        if (cost <= 0)
            return;
        left -= cost;
        if (refillQueued)
            return;
        refillQueued = true;
        QTimer::singleShot(0, [this] {
            left = MarkdownDrawShare::perFrame;
            ++frame;
            refillQueued = false;
        });
    }
};

FrameShare& frameShare()
{
    static FrameShare share;
    return share;
}

/// Where the character that holds unit `at` of `text` begins (never inside a
/// cluster: an accent stays with its letter, a pair whole).
qsizetype characterStart(QStringView text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return std::clamp<qsizetype>(at, 0, text.size());
    const qsizetype from = std::max<qsizetype>(0, at - 32);
    const QStringView around = text.sliced(from, std::min(text.size(), at + 32) - from);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, around.data(), int(around.size()));
    finder.setPosition(int(at - from));
    if (finder.isAtBoundary())
        return at;
    const qsizetype before = finder.toPreviousBoundary();
    return before > 0 ? from + before : at;
}

/// Where the character after the one that holds unit `at` begins.
qsizetype nextCharacter(QStringView text, qsizetype at)
{
    const QStringView around = text.sliced(at, std::min<qsizetype>(text.size() - at, 64));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, around.data(), int(around.size()));
    const qsizetype next = finder.toNextBoundary();
    return next > 0 ? at + next : std::min(text.size(), at + 1);
}

} // namespace

qsizetype MarkdownDrawShare::take(const QString& drawn, Spent& spent)
{
    FrameShare& share = frameShare();
    if (spent.frame == share.frame)
        share.left += std::exchange(spent.cost, 0);
    qsizetype end = DrawCost::newDrawingLimit(drawn, std::max<qsizetype>(share.left, 0));
    if (end < drawn.size()) {
        end = characterStart(drawn, end);
        // The frame's first part takes at least one character never drawn,
        // however costly: an emoji of several (a family, a skin tone) may
        // cost more than a frame's share.
        if (share.left == perFrame && DrawCost::newDrawingCost(QStringView(drawn).first(end)) == 0)
            end = nextCharacter(drawn, end);
    }
    const QStringView part = QStringView(drawn).first(end);
    spent.cost = DrawCost::newDrawingCost(part);
    spent.frame = share.frame;
    share.spend(spent.cost);
    // Counted as drawn once this frame is on its way.
    DrawCost::markShown(part);
    return end == drawn.size() ? -1 : end;
}

bool MarkdownDrawShare::canShow(const QString& drawn)
{
    // With the share spent, a block whose text begins with characters drawn before still shows those.
    return frameShare().left > 0 || DrawCost::newDrawingLimit(drawn, 0) > 0;
}

bool MarkdownDrawShare::hasNewCharacters(const QString& drawn)
{
    return DrawCost::newDrawingLimit(drawn, 0) < drawn.size();
}
