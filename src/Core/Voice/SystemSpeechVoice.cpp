#include "Core/Voice/SystemSpeechVoice.h"

#include "Core/Voice/ThreadedSpeechEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QMutex>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTextToSpeech>
#include <QTextToSpeechEngine>
#include <QTextToSpeechPlugin>
#include <QVoice>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The local socket the speech library reaches its daemon at: the one
// SPEECHD_ADDRESS names, else the daemon's own default. None where the
// address is on the network (or in a form not read here): that one is the
// library's alone to reach.
std::optional<QString> daemonSocket()
{
    const QString address = qEnvironmentVariable("SPEECHD_ADDRESS");
    if (address.isEmpty() || address == QLatin1String("unix_socket")) {
        QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            runtime = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        return runtime + QLatin1String("/speech-dispatcher/speechd.sock");
    }
    const QLatin1String unixSocket("unix_socket:");
    if (address.startsWith(unixSocket) && address.size() > unixSocket.size())
        return address.mid(unixSocket.size());
    return std::nullopt;
}

// A connection to the daemon at `socket`: its descriptor, or nothing where
// no daemon takes connections there. Not tried (`tried` false) where no
// connection can be made from here at all.
std::optional<int> connectTo(const QString& socket, bool* tried = nullptr)
{
    if (tried)
        *tried = false;
    const QByteArray path = QFile::encodeName(socket);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return std::nullopt; // a path no socket can have: the library's to try
    std::memcpy(address.sun_path, path.constData(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    if (tried)
        *tried = true;
    int connected = -1;
    do {
        connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (connected < 0 && errno == EINTR);
    if (connected == 0)
        return fd;
    ::close(fd);
    return std::nullopt;
}

// Whether a daemon takes connections at `socket`. The connection is closed
// at once, unused.
bool answers(const QString& socket)
{
    bool tried = false;
    const std::optional<int> fd = connectTo(socket, &tried);
    if (fd)
        ::close(*fd);
    return fd || !tried;
}

// Runs `arguments` of the speech daemon's program and waits for it: its
// wait status, or nothing where it could not be run.
std::optional<int> runSpeechDaemon(const QByteArray& program, QList<QByteArray> arguments)
{
    std::vector<char*> argv { const_cast<char*>(program.constData()) };
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Its greeting and complaints go to its own log, not to our output.
    posix_spawn_file_actions_t files;
    if (posix_spawn_file_actions_init(&files) != 0)
        return std::nullopt;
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
    const int spawned = posix_spawn(&pid, program.constData(), &files, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    pid_t waited = -1;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid)
        return std::nullopt;
    return status;
}

// How starting the speech daemon went.
enum class DaemonStart {
    /// It answers (or it is the speech library's to reach, on the network).
    Answers,
    /// None can be started here: none installed, or it refused to start.
    None,
    /// One started and ended before it answered (killed as it started).
    Ended,
};

// Starts the speech daemon unless one runs, as the speech library would,
// and tells whether the library can reach it. The library would start it
// itself, by forking this whole process: copying the window's page tables,
// then a copy-on-write fault on every page the window writes next, for the
// rest of the run (a tenth of a second and more on the first read-aloud,
// half a second more at the end). posix_spawn shares the memory until the
// daemon's program is loaded, which costs the window nothing. A daemon on a
// local socket that does not answer even then is not handed to the library,
// which would only fork to start it once more, in vain.
DaemonStart startSpeechDaemon()
{
    const std::optional<QString> socket = daemonSocket();
    if (!socket || answers(*socket))
        return DaemonStart::Answers;
    const QByteArray program = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")));
    if (program.isEmpty())
        return DaemonStart::None;
    // With "--spawn" it leaves a running daemon alone and starts none where
    // the user turned starting on demand off; it returns once the daemon it
    // started is ready.
    QList<QByteArray> arguments { QByteArrayLiteral("--spawn") };
    if (!qEnvironmentVariableIsEmpty("SPEECHD_ADDRESS")) {
        arguments << QByteArrayLiteral("--communication-method") << QByteArrayLiteral("unix_socket")
                  << QByteArrayLiteral("--socket-path") << QFile::encodeName(*socket);
    }
    const std::optional<int> status = runSpeechDaemon(program, std::move(arguments));
    if (answers(*socket))
        return DaemonStart::Answers;
    // It exits with an error where it refuses to start (starting on demand
    // turned off, a socket it cannot make), and with success only once the
    // daemon it forked listens: a signal, or success with nothing listening,
    // is a daemon that was there and was killed.
    if (status && (WIFSIGNALED(*status) || (WIFEXITED(*status) && WEXITSTATUS(*status) == 0)))
        return DaemonStart::Ended;
    return DaemonStart::None;
}

// Qt's engines that never reached their speech service. The speech-dispatcher
// engine connects anew at any call, starting a daemon, for seconds: these
// hold no connection and are kept, never destroyed: in a list that is never
// destroyed either, so that they stay reachable to the end (a list destroyed
// with the program's statics would leave them lost to the leak checker).
QMutex g_unconnectedLock;
QList<QTextToSpeechEngine*>* const g_unconnected = new QList<QTextToSpeechEngine*>;

// Qt's speech engine `name` ("speechd", "flite"; the first installed where
// empty), made from its plugin and driven directly rather than through
// QTextToSpeech, which asks the engine for the rate it has before it sets
// one: the speech library crashes on a question whose answer a daemon that
// ended never gave, where a setting or a reading only fails. Null where no
// plugin has that name.
QTextToSpeechEngine* makeEngine(QString name)
{
    if (name.isEmpty())
        name = QTextToSpeech::availableEngines().value(0);
    if (name.isEmpty())
        return nullptr;
    const auto isNamed = [&name](const QJsonObject& plugin) {
        const QJsonObject data = plugin.value(QLatin1String("MetaData")).toObject();
        return plugin.value(QLatin1String("IID")).toString()
            == QLatin1String(qobject_interface_iid<QTextToSpeechPlugin*>())
            && (data.value(QLatin1String("Provider")).toString() == name
                || data.value(QLatin1String("Keys")).toArray().contains(name));
    };
    QObject* instance = nullptr;
    for (const QStaticPlugin& plugin : QPluginLoader::staticPlugins()) {
        if (isNamed(plugin.metaData())) {
            instance = plugin.instance();
            break;
        }
    }
    // Where QTextToSpeech finds them: a "texttospeech" folder of a library path.
    for (const QString& path : QCoreApplication::libraryPaths()) {
        const QDir folder(path + QStringLiteral("/texttospeech"));
        for (const QString& file : folder.entryList(QDir::Files)) {
            if (instance)
                break;
            QPluginLoader loader(folder.filePath(file));
            if (isNamed(loader.metaData()))
                instance = loader.instance();
        }
    }
    auto* plugin = qobject_cast<QTextToSpeechPlugin*>(instance);
    QString error;
    return plugin ? plugin->createTextToSpeechEngine({}, nullptr, &error) : nullptr;
}

// Qt's speech: speech-dispatcher with espeak-ng's Mandarin, flite where it is
// missing. Made, used and destroyed on the speech engine's thread: making it
// starts the speech daemon and reads its voice list, seconds.
class SystemSpeechVoice final : public SpeechVoice
{
public:
    explicit SystemSpeechVoice(const QString& engine)
    {
        if (engine == QLatin1String("speechd")) {
            switch (startSpeechDaemon()) {
            case DaemonStart::None:
                m_cannotSpeak = SpeechEngine::Failure::NoService;
                return;
            case DaemonStart::Ended:
                // The reading failed; the next one starts a daemon anew.
                m_cannotSpeak = SpeechEngine::Failure::Reading;
                return;
            case DaemonStart::Answers:
                // Watched before Qt's engine connects: a daemon that ends
                // meanwhile leaves that engine unconnected or without a
                // voice, as on a machine without a speech service.
                watchDaemon();
                if (m_daemonGone) {
                    // Ended already: the speech library would only fork to
                    // start another.
                    m_cannotSpeak = SpeechEngine::Failure::Reading;
                    return;
                }
                break;
            }
        }
        m_tts = makeEngine(engine);
        if (!m_tts) {
            m_cannotSpeak = SpeechEngine::Failure::NoService;
            return;
        }
        m_tts->setParent(this);
        // Qt's speech-dispatcher engine starts in its error state under a
        // locale that none of its voices is listed under (zh_CN: it lists
        // espeak-ng's Mandarin under C), and speaks all the same. Only an
        // engine that could not start, or has no voice at all, cannot.
        if (m_tts->errorReason() == QTextToSpeech::ErrorReason::Initialization) {
            m_unconnected = true;
            m_cannotSpeak = SpeechEngine::Failure::NoService;
        } else if (m_tts->availableLocales().isEmpty()) {
            m_cannotSpeak = SpeechEngine::Failure::NoVoice;
        } else {
            useChineseVoice();
        }
        if (m_cannotSpeak && daemonEnded(kEndTellsWithinMs))
            m_cannotSpeak = SpeechEngine::Failure::Reading;
        connect(m_tts, &QTextToSpeechEngine::stateChanged, this, [this](QTextToSpeech::State state) {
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
        // From here on an error is a reading that failed (a daemon that was
        // restarted: this connection takes no more text; no sound output):
        // it ends instead of waiting for a sound that never comes.
        connect(m_tts, &QTextToSpeechEngine::errorOccurred, this, [this] {
            m_seenSpeaking = false;
            Q_EMIT failed(SpeechEngine::Failure::Reading);
        });
    }
    ~SystemSpeechVoice() override
    {
        if (m_watch >= 0) {
            delete m_watchNotifier;
            ::close(m_watch);
        }
        if (m_unconnected) {
            m_tts->setParent(nullptr);
            const QMutexLocker lock(&g_unconnectedLock);
            g_unconnected->append(m_tts);
        }
    }

    void say(const QString& text, double rate) override
    {
        m_seenSpeaking = false;
        if (m_cannotSpeak) {
            Q_EMIT failed(*m_cannotSpeak);
            return;
        }
        // Asked afresh: the daemon may have ended while this thread was
        // busy (making the voice), before the watch had its turn. Nothing
        // goes to the speech library over a connection the daemon dropped.
        if (daemonEnded(0)) {
            Q_EMIT failed(SpeechEngine::Failure::Reading);
            return;
        }
        // Set once, and on the engine itself: the speech library crashes on
        // any question over a connection the daemon dropped, and QTextToSpeech
        // asks for the rate the engine has before it sets one. A setting only
        // fails there, as a reading does.
        if (m_rate != rate) {
            m_tts->setRate(rate);
            m_rate = rate;
            if (daemonEnded(0)) {
                Q_EMIT failed(SpeechEngine::Failure::Reading);
                return;
            }
        }
        m_tts->say(text);
    }
    void stop() override
    {
        m_seenSpeaking = false;
        // Nothing sounds; Qt's engine would reach for the service again, or
        // write to a connection the daemon dropped.
        if (!m_cannotSpeak && !daemonEnded(0))
            m_tts->stop(QTextToSpeech::BoundaryHint::Default);
    }

private:
    // Qt's engine never tells that its daemon went away (killed, crashed):
    // its library sees the connection drop and keeps it to itself, and the
    // reading under way never ends. A connection of our own, never written
    // to, is closed by the daemon's end alone, at once.
    void watchDaemon()
    {
        const std::optional<QString> socket = daemonSocket();
        if (!socket)
            return; // on the network: the speech library's alone
        bool tried = false;
        const std::optional<int> fd = connectTo(*socket, &tried);
        if (!fd) {
            // It answered a moment ago.
            m_daemonGone = tried;
            return;
        }
        m_watch = *fd;
        ::fcntl(m_watch, F_SETFL, ::fcntl(m_watch, F_GETFL) | O_NONBLOCK);
        m_watchNotifier = new QSocketNotifier(m_watch, QSocketNotifier::Read, this);
        connect(m_watchNotifier, &QSocketNotifier::activated, this, [this] {
            if (!watchClosed())
                return;
            m_seenSpeaking = false;
            // The reading under way, if any, failed; the next one is read
            // by a new voice, which starts a daemon anew.
            Q_EMIT failed(SpeechEngine::Failure::Reading);
        });
    }

    // Whether our connection to the daemon was closed: by the daemon's end.
    bool watchClosed()
    {
        char unasked[256];
        ssize_t read = 0;
        do {
            read = ::read(m_watch, unasked, sizeof unasked);
        } while (read > 0 || (read < 0 && errno == EINTR));
        if (read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        m_watchNotifier->setEnabled(false);
        m_daemonGone = true;
        return true;
    }

    // Whether the daemon ended since it answered, waiting up to `ms` for our
    // connection to tell: a killed daemon's connections close one after the
    // other, Qt's engine may see its own close first.
    bool daemonEnded(int ms)
    {
        if (m_daemonGone || m_watch < 0)
            return m_daemonGone;
        pollfd watch { m_watch, POLLIN, 0 };
        int ready = 0;
        do {
            ready = ::poll(&watch, 1, ms);
        } while (ready < 0 && errno == EINTR);
        return ready > 0 && watchClosed();
    }

    // Qt 6.4 lists an engine's voices one locale at a time.
    void useChineseVoice()
    {
        const QVoice initial = m_tts->voice();
        QList<QVoice> voices;
        QList<SystemSpeech::VoiceInfo> listed;
        for (const QLocale& locale : m_tts->availableLocales()) {
            m_tts->setLocale(locale);
            if (m_tts->locale() != locale)
                continue;
            for (const QVoice& voice : m_tts->availableVoices()) {
                voices.append(voice);
                listed.append({ voice.name(), voice.locale().name() });
            }
        }
        const qsizetype chosen = SystemSpeech::chineseVoice(listed);
        const QVoice voice = chosen >= 0 ? voices.at(chosen) : initial;
        if (voice == QVoice()) {
            // No voice to go back to (the engine started without one): the
            // daemon's own choice for the default locale's language.
            m_tts->setLocale(QLocale());
            return;
        }
        m_tts->setLocale(voice.locale());
        m_tts->setVoice(voice);
    }

    // How long a voice whose engine could not start waits to learn whether
    // the daemon ended meanwhile: a daemon that lives on, unable to serve,
    // is told that much later.
    static constexpr int kEndTellsWithinMs = 500;

    QTextToSpeechEngine* m_tts = nullptr;
    std::optional<SpeechEngine::Failure> m_cannotSpeak;
    // Qt's engine never reached its daemon: it would connect anew at any call.
    bool m_unconnected = false;
    std::optional<double> m_rate;
    bool m_seenSpeaking = false;
    // Our own connection to the daemon, -1 for none.
    int m_watch = -1;
    QSocketNotifier* m_watchNotifier = nullptr;
    bool m_daemonGone = false;
};

// What a voice's language tag or name says it speaks.
enum class Says { Other, Chinese, Mandarin };

Says whatItSays(const SystemSpeech::VoiceInfo& voice)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    const QString language = voice.language.toLower().section(separators, 0, 0, QString::SectionSkipEmpty);
    const QString name = voice.name.toLower();
    const QStringList words = name.split(separators, Qt::SkipEmptyParts);
    if (language == QLatin1String("cmn") || words.contains(QLatin1String("cmn"))
        || name.contains(QLatin1String("mandarin")) || name.contains(QStringLiteral("普通话")))
        return Says::Mandarin;
    if (language == QLatin1String("zh") || language == QLatin1String("zho") || words.contains(QLatin1String("zh"))
        || name.contains(QLatin1String("chinese")) || name.contains(QStringLiteral("中文"))
        || name.contains(QStringLiteral("汉语")))
        return Says::Chinese;
    return Says::Other;
}

} // namespace

namespace SystemSpeech {

qsizetype chineseVoice(const QList<VoiceInfo>& voices)
{
    qsizetype chinese = -1;
    for (qsizetype i = 0; i < voices.size(); ++i) {
        const QLocale locale(voices.at(i).language);
        if (locale.language() != QLocale::Chinese)
            continue;
        if (locale.territory() == QLocale::China)
            return i;
        if (chinese < 0)
            chinese = i;
    }
    if (chinese >= 0)
        return chinese;
    qsizetype saysChinese = -1;
    for (qsizetype i = 0; i < voices.size(); ++i) {
        const Says says = whatItSays(voices.at(i));
        if (says == Says::Mandarin)
            return i;
        if (says == Says::Chinese && saysChinese < 0)
            saysChinese = i;
    }
    return saysChinese;
}

std::unique_ptr<SpeechVoice> makeVoice(const QString& engine)
{
    QString name = engine;
    if (name.isEmpty()) {
        const QStringList engines = QTextToSpeech::availableEngines();
        name = engines.contains(QStringLiteral("speechd")) ? QStringLiteral("speechd")
            : engines.contains(QStringLiteral("flite"))    ? QStringLiteral("flite")
                                                           : QString();
    }
    return std::make_unique<SystemSpeechVoice>(name);
}

} // namespace SystemSpeech
