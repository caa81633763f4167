#include "Core/Voice/SystemSpeechVoice.h"

#include "Core/Voice/SpeechDaemonRelay.h"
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
#include <QStandardPaths>
#include <QTextToSpeech>
#include <QTextToSpeechEngine>
#include <QTextToSpeechPlugin>
#include <QVoice>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The speech library reads where its daemon is from SPEECHD_ADDRESS, as Qt's
// engine connects (spd_open) while it is made. The environment is the
// user's, unchanged for the whole run, and every program this one starts
// inherits it: the library is handed the relay's address instead, through
// its call that takes one (spd_open2), by a spd_open of our own that Qt's
// engine finds before the library's. It takes the relay only on the thread
// that is making a voice, and only while it does; any other caller gets the
// library's own.

// The library's description of an address (SPDConnectionAddress), as its
// header declares it.
struct SpeechLibraryAddress {
    int method = 0; // a local socket
    char* unixSocketName = nullptr;
    char* inetSocketHost = nullptr;
    int inetSocketPort = 0;
    char* dbusBus = nullptr;
};
using OpenSpeech = void* (*)(const char*, const char*, const char*, int);
using OpenSpeechAt = void* (*)(const char*, const char*, const char*, int, const SpeechLibraryAddress*, int, char**);

// The socket of the relay of the voice this thread is making, and whether
// the library asked for its address since that was set.
thread_local const char* t_relaySocket = nullptr;
thread_local bool t_relayTaken = false;

// The speech library, as Qt's engine loaded it (its own, not the program's,
// symbols: the engine's plugin keeps it to itself).
void* speechLibrary()
{
    static void* const library = ::dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    return library;
}

// Names the relay at `socket` to the library for the span of making Qt's
// engine on this thread, and tells whether the library took it.
class RelayNamed
{
public:
    explicit RelayNamed(QByteArray socket)
        : m_socket(std::move(socket))
    {
        t_relaySocket = m_socket.isEmpty() ? nullptr : m_socket.constData();
        t_relayTaken = false;
    }
    ~RelayNamed() { t_relaySocket = nullptr; }
    RelayNamed(const RelayNamed&) = delete;
    RelayNamed& operator=(const RelayNamed&) = delete;
    [[nodiscard]] static bool taken() { return t_relayTaken; }

private:
    const QByteArray m_socket;
};

} // namespace

extern "C" __attribute__((visibility("default"))) void* spd_open(
    const char* clientName, const char* connectionName, const char* userName, int mode)
{
    void* const library = speechLibrary();
    if (!library)
        return nullptr;
    if (!t_relaySocket) {
        const auto open = reinterpret_cast<OpenSpeech>(::dlsym(library, "spd_open"));
        return open ? open(clientName, connectionName, userName, mode) : nullptr;
    }
    const auto openAt = reinterpret_cast<OpenSpeechAt>(::dlsym(library, "spd_open2"));
    if (!openAt)
        return nullptr;
    t_relayTaken = true;
    SpeechLibraryAddress relay;
    relay.unixSocketName = const_cast<char*>(t_relaySocket);
    char* error = nullptr;
    // The relay listens already: the library never starts a daemon there.
    void* const connection = openAt(clientName, connectionName, userName, mode, &relay, 0, &error);
    std::free(error);
    return connection;
}

namespace {

QByteArray userAddress()
{
    return qgetenv("SPEECHD_ADDRESS");
}

// Where the speech library reaches its daemon: the address the user's
// SPEECHD_ADDRESS names, else the daemon's own socket. None for a method the
// library does not know either.
std::optional<SpeechDaemonAddress> daemonAddress()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return SpeechDaemonAddress::parse(userAddress(), runtime + QLatin1String("/speech-dispatcher/speechd.sock"));
}

// Whether a daemon takes connections at `address`. The connection is closed
// at once, unused.
bool answers(const SpeechDaemonAddress& address)
{
    bool tried = false;
    const std::optional<int> fd = connectToSpeechDaemon(address, &tried);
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
    /// It answers (or nothing could be learnt: no descriptor left).
    Answers,
    /// None is installed.
    None,
    /// None answers at the address, and none could be started there: it
    /// refused to start (starting on demand turned off, an address its
    /// settings do not name), or the address is another machine's, or in a
    /// form the library does not know.
    Refused,
    /// One started and ended before it answered (killed as it started).
    Ended,
};

// The addresses at which the daemon's program refused to start, this run. It
// takes a second or two to refuse: a tap that finds nothing there again is
// told at once instead. An address that answers again is forgotten, and a
// daemon the user starts there is found. Never destroyed: a voice thread
// left to a call may still be starting a daemon as the program ends.
QMutex g_refusedLock;
QStringList* const g_refused = new QStringList;

QString refusalKey(const SpeechDaemonAddress& address)
{
    return address.network ? QString::fromLatin1(address.host) + QLatin1Char(':') + QString::number(address.port)
                           : address.socket;
}

