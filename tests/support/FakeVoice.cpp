// The scripted speech engine is a static plugin of the test binaries; a
// plugin's metadata is built for static linking only with this set before
// Qt's plugin header is read.
#define QT_STATICPLUGIN

#include "FakeVoice.h"

#include "Core/Voice/ClipWriter.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextToSpeechEngine>
#include <QTextToSpeechPlugin>
#include <QVoice>

#include <QCoro/QCoroSignal>

#include <cmath>
#include <optional>
#include <vector>

// Stands in for the microphone, the speech recogniser, Qt's text-to-speech engine and a speech
// daemon, so that a test decides when each of them starts, answers, fails or goes away. The
// capture and recogniser fakes keep the callbacks they are given and call them when the test asks.
// The scripted Qt engines take their behaviour from a script shared by the whole process behind
// one mutex, so a script has to be set before the engine it is meant for is made. The daemon
// serves its sockets on its own thread, and each public call on it is run there while the caller
// waits.
bool writeToneClip(const QString& path, double seconds)
{
    ClipWriter writer;
    if (!writer.open(path, 16000, 1))
        return false;
    // The sample count is cut to a whole number: 0.5 s at 16000 Hz gives 8000 mono samples.
    std::vector<float> pcm(size_t(seconds * 16000));
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = float(0.3 * std::sin(2 * M_PI * 440.0 * double(i) / 16000.0));
    writer.write(pcm.data(), qsizetype(pcm.size()));
    return writer.finish();
}

QCoro::Task<bool> FakeAudioCapture::start()
{
    ++starts;
    bool ok = startResult;
    if (holdStarts) {
        QPointer<FakeAudioCapture> self(this);
        // The wait only hears a completion emitted while it is suspended here, so `completeStart`
        // has to come after `start`. When ten minutes pass without one, the result is empty and
        // counts as a failed start.
        const std::optional<bool> result
            = co_await qCoro(this, &FakeAudioCapture::startCompleted, std::chrono::minutes(10));
        // The capture may be destroyed during the wait. The guarded pointer is then null, and the
        // coroutine has to leave before it touches a member.
        if (!self)
            co_return false;
        ok = result.value_or(false);
    }
    running = ok;
    co_return ok;
}

void FakeAudioCapture::completeStart(bool ok)
{
    Q_EMIT startCompleted(ok);
}

// Generates the tone block by block and hands each block to the tap before making the next. It
// does not look at `running`, so sound can be fed to a capture that was not started or was already
// stopped.
void FakeAudioCapture::feed(double seconds, double amplitude)
{
    const qint64 total = qint64(std::llround(seconds * format.sampleRate));
    qint64 done = 0;
    while (done < total) {
        // The last block holds only what is left: 0.1 s at 48000 Hz is 4800 frames, which in
        // blocks of 2048 go out as 2048, 2048 and 704.
        const qint64 frames = std::min<qint64>(AudioCapture::kBufferFrames, total - done);
        AudioBuffer buffer;
        buffer.channels = format.channels;
        buffer.sampleRate = format.sampleRate;
        buffer.samples.resize(frames * format.channels);
        for (qint64 f = 0; f < frames; ++f) {
            // The phase counts frames across calls, so a second `feed` continues the wave where
            // the first left it instead of jumping back to zero.
            const double v = amplitude * std::sin(2 * M_PI * 440.0 * double(m_phase++) / format.sampleRate);
            for (int c = 0; c < format.channels; ++c)
                buffer.samples[f * format.channels + c] = float(v);
        }
        if (m_tap)
            m_tap(buffer);
        done += frames;
    }
}

// `configure` runs before the caller gets the capture, so a test can set its format or a held
// start in time. Ownership goes to the caller; `last` is a plain pointer, usable only while the
// caller keeps the capture.
std::unique_ptr<AudioCapture> FakeCaptureProvider::create()
{
    auto capture = std::make_unique<FakeAudioCapture>();
    if (configure)
        configure(*capture);
    last = capture.get();
    return capture;
}

namespace {
class ScriptedLive final : public LiveRecognition
{
public:
    explicit ScriptedLive(bool* cancelled)
        : m_cancelled(cancelled)
    {
    }
    void append(const AudioBuffer&) override { }
    void endAudio() override { }
    void cancel() override { *m_cancelled = true; }

private:
    // Points at the recogniser's `liveCancelled`, so the recogniser has to outlive the session.
    // All sessions of one recogniser share that flag.
    bool* m_cancelled;
};

class ScriptedFileTask final : public RecognitionTask
{
public:
    void cancel() override { }
};
} // namespace

