// Sending a long message from the assistant's composer, in the real window:
// the program's window in demo mode on the assistant page, the composer
// holding the text (as a paste leaves it: the whole text kept, its beginning
// in the editor), and Return posted to the focused editor as a key press
// would be. The window is kept animating (a frame asked for every 16 ms), and
// the render loop's own log gives the time of every frame drawn: the longest
// gap between two frames, from the key until a second after the user's
// bubble and the service's short reply are shown, is what a user sees
// freeze. When the reply arrived tells when the request left. What counts is
// a message of 2,000,000 Chinese characters, and one of 1,000,000 emoji
// (each costs its layout far more than a Chinese character), against one of
// 20,000 characters. Laid out whole, the user's bubble froze the window for
// seconds after Return, and for 40 s with the emoji.
//
// Each run is a process of its own (the program runs itself with
// --run CHARS TEXT), so no run inherits another's heap. Three runs per
// message; the middle one counts.
//
// Run under an X server (scripts/bench uses Xvfb): the window is drawn through
// OpenGL, as a user's is.

#include "WindowBench.h"

#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowBench;

namespace {

constexpr int kRuns = 3;
constexpr qsizetype kSmallChars = 20000;
constexpr qsizetype kLargeChars = 2000000;
constexpr qsizetype kEmojiCount = 1000000;
const QString kReply = QStringLiteral("收到，这段文字我看完了。");

/// One run in this process: "run <longest gap s> <peak before bytes> <peak
/// after bytes> <units sent> <s from the key to the reply>".
int runOnce(int argc, char** argv, qsizetype size, bool emoji)
{
    AssistantWindow run(argc, argv, kReply, 64, 8);
    if (!run.open())
        return 1;
    CopilotStore* store = run.store();
    CopilotComposerController* composer = run.openComposer();
    if (!composer)
        return 1;
    composer->setInput(emoji ? emojiText(size) : chineseText(size));
    const TimedAct timed = timeAct(
        run, 1000, [&run] { run.pressKey(Qt::Key_Return, Qt::NoModifier, "\r"); },
        [store] {
            const QList<CopilotMessage>& all = store->messages();
            return !store->sending() && all.size() == 2 && all.constLast().content == kReply;
        },
        900000);
    if (!timed.done) {
        std::fprintf(stderr, "no reply\n");
        return 1;
    }
    endRun(timed, store->messages().constFirst().content.size(),
        " " + QByteArray::number(double(timed.doneAt) / 1e9, 'f', 3));
}

GapAndGrowth measure(const QString& program, qsizetype size, bool emoji)
{
    const QString name = emoji ? QStringLiteral("%1 emoji").arg(size) : QStringLiteral("%1 characters").arg(size);
    return measureRuns(program, { QString::number(size), emoji ? QStringLiteral("emoji") : QStringLiteral("chinese") },
        kRuns, [&name](double gap, double before, double after, const QByteArray& rest) {
            const QList<QByteArray> fields = rest.split(' ');
            std::printf("send %s: longest frame gap %.3f s, peak memory %.1f MB (%.1f MB before the key), %s UTF-16 "
                        "units sent, the reply shown %s s after the key\n",
                qPrintable(name), gap, after / 1e6, before / 1e6, fields.value(0).constData(),
                fields.value(1).constData());
        });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--run") == 0)
        return runOnce(argc, argv, QByteArray(argv[2]).toLongLong(), qstrcmp(argv[3], "emoji") == 0);
    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    const GapAndGrowth small = measure(program, kSmallChars, false);
    const GapAndGrowth large = measure(program, kLargeChars, false);
    const GapAndGrowth emoji = measure(program, kEmojiCount, true);
    std::printf("send 20,000 / 2,000,000 characters / 1,000,000 emoji, longest frame gap: %.3f / %.3f / %.3f s\n",
        small.gap, large.gap, emoji.gap);
    std::printf("send 2,000,000 vs 20,000 characters, longest frame gap: %.2fx (target <=2)\n",
        small.gap > 0 ? large.gap / small.gap : 0);
    std::printf("send 1,000,000 emoji vs 20,000 characters, longest frame gap: %.2fx (target <=2)\n",
        small.gap > 0 ? emoji.gap / small.gap : 0);
    return 0;
}
