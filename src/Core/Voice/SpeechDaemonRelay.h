#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

/// Where a speech daemon takes connections: a local socket, or a host and
/// port on the network.
struct SpeechDaemonAddress {
    /// The local socket.
    QString socket;
    /// Or the host and port on the network.
    QByteArray host;
    quint16 port = 0;
    bool network = false;

    /// The address SPEECHD_ADDRESS names, read as the speech library reads it
    /// ("unix_socket:PATH", "inet_socket:HOST:PORT", each part optional; a
    /// colon ends each); `defaultSocket` where it names no socket, or is
    /// empty. Nothing for a method the library does not know.
    static std::optional<SpeechDaemonAddress> parse(const QByteArray& address, const QString& defaultSocket);
};

/// A connection to the speech daemon at `address`: its descriptor, or nothing
/// where no daemon takes connections there (a host that does not resolve
/// included). Not tried (`tried` false) where no socket could be made here
/// (no descriptor left). A socket path longer than a socket address holds is
/// cut short, as the speech library and its daemon cut it.
std::optional<int> connectToSpeechDaemon(const SpeechDaemonAddress& address, bool* tried = nullptr);

/// Whether the host of a network `address` is this machine: where the speech
/// library would start a daemon for it.
bool isThisMachine(const SpeechDaemonAddress& address);

/// A go-between for the speech library and its daemon. The library drops a
/// connection the daemon closed and then crashes on the next question it
/// asks there (a rate, the module in use: the answer it reads is missing),
/// and it may be asking one as the daemon ends; its write to a connection the
/// daemon closed can end the program too (SIGPIPE). The relay listens on a
/// socket of its own, in a folder only this user may enter, takes the one
/// connection this process makes there (the library's), then removes its
/// socket and folder, and hands that connection on to the daemon; once the
/// daemon ended, it keeps the library's connection open and answers each
/// command there itself, with an error, so that every call of the library
/// fails and none crashes. It only ever passes whole replies on, and the
/// daemon's end fails the commands still waiting for one.
class SpeechDaemonRelay
{
public:
    /// Called on the relay's thread, once, as the daemon ends (or turns out
    /// to be gone as the library connects): before any error is answered.
    using Ended = std::function<void()>;

    /// A relay to the daemon at `daemon`, or null where no socket of its own
    /// could be made (no folder where one fits a socket address, no
    /// descriptor left).
    static std::unique_ptr<SpeechDaemonRelay> start(const SpeechDaemonAddress& daemon, Ended ended);
    /// Ends its thread, closes every connection and removes its socket.
    ~SpeechDaemonRelay();
    SpeechDaemonRelay(const SpeechDaemonRelay&) = delete;
    SpeechDaemonRelay& operator=(const SpeechDaemonRelay&) = delete;

    /// The relay's socket, where the speech library finds it.
    [[nodiscard]] QByteArray socketPath() const { return m_socket; }
    /// Whether the daemon ended: told before the library hears of it.
    [[nodiscard]] bool daemonEnded() const { return m_ended.load(); }

private:
    struct Link;
    SpeechDaemonRelay(SpeechDaemonAddress daemon, QByteArray folder, int listener, int wake, Ended ended);
    void run();
    void accept();
    void stopListening();
    void readClient(Link& link);
    void readDaemon(Link& link);
    void flush(Link& link);
    void daemonGone();

    const SpeechDaemonAddress m_daemon;
    const QByteArray m_folder;
    const QByteArray m_socket;
    // Written to end the thread.
    const int m_wake;
    const Ended m_onEnded;
    std::atomic<bool> m_ended { false };
    // The relay's thread's alone from here on. The listener is closed, and
    // its socket and folder removed, once the library's connection came.
    int m_listener;
    // Kept open for a connection that comes when every other descriptor is
    // taken: closed to take it (see accept).
    int m_spare = -1;
    // No descriptor was left to take a connection: the listener is watched
    // again only after a while, not at once, which would only spin.
    bool m_listenLater = false;
    std::vector<std::unique_ptr<Link>> m_links;
    std::thread m_thread;
};
