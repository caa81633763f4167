#pragma once

// What the benchmarks of the real window share: the program's window in demo
// mode (on the assistant page or another), a service on loopback that streams one reply,
// the render loop's log of the frames drawn, and each run as a process of its
// own in a home of its own.
//
// Run under an X server (scripts/bench uses Xvfb): the window is drawn through
// OpenGL, as a user's is.

#include "App/SorvexApplication.h"
#include "Core/Platform/FilePanels.h"
#include "Core/State/PageRoutes.h"
#include "Features/Copilot/CopilotPageController.h"
#include "Features/Copilot/CopilotStore.h"
#include "Shared/Network.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace WindowBench {

/// A frame asked for this often keeps the window animating, as the page's
/// backdrop is while the user is at it.
constexpr int kAnimationMs = 16;

/// A GET the service answers with a JSON body: its path, and the body.
using Route = std::pair<QByteArray, QByteArray>;

// The service, on a thread of its own as a real one would be: the chat turn
// streams `reply`, `pieceChars` characters every `pieceMs`; a GET of one of
// `routes` gets its body; every other request is refused as signed out.
class ReplyServer : public QObject
{
public:
    ReplyServer(QString reply, qsizetype pieceChars, int pieceMs, std::vector<Route> routes = {})
        : m_reply(std::move(reply))
        , m_pieceChars(pieceChars)
        , m_pieceMs(pieceMs)
        , m_routes(std::move(routes))
    {
    }

    /// The closing event carries the whole reply, as the service's does,
    /// rather than nothing. Set before the chat turn is asked for.
    void setDoneCarriesReply(bool carries) { m_doneCarriesReply = carries; }

    /// Starts listening on the server's thread; the port.
    quint16 listen()
    {
        quint16 port = 0;
        QMetaObject::invokeMethod(
            this,
            [this, &port] {
                m_server = new QTcpServer(this);
                m_server->listen(QHostAddress::LocalHost);
                port = m_server->serverPort();
                connect(m_server, &QTcpServer::newConnection, this, [this] {
                    while (QTcpSocket* socket = m_server->nextPendingConnection())
                        serve(socket);
                });
            },
            Qt::BlockingQueuedConnection);
        return port;
    }

private:
    void serve(QTcpSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            const QByteArray head = buffer->first(headerEnd);
            static const QRegularExpression lengthField(
                QStringLiteral("(?im)^content-length:\\s*(\\d+)"), QRegularExpression::MultilineOption);
            const auto match = lengthField.match(QString::fromLatin1(head));
            const qsizetype length = match.hasMatch() ? match.captured(1).toLongLong() : 0;
            if (buffer->size() < headerEnd + 4 + length)
                return;
            const QByteArray requestLine = head.first(std::max<qsizetype>(0, head.indexOf("\r\n")));
            buffer->clear();
            if (requestLine.startsWith("POST /api/copilot/chat")) {
                streamReply(socket);
                return;
            }
            for (const Route& route : m_routes) {
                if (requestLine.startsWith("GET " + route.first + " ")) {
                    answer(socket, route.second);
                    return;
                }
            }
            refuse(socket);
        });
    }

    static void answer(QTcpSocket* socket, const QByteArray& body)
    {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
        socket->write(body);
        socket->disconnectFromHost();
    }

    static void refuse(QTcpSocket* socket)
    {
        const QByteArray body = R"({"ok":false,"error":"未登录"})";
        socket->write("HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    void streamReply(QTcpSocket* socket)
    {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                      "Connection: close\r\n\r\n");
        auto* timer = new QTimer(socket);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(m_pieceMs);
        auto at = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, at] {
            if (*at >= m_reply.size()) {
                timer->stop();
                const QJsonObject done
                    = m_doneCarriesReply ? QJsonObject { { QStringLiteral("reply"), m_reply } } : QJsonObject {};
                socket->write("event: done\ndata: " + QJsonDocument(done).toJson(QJsonDocument::Compact) + "\n\n");
                socket->disconnectFromHost();
                return;
            }
            const QString piece = m_reply.mid(*at, m_pieceChars);
            *at += piece.size();
            const QJsonObject data { { QStringLiteral("text"), piece } };
            socket->write("event: delta\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n");
        });
        timer->start();
    }

    QString m_reply;
    qsizetype m_pieceChars;
    int m_pieceMs;
    std::vector<Route> m_routes;
    std::atomic<bool> m_doneCarriesReply = false;
    QTcpServer* m_server = nullptr;
};

