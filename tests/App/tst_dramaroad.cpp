/*
 * Drives the drama feature through a real application window against a fake HTTP service and a
 * clock that the tests move by hand. The tests start the app on the drama tab, then alternate
 * between clicks or keys and waits on visible items, the store, the board controller or request
 * counts. Progress on the server is played by replacing the reply for the project, so a route has
 * to change before the step that makes the app read it. The fixture and the player backend factory
 * are shared state, set up in init and put back in cleanup around each data row.
 */
#include "QmlHarness.h"
#include "RoadRun.h"
#include "ServiceFixture.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "App/SorvexApplication.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Media/VideoPlayerController.h"
#include "Core/State/GuestSessionArchive.h"
#include "Features/Drama/DramaBoardController.h"
#include "Features/Drama/DramaCreateController.h"
#include "Features/Drama/DramaPlayerController.h"
#include "Features/Drama/DramaStore.h"
#include "Shared/Network.h"

#include <QJsonArray>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

// A statically linked QML plugin has to be imported by name; without this the linker may drop it
// and the QML module would not be found at run time.
Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowDriver;

using Screen = RootController::Screen;

namespace {
// Upper limit for a wait, in milliseconds. The QTRY macros poll and go on as soon as the condition
// holds, so a larger value costs time only when a check fails.
constexpr int kWait = SORVEX_TEST_WAIT_MS;
const QString kList = QStringLiteral("/api/drama/projects");
// Ends in the id "p" that withShots gives its project; the two must stay equal. The compose and
// shots paths are built by appending to this one.
const QString kProject = QStringLiteral("/api/drama/projects/p");

QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "Alice" } } },
        { "credits", QJsonObject { { "balance", 2400 }, { "frozen", 0 } } },
        { "stats", QJsonObject { { "generationCount", 0 } } }, { "demoMode", false } };
}

// Builds project "p" with one shot per pair: first the frame status, then the video status. For
// example, { done, pending } and { pending, pending } give a board that counts frames 1/2 and
// videos 0/2.
QJsonObject withShots(const QList<std::pair<QString, QString>>& steps)
{
    QJsonArray shots;
    for (int i = 0; i < steps.size(); ++i) {
        // Ids and orders start at 1, so index 0 becomes shot "s1" with order 1. The shot routes
        // and the "dramaShot_1" lookups rely on this numbering.
        shots.append(FakeService::dramaShotJson(
            QStringLiteral("s%1").arg(i + 1), "p", i + 1, steps.at(i).first, steps.at(i).second));
    }
    QJsonObject project = FakeService::dramaProjectJson("p", shots);
    project.insert("synopsis", "A rainy night");
    return project;
}

// Reply to a render request for one shot. With "rendering" the work goes on after the reply and
// the project has to be polled; with "done" it is finished when the reply arrives.
QJsonObject stepReply(const QString& shotId, int order, const QString& status)
{
    return QJsonObject { { "shotId", shotId }, { "order", order }, { "status", status } };
}

/// The visible button whose text is `text` (an alert's buttons have no names).
QQuickItem* buttonWithText(QQuickItem* item, const QString& text)
{
    // Matching by class name avoids private Qt headers. The text must be equal in full, so a
    // changed label in the interface makes the lookup return null.
    return findVisibleWhere(item, [&text](QQuickItem* i) {
        return i->inherits("QQuickAbstractButton") && i->property("text").toString() == text;
    });
}

void clickText(QQuickWindow* window, const QString& text)
{
    QTRY_VERIFY_WITH_TIMEOUT(buttonWithText(window->contentItem(), text), kWait);
    // Looked up again because the wait tests a condition and keeps no pointer.
    click(window, buttonWithText(window->contentItem(), text));
}

/// The named item inside the card of shot `order`.
QQuickItem* inShot(QQuickWindow* window, int order, const char* name)
{
    // The temporary byte array lives until the end of the full expression, so the pointer from
    // constData() stays valid during the search. Order 1 looks for "dramaShot_1".
    QQuickItem* card = findVisible(window, QStringLiteral("dramaShot_%1").arg(order).toLatin1().constData());
    // The inner names carry no shot number, so the search starts at the card. The result is null
    // while the card is not visible, which is why callers wait on it before clicking.
    return card ? findVisible(card, QString::fromLatin1(name)) : nullptr;
}

