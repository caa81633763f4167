#include "Core/State/JobPoller.h"

#include <utility>

JobPollerBase::JobPollerBase(const PollSchedule& schedule, QObject* parent)
    : QObject(parent)
    , m_schedule(schedule)
{
}

JobPollerBase::~JobPollerBase()
{
    cancelAll();
}

std::optional<JobPollerBase::Ticket> JobPollerBase::enter(const QString& id)
{
    if (m_entries.contains(id))
        return std::nullopt;
    Entry entry { ++m_serial, std::make_shared<CancelSource>() };
    const Ticket ticket { entry.serial, entry.cancel->token() };
    m_entries.insert(id, std::move(entry));
    return ticket;
}

void JobPollerBase::leave(const QString& id, quint64 serial)
{
    // A newer poller of the same job may own the entry by now; leave it alone.
    const auto it = m_entries.constFind(id);
    if (it != m_entries.cend() && it->serial == serial)
        m_entries.erase(it);
}

void JobPollerBase::stop(const QString& id)
{
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend())
        return;
    const Entry entry = *it;
    m_entries.erase(it);
    entry.cancel->cancel();
}

void JobPollerBase::cancelAll()
{
    // Emptied first: a poller that resumes inside cancel() finds no entry to touch.
    const QHash<QString, Entry> entries = std::exchange(m_entries, {});
    for (const Entry& entry : entries)
        entry.cancel->cancel();
}

#include "moc_JobPoller.cpp"
