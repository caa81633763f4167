#pragma once

#include "Core/Voice/AudioCapture.h"
#include "Core/Voice/NRSpeechSpeaker.h"
#include "Core/Voice/NRVoiceStore.h"
#include "Core/Voice/SpeechRecognizer.h"

#include <QLocale>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <optional>

/// A microphone that delivers generated sound when the test says so. Starts
/// complete at once, or wait for `completeStart` when `holdStarts` is set.
class FakeAudioCapture : public QObject, public AudioCapture
{
    Q_OBJECT
public:
    AudioInputFormat format { 48000, 2 };
    bool startResult = true;
    bool holdStarts = false;
    bool running = false;
    int starts = 0;

    AudioInputFormat inputFormat() override { return format; }
    void setTap(Tap tap) override { m_tap = std::move(tap); }
    QCoro::Task<bool> start() override;
    void stop() override { running = false; }

    /// Completes a held start with `ok`.
    void completeStart(bool ok);
    /// Feeds `seconds` of a 440 Hz tone of peak `amplitude` (0 = silence) in
    /// 2048-frame blocks, through the tap, on the calling thread.
    void feed(double seconds, double amplitude = 0.5);

Q_SIGNALS:
    void startCompleted(bool ok);

private:
    Tap m_tap;
    qint64 m_phase = 0;
};

/// Hands out fake captures; the last one made stays reachable.
class FakeCaptureProvider final : public AudioCaptureProvider
{
public:
    bool input = true;
    std::function<void(FakeAudioCapture&)> configure;
    FakeAudioCapture* last = nullptr;

    bool hasInput() const override { return input; }
    std::unique_ptr<AudioCapture> create() override;
};

/// A recogniser the test scripts: partial texts and file results on demand.
class ScriptedRecognizer final : public SpeechRecognizer
{
public:
    bool available = true;
    int liveStarts = 0;
    int fileStarts = 0;
    bool liveCancelled = false;

    bool isAvailable() const override { return available; }
    std::shared_ptr<LiveRecognition> startLive(std::function<void(QString)> onPartial) override;
    std::shared_ptr<RecognitionTask> recognizeFile(
        const QString& path, std::function<void(std::optional<QString>)> onResult) override;

    /// Reports a partial text of the live recognition.
    void partial(const QString& text);
    /// Answers the last file recognition.
    void answerFile(std::optional<QString> text);

private:
    std::function<void(QString)> m_partial;
    std::function<void(std::optional<QString>)> m_fileResult;
};

/// A speech engine that only records what it was asked to say. The sound
/// begins at once, or at `beginCurrent` when `holdStarts` is set (an engine
/// still being made).
class ScriptedSpeechEngine final : public SpeechEngine
{
    Q_OBJECT
public:
    using SpeechEngine::SpeechEngine;
    QStringList spoken;
    quint64 current = 0;
    QList<quint64> stopped;
    bool holdStarts = false;
    int givenUp = 0;

    void speak(const QString& text, double, quint64 token) override
    {
        spoken.append(text);
        current = token;
        if (!holdStarts)
            Q_EMIT started(token);
    }
    void beginCurrent() { Q_EMIT started(current); }
    /// Reports the start of `token` (a late report of an older reading).
    void reportStarted(quint64 token) { Q_EMIT started(token); }
    /// Stopping reports nothing at once: like the real engine, the cancel
    /// report arrives later (`deliverStopped`).
    void stop() override
    {
        if (current)
            stopped.append(std::exchange(current, 0));
    }
    void giveUp() override
    {
        ++givenUp;
        stop();
    }
    void finishCurrent() { Q_EMIT ended(std::exchange(current, 0)); }
    void deliverStopped()
    {
        for (quint64 t : std::exchange(stopped, {}))
            Q_EMIT ended(t);
    }
};

