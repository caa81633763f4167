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
// editor, the long text froze the window for minutes. And 2,000,000
// characters drawn at random from all of CJK Unified Ideographs against
// 2,000,000 copies of one: what a character costs the first time it is
// drawn (its glyph found, measured and rasterised), thousands of rare ones
// in the editor's part held the window for seconds.
//
// Each run is a process of its own (the program runs itself with --run CHARS TEXT),
// so no run inherits another's heap. Three runs per size; the middle one counts.
//
// Run under an X server (scripts/bench uses Xvfb): the window is drawn through
// OpenGL, as a user's is.

#include "WindowBench.h"

#include "Core/Assistant/CopilotService.h"
#include "Core/Design/ToastCenter.h"

#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowBench;

namespace {

constexpr int kRuns = 3;
constexpr qsizetype kSmallChars = 20000;
constexpr qsizetype kLargeChars = 2000000;
constexpr qsizetype kOverCapChars = CopilotChatStream::maxReplyChars + 200000;

/// What the pasted text is made of.
enum class Text {
    /// Lines of 80, from the 3,500 most used characters.
    Lines,
    /// Drawn at random from all of CJK Unified Ideographs, without a break.
    Rare,
    /// One character, repeated.
    One,
};

QString textOf(Text kind, qsizetype chars)
{
    switch (kind) {
    case Text::Lines:
        return chineseText(chars);
    case Text::Rare:
        return rareChineseText(chars);
    case Text::One:
        return QString(chars, u'字');
    }
    return {};
}

/// One run in this process: "run <longest gap s> <peak before bytes> <peak after bytes> <composer chars>".
int runOnce(int argc, char** argv, qsizetype chars, Text kind)
{
    AssistantWindow run(argc, argv, QString(), 64, 8);
    if (!run.open())
        return 1;
    CopilotComposerController* composer = run.openComposer();
    if (!composer)
        return 1;
    const bool refused = chars > CopilotChatStream::maxReplyChars;
    return pasteAndReport(
        run, textOf(kind, chars),
        [composer, chars, refused] {
            return refused ? ToastCenter::shared().text().contains(QStringLiteral("消息过长"))
                           : composer->input().size() == chars;
        },
        [composer] { return composer->input().size(); });
}

GapAndGrowth measure(const QString& program, qsizetype chars, Text kind = Text::Lines)
{
    static const char* const names[] = { "characters", "random Chinese characters", "copies of one character" };
    return measurePaste(program, { QString::number(chars), QString::number(int(kind)) }, kRuns,
        QStringLiteral("%1 %2").arg(chars).arg(QLatin1String(names[int(kind)])), "the composer");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--run") == 0)
        return runOnce(argc, argv, QByteArray(argv[2]).toLongLong(), Text(QByteArray(argv[3]).toInt()));
    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    const GapAndGrowth small = measure(program, kSmallChars);
    const GapAndGrowth large = measure(program, kLargeChars);
    const GapAndGrowth overCap = measure(program, kOverCapChars);
    const GapAndGrowth rare = measure(program, kLargeChars, Text::Rare);
    const GapAndGrowth one = measure(program, kLargeChars, Text::One);
    std::printf("composer paste 20,000 / 2,000,000 / %lld (refused) characters, longest frame gap: %.3f / %.3f / "
                "%.3f s, peak memory growth: %.1f / %.1f / %.1f MB\n",
        static_cast<long long>(kOverCapChars), small.gap, large.gap, overCap.gap, small.growth / 1e6,
        large.growth / 1e6, overCap.growth / 1e6);
    std::printf("composer paste 2,000,000 vs 20,000 characters, longest frame gap: %.2fx (target <=4)\n",
        small.gap > 0 ? large.gap / small.gap : 0);
    std::printf("composer paste 2,000,000 vs 20,000 characters, peak memory growth: %.2fx (target <=3)\n",
        small.growth > 0 ? large.growth / small.growth : 0);
    std::printf("composer paste 2,000,000 random Chinese characters / 2,000,000 of one, longest frame gap: %.3f / "
                "%.3f s\n",
        rare.gap, one.gap);
    std::printf("composer paste 2,000,000 random Chinese characters vs 2,000,000 of one, longest frame gap: %.2fx "
                "(target <=2)\n",
        one.gap > 0 ? rare.gap / one.gap : 0);
    return 0;
}
