// A long paste into the assistant's composer, in the real window: the
// program's window in demo mode on the assistant page, its composer focused,
// Chinese text on the clipboard (lines of 80 characters), and Ctrl+V posted
// to the window as a key press would be. The window is kept animating (a
// frame asked for every 16 ms), and the render loop's own log gives the time
// of every frame drawn: the longest gap between two frames, from the key
// until a second after the composer holds the text, is what a user sees
// freeze. The process's peak resident memory is read then, and its growth
// over the peak before the key (the clipboard's text is made before, in the
// same process). What counts is a paste of 2,000,000 characters (under the
// largest message sent) against one of 20,000; a paste over the largest
// message is timed too, until its refusal shows. Pasted whole into the
// editor, the long text froze the window for minutes.
//
// Each run is a process of its own (the program runs itself with --run CHARS),
// so no run inherits another's heap. Three runs per size; the middle one counts.
//
// Run under an X server (scripts/bench uses Xvfb): the window is drawn through
// OpenGL, as a user's is.

#include "WindowBench.h"

#include "Core/Assistant/CopilotService.h"
#include "Core/Design/ToastCenter.h"
#include "Features/Copilot/CopilotPageController.h"

#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowBench;

namespace {

constexpr int kRuns = 3;
constexpr qsizetype kSmallChars = 20000;
constexpr qsizetype kLargeChars = 2000000;
constexpr qsizetype kOverCapChars = CopilotChatStream::maxReplyChars + 200000;

/// One run in this process: "run <longest gap s> <peak before bytes> <peak after bytes> <composer chars>".
int runOnce(int argc, char** argv, qsizetype chars)
{
    AssistantWindow run(argc, argv, QString(), 64, 8);
    if (!run.open())
        return 1;
    run.store()->newConversation();
    pause(1500);
    QQuickItem* editor = findItem(run.window->contentItem(), QStringLiteral("chatEditor"));
    auto* page = run.window->findChild<CopilotPageController*>();
    CopilotComposerController* composer = page ? page->composer() : nullptr;
    if (!editor || !composer) {
        std::fprintf(stderr, "no composer\n");
        return 1;
    }
    editor->forceActiveFocus();
    const bool refused = chars > CopilotChatStream::maxReplyChars;
    return pasteAndReport(
        run, chars,
        [composer, chars, refused] {
            return refused ? ToastCenter::shared().text().contains(QStringLiteral("消息过长"))
                           : composer->input().size() == chars;
        },
        [composer] { return composer->input().size(); });
}

GapAndGrowth measure(const QString& program, qsizetype chars)
{
    return measureRuns(
        program, chars, kRuns, [chars](double gap, double before, double after, const QByteArray& characters) {
            std::printf("paste of %lld characters: longest frame gap %.3f s, peak memory %.1f MB (%.1f MB before the "
                        "paste), %s characters in the composer\n",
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
    const GapAndGrowth small = measure(program, kSmallChars);
    const GapAndGrowth large = measure(program, kLargeChars);
    const GapAndGrowth overCap = measure(program, kOverCapChars);
    std::printf("composer paste 20,000 / 2,000,000 / %lld (refused) characters, longest frame gap: %.3f / %.3f / "
                "%.3f s, peak memory growth: %.1f / %.1f / %.1f MB\n",
        static_cast<long long>(kOverCapChars), small.gap, large.gap, overCap.gap, small.growth / 1e6,
        large.growth / 1e6, overCap.growth / 1e6);
    std::printf("composer paste 2,000,000 vs 20,000 characters, longest frame gap: %.2fx (target <=4)\n",
        small.gap > 0 ? large.gap / small.gap : 0);
    std::printf("composer paste 2,000,000 vs 20,000 characters, peak memory growth: %.2fx (target <=3)\n",
        small.growth > 0 ? large.growth / small.growth : 0);
    return 0;
}
