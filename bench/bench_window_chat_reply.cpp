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
// A reply of Chinese characters no view has drawn yet costs each its glyph's
// first drawing: a reply of 400,000 that runs through every CJK Unified
// Ideograph in turn, against 400,000 copies of one character, streamed in
// pieces of 64 KB as the service sends a fast reply, the closing event
// carrying the whole reply as the service's does (--run-text distinct|one
// CHARS).
//
// Run under an X server (scripts/bench uses Xvfb): the window is drawn through
// OpenGL, as a user's is.

#include "WindowBench.h"

#include <QQmlExtensionPlugin>

#include <unistd.h>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowBench;

namespace {

constexpr int kRuns = 3;
/// The service sends a piece of this many characters every `kPieceMs`.
constexpr qsizetype kPieceChars = 512;
const int kPieceMs = qEnvironmentVariableIsSet("BENCH_PIECE_MS") ? qEnvironmentVariableIntValue("BENCH_PIECE_MS") : 8;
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

/// The service's pieces of a reply of Chinese characters: 64 KB of UTF-8.
constexpr qsizetype kTextPieceChars = 64 * 1024 / 3;
constexpr qsizetype kTextChars = 400000;

/// `chars` Chinese characters: each of the CJK Unified Ideographs once in
/// turn (`distinct`), or one character repeated.
QString charactersOf(qsizetype chars, bool distinct)
{
    return distinct ? rareChineseText(chars, true) : QString(chars, u'字');
}

/// One run in this process: "run <longest gap s> <growth bytes> <frames> <longest polish ms> <after leaving
/// bytes> <longest stall s>".
int runOnce(int argc, char** argv, const QString& reply, qsizetype pieceChars, bool doneCarriesReply)
{
    AssistantWindow run(argc, argv, reply, pieceChars, kPieceMs);
    if (!run.open())
        return 1;
    run.server().setDoneCarriesReply(doneCarriesReply);
    CopilotStore* store = run.store();
    QQuickWindow* window = run.window;
    pause(1500);

    run.animate();
    pause(500);
    run.engine().collectGarbage();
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
    const bool ended = run.sendAndAwaitReply(QStringLiteral("写一份详细的拍摄方案"), 600000);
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
    const qint64 longest = longestGap(0, endedAt);
    const int longestPolish
        = frameLog.polishMs.empty() ? 0 : *std::max_element(frameLog.polishMs.begin(), frameLog.polishMs.end());

    // Leaving the conversation gives its memory back.
    store->newConversation();
    pause(kSettleMs);
    run.engine().collectGarbage();
    pause(kSettleMs);
    const qint64 afterLeaving = residentBytes();
    run.stopAnimating();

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

/// The middle of `kRuns` runs of `program arguments`, each told as `what`.
Result measure(const QString& program, const QStringList& arguments, const QString& what)
{
    std::vector<double> gaps;
    std::vector<double> growths;
    std::vector<double> stalls;
    // A run that fails (it says why) is tried once more, at most twice in all.
    int failures = 0;
    for (int run = 0; run < kRuns; ++run) {
        // A home of its own: a run never opens on the conversation an
        // earlier run kept.
        const FreshHome home;
        const auto fields = runChild(program, arguments, home, 900000);
        if (!fields) {
            std::fprintf(stderr, "run of %s failed\n", qPrintable(what));
            if (++failures > 2)
                std::exit(1);
            --run;
            continue;
        }
        if (fields->size() < 7) {
            std::fprintf(stderr, "run of %s said nothing\n", qPrintable(what));
            std::exit(1);
        }
        const double gap = fields->at(1).toDouble();
        const double growth = fields->at(2).toDouble();
        const double stall = fields->at(6).toDouble();
        std::printf("%s: longest frame gap %.3f s, main thread stalled %.3f s, memory +%.1f MB, %s frames, "
                    "longest polish %s ms, %+.1f MB after leaving the conversation\n",
            qPrintable(what), gap, stall, growth / 1e6, fields->at(3).constData(), fields->at(4).constData(),
            fields->at(5).toDouble() / 1e6);
        std::fflush(stdout);
        gaps.push_back(gap);
        growths.push_back(growth);
        stalls.push_back(stall);
    }
    return { median(gaps), median(growths), median(stalls) };
}

Result measure(const QString& program, qsizetype bytes)
{
    return measure(program, { QStringLiteral("--run"), QString::number(bytes) }, QStringLiteral("%1 bytes").arg(bytes));
}

Result measureText(const QString& program, bool distinct)
{
    return measure(program,
        { QStringLiteral("--run-text"), distinct ? QStringLiteral("distinct") : QStringLiteral("one"),
            QString::number(kTextChars) },
        QStringLiteral("%1 %2").arg(kTextChars).arg(distinct ? "distinct Chinese characters" : "copies of one"));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--run") == 0)
        return runOnce(argc, argv, replyOf(QByteArray(argv[2]).toLongLong()), kPieceChars, false);
    if (argc == 4 && qstrcmp(argv[1], "--run-text") == 0) {
        const QString reply = charactersOf(QByteArray(argv[3]).toLongLong(), qstrcmp(argv[2], "distinct") == 0);
        return runOnce(argc, argv, reply, kTextPieceChars, true);
    }
    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    const Result distinct = measureText(program, true);
    const Result one = measureText(program, false);
    const Result small = measure(program, 64 * 1024);
    const Result large = measure(program, 1024 * 1024);
    const double gapRatio = small.gap > 0 ? large.gap / small.gap : 0;
    const double growthRatio = small.growth > 0 ? large.growth / small.growth : 0;
    std::printf("chat reply 1 MB vs 64 KB, longest main-thread stall: %.2fx (target <=2)\n",
        small.stall > 0 ? large.stall / small.stall : 0);
    std::printf("chat reply 1 MB vs 64 KB in the window, longest frame gap: %.2fx (target <=2)\n", gapRatio);
    std::printf("chat reply 1 MB, memory growth vs 64 KB: %.2fx (target <=4)\n", growthRatio);
    std::printf("stream a reply of 400,000 distinct Chinese characters vs 400,000 of one, longest frame gap: %.2fx "
                "(target <=2)\n",
        one.gap > 0 ? distinct.gap / one.gap : 0);
    return 0;
}
