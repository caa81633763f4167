// A long reply streaming into the assistant page of the real window: the
// application with its stores and its main window, in demo mode on the
// assistant section, sends a message; a service on loopback streams the reply
// as an event stream, a piece every few milliseconds, through the real chat
// turn. The window is kept animating (a frame asked for every 16 ms), and the
// render loop's own log gives the time of every frame drawn: the longest gap
// between two frames, from the message sent until a second after the reply
// ended, is what a user sees freeze. The process's resident memory is sampled
// at every frame; its growth is the highest sample over the one before the
// message was sent.
//
// Each run is a process of its own (the program runs itself with --run BYTES),
// so no run inherits another's heap. Three runs per size; the middle one counts.
//
// Run under an X server (scripts/bench uses Xvfb): the window is drawn through
// OpenGL, as a user's is.

#include "App/SorvexApplication.h"
#include "Core/Platform/FilePanels.h"
#include "Core/State/PageRoutes.h"
#include "Features/Copilot/CopilotStore.h"
#include "Shared/Network.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {

constexpr int kRuns = 3;
/// The service sends a piece of this many characters every `kPieceMs`.
constexpr qsizetype kPieceChars = 512;
const int kPieceMs = qEnvironmentVariableIsSet("BENCH_PIECE_MS") ? qEnvironmentVariableIntValue("BENCH_PIECE_MS") : 8;
constexpr int kAnimationMs = 16;
constexpr int kSettleMs = 1000;

// A reply of `bytes` UTF-8 bytes in the shapes replies take: paragraphs of
// several lines with bold and code spans, lists, small tables, and long lines.
QString replyOf(qsizetype bytes)
{
    const QStringList parts {
        QStringLiteral("好的，下面从三个方面说明这个方案的**重点**，以及每一步要注意的地方。\n"
                       "第一步先整理素材，把`参考图`和文字说明放在一起，便于之后对照。\n"
                       "A longer English line explains the same step with **bold** words and `code` in it.\n\n"),
        QStringLiteral("- 清晨的海边，光线柔和\n- 黄昏的城市，霓虹初上\n- 夜里的山谷，星空清晰\n\n"),
        QStringLiteral("| 方案 | 比例 | 积分 |\n|---|---|---|\n| A | 1:1 | 20 |\n| B | 3:4 | 30 |\n\n"),
        QStringLiteral("这一段没有换行，一直写下去：镜头缓缓推进，人物从画面左侧走入，背景里的灯光一盏一盏亮起，"
                       "风吹动树叶，远处传来海浪的声音，画面的色调从冷色慢慢过渡到暖色，最后停在人物的侧脸上。\n\n"),
    };
    QString text;
    qsizetype size = 0;
    for (int i = 0; size < bytes; ++i) {
        const QString& part = parts.at(i % parts.size());
        text += part;
        size += part.toUtf8().size();
    }
    return text;
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// The service, on a thread of its own as a real one would be: every request
// but the chat turn is refused as signed out; the chat turn streams `reply`.
class ReplyServer : public QObject
{
public:
    explicit ReplyServer(QString reply)
        : m_reply(std::move(reply))
    {
    }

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
            if (requestLine.startsWith("POST /api/copilot/chat"))
                streamReply(socket);
            else
                refuse(socket);
        });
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
        timer->setInterval(kPieceMs);
        auto at = std::make_shared<qsizetype>(0);
        QPointer<QTcpSocket> guard(socket);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, at] {
            if (*at >= m_reply.size()) {
                timer->stop();
                socket->write("event: done\ndata: {}\n\n");
                socket->disconnectFromHost();
                return;
            }
            const QString piece = m_reply.mid(*at, kPieceChars);
            *at += piece.size();
            const QJsonObject data { { QStringLiteral("text"), piece } };
            socket->write("event: delta\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n");
        });
        timer->start();
    }

    QString m_reply;
    QTcpServer* m_server = nullptr;
};