// The render loop's log: the time of each frame drawn, and its polish.
struct FrameLog {
    QElapsedTimer clock;
    std::vector<qint64> frames; // ns since the clock started
    std::vector<int> polishMs;
    bool recording = false;
};
inline FrameLog frameLog;
inline QtMessageHandler previousHandler = nullptr;

inline void logHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "qt.scenegraph.time.renderloop") == 0) {
        if (frameLog.recording && message.contains(QLatin1String("rendered"))) {
            frameLog.frames.push_back(frameLog.clock.nsecsElapsed());
            static const QRegularExpression polish(QStringLiteral("polish=(\\d+)"));
            const auto match = polish.match(message);
            frameLog.polishMs.push_back(match.hasMatch() ? match.captured(1).toInt() : -1);
        }
        return;
    }
    previousHandler(type, context, message);
}

/// The longest time without a frame between `from` and `until` (ns on the
/// log's clock), the edges counted as frames.
inline qint64 longestGap(qint64 from, qint64 until)
{
    qint64 longest = 0;
    qint64 last = from;
    for (const qint64 frame : frameLog.frames) {
        if (frame < from || frame > until)
            continue;
        longest = std::max(longest, frame - last);
        last = frame;
    }
    return std::max(longest, until - last);
}

/// Runs the event loop, as the program's own would, until `done` or the time is up.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(10);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

inline void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Finds the item named `name` in `item`'s tree.
inline QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

/// The program's window in demo mode as `options` open it, against a service
/// that streams `reply` to the one message sent (and answers `routes`). Made
/// first thing in a run's process: it sets the environment the program sets
/// before its application exists.
class ProgramWindow
{
public:
    ProgramWindow(int& argc, char** argv, SorvexApplication::Options options, QString reply, qsizetype pieceChars,
        int pieceMs, std::vector<Route> routes = {})
        : m_app(argc, argv)
    {
        // The application first: the service's thread runs an event loop.
        m_serverThread.start();
        m_server = new ReplyServer(std::move(reply), pieceChars, pieceMs, std::move(routes));
        m_server->moveToThread(&m_serverThread);
        const quint16 port = m_server->listen();
        qputenv("SORVEX_BASE_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(port));

        QGuiApplication::setOrganizationName(QStringLiteral("Sorvex"));
        QGuiApplication::setApplicationName(QStringLiteral("Sorvex"));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        options.demoMode = true;
        m_sorvex.emplace(options);
        m_sorvex->start();
        m_engine.emplace();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        FilePanels::useEngine(&*m_engine);
        Network::useForQml(&*m_engine);
        m_engine->load(PageRoutes::url(PageRoutes::MainWindow));
        const QList<QObject*> roots = m_engine->rootObjects();
        window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
        m_animation.setTimerType(Qt::PreciseTimer);
        m_animation.setInterval(kAnimationMs);
    }
    ~ProgramWindow()
    {
        m_serverThread.quit();
        m_serverThread.wait();
        delete m_server;
    }
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    /// Keeps the window drawing a frame every `kAnimationMs` from now on.
    void animate()
    {
        QObject::connect(&m_animation, &QTimer::timeout, window, &QQuickWindow::update, Qt::UniqueConnection);
        m_animation.start();
    }
    void stopAnimating() { m_animation.stop(); }

    /// Posts a key press and its release to the window, as the keyboard would.
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text)
    {
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
    }

    ReplyServer& server() { return *m_server; }
    SorvexApplication& sorvex() { return *m_sorvex; }
    QQmlApplicationEngine& engine() { return *m_engine; }

