#include "Core/Voice/SpeechDaemonRelay.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What the relay answers in the daemon's stead once it ended: an error, as
// the daemon's own are (a code of 300 and up, a space, a text).
constexpr char kEndedReply[] = "300 ERR DAEMON ENDED\r\n";

// The longest path a local socket's address holds.
constexpr qsizetype kSocketPathMax = sizeof sockaddr_un::sun_path - 1;

// The address of the local socket at `path`. A longer path than an address
// holds is cut short, as the speech library and its daemon both cut it (so
// that they meet at the shorter path), where `cut` allows; nothing otherwise.
std::optional<sockaddr_un> socketAddress(const QByteArray& path, bool cut)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || (!cut && path.size() > kSocketPathMax))
        return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), std::min(path.size(), kSocketPathMax));
    return address;
}

// How long the listener is left alone once no descriptor was left to take a
// connection with.
constexpr int kListenAgainMs = 100;

// The end of the first whole reply in `replies` (past its last line's line
// break), or -1: a reply's lines read "NNN-text", its last one "NNN text".
qsizetype replyEnd(const QByteArray& replies)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype lineEnd = replies.indexOf("\r\n", from);
        if (lineEnd < 0)
            return -1;
        const bool last = lineEnd - from < 4 || replies.at(from + 3) == ' ';
        from = lineEnd + 2;
        if (last)
            return from;
    }
}

enum class Read { Some, Nothing, End };

// Reads what waits on the connection `fd` into `into`: End where it was
// closed (or broke).
Read readInto(int fd, QByteArray& into)
{
    char buffer[4096];
    ssize_t read = 0;
    do {
        read = ::read(fd, buffer, sizeof buffer);
    } while (read < 0 && errno == EINTR);
    if (read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return Read::Nothing;
    if (read <= 0)
        return Read::End;
    into.append(buffer, read);
    return Read::Some;
}

} // namespace

std::optional<SpeechDaemonAddress> SpeechDaemonAddress::parse(const QByteArray& address, const QString& defaultSocket)
{
    // As the library splits it, at every colon.
    const QList<QByteArray> parts = address.split(':');
    const QByteArray method = parts.value(0);
    SpeechDaemonAddress parsed;
    if (method.isEmpty() || method == "unix_socket") {
        parsed.socket = parts.size() > 1 ? QFile::decodeName(parts.at(1)) : defaultSocket;
        return parsed;
    }
    if (method != "inet_socket")
        return std::nullopt;
    parsed.network = true;
    parsed.host = parts.size() > 1 ? parts.at(1) : QByteArrayLiteral("127.0.0.1");
    // Read as atoi reads it: the leading digits.
    constexpr quint16 kDefaultPort = 6560;
    parsed.port = kDefaultPort;
    if (parts.size() > 2) {
        const QByteArray digits = parts.at(2).trimmed();
        qsizetype end = digits.startsWith('-') || digits.startsWith('+') ? 1 : 0;
        while (end < digits.size() && std::isdigit(static_cast<unsigned char>(digits.at(end))))
            ++end;
        parsed.port = quint16(digits.first(end).toInt());
    }
    return parsed;
}

namespace {

// The first IPv4 address of `host`, as the library takes it.
std::optional<sockaddr_in> resolveHost(const SpeechDaemonAddress& address)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.host.constData(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    sockaddr_in resolved {};
    std::memcpy(&resolved, found->ai_addr, sizeof resolved);
    ::freeaddrinfo(found);
    resolved.sin_port = htons(address.port);
    return resolved;
}

} // namespace

bool isThisMachine(const SpeechDaemonAddress& address)
{
    const std::optional<sockaddr_in> resolved = resolveHost(address);
    return resolved && (ntohl(resolved->sin_addr.s_addr) >> 24) == 127;
}