// The render loop's log: the time of each frame drawn, and its polish.
struct FrameLog {
    QElapsedTimer clock;
    std::vector<qint64> frames; // ns since the clock started
    std::vector<int> polishMs;
    bool recording = false;
};
FrameLog frameLog;
QtMessageHandler previousHandler = nullptr;

void logHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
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

/// Runs the event loop, as the program's own would, until `done` or the time is up.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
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

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// One run in this process: "run <longest gap s> <growth bytes> <frames> <longest polish ms> <after leaving
/// bytes> <longest stall s>".
int runOnce(int argc, char** argv, qsizetype bytes)
{
    const QString reply = replyOf(bytes);
    // As the program sets them (see main.cpp), before the application reads them.
    qputenv("QSG_ATLAS_WIDTH", "512");
    qputenv("QSG_ATLAS_HEIGHT", "512");
    qputenv("QSG_RENDER_LOOP", "basic");
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QLoggingCategory::setFilterRules(QStringLiteral("qt.scenegraph.time.renderloop.debug=true"));
    previousHandler = qInstallMessageHandler(logHandler);
    // The application first: the service's thread runs an event loop.
    QGuiApplication app(argc, argv);
    auto* serverThread = new QThread;
    serverThread->start();
    auto* server = new ReplyServer(reply);
    server->moveToThread(serverThread);
    const quint16 port = server->listen();
    qputenv("SORVEX_BASE_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(port));

    QGuiApplication::setOrganizationName(QStringLiteral("Sorvex"));
    QGuiApplication::setApplicationName(QStringLiteral("Sorvex"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    SorvexApplication::Options options;
    options.demoMode = true;
    options.section = AppSection::Copilot;
    SorvexApplication sorvex(options);
    sorvex.start();
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    FilePanels::useEngine(&engine);
    Network::useForQml(&engine);
    engine.load(PageRoutes::url(PageRoutes::MainWindow));
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    CopilotStore* store = sorvex.copilotStore();
    const auto messageList = [window] { return window->findChild<QQuickItem*>(QStringLiteral("messageList")); };
    if (!waitUntil([&] { return messageList() && messageList()->isVisible() && store->sessionsLoaded(); }, 60000)) {
        std::fprintf(stderr, "the assistant page did not open\n");
        return 1;
    }
    pause(1500);

    // Kept animating, as the page's backdrop is while the user is at it.
    QTimer animation;
    animation.setTimerType(Qt::PreciseTimer);
    animation.setInterval(kAnimationMs);
    QObject::connect(&animation, &QTimer::timeout, window, &QQuickWindow::update);
    animation.start();
    pause(500);
    engine.collectGarbage();
    pause(200);

    const qint64 before = residentBytes();
    qint64 peak = before;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&peak] { peak = std::max(peak, residentBytes()); });
    // A beat every millisecond: the longest time between two is the longest
    // the main thread could not get to its events.
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    qint64 lastBeat = 0;
    qint64 longestStall = 0;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = frameLog.clock.nsecsElapsed();
        longestStall = std::max(longestStall, now - lastBeat);
        lastBeat = now;
    });
    frameLog.clock.start();
    heartbeat.start();
    frameLog.recording = true;
    store->startSend(QStringLiteral("写一份详细的拍摄方案"), sorvex.genStore());
    const bool ended = waitUntil(
        [&] {
            const QList<CopilotMessage>& all = store->messages();
            return !store->sending() && all.size() == 2 && !all.constLast().streaming;
        },
        600000);
    pause(kSettleMs);
    frameLog.recording = false;
    heartbeat.stop();
    const qint64 endedAt = frameLog.clock.nsecsElapsed();
    if (!ended || store->messages().constLast().content != reply) {
        const QString got = store->messages().isEmpty() ? QString() : store->messages().constLast().content;
        qsizetype differs = 0;
        while (differs < std::min(got.size(), reply.size()) && got.at(differs) == reply.at(differs))
            ++differs;
        std::fprintf(stderr,
            "the reply did not arrive whole (%lld of %lld, ended %d, %lld messages), first difference at %lld: %s | "
            "%s\n",
            static_cast<long long>(got.size()), static_cast<long long>(reply.size()), int(ended),
            static_cast<long long>(store->messages().size()), static_cast<long long>(differs),
            qPrintable(got.mid(differs, 30)), qPrintable(reply.mid(differs, 30)));
        return 1;
    }
    qint64 longest = 0;
    qint64 last = 0;
    int longestPolish = 0;
    for (std::size_t i = 0; i < frameLog.frames.size(); ++i) {
        longest = std::max(longest, frameLog.frames[i] - last);
        last = frameLog.frames[i];
        longestPolish = std::max(longestPolish, frameLog.polishMs[i]);
    }
    longest = std::max(longest, endedAt - last);

    // Leaving the conversation gives its memory back.
    store->newConversation();
    pause(kSettleMs);
    engine.collectGarbage();
    pause(kSettleMs);
    const qint64 afterLeaving = residentBytes();
    animation.stop();

    std::printf("run %.3f %lld %zu %d %lld %.3f\n", double(longest) / 1e9, static_cast<long long>(peak - before),
        frameLog.frames.size(), longestPolish, static_cast<long long>(afterLeaving - before),
        double(longestStall) / 1e9);
    std::fflush(stdout);
    // The process ends here: tearing the window down is not measured.
    std::_Exit(0);
}

