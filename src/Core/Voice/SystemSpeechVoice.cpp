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
#include <QWaitCondition>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// SPEECHD_ADDRESS tells the speech library where its daemon is. The library
// reads it only as it connects, which Qt's engine does as it is made: a
// voice names its relay there from just before it makes that engine until
// the relay took the library's connection, and the user's own address is in
// place again from then on (every program this one starts inherits its
// environment). One voice at a time names its relay.
QMutex g_addressLock;
QWaitCondition g_addressFree;
// The relay's address a voice named (empty for none), and the user's entry
// it replaced ("SPEECHD_ADDRESS=...", null for none).
QByteArray g_relayAddress;
char* g_userEntry = nullptr;

// The environments put in place here, and the entries made for them: never
// freed, as another thread's getenv may still be walking one. (setenv would
// free or move the array it grows under such a reader, and unsetenv moves
// the entries within it.)
std::vector<std::unique_ptr<char*[]>>* const g_environments = new std::vector<std::unique_ptr<char*[]>>;
std::vector<std::unique_ptr<char[]>>* const g_entries = new std::vector<std::unique_ptr<char[]>>;

constexpr char kAddressName[] = "SPEECHD_ADDRESS=";

bool isAddressEntry(const char* entry)
{
    return std::strncmp(entry, kAddressName, sizeof kAddressName - 1) == 0;
}

// Puts in place a copy of the environment whose SPEECHD_ADDRESS entry is
// `entry` (none where null): the one pointer a reader takes is swapped, and
// what it walks stays as it was.
void replaceAddressEntry(char* entry)
{
    std::vector<char*> entries;
    for (char** at = environ; at && *at; ++at) {
        if (!isAddressEntry(*at))
            entries.push_back(*at);
    }
    if (entry)
        entries.push_back(entry);
    entries.push_back(nullptr);
    auto environment = std::make_unique<char*[]>(entries.size());
    std::copy(entries.begin(), entries.end(), environment.get());
    __atomic_store_n(&environ, environment.get(), __ATOMIC_RELEASE);
    g_environments->push_back(std::move(environment));
}

QByteArray userAddress()
{
    const QMutexLocker lock(&g_addressLock);
    if (g_relayAddress.isEmpty())
        return qgetenv("SPEECHD_ADDRESS");
    return g_userEntry ? QByteArray(g_userEntry + sizeof kAddressName - 1) : QByteArray();
}

// Names the relay at `address` to the speech library, once no other voice's
// relay is named (another voice's library connects at once).
void pointLibraryAt(const QByteArray& address)
{
    QMutexLocker lock(&g_addressLock);
    while (!g_relayAddress.isEmpty())
        g_addressFree.wait(&g_addressLock);
    g_userEntry = nullptr;
    for (char** at = environ; at && *at && !g_userEntry; ++at) {
        if (isAddressEntry(*at))
            g_userEntry = *at;
    }
    const QByteArray entry = kAddressName + address;
    auto copy = std::make_unique<char[]>(entry.size() + 1);
    std::memcpy(copy.get(), entry.constData(), entry.size() + 1);
    g_relayAddress = address;
    replaceAddressEntry(copy.get());
    g_entries->push_back(std::move(copy));
}

// Gives the user's address back, where the relay at `relayAddress` is still
// named.
void restoreUserAddress(const QByteArray& relayAddress)
{
    const QMutexLocker lock(&g_addressLock);
    if (g_relayAddress != relayAddress)
        return;
    replaceAddressEntry(g_userEntry);
    g_relayAddress.clear();
    g_userEntry = nullptr;
    g_addressFree.wakeAll();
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
    if (answers(*address))
        return DaemonStart::Answers;
    const QByteArray program = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")));
    if (program.isEmpty())
        return DaemonStart::None;
    // The library starts none for another machine.
    if (address->network && !isThisMachine(*address))
        return DaemonStart::Refused;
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
        m_tts = plugin->createTextToSpeechEngine({}, nullptr, &error);
        // The library connected as the engine was made, if at all.
        if (m_relay)
            restoreUserAddress(m_relay->address());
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
        // Set once, and on the engine itself (see enginePlugin).
        if (m_rate != rate) {
            m_tts->setRate(rate);
            m_rate = rate;
        }
        // A setting that failed as the daemon ended fails silently; the
        // reading would only fail after it.
        if (daemonGone()) {
            Q_EMIT failed(SpeechEngine::Failure::Reading);
            return;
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
    // through a relay of this voice's, which tells of its end, and is pointed
    // at it until it connected. False where no relay could be made.
    bool relayTo(const SpeechDaemonAddress& daemon)
    {
        m_relay = SpeechDaemonRelay::start(
            daemon,
            [this] {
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
            },
            restoreUserAddress);
        if (!m_relay)
            return false;
        pointLibraryAt(m_relay->address());
        return true;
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
