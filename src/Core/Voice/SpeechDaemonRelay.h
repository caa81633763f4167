#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

/// A connection to the speech daemon at the local socket `socket`: its
/// descriptor, or nothing where no daemon takes connections there. Not tried
/// (`tried` false) where no connection can be made from here at all.
std::optional<int> connectToSpeechDaemon(const QString& socket, bool* tried = nullptr);

/// A go-between for the speech library and its daemon on a local socket. The
/// library drops a connection the daemon closed and then crashes on the next
/// question it asks there (a rate, the module in use: the answer it reads is
/// missing), and it may be asking one as the daemon ends; its write to a
/// connection the daemon closed can end the program too (SIGPIPE). The relay
/// listens on a socket of its own, in a folder only this user may enter, and
/// hands each connection on to the daemon; once the daemon ended, it keeps
/// the library's connections open and answers each command there itself,
/// with an error, so that every call of the library fails and none crashes.
/// It only ever passes whole replies on, and the daemon's end fails the
/// commands still waiting for one.
class SpeechDaemonRelay
{
public:
    /// Called on the relay's thread, once, as the daemon ends (or turns out
    /// to be gone as the library connects): before any error is answered.
    using Ended = std::function<void()>;

    /// A relay to the daemon at `daemonSocket`, or null where no socket of
    /// its own could be made.
    static std::unique_ptr<SpeechDaemonRelay> start(const QString& daemonSocket, Ended ended);
    /// Ends its thread, closes every connection and removes its socket.
    ~SpeechDaemonRelay();
    SpeechDaemonRelay(const SpeechDaemonRelay&) = delete;
    SpeechDaemonRelay& operator=(const SpeechDaemonRelay&) = delete;

    /// Where the speech library finds the relay, in SPEECHD_ADDRESS's form.
    [[nodiscard]] QByteArray address() const;
    /// Whether the daemon ended: told before the library hears of it.
    [[nodiscard]] bool daemonEnded() const { return m_ended.load(); }

private:
    struct Link;
    SpeechDaemonRelay(QString daemonSocket, QByteArray folder, int listener, int wake, Ended ended);
    void run();
    void accept();
    void readClient(Link& link);
    void readDaemon(Link& link);
    void flush(Link& link);
    void daemonGone();

    const QString m_daemonSocket;
    const QByteArray m_folder;
    const int m_listener;
    // Written to end the thread.
    const int m_wake;
    const Ended m_onEnded;
    std::atomic<bool> m_ended { false };
    // The relay's thread's alone.
    std::vector<std::unique_ptr<Link>> m_links;
    std::thread m_thread;
};
