#pragma once

// The paging of the service's lists (gallery, shared assets, notifications,
// ledger): pages count from 1, and a page is asked for by number and size.

#include "Shared/APIClient.h"
#include "Shared/APIModels/ModelSupport.h"

#include <QString>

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

} // namespace Pager