// Starts the speech daemon unless one runs, as the speech library would,
// and tells whether the library can reach it. The library would start it
// itself, by forking this whole process: copying the window's page tables,
// then a copy-on-write fault on every page the window writes next, for the
// rest of the run (a tenth of a second and more on the first read-aloud,
// half a second more at the end). posix_spawn shares the memory until the
// daemon's program is loaded, which costs the window nothing. A daemon that
// does not answer even then is not handed to the library, which would only
// fork to start it once more, in vain.
DaemonStart startSpeechDaemon(const std::optional<SpeechDaemonAddress>& address)
{
    if (!address)
        return DaemonStart::Refused;
    const QString key = refusalKey(*address);
    if (answers(*address)) {
        const QMutexLocker lock(&g_refusedLock);
        g_refused->removeAll(key);
        return DaemonStart::Answers;
    }
    const QByteArray program = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")));
    if (program.isEmpty())
        return DaemonStart::None;
    // The library starts none for another machine.
    if (address->network && !isThisMachine(*address))
        return DaemonStart::Refused;
    {
        const QMutexLocker lock(&g_refusedLock);
        if (g_refused->contains(key))
            return DaemonStart::Refused;
    }
    // With "--spawn" it leaves a running daemon alone and starts none where
    // the user turned starting on demand off; it returns once the daemon it
    // started is ready.
    QList<QByteArray> arguments { QByteArrayLiteral("--spawn") };
    if (address->network) {
        arguments << QByteArrayLiteral("--communication-method") << QByteArrayLiteral("inet_socket")
                  << QByteArrayLiteral("--port") << QByteArray::number(address->port);
    } else if (!userAddress().isEmpty()) {
        arguments << QByteArrayLiteral("--communication-method") << QByteArrayLiteral("unix_socket")
                  << QByteArrayLiteral("--socket-path") << QFile::encodeName(address->socket);
    }
    const std::optional<int> status = runSpeechDaemon(program, std::move(arguments));
    if (answers(*address))
        return DaemonStart::Answers;
    // It exits with an error where it refuses to start (starting on demand
    // turned off, an address its settings do not name: "mismatch in socket
    // names"), and with success only once the daemon it forked listens: a
    // signal, or success with nothing listening, is a daemon that was there
    // and was killed.
    if (status && (WIFSIGNALED(*status) || (WIFEXITED(*status) && WEXITSTATUS(*status) == 0)))
        return DaemonStart::Ended;
    if (status) {
        const QMutexLocker lock(&g_refusedLock);
        g_refused->append(key);
    }
    return DaemonStart::Refused;
}

// Qt's engines that are never called again: those that never reached their
// speech service (the speech-dispatcher engine connects anew at any call,
// starting a daemon, for seconds), and those whose library fell out of step
// with its daemon (it would wait for ever on a reply the daemon does not owe).
// Kept, never destroyed, in a list that is never destroyed either, so that
// they stay reachable to the end (a list destroyed with the program's statics
// would leave them lost to the leak checker).
QMutex g_keptLock;
QList<QTextToSpeechEngine*>* const g_kept = new QList<QTextToSpeechEngine*>;

// The plugin of Qt's speech engine `name` ("speechd", "flite"; the first
// installed where empty). Its engine is made and driven directly rather than
// through QTextToSpeech, which asks the engine for the rate it has before it
// sets one: the speech library crashes on a question whose answer a daemon
// that ended never gave, where a setting or a reading only fails. Null where
// no plugin has that name.
QTextToSpeechPlugin* enginePlugin(QString name)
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
    return qobject_cast<QTextToSpeechPlugin*>(instance);
}

