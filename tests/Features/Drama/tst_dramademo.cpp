/*
 * Runs DramaStore in demo mode under a manual clock and checks the seeded projects, the timed
 * steps and the edits. Tests load the list, open a project on the board, start an action and then
 * advance the clock to just before and exactly onto the moment it should finish. The list and the
 * board hold separate copies of a project, and several checks depend on a change reaching the
 * board's copy only. Toast texts are collected in one shared list, and cleanup() confirms after
 * each test that the fake service received no request.
 */
#include "TestMain.h"

#include "Await.h"
#include "QmlHarness.h"
#include "ServiceFixture.h"

#include "App/SorvexApplication.h"
#include "Core/Design/ToastCenter.h"
#include "Features/Drama/DramaStore.h"

#include <QJSValue>
#include <QQmlComponent>
#include <QRegularExpression>

#include <memory>

namespace {

// Flattens one status per shot, in shot order, so a whole project can be compared at once:
// frameStatus when frames is true, otherwise videoStatus.
QStringList statuses(const DramaProject& project, bool frames)
{
    QStringList out;
    for (const DramaShot& shot : project.shotList())
        out.append(frames ? shot.frameStatus : shot.videoStatus);
    return out;
}

} // namespace

/// The demo simulation: fixtures, timings and the rewrites of the open
/// project. The shared client points at a fake service that must see nothing.
class DramaDemoTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceFixture> fixture;
    std::unique_ptr<DramaStore> store;
    // History of toast texts since init(). The toast centre shows one current message, so tests
    // need this list to see earlier ones or to prove that none appeared.
    QStringList toasts;
    // Context object of the toast connection. It is declared after toasts and so destroyed before
    // it, which cuts the connection before the list goes away.
    QObject toastContext;

    ManualClock& clock() { return fixture->clock(); }

    // The list has to be loaded first. An id that is not in the list opens as the six-shot board
    // fixture, so "demo-drama-2" would otherwise show the wrong shots.
    void openBoard(const QString& id = QStringLiteral("demo-drama-1"))
    {
        awaitTask(store->list()->loadProjects());
        awaitTask(store->board()->openDetail(id));
        QVERIFY(store->board()->detail());
    }