/// Players that load at once and report ready: the road plays without media.
void useReadyPlayers()
{
    class ReadyBackend final : public VideoPlayerBackend
    {
    public:
        // The signal is emitted from inside load(), so no media, decoder or event is needed to
        // become ready.
        void load(const QUrl&) override { Q_EMIT ready(); }
        void play() override { }
        void pause() override { }
        void setVideoOutput(QObject*) override { }
    };
    // The factory is a static setting that outlives this call; it must be installed before a
    // player is created and is cleared again in cleanup.
    VideoPlayerController::setBackendFactory([] { return std::make_unique<ReadyBackend>(); });
}
} // namespace

// The drama road through the real window: the drama tab's empty list, a new
// project from a story with its stages, the board it opens on, a confirmed
// frame render that goes to the background and is followed by the watchdog,
// a frame batch, the composition and the episode playing; again in demo mode
// without a request. With SORVEX_ROAD_SHOTS=<dir> every step is saved.
class DramaRoadTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // Refers into the fixture, so it has to be declared after it: members are initialised in
    // declaration order.
    FakeService& service = fixture.service;
    RoadShots shots { QStringLiteral("drama-") };

    // Looked up anew on each call, since the board page comes and goes with navigation. Returns
    // null while no board is visible, so waits for a board test the pointer before its content.
    DramaBoardController* board(RoadRun& run)
    {
        QQuickItem* page = findVisible(run.window, "dramaBoard");
        return page ? page->findChild<DramaBoardController*>() : nullptr;
    }

