#include "Shared/OffMainThread.h"

#include "Shared/ApplicationEnd.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
// Lives as long as the process: results may be handed to it up to the end.
QObject* g_receiver = nullptr;

// When the application goes away no event loop runs again, yet a result may
// wait in the queue or still be on its way. Its promise must not stay
// unfinished in a queued call: the application clears its queue under a
// lock, destroying an unfinished promise posts to that same queue, and the
// program would never end. So the work still running is waited for and every
// result handed over here, while the application still exists; then the
// coroutines waiting for them run to their end (their owners are gone by
// then, or they have nothing left to do) and their frames are freed instead
// of leaking.
void handOverLastResults()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(g_receiver, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
}
} // namespace

QObject* detail::offMainThreadReceiver()
{
    if (!applicationRunning())
        return nullptr;
    if (!g_receiver)
        g_receiver = new QObject;
    atApplicationEnd(handOverLastResults);
    return g_receiver;
}
