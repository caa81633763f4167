#pragma once

// What the parts of the fold store share when they talk to the service: the
// project path, the toast, and the outcomes they hand their callers.

#include "Core/Design/ToastCenter.h"
#include "Shared/APIClient.h"
#include "Shared/CallOutcome.h"

#include <QString>

namespace FoldCalls {

inline QString projectPath(const QString& id)
{
    return QStringLiteral("/api/fold/") + APIClient::pathSegment(id);
}

inline void toast(const QString& text, bool isError = false)
{
    ToastCenter::shared().show(text, isError);
}

/// An outcome that ended well, with `reply`.
template<typename T = void>
CallOutcome<T> succeeded(typename CallOutcome<T>::Reply reply = typename CallOutcome<T>::Reply {})
{
    CallOutcome<T> outcome;
    outcome.reply = std::move(reply);
    return outcome;
}

/// An outcome that failed with `error`.
template<typename T = void> CallOutcome<T> failed(APIError error)
{
    CallOutcome<T> outcome;
    outcome.error = std::move(error);
    return outcome;
}

} // namespace FoldCalls