    QQuickWindow* window = nullptr;

private:
    // As the program sets them (see main.cpp), before the application reads them.
    struct Prepared {
        Prepared()
        {
            qputenv("QSG_ATLAS_WIDTH", "512");
            qputenv("QSG_ATLAS_HEIGHT", "512");
            qputenv("QSG_RENDER_LOOP", "basic");
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
            QLoggingCategory::setFilterRules(QStringLiteral("qt.scenegraph.time.renderloop.debug=true"));
            previousHandler = qInstallMessageHandler(logHandler);
        }
    };

    Prepared m_prepared;
    QGuiApplication m_app;
    QThread m_serverThread;
    ReplyServer* m_server = nullptr;
    std::optional<SorvexApplication> m_sorvex;
    std::optional<QQmlApplicationEngine> m_engine;
    QTimer m_animation;
};

/// The program's window on the assistant page.
class AssistantWindow : public ProgramWindow
{
public:
    AssistantWindow(
        int& argc, char** argv, QString reply, qsizetype pieceChars, int pieceMs, std::vector<Route> routes = {})
        : ProgramWindow(argc, argv, assistantPage(), std::move(reply), pieceChars, pieceMs, std::move(routes))
    {
    }

    /// Waits for the assistant page; false (and says why) when it did not open.
    bool open()
    {
        if (!window) {
            std::fprintf(stderr, "no window\n");
            return false;
        }
        const auto messageList = [this] { return window->findChild<QQuickItem*>(QStringLiteral("messageList")); };
        if (!waitUntil(
                [&] { return messageList() && messageList()->isVisible() && store()->sessionsLoaded(); }, 60000)) {
            std::fprintf(stderr, "the assistant page did not open\n");
            return false;
        }
        return true;
    }

    CopilotStore* store() { return sorvex().copilotStore(); }

    /// Lists the service's conversation "long" of two messages as `title`,
    /// then starts a new conversation and lets it settle: the conversation
    /// is opened from there.
    void listLongConversation(const QString& title)
    {
        CopilotSessionSummary row;
        row.id = QStringLiteral("long");
        row.title = title;
        row.messageCount = 2;
        row.updatedAt = QStringLiteral("2024-05-01T12:00:00.000Z");
        store()->showFixture(true, { row }, {});
        store()->newConversation();
        pause(1500);
    }

    /// A new conversation, settled, with the composer's editor focused: the
    /// composer, or null (and says why) when there is none.
    CopilotComposerController* openComposer()
    {
        store()->newConversation();
        pause(1500);
        QQuickItem* editor = findItem(window->contentItem(), QStringLiteral("chatEditor"));
        auto* page = window->findChild<CopilotPageController*>();
        if (!editor || !page) {
            std::fprintf(stderr, "no composer\n");
            return nullptr;
        }
        editor->forceActiveFocus();
        return page->composer();
    }

    /// Sends a message; true once its reply has arrived whole, within `timeoutMs`.
    bool sendAndAwaitReply(const QString& message, int timeoutMs)
    {
        store()->startSend(message, sorvex().genStore());
        return waitUntil(
            [this] {
                const QList<CopilotMessage>& all = store()->messages();
                return !store()->sending() && all.size() == 2 && !all.constLast().streaming;
            },
            timeoutMs);
    }

private:
    static SorvexApplication::Options assistantPage()
    {
        SorvexApplication::Options options;
        options.section = AppSection::Copilot;
        return options;
    }
};

/// A home of its own for one run: HOME and the XDG folders (a private
/// runtime folder too, where a daemon the run starts keeps its socket) lie in
/// a temporary folder, so no run opens on what an earlier one kept or talks to
/// a daemon an earlier one started. The graphics driver's shader cache alone
/// is shared by the runs of one benchmark, as a user's machine keeps it from
/// run to run: fresh at every run, it would time the compiling of a shader
/// that only one side's act needs (the toast's, on a refused paste), once a
/// machine, rather than the act.
class FreshHome
{
public:
    FreshHome()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    [[nodiscard]] QString runtimeDir() const { return m_dir.filePath(QStringLiteral("runtime")); }
    [[nodiscard]] QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        static const QTemporaryDir shaders;
        environment.insert(QStringLiteral("MESA_SHADER_CACHE_DIR"), shaders.path());
        return environment;
    }