struct Result {
    double gap = 0;
    double growth = 0;
    double stall = 0;
};

Result measure(const QString& program, qsizetype bytes)
{
    std::vector<double> gaps;
    std::vector<double> growths;
    std::vector<double> stalls;
    // A run that fails (it says why) is tried once more, at most twice in all.
    int failures = 0;
    for (int run = 0; run < kRuns; ++run) {
        // A home of its own: a run never opens on the conversation an
        // earlier run kept.
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(program, { QStringLiteral("--run"), QString::number(bytes) });
        if (!child.waitForFinished(900000) || child.exitCode() != 0) {
            std::fprintf(stderr, "run of %lld bytes failed\n", static_cast<long long>(bytes));
            if (++failures > 2)
                std::exit(1);
            --run;
            continue;
        }
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() < 7 || fields.at(0) != "run") {
            std::fprintf(stderr, "run of %lld bytes said nothing\n", static_cast<long long>(bytes));
            std::exit(1);
        }
        const double gap = fields.at(1).toDouble();
        const double growth = fields.at(2).toDouble();
        const double stall = fields.at(6).toDouble();
        std::printf("%lld bytes: longest frame gap %.3f s, main thread stalled %.3f s, memory +%.1f MB, %s frames, "
                    "longest polish %s ms, %+.1f MB after leaving the conversation\n",
            static_cast<long long>(bytes), gap, stall, growth / 1e6, fields.at(3).constData(), fields.at(4).constData(),
            fields.at(5).toDouble() / 1e6);
        std::fflush(stdout);
        gaps.push_back(gap);
        growths.push_back(growth);
        stalls.push_back(stall);
    }
    std::sort(gaps.begin(), gaps.end());
    std::sort(growths.begin(), growths.end());
    std::sort(stalls.begin(), stalls.end());
    return { gaps.at(kRuns / 2), growths.at(kRuns / 2), stalls.at(kRuns / 2) };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--run") == 0)
        return runOnce(argc, argv, QByteArray(argv[2]).toLongLong());
    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    const Result small = measure(program, 64 * 1024);
    const Result large = measure(program, 1024 * 1024);
    const double gapRatio = small.gap > 0 ? large.gap / small.gap : 0;
    const double growthRatio = small.growth > 0 ? large.growth / small.growth : 0;
    std::printf("chat reply 1 MB vs 64 KB, longest main-thread stall: %.2fx (target <=2)\n",
        small.stall > 0 ? large.stall / small.stall : 0);
    std::printf("chat reply 1 MB vs 64 KB in the window, longest frame gap: %.2fx (target <=2)\n", gapRatio);
    std::printf("chat reply 1 MB, memory growth vs 64 KB: %.2fx (target <=4)\n", growthRatio);
    return 0;
}
