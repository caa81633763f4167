// Opening a conversation of the service's history whose user message is
// enormous, in the real window: the program's window in demo mode on the
// assistant page lists one conversation of the service, and opens it; a
// service on loopback answers with its messages, the user's first: 30,000,000
// characters of pasted log lines (a body just under the largest reply the
// client reads), as many as the chat shows of a message (its cap), or, for
// the floor, one short line. The window is kept animating (a frame asked for
// every 16 ms), and the render loop's own log gives the time of every frame
// drawn: the longest gap between two frames, from the tap until a second
// after the messages are shown, is what a user sees freeze. The process's
// peak resident memory is read once the messages are shown, and its growth
// over the peak before the tap (the service's body is made before, in the
// same process). What counts is the huge message against the one at the cap:
// beyond the cap only reading the service's body may add to the cost
// (uncapped, the huge message froze the window 17 times as long as the one at
// the cap, and its memory grew 13 times as much).
//
// Each run is a process of its own (the program runs itself with --run CHARS),
// so no run inherits another's heap. Three runs per size; the middle one counts.
//
// Run under an X server (scripts/bench uses Xvfb): the window is drawn through
// OpenGL, as a user's is.

#include "WindowBench.h"

#include "Core/Assistant/CopilotService.h"

#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowBench;

namespace {

constexpr int kRuns = 3;
constexpr int kSettleMs = 1000;
constexpr qsizetype kHugeChars = 30000000;
constexpr qsizetype kShortChars = 80;
constexpr qsizetype kCapChars = CopilotChatStream::maxReplyChars;
const QByteArray kSessionPath = "/api/copilot/sessions/long";

// The service's answer: the conversation, its user message of `chars`
// characters of log lines (ASCII, as the body must stay under the client's
// limit), and a short reply.
QByteArray sessionBody(qsizetype chars)
{
    const QByteArray line = "2024-05-01 12:00:00.123 INFO upload request_id=7f3a9c21 status=200 bytes=1048576\n";
    QByteArray content;
    content.reserve(chars);
    while (content.size() < chars)
        content += line.first(std::min<qsizetype>(line.size(), chars - content.size()));
    // JSON's escape of the line breaks, written in place: QJsonDocument would
    // hold the text twice more.
    content.replace("\n", "\\n");
    return R"({"ok":true,"data":{"id":"long","title":"一段很长的日志","archived":false,"messages":[)"
           R"({"id":"m1","role":"user","content":")"
        + content + R"("},{"id":"m2","role":"assistant","content":"这段日志里没有报错。"}]}})";
}

/// One run in this process: "run <longest gap s> <peak before bytes> <peak after bytes> <user message chars shown>".
int runOnce(int argc, char** argv, qsizetype chars)
{
    std::vector<Route> routes;
    routes.emplace_back(kSessionPath, sessionBody(chars));
    AssistantWindow run(argc, argv, QString(), 64, 8, std::move(routes));
    if (!run.open())
        return 1;
    CopilotStore* store = run.store();
    CopilotSessionSummary row;
    row.id = QStringLiteral("long");
    row.title = QStringLiteral("一段很长的日志");
    row.messageCount = 2;
    row.updatedAt = QStringLiteral("2024-05-01T12:00:00.000Z");
    store->showFixture(true, { row }, {});
    store->newConversation();
    pause(1500);
    run.animate();
    pause(500);
    run.engine().collectGarbage();
    pause(200);

    const qint64 before = peakResidentBytes();
    frameLog.clock.start();
    frameLog.recording = true;
    store->startOpenSession(QStringLiteral("long"));
    const bool shown = waitUntil(
        [store] { return store->currentSessionIdText() == QLatin1String("long") && store->messages().size() == 2; },
        600000);
    pause(kSettleMs);
    frameLog.recording = false;
    const qint64 endedAt = frameLog.clock.nsecsElapsed();
    run.stopAnimating();
    if (!shown) {
        std::fprintf(stderr, "the conversation did not open\n");
        return 1;
    }
    std::printf("run %.3f %lld %lld %lld\n", double(longestGap(0, endedAt)) / 1e9, static_cast<long long>(before),
        static_cast<long long>(peakResidentBytes()),
        static_cast<long long>(store->messages().constFirst().content.size()));
    std::fflush(stdout);
    // The process ends here: tearing the window down is not measured.
    std::_Exit(0);
}

GapAndGrowth measure(const QString& program, qsizetype chars)
{
    return measureRuns(
        program, chars, kRuns, [chars](double gap, double before, double after, const QByteArray& characters) {
            std::printf(
                "user message of %lld characters: longest frame gap %.3f s, peak memory %.1f MB (%.1f MB before "
                "opening), %s characters shown\n",
                static_cast<long long>(chars), gap, after / 1e6, before / 1e6, characters.constData());
        });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--run") == 0)
        return runOnce(argc, argv, QByteArray(argv[2]).toLongLong());
    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    const GapAndGrowth small = measure(program, kShortChars);
    const GapAndGrowth atCap = measure(program, kCapChars);
    const GapAndGrowth huge = measure(program, kHugeChars);
    std::printf("opening a conversation whose user message has 80 / %lld / 30,000,000 characters, longest frame gap: "
                "%.3f / %.3f / %.3f s, peak memory growth: %.1f / %.1f / %.1f MB\n",
        static_cast<long long>(kCapChars), small.gap, atCap.gap, huge.gap, small.growth / 1e6, atCap.growth / 1e6,
        huge.growth / 1e6);
    std::printf("open 30,000,000-character user message vs one at the cap, longest frame gap: %.2fx (target <=4)\n",
        atCap.gap > 0 ? huge.gap / atCap.gap : 0);
    std::printf("open 30,000,000-character user message vs one at the cap, peak memory growth: %.2fx (target <=3)\n",
        atCap.growth > 0 ? huge.growth / atCap.growth : 0);
    return 0;
}
