#pragma once

// The paging of the service's lists (gallery, shared assets, notifications,
// ledger): pages count from 1, and a page is asked for by number and size.

#include "Shared/APIClient.h"
#include "Shared/APIModels/ModelSupport.h"

#include <QString>

#include <optional>

namespace Pager {

/// The query of page `page` of `pageSize` entries.
[[nodiscard]] inline QueryItems query(qint64 page, qint64 pageSize)
{
    return { { QStringLiteral("page"), QString::number(page) },
        { QStringLiteral("pageSize"), QString::number(pageSize) } };
}

/// The page after `page` (0: none taken yet); it never wraps.
[[nodiscard]] inline qint64 next(qint64 page)
{
    return ModelSupport::saturatingAdd(page, 1);
}

/// Whether more follows a reply's page: its pages so far hold fewer entries
/// than the total. The reply's own figures decide, whatever was asked for.
[[nodiscard]] inline bool hasMoreAfter(qint64 page, qint64 pageSize, qint64 total)
{
    return ModelSupport::saturatingMul(page, pageSize) < total;
}

/// The next page of a list that asks for it by itself, as its end comes into
/// view. A page that failed is told under the list and waits for the person:
/// only "重试" or the list starting over asks again. The end of a list comes
/// into view again and again while nobody acts (each failure ends a load, and
/// the list lays itself out anew), so a list that asked again by itself would
/// ask a failing service without pause.
class NextPage
{
public:
    /// Why the last page failed; none while no failure waits.
    [[nodiscard]] const std::optional<QString>& failure() const { return m_failure; }
    /// Whether the end of the list coming into view may ask for the page.
    [[nodiscard]] bool mayAskByItself() const { return !m_failure.has_value(); }
    /// A page failed with `text`; answers whether the words changed.
    bool fail(const QString& text)
    {
        if (m_failure == text)
            return false;
        m_failure = text;
        return true;
    }
    /// A page arrived, or the list starts over; answers whether a failure went.
    bool clear()
    {
        if (!m_failure)
            return false;
        m_failure.reset();
        return true;
    }

private:
    std::optional<QString> m_failure;
};

} // namespace Pager
