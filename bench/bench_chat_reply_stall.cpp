// A long reply streaming into the real chat bubble, shown in a Qt Quick
// window: the text grows frame by frame, as the store hands it over once per
// frame, and the longest time the main thread is busy without a break (text
// handed over, blocks parsed, rich text laid out, the frame drawn) is
// measured. A 1 MB reply may stall the window no longer than a 64 KB one.

#include "BenchSupport.h"

#include "Features/Copilot/CopilotModels.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <memory>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {

// One thread renders: the frames are drawn on the main thread, as they are
// wherever Qt Quick has no render thread.
const bool basicLoop = (qputenv("QSG_RENDER_LOOP", "basic"), true);

// What the store hands over in one frame of a fast stream.
constexpr qsizetype kFrameChars = 1024;
constexpr int kRuns = 3;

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

struct Scene {
    QQmlEngine engine;
    CopilotMessageModel messages;
    std::unique_ptr<QQuickWindow> window;

    Scene()
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.rootContext()->setContextProperty(QStringLiteral("benchMessages"), &messages);
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral("import QtQuick\nimport Sorvex\n"
                                            "Window {\n"
                                            "  width: 900; height: 760; visible: true\n"
                                            "  ListView {\n"
                                            "    id: list\n"
                                            "    anchors.fill: parent\n"
                                            "    clip: true\n"
                                            "    model: benchMessages\n"
                                            "    spacing: 12\n"
                                            "    delegate: MessageRow {\n"
                                            "      required messageId; required role; required content\n"
                                            "      required streaming\n"
                                            "      width: list.width\n"
                                            "    }\n"
                                            "    onContentHeightChanged: positionViewAtEnd()\n"
                                            "  }\n"
                                            "}\n"),
            QUrl(QStringLiteral("qrc:/bench/ChatReply.qml")));
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
    }

    void waitForFrame()
    {
        QEventLoop loop;
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
    }

    /// Streams `reply` into a new reply bubble, one piece per frame; the
    /// longest busy stretch of the main thread, in seconds.
    double stream(const QString& reply)
    {
        CopilotMessage user;
        user.id = QUuid::createUuid();
        user.role = QStringLiteral("user");
        user.content = QStringLiteral("写一份详细的拍摄方案");
        CopilotMessage answer;
        answer.id = QUuid::createUuid();
        answer.role = QStringLiteral("assistant");
        answer.streaming = true;
        messages.setList({ user, answer });
        window->update();
        waitForFrame();

        // A heartbeat every millisecond: the longest gap between two beats is
        // the longest time the main thread could not get to its events.
        QElapsedTimer clock;
        clock.start();
        qint64 lastBeat = clock.nsecsElapsed();
        qint64 longest = 0;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - lastBeat);
            lastBeat = now;
        });
        heartbeat.start();

        for (qsizetype at = 0; at < reply.size(); at += kFrameChars) {
            const QString piece = reply.mid(at, kFrameChars);
            // Handed over from the event loop, as the store's frame timer does.
            QTimer::singleShot(0, &messages, [this, piece] { messages.appendContent(1, piece); });
            waitForFrame();
        }
        heartbeat.stop();
        if (messages.list().constLast().content.size() != reply.size())
            return -1;
        return double(longest) / 1e9;
    }
};

void BM_ChatReplyStall(benchmark::State& state)
{
    const QString reply = replyOf(state.range(0));
    Scene scene;
    for (auto _ : state) {
        std::vector<double> longest;
        for (int run = 0; run < kRuns; ++run)
            longest.push_back(scene.stream(reply));
        std::sort(longest.begin(), longest.end());
        if (longest.front() < 0) {
            state.SkipWithError("the reply did not reach the bubble");
            return;
        }
        // The middle run: one busy moment of the machine does not decide.
        state.SetIterationTime(longest.at(kRuns / 2));
    }
}

} // namespace

BENCHMARK(BM_ChatReplyStall)
    ->Arg(64 * 1024)
    ->Arg(1024 * 1024)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    BenchSupport::verdict(r.realTimes, "chat reply 1 MB vs 64 KB, longest main-thread stall",
        "BM_ChatReplyStall/1048576", "BM_ChatReplyStall/65536", "<=", 2);
})
