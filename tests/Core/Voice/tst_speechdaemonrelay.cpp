// The relay between the speech library and its daemon, against a daemon the
// test scripts byte by byte: whose connection it takes, where a reply ends,
// and what the library hears when the daemon ends.

#include "TestMain.h"

#include "Core/Voice/SpeechDaemonRelay.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

sockaddr_un socketAddress(const QByteArray& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::min<size_t>(path.size(), sizeof address.sun_path - 1));
    return address;
}

// A connection to the local socket at `path`, or -1.
int connectTo(const QByteArray& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = socketAddress(path);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t now = ::send(fd, bytes.constData() + written, bytes.size() - written, MSG_NOSIGNAL);
        if (now < 0 && errno == EINTR)
            continue;
        if (now <= 0)
            return false;
        written += now;
    }
    return true;
}

// Reads from `fd` until what came holds `size` bytes, the connection ends or
// the wait runs out; what came.
QByteArray readUpTo(int fd, qsizetype size)
{
    QByteArray got;
    while (got.size() < size) {
        pollfd ready { fd, POLLIN, 0 };
        if (::poll(&ready, 1, SORVEX_TEST_WAIT_MS) != 1)
            break;
        char buffer[4096];
        const ssize_t read = ::read(fd, buffer, std::min<qsizetype>(sizeof buffer, size - got.size()));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        got.append(buffer, read);
    }
    return got;
}

// Whether `fd` ends (the other side closed it) before anything comes on it.
bool endsUnread(int fd)
{
    pollfd ready { fd, POLLIN, 0 };
    if (::poll(&ready, 1, SORVEX_TEST_WAIT_MS) != 1)
        return false;
    char byte = 0;
    return ::read(fd, &byte, 1) <= 0;
}

// What the relay answers in the daemon's stead once it ended: an error reply
// of one line, as the daemon's own errors are.
bool isEndedReply(const QByteArray& reply)
{
    return reply.size() > 6 && reply.startsWith('3') && reply.at(3) == ' ' && reply.endsWith("\r\n")
        && reply.indexOf("\r\n") == reply.size() - 2;
}

// A speech daemon the test speaks for: a socket that takes the relay's
// connection, and the library's end of the relay.
class ScriptedDaemon
{
public:
    ScriptedDaemon()
    {
        m_path = QFile::encodeName(m_dir.filePath(QStringLiteral("speechd.sock")));
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = socketAddress(m_path);
        if (m_listener >= 0
            && (::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
                || ::listen(m_listener, 4) != 0)) {
            ::close(std::exchange(m_listener, -1));
        }
    }
    ~ScriptedDaemon()
    {
        for (const int fd : { m_listener, daemon, library }) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    ScriptedDaemon(const ScriptedDaemon&) = delete;
    ScriptedDaemon& operator=(const ScriptedDaemon&) = delete;

    [[nodiscard]] SpeechDaemonAddress address() const { return { QFile::decodeName(m_path) }; }
    /// Whether the relay connected to the daemon: at once, or within the wait.
    [[nodiscard]] bool relayConnects(int waitMs = SORVEX_TEST_WAIT_MS) const
    {
        pollfd ready { m_listener, POLLIN, 0 };
        return ::poll(&ready, 1, waitMs) == 1;
    }
    /// Connects as the library does, and takes the relay's connection to
    /// the daemon that this makes.
    bool connect(const SpeechDaemonRelay& relay)
    {
        library = connectTo(relay.socketPath());
        if (library < 0 || !relayConnects())
            return false;
        daemon = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        return daemon >= 0;
    }
    /// The library sends `command`; the daemon takes it.
    bool command(const QByteArray& command)
    {
        return writeAll(library, command) && readUpTo(daemon, command.size()) == command;
    }
    [[nodiscard]] int listener() const { return m_listener; }
    /// The daemon ends, as a killed one does.
    void end() { ::close(std::exchange(daemon, -1)); }

    int daemon = -1;
    int library = -1;

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
    int m_listener = -1;
};

} // namespace

