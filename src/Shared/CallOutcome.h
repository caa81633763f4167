#pragma once

#include "Shared/APIError.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <type_traits>
#include <variant>

/// How one service call ended, for owners that handle a failure where they
/// are rather than letting it travel: the reply, or the error.
template<typename T> struct CallOutcome {
    using Reply = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    /// Set when the call succeeded.
    std::optional<Reply> reply;
    /// The call's failure; empty on success, and when something other than a
    /// failed call went wrong (the owner names that one: `failureText`).
    std::optional<APIError> error;

    [[nodiscard]] bool ok() const { return reply.has_value(); }
    /// The text a failed call shows: the service's (or the client's own)
    /// message, else `fallback`.
    [[nodiscard]] QString failureText(const QString& fallback) const { return error ? error->message : fallback; }
};

/// Awaits `call` and keeps how it ended instead of throwing.
template<typename T> QCoro::Task<CallOutcome<T>> outcomeOf(QCoro::Task<T> call)
{
    CallOutcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(call);
            outcome.reply.emplace();
        } else {
            outcome.reply = co_await std::move(call);
        }
    } catch (const APIError& e) {
        outcome.error = e;
    } catch (...) {
    }
    co_return outcome;
}

/// Runs `task` for its effects alone and swallows whatever it throws: for a
/// task started from QML, a signal or a finished round, where nothing may
/// escape to the event loop. The task reports through its owner's state.
template<typename T> QCoro::Task<> quietly(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}