private Q_SLOTS:
    void initTestCase()
    {
        connect(&ToastCenter::shared(), &ToastCenter::currentChanged, &toastContext, [this] {
            // The signal also fires when a toast goes away. There is no current message then, and
            // nothing is recorded.
            if (const auto& current = ToastCenter::shared().current())
                toasts.append(current->text);
        });
    }

    void init()
    {
        fixture = std::make_unique<ServiceFixture>(ServiceFixture::WithClock);
        fixture->begin();
        store = std::make_unique<DramaStore>();
        // Must be set before anything is loaded, so that the list comes from the fixtures and not
        // from the service.
        store->setDemoMode(true);
        // Starts from no arguments, so the stage hold applies only where a test asks for it.
        store->setLaunchArguments({});
        ToastCenter::shared().dismiss();
        // Cleared last, so nothing recorded during the set-up counts for the test.
        toasts.clear();
    }

    void cleanup()
    {
        QVERIFY(fixture->sync());
        // Holds for every test here: whatever the demo did, the service must have stayed
        // untouched. It is checked before the resets because it reads the fixture.
        QCOMPARE(fixture->service.requests().size(), 0);
        // The store goes before the fixture that supplies its clock and service.
        store.reset();
        fixture.reset();
    }

    void fixtures()
    {
        awaitTask(store->list()->loadProjects());
        const QList<DramaProject>& list = store->list()->projectList();
        QCOMPARE(list.size(), 2);
        QVERIFY(!store->list()->listLoading() && !store->list()->listError());

        const DramaProject& board = list.at(0);
        QCOMPARE(board.id, QStringLiteral("demo-drama-1"));
        QCOMPARE(board.title, QStringLiteral("深夜便利店的黑伞"));
        QCOMPARE(board.synopsis,
            std::optional<QString>("深夜便利店，每位顾客都买走同一把黑伞，直到最后一位顾客把伞留在了收银台上……"));
        QCOMPARE(board.style, std::optional<QString>("日系动画"));
        QCOMPARE(board.status, QStringLiteral("shooting"));
        QCOMPARE(board.episodeSec, std::optional<qint64>(6));
        QCOMPARE(board.voicePreset, std::optional<QString>("narrator"));
        // These fields carry no value at all in the fixture, which is not the same as an empty
        // text or false.
        QVERIFY(!board.updatedAt && !board.episodeUrl && !board.subtitleOn && !board.characterAnchor);
        QCOMPARE(board.shots->size(), 6);
        // The mix is deliberate input for other tests: the second shot's rendering video is what
        // openingFinishesRenderingShots waits for.
        QCOMPARE(statuses(board, true), (QStringList { "done", "done", "done", "done", "failed", "pending" }));
        QCOMPARE(
            statuses(board, false), (QStringList { "done", "rendering", "pending", "pending", "pending", "pending" }));
        const DramaShot& first = board.shots->at(0);
        QCOMPARE(first.id, QStringLiteral("demo-drama-1-s1"));
        QCOMPARE(first.projectId, QStringLiteral("demo-drama-1"));
        QCOMPARE(first.sceneDesc, QStringLiteral("深夜便利店全景，霓虹招牌在雨里晕开，夜班店员阿禾正在补货"));
        QCOMPARE(first.dialogue, std::optional<QString>("又是只有我一个人的夜班。"));
        QCOMPARE(first.durationSec, 6);
        QVERIFY(!board.shots->at(2).dialogue);
        QCOMPARE(board.shots->at(3).dialogue, std::optional<QString>("怎么……又是这把伞？"));
        QVERIFY(!board.shots->at(4).error);
        // Ids and order count from 1 while the list counts from 0, so index 5 is "s6" with order
        // 6.
        const DramaShot& last = board.shots->at(5);
        QCOMPARE(last.id, QStringLiteral("demo-drama-1-s6"));
        QCOMPARE(last.order, 6);
        QCOMPARE(last.sceneDesc, QStringLiteral("片尾：雨停，便利店灯光渐暗，黑伞静静躺在收银台上"));
        QVERIFY(!last.dialogue && !last.frameUrl && !last.videoUrl);

        const DramaProject& draft = list.at(1);
        QCOMPARE(draft.id, QStringLiteral("demo-drama-2"));
        QCOMPARE(draft.title, QStringLiteral("酸橙冰山漂流记"));
        // The synopsis is present but empty. An optional without a value would not compare equal.
        QCOMPARE(draft.synopsis, std::optional<QString>(QString()));
        QCOMPARE(draft.style, std::optional<QString>("像素风"));
        QCOMPARE(draft.status, QStringLiteral("boarding"));
        QCOMPARE(draft.episodeSec, std::optional<qint64>(5));
        QCOMPARE(draft.voicePreset, std::optional<QString>("female_young"));
        QCOMPARE(draft.shots->size(), 2);
        QCOMPARE(draft.shots->at(0).dialogue, std::optional<QString>("出发！"));
        QCOMPARE(draft.shots->at(1).sceneDesc, QStringLiteral("冰山顶上，小企鹅竖起像素旗帜"));
        QVERIFY(!draft.shots->at(1).dialogue);
        QCOMPARE(statuses(draft, true), (QStringList { "pending", "pending" }));

        // A list that holds anything is left alone.
        awaitTask(store->list()->deleteProject("demo-drama-2"));
        // One project is left, so the reload adds nothing. Only an empty list is seeded, as
        // deletingTheOpenLastProjectSeedsAgain shows.
        awaitTask(store->list()->loadProjects());
        QCOMPARE(store->list()->projectList().size(), 1);
    }

    void openingFinishesRenderingShots()
    {
        openBoard();
        QCOMPARE(store->board()->detail()->shots->size(), 6);
        // A video is rendering, yet the watchdog stays off: in the demo the clock alone finishes
        // it.
        QVERIFY(!store->board()->watchdogRunning());
        // Stops 1 ms short of the 4000 ms a video takes, so the next step pins the exact moment.
        clock().advance(3999);
        QCOMPARE(store->board()->detail()->shots->at(1).videoStatus, QStringLiteral("rendering"));
        clock().advance(1);
        QCOMPARE(store->board()->detail()->shots->at(1).videoStatus, QStringLiteral("done"));
        // Only the open copy changed.
        QCOMPARE(store->list()->projectList().at(0).shots->at(1).videoStatus, QStringLiteral("rendering"));

        // An id the list does not hold opens as the board fixture under that id.
        awaitTask(store->board()->openDetail("elsewhere"));
        QCOMPARE(store->board()->detail()->shots->at(5).id, QStringLiteral("elsewhere-s6"));
        QCOMPARE(store->board()->detail()->shots->at(0).projectId, QStringLiteral("elsewhere"));
    }

    void creation_data()
    {
        QTest::addColumn<QString>("synopsis");
        QTest::addColumn<QStringList>("launchArguments");
        // Times in ms at which each stage text must appear, counted from a clock reading of 0.
        QTest::addColumn<QList<qint64>>("stageTimes");
        QTest::addColumn<QStringList>("stages");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("shots");
        // Three stages of 1400 ms each: 3 x 1400 = 4200.
        QTest::newRow("story") << "雨夜的黑伞" << QStringList {} << QList<qint64> { 0, 1400, 2800 }
                               << QStringList { "正在理解故事…", "正在拆解大纲…", "正在生成分镜脚本…" } << 4200LL
                               << "深夜便利店的黑伞"
                               << "boarding" << 5;
        // The hold stretches the last stage from 1400 to 600000 ms, so the total is 2800 + 600000
        // = 602800. The first two stages keep their times.
        QTest::newRow("story, third stage held")
            << "雨夜的黑伞" << QStringList { "-demoDramaStageHold" } << QList<qint64> { 0, 1400, 2800 }
            << QStringList { "正在理解故事…", "正在拆解大纲…", "正在生成分镜脚本…" } << 602800LL << "深夜便利店的黑伞"
            << "boarding" << 5;
        // A synopsis of blanks counts as none: a single 800 ms stage, a placeholder title, status
        // "draft" and no shots.
        QTest::newRow("title only") << "  " << QStringList {} << QList<qint64> { 0 } << QStringList { "正在创建项目…" }
                                    << 800LL << "未命名项目"
                                    << "draft" << 0;
    }

    void creation()
    {
        QFETCH(QString, synopsis);
        QFETCH(QStringList, launchArguments);
        QFETCH(QList<qint64>, stageTimes);
        QFETCH(QStringList, stages);
        QFETCH(qint64, duration);
        QFETCH(QString, title);
        QFETCH(QString, status);
        QFETCH(int, shots);
        store->setLaunchArguments(launchArguments);
        awaitTask(store->list()->loadProjects());
        // The task is kept and not awaited here. It can finish only when the clock moves, and the
        // clock moves only in the lines below.
        auto task = store->list()->createProject("", synopsis, "赛博朋克", 10, "male_deep");
        for (qsizetype i = 0; i < stages.size(); ++i) {
            // Turns the absolute time into a step from the present reading: for "story" the steps
            // are 0, 1400 and 1400.
            clock().advance(stageTimes.at(i) - clock().monotonicMs());
            QCOMPARE(store->list()->createStage(), stages.at(i));
        }
        // Goes to 1 ms before the end. For "story" that is 4200 - 1 - 2800 = 1399. The project
        // must not be in the list yet.
        clock().advance(duration - 1 - clock().monotonicMs());
        QVERIFY(store->list()->creating());
        QCOMPARE(store->list()->projectList().size(), 2);
        clock().advance(1);
        const std::optional<QString> id = awaitTask(std::move(task));
        QVERIFY(id);
        QVERIFY(QRegularExpression("^demo-drama-[0-9a-f]{6}$").match(*id).hasMatch());
        QCOMPARE(store->list()->createdProjectID(), id);
        QVERIFY(!store->list()->creating());
        QCOMPARE(store->list()->createStage(), QString());
        QCOMPARE(toasts, QStringList { "项目已创建（AI 拆解）🎬" });
        // The new project goes to the front of the list, ahead of the two fixtures.
        const DramaProject& created = store->list()->projectList().at(0);
        QCOMPARE(created.id, *id);
        QCOMPARE(created.title, title);
        QCOMPARE(created.status, status);
        QCOMPARE(created.style, std::optional<QString>("赛博朋克"));
        QCOMPARE(created.episodeSec, std::optional<qint64>(10));
        // The preset passed to createProject does not show up on the created demo project.
        QVERIFY(!created.voicePreset);
        // With no shots the input was blank, and it is stored as an empty text and not as the two
        // spaces.
        QCOMPARE(created.synopsis, std::optional<QString>(shots ? synopsis : QString()));
        QCOMPARE(created.shots->size(), shots);
        // Every shot takes the episode length of 10 that was passed in. The loop has nothing to
        // check in the title-only row.
        for (const DramaShot& shot : *created.shots)
            QCOMPARE(shot.durationSec, 10);
    }

    void rendersAndBatches()
    {
        openBoard("demo-drama-2");
        // A copy, because the board's project is rewritten while the frame renders.
        const DramaShot first = store->board()->detail()->shots->at(0);
        // The task ends as soon as the render is started. The shot is no longer busy, but its
        // frame stays "rendering" until 3000 ms have passed.
        awaitTask(store->board()->renderFrame(first));
        QCOMPARE(store->board()->detail()->shots->at(0).frameStatus, QStringLiteral("rendering"));
        QVERIFY(store->board()->shotBusy().isEmpty());
        clock().advance(2999);
        QCOMPARE(store->board()->detail()->shots->at(0).frameStatus, QStringLiteral("rendering"));
        clock().advance(1);
        QCOMPARE(store->board()->detail()->shots->at(0).frameStatus, QStringLiteral("done"));
        awaitTask(store->board()->renderVideo(store->board()->detail()->shots->at(0)));
        clock().advance(4000);
        QCOMPARE(store->board()->detail()->shots->at(0).videoStatus, QStringLiteral("done"));
        // Single renders finish without a toast. Only the batch below announces itself.
        QVERIFY(toasts.isEmpty());

        // One frame left: its step goes on 1 s later, done 2 s after it started.
        store->board()->batchFrames();
        // The first shot's frame is already done, so the batch counts just the second.
        QCOMPARE(store->board()->batch()->total, 1);
        QCOMPARE(store->board()->detail()->shots->at(1).frameStatus, QStringLiteral("rendering"));
        clock().advance(1000);
        // Retries because the batch may need the event loop to go on after the clock has moved.
        // Its message comes at 1000 ms, before the frame itself turns "done" at 2000 ms.
        QTRY_COMPARE(toasts, QStringList { "全部静帧完成 ✨" });
        QVERIFY(!store->board()->batch()->running);
        clock().advance(1000);
        QCOMPARE(store->board()->detail()->shots->at(1).frameStatus, QStringLiteral("done"));
        clock().advance(1500);
        // The finished batch stays visible for a while and must be gone 2500 ms after it stopped
        // running.
        QVERIFY(!store->board()->batch());
    }

    void compositionAndEdits()
    {
        openBoard("demo-drama-2");
        // Composition takes 2500 ms, so the task is held while the clock is moved to 2499 and then
        // onto 2500.
        auto task = store->board()->compose();
        QVERIFY(store->board()->composing());
        clock().advance(2499);
        QVERIFY(store->board()->composing());
        clock().advance(1);
        awaitTask(std::move(task));
        QVERIFY(!store->board()->composing());
        QCOMPARE(store->board()->detail()->status, QStringLiteral("done"));
        QCOMPARE(store->board()->detail()->episodeUrl, std::optional<QString>("demo://episode/demo-drama-2"));
        QCOMPARE(toasts.last(), QStringLiteral("整集合成完成 🎉"));

        const DramaShot first = store->board()->detail()->shots->at(0);
        // An empty dialogue text is saved as no dialogue at all, which the check below expects.
        awaitTask(store->board()->saveShot(first, "新场景", "", 9));
        const DramaShot saved = store->board()->detail()->shots->at(0);
        QCOMPARE(saved.sceneDesc, QStringLiteral("新场景"));
        QVERIFY(!saved.dialogue);
        QCOMPARE(saved.durationSec, 9);
        QCOMPARE(toasts.last(), QStringLiteral("已保存"));
        // The edit went into the board's copy. The list still holds the old line.
        QCOMPARE(store->list()->projectList().at(1).shots->at(0).dialogue, std::optional<QString>("出发！"));

        awaitTask(store->board()->addShot("第三镜", ""));
        QCOMPARE(store->board()->detail()->shots->size(), 3);
        QCOMPARE(store->board()->detail()->shots->at(2).order, 3);
        // The new shot gets 5 seconds, the project's episodeSec, and not the 9 just given to the
        // first shot.
        QCOMPARE(store->board()->detail()->shots->at(2).durationSec, 5);
        QVERIFY(store->board()->detail()->shots->at(2).id.startsWith("demo-shot-"));
        // The move swaps two places and does not insert. From [新场景, 冰山…, 第三镜], moving index 2 by
        // -2 gives [第三镜, 冰山…, 新场景]. An insert would have left 新场景 at index 1.
        awaitTask(store->board()->moveShot(store->board()->detail()->shots->at(2), -2));
        QCOMPARE(store->board()->detail()->shots->at(0).sceneDesc, QStringLiteral("第三镜"));
        QCOMPARE(store->board()->detail()->shots->at(2).sceneDesc, QStringLiteral("新场景"));
        awaitTask(store->board()->deleteShot(store->board()->detail()->shots->at(1)));
        QCOMPARE(store->board()->detail()->shots->size(), 2);
        // Removing the middle shot closes the gap in the numbering: the shot now at index 1 has
        // order 2.
        QCOMPARE(store->board()->detail()->shots->at(1).order, 2);
        QCOMPARE(toasts.last(), QStringLiteral("分镜已删除"));
    }

    void deletingTheOpenLastProjectSeedsAgain()
    {
        openBoard("demo-drama-1");
        // The other project goes first, so that the open one is the last left in the list.
        awaitTask(store->list()->deleteProject("demo-drama-2"));
        awaitTask(store->list()->deleteProject("demo-drama-1"));
        // Deleting the open project also closes the board.
        QVERIFY(!store->board()->openedID() && !store->board()->detail());
        // The reload of the closing seeds the empty list at once.
        QCOMPARE(store->list()->projectList().size(), 2);
        QCOMPARE(toasts.last(), QStringLiteral("项目已删除"));
    }

    void qmlDrivesTheBoardThroughApp()
    {
        QmlHarness harness;
        SorvexApplication& app = harness.makeApp();
        QQmlComponent component(&harness.engine());
        component.setData("import QtQml\n"
                          "import Sorvex\n"
                          "QtObject {\n"
                          "    function run() {\n"
                          "        const store = App.dramaStore\n"
                          "        const board = store.board\n"
                          "        const shots = board.detail.shots\n"
                          "        return [shots[0].frameStatus, shots[0].dialogue, shots[1].dialogue === null,\n"
                          "            store.list.projects.length, store.statusLabel(board.detail.status),\n"
                          "            board.detailRemainingEstimate, store.voicePresets[3].label]\n"
                          "    }\n"
                          "}\n",
            QUrl(QStringLiteral("qrc:/drama-board-test.qml")));
        // The store's parts, as the pages drive them, then what QML reads of them.
        DramaStore* appStore = app.dramaStore();
        // The app has its own store, separate from the one made in init(), so demo mode must be
        // switched on again.
        appStore->setDemoMode(true);
        awaitTask(appStore->list()->loadProjects());
        awaitTask(appStore->board()->openDetail(QStringLiteral("demo-drama-2")));
        // Leaves the first frame at "rendering". Nothing moves the clock in this test, so the
        // later checks still find it there.
        awaitTask(appStore->board()->renderFrame(appStore->board()->detail()->shots->at(0)));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QVariant result;
        QVERIFY(QMetaObject::invokeMethod(object.get(), "run", Q_RETURN_ARG(QVariant, result)));
        // A JavaScript array comes back wrapped in a QJSValue and has to be unpacked before it can
        // be read as a list.
        const QVariantList values = result.value<QJSValue>().toVariant().toList();
        // Checked before the values are read, since at() requires a valid index.
        QCOMPARE(values.size(), 7);
        QCOMPARE(values.at(0).toString(), QStringLiteral("rendering"));
        QCOMPARE(values.at(1).toString(), QStringLiteral("出发！"));
        // The script compares with === null, so a missing dialogue must reach QML as null and not
        // as undefined or an empty string.
        QCOMPARE(values.at(2).toBool(), true);
        QCOMPARE(values.at(3).toInt(), 2);
        QCOMPARE(values.at(4).toString(), QStringLiteral("分镜就绪"));
        // Two shots at 25 + 35 x 5 = 200 each make 400. The shot whose frame is rendering still
        // counts in full.
        QCOMPARE(values.at(5).toLongLong(), 2 * (25 + 35 * 5));
        QCOMPARE(values.at(6).toString(), QStringLiteral("低沉男"));
        QCOMPARE(app.dramaStore()->board()->detail()->shots->at(0).frameStatus, QStringLiteral("rendering"));
        // Ends the render still under way before the harness and its app go out of scope.
        app.dramaStore()->stopAll();
    }

    void signOutEndsTheSimulation()
    {
        // Leaves a video rendering, so stopAll() has two things to end: that render and the
        // creation started next.
        openBoard();
        auto task = store->list()->createProject("", "雨夜", "日系动画", 5, "narrator");
        store->stopAll();
        // Well past both the 4000 ms render and the 4200 ms creation, so a timer that survived
        // stopAll() would show up in the checks.
        clock().advance(10000);
        // The stopped task still completes, but without an id. A caller waiting on it is therefore
        // not left hanging.
        QVERIFY(!awaitTask(std::move(task)));
        QVERIFY(store->list()->projectList().isEmpty());
        QVERIFY(!store->list()->createdProjectID() && !store->board()->detail());
        QVERIFY(toasts.isEmpty());
    }
};

SORVEX_TEST_MAIN(DramaDemoTest)
#include "tst_dramademo.moc"
