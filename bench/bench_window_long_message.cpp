// Opening a conversation of the service's history that holds an enormous
// message, in the real window: the program's window in demo mode on the
// assistant page lists one conversation of the service, and opens it; a
// service on loopback answers with its messages, a user's and a reply, one
// of them long: 30,000,000 characters of pasted log lines (a body just under
// the largest reply the client reads), as many as the chat keeps of a message
// (its cap), 20,000, or, for the floor, one short line; Chinese text at the
// cap and at 20,000 characters; 1,000,000 emoji (each costs its layout far
// more than a Chinese character). The window is kept animating (a frame asked
// for every 16 ms), and the render loop's own log gives the time of every
// frame drawn: the longest gap between two frames, from the tap until a
// second after the messages are shown, is what a user sees freeze. The
// process's peak resident memory is read once the messages are shown, and its
// growth over the peak before the tap (the service's body is made before, in
// the same process). What counts: the huge message against the one at the
// cap (beyond the cap only reading the service's body may add to the cost, so
// memory is compared per character read; uncapped, the huge message froze the
// window 17 times as long as the one at the cap, and its memory grew 13 times
// as much), and a message at the cap,
// or of 1,000,000 emoji, against one of 20,000 characters, the user's and
// the reply's (the user's bubble laid out whole froze the window for a
// second at the cap, and for half a minute with the emoji); and a user
// message of 20,000 distinct Chinese characters against one of 20,000
// copies of one (each character drawn the first time costs its glyph, and
// ten thousand of them held the window for seconds), and a reply of the same
// against one of the same (a reply's block was laid out whole, whatever its
// characters cost to draw the first time: seconds without a frame).
//
// Each run is a process of its own (the program runs itself with
// --run CHARS TEXT AUTHOR), so no run inherits another's heap. Three runs per
// message; the middle one counts.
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
constexpr qsizetype kHugeChars = 30000000;
constexpr qsizetype kShortChars = 80;
constexpr qsizetype kMiddleChars = 20000;
constexpr qsizetype kCapChars = CopilotChatStream::maxReplyChars;
constexpr qsizetype kEmojiCount = 1000000;
const QByteArray kSessionPath = "/api/copilot/sessions/long";

/// What the long message is made of: log lines, Chinese text, emoji, each
/// of the CJK Unified Ideographs once in turn, or one character repeated.
enum class Text { Log, Chinese, Emoji, Distinct, One };

struct Message {
    Text text = Text::Log;
    /// UTF-16 units; for emoji, how many emoji.
    qsizetype size = 0;
    /// The user's message, or else the reply.
    bool mine = true;

    [[nodiscard]] QStringList arguments() const
    {
        return { QString::number(size), QString::number(int(text)),
            mine ? QStringLiteral("user") : QStringLiteral("reply") };
    }
    static Message fromArguments(char** argv)
    {
        return { Text(QByteArray(argv[3]).toInt()), QByteArray(argv[2]).toLongLong(), qstrcmp(argv[4], "user") == 0 };
    }
};

// The long message's text as UTF-8 with JSON's escape of the line breaks,
// written in place: QJsonDocument would hold the text twice more. Log lines
// are ASCII, as the huge body must stay under the client's limit.
QByteArray contentOf(const Message& message)
{
    QByteArray content;
    if (message.text == Text::Log) {
        const QByteArray line = "2024-05-01 12:00:00.123 INFO upload request_id=7f3a9c21 status=200 bytes=1048576\n";
        content.reserve(message.size);
        while (content.size() < message.size)
            content += line.first(std::min<qsizetype>(line.size(), message.size - content.size()));
    } else if (message.text == Text::Chinese) {
        content = chineseText(message.size).toUtf8();
    } else if (message.text == Text::Emoji) {
        content = emojiText(message.size).toUtf8();
    } else {
        content = (message.text == Text::Distinct ? rareChineseText(message.size, true) : QString(message.size, u'字'))
                      .toUtf8();
    }
    content.replace("\n", "\\n");
    return content;
}

// The service's answer: the conversation, the user's message and a reply,
// one of them `message` and the other short.
QByteArray sessionBody(const Message& message)
{
    const QByteArray content = contentOf(message);
    const QByteArray user = message.mine ? content : QByteArray("把这段日志再发我一遍");
    const QByteArray reply = message.mine ? QByteArray("这段日志里没有报错。") : content;
    return R"({"ok":true,"data":{"id":"long","title":"一段很长的日志","archived":false,"messages":[)"
           R"({"id":"m1","role":"user","content":")"
        + user + R"("},{"id":"m2","role":"assistant","content":")" + reply + R"("}]}})";
}

/// One run in this process: "run <longest gap s> <peak before bytes> <peak after bytes> <long message's units>".
int runOnce(int argc, char** argv, const Message& message)
{
    std::vector<Route> routes;
    routes.emplace_back(kSessionPath, sessionBody(message));
    AssistantWindow run(argc, argv, QString(), 64, 8, std::move(routes));
    if (!run.open())
        return 1;
    CopilotStore* store = run.store();
    run.listLongConversation(QStringLiteral("一段很长的日志"));
    const TimedAct timed = timeAct(
        run, 500, [store] { store->startOpenSession(QStringLiteral("long")); },
        [store] { return store->currentSessionIdText() == QLatin1String("long") && store->messages().size() == 2; },
        600000);
    if (!timed.done) {
        std::fprintf(stderr, "the conversation did not open\n");
        return 1;
    }
    const CopilotMessage& kept = message.mine ? store->messages().constFirst() : store->messages().constLast();
    endRun(timed, kept.content.size());
}

