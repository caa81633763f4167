#include "Core/Voice/SpeechDaemonRelay.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

std::optional<sockaddr_un> socketAddress(const QByteArray& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || path.size() >= qsizetype(sizeof address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), path.size());
    return address;
}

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

std::optional<int> connectToSpeechDaemon(const QString& socket, bool* tried)
{
    if (tried)
        *tried = false;
    const std::optional<sockaddr_un> address = socketAddress(QFile::encodeName(socket));
    if (!address)
        return std::nullopt; // a path no socket can have: the library's to try
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    if (tried)
        *tried = true;
    int connected = -1;
    do {
        connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    } while (connected < 0 && errno == EINTR);
    if (connected == 0)
        return fd;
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

std::unique_ptr<SpeechDaemonRelay> SpeechDaemonRelay::start(const QString& daemonSocket, Ended ended)
{
    // A folder of our own that only this user may enter: in their runtime
    // folder, else in the temporary one.
    QByteArray folder;
    for (const QString& parent : { qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath() }) {
        if (parent.isEmpty())
            continue;
        folder = QFile::encodeName(parent + QStringLiteral("/speech-relay-XXXXXX"));
        if (::mkdtemp(folder.data()))
            break;
        folder.clear();
    }
    if (folder.isEmpty())
        return nullptr;
    const QByteArray socket = folder + "/speechd.sock";
    const std::optional<sockaddr_un> address = socketAddress(socket);
    const int listener = address ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
    const int wake = listener >= 0 ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
    if (wake < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0
        || ::listen(listener, SOMAXCONN) != 0) {
        if (wake >= 0)
            ::close(wake);
        if (listener >= 0)
            ::close(listener);
        ::unlink(socket.constData());
        ::rmdir(folder.constData());
        return nullptr;
    }
    return std::unique_ptr<SpeechDaemonRelay>(
        new SpeechDaemonRelay(daemonSocket, folder, listener, wake, std::move(ended)));
}

SpeechDaemonRelay::SpeechDaemonRelay(QString daemonSocket, QByteArray folder, int listener, int wake, Ended ended)
    : m_daemonSocket(std::move(daemonSocket))
    , m_folder(std::move(folder))
    , m_listener(listener)
    , m_wake(wake)
    , m_onEnded(std::move(ended))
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
    ::close(m_listener);
    ::close(m_wake);
    ::unlink((m_folder + "/speechd.sock").constData());
    ::rmdir(m_folder.constData());
}

QByteArray SpeechDaemonRelay::address() const
{
    return "unix_socket:" + m_folder + "/speechd.sock";
}

void SpeechDaemonRelay::run()
{
    std::vector<pollfd> watched;
    for (;;) {
        watched.clear();
        watched.push_back({ m_wake, POLLIN, 0 });
        watched.push_back({ m_listener, POLLIN, 0 });
        for (const std::unique_ptr<Link>& link : m_links) {
            watched.push_back({ link->client, short(POLLIN | (link->toClient.isEmpty() ? 0 : POLLOUT)), 0 });
            // Watched as long as it is open, so that its end is seen at once.
            watched.push_back({ link->daemon, short(POLLIN | (link->toDaemon.isEmpty() ? 0 : POLLOUT)), 0 });
        }
        if (::poll(watched.data(), watched.size(), -1) < 0) {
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
        if (watched[1].revents)
            accept();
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
    for (;;) {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            return;
        auto link = std::make_unique<Link>();
        link->client = client;
        if (!m_ended.load()) {
            const std::optional<int> daemon = connectToSpeechDaemon(m_daemonSocket);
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