// Qt's speech: speech-dispatcher with espeak-ng's Mandarin, flite where it is
// missing. Made, used and destroyed on the speech engine's thread: making it
// starts the speech daemon and reads its voice list, seconds.
class SystemSpeechVoice final : public SpeechVoice
{
public:
    explicit SystemSpeechVoice(const QString& engine)
    {
        const bool speechd = engine == QLatin1String("speechd");
        const std::optional<SpeechDaemonAddress> address = speechd ? daemonAddress() : std::nullopt;
        if (speechd) {
            switch (startSpeechDaemon(address)) {
            case DaemonStart::None:
                m_cannotSpeak = SpeechEngine::Failure::NoService;
                return;
            case DaemonStart::Refused:
                m_cannotSpeak = SpeechEngine::Failure::Unreachable;
                return;
            case DaemonStart::Ended:
                // The reading failed; the next one starts a daemon anew.
                m_cannotSpeak = SpeechEngine::Failure::Reading;
                return;
            case DaemonStart::Answers:
                break;
            }
        }
        QTextToSpeechPlugin* plugin = enginePlugin(engine);
        if (!plugin) {
            m_cannotSpeak = SpeechEngine::Failure::NoService;
            return;
        }
        // Relayed before Qt's engine connects: a daemon that ends meanwhile
        // leaves that engine without a voice, and never crashes it. Without a
        // relay (no socket of its own could be made: no descriptor left) the
        // reading fails rather than risk the program on the library alone.
        if (speechd && !relayTo(*address)) {
            m_cannotSpeak = SpeechEngine::Failure::Reading;
            return;
        }
        QString error;
        bool relayTaken = false;
        {
            const RelayNamed named(m_relay ? m_relay->socketPath() : QByteArray());
            m_tts = plugin->createTextToSpeechEngine({}, nullptr, &error);
            relayTaken = RelayNamed::taken();
        }
        if (!m_tts) {
            m_cannotSpeak = SpeechEngine::Failure::NoService;
            return;
        }
        m_tts->setParent(this);
        // The library reached its daemon on its own (another build of Qt's
        // engine, which does not ask for its address as it is made): the
        // program is not left to it.
        if (speechd && !relayTaken) {
            m_cannotSpeak = SpeechEngine::Failure::Reading;
            return;
        }
        // Qt's speech-dispatcher engine starts in its error state under a
        // locale that none of its voices is listed under (zh_CN: it lists
        // espeak-ng's Mandarin under C), and speaks all the same. Only an
        // engine that could not start, or has no voice at all, cannot.
        if (m_tts->errorReason() == QTextToSpeech::ErrorReason::Initialization) {
            m_keep = true;
            m_cannotSpeak = speechd ? SpeechEngine::Failure::Unreachable : SpeechEngine::Failure::NoService;
        } else if (m_tts->availableLocales().isEmpty()) {
            m_cannotSpeak = SpeechEngine::Failure::NoVoice;
        } else {
            useChineseVoice();
        }
        // The relay knows of the daemon's end before the engine hears of it.
        if (daemonGone())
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
            // A call that failed with the daemon still there may have left
            // the library out of step with it (a text it did not send whole,
            // after the daemon took the command that asks for one): the
            // daemon would take the next command as text, and the library
            // wait for its reply for ever. It is called no more.
            if (!daemonGone())
                m_keep = true;
            Q_EMIT failed(SpeechEngine::Failure::Reading);
        });
    }
    ~SystemSpeechVoice() override
    {
        if (m_keep) {
            m_tts->setParent(nullptr);
            const QMutexLocker lock(&g_keptLock);
            g_kept->append(m_tts);
        } else {
            // Before the relay it talks through goes: it says goodbye there.
            delete m_tts;
        }
        m_relay.reset();
    }

    void say(const QString& text, double rate) override
    {
        m_seenSpeaking = false;
        if (m_cannotSpeak) {
            Q_EMIT failed(*m_cannotSpeak);
            return;
        }
        // Asked afresh: the daemon may have ended while this thread was
        // busy (making the voice), before the relay's word came through.
        if (daemonGone()) {
            Q_EMIT failed(SpeechEngine::Failure::Reading);
            return;
        }
        // Set once, and on the engine itself (see enginePlugin). A setting
        // that failed as the daemon ended fails silently; the reading then
        // fails too, answered by the relay, which tells of the end besides.
        if (m_rate != rate) {
            m_tts->setRate(rate);
            m_rate = rate;
        }
        m_tts->say(text);
    }
    void stop() override
    {
        m_seenSpeaking = false;
        // Nothing sounds; Qt's engine would reach for the service again,
        // write to a connection the daemon dropped, or wait on one out of
        // step for ever.
        if (!m_cannotSpeak && !m_keep && !daemonGone())
            m_tts->stop(QTextToSpeech::BoundaryHint::Default);
    }

private:
    // Qt's engine never tells that its daemon went away (killed, crashed):
    // its library sees the connection drop and keeps it to itself, and the
    // reading under way never ends. The speech library reaches the daemon
    // through a relay of this voice's, which tells of its end. False where
    // no relay could be made.
    bool relayTo(const SpeechDaemonAddress& daemon)
    {
        m_relay = SpeechDaemonRelay::start(daemon, [this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_seenSpeaking = false;
                    // The reading under way, if any, failed; the next
                    // one is read by a new voice, which starts a daemon
                    // anew.
                    Q_EMIT failed(SpeechEngine::Failure::Reading);
                },
                Qt::QueuedConnection);
        });
        return m_relay != nullptr;
    }

    // Whether the daemon ended since it answered.
    [[nodiscard]] bool daemonGone() const { return m_relay && m_relay->daemonEnded(); }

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

    QTextToSpeechEngine* m_tts = nullptr;
    std::optional<SpeechEngine::Failure> m_cannotSpeak;
    // Qt's engine is called no more, and kept (see g_kept).
    bool m_keep = false;
    std::optional<double> m_rate;
    bool m_seenSpeaking = false;
    // Between Qt's engine and its daemon.
    std::unique_ptr<SpeechDaemonRelay> m_relay;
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