QString describe(const Message& message)
{
    const QString author = message.mine ? QStringLiteral("user message") : QStringLiteral("reply");
    switch (message.text) {
    case Text::Log:
        return QStringLiteral("%1 of %2 characters of log lines").arg(author).arg(message.size);
    case Text::Chinese:
        return QStringLiteral("%1 of %2 Chinese characters").arg(author).arg(message.size);
    case Text::Emoji:
        return QStringLiteral("%1 of %2 emoji").arg(author).arg(message.size);
    case Text::Distinct:
        return QStringLiteral("%1 of %2 distinct Chinese characters").arg(author).arg(message.size);
    case Text::One:
        return QStringLiteral("%1 of %2 copies of one Chinese character").arg(author).arg(message.size);
    }
    return author;
}

GapAndGrowth measure(const QString& program, const Message& message)
{
    const QString name = describe(message);
    return measureRuns(
        program, message.arguments(), kRuns, [&name](double gap, double before, double after, const QByteArray& units) {
            std::printf("%s: longest frame gap %.3f s, peak memory %.1f MB (%.1f MB before opening), %s UTF-16 "
                        "units kept\n",
                qPrintable(name), gap, after / 1e6, before / 1e6, units.constData());
        });
}

double ratio(const GapAndGrowth& measured, const GapAndGrowth& floor)
{
    return floor.gap > 0 ? measured.gap / floor.gap : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--run") == 0)
        return runOnce(argc, argv, Message::fromArguments(argv));
    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    const GapAndGrowth small = measure(program, { Text::Log, kShortChars, true });
    const GapAndGrowth atCap = measure(program, { Text::Log, kCapChars, true });
    const GapAndGrowth huge = measure(program, { Text::Log, kHugeChars, true });
    const GapAndGrowth middle = measure(program, { Text::Chinese, kMiddleChars, true });
    const GapAndGrowth chineseAtCap = measure(program, { Text::Chinese, kCapChars, true });
    const GapAndGrowth emoji = measure(program, { Text::Emoji, kEmojiCount, true });
    const GapAndGrowth middleReply = measure(program, { Text::Chinese, kMiddleChars, false });
    const GapAndGrowth replyAtCap = measure(program, { Text::Chinese, kCapChars, false });
    const GapAndGrowth emojiReply = measure(program, { Text::Emoji, kEmojiCount, false });
    const GapAndGrowth distinct = measure(program, { Text::Distinct, kMiddleChars, true });
    const GapAndGrowth one = measure(program, { Text::One, kMiddleChars, true });
    const GapAndGrowth distinctReply = measure(program, { Text::Distinct, kMiddleChars, false });
    const GapAndGrowth oneReply = measure(program, { Text::One, kMiddleChars, false });
    std::printf("opening a conversation whose user message has 80 / %lld / 30,000,000 characters, longest frame gap: "
                "%.3f / %.3f / %.3f s, peak memory growth: %.1f / %.1f / %.1f MB\n",
        static_cast<long long>(kCapChars), small.gap, atCap.gap, huge.gap, small.growth / 1e6, atCap.growth / 1e6,
        huge.growth / 1e6);
    std::printf("opening a conversation whose user message / reply has 20,000 Chinese characters, %lld, 1,000,000 "
                "emoji, longest frame gap: %.3f, %.3f, %.3f / %.3f, %.3f, %.3f s\n",
        static_cast<long long>(kCapChars), middle.gap, chineseAtCap.gap, emoji.gap, middleReply.gap, replyAtCap.gap,
        emojiReply.gap);
    std::printf("open 30,000,000-character user message vs one at the cap, longest frame gap: %.2fx (target <=4)\n",
        atCap.gap > 0 ? huge.gap / atCap.gap : 0);
    // Per character of the message read: the one at the cap is no longer laid
    // out whole, so what both cost is mostly reading the service's body.
    const double hugePerChar = huge.growth / double(kHugeChars);
    const double atCapPerChar = atCap.growth / double(kCapChars);
    std::printf("open 30,000,000-character user message vs one at the cap, peak memory growth per character read: "
                "%.2fx (target <=3)\n",
        atCapPerChar > 0 ? hugePerChar / atCapPerChar : 0);
    std::printf("open a conversation whose user message is at the cap vs 20,000 characters, longest frame gap: %.2fx "
                "(target <=2)\n",
        ratio(chineseAtCap, middle));
    std::printf("open a conversation whose user message is 1,000,000 emoji vs 20,000 characters, longest frame gap: "
                "%.2fx (target <=2)\n",
        ratio(emoji, middle));
    std::printf("open a conversation whose reply is at the cap vs 20,000 characters, longest frame gap: %.2fx "
                "(target <=2)\n",
        ratio(replyAtCap, middleReply));
    std::printf("open a conversation whose reply is 1,000,000 emoji vs 20,000 characters, longest frame gap: %.2fx "
                "(target <=2)\n",
        ratio(emojiReply, middleReply));
    std::printf("opening a conversation whose user message is 20,000 distinct Chinese characters / 20,000 of one, "
                "longest frame gap: %.3f / %.3f s\n",
        distinct.gap, one.gap);
    std::printf("open a conversation whose message is 20,000 distinct Chinese characters vs 20,000 of one, longest "
                "frame gap: %.2fx (target <=2)\n",
        ratio(distinct, one));
    std::printf("opening a conversation whose reply is 20,000 distinct Chinese characters / 20,000 of one, longest "
                "frame gap: %.3f / %.3f s\n",
        distinctReply.gap, oneReply.gap);
    std::printf("open a conversation whose reply is 20,000 distinct Chinese characters vs 20,000 of one, longest "
                "frame gap: %.2fx (target <=2)\n",
        ratio(distinctReply, oneReply));
    return 0;
}
