#include "Core/Voice/ThreadedSpeechEngine.h"

#include "Shared/ApplicationEnd.h"

#include <QDeadlineTimer>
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
    enum Making { NotYet, InProgress, Done, Abandoned };
    /// Settles who owns a voice being made when the engine ends: the worker
    /// (it finished making: the end waits for it) or no one (the end gave up
    /// waiting: the worker parks).
    std::atomic<int> making { NotYet };
};

// Lives on the engine's thread, with the voice; reports back by calls queued
// to the engine.
class ThreadedSpeechEngine::Worker : public QObject
{
public:
    Worker(ThreadedSpeechEngine* engine, MakeVoice makeVoice)
        : m_engine(engine)
        , m_shared(engine->m_shared)
        , m_makeVoice(std::move(makeVoice))
    {
    }
    ~Worker() override
    {
        if (m_voice)
            m_voice->stop();
    }

    void say(const QString& text, double rate, quint64 token)
    {
        if (m_shared->wanted.load() != token)
            return;
        SpeechVoice* voice = this->voice();
        if (m_shared->wanted.load() != token)
            return; // stopped while the voice was being made
        if (!voice) {
            report(&ThreadedSpeechEngine::reportEnded, token);
            return;
        }
        m_token = token;
        voice->say(text, rate);
    }

    void stop()
    {
        m_token = 0;
        if (m_voice)
            m_voice->stop();
    }

private:
    SpeechVoice* voice()
    {
        if (m_voice || m_shared->making.load() != Shared::NotYet)
            return m_voice.get();
        m_shared->making.store(Shared::InProgress);
        std::unique_ptr<SpeechVoice> made = m_makeVoice();
        int expected = Shared::InProgress;
        if (!m_shared->making.compare_exchange_strong(expected, Shared::Done)) {
            // The engine has ended without us and the application may be
            // going away under us: touch nothing more; the process's end
            // takes this thread and what it holds.
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        }
        m_voice = std::move(made);
        if (m_voice) {
            connect(m_voice.get(), &SpeechVoice::began, this, [this] {
                if (m_token)
                    report(&ThreadedSpeechEngine::reportStarted, m_token);
            });
            connect(m_voice.get(), &SpeechVoice::finished, this, [this] {
                if (m_token)
                    report(&ThreadedSpeechEngine::reportEnded, std::exchange(m_token, 0));
            });
        }
        return m_voice.get();
    }

    void report(void (ThreadedSpeechEngine::*what)(quint64), quint64 token)
    {
        ThreadedSpeechEngine* engine = m_engine;
        QMetaObject::invokeMethod(
            engine, [engine, what, token] { (engine->*what)(token); }, Qt::QueuedConnection);
    }

    ThreadedSpeechEngine* m_engine;
    std::shared_ptr<Shared> m_shared;
    MakeVoice m_makeVoice;
    std::unique_ptr<SpeechVoice> m_voice;
    // The reading the voice is on, named back to the engine.
    quint64 m_token = 0;
};

namespace {
// The engines whose threads run, ended with the application (main thread only).
std::vector<ThreadedSpeechEngine*> g_engines;
// Threads left to a voice still being made at the end: kept reachable, never
// destroyed (destroying a running thread aborts the program).
std::vector<QThread*> g_parked;
} // namespace

ThreadedSpeechEngine::ThreadedSpeechEngine(MakeVoice makeVoice, QObject* parent)
    : SpeechEngine(parent)
    , m_shared(std::make_shared<Shared>())
    , m_thread(new QThread)
    , m_worker(new Worker(this, std::move(makeVoice)))
{
    m_thread->setObjectName(QStringLiteral("speech"));
    m_worker->moveToThread(m_thread);
    // The voice is destroyed where it lives, as the thread ends.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
    g_engines.push_back(this);
    // The thread must not outlive the application: past its end no queued
    // call is delivered and the voice's libraries go away.
    atApplicationEnd(&ThreadedSpeechEngine::endAll);
}

ThreadedSpeechEngine::~ThreadedSpeechEngine()
{
    shutDown(kEndWaitMs);
}

void ThreadedSpeechEngine::endAll()
{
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

bool ThreadedSpeechEngine::shutDown(int waitMs)
{
    std::erase(g_engines, this);
    if (!m_thread)
        return true;
    stop();
    m_thread->quit();
    if (!m_thread->wait(QDeadlineTimer(waitMs))) {
        int expected = Shared::InProgress;
        if (m_shared->making.compare_exchange_strong(expected, Shared::Abandoned)) {
            g_parked.push_back(std::exchange(m_thread, nullptr));
            m_worker = nullptr;
            return false;
        }
        // The voice was made after all: what is left is quick.
        m_thread->wait();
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

#include "moc_ThreadedSpeechEngine.cpp"