private:
    QTemporaryDir m_dir;
};

/// Runs `program arguments` in `home` and returns the fields of its line
/// "run …" on standard output; nothing when it failed or said nothing.
inline std::optional<QList<QByteArray>> runChild(
    const QString& program, const QStringList& arguments, const FreshHome& home, int timeoutMs)
{
    QProcess child;
    child.setProcessEnvironment(home.environment());
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    if (!child.waitForFinished(timeoutMs) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("run "))
            return line.trimmed().split(' ');
    }
    return std::nullopt;
}

/// The middle of `values` (sorted in place).
inline double median(std::vector<double>& values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values.at(values.size() / 2);
}

/// The process's peak resident memory so far.
inline qint64 peakResidentBytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

/// The middle run's longest frame gap (s) and peak memory growth (bytes).
struct GapAndGrowth {
    double gap = 0;
    double growth = 0;
};

/// What a run prints after its longest gap and peaks: `rest` is the rest of
/// its line (the characters, and whatever the benchmark adds).
using RunDescription = std::function<void(double gap, double before, double after, const QByteArray& rest)>;

/// Runs `program --run ARGUMENTS…` `runs` times, each in a home of its own;
/// each run answers "run <longest gap s> <peak before bytes> <peak after
/// bytes> <characters> …", and `describe` prints it. A run that fails is run
/// again, up to twice in all.
inline GapAndGrowth measureRuns(
    const QString& program, const QStringList& arguments, int runs, const RunDescription& describe)
{
    std::vector<double> gaps;
    std::vector<double> growths;
    int failures = 0;
    for (int run = 0; run < runs; ++run) {
        const FreshHome home;
        const auto fields = runChild(program, QStringList { QStringLiteral("--run") } + arguments, home, 900000);
        if (!fields || fields->size() < 5) {
            std::fprintf(stderr, "run of %s failed\n", qPrintable(arguments.join(QLatin1Char(' '))));
            if (++failures > 2)
                std::exit(1);
            --run;
            continue;
        }
        const double gap = fields->at(1).toDouble();
        const double before = fields->at(2).toDouble();
        const double after = fields->at(3).toDouble();
        describe(gap, before, after, fields->mid(4).join(' '));
        std::fflush(stdout);
        gaps.push_back(gap);
        growths.push_back(after - before);
    }
    return { median(gaps), median(growths) };
}

/// `measureRuns` of `program --run CHARS`.
inline GapAndGrowth measureRuns(const QString& program, qsizetype chars, int runs, const RunDescription& describe)
{
    return measureRuns(program, QStringList { QString::number(chars) }, runs, describe);
}

/// `chars` UTF-16 units of Chinese text, lines of 79 characters and a line
/// break, drawn from the 3,500 most used characters' block as a text's are.
inline QString chineseText(qsizetype chars)
{
    QString text;
    text.reserve(chars);
    quint32 state = 2463534242u;
    while (text.size() < chars) {
        if (text.size() % 80 == 79) {
            text += QLatin1Char('\n');
            continue;
        }
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        text += QChar(char16_t(0x4E00 + state % 3500));
    }
    return text;
}

/// `chars` Chinese characters without a line break, drawn at random from
/// the whole block of CJK Unified Ideographs (most of them rare: a text of
/// 10,000 holds some 7,900 distinct), or, `distinct`, each of them once in
/// turn, as far as the block goes.
inline QString rareChineseText(qsizetype chars, bool distinct = false)
{
    constexpr char16_t first = 0x4E00;
    constexpr quint32 blockSize = 0x9FFF - first + 1;
    QString text;
    text.reserve(chars);
    quint32 state = 2463534242u;
    for (qsizetype i = 0; i < chars; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        text += QChar(char16_t(first + (distinct ? quint32(i) : state) % blockSize));
    }
    return text;
}