/// A Qt speech engine named "scripted", built into the tests (a test imports
/// it with `Q_IMPORT_PLUGIN(ScriptedSpeechPlugin)`). Each engine made reads
/// the script; it starts as Qt's speech-dispatcher engine does: on a voice of
/// the default locale (`QLocale()`), of its language otherwise, and in its
/// error state when neither has one. A reading sounds and ends at once. Like
/// Qt's speech-dispatcher engine, one that could not reach its service tries
/// again at every call (`connectionAttempts`).
namespace ScriptedSpeech {
struct Voice {
    QLocale locale;
    QString name;
};
struct Script {
    QList<Voice> voices;
    /// The engine cannot reach its speech service.
    bool failsToStart = false;
    /// Each reading fails as it is handed over, as to a daemon that no
    /// longer takes text.
    bool failsToSay = false;
};
/// Sets what the next engines list and do, and forgets what was said.
void script(const Script& script);
/// What the engines read, each as "<voice>: <text>".
QStringList said();
/// The service restarts: every engine made so far fails each reading from
/// now on, as on a connection the daemon dropped, and crashes setting its
/// rate; engines made later read.
void restartService();
/// How often engines tried to reach the service (each made, and each call to
/// one that could not reach it), since the last `script`.
int connectionAttempts();
} // namespace ScriptedSpeech

/// A speech daemon on a local socket that speaks enough of the daemon's
/// protocol for Qt's speech-dispatcher engine: it answers every command,
/// lists one Mandarin voice, and reports each reading begun as it takes it.
/// It can stop answering (as a daemon stopped by a signal), answer again,
/// and end (as a killed one: every connection drops), at once or as it takes
/// a given command. It serves from a thread of its own, so that a test may
/// block on the speech engine.
class FakeSpeechDaemon
{
public:
    explicit FakeSpeechDaemon(const QString& socketPath);
    /// On this machine's network port `port` instead (0: one free, then the
    /// same at each start).
    explicit FakeSpeechDaemon(quint16 port);
    ~FakeSpeechDaemon();
    FakeSpeechDaemon(const FakeSpeechDaemon&) = delete;
    FakeSpeechDaemon& operator=(const FakeSpeechDaemon&) = delete;
    /// Starts taking connections; false when the socket could not be made.
    bool start();
    /// Ends: every connection drops, and no more are taken.
    void end();
    /// Ends, from now on, as it takes the first command that begins with
    /// what the regular expression `pattern` matches (in any case),
    /// unanswered; empty for never.
    void endAt(const QString& pattern);
    /// Stops answering: what is sent meanwhile waits.
    void freeze();
    /// Answers again, what waited first.
    void thaw();
    /// The texts taken, in order.
    [[nodiscard]] QStringList readings() const;
    /// The commands taken, in order (a reading's text not among them; the
    /// "." alone that ends it is).
    [[nodiscard]] QStringList commands() const;
    /// The network port, once started there.
    [[nodiscard]] quint16 port() const;

private:
    class Server;
    QThread* m_thread;
    Server* m_server;
};

/// Writes `seconds` of a 440 Hz tone as a real voice clip (AAC in .m4a) at
/// `path`; false when the clip could not be written.
bool writeToneClip(const QString& path, double seconds);

/// Installs the fakes (capture, recogniser, a temporary clip folder) for the
/// lifetime of the object.
class ScopedVoiceKit
{
public:
    ScopedVoiceKit()
    {
        AudioCaptureProvider::setShared(&capture);
        SpeechRecognizer::setShared(&recognizer);
        NRVoiceStore::setBaseDirectory(folder.path());
    }
    ~ScopedVoiceKit()
    {
        AudioCaptureProvider::setShared(nullptr);
        SpeechRecognizer::setShared(nullptr);
        NRVoiceStore::setBaseDirectory({});
    }
    /// Clip files in the folder (finished or not).
    [[nodiscard]] QStringList files() const;

    QTemporaryDir folder;
    FakeCaptureProvider capture;
    ScriptedRecognizer recognizer;
};
