/*
 * Drives a video job list model through loading, submitting, polling, deleting and demo mode, with
 * a scripted service answering its requests and a clock the tests advance by hand. Before a test,
 * init builds a new fixture, store and model tester, and cleanup takes them down in reverse. A
 * typical test routes a reply, starts an operation on the store, waits for it or for a sleeping
 * poller, then checks the list and the requests made. Terminal notifications go into one shared
 * list, filled by an observer registered once and emptied by init. The application tests use the
 * store owned by a SorvexApplication instead of the one from init.
 */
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

// Works on its own copy, so the caller's object stays as it was. A key that is already there is
// overwritten: with(task("v-8", "succeeded"), "id", 8) turns the text id into a number and leaves
// the other fields alone.
QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value)
{
    object.insert(key, value);
    return object;
}

} // namespace
// Makes FakeReply known to the meta-type system, through which the "reply" data column stores and
// fetches it. The macro has to stand at global scope, hence its place after the anonymous
// namespace.
Q_DECLARE_METATYPE(FakeReply)

// The video job store against the fake service on the manual clock, through
// the real client, with its list model checked throughout. What it does alike
// with the image job store is tested over both in tst_jobstores.
class VideoStoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceFixture> fixture;
    // Points into the fixture and owns nothing, so it is valid only between init and cleanup.
    FakeService* service = nullptr;
    std::unique_ptr<VideoStore> store;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QList<QPair<qint64, VideoTask>> terminal; // posts of "nr.videoTaskTerminal" with the clock time
    // Context for the notification observer. Being a member, it lives as long as the test object
    // whose `this` the observer captures, across all the tests.
    QObject observerContext;

    ManualClock& manual() { return fixture->clock(); }

    /// Advances to the next wake-up of a poller, which must be asleep.
    void wakeNext()
    {
        // A poller may not have reached its sleep yet when the previous step returns. Without this
        // wait there might be no deadline to advance to.
        QVERIFY(waitUntil([&] { return manual().pendingSleeps() > 0; }));
        manual().advanceToNext();
    }

    // Replaces whatever the list route answered before and waits for a complete refresh from the
    // service; the false means not in demo mode. Since loading an active job also starts its
    // poller, tests use this to set up polling too.
    void loadList(const QList<QJsonObject>& tasks)
    {
        FakeVideo::routeList(*service, tasks);
        awaitTask(store->refresh(false));
    }

    // Keeps the order of the model, so comparing against it checks where a job stands as well as
    // whether it is there.
    QStringList ids() const
    {
        QStringList out;
        for (const VideoTask& t : store->tasks())
            out << t.id;
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Registered here and not in init, because an observer added before each test would record
        // one post several times.
        NotificationCenter::shared().observe(
            NRNotification::videoTaskTerminal, &observerContext, [this](const QVariant& payload) {
                // Checked before the conversion, since QVariant::value gives a default-constructed
                // job for a payload of an unrelated type, and that would be recorded as if it had
                // been posted.
                QVERIFY(payload.metaType() == QMetaType::fromType<VideoTask>());
                // The observer outlives each fixture, so a post that comes while none exists is
                // stamped -1 instead of reading a clock that is gone.
                terminal.append({ fixture ? manual().monotonicMs() : -1, payload.value<VideoTask>() });
            });
    }

    void init()
    {
        fixture = std::make_unique<ServiceFixture>(ServiceFixture::WithClock);
        fixture->begin();
        service = &fixture->service;
        store = std::make_unique<VideoStore>(nullptr);
        // Starts each test without a poster switch; the demo tests set their own arguments before
        // they load or submit.
        store->setLaunchArguments({});
        // Follows the model's signals for the whole test and reports a breach of the item model
        // contract as a failure of the running test, even where the test itself checks only the
        // jobs.
        tester = std::make_unique<QAbstractItemModelTester>(
            store.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        terminal.clear();
    }

    // The order matters: the tester refers to the store, and the store's pollers sleep on the
    // fixture's clock, so each goes before what it depends on. The raw service pointer is cleared
    // before the object it points into is destroyed.
    void cleanup()
    {
        tester.reset();
        store.reset();
        service = nullptr;
        fixture.reset();
    }

    // Loading -----------------------------------------------------------------

    void failedRefreshKeepsTheList_data()
    {
        // Two kinds of message are expected: a service error passes on the service's own text,
        // while a 200 reply that cannot be read gives a fixed text that names the HTTP status.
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
        // The spies are made after the first load, so they count only what the failing refresh
        // does. No model reset means the rows were left alone, not cleared and filled again with
        // the same job.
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
        // The last entry is read because the spy still holds the failed refresh as its first.
        QCOMPARE(finished.last().at(0).toBool(), true);
    }

    // A list that lacks a followed job (it may be paged) leaves its poller
    // running, and the poller's next copy puts the job back at the front.
    void refreshLeavesPollersOfUnlistedJobs()
    {
        // The first load starts a poller for the queued v-1 and none for the finished v-2. The
        // second load leaves v-1 out, so afterwards its poller is all that still follows it.
        loadList({ task("v-1", "queued"), task("v-2", "succeeded") });
        loadList({ task("v-2", "succeeded") });
        QCOMPARE(store->polledIds(), QStringList { "v-1" });
        // Routed before the wake-up, because the poller fetches as soon as its sleep ends.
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
        // The spaces and the line break around the prompt are there to be trimmed: both the
        // request and the resulting job carry the bare text. A demo submit keeps them, as
        // demoSubmitSucceedsFiveSecondsLater checks.
        draft.setPrompt(QStringLiteral("  雪山日出延时\n"));
        draft.setModel("seedance-2.0");
        draft.setDuration(10);
        draft.selectResolution("1080p");
        draft.setRatio("9:16");
        // The eight bytes of the PNG signature, from which the request's data URL gets its
        // image/png type.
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
        // The clock has not moved since the reply was released, so this is the time of acceptance,
        // from which the first fetch is counted.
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
        // The listed copy has a createdAt, which a freshly submitted job lacks, so comparing row 1
        // with the returned job tells a replacement from the old copy left in place. The job also
        // keeps its row behind v-0 instead of moving to the front.
        loadList({ task("v-0", "succeeded"), with(task("v-9", "queued"), "createdAt", "2026-01-01T00:00:00Z") });
        service->release("POST", submitPath);
        const VideoTask job = awaitTask(std::move(submit));
        QCOMPARE(ids(), (QStringList { "v-0", "v-9" }));
        QCOMPARE(store->tasks().at(1), job);
        QCOMPARE(store->polledIds(), QStringList { "v-9" });
        // The list load had already begun to follow the queued v-9. One pending sleep shows that
        // the submit did not add a second poller for the same job.
        QCOMPARE(manual().pendingSleeps(), 1);
    }

    // Polling ---------------------------------------------------------------------

    // Failures and empty replies are no news; a job that stays "processing"
    // is fetched 241 times on the exact schedule and keeps its status.
    void processingJobIsPolledOnScheduleThenLeft()
    {
        loadList({ task("v-1", "processing") });
        const QString path = FakeVideo::taskPath("v-1");
        // The first three fetches get an error, an empty body and a data object without any job
        // fields. None of them may end the polling or change the job.
        service->routeSequence("GET", path,
            { FakeReply::fail(500, "busy"), FakeReply::okEmpty(), FakeReply::json(200, "{\"ok\":true,\"data\":{}}"),
                FakeReply::ok(task("v-1", "processing")) });
        const int scheduled = 240;
        for (int fetch = 1; fetch <= scheduled; ++fetch) {
            // The first 120 fetches are 5 s apart and the next 120 are 15 s apart. Fetch 120 is
            // due at 600000 ms, fetch 121 at 600000 + 15000 = 615000 ms, and fetch 240 at 600000 +
            // 15000 * 120 = 2400000 ms.
            const qint64 due = fetch <= 120 ? 5000LL * fetch : 600000LL + 15000LL * (fetch - 120);
            // The poller sleeps again only once it has dealt with the previous reply, so this wait
            // must come before the deadline is read.
            QVERIFY(waitUntil([&] { return manual().pendingSleeps() == 1; }));
            QCOMPARE(manual().nextDeadline(), due);
            manual().advanceToNext();
            // At least, not exactly: after the 240th wake-up the closing fetch may already have
            // arrived when the count is read.
            QVERIFY(waitUntil([&] { return service->count("GET", path) >= fetch; }));
            if (fetch < scheduled) // the 240th is followed at once by the last one
                QCOMPARE(service->count("GET", path), fetch);
        }
        QVERIFY(waitUntil([&] { return store->polledIds().isEmpty(); }));
        QCOMPARE(service->count("GET", path), scheduled + 1);
        // Still the due time of fetch 240, so the 241st was made without another sleep.
        QCOMPARE(manual().monotonicMs(), 2400000);
        QCOMPARE(manual().pendingSleeps(), 0);
        QCOMPARE(store->job("v-1")->status, QStringLiteral("processing"));
        QCOMPARE(store->activeCount(), 1);
        QVERIFY(terminal.isEmpty());
        // A later load that sees it active follows it again.
        loadList({ task("v-1", "processing") });
        QCOMPARE(store->polledIds(), QStringList { "v-1" });
    }

    // Publish and delete ------------------------------------------------------------

    void idsGoIntoPathsAsOneSegment()
    {
        // Each of these characters would split or end the path, or be taken for an escape, if sent
        // as it is. Encoded, the slash becomes %2F, the space %20, and the last three %3F, %23 and
        // %25.
        const QString id = QStringLiteral("v/1 ?#%");
        loadList({ task(id, "succeeded") });
        FakeVideo::routeDelete(*service, id);
        awaitTask(store->deleteTask(store->tasks().first(), false));
        QCOMPARE(store->rowCount(), 0);
        const QList<RecordedRequest> deletes = service->requestsTo("DELETE", FakeVideo::taskPath(id));
        QCOMPARE(deletes.size(), 1);
        // The raw path is compared because a decoded one could not show whether the slash in the
        // id was sent as a separator.
        QCOMPARE(deletes.first().rawPath, QByteArray("/api/video/v%2F1%20%3F%23%25"));
    }

    // Session end ---------------------------------------------------------------------

    /// The application, started and signed in as "u1".
    std::unique_ptr<SorvexApplication> signedInApp()
    {
        // Routed before start, so that the application finds a signed-in user when it asks.
        // Callers keep the result in a local variable, which ends the application before cleanup
        // destroys the fixture.
        service->route("GET", "/api/auth/me",
            FakeReply::ok(QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "u1" } } },
                { "credits", QJsonObject { { "balance", 100 }, { "frozen", 0 } } }, { "demoMode", false } }));
        auto app = std::make_unique<SorvexApplication>(SorvexApplication::Options {});
        app->start();
        app->windowContentShown();
        // QVERIFY returns without a value and cannot be used in a function that returns one, so a
        // sign-in that does not come in time is reported as null, which callers must check.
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
        // The images load without error, so the failure reported below can only come from the
        // video list.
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
        // The job stays fetchable, so a poller that survived the switch would leave a request to
        // be counted below.
        FakeVideo::routeTask(*service, task("v-1", "queued"));
        awaitTask(videos->refresh(false));
        QCOMPARE(videos->polledIds(), QStringList { "v-1" });

        app->appState()->enterDemoMode();
        // Checked without waiting: the rows and pollers must be gone by the time enterDemoMode
        // returns.
        QCOMPARE(videos->rowCount(), 0);
        QVERIFY(videos->polledIds().isEmpty());
        QVERIFY(fixture->sync());
        // A minute spans twelve of the 5 s polling intervals, enough for a forgotten poller to
        // show itself.
        manual().advance(60000);
        QVERIFY(fixture->sync());
        QCOMPARE(FakeVideo::requestsFor(*service, "v-1"), 0);

        // Called without the flag, the store goes by the application's state, which is now demo
        // mode.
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
        // The switch is given twice and the first value wins, so "x" is ignored.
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
        // Submitted before the fixture job is deleted, so the list is never empty. The refresh
        // that follows then finds one job and adds nothing.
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

        // Stops one millisecond short and then takes the last one, which pins the completion to
        // exactly demoCompletionMs after the submit.
        manual().advance(VideoStore::demoCompletionMs - 1);
        QCOMPARE(store->job(job.id)->status, QStringLiteral("processing"));
        QVERIFY(terminal.isEmpty());
        manual().advance(1);
        // Copied, because the stored job changes when it is published below, while this copy is
        // compared with the post and handed to the later calls.
        const VideoTask done = *store->job(job.id);
        QCOMPARE(done.status, QStringLiteral("succeeded"));
        QCOMPARE(done.thumbUrl, QStringLiteral("https://cdn.example/poster.jpg"));
        QVERIFY(!done.videoUrl);
        QCOMPARE(store->activeCount(), 0);
        QCOMPARE(terminal.size(), 1);
        QCOMPARE(terminal.first().second, done);
        // Shows that the completion fires once and does not repeat.
        manual().advance(60000);
        QCOMPARE(terminal.size(), 1);

        // Publish and delete are local; a job deleted before its time never ends.
        awaitTask(store->setPublished(done, true, true));
        QCOMPARE(store->job(job.id)->isPublic, true);
        const VideoTask second = awaitTask(store->submit(&draft, true));
        QCOMPARE(ids(), (QStringList { second.id, job.id }));
        // Part of the way to completion, so the deletion comes while the second job's end is still
        // due. The minute after it passes that time, and the count of posts must stay at one.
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

// The moc output has to be included after this, because a class with Q_OBJECT is defined in a
// source file and not in a header.
SORVEX_TEST_MAIN(VideoStoreTest)
#include "tst_videostore.moc"