// Clears the cancelled flag and replaces the previous callback, so `partial` reaches only the
// newest session. Cancelling leaves the callback in place: a partial text sent after it still
// arrives.
std::shared_ptr<LiveRecognition> ScriptedRecognizer::startLive(std::function<void(QString)> onPartial)
{
    ++liveStarts;
    liveCancelled = false;
    m_partial = std::move(onPartial);
    return std::make_shared<ScriptedLive>(&liveCancelled);
}

// Keeps only the latest callback; the path is ignored. The task's `cancel` does nothing, so
// `answerFile` still delivers after a cancellation.
std::shared_ptr<RecognitionTask> ScriptedRecognizer::recognizeFile(
    const QString&, std::function<void(std::optional<QString>)> onResult)
{
    ++fileStarts;
    m_fileResult = std::move(onResult);
    return std::make_shared<ScriptedFileTask>();
}

void ScriptedRecognizer::partial(const QString& text)
{
    if (m_partial)
        m_partial(text);
}

void ScriptedRecognizer::answerFile(std::optional<QString> text)
{
    if (m_fileResult)
        m_fileResult(std::move(text));
}

QStringList ScopedVoiceKit::files() const
{
    // Hidden files are asked for too, so a clip under a name with a leading dot is counted. A
    // folder that does not exist yet gives an empty list.
    return QDir(folder.path() + QStringLiteral("/NRVoice")).entryList(QDir::Files | QDir::Hidden);
}

namespace {
// Guards the four variables below, which engines and tests may reach from different threads.
QMutex scriptLock;
ScriptedSpeech::Script currentScript;
QStringList saidSoFar;
// Number of restarts so far. `script` leaves it alone, so an engine cut off by a restart stays cut
// off under a new script.
int serviceRuns = 0;
int attempts = 0;
} // namespace

// Engines copy what they need when they are made, so a new script changes only those made
// afterwards.
void ScriptedSpeech::script(const Script& script)
{
    const QMutexLocker lock(&scriptLock);
    currentScript = script;
    saidSoFar.clear();
    attempts = 0;
}

QStringList ScriptedSpeech::said()
{
    const QMutexLocker lock(&scriptLock);
    return saidSoFar;
}

void ScriptedSpeech::restartService()
{
    const QMutexLocker lock(&scriptLock);
    ++serviceRuns;
}

int ScriptedSpeech::connectionAttempts()
{
    const QMutexLocker lock(&scriptLock);
    return attempts;
}

namespace {
// What a client of the fake daemon sent and is owed.
struct DaemonClient {
    // Bytes received but not yet handled: a line still lacking its CRLF, or whole lines that
    // arrived while the daemon was frozen.
    QByteArray pending;
    bool receivingText = false;
    QByteArray text;
};
} // namespace

// Lives on the daemon's thread.
class FakeSpeechDaemon::Server : public QObject
{
public:
    explicit Server(QString path)
        : m_path(std::move(path))
    {
    }
    explicit Server(quint16 port)
        : m_port(port)
    {
    }

    bool start()
    {
        // Ending first makes a second start a clean restart: the old server and its connections
        // are gone before the address is taken again.
        end();
        m_frozen = false;
        // An empty path selects the network port.
        if (m_path.isEmpty()) {
            auto* server = new QTcpServer(this);
            m_server = server;
            if (!server->listen(QHostAddress::LocalHost, m_port))
                return false;
            // With port 0 the system picks a free one. Keeping it here makes the next start listen
            // on the same number, so clients can reconnect.
            m_port = server->serverPort();
            connect(server, &QTcpServer::newConnection, this, [this, server] {
                // One signal may stand for several waiting connections, so the queue is emptied
                // each time.
                while (QTcpSocket* client = server->nextPendingConnection()) {
                    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
                    serve(client, [client] { client->disconnectFromHost(); });
                }
            });
            return true;
        }
        auto* server = new QLocalServer(this);
        m_server = server;
        // A socket file left by an earlier run would make `listen` fail.
        QLocalServer::removeServer(m_path);
        if (!server->listen(m_path))
            return false;
        connect(server, &QLocalServer::newConnection, this, [this, server] {
            while (QLocalSocket* client = server->nextPendingConnection()) {
                connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
                serve(client, [client] { client->disconnectFromServer(); });
            }
        });
        return true;
    }
    void end()
    {
        if (!m_server)
            return;
        // Sockets handed out by the server are its children, which is how they are found here.
        // Aborting drops them at once, without sending what is still buffered.
        for (QLocalSocket* client : m_server->findChildren<QLocalSocket*>())
            client->abort();
        for (QTcpSocket* client : m_server->findChildren<QTcpSocket*>())
            client->abort();
        // The member is cleared as the server is deleted, so another `end` finds nothing to do.
        delete std::exchange(m_server, nullptr);
    }
    void freeze() { m_frozen = true; }
    void endAt(const QString& pattern)
    {
        m_endAt.reset();
        if (!pattern.isEmpty())
            m_endAt.emplace(
                QStringLiteral("^(?:") + pattern + QLatin1Char(')'), QRegularExpression::CaseInsensitiveOption);
    }
    void thaw()
    {
        m_frozen = false;
        if (!m_server)
            return;
        // Bytes read while frozen already sit in `pending`, and the socket will not announce them
        // again. Emitting the signal by hand runs each handler over them.
        for (QIODevice* client : m_server->findChildren<QIODevice*>())
            Q_EMIT client->readyRead();
    }
    [[nodiscard]] quint16 port() const { return m_port; }

