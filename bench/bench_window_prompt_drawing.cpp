// What the image prompt costs to draw, in the real window: the program's
// window in demo mode on the image page, its prompt focused, kept animating
// (a frame asked for every 16 ms), the render loop's own log giving the time
// of every frame drawn. Two acts, each against the same act on a text of the
// same length made of one repeated Chinese character:
//
// - a paste (Ctrl+V posted to the window) of 6,000 distinct Chinese
//   characters drawn at random from the unified ideographs, which the window
//   has never drawn: each new character is a glyph to make;
// - a key press (a letter at the end) in the prompt holding 4,000 colour
//   emoji on one line: the field lays out its line again at every key, and
//   an emoji's picture is decoded at every layout.
//
// What counts is the longest gap between two frames, from the act until it
// has landed (or the paste was refused) and a second more. Each run is a
// process of its own (the program runs itself with --run ACT TEXT), so no run
// inherits another's glyphs; three runs each, the middle one counts.
//
// Run under an X server (scripts/bench uses Xvfb): the window is drawn through
// OpenGL, as a user's is.

#include "ImagePageWindow.h"

#include "Core/Design/ToastCenter.h"

#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowBench;

namespace {

constexpr int kRuns = 3;
constexpr qsizetype kPastedChars = 6000;
constexpr qsizetype kHeldEmoji = 4000;

/// `count` Chinese characters, all distinct, in a random order over the
/// unified ideographs (U+4E00 to U+9FFF).
QString distinctChinese(qsizetype count)
{
    std::vector<char16_t> block;
    for (char16_t c = 0x4E00; c <= 0x9FFF; ++c)
        block.push_back(c);
    quint32 state = 2463534242u;
    for (qsizetype i = qsizetype(block.size()) - 1; i > 0; --i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        std::swap(block[size_t(i)], block[state % size_t(i + 1)]);
    }
    QString text;
    for (qsizetype i = 0; i < count; ++i)
        text += QChar(block.at(size_t(i)));
    return text;
}

/// The text a run works with: `kind` "distinct" or "emoji", or "one" for as
/// many copies of one Chinese character as the other has characters.
QString textOf(const QByteArray& act, const QByteArray& kind)
{
    const qsizetype count = act == "paste" ? kPastedChars : kHeldEmoji;
    if (kind == "distinct")
        return distinctChinese(count);
    if (kind == "emoji")
        return emojiText(count).remove(QLatin1Char('\n'));
    return QString(count, QChar(u'雨'));
}

/// One run: "run <longest gap s> <peak before bytes> <peak after bytes> <prompt units> <act s>".
int runOnce(int argc, char** argv, const QByteArray& act, const QByteArray& kind)
{
    ImagePageWindow run(argc, argv);
    QQuickItem* prompt = run.prompt();
    if (!prompt)
        return 1;
    pause(1500);
    CreateDraft* draft = run.draft();
    const QString text = textOf(act, kind);
    qsizetype before = 0;
    std::function<void()> doIt;
    if (act == "paste") {
        draft->setPrompt(QString());
        QGuiApplication::clipboard()->setText(text);
        doIt = [&run] { run.pressKey(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")); };
    } else {
        draft->setPrompt(text);
        before = text.size();
        doIt = [&run] { run.pressKey(Qt::Key_A, Qt::NoModifier, QStringLiteral("a")); };
    }
    prompt->forceActiveFocus();
    prompt->setProperty("cursorPosition", int(before));
    const TimedAct timed = timeAct(
        run, 1500, doIt,
        [draft, before] { return draft->prompt().size() > before || !ToastCenter::shared().text().isEmpty(); }, 120000);
    if (!timed.done) {
        std::fprintf(stderr, "the %s did not land\n", act.constData());
        return 1;
    }
    endRun(timed, draft->prompt().size(), " " + QByteArray::number(double(timed.doneAt) / 1e9, 'f', 3));
}

/// The middle run's longest frame gap of `act` on `kind`.
double measure(const QString& program, const char* act, const char* kind)
{
    return measureRuns(program, QStringList { QString::fromLatin1(act), QString::fromLatin1(kind) }, kRuns,
        [act, kind](double gap, double, double, const QByteArray& rest) {
            const QList<QByteArray> fields = rest.split(' ');
            std::printf("%s, %s: longest frame gap %.3f s, done after %s s, %s units in the prompt\n", act, kind, gap,
                fields.value(1).constData(), fields.value(0).constData());
        })
        .gap;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--run") == 0)
        return runOnce(argc, argv, argv[2], argv[3]);
    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    const double distinct = measure(program, "paste", "distinct");
    const double pasteOne = measure(program, "paste", "one");
    const double emoji = measure(program, "key", "emoji");
    const double keyOne = measure(program, "key", "one");
    std::printf("image prompt paste 6,000 distinct Chinese characters / 6,000 of one, longest frame gap: %.3f / "
                "%.3f s\n",
        distinct, pasteOne);
    std::printf("image prompt paste 6,000 distinct Chinese characters vs 6,000 of one, longest frame gap: %.2fx "
                "(target <=2)\n",
        pasteOne > 0 ? distinct / pasteOne : 0);
    std::printf("key press in the image prompt holding 4,000 emoji / 4,000 of one Chinese character, longest frame "
                "gap: %.3f / %.3f s\n",
        emoji, keyOne);
    std::printf("key press in the image prompt holding 4,000 emoji vs 4,000 of one Chinese character, longest "
                "frame gap: %.2fx (target <=2)\n",
        keyOne > 0 ? emoji / keyOne : 0);
    return 0;
}