std::optional<int> connectToSpeechDaemon(const SpeechDaemonAddress& address, bool* tried)
{
    if (tried)
        *tried = false;
    std::optional<sockaddr_un> local;
    std::optional<sockaddr_in> network;
    if (address.network)
        network = resolveHost(address);
    else
        local = socketAddress(QFile::encodeName(address.socket), true);
    const int fd = local || network ? ::socket(local ? AF_UNIX : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -2;
    if (fd == -1)
        return std::nullopt; // no descriptor left: nothing learnt
    if (tried)
        *tried = true;
    if (fd < 0)
        return std::nullopt; // a host that does not resolve, a socket path that is empty
    const auto* to = local ? reinterpret_cast<const sockaddr*>(&*local) : reinterpret_cast<const sockaddr*>(&*network);
    const socklen_t length = local ? sizeof *local : sizeof *network;
    int connected = -1;
    do {
        connected = ::connect(fd, to, length);
    } while (connected < 0 && errno == EINTR);
    if (connected == 0) {
        // As the library does on the network: each command waits for its reply.
        if (network) {
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
        return fd;
    }
    ::close(fd);
    return std::nullopt;
}

// One connection of the speech library, and the daemon's end of it.
struct SpeechDaemonRelay::Link {
    int client = -1;
    // -1 once the daemon ended (or never answered): the relay answers then.
    int daemon = -1;
    // What came and is not yet a whole line (from the library) or a whole
    // reply (from the daemon), and what is yet to be written to each.
    QByteArray fromClient;
    QByteArray fromDaemon;
    QByteArray toClient;
    QByteArray toDaemon;
    // Commands passed on whose reply has not come back whole.
    int unanswered = 0;
    // The library is sending a message's text, line by line up to a "."
    // alone: the daemon took the command that asks for it.
    bool text = false;
    // The library said goodbye: the daemon closes the connection then.
    bool quitting = false;
    bool closed = false;
};

namespace {

// The name of the relay's socket in its folder.
constexpr char kSocketName[] = "/speechd.sock";

// A socket listening at a new folder's `kSocketName` in `parent`, in a
// folder only this user may enter: its descriptor, with the folder, or -1
// where none could be made there (a path too long for a socket address
// included).
int listenIn(const QString& parent, QByteArray& folder)
{
    folder = QFile::encodeName(parent + QStringLiteral("/speech-relay-XXXXXX"));
    if (folder.size() + qsizetype(sizeof kSocketName) - 1 > kSocketPathMax || !::mkdtemp(folder.data()))
        return -1;
    const QByteArray socket = folder + kSocketName;
    const std::optional<sockaddr_un> address = socketAddress(socket, false);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener >= 0 && ::bind(listener, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0
        && ::listen(listener, SOMAXCONN) == 0)
        return listener;
    if (listener >= 0)
        ::close(listener);
    ::unlink(socket.constData());
    ::rmdir(folder.constData());
    return -1;
}

} // namespace

std::unique_ptr<SpeechDaemonRelay> SpeechDaemonRelay::start(const SpeechDaemonAddress& daemon, Ended ended)
{
    // In the user's runtime folder, else in the temporary one, else in a
    // system one short enough for a socket's address: a runtime or temporary
    // folder of a long path leaves no room for one.
    QStringList parents { qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath(), QStringLiteral("/tmp"),
        QStringLiteral("/dev/shm") };
    parents.removeAll(QString());
    parents.removeDuplicates();
    QByteArray folder;
    int listener = -1;
    for (const QString& parent : parents) {
        listener = listenIn(parent, folder);
        if (listener >= 0)
            break;
    }
    if (listener < 0)
        return nullptr;
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        ::close(listener);
        ::unlink((folder + kSocketName).constData());
        ::rmdir(folder.constData());
        return nullptr;
    }
    return std::unique_ptr<SpeechDaemonRelay>(new SpeechDaemonRelay(daemon, folder, listener, wake, std::move(ended)));
}

SpeechDaemonRelay::SpeechDaemonRelay(SpeechDaemonAddress daemon, QByteArray folder, int listener, int wake, Ended ended)
    : m_daemon(std::move(daemon))
    , m_folder(std::move(folder))
    , m_socket(m_folder + kSocketName)
    , m_wake(wake)
    , m_onEnded(std::move(ended))
    , m_listener(listener)
    , m_spare(::open("/dev/null", O_RDONLY | O_CLOEXEC))
    , m_thread([this] { run(); })
{
}

SpeechDaemonRelay::~SpeechDaemonRelay()
{
    const quint64 one = 1;
    while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) { }
    m_thread.join();
    for (const std::unique_ptr<Link>& link : m_links) {
        ::close(link->client);
        if (link->daemon >= 0)
            ::close(link->daemon);
    }
    stopListening();
    ::close(m_wake);
}

void SpeechDaemonRelay::stopListening()
{
    if (m_listener < 0)
        return;
    ::close(std::exchange(m_listener, -1));
    if (m_spare >= 0)
        ::close(std::exchange(m_spare, -1));
    ::unlink(m_socket.constData());
    ::rmdir(m_folder.constData());
}

void SpeechDaemonRelay::run()
{
    std::vector<pollfd> watched;
    for (;;) {
        watched.clear();
        watched.push_back({ m_wake, POLLIN, 0 });
        // Not watched (-1) once closed, or while no descriptor is left.
        watched.push_back({ m_listenLater ? -1 : m_listener, POLLIN, 0 });
        for (const std::unique_ptr<Link>& link : m_links) {
            watched.push_back({ link->client, short(POLLIN | (link->toClient.isEmpty() ? 0 : POLLOUT)), 0 });
            // Watched as long as it is open, so that its end is seen at once.
            watched.push_back({ link->daemon, short(POLLIN | (link->toDaemon.isEmpty() ? 0 : POLLOUT)), 0 });
        }
        const int ready = ::poll(watched.data(), watched.size(), m_listenLater ? kListenAgainMs : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[0].revents)
            return;
        const qsizetype links = qsizetype(m_links.size());
        for (qsizetype i = 0; i < links; ++i) {
            Link& link = *m_links[i];
            const pollfd& client = watched[2 + 2 * i];
            const pollfd& daemon = watched[3 + 2 * i];
            if (daemon.revents && link.daemon >= 0)
                readDaemon(link);
            if (client.revents && !link.closed)
                readClient(link);
        }
        if (watched[1].revents || (m_listenLater && ready == 0)) {
            m_listenLater = false;
            accept();
        }
        for (const std::unique_ptr<Link>& link : m_links) {
            if (!link->closed)
                flush(*link);
        }
        std::erase_if(m_links, [](const std::unique_ptr<Link>& link) {
            if (!link->closed)
                return false;
            ::close(link->client);
            if (link->daemon >= 0)
                ::close(link->daemon);
            return true;
        });
    }
}

