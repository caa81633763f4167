#include "Core/Voice/ThreadedSpeechEngine.h"

#include "Shared/ApplicationEnd.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// What the engine (main thread) and its worker (its own thread) both read.
struct ThreadedSpeechEngine::Shared {
    /// The reading still wanted, 0 for none: a reading stopped before the
    /// worker got to it, or while its voice was being made, is dropped there.
    std::atomic<quint64> wanted { 0 };
    enum Phase { Idle, InVoice, GivenUp, Abandoned, Cancelling };
    /// Whether the worker is in a call to its voice, which may wait on the
    /// speech daemon for ever. Settles who owns the thread when the engine
    /// ends: the end waits for a worker that is not, and gives up on one that
    /// is (Abandoned): that worker parks as the call returns. One given up
    /// while the application runs (GivenUp) first stops its voice as the call
    /// returns (Cancelling): the call may have handed a reading to a daemon
    /// that answers only now, and no reading given up may sound later.
    std::atomic<int> phase { Idle };
    /// Whether the worker is making its voice: a preparation that a reading
    /// given up leaves to run, for the next reading.
    std::atomic<bool> making { false };
    /// The engine the worker reports to; cleared as the engine ends, so that
    /// no report is posted to it once it is gone.
    QMutex lock;
    ThreadedSpeechEngine* engine = nullptr;
};

// Lives on the engine's thread, with the voice; reports back by calls queued
// to the engine.
class ThreadedSpeechEngine::Worker : public QObject
{
public:
    Worker(std::shared_ptr<Shared> shared, MakeVoice makeVoice)
        : m_shared(std::move(shared))
        , m_makeVoice(std::move(makeVoice))
    {
    }
    ~Worker() override
    {
        if (m_voice) {
            inVoice([this] {
                m_voice->stop();
                m_voice.reset();
            });
        }
    }

    void say(const QString& text, double rate, quint64 token)
    {
        if (m_shared->wanted.load() != token)
            return;
        SpeechVoice* voice = this->voice();
        if (m_shared->wanted.load() != token)
            return; // stopped while the voice was being made
        if (!voice) {
            report([token](ThreadedSpeechEngine* engine) {
                engine->reportFailed(token, SpeechEngine::Failure::NoService);
            });
            return;
        }
        m_token = token;
        inVoice([voice, &text, rate] { voice->say(text, rate); });
    }

    void stop()
    {
        m_token = 0;
        if (m_voice)
            inVoice([this] { m_voice->stop(); });
    }

private:
    // The voice for the next reading: the one made before, unless it failed.
    SpeechVoice* voice()
    {
        if (m_voice && !m_voiceFailed)
            return m_voice.get();
        if (m_voice)
            inVoice([this] { m_voice.reset(); });
        m_voiceFailed = false;
        std::unique_ptr<SpeechVoice> made;
        m_shared->making.store(true);
        inVoice([this, &made] { made = m_makeVoice(); });
        m_shared->making.store(false);
        m_voice = std::move(made);
        if (m_voice) {
            connect(m_voice.get(), &SpeechVoice::began, this, [this] {
                if (const quint64 token = m_token)
                    report([token](ThreadedSpeechEngine* engine) { engine->reportStarted(token); });
            });
            connect(m_voice.get(), &SpeechVoice::finished, this, [this] {
                if (const quint64 token = std::exchange(m_token, 0))
                    report([token](ThreadedSpeechEngine* engine) { engine->reportEnded(token); });
            });
            connect(m_voice.get(), &SpeechVoice::failed, this, [this](SpeechEngine::Failure why) {
                m_voiceFailed = true;
                if (const quint64 token = std::exchange(m_token, 0))
                    report([token, why](ThreadedSpeechEngine* engine) { engine->reportFailed(token, why); });
            });
        }
        return m_voice.get();
    }

    // Runs a call to the voice. Should the engine end without waiting for it,
    // the application may be going away under us: touch nothing more; the
    // process's end takes this thread and what it holds.
    template<typename Call> void inVoice(Call&& call)
    {
        int expected = Shared::Idle;
        if (!m_shared->phase.compare_exchange_strong(expected, Shared::InVoice))
            park();
        call();
        expected = Shared::InVoice;
        if (m_shared->phase.compare_exchange_strong(expected, Shared::Idle))
            return;
        expected = Shared::GivenUp;
        if (m_voice && m_shared->phase.compare_exchange_strong(expected, Shared::Cancelling))
            m_voice->stop();
        park();
    }
    [[noreturn]] static void park()
    {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }

    template<typename Report> void report(Report what)
    {
        const QMutexLocker lock(&m_shared->lock);
        ThreadedSpeechEngine* engine = m_shared->engine;
        if (engine) {
            QMetaObject::invokeMethod(
                engine, [engine, what] { what(engine); }, Qt::QueuedConnection);
        }
    }

    std::shared_ptr<Shared> m_shared;
    MakeVoice m_makeVoice;
    std::unique_ptr<SpeechVoice> m_voice;
    // The voice reported that it cannot sound; the next reading makes another.
    bool m_voiceFailed = false;
    // The reading the voice is on, named back to the engine.
    quint64 m_token = 0;
};

