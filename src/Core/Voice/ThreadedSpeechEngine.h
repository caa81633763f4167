#pragma once

#include "Core/Voice/NRSpeechSpeaker.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QThread;

/// A voice as a `ThreadedSpeechEngine` drives it: made, used and destroyed on
/// the engine's thread.
class SpeechVoice : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    /// Reads `text` at `rate` (−1…1); `began` once it sounds, `finished` when
    /// it stops sounding, `failed` instead when it cannot sound: the voice
    /// then reads nothing more, and a new one is made for the next reading.
    virtual void say(const QString& text, double rate) = 0;
    virtual void stop() = 0;
Q_SIGNALS:
    void began();
    void finished();
    void failed(SpeechEngine::Failure why);
};

/// A speech engine whose voice lives on a thread of its own. Making the
/// system's voice starts the speech daemon and reads its whole voice list:
/// seconds, which the window must not wait for. The voice is made there on
/// the first reading; until it sounds, the reading reports nothing but its
/// `ended` when stopped. A reading stopped while the voice is being made is
/// never read. No voice made, or a voice that cannot sound, reports `failed`
/// at the reading, and the next reading makes a voice anew. A voice still in
/// a call when its reading is given up is left to it (its thread parked, as
/// at the end, once it stopped its voice: what the call handed over never
/// sounds), and the next reading gets a thread and a voice of its own; but a
/// voice still being made when its reading is given up goes on being made,
/// and the next reading waits for it: one is made at a time.
///
/// The thread ends with the engine, or with the application if that ends
/// first.
class ThreadedSpeechEngine final : public SpeechEngine
{
public:
    /// Called once, on the engine's thread; may take seconds. Null when no
    /// voice can be made.
    using MakeVoice = std::function<std::unique_ptr<SpeechVoice>()>;
    /// How long the end waits for the voice: being made, or in a call that
    /// waits on the speech daemon.
    static constexpr int kEndWaitMs = 2000;

    explicit ThreadedSpeechEngine(MakeVoice makeVoice, QObject* parent = nullptr);
    ~ThreadedSpeechEngine() override;

    void speak(const QString& text, double rate, quint64 token) override;
    void stop() override;
    void giveUp() override;

    /// Cancels what was asked and ends the thread. A call to the voice
    /// (making it, a reading, a stop, its end) cannot be interrupted and may
    /// wait on a speech daemon that no longer answers: if the thread is still
    /// in one after `waitMs`, it is left to finish it and then stays parked,
    /// untouched, until the process ends, and false is returned. Nothing is
    /// read or reported after this either way.
    bool shutDown(int waitMs);

private:
    struct Shared;
    class Worker;
    static void endAll();
    // The threads given up while the application ran (main thread only): at
    // its end they may no longer stop their voice as their call returns.
    static std::vector<std::shared_ptr<Shared>>& givenUp();
    void startThread();
    // No report of the worker reaches the engine from here on.
    void stopReports();
    // Leaves the thread to a call to its voice that has not returned, parked
    // for good from `phase` on, and answers true; false when it is between
    // two calls.
    bool leaveIfInVoice(int phase);
    void reportStarted(quint64 token);
    void reportEnded(quint64 token);
    void reportFailed(quint64 token, SpeechEngine::Failure why);

    MakeVoice m_makeVoice;
    std::shared_ptr<Shared> m_shared;
    QThread* m_thread = nullptr;
    Worker* m_worker = nullptr;
    quint64 m_token = 0;
};
