// Reading a long reply in the real window: the program's window in demo mode
// on the assistant page opens a conversation of the service's history, a
// question and one long reply.
//
// Paging: the reply is 2,000,000 Chinese characters, each of the CJK
// Unified Ideographs in turn (some 21,000 distinct, drawn the first time as
// the pages come), or 2,000,000 copies of one. The conversation opens at its
// end; Home takes the view to the reply's top, and Page Down is pressed as a
// held key repeats, until the view is at the end. The window is kept
// animating, and the render loop's own log gives the time of every frame:
// the longest gap between two frames while paging is what a user sees stop.
//
// Idle: the reply is 2,000,000 such distinct characters, or 20,000. From
// the moment its messages are in, nobody touches the window for 30 s; the
// CPU time the whole program spends then is what a reply shown costs while
// it is only read.
//
// Each run is a process of its own (the program runs itself with --run
// MODE CHARS TEXT); the middle of a few runs counts. Run under an X server
// (scripts/bench uses Xvfb): the window is drawn through OpenGL, as a
// user's is.

#include "WindowBench.h"

#include <QQmlExtensionPlugin>

#include <ctime>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowBench;

namespace {

constexpr qsizetype kLongChars = 2000000;
constexpr qsizetype kShortChars = 20000;
constexpr int kIdleMs = 30000;
/// A held key repeats about this often.
constexpr int kKeyRepeatMs = 33;
const QByteArray kSessionPath = "/api/copilot/sessions/long";

enum class Mode { Paging, Idle };
/// Every ideograph in turn, or one repeated.
enum class Text { Distinct, One };

QByteArray sessionBody(Text text, qsizetype chars)
{
    const QString reply = text == Text::Distinct ? rareChineseText(chars, true) : QString(chars, u'字');
    return R"({"ok":true,"data":{"id":"long","title":"很长的回复","archived":false,"messages":[)"
           R"({"id":"m1","role":"user","content":"写一篇很长的"},{"id":"m2","role":"assistant","content":")"
        + reply.toUtf8() + R"("}]}})";
}

/// The program's CPU time so far, user and system, in seconds.
double cpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

/// One run in this process: "run <measure> 0 0 <reply's units>", the measure
/// the longest frame gap while paging (s) or the CPU time while idle (s).
int runOnce(int argc, char** argv, Mode mode, qsizetype chars, Text text)
{
    std::vector<Route> routes;
    routes.emplace_back(kSessionPath, sessionBody(text, chars));
    AssistantWindow run(argc, argv, QString(), 64, 8, std::move(routes));
    if (!run.open())
        return 1;
    CopilotStore* store = run.store();
    run.listLongConversation(QStringLiteral("很长的回复"));
    const auto opened
        = [store] { return store->currentSessionIdText() == QLatin1String("long") && store->messages().size() == 2; };
    QQuickItem* list = findItem(run.window->contentItem(), QStringLiteral("messageList"));
    if (!list) {
        std::fprintf(stderr, "no message list\n");
        return 1;
    }
    if (mode == Mode::Idle) {
        store->startOpenSession(QStringLiteral("long"));
        if (!waitUntil(opened, 600000)) {
            std::fprintf(stderr, "the conversation did not open\n");
            return 1;
        }
        const double from = cpuSeconds();
        pause(kIdleMs);
        std::printf("run %.3f 0 0 %lld\n", cpuSeconds() - from,
            static_cast<long long>(store->messages().constLast().content.size()));
        std::fflush(stdout);
        std::_Exit(0);
    }
    store->startOpenSession(QStringLiteral("long"));
    if (!waitUntil(opened, 600000)) {
        std::fprintf(stderr, "the conversation did not open\n");
        return 1;
    }
    pause(3000);
    list->forceActiveFocus();
    run.pressKey(Qt::Key_Home, Qt::ControlModifier, QString());
    if (!waitUntil([list] { return list->property("atYBeginning").toBool(); }, 60000)) {
        std::fprintf(stderr, "Home did not reach the top\n");
        return 1;
    }
    QTimer pages;
    QObject::connect(&pages, &QTimer::timeout, [&run] { run.pressKey(Qt::Key_PageDown, Qt::NoModifier, QString()); });
    const TimedAct timed = timeAct(
        run, 1000, [&pages] { pages.start(kKeyRepeatMs); }, [list] { return list->property("atYEnd").toBool(); },
        900000);
    pages.stop();
    if (!timed.done) {
        std::fprintf(stderr, "paging did not reach the end\n");
        return 1;
    }
    endRun(timed, store->messages().constLast().content.size());
}

double measure(const QString& program, Mode mode, qsizetype chars, Text text, int runs)
{
    const QString what
        = QStringLiteral("%1 %2 of %3 characters")
              .arg(mode == Mode::Paging ? QStringLiteral("paging through") : QStringLiteral("idle after"))
              .arg(text == Text::Distinct ? QStringLiteral("a reply of distinct") : QStringLiteral("a reply of one"))
              .arg(chars);
    const GapAndGrowth result
        = measureRuns(program, { QString::number(int(mode)), QString::number(chars), QString::number(int(text)) }, runs,
            [&what, mode](double measured, double, double, const QByteArray& units) {
                std::printf("%s: %s %.3f s, %s UTF-16 units kept\n", qPrintable(what),
                    mode == Mode::Paging ? "longest frame gap" : "CPU time", measured, units.constData());
            });
    return result.gap;
}

double ratio(double measured, double floor)
{
    return floor > 0 ? measured / floor : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--run") == 0)
        return runOnce(argc, argv, Mode(QByteArray(argv[2]).toInt()), QByteArray(argv[3]).toLongLong(),
            Text(QByteArray(argv[4]).toInt()));
    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    const double distinctPaging = measure(program, Mode::Paging, kLongChars, Text::Distinct, 1);
    const double onePaging = measure(program, Mode::Paging, kLongChars, Text::One, 1);
    const double longIdle = measure(program, Mode::Idle, kLongChars, Text::Distinct, 3);
    const double shortIdle = measure(program, Mode::Idle, kShortChars, Text::Distinct, 3);
    std::printf("page through a reply of 2,000,000 distinct Chinese characters vs 2,000,000 of one, longest frame "
                "gap: %.2fx (target <=2)\n",
        ratio(distinctPaging, onePaging));
    std::printf("CPU time of the program in the 30 s after opening a reply of 2,000,000 distinct Chinese characters "
                "vs one of 20,000: %.2fx (target <=2)\n",
        ratio(longIdle, shortIdle));
    return 0;
}