void SpeechDaemonRelay::accept()
{
    while (m_listener >= 0) {
        int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0 && (errno == EMFILE || errno == ENFILE) && m_spare >= 0) {
            // Every descriptor is taken: the connection stays pending, and
            // the listener readable. The spare one makes room for it, and the
            // daemon's end of it, if no descriptor is left for that either,
            // is a daemon gone: the library hears errors, not a drop.
            ::close(std::exchange(m_spare, -1));
            client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        }
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // No descriptor (nor a spare one) left, or no memory: looked at
            // again after a while, rather than at once and for ever.
            m_listenLater = errno != EAGAIN && errno != EWOULDBLOCK;
            return;
        }
        // Only this process's own connection, the library's: another
        // program of this user that found the socket does not take it.
        ucred peer {};
        socklen_t size = sizeof peer;
        if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid != ::getpid()) {
            ::close(client);
            continue;
        }
        // The library connects once: the socket goes, and its folder.
        stopListening();
        auto link = std::make_unique<Link>();
        link->client = client;
        if (!m_ended.load()) {
            const std::optional<int> daemon = connectToSpeechDaemon(m_daemon);
            if (daemon) {
                link->daemon = *daemon;
                ::fcntl(link->daemon, F_SETFL, ::fcntl(link->daemon, F_GETFL) | O_NONBLOCK);
            } else {
                // It answered as the voice was made: it ended since.
                daemonGone();
            }
        }
        m_links.push_back(std::move(link));
    }
}

void SpeechDaemonRelay::readClient(Link& link)
{
    const Read read = readInto(link.client, link.fromClient);
    if (read == Read::Nothing)
        return;
    if (read == Read::End) {
        // The library closed it: so does the daemon's end.
        link.closed = true;
        return;
    }
    qsizetype lineEnd = -1;
    while ((lineEnd = link.fromClient.indexOf("\r\n")) >= 0) {
        const QByteArray line = link.fromClient.first(lineEnd);
        link.fromClient.remove(0, lineEnd + 2);
        // A command asks for a reply; so does the end of a message's text,
        // and none of its lines.
        bool asks = true;
        if (link.text) {
            asks = line == ".";
            link.text = !asks;
        } else if (line.trimmed().compare("QUIT", Qt::CaseInsensitive) == 0) {
            link.quitting = true;
        }
        if (link.daemon >= 0) {
            link.toDaemon += line + "\r\n";
            link.unanswered += asks ? 1 : 0;
        } else if (asks) {
            link.toClient += kEndedReply;
        }
    }
}

void SpeechDaemonRelay::readDaemon(Link& link)
{
    const Read read = readInto(link.daemon, link.fromDaemon);
    if (read == Read::Nothing)
        return;
    if (read == Read::End) {
        if (link.quitting)
            link.closed = true; // its goodbye
        else
            daemonGone();
        return;
    }
    qsizetype end = -1;
    while ((end = replyEnd(link.fromDaemon)) >= 0) {
        const QByteArray reply = link.fromDaemon.first(end);
        link.fromDaemon.remove(0, end);
        // The daemon's own news (7xx: a message began, ended) answers nothing.
        if (!reply.startsWith('7') && link.unanswered > 0) {
            --link.unanswered;
            // It takes a message's text now.
            link.text = reply.startsWith("230");
        }
        link.toClient += reply;
    }
}

void SpeechDaemonRelay::flush(Link& link)
{
    const auto write = [](int fd, QByteArray& pending) {
        while (!pending.isEmpty()) {
            const ssize_t written = ::send(fd, pending.constData(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK;
            pending.remove(0, written);
        }
        return true;
    };
    if (link.daemon >= 0 && !write(link.daemon, link.toDaemon) && !link.quitting)
        daemonGone();
    if (!write(link.client, link.toClient))
        link.closed = true;
}

void SpeechDaemonRelay::daemonGone()
{
    if (m_ended.exchange(true))
        return;
    // Told before any error below reaches the library.
    if (m_onEnded)
        m_onEnded();
    for (const std::unique_ptr<Link>& link : m_links) {
        if (link->daemon >= 0)
            ::close(std::exchange(link->daemon, -1));
        link->fromDaemon.clear();
        link->toDaemon.clear();
        // A reply cut short is dropped: the library hears an error instead.
        for (; link->unanswered > 0; --link->unanswered)
            link->toClient += kEndedReply;
    }
}
