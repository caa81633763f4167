#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

/// The time one frame gives a view's layout work, and the frames it counts.
/// A generation is one frame's layout passes (a frame polishes a view again
/// whenever a reused item or a new size asks): the budget is the
/// generation's, not the pass's. It moves on once the event loop has, the
/// frame on its way; an item made in one generation has been laid out, and
/// can be measured, by the next.
class MarkdownFrameBudget
{
public:
    /// Blocks in sight get items in a frame until this is spent (at least one).
    static constexpr int sightBudgetMs = 16;

    /// `nextGeneration` runs when a generation asked for begins, with `owner` alive.
    MarkdownFrameBudget(QObject* owner, std::function<void()> nextGeneration);

    [[nodiscard]] quint64 generation() const { return m_generation; }
    /// Whether this generation has spent its time (on one block at least).
    [[nodiscard]] bool spent() const;
    /// One piece of work done in this generation, and what it took.
    void count(qint64 nanoseconds);
    /// The next generation begins after this frame.
    void scheduleNext();

private:
    QPointer<QObject> m_owner;
    std::function<void()> m_nextGeneration;
    quint64 m_generation = 0;
    bool m_scheduled = false;
    int m_done = 0;
    qint64 m_nanoseconds = 0;
};
