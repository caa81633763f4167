#include "Core/Voice/NRSpeechSpeaker.h"

#include "Core/Voice/ThreadedSpeechEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QTextToSpeech>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Starts the speech daemon unless one runs, and returns once it listens.
// The speech library would start it itself, by forking this whole process:
// copying the window's page tables, then a copy-on-write fault on every page
// the window writes next, stalled it for a tenth of a second and more on the
// first read-aloud. posix_spawn shares the memory until the daemon's program
// is loaded, which costs the window nothing. Where this cannot start it, the
// library still does.
void startSpeechDaemon()
{
    // A daemon named by the user is theirs to start.
    if (!qEnvironmentVariableIsEmpty("SPEECHD_ADDRESS"))
        return;
    const QByteArray program = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")));
    if (program.isEmpty())
        return;
    // With "--spawn" it leaves a running daemon alone and starts none where
    // the user turned starting on demand off; it returns once the daemon it
    // started is ready.
    char* argv[] = { const_cast<char*>(program.constData()), const_cast<char*>("--spawn"), nullptr };
    // Its greeting and complaints go to its own log, not to our output.
    posix_spawn_file_actions_t files;
    if (posix_spawn_file_actions_init(&files) != 0)
        return;
    for (const int fd : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO })
        posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The daemon gets no signal this thread blocks.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &files, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
}

// Qt's speech: speech-dispatcher with a Mandarin voice, flite where it is
// missing. Made, used and destroyed on the speech engine's thread: making it
// starts the speech daemon and reads its voice list, seconds.
class SystemSpeechVoice final : public SpeechVoice
{
public:
    SystemSpeechVoice()
    {
        const QStringList engines = QTextToSpeech::availableEngines();
        const QString name = engines.contains(QStringLiteral("speechd")) ? QStringLiteral("speechd")
            : engines.contains(QStringLiteral("flite"))                  ? QStringLiteral("flite")
                                                                         : QString();
        if (name == QLatin1String("speechd"))
            startSpeechDaemon();
        m_tts = name.isEmpty() ? new QTextToSpeech(this) : new QTextToSpeech(name, this);
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        if (m_tts->availableLocales().contains(chinese))
            m_tts->setLocale(chinese);
        connect(m_tts, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
            if (state == QTextToSpeech::Speaking) {
                if (!std::exchange(m_seenSpeaking, true))
                    Q_EMIT began();
            } else if ((state == QTextToSpeech::Ready || state == QTextToSpeech::Error) && m_seenSpeaking) {
                // Only a reading that really began can end; the stop of an
                // earlier one, reported late, is not this reading's end.
                m_seenSpeaking = false;
                Q_EMIT finished();
            }
        });
    }

    void say(const QString& text, double rate) override
    {
        m_seenSpeaking = false;
        if (m_tts->state() == QTextToSpeech::Error) {
            // No engine to speak with (no daemon, no voice): the reading
            // ends here instead of waiting for a sound that never comes.
            Q_EMIT finished();
            return;
        }
        m_tts->setRate(rate);
        m_tts->say(text);
    }
    void stop() override
    {
        m_seenSpeaking = false;
        m_tts->stop();
    }

private:
    QTextToSpeech* m_tts = nullptr;
    bool m_seenSpeaking = false;
};

} // namespace

NRSpeechSpeaker::NRSpeechSpeaker(QObject* parent)
    : QObject(parent)
{
}

NRSpeechSpeaker& NRSpeechSpeaker::shared()
{
    static NRSpeechSpeaker* instance = new NRSpeechSpeaker(qApp);
    return *instance;
}

NRSpeechSpeaker* NRSpeechSpeaker::create(QQmlEngine*, QJSEngine*)
{
    NRSpeechSpeaker* s = &shared();
    QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    return s;
}

SpeechEngine& NRSpeechSpeaker::engine()
{
    if (!m_engine) {
        if (!m_systemEngine)
            m_systemEngine = new ThreadedSpeechEngine([] { return std::make_unique<SystemSpeechVoice>(); }, this);
        attach(m_systemEngine);
    }
    return *m_engine;
}

void NRSpeechSpeaker::attach(SpeechEngine* engine)
{
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    m_engine = engine;
    if (m_engine) {
        // A late report of a replaced reading leaves the current one alone.
        connect(m_engine, &SpeechEngine::started, this, [this](quint64 token) {
            if (token && token == m_readingToken)
                setPreparing(false);
        });
        connect(m_engine, &SpeechEngine::ended, this, [this](quint64 token) {
            if (token && token == m_readingToken)
                endReading();
        });
    }
}

void NRSpeechSpeaker::setEngine(SpeechEngine* engine)
{
    if (m_engine)
        m_engine->stop();
    endReading();
    attach(engine);
}

void NRSpeechSpeaker::toggle(const QString& messageID, const QString& text)
{
    if (!m_speaking.isEmpty() && m_speaking == messageID) {
        // Stops a reading still being prepared as well: it never sounds.
        m_readingToken = 0;
        engine().stop();
        endReading();
        return;
    }
    speak(messageID, text);
}

void NRSpeechSpeaker::speak(const QString& messageID, const QString& text)
{
    const QString words = scrub(text);
    if (words.isEmpty())
        return;
    SpeechEngine& e = engine();
    m_readingToken = 0;
    e.stop();
    m_readingToken = ++m_token;
    setSpeaking(messageID);
    // Until the engine reports the sound began (at once, or seconds later
    // when it is still being made).
    setPreparing(true);
    e.speak(words, kRate, m_readingToken);
}

QString NRSpeechSpeaker::scrub(const QString& text)
{
    QString t = text;
    for (const char* mark : { "**", "__", "`", "## ", "# ", "> " })
        t.remove(QString::fromLatin1(mark));
    t.remove(QChar(0x258D));
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    t.replace(spaces, QStringLiteral(" "));
    t = t.trimmed();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, t);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count == kMaxCharacters) {
            const qsizetype end = finder.position();
            return t.left(end);
        }
    }
    return t;
}

void NRSpeechSpeaker::endReading()
{
    m_readingToken = 0;
    setSpeaking(QString());
    setPreparing(false);
}

void NRSpeechSpeaker::setPreparing(bool preparing)
{
    if (m_preparing == preparing)
        return;
    m_preparing = preparing;
    Q_EMIT preparingChanged();
}

void NRSpeechSpeaker::setSpeaking(const QString& id)
{
    if (m_speaking == id)
        return;
    m_speaking = id;
    Q_EMIT speakingMessageIDChanged();
}

#include "moc_NRSpeechSpeaker.cpp"
