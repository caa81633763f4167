#pragma once

#include <QFuture>
#include <QMetaObject>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>

namespace detail {
/// The main-thread object that work run off the main thread hands its result
/// to. Null once the application is gone or going: no event loop will run.
QObject* offMainThreadReceiver();
} // namespace detail

/// Runs `work` (returning an R) on the global thread pool and hands its result
/// back as a future, or what it threw (awaiting the future rethrows it). The future is finished from the main thread's
/// event loop, so a coroutine awaiting it always resumes there, never inside the call that started the work. Called
/// from the main thread.
template<typename R, typename F> QFuture<R> offMainThread(F work)
{
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    QObject* receiver = detail::offMainThreadReceiver();
    // Whatever the work throws goes to whoever awaits its result (the
    // future rethrows it there): thrown out of a pool's thread, it would
    // end the program.
    auto run = [promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
    };
    if (!receiver) {
        // No event loop will run again: the work is done here, at once.
        run();
        promise->finish();
        return future;
    }
    QThreadPool::globalInstance()->start([promise, receiver, run = std::move(run)]() mutable {
        run();
        QMetaObject::invokeMethod(
            receiver, [promise] { promise->finish(); }, Qt::QueuedConnection);
    });
    return future;
}
