#pragma once

#include "Core/Voice/NRSpeechSpeaker.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QThread;

/// A voice as a `ThreadedSpeechEngine` drives it: made, used and destroyed on
/// the engine's thread.
class SpeechVoice : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    /// Reads `text` at `rate` (−1…1); `began` once it sounds, `finished` when
    /// it stops sounding or cannot sound at all.
    virtual void say(const QString& text, double rate) = 0;
    virtual void stop() = 0;
Q_SIGNALS:
    void began();
    void finished();
};

/// A speech engine whose voice lives on a thread of its own. Making the
/// system's voice starts the speech daemon and reads its whole voice list:
/// seconds, which the window must not wait for. The voice is made there on
/// the first reading; until it sounds, the reading reports nothing but its
/// `ended` when stopped. A reading stopped while the voice is being made is
/// never read.
///
/// The thread ends with the engine, or with the application if that ends
/// first.
class ThreadedSpeechEngine final : public SpeechEngine
{
public:
    /// Called once, on the engine's thread; may take seconds.
    using MakeVoice = std::function<std::unique_ptr<SpeechVoice>()>;
    /// How long the end waits for a voice still being made.
    static constexpr int kEndWaitMs = 2000;

    explicit ThreadedSpeechEngine(MakeVoice makeVoice, QObject* parent = nullptr);
    ~ThreadedSpeechEngine() override;

    void speak(const QString& text, double rate, quint64 token) override;
    void stop() override;

    /// Cancels what was asked and ends the thread. Making a voice cannot be
    /// interrupted: if one is still being made after `waitMs`, the thread is
    /// left to finish it and then stays parked, untouched, until the process
    /// ends, and false is returned. Nothing is read after this either way.
    bool shutDown(int waitMs);

private:
    struct Shared;
    class Worker;
    static void endAll();
    void reportStarted(quint64 token);
    void reportEnded(quint64 token);

    std::shared_ptr<Shared> m_shared;
    QThread* m_thread = nullptr;
    Worker* m_worker = nullptr;
    quint64 m_token = 0;
};