    QStringList readings;
    QStringList commands;

private:
    // Splits a client's bytes into lines and handles them one at a time. The state is shared with
    // the handler and so lasts as long as the connection. `hangUp` is passed in because the two
    // socket classes close through differently named calls.
    void serve(QIODevice* client, const std::function<void()>& hangUp)
    {
        auto state = std::make_shared<DaemonClient>();
        connect(client, &QIODevice::readyRead, client, [this, client, hangUp, state] {
            // Read even while frozen, so what the client sends is kept for `thaw`.
            state->pending += client->readAll();
            while (!m_frozen) {
                // Only complete lines are handled. From "QUIT\r\nGE" the line "QUIT" is taken, and
                // "GE" waits for the rest.
                const qsizetype end = state->pending.indexOf("\r\n");
                if (end < 0)
                    return;
                const QByteArray line = state->pending.first(end);
                state->pending.remove(0, end + 2);
                // Between SPEAK and the lone "." lines are text, not commands, so they are neither
                // listed in `commands` nor compared with the `endAt` pattern.
                if (state->receivingText && line != ".") {
                    state->text += line;
                    continue;
                }
                commands.append(QString::fromUtf8(line));
                if (m_endAt && m_endAt->match(QString::fromUtf8(line)).hasMatch()) {
                    // Killed as it took the command: after this handler,
                    // whose socket the end destroys.
                    m_frozen = true;
                    QMetaObject::invokeMethod(
                        this, [this] { this->end(); }, Qt::QueuedConnection);
                    return;
                }
                // Only the closing "." gets here in text mode. For SPEAK, "Hi", "." the commands
                // are "SPEAK" and ".", the reading is "Hi", and the first message gets the replies
                // 225-1 and 701-1.
                if (state->receivingText) {
                    state->receivingText = false;
                    readings.append(QString::fromUtf8(std::exchange(state->text, {})));
                    const QByteArray id = QByteArray::number(++m_messages);
                    client->write("225-" + id + "\r\n225 OK MESSAGE QUEUED\r\n");
                    client->write("701-" + id + "\r\n701-1\r\n701 BEGIN\r\n");
                    continue;
                }
                state->receivingText = line.toUpper() == "SPEAK";
                answer(client, line.toUpper(), hangUp);
            }
        });
    }

    // Expects the command in upper case, as `serve` passes it. The order of the tests matters: GET
    // OUTPUT_MODULE has to come before the general "GET ", which would otherwise answer it with 0.
    void answer(QIODevice* client, const QByteArray& command, const std::function<void()>& hangUp)
    {
        if (command == "SPEAK") {
            client->write("230 OK RECEIVING DATA\r\n");
        } else if (command.startsWith("LIST OUTPUT_MODULES")) {
            client->write("250-espeak-ng\r\n250 OK MODULE LIST SENT\r\n");
        } else if (command.startsWith("LIST SYNTHESIS_VOICES")) {
            client->write("249-English (America)\ten-us\tnone\r\n"
                          "249-Chinese (Mandarin, latin as English)\tcmn\tnone\r\n249 OK VOICE LIST SENT\r\n");
        } else if (command.startsWith("GET OUTPUT_MODULE")) {
            client->write("251-espeak-ng\r\n251 OK GET RETURNED\r\n");
        } else if (command.startsWith("GET ")) {
            client->write("251-0\r\n251 OK GET RETURNED\r\n");
        } else if (command.startsWith("CANCEL")) {
            client->write("213 OK CANCELED\r\n");
            // The cancel event names the newest message: after two readings it is 703-2. Before
            // the first reading there is no message to report.
            if (m_messages > 0) {
                const QByteArray id = QByteArray::number(m_messages);
                client->write("703-" + id + "\r\n703-1\r\n703 CANCELED\r\n");
            }
        } else if (command.startsWith("QUIT")) {
            client->write("231 HAPPY HACKING\r\n");
            hangUp();
        } else {
            client->write("200 OK\r\n");
        }
    }

