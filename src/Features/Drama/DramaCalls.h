#pragma once

// What the drama list and the drama board share when they talk to the
// service: the paths, the toast and the token of one request.

#include "Core/Design/ToastCenter.h"
#include "Shared/APIClient.h"
#include "Shared/Cancellation.h"
#include "Shared/Clock.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <optional>

namespace DramaCalls {

inline const QString projectsPath = QStringLiteral("/api/drama/projects");
// Passed by name: a braced temporary inside a co_await expression is unsafe with g++ 12.
inline const QueryItems noQuery;

inline QString projectPath(const QString& id)
{
    return projectsPath + u'/' + APIClient::pathSegment(id);
}

inline QString shotPath(const QString& id)
{
    return QStringLiteral("/api/drama/shots/") + APIClient::pathSegment(id);
}

inline void toast(const QString& text, bool isError = false)
{
    ToastCenter::shared().show(text, isError);
}

/// The token of one request: it fires when any of its owners cancels, or when
/// `limit` has passed on the shared clock first (the request then fails as a
/// network failure that may have gone through, as a time-out does).
class CallCancel
{
public:
    explicit CallCancel(
        std::initializer_list<CancelToken> owners, std::optional<std::chrono::milliseconds> limit = std::nullopt)
    {
        for (const CancelToken& owner : owners)
            owner.onCancel(&m_context, [call = m_call] { call->cancel(); });
        if (limit)
            expire(*limit, m_stop.token(), m_call);
    }
    ~CallCancel() { m_stop.cancel(); }
    CallCancel(const CallCancel&) = delete;
    CallCancel& operator=(const CallCancel&) = delete;

    [[nodiscard]] CancelToken token() const { return m_call->token(); }

private:
    static QCoro::Task<> expire(std::chrono::milliseconds limit, CancelToken stop, std::shared_ptr<CancelSource> call)
    {
        co_await Clock::shared().sleepForTimeLimit(limit, stop);
        if (!stop.isCancelled())
            call->cancel();
    }

    std::shared_ptr<CancelSource> m_call = std::make_shared<CancelSource>();
    CancelSource m_stop;
    QObject m_context;
};

} // namespace DramaCalls
