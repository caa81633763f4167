#include "TestMain.h"

#include "Await.h"
#include "ServiceFixture.h"

#include "App/ShellCommands.h"
#include "App/SorvexApplication.h"
#include "Core/State/AppState.h"
#include "Core/State/SectionRefresh.h"
#include "Core/State/VideoStore.h"
#include "Shared/APIClient.h"
#include "Shared/NotificationCenter.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

#include <memory>

using FakeVideo::task;

namespace {

const QString listPath = QStringLiteral("/api/video");
const QString submitPath = QStringLiteral("/api/video/generate");

QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value)
{
    object.insert(key, value);
    return object;
}

} // namespace
Q_DECLARE_METATYPE(FakeReply)

// The video job store against the fake service on the manual clock, through
// the real client, with its list model checked throughout.
class VideoStoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceFixture> fixture;
    FakeService* service = nullptr;
    std::unique_ptr<VideoStore> store;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QList<QPair<qint64, VideoTask>> terminal; // posts of "nr.videoTaskTerminal" with the clock time
    QObject observerContext;

    ManualClock& manual() { return fixture->clock(); }

    /// Advances to the next wake-up of a poller, which must be asleep.
    void wakeNext()
    {
        QVERIFY(waitUntil([&] { return manual().pendingSleeps() > 0; }));
        manual().advanceToNext();
    }

    void loadList(const QList<QJsonObject>& tasks)
    {
        FakeVideo::routeList(*service, tasks);
        awaitTask(store->refresh(false));
    }

    QStringList ids() const
    {
        QStringList out;
        for (const VideoTask& t : store->tasks())
            out << t.id;
        return out;
    }

    /// Lets time run on for a minute, then checks that nothing was asked about `id` since `before` requests.
    bool quietAbout(const QString& id, int before)
    {
        if (!fixture->sync())
            return false;
        manual().advance(60000);
        if (!fixture->sync())
            return false;
        return FakeVideo::requestsFor(*service, id) == before && manual().pendingSleeps() == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        NotificationCenter::shared().observe(
            NRNotification::videoTaskTerminal, &observerContext, [this](const QVariant& payload) {
                QVERIFY(payload.metaType() == QMetaType::fromType<VideoTask>());
                terminal.append({ fixture ? manual().monotonicMs() : -1, payload.value<VideoTask>() });
            });
    }

    void init()
    {
        fixture = std::make_unique<ServiceFixture>(ServiceFixture::WithClock);
        fixture->begin();
        service = &fixture->service;
        store = std::make_unique<VideoStore>(nullptr);
        store->setLaunchArguments({});
        tester = std::make_unique<QAbstractItemModelTester>(
            store.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        terminal.clear();
    }

    void cleanup()
    {
        tester.reset();
        store.reset();
        service = nullptr;
        fixture.reset();
    }

    // Loading -----------------------------------------------------------------

    void refreshStartsOnePollerPerActiveJob()
    {
        const QList<QJsonObject> jobs { task("v-1", "queued"), task("v-2", "succeeded"), task("v-3", "processing"),
            task("v-4", "rendering") };
        loadList(jobs);
        QCOMPARE(ids(), (QStringList { "v-1", "v-2", "v-3", "v-4" }));
        QCOMPARE(store->activeCount(), 2);
        QCOMPARE(store->active().size(), 2);
        QCOMPARE(store->finished().size(), 2);
        QStringList polled = store->polledIds();
        polled.sort();
        QCOMPARE(polled, (QStringList { "v-1", "v-3" }));
        QCOMPARE(manual().pendingSleeps(), 2);

        // The same list again starts no second poller.
        loadList(jobs);
        QCOMPARE(manual().pendingSleeps(), 2);
        FakeVideo::routeTask(*service, task("v-1", "queued"));
        FakeVideo::routeTask(*service, task("v-3", "processing"));
        manual().advance(VideoStore::fastIntervalMs);
        QVERIFY(waitUntil([&] { return service->requests().size() == 4; }));
        QVERIFY(fixture->sync());
        QCOMPARE(service->count("GET", FakeVideo::taskPath("v-1")), 1);
        QCOMPARE(service->count("GET", FakeVideo::taskPath("v-3")), 1);
        QCOMPARE(service->count("GET", listPath), 2);
    }

    void failedRefreshKeepsTheList_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("service error") << FakeReply::fail(503, QStringLiteral("服务繁忙")) << "服务繁忙";
        // One job without its duration fails the whole reply.
        QJsonObject broken = task("v-9", "succeeded");
        broken.remove("duration");
        QTest::newRow("one malformed job") << FakeReply::ok(FakeVideo::list({ task("v-8", "succeeded"), broken }))
                                           << "服务返回了无法识别的数据（HTTP 200），请稍后重试";
        QTest::newRow("a job id that is no text")
            << FakeReply::ok(FakeVideo::list({ with(task("v-8", "succeeded"), "id", 8) }))
            << "服务返回了无法识别的数据（HTTP 200），请稍后重试";
    }
    void failedRefreshKeepsTheList()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        loadList({ task("v-1", "succeeded") });
        QSignalSpy finished(store.get(), &VideoStore::refreshFinished);
        QSignalSpy resets(store.get(), &QAbstractItemModel::modelReset);
        service->route("GET", listPath, reply);
        awaitTask(store->refresh(false));
        QCOMPARE(ids(), QStringList { "v-1" });
        QCOMPARE(resets.count(), 0);
        QCOMPARE(store->lastError(), message);
        QCOMPARE(store->property("lastError").toString(), message);
        QVERIFY(!store->isLoading());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toBool(), false);
        QCOMPARE(finished.first().at(1).toString(), message);

        // A load that succeeds clears the error.
        loadList({ task("v-2", "succeeded") });
        QVERIFY(!store->lastError());
        QVERIFY(store->property("lastError").isNull());
        QCOMPARE(ids(), QStringList { "v-2" });
        QCOMPARE(finished.last().at(0).toBool(), true);
    }

    void newestRefreshWins()
    {
        FakeReply older = FakeReply::ok(FakeVideo::list({ task("older", "queued") })).heldBack();
        service->routeSequence(
            "GET", listPath, { older, FakeReply::ok(FakeVideo::list({ task("newer", "succeeded") })) });
        QSignalSpy finished(store.get(), &VideoStore::refreshFinished);
        auto first = store->refresh(false);
        QVERIFY(service->waitForHeld("GET", listPath));
        QVERIFY(store->isLoading());
        awaitTask(store->refresh(false));
        service->release("GET", listPath);
        awaitTask(std::move(first));
        QVERIFY(fixture->sync());
        QCOMPARE(ids(), QStringList { "newer" });
        QVERIFY(store->polledIds().isEmpty()); // the older list's queued job was never seen
        QVERIFY(!store->isLoading());
        QCOMPARE(finished.count(), 1);
    }

    // A list that lacks a followed job (it may be paged) leaves its poller
    // running, and the poller's next copy puts the job back at the front.
    void refreshLeavesPollersOfUnlistedJobs()
    {
        loadList({ task("v-1", "queued"), task("v-2", "succeeded") });
        loadList({ task("v-2", "succeeded") });
        QCOMPARE(store->polledIds(), QStringList { "v-1" });
        FakeVideo::routeTask(*service, task("v-1", "processing"));
        wakeNext();
        QVERIFY(waitUntil([&] { return store->rowCount() == 2; }));
        QCOMPARE(ids(), (QStringList { "v-1", "v-2" }));
        QVERIFY(terminal.isEmpty());
    }

    // Submitting ----------------------------------------------------------------

    void submitBuildsTheJobFromWhatWasSent()
    {
        loadList({ task("old", "succeeded") });
        service->route("POST", submitPath, FakeReply::ok(FakeVideo::submitted("v-9", 450)).heldBack());
        FakeVideo::routeTask(*service, task("v-9", "processing"));
        VideoDraft draft;
        draft.setPrompt(QStringLiteral("  雪山日出延时\n"));
        draft.setModel("seedance-2.0");
        draft.setDuration(10);
        draft.selectResolution("1080p");
        draft.setRatio("9:16");
        draft.setFirstFrame(QByteArray("\x89PNG\r\n\x1A\n", 8));
        draft.setMode("image2video");
        auto submit = store->submit(&draft, false);
        QVERIFY(service->waitForHeld("POST", submitPath));
        // Edited while the request is on its way: the job shows what was sent.
        draft.setPrompt(QStringLiteral("下一条"));
        draft.setModel("minimax-hailuo-2.3");
        draft.setMode("text2video");
        service->release("POST", submitPath);
        const VideoTask job = awaitTask(std::move(submit));
        const qint64 acceptedAt = manual().monotonicMs();

        const QJsonObject sent = service->requestsTo("POST", submitPath).first().jsonBody();
        QCOMPARE(sent.value("prompt").toString(), QStringLiteral("雪山日出延时"));
        QVERIFY(sent.value("firstFrameUrl").toString().startsWith("data:image/png;base64,"));

        QCOMPARE(job.id, QStringLiteral("v-9"));
        QCOMPARE(job.status, QStringLiteral("processing")); // the reply said "queued"
        QCOMPARE(job.model, QStringLiteral("seedance-2.0"));
        QCOMPARE(job.prompt, QStringLiteral("雪山日出延时"));
        QCOMPARE(job.mode, QStringLiteral("image2video"));
        QCOMPARE(job.duration, 10);
        QCOMPARE(job.ratio, QStringLiteral("9:16"));
        QCOMPARE(job.resolution, QStringLiteral("1080p"));
        QCOMPARE(job.creditsCost, 450); // what the service froze, not the estimate
        QCOMPARE(job.demo, false);
        QVERIFY(!job.firstFrameUrl && !job.videoUrl && !job.thumbUrl && !job.isPublic && !job.createdAt);
        QCOMPARE(ids(), (QStringList { "v-9", "old" }));
        QCOMPARE(store->tasks().first(), job);
        QCOMPARE(store->activeCount(), 1);
        // The draft is the page's to clear.
        QCOMPARE(draft.prompt(), QStringLiteral("下一条"));

        // The first fetch comes 5 s after the acceptance.
        QVERIFY(waitUntil([&] { return manual().pendingSleeps() == 1; }));
        QCOMPARE(manual().nextDeadline(), acceptedAt + VideoStore::fastIntervalMs);
        manual().advanceToNext();
        QVERIFY(waitUntil([&] { return service->count("GET", FakeVideo::taskPath("v-9")) == 1; }));
    }

    // A list reply that came in while the submit was on its way already holds
    // the new job: it is replaced, not listed twice.
    void submittedJobAlreadyListedIsReplaced()
    {
        service->route("POST", submitPath, FakeReply::ok(FakeVideo::submitted("v-9", 225)).heldBack());
        VideoDraft draft;
        draft.setPrompt("p");
        auto submit = store->submit(&draft, false);
        QVERIFY(service->waitForHeld("POST", submitPath));
        loadList({ task("v-0", "succeeded"), with(task("v-9", "queued"), "createdAt", "2026-01-01T00:00:00Z") });
        service->release("POST", submitPath);
        const VideoTask job = awaitTask(std::move(submit));
        QCOMPARE(ids(), (QStringList { "v-0", "v-9" }));
        QCOMPARE(store->tasks().at(1), job);
        QCOMPARE(store->polledIds(), QStringList { "v-9" });
        QCOMPARE(manual().pendingSleeps(), 1);
    }

    // Polling ---------------------------------------------------------------------

    // Failures and empty replies are no news; a job that stays "processing"
    // is fetched 241 times on the exact schedule and keeps its status.
    void processingJobIsPolledOnScheduleThenLeft()
    {
        loadList({ task("v-1", "processing") });
        const QString path = FakeVideo::taskPath("v-1");
        service->routeSequence("GET", path,
            { FakeReply::fail(500, "busy"), FakeReply::okEmpty(), FakeReply::json(200, "{\"ok\":true,\"data\":{}}"),
                FakeReply::ok(task("v-1", "processing")) });
        const int scheduled = 240;
        for (int fetch = 1; fetch <= scheduled; ++fetch) {
            const qint64 due = fetch <= 120 ? 5000LL * fetch : 600000LL + 15000LL * (fetch - 120);
            QVERIFY(waitUntil([&] { return manual().pendingSleeps() == 1; }));
            QCOMPARE(manual().nextDeadline(), due);
            manual().advanceToNext();
            QVERIFY(waitUntil([&] { return service->count("GET", path) >= fetch; }));
            if (fetch < scheduled) // the 240th is followed at once by the last one
                QCOMPARE(service->count("GET", path), fetch);
        }
        QVERIFY(waitUntil([&] { return store->polledIds().isEmpty(); }));
        QCOMPARE(service->count("GET", path), scheduled + 1);
        QCOMPARE(manual().monotonicMs(), 2400000);
        QCOMPARE(manual().pendingSleeps(), 0);
        QCOMPARE(store->job("v-1")->status, QStringLiteral("processing"));
        QCOMPARE(store->activeCount(), 1);
        QVERIFY(terminal.isEmpty());
        // A later load that sees it active follows it again.
        loadList({ task("v-1", "processing") });
        QCOMPARE(store->polledIds(), QStringList { "v-1" });
    }

    void finishedStatusIsAnnouncedOnce_data()
    {
        QTest::addColumn<QString>("status");
        QTest::newRow("succeeded") << "succeeded";
        QTest::newRow("failed") << "failed";
        // Video jobs know no "rendering": it is as final as any other word.
        QTest::newRow("rendering") << "rendering";
    }
    void finishedStatusIsAnnouncedOnce()
    {
        QFETCH(QString, status);
        loadList({ task("v-0", "succeeded"), task("v-1", "queued") });
        const QString path = FakeVideo::taskPath("v-1");
        QJsonObject done = task("v-1", status);
        done.insert("videoUrl", "/media/v-1.mp4");
        service->routeSequence("GET", path,
            { FakeReply::ok(task("v-1", "queued")), FakeReply::ok(task("v-1", "processing")), FakeReply::ok(done) });
        QSignalSpy changes(store.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy resets(store.get(), &QAbstractItemModel::modelReset);
        for (int fetch = 1; fetch <= 3; ++fetch) {
            wakeNext();
            QVERIFY(waitUntil([&] { return service->count("GET", path) == fetch; }));
        }
        QVERIFY(waitUntil([&] { return store->polledIds().isEmpty(); }));
        QCOMPARE(terminal.size(), 1);
        QCOMPARE(terminal.first().first, 15000);
        QCOMPARE(terminal.first().second.status, status);
        QCOMPARE(terminal.first().second.videoUrl, QStringLiteral("/media/v-1.mp4"));
        // One announcement per changed copy, on the job's own row; the
        // unchanged "queued" copy announced nothing.
        QCOMPARE(changes.count(), 2);
        for (const QList<QVariant>& change : changes) {
            QCOMPARE(change.at(0).toModelIndex().row(), 1);
            QCOMPARE(change.at(1).toModelIndex().row(), 1);
        }
        QCOMPARE(resets.count(), 0);
        QCOMPARE(store->activeCount(), 0);
        QCOMPARE(store->data(store->index(1), VideoStore::StatusRole).toString(), status);
        QVERIFY(quietAbout("v-1", 3));
    }

    // A cancelled poller stops at once: no pending fetch, no last fetch, nothing applied.
    void cancelledPollerStopsAtOnce()
    {
        loadList({ task("v-1", "queued"), task("v-2", "queued") });
        QCOMPARE(manual().pendingSleeps(), 2);
        store->cancelAllPolling();
        QVERIFY(store->polledIds().isEmpty());
        QCOMPARE(manual().pendingSleeps(), 0);
        QVERIFY(quietAbout("v-1", 0));
        QVERIFY(quietAbout("v-2", 0));

        // Cancelled with its fetch on the way: the reply is dropped.
        store->startPolling("v-1", false);
        service->route("GET", FakeVideo::taskPath("v-1"), FakeReply::ok(task("v-1", "succeeded")).heldBack());
        wakeNext();
        QVERIFY(service->waitForHeld("GET", FakeVideo::taskPath("v-1")));
        store->cancelAllPolling();
        service->release("GET", FakeVideo::taskPath("v-1"));
        QVERIFY(quietAbout("v-1", 1));
        QCOMPARE(store->job("v-1")->status, QStringLiteral("queued"));
        QVERIFY(terminal.isEmpty());
        QCOMPARE(store->rowCount(), 2); // the list stays
    }

    // Publish and delete ------------------------------------------------------------

    void publishFollowsTheReply()
    {
        loadList({ task("v-1", "succeeded") });
        FakeVideo::routePublish(*service, "v-1", false);
        awaitTask(store->setPublished(store->tasks().first(), true, false));
        QCOMPARE(service->requestsTo("POST", FakeVideo::publishPath("v-1")).first().jsonBody(),
            (QJsonObject { { "published", true } }));
        QCOMPARE(store->tasks().first().isPublic, false);
        FakeVideo::routePublish(*service, "v-1", true);
        awaitTask(store->setPublished(store->tasks().first(), true, false));
        QCOMPARE(store->tasks().first().isPublic, true);

        service->route("POST", FakeVideo::publishPath("v-1"), FakeReply::fail(403, "不可发布"));
        QCOMPARE(
            awaitError(store->setPublished(store->tasks().first(), false, false))->message, QStringLiteral("不可发布"));
        QCOMPARE(store->tasks().first().isPublic, true);
    }

    void idsGoIntoPathsAsOneSegment()
    {
        const QString id = QStringLiteral("v/1 ?#%");
        loadList({ task(id, "succeeded") });
        FakeVideo::routeDelete(*service, id);
        awaitTask(store->deleteTask(store->tasks().first(), false));
        QCOMPARE(store->rowCount(), 0);
        const QList<RecordedRequest> deletes = service->requestsTo("DELETE", FakeVideo::taskPath(id));
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes.first().rawPath, QByteArray("/api/video/v%2F1%20%3F%23%25"));
    }

    void deleteStopsThePollerAndTheJobStaysGone()
    {
        loadList({ task("v-1", "queued"), task("v-2", "succeeded"), task("v-1", "queued") });
        const QString path = FakeVideo::taskPath("v-1");
        service->route("DELETE", path, FakeReply::fail(500, "删除失败"));
        QCOMPARE(awaitError(store->deleteTask(store->tasks().first(), false))->message, QStringLiteral("删除失败"));
        QCOMPARE(store->rowCount(), 3);
        QCOMPARE(store->polledIds(), QStringList { "v-1" });

        service->route("GET", path, FakeReply::ok(task("v-1", "succeeded")).heldBack());
        FakeVideo::routeDelete(*service, "v-1");
        wakeNext();
        QVERIFY(service->waitForHeld("GET", path));
        awaitTask(store->deleteTask(store->tasks().first(), false)); // the poll still on its way
        QCOMPARE(ids(), QStringList { "v-2" });
        QVERIFY(store->polledIds().isEmpty());
        // The poll's reply comes after all, and the clock runs on: neither
        // brings the job back or asks again.
        service->release("GET", path);
        QVERIFY(quietAbout("v-1", 3));
        QCOMPARE(ids(), QStringList { "v-2" });
        QVERIFY(terminal.isEmpty());
        // Nor does a list that still carries it.
        loadList({ task("v-1", "queued"), task("v-2", "succeeded") });
        QCOMPARE(ids(), QStringList { "v-2" });
        QVERIFY(store->polledIds().isEmpty());
    }

    // Session end ---------------------------------------------------------------------

    void sessionEndLeavesNothingBehind()
    {
        loadList({ task("v-1", "queued") });
        service->route("GET", listPath, FakeReply::fail(500, "服务繁忙"));
        awaitTask(store->refresh(false));
        QVERIFY(store->lastError());
        service->route("GET", listPath, FakeReply::ok(FakeVideo::list({ task("v-1", "queued") })).heldBack());
        service->route("POST", submitPath, FakeReply::ok(FakeVideo::submitted("v-2", 225)).heldBack());
        service->route("GET", FakeVideo::taskPath("v-1"), FakeReply::ok(task("v-1", "succeeded")).heldBack());
        QSignalSpy finished(store.get(), &VideoStore::refreshFinished);
        wakeNext();
        QVERIFY(service->waitForHeld("GET", FakeVideo::taskPath("v-1")));
        auto load = store->refresh(false);
        VideoDraft draft;
        draft.setPrompt("p");
        auto submit = store->submit(&draft, false);
        QVERIFY(service->waitForHeld("GET", listPath));
        QVERIFY(service->waitForHeld("POST", submitPath));

        store->resetForSessionEnd();
        QCOMPARE(store->rowCount(), 0);
        QCOMPARE(store->activeCount(), 0);
        QVERIFY(store->polledIds().isEmpty());
        QVERIFY(!store->isLoading());
        QVERIFY(!store->lastError());
        const std::optional<APIError> error = awaitError(std::move(submit));
        QVERIFY(error && error->cancelled);
        awaitTask(std::move(load));
        // The replies come after all, and the clock runs on: nothing comes back.
        service->release("GET", listPath);
        service->release("POST", submitPath);
        service->release("GET", FakeVideo::taskPath("v-1"));
        QVERIFY(quietAbout("v-1", 1));
        QCOMPARE(FakeVideo::requestsFor(*service, "v-2"), 0);
        QCOMPARE(store->rowCount(), 0);
        QVERIFY(terminal.isEmpty());
        QCOMPARE(finished.count(), 0);
    }

    /// The application, started and signed in as "u1".
    std::unique_ptr<SorvexApplication> signedInApp()
    {
        service->route("GET", "/api/auth/me",
            FakeReply::ok(QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "u1" } } },
                { "credits", QJsonObject { { "balance", 100 }, { "frozen", 0 } } }, { "demoMode", false } }));
        auto app = std::make_unique<SorvexApplication>(SorvexApplication::Options {});
        app->start();
        app->windowContentShown();
        if (!waitUntil([&] { return app->appState()->signedIn(); }))
            return nullptr;
        return app;
    }

    // The refresh command (Ctrl+R) on the creation data reports the video
    // list's outcome too.
    void refreshCommandTellsTheVideoOutcome()
    {
        const auto app = signedInApp();
        QVERIFY(app);
        app->appState()->setSection(AppSection::Create);
        service->route(
            "GET", "/api/generate", FakeReply::ok(QJsonObject { { "total", 0 }, { "generations", QJsonArray {} } }));
        service->route("GET", listPath, FakeReply::fail(503, QStringLiteral("视频服务维护中")));
        QCOMPARE(awaitTask(app->commands()->refreshCurrentSection()),
            RefreshOutcome::failed(QStringLiteral("视频服务维护中")));
        FakeVideo::routeList(*service, { task("v-1", "succeeded") });
        QCOMPARE(awaitTask(app->commands()->refreshCurrentSection()),
            RefreshOutcome::done(QStringLiteral("已刷新创作数据")));
        QCOMPARE(app->videoStore()->rowCount(), 1);
    }

    // Through the application: entering demo mode while signed in ends the
    // account's video work, and the demo's own list shows instead.
    void enteringDemoModeDropsTheAccountsJobs()
    {
        const auto app = signedInApp();
        QVERIFY(app);
        VideoStore* videos = app->videoStore();
        videos->setLaunchArguments({ "app", "-demoVideoPoster", "https://cdn.example/p.jpg" });
        FakeVideo::routeList(*service, { task("v-1", "queued") });
        FakeVideo::routeTask(*service, task("v-1", "queued"));
        awaitTask(videos->refresh(false));
        QCOMPARE(videos->polledIds(), QStringList { "v-1" });

        app->appState()->enterDemoMode();
        QCOMPARE(videos->rowCount(), 0);
        QVERIFY(videos->polledIds().isEmpty());
        QVERIFY(fixture->sync());
        manual().advance(60000);
        QVERIFY(fixture->sync());
        QCOMPARE(FakeVideo::requestsFor(*service, "v-1"), 0);

        videos->refresh();
        QCOMPARE(videos->rowCount(), 1);
        QCOMPARE(videos->tasks().first().id, QStringLiteral("demo-video-1"));
        QCOMPARE(videos->tasks().first().thumbUrl, QStringLiteral("https://cdn.example/p.jpg"));
    }

    // Demo mode -------------------------------------------------------------------------

    void demoFixture_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QVariant>("poster");
        QTest::newRow("no poster") << QStringList { "app" } << QVariant();
        QTest::newRow("poster") << QStringList { "app", "-demoVideoPoster", "/media/poster.jpg", "-demoVideoPoster",
            "x" } << QVariant("/media/poster.jpg");
        QTest::newRow("switch without its value") << QStringList { "app", "-demoVideoPoster" } << QVariant();
    }
    void demoFixture()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QVariant, poster);
        store->setLaunchArguments(arguments);
        awaitTask(store->refresh(true));
        QCOMPARE(store->rowCount(), 1);
        const VideoTask fixtureJob = store->tasks().first();
        QCOMPARE(fixtureJob.id, QStringLiteral("demo-video-1"));
        QCOMPARE(fixtureJob.status, QStringLiteral("succeeded"));
        QCOMPARE(fixtureJob.model, QStringLiteral("seedance-2.5"));
        QCOMPARE(fixtureJob.prompt, QStringLiteral("镜头缓缓推近：酸橙色冰川在极光下泛起微光，电影感"));
        QCOMPARE(fixtureJob.mode, QStringLiteral("text2video"));
        QCOMPARE(fixtureJob.duration, 5);
        QCOMPARE(fixtureJob.ratio, QStringLiteral("16:9"));
        QCOMPARE(fixtureJob.resolution, QStringLiteral("720p"));
        QCOMPARE(fixtureJob.creditsCost, 225);
        QCOMPARE(fixtureJob.demo, true);
        QCOMPARE(fixtureJob.thumbUrl.has_value(), poster.isValid());
        if (poster.isValid())
            QCOMPARE(*fixtureJob.thumbUrl, poster.toString());
        QVERIFY(!fixtureJob.videoUrl && !fixtureJob.isPublic);

        // A list that holds anything is never re-seeded.
        VideoDraft draft;
        draft.setPrompt("p");
        awaitTask(store->submit(&draft, true));
        awaitTask(store->deleteTask(fixtureJob, true));
        awaitTask(store->refresh(true));
        QCOMPARE(store->rowCount(), 1);
        QVERIFY(store->tasks().first().id.startsWith("demo-v-"));
        QVERIFY(fixture->sync());
        QVERIFY(service->requests().isEmpty());
    }

    void demoSubmitSucceedsFiveSecondsLater()
    {
        store->setLaunchArguments({ "app", "-demoVideoPoster", "https://cdn.example/poster.jpg" });
        VideoDraft draft;
        draft.setPrompt(QStringLiteral(" 极光  "));
        draft.setModel("minimax-hailuo-2.3");
        const VideoTask job = awaitTask(store->submit(&draft, true));
        QVERIFY2(QRegularExpression("^demo-v-[0-9A-F]{8}$").match(job.id).hasMatch(), qPrintable(job.id));
        QCOMPARE(job.status, QStringLiteral("processing"));
        QCOMPARE(job.prompt, QStringLiteral(" 极光  "));
        QCOMPARE(job.model, QStringLiteral("minimax-hailuo-2.3"));
        QCOMPARE(job.creditsCost, 150);
        QCOMPARE(job.demo, true);
        QCOMPARE(store->activeCount(), 1);
        QVERIFY(store->polledIds().isEmpty());
        // Polling is for the service's jobs; it neither starts nor stops the demo's.
        store->startPolling(job.id, true);
        store->cancelAllPolling();
        QVERIFY(store->polledIds().isEmpty());

        manual().advance(VideoStore::demoCompletionMs - 1);
        QCOMPARE(store->job(job.id)->status, QStringLiteral("processing"));
        QVERIFY(terminal.isEmpty());
        manual().advance(1);
        const VideoTask done = *store->job(job.id);
        QCOMPARE(done.status, QStringLiteral("succeeded"));
        QCOMPARE(done.thumbUrl, QStringLiteral("https://cdn.example/poster.jpg"));
        QVERIFY(!done.videoUrl);
        QCOMPARE(store->activeCount(), 0);
        QCOMPARE(terminal.size(), 1);
        QCOMPARE(terminal.first().second, done);
        manual().advance(60000);
        QCOMPARE(terminal.size(), 1);

        // Publish and delete are local; a job deleted before its time never ends.
        awaitTask(store->setPublished(done, true, true));
        QCOMPARE(store->job(job.id)->isPublic, true);
        const VideoTask second = awaitTask(store->submit(&draft, true));
        QCOMPARE(ids(), (QStringList { second.id, job.id }));
        manual().advance(1000);
        awaitTask(store->deleteTask(second, true));
        manual().advance(60000);
        QVERIFY(!store->job(second.id));
        QCOMPARE(terminal.size(), 1);
        awaitTask(store->deleteTask(done, true));
        QCOMPARE(store->rowCount(), 0);
        QVERIFY(fixture->sync());
        QVERIFY(service->requests().isEmpty());
    }
};

SORVEX_TEST_MAIN(VideoStoreTest)
#include "tst_videostore.moc"
