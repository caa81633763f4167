#pragma once

#include <QFuture>
#include <QMetaObject>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace detail {
/// The main-thread object that work run off the main thread hands its result
/// to. Null once the application is gone or going: no event loop will run.
QObject* offMainThreadReceiver();
} // namespace detail

/// Runs `work` (returning an R) on the global thread pool and hands its result
/// back as a future. The future is finished from the main thread's event loop,
/// so a coroutine awaiting it always resumes there, never inside the call that
/// started the work. Called from the main thread.
template<typename R, typename F> QFuture<R> offMainThread(F work)
{
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    QObject* receiver = detail::offMainThreadReceiver();
    if (!receiver) {
        // No event loop will run again: the work is done here, at once.
        promise->addResult(work());
        promise->finish();
        return future;
    }
    QThreadPool::globalInstance()->start([promise, receiver, work = std::move(work)]() mutable {
        promise->addResult(work());
        QMetaObject::invokeMethod(
            receiver, [promise] { promise->finish(); }, Qt::QueuedConnection);
    });
    return future;
}
