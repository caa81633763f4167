// The first read-aloud of a reply in the real window: the program's window in
// demo mode on the assistant page receives a short reply from a service on
// loopback, and its read-aloud button is pressed, the first in the process.
// The program has made no speech engine yet, so the press starts the speech
// daemon (none runs: each run has a runtime folder of its own, and the daemon
// it started is ended after it) and reads its voice list. The window is kept
// animating (a frame asked for every 16 ms), and the render loop's own log
// gives the time of every frame drawn.
//
// What counts is the longest time without a frame from the press until the
// reading is under way (a second after it stops preparing), against the
// longest time without a frame of the same window over as long a time at rest
// afterwards (the reading stopped, the daemon idle, nothing asked of the
// window). Both spans see the same window, the same animation and the same
// machine, so their ratio is what the first read-aloud adds to what the user
// sees; a window that does not wait for the engine stays near 1x.
//
// Each run is a process of its own (the program runs itself with --run), so
// each press is the first. Three runs; the middle one counts.
//
// Run under an X server (scripts/bench uses Xvfb), with speech-dispatcher
// installed (scripts/install-deps).

#include "WindowBench.h"

#include "Core/Voice/NRSpeechSpeaker.h"

#include <QQmlExtensionPlugin>

#include <csignal>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowBench;

namespace {

constexpr int kRuns = 3;
constexpr int kSettleMs = 1000;
/// Longer than any making of the engine seen, under load included.
constexpr int kReadingTimeoutMs = 300000;

// Whether the speaker is still getting its reading ready. A speaker without
// that state makes its engine within the press itself: ready once the press
// returns.
bool preparing()
{
    return NRSpeechSpeaker::shared().property("preparing").toBool();
}

// The visible read-aloud button of the last reply, found in the item tree
// (a list's rows are not the window's children).
void findSpeakButton(QQuickItem* item, QQuickItem*& found)
{
    if (!item->isVisible())
        return;
    if (item->objectName() == QLatin1String("nrSpeakButton") && item->isEnabled())
        found = item;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        findSpeakButton(child, found);
}

QQuickItem* speakButton(QQuickWindow* window)
{
    QQuickItem* found = nullptr;
    findSpeakButton(window->contentItem(), found);
    return found;
}

/// One run in this process: "run <longest gap of the first read-aloud s>
/// <longest gap at rest s> <span s> <1 when the reading began>".
int runOnce(int argc, char** argv)
{
    AssistantWindow run(argc, argv, QStringLiteral("好的，这是一条可以朗读的回复：清晨的海边，光线柔和。"), 64, 8);
    if (!run.open())
        return 1;
    if (!run.sendAndAwaitReply(QStringLiteral("写一句话"), 60000)) {
        std::fprintf(stderr, "the reply did not arrive\n");
        return 1;
    }
    QQuickItem* button = nullptr;
    if (!waitUntil([&] { return (button = speakButton(run.window)) != nullptr; }, 10000)) {
        std::fprintf(stderr, "no read-aloud button\n");
        return 1;
    }
    pause(1500);
    run.animate();
    pause(500);
    run.engine().collectGarbage();
    pause(200);

    NRSpeechSpeaker& speaker = NRSpeechSpeaker::shared();
    frameLog.clock.start();
    frameLog.recording = true;
    // The button's own handler, as a click runs it.
    QMetaObject::invokeMethod(button, "clicked");
    const bool ready = waitUntil([] { return !preparing(); }, kReadingTimeoutMs);
    const bool began = ready && !speaker.speakingMessageID().isEmpty();
    pause(kSettleMs);
    const qint64 readingEnd = frameLog.clock.nsecsElapsed();
    if (!ready) {
        std::fprintf(stderr, "the reading was still being prepared after %d s\n", kReadingTimeoutMs / 1000);
        return 1;
    }
    const qint64 reading = longestGap(0, readingEnd);

    // At rest: the reading stopped, as long as the reading took.
    if (!speaker.speakingMessageID().isEmpty())
        QMetaObject::invokeMethod(button, "clicked");
    frameLog.recording = false;
    pause(kSettleMs);
    frameLog.recording = true;
    const qint64 restStart = frameLog.clock.nsecsElapsed();
    pause(int(readingEnd / 1000000));
    const qint64 rest = longestGap(restStart, frameLog.clock.nsecsElapsed());
    frameLog.recording = false;
    run.stopAnimating();

    std::printf(
        "run %.3f %.3f %.3f %d\n", double(reading) / 1e9, double(rest) / 1e9, double(readingEnd) / 1e9, int(began));
    std::fflush(stdout);
    // The process ends here: tearing the window down is not measured.
    std::_Exit(0);
}

// Ends the speech daemon a run started: it outlives its client, and the
// next run must start one of its own.
void endDaemon(const FreshHome& home)
{
    const QDir pids(home.runtimeDir() + QStringLiteral("/speech-dispatcher/pid"));
    for (const QString& name : pids.entryList(QDir::Files)) {
        QFile pidFile(pids.filePath(name));
        const pid_t pid = pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed().toInt() : 0;
        if (pid <= 0)
            continue;
        ::kill(pid, SIGTERM);
        if (!waitUntil([pid] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }, 3000))
            ::kill(pid, SIGKILL);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--run") == 0)
        return runOnce(argc, argv);
    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    std::vector<double> readings;
    std::vector<double> rests;
    // A run that fails (it says why) is tried once more, at most twice in all.
    int failures = 0;
    for (int run = 0; run < kRuns; ++run) {
        const FreshHome home;
        const auto fields = runChild(program, { QStringLiteral("--run") }, home, 900000);
        endDaemon(home);
        if (!fields || fields->size() < 5) {
            std::fprintf(stderr, "run failed\n");
            if (++failures > 2)
                return 1;
            --run;
            continue;
        }
        const double reading = fields->at(1).toDouble();
        const double rest = fields->at(2).toDouble();
        std::printf("first read-aloud: longest frame gap %.3f s over %.1f s (%s); at rest: %.3f s\n", reading,
            fields->at(3).toDouble(), fields->at(4) == "1" ? "the reading began" : "no reading began", rest);
        std::fflush(stdout);
        readings.push_back(reading);
        rests.push_back(rest);
    }
    const double reading = median(readings);
    const double rest = median(rests);
    std::printf("first read-aloud vs at rest in the window, longest frame gap: %.2fx (target <=2)\n",
        rest > 0 ? reading / rest : 0);
    return 0;
}