    QString m_path;
    quint16 m_port = 0;
    // Either a QTcpServer or a QLocalServer, hence the common base; null while the daemon is
    // ended.
    QObject* m_server = nullptr;
    bool m_frozen = false;
    std::optional<QRegularExpression> m_endAt;
    int m_messages = 0;
};

// The server has no parent, since Qt does not move an object with a parent to another thread.
// Nothing listens until `start`.
FakeSpeechDaemon::FakeSpeechDaemon(const QString& socketPath)
    : m_thread(new QThread)
    , m_server(new Server(socketPath))
{
    m_server->moveToThread(m_thread);
    m_thread->start();
}

FakeSpeechDaemon::FakeSpeechDaemon(quint16 port)
    : m_thread(new QThread)
    , m_server(new Server(port))
{
    m_server->moveToThread(m_thread);
    m_thread->start();
}

// Like the other calls here, blocks until the daemon's thread has run the lambda, so locals can be
// captured by reference and the server needs no lock. Calling it on the daemon's own thread would
// deadlock.
quint16 FakeSpeechDaemon::port() const
{
    quint16 port = 0;
    QMetaObject::invokeMethod(
        m_server, [this, &port] { port = m_server->port(); }, Qt::BlockingQueuedConnection);
    return port;
}

FakeSpeechDaemon::~FakeSpeechDaemon()
{
    Server* server = m_server;
    // The server and its sockets have to be destroyed on the thread they live on, so this comes
    // before the thread's event loop is told to quit.
    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

bool FakeSpeechDaemon::start()
{
    bool started = false;
    QMetaObject::invokeMethod(
        m_server, [this, &started] { started = m_server->start(); }, Qt::BlockingQueuedConnection);
    return started;
}

void FakeSpeechDaemon::end()
{
    QMetaObject::invokeMethod(
        m_server, [this] { m_server->end(); }, Qt::BlockingQueuedConnection);
}

void FakeSpeechDaemon::freeze()
{
    QMetaObject::invokeMethod(
        m_server, [this] { m_server->freeze(); }, Qt::BlockingQueuedConnection);
}

void FakeSpeechDaemon::endAt(const QString& pattern)
{
    QMetaObject::invokeMethod(
        m_server, [this, pattern] { m_server->endAt(pattern); }, Qt::BlockingQueuedConnection);
}

void FakeSpeechDaemon::thaw()
{
    QMetaObject::invokeMethod(
        m_server, [this] { m_server->thaw(); }, Qt::BlockingQueuedConnection);
}

QStringList FakeSpeechDaemon::readings() const
{
    QStringList all;
    QMetaObject::invokeMethod(
        m_server, [this, &all] { all = m_server->readings; }, Qt::BlockingQueuedConnection);
    return all;
}

QStringList FakeSpeechDaemon::commands() const
{
    QStringList all;
    QMetaObject::invokeMethod(
        m_server, [this, &all] { all = m_server->commands; }, Qt::BlockingQueuedConnection);
    return all;
}

class ScriptedQtSpeechEngine final : public QTextToSpeechEngine
{
public:
    explicit ScriptedQtSpeechEngine(QObject* parent)
        : QTextToSpeechEngine(parent)
    {
        ScriptedSpeech::Script script;
        {
            const QMutexLocker lock(&scriptLock);
            script = currentScript;
            // Remembers the service run this engine belongs to. An engine made in run 0 counts as
            // dropped once `restartService` has raised the counter to 1.
            m_serviceRun = serviceRuns;
            ++attempts;
        }
        m_failsToSay = script.failsToSay;
        if (script.failsToStart) {
            m_connected = false;
            setError(QTextToSpeech::ErrorReason::Initialization);
            return;
        }
        for (const ScriptedSpeech::Voice& v : script.voices)
            m_voices.append(createVoice(v.name, v.locale, QVoice::Unknown, QVoice::Other, {}));
        // Tries the exact default locale, then the language with its default territory: with en_GB
        // as default and only an en_US voice, the second try finds it.
        if (!setLocale(QLocale()) && !setLocale(QLocale(QLocale().language())))
            setError(QTextToSpeech::ErrorReason::Configuration);
    }

    QList<QLocale> availableLocales() const override
    {
        QList<QLocale> locales;
        for (const QVoice& v : m_voices) {
            if (!locales.contains(v.locale()))
                locales.append(v.locale());
        }
        return locales;
    }
    QList<QVoice> availableVoices() const override
    {
        QList<QVoice> voices;
        for (const QVoice& v : m_voices) {
            if (v.locale() == m_voice.locale())
                voices.append(v);
        }
        return voices;
    }
    void say(const QString& text) override
    {
        if (!reconnect())
            return;
        bool dropped = false;
        {
            // The lock covers only the check and the record. It is released before any signal is
            // emitted, because a slot may call `said`, which takes the same non-recursive mutex.
            const QMutexLocker lock(&scriptLock);
            dropped = m_serviceRun != serviceRuns;
            if (!m_failsToSay && !dropped)
                saidSoFar.append(m_voice.name() + QStringLiteral(": ") + text);
        }
        if (m_failsToSay || dropped) {
            setError(QTextToSpeech::ErrorReason::Input);
            return;
        }
        // Both changes are emitted before `say` returns, so listeners see the whole reading within
        // the call.
        setState(QTextToSpeech::Speaking);
        setState(QTextToSpeech::Ready);
    }
    void stop(QTextToSpeech::BoundaryHint) override
    {
        if (!reconnect())
            return;
        // Leaves an error state as it is. As `say` ends its own reading, Speaking is met here only
        // when a slot calls `stop` during that signal.
        if (m_state == QTextToSpeech::Speaking)
            setState(QTextToSpeech::Ready);
    }
    void pause(QTextToSpeech::BoundaryHint) override { }
    void resume() override { }
    double rate() const override { return 0; }
    bool setRate(double) override
    {
        // As the speech library does over a connection the daemon dropped.
        const QMutexLocker lock(&scriptLock);
        if (m_serviceRun != serviceRuns)
            qFatal("speech rate set over a dropped connection");
        return true;
    }
    double pitch() const override { return 0; }
    bool setPitch(double) override { return true; }
    double volume() const override { return 1; }
    bool setVolume(double) override { return true; }
    QLocale locale() const override { return m_voice.locale(); }
    // Takes the first voice whose locale is equal; without one the current voice stays and the
    // call returns false.
    bool setLocale(const QLocale& locale) override
    {
        for (const QVoice& v : m_voices) {
            if (v.locale() == locale) {
                m_voice = v;
                return true;
            }
        }
        return false;
    }
    QVoice voice() const override { return m_voice; }
    bool setVoice(const QVoice& voice) override
    {
        if (!m_voices.contains(voice))
            return false;
        m_voice = voice;
        return true;
    }
    QTextToSpeech::State state() const override { return m_state; }
    QTextToSpeech::ErrorReason errorReason() const override { return m_error; }
    QString errorString() const override { return {}; }

private:
    // An engine that could not reach its service tries again, and fails again.
    bool reconnect()
    {
        if (m_connected)
            return true;
        {
            const QMutexLocker lock(&scriptLock);
            ++attempts;
        }
        setError(QTextToSpeech::ErrorReason::Initialization);
        return false;
    }
    void setState(QTextToSpeech::State state)
    {
        m_state = state;
        Q_EMIT stateChanged(state);
    }
    void setError(QTextToSpeech::ErrorReason reason)
    {
        // Stored before the state changes, so a slot on `stateChanged` already reads the new
        // reason.
        m_error = reason;
        setState(QTextToSpeech::Error);
        Q_EMIT errorOccurred(reason, QString());
    }

    QList<QVoice> m_voices;
    QVoice m_voice;
    QTextToSpeech::State m_state = QTextToSpeech::Ready;
    QTextToSpeech::ErrorReason m_error = QTextToSpeech::ErrorReason::NoError;
    bool m_failsToSay = false;
    bool m_connected = true;
    int m_serviceRun = 0;
};

class ScriptedSpeechPlugin : public QObject, public QTextToSpeechPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.qt.speech.tts.plugin/6.0" FILE "FakeVoice.json")
    Q_INTERFACES(QTextToSpeechPlugin)

public:
    // Returns an engine even when the script makes it fail; the failure shows in the engine's
    // error state, not in a null pointer or the error string.
    QTextToSpeechEngine* createTextToSpeechEngine(const QVariantMap&, QObject* parent, QString*) const override
    {
        return new ScriptedQtSpeechEngine(parent);
    }
};

#include "FakeVoice.moc"