/// `count` emoji, each a pair of UTF-16 units, lines of 40 and a line break,
/// drawn from the faces, people, transport and objects a text holds.
inline QString emojiText(qsizetype count)
{
    static const std::vector<std::pair<char32_t, char32_t>> blocks { { 0x1F600, 0x1F64F }, { 0x1F680, 0x1F6C5 },
        { 0x1F947, 0x1F9FF }, { 0x1F300, 0x1F320 }, { 0x1F330, 0x1F393 } };
    std::vector<char32_t> emoji;
    for (const auto& [first, last] : blocks) {
        for (char32_t c = first; c <= last; ++c)
            emoji.push_back(c);
    }
    QString text;
    text.reserve(count * 2 + count / 40);
    quint32 state = 2463534242u;
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0 && i % 40 == 0)
            text += QLatin1Char('\n');
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const char32_t c = emoji.at(state % emoji.size());
        text += QChar::highSurrogate(c);
        text += QChar::lowSurrogate(c);
    }
    return text;
}

/// How one act in the window went: whether it was done in time, the peak
/// resident memory before it, and when (ns on the frame log's clock) it was
/// done and the log stopped.
struct TimedAct {
    bool done = false;
    qint64 peakBefore = 0;
    qint64 doneAt = 0;
    qint64 endedAt = 0;
};

/// Keeps the window animating and lets it settle for `quietMs` (the QML heap
/// collected then), then does `act` and logs the frames drawn until `done`
/// (within `timeoutMs`) and a second more.
inline TimedAct timeAct(
    ProgramWindow& run, int quietMs, const std::function<void()>& act, const std::function<bool()>& done, int timeoutMs)
{
    run.animate();
    pause(quietMs);
    run.engine().collectGarbage();
    pause(200);
    TimedAct timed;
    timed.peakBefore = peakResidentBytes();
    frameLog.clock.start();
    frameLog.recording = true;
    act();
    timed.done = waitUntil(done, timeoutMs);
    timed.doneAt = frameLog.clock.nsecsElapsed();
    pause(1000);
    frameLog.recording = false;
    timed.endedAt = frameLog.clock.nsecsElapsed();
    run.stopAnimating();
    return timed;
}

/// Prints a run's line, "run <longest gap s> <peak before bytes> <peak after
/// bytes> <held>" and `more` after it, and ends the process: tearing the
/// window down is not measured.
[[noreturn]] inline void endRun(const TimedAct& timed, qsizetype held, const QByteArray& more = {})
{
    std::printf("run %.3f %lld %lld %lld%s\n", double(longestGap(0, timed.endedAt)) / 1e9,
        static_cast<long long>(timed.peakBefore), static_cast<long long>(peakResidentBytes()),
        static_cast<long long>(held), more.constData());
    std::fflush(stdout);
    std::_Exit(0);
}

/// A paste's run in this process: `text` on the clipboard, Ctrl+V posted to
/// the window, timed until `landed`; the run's line tells `held()` after it.
/// 1 (and says why) when it did not land.
inline int pasteAndReport(ProgramWindow& run, const QString& text, const std::function<bool()>& landed,
    const std::function<qsizetype()>& held)
{
    QGuiApplication::clipboard()->setText(text);
    const TimedAct timed = timeAct(
        run, 500, [&run] { run.pressKey(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")); }, landed, 900000);
    if (!timed.done) {
        std::fprintf(stderr, "the paste neither landed nor was refused\n");
        return 1;
    }
    endRun(timed, held());
}

/// `pasteAndReport` of `chars` Chinese characters in lines (`chineseText`).
inline int pasteAndReport(
    ProgramWindow& run, qsizetype chars, const std::function<bool()>& landed, const std::function<qsizetype()>& held)
{
    return pasteAndReport(run, chineseText(chars), landed, held);
}

/// `measureRuns` of a paste's runs, each told as "paste of <what>: …, <n>
/// characters in <where>".
inline GapAndGrowth measurePaste(
    const QString& program, const QStringList& arguments, int runs, const QString& what, const char* where)
{
    return measureRuns(
        program, arguments, runs, [&what, where](double gap, double before, double after, const QByteArray& held) {
            std::printf("paste of %s: longest frame gap %.3f s, peak memory %.1f MB (%.1f MB before the paste), %s "
                        "characters in %s\n",
                qPrintable(what), gap, after / 1e6, before / 1e6, held.constData(), where);
        });
}

} // namespace WindowBench
