/*
 * Applies changes to saved lists and writes them as JSON on one background thread. submit numbers
 * each job and records that number as its channel's latest; the queued job changes the thread's
 * own copy of the list, then writes only if its number is still the latest. Outcomes collect in a
 * locked list that reportDone empties, run either by a posted call or directly by waitForDone.
 */
#include "Features/Copilot/CopilotLocalWriter.h"

#include "Shared/PrivateFiles.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QThreadPool>

#include <atomic>
#include <map>

namespace {
QThreadPool& pool()
{
    // Never deleted, so the pool's destructor does not run during static destruction.
    static QThreadPool* instance = [] {
        auto* p = new QThreadPool();
        // One writer: saves are applied and written in order.
        p->setMaxThreadCount(1);
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    return *instance;
}

std::atomic<quint64> g_serial { 0 };
std::atomic<quint64> g_channels { 0 };
// The latest job handed in for each channel.
QMutex g_latestMutex;
QHash<quint64, quint64> g_latest;
// Outcomes to report on the main thread, in the order the writes ended.
QMutex g_doneMutex;
QList<std::function<void()>> g_done;

void reportDone()
{
    QList<std::function<void()>> calls;
    {
        // The calls are taken out under the lock and run without it, so a callback may submit or
        // wait again without deadlocking. A posted call whose outcome was already reported finds
        // the list empty.
        const QMutexLocker lock(&g_doneMutex);
        calls.swap(g_done);
    }
    for (const auto& call : calls)
        call();
}

// Touched by the writer's jobs only, which run one at a time.
std::map<quint64, CopilotLocalWriter::Records> g_lists;

void apply(CopilotLocalWriter::Records& list, const CopilotLocalWriter::Change& change)
{
    using Kind = CopilotLocalWriter::Change::Kind;
    switch (change.kind) {
    case Kind::Reset:
        list = change.all;
        break;
    case Kind::Replace:
        if (change.index >= 0 && change.index < list.size())
            list[change.index] = change.record;
        break;
    case Kind::Prepend:
        list.prepend(change.record);
        break;
    }
}
} // namespace

QByteArray CopilotLocalWriter::encode(const Records& sessions)
{
    QJsonArray array;
    for (const auto& s : sessions)
        array.append(s->toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

quint64 CopilotLocalWriter::newChannel()
{
    return ++g_channels;
}

void CopilotLocalWriter::closeChannel(quint64 channel)
{
    // Queued like a save, so jobs handed in earlier still find their list.
    pool().start([channel] {
        g_lists.erase(channel);
        const QMutexLocker lock(&g_latestMutex);
        g_latest.remove(channel);
    });
}

void CopilotLocalWriter::submit(Job job)
{
    const quint64 serial = ++g_serial;
    {
        const QMutexLocker lock(&g_latestMutex);
        g_latest.insert(job.channel, serial);
    }
    pool().start([job = std::move(job), serial] {
        Records& list = g_lists[job.channel];
        for (const Change& change : job.changes)
            apply(list, change);
        {
            // Checked after the changes are applied: the newer job carries only its own changes
            // and builds on these.
            const QMutexLocker lock(&g_latestMutex);
            if (g_latest.value(job.channel) != serial)
                return; // a newer save of this list is queued behind this one
        }
        const bool written = PrivateFiles::write(job.path, encode(list));
        if (job.done) {
            {
                const QMutexLocker lock(&g_doneMutex);
                g_done.append([done = job.done, written] { done(written); });
            }
            QMetaObject::invokeMethod(QCoreApplication::instance(), &reportDone, Qt::QueuedConnection);
        }
    });
}

void CopilotLocalWriter::waitForDone()
{
    pool().waitForDone();
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        reportDone();
}
