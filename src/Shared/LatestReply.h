#pragma once

// Overlapping calls of one kind (a reload started while the last one still
// waits) answer in any order; only the newest one may speak.

#include "Shared/ScopeGuard.h"

#include <QtGlobal>

#include <memory>

/// Hands out tickets to the calls of one kind. A call takes its ticket before
/// it awaits and applies its outcome, success or failure, only if the ticket
/// is still current when it resumes:
///
///     QCoro::Task<> Page::load()
///     {
///         const LatestReply::Ticket mine = m_loads.take();
///         const auto outcome = co_await outcomeOf(...);
///         if (!mine.current())
///             co_return;   // a newer load, a filter change or the page's end
///         ...
///     }
///
/// A ticket outlives its owner safely: once the owner is gone no ticket is
/// current, so a coroutine resuming after its page was closed touches nothing.
class LatestReply
{
public:
    class Ticket
    {
    public:
        Ticket() = default;
        /// Still the newest ticket of a guard that still exists.
        [[nodiscard]] bool current() const
        {
            const std::shared_ptr<const quint64> issued = m_issued.lock();
            return issued && *issued == m_number;
        }

    private:
        friend class LatestReply;
        Ticket(std::weak_ptr<const quint64> issued, quint64 number)
            : m_issued(std::move(issued))
            , m_number(number)
        {
        }
        std::weak_ptr<const quint64> m_issued;
        quint64 m_number = 0;
    };

    LatestReply() = default;
    LatestReply(const LatestReply&) = delete;
    LatestReply& operator=(const LatestReply&) = delete;

    /// A new ticket; every earlier one stops being current.
    [[nodiscard]] Ticket take()
    {
        ++*m_issued;
        return Ticket(m_issued, *m_issued);
    }
    /// A ticket that outdates no other: for a call that may run beside the
    /// newest one (a next page) but not outlive it, a `bump` or `take`.
    [[nodiscard]] Ticket watch() const { return Ticket(m_issued, *m_issued); }
    /// No outstanding ticket is current any more (a filter change, the end of
    /// the session): their replies are dropped.
    void bump() { ++*m_issued; }

private:
    std::shared_ptr<quint64> m_issued = std::make_shared<quint64>(0);
};

/// Runs `lower` when the scope ends, if `ticket` is still current: of calls
/// that share a busy flag, only the newest lowers it (an older one ending
/// late must not clear the flag a newer call raised).
///
///     setSaving(true);
///     const auto lowered = lowerIfNewest(m_saves.take(), [this] { setSaving(false); });
template<typename Lower> [[nodiscard]] auto lowerIfNewest(LatestReply::Ticket ticket, Lower lower)
{
    return ScopeGuard([ticket = std::move(ticket), lower = std::move(lower)] {
        if (ticket.current())
            lower();
    });
}
