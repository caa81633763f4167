#include "QmlHarness.h"
#include "RoadRun.h"
#include "ServiceFixture.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "ClipServer.h"

#include "App/SorvexApplication.h"
#include "Core/Design/ChargeNoticeCenter.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Media/VideoPlayerController.h"
#include "Core/State/GuestSessionArchive.h"
#include "Core/State/VideoStore.h"
#include "Features/Video/VideoPageController.h"
#include "Features/Video/VideoStageKit.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using Screen = RootController::Screen;

namespace {
constexpr int kWait = SORVEX_TEST_WAIT_MS;

QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "Alice" } } },
        { "credits", QJsonObject { { "balance", 2400 }, { "frozen", 0 } } },
        { "stats", QJsonObject { { "generationCount", 0 } } }, { "demoMode", false } };
}
} // namespace

// The video road through the real window: the video tab, a prompt typed and
// sent with Ctrl+Return, the charge notice, the job developing on the stage,
// then playable, its clip loaded by the real player; and the same in demo
// mode without a single request. With SORVEX_ROAD_SHOTS=<dir> the window is
// saved at every step.
class VideoRoadTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;
    RoadShots shots { QStringLiteral("video-") };

    static bool startRun(RoadRun& run, const QString& appearance, bool demo)
    {
        SorvexApplication::Options options;
        options.createTab = CreateTab::Video;
        options.demoMode = demo;
        return run.start(appearance, options);
    }

    static VideoPlayerController* stagePlayer(QQuickWindow* window)
    {
        auto* stage = window->findChild<QQuickItem*>(QStringLiteral("videoStage"));
        return stage ? stage->property("player").value<VideoPlayerController*>() : nullptr;
    }

    /// Up to the job developing on the stage: the tab, the prompt, Ctrl+Return.
    void submitThroughTheWindow(RoadRun& run, const QString& shotPrefix, VideoPageController*& page)
    {
        QTRY_COMPARE_WITH_TIMEOUT(run.app->root()->screen(), Screen::Main, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(WindowDriver::findVisible(run.window, "videoPromptField"), kWait);
        page = run.window->findChild<VideoPageController*>(QStringLiteral("videoPage"));
        QVERIFY(page);
        // Demo mode shows its sample job from the start (the "demo-" run).
        if (shotPrefix.isEmpty())
            QCOMPARE(page->stageState(), VideoStageState::Empty);
        shots.take(run, shotPrefix + QStringLiteral("empty"));

        WindowDriver::click(run.window, WindowDriver::findVisible(run.window, "videoPromptField"));
        const QString prompt = QStringLiteral("snowy peak at dawn");
        run.typeText(prompt);
        QTRY_COMPARE(run.app->videoDraft()->prompt(), prompt);
        QVERIFY(page->canSubmit());
        shots.take(run, shotPrefix + QStringLiteral("prompt-typed"));

        ToastCenter::shared().dismiss();
        run.press(Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(ChargeNoticeCenter::shared().active(), kWait);
        shots.take(run, shotPrefix + QStringLiteral("charge-notice"));
        QTRY_COMPARE(page->stageState(), VideoStageState::Active);
        // What was sent leaves the console.
        QCOMPARE(run.app->videoDraft()->prompt(), QString());
        shots.take(run, shotPrefix + QStringLiteral("developing"));
    }

private Q_SLOTS:
    void init() { beginRoadRow(fixture); }
    void cleanup() { fixture.end(); }

    void videoRoad_data() { addAppearanceRows(); }
    void videoRoad()
    {
        QFETCH(QString, appearance);
        QFile clip(QStringLiteral(SORVEX_SOURCE_DIR "/tests/fixtures/clip.y4m"));
        QVERIFY(clip.open(QIODevice::ReadOnly));
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        service.route(
            "GET", "/api/generate", FakeReply::ok(QJsonObject { { "total", 0 }, { "generations", QJsonArray {} } }));
        FakeVideo::routeList(service, {});
        FakeVideo::routeSubmit(service, FakeVideo::submitted("v-1", 225));
        FakeVideo::routeTask(service, FakeVideo::task("v-1", "processing"));
        // The real player reads its clip synchronously on the main thread: it
        // is served from a thread of its own, not by the fake service.
        const ClipServer clipServer(QStringLiteral("/media/v-1.y4m"), clip.readAll());

        RoadRun run;
        QVERIFY(startRun(run, appearance, false));
        VideoPageController* page = nullptr;
        submitThroughTheWindow(run, {}, page);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(ChargeNoticeCenter::shared().title(), QStringLiteral("已加入成像槽"));
        QCOMPARE(ChargeNoticeCenter::shared().headline(), QStringLiteral("本次消耗 225 积分"));
        const auto submits = service.requestsTo("POST", "/api/video/generate");
        QCOMPARE(submits.size(), 1);
        QCOMPARE(submits.first().jsonBody().value("prompt").toString(), QStringLiteral("snowy peak at dawn"));
        // Nothing playable has been shown yet, so no media player exists.
        QVERIFY(stagePlayer(run.window));
        QVERIFY(!stagePlayer(run.window)->hasPlayer());

        // The poll finds it done: it takes the stage and its clip loads.
        QJsonObject done = FakeVideo::task("v-1", "succeeded");
        done.insert("videoUrl", clipServer.url(QStringLiteral("/media/v-1.y4m")).toString());
        FakeVideo::routeTask(service, done);
        QTRY_VERIFY(fixture.clock().pendingSleeps() > 0);
        fixture.clock().advance(5000);
        QTRY_COMPARE_WITH_TIMEOUT(page->stageState(), VideoStageState::Playable, kWait);
        VideoPlayerController* player = stagePlayer(run.window);
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(player->hasPlayer(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(player->playerState(), VideoPlayerController::PlayerState::Ready, kWait);
        QCOMPARE(player->playing(), false);
        QVERIFY(!player->audible());
        QVERIFY(WindowDriver::findVisible(run.window, "videoActionBar"));
        shots.take(run, QStringLiteral("playable"));
        // A tap plays it, with its sound.
        WindowDriver::clickVisible(run.window, "videoPlayToggle");
        QTRY_VERIFY(player->playing());
        QVERIFY(player->audible());

        run.expectNoWarnings();
    }

    void demoRoad_data() { addAppearanceRows(); }
    void demoRoad()
    {
        QFETCH(QString, appearance);
        RoadRun run;
        QVERIFY(startRun(run, appearance, true));
        VideoPageController* page = nullptr;
        submitThroughTheWindow(run, QStringLiteral("demo-"), page);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(ChargeNoticeCenter::shared().title(), QStringLiteral("演示模式"));
        QVERIFY(ChargeNoticeCenter::shared().demo());

        // A demo job has no video: it develops into its placeholder.
        QTRY_VERIFY(fixture.clock().pendingSleeps() > 0);
        fixture.clock().advance(VideoStore::demoCompletionMs);
        QTRY_COMPARE_WITH_TIMEOUT(page->stageState(), VideoStageState::Developed, kWait);
        QVERIFY(!stagePlayer(run.window)->hasPlayer());
        shots.take(run, QStringLiteral("demo-developed"));

        // A paste of 2,000 emoji: the prompt field holds the end, which it
        // lays out again quickly at every key, and the draft all of it.
        QString emoji;
        for (int i = 0; i < 2000; ++i)
            emoji += QStringLiteral("\U0001F600");
        QGuiApplication::clipboard()->setText(emoji);
        WindowDriver::click(run.window, WindowDriver::findVisible(run.window, "videoPromptField"));
        run.press(Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY(run.app->videoDraft()->prompt() == emoji);
        QVERIFY(WindowDriver::findVisible(run.window, "videoPromptField")->property("length").toInt() <= 400);
        QVERIFY(WindowDriver::findVisible(run.window, "hiddenTextNote"));
        shots.take(run, QStringLiteral("demo-long-prompt"));

        QVERIFY(fixture.sync());
        QCOMPARE(service.requests().size(), 0);
        run.expectNoWarnings();
    }

    // Every panel and sheet of the page over the real window, in demo mode:
    // each opens whole inside the window, wide and stacked. The pictures of
    // the page's states are taken here.
    void sheetsThroughTheWindow_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("light") << "light" << false;
        QTest::newRow("dark") << "dark" << false;
        QTest::newRow("light, stacked") << "light" << true;
        QTest::newRow("dark, stacked") << "dark" << true;
    }
    void sheetsThroughTheWindow()
    {
        QFETCH(QString, appearance);
        QFETCH(bool, stacked);
        RoadRun run;
        SorvexApplication::Options options;
        options.demoMode = true;
        if (stacked) {
            // The main window is never narrow enough to stack the page: the
            // page alone, narrower than its two panes need.
            options.appearance = AppAppearances::fromRawValue(appearance);
            run.appearance = appearance;
            run.app = &run.harness.makeApp(options);
            Network::useForQml(&run.harness.engine());
            QVERIFY2(
                run.harness.loadPage("Item { anchors.fill: parent; VideoView { width: 600; height: parent.height } }"),
                qPrintable(run.harness.error()));
            run.window = run.harness.window();
        } else {
            QVERIFY(startRun(run, appearance, true));
        }
        QTRY_VERIFY_WITH_TIMEOUT(WindowDriver::findVisible(run.window, "videoPromptField"), kWait);
        auto* page = run.window->findChild<VideoPageController*>(QStringLiteral("videoPage"));
        QVERIFY(page);
        // Wide, the console stands beside the stage; stacked, below it.
        QQuickItem* console = WindowDriver::findVisible(run.window, "videoConsole");
        auto* stage = run.window->findChild<QQuickItem*>(QStringLiteral("videoStage"));
        QVERIFY(console && stage);
        const QRectF consoleRect = console->mapRectToScene(console->boundingRect());
        const QRectF stageRect = stage->mapRectToScene(stage->boundingRect());
        QCOMPARE(consoleRect.top() >= stageRect.bottom() - 1, stacked);
        const QString tag = stacked ? QStringLiteral("stacked-") : QStringLiteral("wide-");
        shots.take(run, tag + QStringLiteral("page"));

        // Each case opens one thing by the page's state and names what must show.
        struct Case {
            const char* name;
            const char* shown;
            std::function<void()> open;
            std::function<void()> close;
        };
        const auto panel = [page](const char* name) { return [page, name] { page->setActivePanel(name); }; };
        const auto closePanel = [page] { page->setActivePanel({}); };
        const auto detail = [page](QVariant task) { return [page, task] { page->setDetailTaskValue(task); }; };
        const auto closeDetail = [page] { page->closeDetail(); };
        const std::vector<Case> cases {
            { "panel-mode", "videoPanelSheet", panel("mode"), closePanel },
            { "panel-model", "videoPanelSheet", panel("model"), closePanel },
            { "panel-params", "videoPanelSheet", panel("params"), closePanel },
            { "credits-alert", "videoCreditsAlert",
                [page] { page->setInsufficientCreditsValue(QStringLiteral("积分不足")); },
                [page] { page->setInsufficientCreditsValue({}); } },
            { "detail-done", "videoDetailSheet",
                detail(VideoStageKit::sample(QStringLiteral("succeeded"), QStringLiteral("http://127.0.0.1:9/v.mp4"))),
                closeDetail },
            { "detail-failed", "videoDetailSheet",
                detail(VideoStageKit::sample(QStringLiteral("failed"), {}, QString())), closeDetail },
            { "detail-demo", "videoDetailSheet",
                detail(VideoStageKit::sample(QStringLiteral("succeeded"), {}, {}, true)), closeDetail },
        };
        const QRectF windowRect(0, 0, run.window->width(), run.window->height());
        for (const Case& c : cases) {
            auto* sheet = run.window->findChild<QObject*>(QString::fromLatin1(c.shown));
            QVERIFY2(sheet, c.name);
            c.open();
            QTRY_VERIFY2_WITH_TIMEOUT(sheet->property("opened").toBool(), c.name, kWait);
            shots.take(run, tag + QString::fromLatin1(c.name));
            // What opened fits the window: nothing of it is cut off.
            auto* content = sheet->property("contentItem").value<QQuickItem*>();
            QVERIFY2(content, c.name);
            const QRectF rect = content->mapRectToScene(content->boundingRect());
            QVERIFY2(windowRect.contains(rect.adjusted(1, 1, -1, -1)), c.name);
            c.close();
            QTRY_VERIFY2_WITH_TIMEOUT(!sheet->property("visible").toBool(), c.name, kWait);
        }
        run.expectNoWarnings();
    }
};

SORVEX_TEST_MAIN(VideoRoadTest)
#include "tst_videoroad.moc"
