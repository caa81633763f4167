#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

/// Runs the event loop until `condition` holds (checked after every batch of
/// events) or `timeoutMs` pass; answers whether it holds. It sleeps while
/// nothing happens, so that waiting tests leave the processor to the others
/// of a parallel run, and it reacts to the event at once, unlike a fixed poll.
template<typename F>
bool waitUntil(F condition, int timeoutMs = 20000)
{
    if (condition())
        return true;
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake; // ends the last sleep at the deadline
    wake.setSingleShot(true);
    wake.start(timeoutMs);
    QEventLoop loop;
    while (!condition() && !deadline.hasExpired()) {
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Outside a running loop objects left to deleteLater would wait for ever.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return condition();
}
