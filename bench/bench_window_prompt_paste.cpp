// A long paste into the image prompt, in the real window: the program's
// window in demo mode on the image page, its prompt focused, Chinese text on
// the clipboard (lines of 80 characters), and Ctrl+V posted to the window as
// a key press would be. The window is kept animating (a frame asked for every
// 16 ms), and the render loop's own log gives the time of every frame drawn:
// the longest gap between two frames, from the key until a second after the
// paste has landed in the prompt or been refused, is what a user sees freeze.
// The process's peak resident memory is read then, and its growth over the
// peak before the key (the clipboard's text is made before, in the same
// process). What counts is a paste of 1,000,000 characters against one of
// 10,000 (both far over what a submit takes); a paste of 6,000 characters
// (taken when cheap to draw) is timed too. Pasted whole into the prompt, a long text froze
// the window for seconds and kept its memory.
//
// Each run is a process of its own (the program runs itself with --run CHARS),
// so no run inherits another's heap. Three runs per size; the middle one counts.
//
// Run under an X server (scripts/bench uses Xvfb): the window is drawn through
// OpenGL, as a user's is.

#include "ImagePageWindow.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/CreateDraft.h"

#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowBench;

namespace {

constexpr int kRuns = 3;
constexpr qsizetype kTakenChars = 6000;
constexpr qsizetype kSmallChars = 10000;
constexpr qsizetype kLargeChars = 1000000;
const QString kDraft = QStringLiteral("草稿");

/// One run in this process: "run <longest gap s> <peak before bytes> <peak after bytes> <prompt chars>".
int runOnce(int argc, char** argv, qsizetype chars)
{
    ImagePageWindow run(argc, argv);
    QQuickItem* prompt = run.prompt();
    if (!prompt)
        return 1;
    pause(1500);
    run.draft()->setPrompt(kDraft);
    prompt->forceActiveFocus();
    prompt->setProperty("cursorPosition", int(kDraft.size()));
    CreateDraft* draft = run.draft();
    // Landed whole in the prompt, or refused with a toast that says why.
    return pasteAndReport(
        run, chars,
        [draft, chars] {
            return draft->prompt().size() == kDraft.size() + chars || !ToastCenter::shared().text().isEmpty();
        },
        [draft] { return draft->prompt().size(); });
}

GapAndGrowth measure(const QString& program, qsizetype chars)
{
    return measurePaste(
        program, { QString::number(chars) }, kRuns, QStringLiteral("%1 characters").arg(chars), "the prompt");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--run") == 0)
        return runOnce(argc, argv, QByteArray(argv[2]).toLongLong());
    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    const GapAndGrowth taken = measure(program, kTakenChars);
    const GapAndGrowth small = measure(program, kSmallChars);
    const GapAndGrowth large = measure(program, kLargeChars);
    std::printf("image prompt paste 6,000 / 10,000 / 1,000,000 characters, longest frame gap: %.3f / %.3f / "
                "%.3f s, peak memory growth: %.1f / %.1f / %.1f MB\n",
        taken.gap, small.gap, large.gap, taken.growth / 1e6, small.growth / 1e6, large.growth / 1e6);
    std::printf("image prompt paste 1,000,000 vs 10,000 characters, longest frame gap: %.2fx (target <=2)\n",
        small.gap > 0 ? large.gap / small.gap : 0);
    std::printf("image prompt paste 1,000,000 vs 10,000 characters, peak memory growth: %.2fx (target <=2)\n",
        small.growth > 0 ? large.growth / small.growth : 0);
    return 0;
}