class TestSpeechDaemonRelay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only this process's own connection, the library's, is taken: another
    // program's is closed unread, and the relay still waits for the
    // library's, which it hands on to the daemon.
    void anotherProcessIsNotRelayed()
    {
        ScriptedDaemon daemon;
        const std::unique_ptr<SpeechDaemonRelay> relay = SpeechDaemonRelay::start(daemon.address(), [] {});
        QVERIFY(relay);
        const QByteArray socket = relay->socketPath();
        const pid_t other = ::fork();
        QVERIFY(other >= 0);
        if (other == 0) {
            // Another program: only calls that are safe after a fork.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un address = socketAddress(socket);
            if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                ::_exit(2);
            ::_exit(endsUnread(fd) ? 0 : 1);
        }
        auto reap = qScopeGuard([other] {
            ::kill(other, SIGKILL);
            ::waitpid(other, nullptr, 0);
        });
        // Whichever comes first: the other program's end, or its connection
        // handed on to the daemon.
        const int otherEnds = int(::syscall(SYS_pidfd_open, other, 0));
        QVERIFY(otherEnds >= 0);
        auto closeOtherEnds = qScopeGuard([otherEnds] { ::close(otherEnds); });
        pollfd watched[] { { otherEnds, POLLIN, 0 }, { daemon.listener(), POLLIN, 0 } };
        QVERIFY(::poll(watched, 2, SORVEX_TEST_WAIT_MS) > 0);
        QVERIFY2(!daemon.relayConnects(0), "another process's connection reached the daemon");
        int status = -1;
        QCOMPARE(::waitpid(other, &status, 0), other);
        reap.dismiss();
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);

        QVERIFY(daemon.connect(*relay));
        QVERIFY(daemon.command("SET SELF CLIENT_NAME \"user:test:main\"\r\n"));
        QVERIFY(writeAll(daemon.daemon, "208 OK CLIENT NAME SET\r\n"));
        QCOMPARE(readUpTo(daemon.library, 24), QByteArray("208 OK CLIENT NAME SET\r\n"));
    }

    // A reply is passed on only whole: its lines read "NNN-text" up to the
    // last, "NNN text". The daemon's news (7xx) while a command waits is no
    // reply to it. A daemon that ends with a reply owed, whole or cut short,
    // answers with an error in its stead, and with nothing of what it began.
    void repliesPassOnlyWhole_data()
    {
        QTest::addColumn<QList<QByteArray>>("daemonWrites");
        QTest::addColumn<bool>("daemonEnds");
        QTest::addColumn<QByteArray>("libraryHears");
        QTest::addColumn<bool>("errorFollows");
        QTest::newRow("a reply of several lines, in pieces")
            << QList<QByteArray> { "249-one\r\n249-t", "wo\r\n249 OK VOICE", " LIST SENT\r\n" } << false
            << QByteArray("249-one\r\n249-two\r\n249 OK VOICE LIST SENT\r\n") << false;
        QTest::newRow("a reply of several lines, cut by the daemon's end")
            << QList<QByteArray> { "249-one\r\n249-two\r\n" } << true << QByteArray() << true;
        QTest::newRow("a line cut by the daemon's end")
            << QList<QByteArray> { "250 O" } << true << QByteArray() << true;
        QTest::newRow("news while the command waits, then its reply")
            << QList<QByteArray> { "701-12\r\n701-3\r\n701 BEGIN\r\n", "200 OK\r\n" } << false
            << QByteArray("701-12\r\n701-3\r\n701 BEGIN\r\n200 OK\r\n") << false;
        QTest::newRow("news while the command waits, then the daemon's end")
            << QList<QByteArray> { "702-12\r\n702-3\r\n702 END\r\n" } << true
            << QByteArray("702-12\r\n702-3\r\n702 END\r\n") << true;
    }
    void repliesPassOnlyWhole()
    {
        QFETCH(QList<QByteArray>, daemonWrites);
        QFETCH(bool, daemonEnds);
        QFETCH(QByteArray, libraryHears);
        QFETCH(bool, errorFollows);
        ScriptedDaemon daemon;
        std::atomic<bool> ended = false;
        const std::unique_ptr<SpeechDaemonRelay> relay
            = SpeechDaemonRelay::start(daemon.address(), [&ended] { ended = true; });
        QVERIFY(relay);
        QVERIFY(daemon.connect(*relay));
        QVERIFY(daemon.command("LIST SYNTHESIS_VOICES\r\n"));
        for (const QByteArray& bytes : daemonWrites)
            QVERIFY(writeAll(daemon.daemon, bytes));
        if (daemonEnds)
            daemon.end();
        QCOMPARE(readUpTo(daemon.library, libraryHears.size()), libraryHears);
        if (errorFollows) {
            const QByteArray error = readUpTo(daemon.library, qstrlen("300 ERR DAEMON ENDED\r\n"));
            QVERIFY2(isEndedReply(error), error.constData());
        }
        QCOMPARE(bool(ended), daemonEnds);
        QCOMPARE(relay->daemonEnded(), daemonEnds);
        if (!daemonEnds)
            return;
        // From then on the relay answers every command itself.
        QVERIFY(writeAll(daemon.library, "GET OUTPUT_MODULE\r\n"));
        const QByteArray error = readUpTo(daemon.library, qstrlen("300 ERR DAEMON ENDED\r\n"));
        QVERIFY2(isEndedReply(error), error.constData());
    }

    // A message's text follows the daemon's "230" to the command that asks
    // for it, up to a "." alone, whatever its lines say: a line of it that
    // reads QUIT is no goodbye, though the daemon's news came between the
    // command and its "230". The daemon that ends then is a daemon gone, and
    // the library hears errors, not its connection closed.
    void aMessagesTextIsNoCommand()
    {
        ScriptedDaemon daemon;
        const std::unique_ptr<SpeechDaemonRelay> relay = SpeechDaemonRelay::start(daemon.address(), [] {});
        QVERIFY(relay);
        QVERIFY(daemon.connect(*relay));
        QVERIFY(daemon.command("SPEAK\r\n"));
        const QByteArray news = "701-12\r\n701-3\r\n701 BEGIN\r\n";
        const QByteArray receiving = "230 OK RECEIVING DATA\r\n";
        QVERIFY(writeAll(daemon.daemon, news + receiving));
        QCOMPARE(readUpTo(daemon.library, news.size() + receiving.size()), news + receiving);
        QVERIFY(daemon.command("QUIT\r\n"));
        daemon.end();
        QVERIFY(writeAll(daemon.library, ".\r\n"));
        const QByteArray error = readUpTo(daemon.library, qstrlen("300 ERR DAEMON ENDED\r\n"));
        QVERIFY2(isEndedReply(error), error.constData());
        QVERIFY(relay->daemonEnded());
    }
};

SORVEX_TEST_MAIN(TestSpeechDaemonRelay)
#include "tst_speechdaemonrelay.moc"
