#pragma once

#include "Shared/APIError.h"
#include "WaitUntil.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <stdexcept>

namespace TestAwait {

template<typename T> struct State {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template<typename T> QCoro::Task<> drive(QCoro::Task<T> task, State<T>* state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            state->value.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    // The task may end outside event handling (a manual clock's advance);
    // a loop blocked in waitUntil must look again.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

inline void spin(const bool& done, int timeoutMs)
{
    if (!waitUntil([&done] { return done; }, timeoutMs))
        throw std::runtime_error("the task did not finish in time");
}

} // namespace TestAwait

struct Unit {
};

/// Runs the event loop until `task` ends; returns its value or rethrows its error.
template<typename T> T awaitTask(QCoro::Task<T> task, int timeoutMs = SORVEX_TEST_WAIT_MS)
{
    if constexpr (std::is_void_v<T>) {
        TestAwait::State<Unit> state;
        auto wrapper = [](QCoro::Task<> t) -> QCoro::Task<Unit> {
            co_await std::move(t);
            co_return Unit {};
        };
        TestAwait::drive<Unit>(wrapper(std::move(task)), &state);
        TestAwait::spin(state.done, timeoutMs);
        if (state.error)
            std::rethrow_exception(state.error);
    } else {
        TestAwait::State<T> state;
        TestAwait::drive<T>(std::move(task), &state);
        TestAwait::spin(state.done, timeoutMs);
        if (state.error)
            std::rethrow_exception(state.error);
        return std::move(*state.value);
    }
}

/// Runs `task` and returns the APIError it fails with; fails the test if it succeeds.
template<typename T> std::optional<APIError> awaitError(QCoro::Task<T> task, int timeoutMs = SORVEX_TEST_WAIT_MS)
{
    try {
        awaitTask(std::move(task), timeoutMs);
    } catch (const APIError& e) {
        return e;
    }
    return std::nullopt;
}