namespace {
// How long the end looks again at a thread found between two calls to its voice.
constexpr int kBetweenCallsMs = 10;
// The engines whose threads run, ended with the application (main thread only).
std::vector<ThreadedSpeechEngine*> g_engines;
// Threads left in a call to their voice: kept reachable, never destroyed
// (destroying a running thread aborts the program).
std::vector<QThread*> g_parked;
} // namespace

std::vector<std::shared_ptr<ThreadedSpeechEngine::Shared>>& ThreadedSpeechEngine::givenUp()
{
    static std::vector<std::shared_ptr<Shared>> threads;
    return threads;
}

ThreadedSpeechEngine::ThreadedSpeechEngine(MakeVoice makeVoice, QObject* parent)
    : SpeechEngine(parent)
    , m_makeVoice(std::move(makeVoice))
{
    startThread();
    g_engines.push_back(this);
    // The thread must not outlive the application: past its end no queued
    // call is delivered and the voice's libraries go away.
    atApplicationEnd(&ThreadedSpeechEngine::endAll);
}

void ThreadedSpeechEngine::startThread()
{
    m_shared = std::make_shared<Shared>();
    m_shared->engine = this;
    m_thread = new QThread;
    m_worker = new Worker(m_shared, m_makeVoice);
    m_thread->setObjectName(QStringLiteral("speech"));
    m_worker->moveToThread(m_thread);
    // The voice is destroyed where it lives, as the thread ends.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

ThreadedSpeechEngine::~ThreadedSpeechEngine()
{
    shutDown(kEndWaitMs);
}

void ThreadedSpeechEngine::endAll()
{
    for (const std::shared_ptr<Shared>& shared : std::exchange(givenUp(), {})) {
        int expected = Shared::GivenUp;
        shared->phase.compare_exchange_strong(expected, Shared::Abandoned);
    }
    for (ThreadedSpeechEngine* engine : std::exchange(g_engines, {}))
        engine->shutDown(kEndWaitMs);
}

void ThreadedSpeechEngine::speak(const QString& text, double rate, quint64 token)
{
    if (!m_thread)
        return;
    m_token = token;
    m_shared->wanted.store(token);
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, text, rate, token] { worker->say(text, rate, token); }, Qt::QueuedConnection);
}

void ThreadedSpeechEngine::stop()
{
    const quint64 token = std::exchange(m_token, 0);
    m_shared->wanted.store(0);
    if (m_thread) {
        Worker* worker = m_worker;
        QMetaObject::invokeMethod(
            worker, [worker] { worker->stop(); }, Qt::QueuedConnection);
    }
    if (token)
        Q_EMIT ended(token);
}

void ThreadedSpeechEngine::giveUp()
{
    stop();
    // Between two calls the thread is not stuck: the stop reaches its voice.
    // A voice still being made is waited for: the next reading is read by
    // it, never by a second one made beside it (each reads the speech
    // daemon's whole voice list, at full speed of a core).
    if (!m_thread || m_shared->making.load())
        return;
    const std::shared_ptr<Shared> shared = m_shared;
    if (leaveIfInVoice(Shared::GivenUp)) {
        givenUp().push_back(shared);
        startThread();
    }
}

void ThreadedSpeechEngine::stopReports()
{
    const QMutexLocker lock(&m_shared->lock);
    m_shared->engine = nullptr;
}

bool ThreadedSpeechEngine::leaveIfInVoice(int phase)
{
    int expected = Shared::InVoice;
    if (!m_shared->phase.compare_exchange_strong(expected, phase))
        return false;
    // In a call that has not returned (the speech daemon stopped answering):
    // the thread is left to it and parks as it returns, reporting nothing.
    stopReports();
    g_parked.push_back(std::exchange(m_thread, nullptr));
    m_worker = nullptr;
    return true;
}

bool ThreadedSpeechEngine::shutDown(int waitMs)
{
    std::erase(g_engines, this);
    if (!m_thread)
        return true;
    stop();
    stopReports();
    m_thread->quit();
    QDeadlineTimer deadline(waitMs);
    while (!m_thread->wait(deadline)) {
        if (leaveIfInVoice(Shared::Abandoned))
            return false;
        // Between two calls to its voice the thread runs only our own quick
        // code: it ends, or enters a call the next look gives up on.
        deadline = QDeadlineTimer(kBetweenCallsMs);
    }
    delete std::exchange(m_thread, nullptr);
    m_worker = nullptr;
    return true;
}

void ThreadedSpeechEngine::reportStarted(quint64 token)
{
    if (token && token == m_token)
        Q_EMIT started(token);
}

void ThreadedSpeechEngine::reportEnded(quint64 token)
{
    if (token && token == m_token) {
        m_token = 0;
        Q_EMIT ended(token);
    }
}

void ThreadedSpeechEngine::reportFailed(quint64 token, SpeechEngine::Failure why)
{
    if (token && token == m_token) {
        m_token = 0;
        Q_EMIT failed(token, why);
        Q_EMIT ended(token);
    }
}

#include "moc_ThreadedSpeechEngine.cpp"