private Q_SLOTS:
    void init()
    {
        beginRoadRow(fixture);
        useReadyPlayers();
    }
    void cleanup()
    {
        // Qt Test runs cleanup after a failed row too, so the ready backend does not leak into the
        // next one. The test's local RoadRun is already destroyed here, before the fixture ends.
        VideoPlayerController::setBackendFactory({});
        fixture.end();
    }

    void dramaRoad_data() { addAppearanceRows(); }
    void dramaRoad()
    {
        QFETCH(QString, appearance);
        // The replies the app needs at startup are set before run.start().
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        service.route(
            "GET", "/api/generate", FakeReply::ok(QJsonObject { { "total", 0 }, { "generations", QJsonArray {} } }));
        service.route(
            "GET", "/api/video", FakeReply::ok(QJsonObject { { "total", 0 }, { "videoTasks", QJsonArray {} } }));
        const QJsonObject fresh = withShots({ { "pending", "pending" }, { "pending", "pending" } });
        // Comes before the list route: routeDrama also answers the list with this project, and the
        // next call replaces that answer with an empty list.
        service.routeDrama(fresh);
        service.route("GET", kList, FakeReply::ok(QJsonObject { { "projects", QJsonArray {} } }));

        RoadRun run;
        SorvexApplication::Options options;
        options.createTab = CreateTab::Drama;
        QVERIFY(run.start(appearance, options));
        QTRY_COMPARE_WITH_TIMEOUT(run.app->root()->screen(), Screen::Main, kWait);
        DramaStore* store = run.app->dramaStore();

        // The empty list, then the sheet with a story.
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "dramaEmpty"), kWait);
        shots.take(run, "list-empty");
        clickVisible(run.window, "dramaNewProject");
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "dramaStoryField"), kWait);
        click(run.window, findVisible(run.window, "dramaStoryField"));
        run.typeText(QStringLiteral("A rainy night"));
        // Confirms that the typed text reached the field before the form is submitted.
        QTRY_COMPARE(findVisible(run.window, "dramaStoryField")->property("text").toString(), "A rainy night");
        shots.take(run, "sheet");

        // Creating: the stage rows follow the store while the service works.
        service.route("POST", kList, FakeReply::ok(QJsonObject { { "project", fresh } }).heldBack());
        // Changed while the POST is held back, so a list read after the creation already contains
        // the project.
        service.route("GET", kList, FakeReply::ok(QJsonObject { { "projects", QJsonArray { fresh } } }));
        clickVisible(run.window, "dramaSubmitButton");
        // Makes sure the request has reached the service and is waiting there before the clock
        // moves.
        QVERIFY(service.waitForHeld("POST", kList));
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "dramaProgressView"), kWait);
        shots.take(run, "creating");
        // The stage text follows the fixture clock: 6000 ms leads to the outline stage. The held
        // reply keeps the creation from finishing first.
        fixture.clock().advance(6000);
        QCOMPARE(store->createStage(), QStringLiteral("正在拆解大纲…"));
        shots.take(run, "creating-outline");
        service.release("POST", kList);

        // The sheet closes and the new board opens.
        QTRY_VERIFY_WITH_TIMEOUT(!findVisible(run.window, "dramaProgressView"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(board(run) && board(run)->content() == DramaBoardController::Content::Board, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "dramaShot_1"), kWait);
        // Two shots, with no frame and no video done yet.
        QCOMPARE(
            findVisible(run.window, "dramaBoardCounts")->property("text").toString(), "2 镜 · 静帧 0/2 · 视频 0/2");
        shots.take(run, "board");

        // A frame, confirmed; the service takes it to the background and the
        // watchdog reads the project until the frame is done.
        service.route("POST", "/api/drama/shots/s1/frame", FakeReply::ok(stepReply("s1", 1, "rendering")));
        const QJsonObject rendering = withShots({ { "rendering", "pending" }, { "pending", "pending" } });
        // The project keeps reading as "rendering" until this route is replaced below, so the
        // watchdog has a reason to go on.
        service.route("GET", kProject, FakeReply::ok(QJsonObject { { "project", rendering } }));
        // The account was already read at startup, so the check below compares with this baseline:
        // exactly one more read must follow the render request.
        const int meBefore = service.count("GET", "/api/auth/me");
        QTRY_VERIFY(inShot(run.window, 1, "shotFrameAction"));
        click(run.window, inShot(run.window, 1, "shotFrameAction"));
        QTRY_VERIFY_WITH_TIMEOUT(board(run)->hasConfirm(), kWait);
        QCOMPARE(board(run)->confirmTitle(), "生成静帧？");
        shots.take(run, "frame-question");
        clickText(run.window, QStringLiteral("确定"));
        QTRY_VERIFY_WITH_TIMEOUT(store->watchdogRunning(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "shotOverlay"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(service.count("GET", "/api/auth/me"), meBefore + 1, kWait);
        shots.take(run, "frame-background");
        const QJsonObject framed = withShots({ { "done", "pending" }, { "pending", "pending" } });
        service.route("GET", kProject, FakeReply::ok(QJsonObject { { "project", framed } }));
        // Taken after the route has changed and before the clock moves, so a higher count proves a
        // new read by the watchdog. The check asks for more reads, not an exact number.
        const int reads = service.count("GET", kProject);
        fixture.clock().advance(4000);
        QTRY_VERIFY_WITH_TIMEOUT(service.count("GET", kProject) > reads, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(findVisible(run.window, "dramaBoardCounts")->property("text").toString(),
            "2 镜 · 静帧 1/2 · 视频 0/2", kWait);
        shots.take(run, "frame-done");

        // The frame batch: one shot left, held so that the bar shows.
        service.route("POST", "/api/drama/shots/s2/frame", FakeReply::ok(stepReply("s2", 2, "done")).heldBack());
        // Shot 1 already has its frame, so the batch covers shot 2 alone: 2 shots minus 1 done
        // gives the "0/1" expected below.
        clickVisible(run.window, "dramaBatchFrames");
        QTRY_VERIFY_WITH_TIMEOUT(board(run)->hasConfirm(), kWait);
        QCOMPARE(board(run)->confirmTitle(), "全部生成静帧？");
        clickText(run.window, QStringLiteral("确定"));
        QVERIFY(service.waitForHeld("POST", "/api/drama/shots/s2/frame"));
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "dramaBatchStop"), kWait);
        QCOMPARE(findVisible(run.window, "dramaBatchText")->property("text").toString(), "批量静帧 0/1（串行执行中）");
        shots.take(run, "batch");
        // Marks the videos as done as well, which makes the composition available without going
        // through the video steps.
        const QJsonObject allDone = withShots({ { "done", "done" }, { "done", "done" } });
        // Set before the held reply is released, so a read that follows the batch finds the
        // finished project.
        service.route("GET", kProject, FakeReply::ok(QJsonObject { { "project", allDone } }));
        service.release("POST", "/api/drama/shots/s2/frame");
        QTRY_VERIFY_WITH_TIMEOUT(!findVisible(run.window, "dramaBatchStop"), kWait);
        fixture.clock().advance(2500);
        QTRY_VERIFY_WITH_TIMEOUT(!store->batch(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(board(run)->composeEnabled(), kWait);

        // The composition, then the episode plays.
        QJsonObject composed = allDone;
        // Inserting into the copy leaves allDone unchanged. The path has no host; the player is
        // expected to get it resolved against the service's address.
        composed.insert("episodeUrl", "/media/episode.mp4");
        composed.insert("status", "done");
        // In place before the composition is confirmed, because the play button depends on reading
        // a project that has an episode.
        service.route("GET", kProject, FakeReply::ok(QJsonObject { { "project", composed } }));
        clickVisible(run.window, "dramaCompose");
        QTRY_VERIFY_WITH_TIMEOUT(board(run)->hasConfirm(), kWait);
        QCOMPARE(board(run)->confirmTitle(), "合成整集？");
        shots.take(run, "compose-question");
        clickText(run.window, QStringLiteral("确定"));
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "dramaPlayEpisode"), kWait);
        QCOMPARE(service.count("POST", kProject + "/compose"), 1);
        shots.take(run, "composed");
        clickVisible(run.window, "dramaPlayEpisode");
        DramaPlayerController* player = nullptr;
        // The assignment sits inside the condition, so each poll searches again until the
        // controller exists, and the pointer is then kept for the checks below.
        QTRY_VERIFY_WITH_TIMEOUT(
            (player = findVisible(run.window, "dramaBoard")->findChild<DramaPlayerController*>()) != nullptr, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(player->state(), DramaPlayerController::State::Ready, kWait);
        QCOMPARE(player->player()->playerURL(), service.baseUrl().resolved(QUrl(QStringLiteral("media/episode.mp4"))));
        shots.take(run, "playing");
        run.press(Qt::Key_Escape);
        // Asked of the same controller, which therefore has to outlive the closing of its player.
        QTRY_VERIFY_WITH_TIMEOUT(!player->hasPlayer(), kWait);
        run.expectNoWarnings();
    }

    // The shot sheet through the keyboard: a new shot's scene and dialogue
    // as typed are what is sent, and so are an existing shot's edits.
    void shotSheetSendsWhatIsTyped()
    {
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        service.route(
            "GET", "/api/generate", FakeReply::ok(QJsonObject { { "total", 0 }, { "generations", QJsonArray {} } }));
        service.route(
            "GET", "/api/video", FakeReply::ok(QJsonObject { { "total", 0 }, { "videoTasks", QJsonArray {} } }));
        // The default drama routes are enough here: their list already holds project "p", whose
        // card is clicked below.
        service.routeDrama(withShots({ { "pending", "pending" } }));

        RoadRun run;
        SorvexApplication::Options options;
        options.createTab = CreateTab::Drama;
        QVERIFY(run.start(QStringLiteral("light"), options));
        QTRY_COMPARE_WITH_TIMEOUT(run.app->root()->screen(), Screen::Main, kWait);
        clickVisible(run.window, "dramaCard_p");
        QTRY_VERIFY_WITH_TIMEOUT(board(run) && board(run)->content() == DramaBoardController::Content::Board, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "dramaShot_1"), kWait);

        clickVisible(run.window, "dramaNewShot");
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "dramaSceneField"), kWait);
        click(run.window, findVisible(run.window, "dramaSceneField"));
        run.typeText(QStringLiteral("Harbor at dawn"));
        click(run.window, findVisible(run.window, "dramaDialogueField"));
        // The surrounding spaces are deliberate input: the body checked below must hold "Hello"
        // without them.
        run.typeText(QStringLiteral("  Hello  "));
        clickVisible(run.window, "dramaShotSave");
        QTRY_COMPARE_WITH_TIMEOUT(service.count("POST", kProject + "/shots"), 1, kWait);
        // Compares the whole body, so an additional field or a second shot would fail the test.
        QCOMPARE(service.requestsTo("POST", kProject + "/shots").first().jsonBody(),
            QJsonObject({ { "shots",
                QJsonArray { QJsonObject { { "sceneDesc", "Harbor at dawn" }, { "dialogue", "Hello" } } } } }));
        QTRY_VERIFY_WITH_TIMEOUT(!findVisible(run.window, "dramaSceneField"), kWait);

        // An existing shot: its scene as filled, typed on at the end.
        board(run)->editShot(run.app->dramaStore()->detail()->shotList().at(0));
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "dramaSceneField"), kWait);
        QQuickItem* scene = findVisible(run.window, "dramaSceneField");
        // The sheet must open with the shot's stored scene, as the typing below adds to it.
        QCOMPARE(scene->property("text").toString(), QStringLiteral("镜头 1"));
        click(run.window, scene);
        // The click puts the cursor where it lands in the text; Ctrl+End moves it to the end, so
        // the result is "镜头 1 rain" and not a split word.
        run.press(Qt::Key_End, Qt::ControlModifier);
        run.typeText(QStringLiteral(" rain"));
        click(run.window, findVisible(run.window, "dramaDialogueField"));
        run.typeText(QStringLiteral("Bye"));
        clickVisible(run.window, "dramaShotSave");
        QTRY_COMPARE_WITH_TIMEOUT(service.count("PATCH", "/api/drama/shots/s1"), 1, kWait);
        // Fields are compared one by one, so the edit may send others beside the scene and the
        // dialogue.
        const QJsonObject sent = service.requestsTo("PATCH", "/api/drama/shots/s1").first().jsonBody();
        QCOMPARE(sent.value("sceneDesc").toString(), QStringLiteral("镜头 1 rain"));
        QCOMPARE(sent.value("dialogue").toString(), QStringLiteral("Bye"));
        run.expectNoWarnings();
    }

    void dramaDemoRoad_data() { addAppearanceRows(); }
    // Demo mode: the fixtures, a story's stages, the board, a frame and the
    // episode placeholder, and not a single request.
    void dramaDemoRoad()
    {
        QFETCH(QString, appearance);
        RoadRun run;
        SorvexApplication::Options options;
        options.createTab = CreateTab::Drama;
        // No routes are set in this test; the list, the stages and the frame have to come from the
        // app itself.
        options.demoMode = true;
        QVERIFY(run.start(appearance, options));
        QTRY_COMPARE_WITH_TIMEOUT(run.app->root()->screen(), Screen::Main, kWait);
        DramaStore* store = run.app->dramaStore();

        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "dramaCard_demo-drama-1"), kWait);
        shots.take(run, "demo-list");
        clickVisible(run.window, "dramaNewProject");
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "dramaStoryField"), kWait);
        click(run.window, findVisible(run.window, "dramaStoryField"));
        run.typeText(QStringLiteral("Penguin pilot"));
        clickVisible(run.window, "dramaSubmitButton");
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "dramaProgressView"), kWait);
        // Demo creation runs on the fixture clock: the first 1400 ms reach the outline stage, and
        // two more steps, 4200 ms in all, lead to the board.
        fixture.clock().advance(1400);
        QCOMPARE(store->createStage(), QStringLiteral("正在拆解大纲…"));
        shots.take(run, "demo-creating");
        fixture.clock().advance(1400);
        fixture.clock().advance(1400);
        QTRY_VERIFY_WITH_TIMEOUT(board(run) && board(run)->content() == DramaBoardController::Content::Board, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "dramaShot_1"), kWait);
        shots.take(run, "demo-board");

        QTRY_VERIFY(inShot(run.window, 1, "shotFrameAction"));
        click(run.window, inShot(run.window, 1, "shotFrameAction"));
        QTRY_VERIFY_WITH_TIMEOUT(board(run)->hasConfirm(), kWait);
        clickText(run.window, QStringLiteral("确定"));
        // The rendering state is checked before the clock moves; the next 3000 ms then finish the
        // frame, and the done count becomes 1.
        QTRY_COMPARE_WITH_TIMEOUT(store->detail()->shotList().at(0).frameStatus, QStringLiteral("rendering"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "shotOverlay"), kWait);
        fixture.clock().advance(3000);
        QTRY_COMPARE_WITH_TIMEOUT(store->detail()->frameDoneCount(), 1, kWait);
        shots.take(run, "demo-frame");

        // Back to the list; the demo project with its episode plays the placeholder.
        clickVisible(run.window, "pageBackButton");
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "dramaCard_demo-drama-1"), kWait);
        clickVisible(run.window, "dramaCard_demo-drama-1");
        QTRY_VERIFY_WITH_TIMEOUT(board(run) && board(run)->content() == DramaBoardController::Content::Board, kWait);
        // Calls the controller directly instead of clicking a button; the placeholder text has to
        // appear in place of a video.
        board(run)->playEpisode();
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "dramaPlayerDemoText"), kWait);
        shots.take(run, "demo-episode");
        run.press(Qt::Key_Escape);
        // Synchronises before counting, so that a late request is not missed by the check for
        // zero.
        QVERIFY(fixture.sync());
        // Looks at the whole request log, so even the account read made at a normal start would
        // fail it.
        QCOMPARE(service.requests().size(), 0);
        run.expectNoWarnings();
    }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is defined in a
// source file and not in a header.
SORVEX_TEST_MAIN(DramaRoadTest)
#include "tst_dramaroad.moc"
