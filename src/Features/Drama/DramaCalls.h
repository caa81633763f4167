#pragma once

// What the drama list and the drama board share when they talk to the
// service: the paths, the toast and the token of one request with its time limit.

#include "Core/Design/ToastCenter.h"
#include "Shared/APIClient.h"
#include "Shared/CallOutcome.h"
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

/// What a new project's card says in each stage of its creation, made by the
/// service or by the demo.
inline const QString stageUnderstanding = QStringLiteral("正在理解故事…");
inline const QString stageOutline = QStringLiteral("正在拆解大纲…");
inline const QString stageScript = QStringLiteral("正在生成分镜脚本…");

inline void toast(const QString& text, bool isError = false)
{
    ToastCenter::shared().show(text, isError);
}

/// The token of one request: it fires when any of its owners cancels, or when
/// `limit` has passed on the shared clock first. A call read through
/// `outcomeOf` then fails as a time-out, as the client's own deadline
/// reports one (it may have gone through), not as a cancel: only its owners
/// cancel it.
class CallCancel
{
public:
    explicit CallCancel(
        std::initializer_list<CancelToken> owners, std::optional<std::chrono::milliseconds> limit = std::nullopt)
    {
        for (const CancelToken& owner : owners)
            owner.onCancel(&m_context, [call = m_call] { call->cancel(); });
        if (limit)
            expire(*limit, m_stop.token(), m_call, m_expired);
    }
    ~CallCancel() { m_stop.cancel(); }
    CallCancel(const CallCancel&) = delete;
    CallCancel& operator=(const CallCancel&) = delete;

    [[nodiscard]] CancelToken token() const { return m_call->token(); }
    /// The time limit ran out before any owner cancelled.
    [[nodiscard]] bool expired() const { return *m_expired; }

    /// Awaits `call`, sent with `token()`, and keeps how it ended: a call
    /// that the time limit stopped ends as a time-out.
    template<typename T> QCoro::Task<CallOutcome<T>> outcomeOf(QCoro::Task<T> call) const
    {
        CallOutcome<T> outcome = co_await ::outcomeOf(std::move(call));
        if (outcome.error && outcome.error->cancelled && expired())
            outcome.error = APIError::timedOut();
        co_return outcome;
    }

private:
    static QCoro::Task<> expire(std::chrono::milliseconds limit, CancelToken stop, std::shared_ptr<CancelSource> call,
        std::shared_ptr<bool> expired)
    {
        co_await Clock::shared().sleepForTimeLimit(limit, stop);
        if (stop.isCancelled() || call->isCancelled())
            co_return;
        *expired = true;
        call->cancel();
    }

    std::shared_ptr<CancelSource> m_call = std::make_shared<CancelSource>();
    std::shared_ptr<bool> m_expired = std::make_shared<bool>(false);
    CancelSource m_stop;
    QObject m_context;
};

} // namespace DramaCalls
