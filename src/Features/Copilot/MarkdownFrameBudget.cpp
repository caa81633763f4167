#include "Features/Copilot/MarkdownFrameBudget.h"

#include <QTimer>

MarkdownFrameBudget::MarkdownFrameBudget(QObject* owner, std::function<void()> nextGeneration)
    : m_owner(owner)
    , m_nextGeneration(std::move(nextGeneration))
{
}

bool MarkdownFrameBudget::spent() const
{
    return m_done > 0 && m_nanoseconds >= sightBudgetMs * 1'000'000LL;
}

void MarkdownFrameBudget::count(qint64 nanoseconds)
{
    ++m_done;
    m_nanoseconds += nanoseconds;
}

void MarkdownFrameBudget::scheduleNext()
{
    if (m_scheduled || !m_owner)
        return;
    m_scheduled = true;
    // After this frame: whatever the new items lay out in this frame's
    // polish has been measured by then.
    QTimer::singleShot(0, m_owner.data(), [this] {
        m_scheduled = false;
        ++m_generation;
        m_done = 0;
        m_nanoseconds = 0;
        m_nextGeneration();
    });
}
