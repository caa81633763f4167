#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QPromise>
#include <QThreadPool>

#include <memory>

/// Runs `work` (returning an R) on the global thread pool and hands its result
/// back as a future. The future is finished from the main thread's event loop,
/// so a coroutine awaiting it always resumes there, never inside the call that
/// started the work.
template<typename R, typename F> QFuture<R> offMainThread(F work)
{
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [promise] { promise->finish(); }, Qt::QueuedConnection);
    });
    return future;
}
