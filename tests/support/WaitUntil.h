#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

/// How long a test waits for what it expects before it fails: the one limit of
/// every wait that only guards against a hang (waitUntil, awaitTask, QTRY_*,
/// the waits for a window, a signal or a frame). A parallel run on a loaded
/// machine of two cores takes seconds where an idle one takes milliseconds; a
/// wait that holds ends at once, so only a failing test pays for the margin.
#define SORVEX_TEST_WAIT_MS 60000

/// Runs the event loop until `condition` holds or `timeoutMs` pass; answers
/// whether it holds. The condition is tested after each batch of events, so
/// whatever makes it true must happen in event handling or wake the event
/// dispatcher. Between events the thread sleeps (a guard timer wakes it at the
/// deadline), so waiting tests leave the processor to the others of a parallel
/// run, and it reacts to the event at once, unlike a fixed poll.
template<typename Condition> bool waitUntil(Condition condition, int timeoutMs = SORVEX_TEST_WAIT_MS)
{
    if (condition())
        return true;
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QTimer guard;
    guard.setSingleShot(true);
    guard.setTimerType(Qt::PreciseTimer);
    while (!condition() && !deadline.hasExpired()) {
        if (!guard.isActive())
            guard.start(int(std::max<qint64>(1, deadline.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Outside a running loop objects left to deleteLater would wait for ever.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return condition();
}
