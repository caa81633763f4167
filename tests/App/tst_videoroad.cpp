#include "QmlHarness.h"
#include "ServiceFixture.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "../Features/Video/ClipServer.h"

#include "App/SorvexApplication.h"
#include "Core/Design/ChargeNoticeCenter.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/GuestSessionArchive.h"
#include "Features/Video/VideoPageController.h"
#include "Features/Video/VideoPlayerController.h"
#include "Shared/Network.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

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
    QString shotsDir;
    QHash<QString, int> shotCounters;

    struct Run {
        QmlHarness harness;
        SorvexApplication* app = nullptr;
        QQuickWindow* window = nullptr;
        QString name;
    };

    bool startRun(Run& run, const QString& appearance, bool demo)
    {
        SorvexApplication::Options options;
        options.appearance = AppAppearances::fromRawValue(appearance);
        options.createTab = CreateTab::Video;
        options.demoMode = demo;
        run.name = (demo ? QStringLiteral("demo-") : QString()) + appearance;
        run.app = &run.harness.makeApp(options);
        Network::useForQml(&run.harness.engine());
        run.harness.setInteractive(true); // it types and uses the shortcuts
        if (!run.harness.load(QUrl(QStringLiteral("qrc:/Sorvex/App/Main.qml"))))
            return false;
        run.window = run.harness.window();
        if (!run.window)
            return false;
        run.window->requestActivate();
        return QTest::qWaitForWindowActive(run.window, kWait);
    }

    static void activate(QQuickWindow* window)
    {
        if (window->isActive())
            return;
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, kWait));
    }

    void shot(const Run& run, const QString& step)
    {
        if (shotsDir.isEmpty())
            return;
        QTest::qWait(700);
        const int n = ++shotCounters[run.name];
        const QString path = QDir(shotsDir).filePath(
            QStringLiteral("video-%1-%2-%3.png").arg(run.name).arg(n, 2, 10, QLatin1Char('0')).arg(step));
        QVERIFY2(run.window->grabWindow().save(path), qPrintable(path));
    }

    /// Up to the job developing on the stage: the tab, the prompt, Ctrl+Return.
    void submitThroughTheWindow(Run& run, VideoPageController*& page)
    {
        QTRY_COMPARE_WITH_TIMEOUT(run.app->root()->screen(), Screen::Main, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(WindowDriver::findVisible(run.window, "videoPromptField"), kWait);
        page = run.window->findChild<VideoPageController*>(QStringLiteral("videoPage"));
        QVERIFY(page);
        QCOMPARE(page->stageState(), QStringLiteral("empty"));
        shot(run, "empty");
        WindowDriver::click(run.window, WindowDriver::findVisible(run.window, "videoPromptField"));
        activate(run.window);
        const QString prompt = QStringLiteral("snowy peak at dawn");
        for (const QChar c : prompt)
            QTest::keyClick(run.window, c.toLatin1());
        QTRY_COMPARE(run.app->videoDraft()->prompt(), prompt);
        QVERIFY(page->canSubmit());
        ToastCenter::shared().dismiss();
        activate(run.window);
        QTest::keyClick(run.window, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(ChargeNoticeCenter::shared().active(), kWait);
        QTRY_COMPARE(page->stageState(), QStringLiteral("active"));
        QCOMPARE(run.app->videoDraft()->prompt(), QString());
        shot(run, "developing");
    }

private Q_SLOTS:
    void initTestCase()
    {
        shotsDir = qEnvironmentVariable("SORVEX_ROAD_SHOTS");
        if (!shotsDir.isEmpty())
            QVERIFY(QDir().mkpath(shotsDir));
    }
    void init()
    {
        fixture.begin();
        GuestSessionArchive::setMigrationAsked();
        ToastCenter::shared().dismiss();
    }
    void cleanup() { fixture.end(); }

    void videoRoad_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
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
        ClipServer clipServer(QStringLiteral("/media/v-1.y4m"), clip.readAll());
        {
            Run run;
            QVERIFY(startRun(run, appearance, false));
            VideoPageController* page = nullptr;
            submitThroughTheWindow(run, page);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(ChargeNoticeCenter::shared().title(), QStringLiteral("已加入成像槽"));
            QCOMPARE(ChargeNoticeCenter::shared().headline(), QStringLiteral("本次消耗 225 积分"));
            QCOMPARE(service.requestsTo("POST", "/api/video/generate").size(), 1);

            // The poll finds it done: it takes the stage and its clip loads.
            QJsonObject done = FakeVideo::task("v-1", "succeeded");
            done.insert("videoUrl", clipServer.url(QStringLiteral("/media/v-1.y4m")).toString());
            FakeVideo::routeTask(service, done);
            QTRY_VERIFY(fixture.clock().pendingSleeps() > 0);
            fixture.clock().advance(5000);
            QTRY_COMPARE_WITH_TIMEOUT(page->stageState(), QStringLiteral("playable"), kWait);
            auto* stage = run.window->findChild<QQuickItem*>(QStringLiteral("videoStage"));
            QVERIFY(stage);
            auto* player = stage->property("player").value<VideoPlayerController*>();
            QVERIFY(player);
            QTRY_COMPARE_WITH_TIMEOUT(player->playerState(), VideoPlayerController::PlayerState::Ready, kWait);
            QVERIFY(WindowDriver::findVisible(run.window, "videoActionBar"));
            shot(run, "playable");

            run.harness.unload();
            QMLHARNESS_VERIFY_NO_WARNINGS(run.harness);
        }
    }

    void demoRoad_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void demoRoad()
    {
        QFETCH(QString, appearance);
        {
            Run run;
            QVERIFY(startRun(run, appearance, true));
            VideoPageController* page = nullptr;
            submitThroughTheWindow(run, page);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(ChargeNoticeCenter::shared().title(), QStringLiteral("演示模式"));
            QVERIFY(ChargeNoticeCenter::shared().demo());
            fixture.clock().advance(5000);
            // A demo job has no video: it develops into its placeholder.
            QTRY_COMPARE_WITH_TIMEOUT(page->stageState(), QStringLiteral("developed"), kWait);
            shot(run, "developed");
            QVERIFY(fixture.sync());
            QCOMPARE(service.requests().size(), 0);
            run.harness.unload();
            QMLHARNESS_VERIFY_NO_WARNINGS(run.harness);
        }
    }
};

SORVEX_TEST_MAIN(VideoRoadTest)
#include "tst_videoroad.moc"
